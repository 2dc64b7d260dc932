// The bull list file: keys, limits, anomalies and their report, and the look-up order.
#include "HerdRecordsFixture.h"

#include "herd/BullList.h"
#include "support/OutsideFiles.h"

#include <QTextStream>

namespace {

// Runs the bull list loader and look-up against files in a scratch folder. A loading test writes
// the semen list there, calls LoadBulls to fill a recordset of rows and a keyed list of entries,
// then compares both with the expected values and, for bad lines, with the report text read back
// from the same folder. The folder reaches the loader through an environment variable, and a
// replaced opener collects report paths in a member. Both are set before a test body and undone
// after it. The look-up test skips the file and adds its keyed entries by hand.
class BullListTest : public herdtest::HerdRecordsFixture {
protected:
    void SetUp() override
    {
        HerdRecordsFixture::SetUp();
        // The variable has to name the scratch folder before LoadBulls runs, since the tests pass
        // the loader no path of their own.
        qputenv("JVR_PROGRAM_FOLDER", folder.path().toUtf8());
        // The opener stores the path instead of opening the report. It captures this, so it must
        // not outlive the fixture object.
        herd::setBullReportOpener([this](const QString &path) { opened << path; });
    }
    void TearDown() override
    {
        herd::setBullReportOpener(nullptr);
        qunsetenv("JVR_PROGRAM_FOLDER");
        HerdRecordsFixture::TearDown();
    }
    void writeList(const QStringList &lines)
    {
        QFile file(folder.path(QStringLiteral("SemenList.vey")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The temporary stream is destroyed at the end of this statement, which flushes the text
        // while the file is still open. The last line gets its CRLF too.
        QTextStream(&file) << lines.join(QStringLiteral("\r\n")) << "\r\n";
    }
    // Gives an empty string when the report cannot be opened, so a missing report fails the text
    // checks instead of stopping the test.
    QString report() const
    {
        QFile file(folder.path(QStringLiteral("SemenFileErrors.txt")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    static QStringList entryOf(const herd::BullEntry &entry)
    {
        QStringList texts;
        // Entries count from 1 up to and including upperBound(), unlike the zero-based list built
        // here.
        for (int i = 1; i <= entry.upperBound(); ++i)
            texts << entry[i].toString();
        return texts;
    }

    testsupport::ScratchDir folder;
    QStringList opened;
};

TEST_F(BullListTest, AValidLineGivesFourKeysToOneEntry)
{
    // The file order is name, breed code, FHNo, pedigree number. The second line repeats UK123 and
    // has a fifth field. The comment line, the line with dashes and the empty line give neither a
    // row nor an anomaly.
    writeList({QStringLiteral("Bull A,12,UK123,P99"), QStringLiteral("Other,3,UK123,P55,extra"),
               QStringLiteral("# comment, 1, 2, 3"), QStringLiteral("Name --- dash,1,2,3"), QString(),
               QStringLiteral(",4,F1,P1")});
    dao::Recordset rs;
    herd::BullList bulls;
    ASSERT_TRUE(herd::LoadBulls(rs, &bulls, false));
    // Bull A gives four keys: FHNo, pedigree number, pedigree number with code, and the name in
    // capitals. Other adds three, because UK123 is already taken and stays with the first bull, so
    // seven keys remain.
    EXPECT_EQ(bulls.keys(), (QList<vb::Variant>{QStringLiteral("UK123"), QStringLiteral("P99"), QStringLiteral("P99|12"),
                                                QStringLiteral("BULL A"), QStringLiteral("P55"), QStringLiteral("P55|3"),
                                                QStringLiteral("OTHER")}));
    // The entry holds the pedigree number before the FHNo, the reverse of their order in the file.
    const QStringList bullA{QStringLiteral("Bull A"), QStringLiteral("12"), QStringLiteral("P99"), QStringLiteral("UK123")};
    for (const char *key : {"UK123", "P99", "P99|12", "BULL A"})
        EXPECT_EQ(entryOf(*bulls.find(QString::fromLatin1(key))), bullA) << key;
    EXPECT_EQ(rs.recordCount(), 3); // the nameless line is a row but has no keys
    EXPECT_TRUE(messages->shown().empty());
    EXPECT_TRUE(opened.isEmpty());
}

// The anomalies' report where another account put a link in its place: nothing is written through
// the link, what it leads to stays as it was, and no report is opened.
TEST_F(BullListTest, TheAnomaliesReportIsNeverWrittenThroughALink)
{
    const testsupport::OutsideFiles outside;
    ASSERT_TRUE(QFile::link(outside.file, folder.path(QStringLiteral("SemenFileErrors.txt"))));
    // Three fields instead of four make an anomaly, so there is something to report and the link
    // is really put to the test.
    writeList({QStringLiteral("Short,1,F3")});
    dao::Recordset rs;
    herd::BullList bulls;
    ASSERT_TRUE(herd::LoadBulls(rs, &bulls, false));
    outside.expectUnchanged();
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(BullListTest, AnomaliesAreReportedNeverRaised)
{
    const QString name50(50, QLatin1Char('N')), name51(51, QLatin1Char('N'));
    // Each bad line breaks a different rule: a name of 51 characters, then a code that is not a
    // number with an FHNo of 16 and a pedigree number of 13, then a missing field, then blanks
    // alone. The first line sits exactly on the name limit of 50 and is accepted.
    writeList({name50 + QStringLiteral(",1.5,F1,P1"), name51 + QStringLiteral(",1,F2,P2"),
               QStringLiteral("Bad,X,1234567890123456,1234567890123"), QStringLiteral("Short,1,F3"),
               QStringLiteral("   ")});
    dao::Recordset rs;
    herd::BullList bulls;
    ASSERT_TRUE(herd::LoadBulls(rs, &bulls, false));
    // The 50-character name is the one line stored; a line with an anomaly gives no row.
    ASSERT_EQ(rs.recordCount(), 1);
    rs.moveFirst();
    EXPECT_EQ(rs.value(QStringLiteral("BreedCode")).toLong(), 2); // 1.5 to the even neighbour
    EXPECT_EQ(entryOf(*bulls.find(name50))[1], QStringLiteral("2"));
    // Four faulty lines still produce a single message; 64 is the information icon of a VB message
    // box.
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].buttons, 64);
    EXPECT_EQ(messages->shown()[0].title, QStringLiteral("JVR to PLQ Converter - Semen List Anomalies"));
    const QString text = report();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Errors within the Semen.vey file\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Error for Pedegree name ") + name51 +
                              QStringLiteral("\r\n\tPedegree Name longer than 50 Characters\r\n")));
    // One line can collect several faults, and they are listed under one heading in field order.
    EXPECT_TRUE(text.contains(QStringLiteral("Error for Pedegree name Bad\r\n\tBreed Code is non numeric\r\n"
                                             "\tFHNo is longer than 15 Characters\r\n"
                                             "\tPedegree Number is longer than 12 Characters\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Error for Pedegree name Short\r\n\tLine has fewer than 4 fields")));
    // A line of three blanks is reported under its blank name: one space from the heading plus the
    // three from the line. An empty line, by contrast, is skipped.
    EXPECT_TRUE(text.contains(QStringLiteral("Error for Pedegree name    \r\n")));
    EXPECT_EQ(opened, QStringList{folder.path(QStringLiteral("SemenFileErrors.txt"))});

    messages->clear();
    opened.clear();
    // With the last argument true the same faulty file loads without a message or an opened
    // report. The recordset and list still hold the first load, so loading again into used objects
    // has to work.
    ASSERT_TRUE(herd::LoadBulls(rs, &bulls, true));
    EXPECT_TRUE(messages->shown().empty());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(BullListTest, NoFileIsNoBullList)
{
    dao::Recordset rs;
    herd::BullList bulls;
    EXPECT_FALSE(herd::LoadBulls(rs, &bulls, false));
    // Without a file the recordset is not even opened, so a caller must check the result before
    // reading rows.
    EXPECT_FALSE(rs.isOpen());
    EXPECT_EQ(bulls.count(), 0);
}

TEST_F(BullListTest, FindBullTriesTheKeysInTheirOrder)
{
    herd::BullList bulls;
    auto add = [&](const char *key, const char *name) {
        // The entry's name says which key led to it, so a case can tell which look-up step
        // matched.
        bulls.add(QString::fromLatin1(key), herd::BullEntry{QString::fromLatin1(name), QStringLiteral("1"), QString(), QString()});
    };
    add("UK123", "BY FHNO");
    add("P99|HO", "BY PEDNO AND BREED");
    add("P77|1", "BY PEDNO AND CODE");
    add("TAG9", "BY TAG");
    add("SOMEBULL ET", "BY NAME ET");
    const struct {
        const char *name;
        const char *fhNo, *pedNo, *tag, *bullName, *breed;
        std::int32_t code;
        // A null here also selects the check made on the entry further down.
        const char *found; // entry name; null: not found
        const char *key;
    } cases[] = {
        {"FHNo first", "UK123", "P99", "TAG9", "Somebull", "HO", 0, "BY FHNO", "UK123"},
        {"FHNo in small letters", "uk123", "", "", "", "", 0, nullptr, ""},
        {"PedNo with the breed text", "", "P99", "TAG9", "", "HO", 0, "BY PEDNO AND BREED", "P99"},
        {"PedNo with the breed's code", "", "P77", "", "", "HO", 0, "BY PEDNO AND CODE", "P77"},
        {"ear tag", "X", "", "TAG9", "", "", 0, "BY TAG", "TAG9"},
        {"name without its endings, then ET", "", "", "", "Somebull *UK ET", "", 0, "BY NAME ET", "SOMEBULL ET"},
        {"nothing matches", "X", "Y", "Z", "NOBODY", "HO", 0, nullptr, ""},
    };
    for (const auto &c : cases) {
        herd::BullEntry entry;
        // Starts with a leftover value so that a miss has to clear it.
        QString key = QStringLiteral("stale");
        const bool found = herd::FindBull(bulls, entry, QString::fromLatin1(c.fhNo), QString::fromLatin1(c.pedNo),
                                          QString::fromLatin1(c.tag), QString::fromLatin1(c.bullName),
                                          QString::fromLatin1(c.breed), key, c.code, QStringLiteral("B"));
        EXPECT_EQ(found, c.found != nullptr) << c.name;
        EXPECT_EQ(key, QString::fromLatin1(c.key)) << c.name;
        if (c.found)
            EXPECT_EQ(entry[1].toString(), QString::fromLatin1(c.found)) << c.name;
        else
            EXPECT_EQ(entryOf(entry), (QStringList{QString::fromLatin1(c.bullName),
                                                   *c.breed ? QString::fromLatin1(c.breed) : QStringLiteral("0"),
                                                   QString::fromLatin1(c.pedNo), QString::fromLatin1(c.fhNo)}))
                << c.name;
    }
}

} // namespace
