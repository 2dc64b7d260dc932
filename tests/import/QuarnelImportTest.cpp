// The Quarnel herd file through the import run: the check of mode 20 with its error file and
// box, and the read of the variant it found.
#include "ImportRunFixture.h"

#include <QDir>
#include <tuple>

namespace {

class QuarnelImportTest : public importtest::ImportRunFixture {
protected:
    void SetUp() override
    {
        ImportRunFixture::SetUp();
        qputenv("JVR_PROGRAM_FOLDER", dir.path().toUtf8());
    }
    void TearDown() override
    {
        qunsetenv("JVR_PROGRAM_FOLDER");
        ImportRunFixture::TearDown();
    }
    QString fixture(const char *name)
    {
        QFile file(testsupport::dataPath(QStringLiteral("readers/quarnel/") + QLatin1String(name)));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return dir.write(QLatin1String(name), file.readAll());
    }
    void quarnelStages(import::CImportFile &importer)
    {
        importer.setStage(QStringLiteral("ValidQuarnelFile"), import::ValidQuarnelFile);
        importer.setStage(QStringLiteral("ImportQuarnelData"), [this](import::CImportFile &i, import::ImportRunData &r) {
            seen << QStringLiteral("ImportQuarnelData");
            const bool answer = import::ImportQuarnelData(i, r);
            herdNumber = i.HerdDetails().HerdNumber;
            animals = i.ImportAnimals()->Animals.count();
            veyanimals::CLivestock &first = i.ImportAnimals()->Animals.Item(i.ImportAnimals()->Animals.Keys().front());
            firstSire = first.Sire().EarTag() + QLatin1Char('|') + first.Sire().Sex;
            firstRecordings = first.MilkRecordings.Recordings.count();
            return answer;
        });
    }
    QString herdNumber, firstSire;
    int animals = 0, firstRecordings = 0;
    QString errorFile() const { return dir.path(QStringLiteral("ERROR/QuarnelErrors.txt")); }
};

TEST_F(QuarnelImportTest, AFaultyFileIsRefusedWithItsErrorsInTheErrorFolder)
{
    import::CImportFile importer;
    importer.Init(20);
    quarnelStages(importer);
    importer.setImportFile(fixture("errors.csv"));
    run(importer);
    EXPECT_FALSE(seen.contains(QStringLiteral("ImportQuarnelData")));
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].prompt,
              QStringLiteral("The selected Quarnel file is invalid for this import.\r\n"
                             "The errors have been added to the file: '") +
                  QDir::toNativeSeparators(errorFile()) +
                  QStringLiteral("'.\r\nPlease select another file and try again."));
    EXPECT_EQ(messages->shown()[0].buttons, 64);
    QFile file(errorFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[0], QByteArray("Line: 3\r"));
    EXPECT_EQ(lines[4], QByteArray("Line: 7\r"));
    EXPECT_EQ(lines[7], QByteArray("\r"));
}

TEST_F(QuarnelImportTest, AValidFileIsReadAsTheVariantItNamesAndLeavesAnOldErrorFile)
{
    dir.write(QStringLiteral("ERROR/QuarnelErrors.txt"), "old");
    import::CImportFile importer;
    importer.Init(20);
    quarnelStages(importer);
    std::vector<std::tuple<std::int32_t, QString, float>> steps;
    QObject::connect(&importer, &import::CImportFile::ReadingFileUpdated,
                     [&](std::int32_t count, const QString &section, float percent) {
                         steps.emplace_back(count, section, percent);
                     });
    importer.setImportFile(fixture("mode2.csv"));
    run(importer);
    EXPECT_TRUE(messages->shown().empty());
    EXPECT_EQ(importer.ImportType(), 2);
    EXPECT_TRUE(seen.contains(QStringLiteral("ImportQuarnelData")));
    ASSERT_GE(steps.size(), 4u);
    const QString validating = QStringLiteral("Validating File");
    EXPECT_EQ(steps[0], std::make_tuple(1, validating, 7.1f)); // the first step is step 1
    EXPECT_EQ(steps[1], std::make_tuple(2, validating, 14.3f));
    EXPECT_EQ(steps[2], std::make_tuple(3, validating, 21.4f));
    EXPECT_EQ(steps[3], std::make_tuple(4, validating, 28.6f));
    QFile old(errorFile());
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    EXPECT_EQ(herdNumber, QStringLiteral("HN123"));
    EXPECT_EQ(animals, 3);
    EXPECT_EQ(firstRecordings, 1);
    EXPECT_EQ(firstSire, QStringLiteral("QSIRE1|") + vey::program().pf->GetSireSex(QStringLiteral("B")));
}

} // namespace

namespace {

// A test day a decimal comma leaves shorter than its kind's longest, in a copy of the variant-1
// fixture through the whole run: a protein moved out of its range, and a lactose that reads two
// ways beside one written with a decimal point, are listed naming the number as typed, and
// nothing is read.
TEST_F(QuarnelImportTest, ATestDayADecimalCommaLeavesAtItsLengthIsRefused)
{
    QFile file(testsupport::dataPath(QStringLiteral("readers/quarnel/mode1.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray fixtureText = file.readAll();
    const QByteArray good = "101,,13,15/04/2020,10.5,11.25,0,,S1,,,3.95,3.21,4.6,125";
    import::setDefaultImportStages(import::programImportStages());
    const struct {
        QByteArray line, error;
    } cases[] = {
        {"101,,13,16/05/2020,10.5,11.25,0,,S2,,,3,95,3.21",
         "The value '95' of field 12 is not 0 (none) or from 1.5 to 6: 3,95 reads as a number cut at a decimal comma."},
        {"101,,13,16/05/2020,10.5,11.25,0,,S2,,,3.95,3.21,4,6",
         "The line reads two ways: 4,6 reads as a number cut at a decimal comma, where the file's other lines write a "
         "decimal point."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.constData());
        messages->clear();
        QByteArray text = fixtureText;
        text.replace(good, good + "\r\n" + c.line);
        import::CImportFile importer;
        importer.Init(20);
        importer.setImportFile(dir.write(QStringLiteral("cut.csv"), text));
        EXPECT_FALSE(run(importer));
        QFile errors(errorFile());
        ASSERT_TRUE(errors.open(QIODevice::ReadOnly));
        EXPECT_EQ(errors.readAll(), "Line: 4\r\n" + c.error + "\r\nThe line reads: " + c.line + "\r\n\r\n");
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT Count(*) FROM MilkAn")).toLong(), 0);
    }
}

// Hand-damaged copies of the variant-1 fixture through the whole run: padded by a spreadsheet to its
// widest line, or with a comma ending every line, it commits as it stands; a full test day whose
// fat a decimal comma cut, its cell count empty (one empty field longer), is listed naming the fat
// as typed, and nothing is read; and so is every line of a file padded wider than any record can
// be (a line was too long before the padding).
TEST_F(QuarnelImportTest, APaddedFileCommitsAndACutTestDayIsRefused)
{
    QFile file(testsupport::dataPath(QStringLiteral("readers/quarnel/mode1.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray fixtureText = file.readAll();
    import::setDefaultImportStages(import::programImportStages());
    const auto count = [&](const char *sql) { return db().scalar(QLatin1String(sql)).toLong(); };
    {
        QByteArray cut = fixtureText;
        cut.replace("101,,13,15/04/2020,10.5,11.25,0,,S1,,,3.95,3.21,4.6,125", "101,,13,15/04/2020,10.5,11.25,0,,S1,,,3,95,3.21,4.6,");
        import::CImportFile importer;
        importer.Init(20);
        importer.setImportFile(dir.write(QStringLiteral("cut.csv"), cut));
        EXPECT_FALSE(run(importer));
        QFile errors(errorFile());
        ASSERT_TRUE(errors.open(QIODevice::ReadOnly));
        EXPECT_EQ(errors.readAll(), QByteArray("Line: 3\r\nA record of type 13 has at most 15 fields; this one has 16: "
                                               "3,95 reads as a number cut at a decimal comma.\r\nThe line reads: "
                                               "101,,13,15/04/2020,10.5,11.25,0,,S1,,,3,95,3.21,4.6,\r\n\r\n"));
        EXPECT_EQ(count("SELECT Count(*) FROM MilkAn"), 0);
    }
    // A spreadsheet pads every line to one width, the widest line's (past it: too wide); another
    // program ends every line with a comma.
    const auto padded = [&](qsizetype width, const QByteArray &end = "") {
        QByteArray text = "\xEF\xBB\xBF";
        for (const QByteArray &line : fixtureText.split('\n'))
            if (!line.trimmed().isEmpty())
                text += line.trimmed() + end +
                        QByteArray(std::max<qsizetype>(width - line.trimmed().count(',') - 1 - end.size(), 0), ',') + "\r\n";
        return text;
    };
    {
        import::CImportFile importer;
        importer.Init(20);
        importer.setImportFile(dir.write(QStringLiteral("wide.csv"), padded(23)));
        EXPECT_FALSE(run(importer));
        QFile errors(errorFile());
        ASSERT_TRUE(errors.open(QIODevice::ReadOnly));
        EXPECT_TRUE(errors.readAll().startsWith(
            "Line: 2\r\nA record of type 11 has at most 22 fields; this one has 23; the lines are padded with empty fields "
            "to 23, more than any line of the file can have (22): a line was too long before they were padded (a number "
            "typed with a decimal comma, 4,6 for 4.6, is cut in two), so their empty fields are no proof of padding.\r\n"));
        EXPECT_EQ(count("SELECT Count(*) FROM MilkAn"), 0);
    }
    for (const QByteArray &text : {padded(22), padded(0, ",")}) {
        SCOPED_TRACE(text.left(60).toStdString());
        messages->clear();
        import::CImportFile importer;
        importer.Init(20);
        importer.SuppressMessages = true;
        importer.setImportFile(dir.write(QStringLiteral("padded.csv"), text));
        EXPECT_TRUE(run(importer)) << importer.SuppressedMessages.toStdString();
        EXPECT_EQ(count("SELECT Count(*) FROM MilkAn"), 1);
        EXPECT_EQ(count("SELECT Count(*) FROM Livestock WHERE LSEarTag = '123'"), 1);
    }
}

} // namespace
