// The other readers' files run from the read to the real commit on a herd cow with her calving and
// birth date stored, and on one with neither: the dataset gains no made-up calving and no event
// dated from a birth date the cow does not have.
#include "ImportRunFixture.h"
#include "QuarnelTestLines.h"

#include "dao/Recordset.h"
#include "vb/BlankValues.h"

namespace {

using importtest::ImportRunFixture;

class ReaderCommitTest : public ImportRunFixture {
protected:
    void SetUp() override
    {
        ImportRunFixture::SetUp();
        import::setDefaultImportStages(import::programImportStages());
        // UK1: born 1 March 2015, calved 1 April 2018. UK2: neither.
        db().execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSDeleteInd, LSSireID, LSDamID, "
                                    "LSGenDamID, LSSex, LSDOB) VALUES (1, 'B1', 'UK1', '', 0, 0, 0, ?, ?), "
                                    "(2, 'B1', 'UK2', '', 0, 0, 0, ?, NULL)"),
                     {damSex(), vb::DateSerial(2015, 3, 1), damSex()});
        db().execute(QStringLiteral("INSERT INTO Usage (UseLSID, UseLSIDType, UseDSIDType, UseDSID, UseType, UseDate, "
                                    "UseDesc) VALUES (1, 'B1', 'ZZ', 1, 'U', ?, 'CALVED')"),
                     {vb::DateSerial(2018, 4, 1)});
        db().execute(QStringLiteral("INSERT INTO Movements (MoveLSID, MoveLSIDType, MoveType, MoveDate, MoveIDType) "
                                    "VALUES (1, 'B1', 'M', ?, 'B'), (2, 'B1', 'M', ?, 'B')"),
                     {vb::DateSerial(2015, 3, 1), vb::DateSerial(2016, 1, 1)});
    }
    static QString damSex() { return vey::program().pf->GetDamSex(QStringLiteral("B")); }

    bool load(std::int32_t mode, const QString &name, const QByteArray &bytes)
    {
        import::CImportFile importer;
        importer.Init(mode);
        importer.Enterprise = QStringLiteral("B1");
        importer.setImportFile(dir.write(name, bytes));
        return run(importer);
    }
    std::int32_t calvings(std::int32_t lsid)
    {
        return db().scalar(QStringLiteral("SELECT Count(*) FROM Usage INNER JOIN Deadstock ON Usage.UseDSID = "
                                          "Deadstock.DSIDNo WHERE UseLSID = ? AND DSFixed = 'B'"),
                           {lsid})
            .toLong();
    }
    // Events and movements dated before the cow's own life could begin: from a birth date she lacks.
    std::int32_t eventsBefore1980()
    {
        const vb::Date early = vb::DateSerial(1980, 1, 1);
        return db().scalar(QStringLiteral("SELECT Count(*) FROM Usage WHERE UseDate < ?"), {early}).toLong() +
               db().scalar(QStringLiteral("SELECT Count(*) FROM Movements WHERE MoveDate < ?"), {early}).toLong();
    }
};

TEST_F(ReaderCommitTest, AListOfEarTagsAloneMakesNoCalvingAndNoEventFromAMissingBirthDate)
{
    ASSERT_TRUE(load(17, QStringLiteral("tags.csv"), "EARTAG\r\nUK1\r\nUK2\r\n"))
        << messages->prompts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(calvings(1), 1);
    EXPECT_EQ(calvings(2), 0);
    EXPECT_EQ(eventsBefore1980(), 0);
    // The cow with a birth date still gets her birth weighing on it.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Count(*) FROM Usage WHERE UseLSID = 1 AND UseDSID = 3 AND UseDate = ?"),
                          {vb::DateSerial(2015, 3, 1)})
                  .toLong(),
              1);
}

TEST_F(ReaderCommitTest, AListsLactationNumberCountsTheStoredCalvings)
{
    // UK1 claims two lactations: she has one, so one is added (a year before it, at 25 months old);
    // UK2 claims one with no birth date and no calving to count back from, so none is made up.
    ASSERT_TRUE(load(17, QStringLiteral("lact.csv"), "EARTAG,LACT NO\r\nUK1,2\r\nUK2,1\r\n"))
        << messages->prompts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(calvings(1), 2);
    EXPECT_EQ(calvings(2), 0);
    EXPECT_EQ(eventsBefore1980(), 0);
}

TEST_F(ReaderCommitTest, AnIcbfLactationNumberCountsTheStoredCalvingsAndTheFilesOwn)
{
    // LACTATION 3, the stored calving of 2018 again and one of 2019: three calvings in all.
    const QByteArray file = "FIL,1.0,20240101\r\n"
                            "HRD,IE123,J Murphy,Hill Farm,Ballyx,Cork Town,Cork,Eire,021 1,021 2,087 3,j@x.ie\r\n"
                            "AID,1,UK1,1,12,F,20150301,HO,,B,3,,,,,,,,\r\n"
                            "AID,2,UK2,1,13,F,,HO,,B,2,,,,,,,,\r\n"
                            "LAC,1,20180401,3,\r\n"
                            "LAC,1,20190401,3,\r\n";
    ASSERT_TRUE(load(16, QStringLiteral("herd.csv"), file)) << messages->prompts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(calvings(1), 3);
    EXPECT_EQ(calvings(2), 0);
    EXPECT_EQ(eventsBefore1980(), 0);
}

} // namespace

namespace {

// A UTF-16 file is refused as such in every mode of these readers, before a check that would
// blame its content; nothing is read or written.
TEST_F(ReaderCommitTest, AUtf16FileIsRefusedAsSuchInEveryMode)
{
    QByteArray wide("\xFF\xFE", 2);
    for (const QChar c : QStringLiteral("EARTAG,DOB\r\nUK1,01/01/2020\r\n"))
        wide.append(static_cast<char>(c.unicode())).append('\0');
    const struct {
        std::int32_t mode;
        const char *format;
    } cases[] = {{16, "ICBF"},      {17, "Generic"},
                 {20, "Quarnel"},   {1, "Quarnel"},
                 {24, "Grassroots"}, {25, "Gallagher Smart TSI"},
                 {26, "Tag Bucket"}, {27, "Iconix"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        messages->clear();
        EXPECT_FALSE(load(c.mode, QStringLiteral("wide.csv"), wide));
        ASSERT_EQ(messages->prompts().size(), 1);
        EXPECT_TRUE(messages->prompts().first().startsWith(QStringLiteral("The selected ") + QLatin1String(c.format) +
                                                           QStringLiteral(" file is UTF-16 text")))
            << messages->prompts().first().toStdString();
    }
    EXPECT_EQ(calvings(1), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Count(*) FROM Livestock")).toLong(), 2);
}

} // namespace

namespace {

// The pedigree list through the real commit: the cow's registration number and name, a sire the
// herd lacks made as a reference animal with the list's details, and a dam of the herd linked.
TEST_F(ReaderCommitTest, APedigreeListsNumbersNamesAndParentsReachTheDataset)
{
    db().execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSDeleteInd, LSSireID, LSDamID, "
                                "LSGenDamID, LSSex, LSDOB, LSPedNo) VALUES (3, 'B1', 'UK50', '', 0, 0, 0, ?, ?, 'OLD50')"),
                 {damSex(), vb::DateSerial(2010, 1, 1)});
    const QByteArray list = "TAG_NO,REG_NO,NAME,SIRE_TAG,SIRE_REG_NO,SIRE_DOB,SIRE_NAME,DAM_TAG,DAM_REG_NO,DAM_DOB,DAM_NAME\r\n"
                            "UK1,HB123,Daisy,S9,SB9,02/03/2008,Big Bull,UK50,HB50,,Mother\r\n"
                            "UK2,HB124,Rosie,S9,SB9,02/03/2008,Big Bull,,,,\r\n";
    ASSERT_TRUE(load(24, QStringLiteral("pedigree.csv"), list))
        << messages->prompts().join(QLatin1Char('\n')).toStdString();
    const auto row = [this](const QString &where, const vb::Variant &key) {
        dao::Recordset rs = db().openRecordset(QStringLiteral("SELECT * FROM Livestock WHERE ") + where,
                                               dao::RecordsetType::Snapshot, {key});
        EXPECT_FALSE(rs.eof()) << where.toStdString();
        return rs;
    };
    dao::Recordset cow = row(QStringLiteral("LSIDNo = ?"), 1);
    EXPECT_EQ(cow.value("LSPedNo").toString(), QStringLiteral("HB123"));
    EXPECT_EQ(cow.value("LSName").toString(), QStringLiteral("Daisy"));
    EXPECT_EQ(cow.value("LSGenDamID").toLong(), 3);
    EXPECT_EQ(cow.value("LSDamID").toLong(), 3);
    dao::Recordset sire = row(QStringLiteral("LSEarTag = ?"), QStringLiteral("S9"));
    EXPECT_EQ(cow.value("LSSireID").toLong(), sire.value("LSIDNo").toLong());
    EXPECT_EQ(sire.value("LSDeleteInd").toString(), QStringLiteral("R"));
    EXPECT_EQ(sire.value("LSPedNo").toString(), QStringLiteral("SB9"));
    EXPECT_EQ(sire.value("LSName").toString(), QStringLiteral("Big Bull"));
    EXPECT_EQ(sire.value("LSSex").toString(), vey::program().pf->GetSireSex(QStringLiteral("B")));
    EXPECT_EQ(vb::blank::dateOf(sire.value("LSDOB")), vb::DateSerial(2008, 3, 2));
    // One reference animal for the sire that two lines name.
    dao::Recordset second = row(QStringLiteral("LSIDNo = ?"), 2);
    EXPECT_EQ(second.value("LSSireID").toLong(), sire.value("LSIDNo").toLong());
    EXPECT_EQ(second.value("LSPedNo").toString(), QStringLiteral("HB124"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Count(*) FROM Livestock WHERE LSEarTag = 'S9'")).toLong(), 1);
    // The dam of the herd takes the list's number and name in the dam columns.
    dao::Recordset dam = row(QStringLiteral("LSIDNo = ?"), 3);
    EXPECT_EQ(dam.value("LSPedNo").toString(), QStringLiteral("HB50"));
    EXPECT_EQ(dam.value("LSName").toString(), QStringLiteral("Mother"));
}

} // namespace

namespace {

// A pedigree list's refusal names the line at fault, not only the header.
TEST_F(ReaderCommitTest, APedigreeListsRefusalNamesTheLine)
{
    const QByteArray list = "TAG_NO,REG_NO,NAME,SIRE_TAG,DAM_TAG\r\nUK1,HB1,Daisy,S9,UK50\r\n" + QByteArray(20000, 'x');
    EXPECT_FALSE(load(24, QStringLiteral("long.csv"), list));
    ASSERT_EQ(messages->prompts().size(), 1);
    EXPECT_EQ(messages->prompts().first(), QStringLiteral("The selected Grassroots file is invalid for this import.\r\n"
                                                          "Line 3 is longer than 16384 characters.\r\n"
                                                          "Please select another file and try again."));
    messages->clear();
    EXPECT_FALSE(load(24, QStringLiteral("header.csv"), "TAG_NO,SIRE_TAG\r\n"));
    ASSERT_EQ(messages->prompts().size(), 1);
    EXPECT_TRUE(messages->prompts().first().contains(QStringLiteral("The header is either not present or is missing fields.")));
}

} // namespace

namespace {

// An animal line whose entry is her birth, or 01/01/2016 where she has no birth date.
QByteArray quarnelAnimal(const char *code, const char *born, const char *tag, const char *lactation)
{
    return importtest::quarnelAnimalLine(code, born[0] ? born : "01/01/2016", born, tag, lactation);
}

// A Quarnel file (checked, mode 20) on the same two cows: UK1's calving of 2018 again and a
// lactation number of 2 give her one more; UK2, with no birth date, gets none made up.
TEST_F(ReaderCommitTest, AQuarnelFileCountsTheStoredCalvingsAndDatesNothingFromADefaultBirth)
{
    const QByteArray file = "H1,Hill Farm,1\r\n" + quarnelAnimal("1", "01/03/2015", "UK1", "2") +
                            importtest::quarnelCalvingLine("1", "01/04/2018") + quarnelAnimal("2", "", "UK2", "1");
    ASSERT_TRUE(load(20, QStringLiteral("herd.csv"), file)) << messages->prompts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(calvings(1), 2);
    EXPECT_EQ(calvings(2), 0);
    EXPECT_EQ(eventsBefore1980(), 0);
}

// A weigh-scale file on the same cows: weighings only, no calving made up for either.
TEST_F(ReaderCommitTest, AWeighFileMakesNoCalving)
{
    db().execute(QStringLiteral("UPDATE Livestock SET LSEID = '982000000000001' WHERE LSIDNo = 1"));
    db().execute(QStringLiteral("UPDATE Livestock SET LSEID = '982000000000002' WHERE LSIDNo = 2"));
    import::CImportFile importer;
    importer.Init(27);
    importer.Enterprise = QStringLiteral("B1");
    importer.ThisDate = vb::DateSerial(2024, 5, 1);
    importer.setImportFile(dir.write(QStringLiteral("weigh.txt"), "ID\tWEIGHT\r\n982000000000001\t550.5\r\n982000000000002\t480\r\n"));
    messages->queueAnswer(6);
    ASSERT_TRUE(run(importer)) << messages->prompts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(calvings(1), 1);
    EXPECT_EQ(calvings(2), 0);
    EXPECT_EQ(eventsBefore1980(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT UseQtyPerDay FROM Usage WHERE UseLSID = 1 AND UseDSID = 3")).toDouble(), 550.5);
}

} // namespace

namespace {

// A Quarnel file that holds no animal is refused by its check, whatever else it holds; the run
// is no success and writes nothing.
TEST_F(ReaderCommitTest, AQuarnelFileWithNoAnimalIsRefused)
{
    for (const QByteArray &file : {QByteArray(), QByteArray("H1,Hill Farm,1\r\n"),
                                   QByteArray("FIL,1.0,20240101\r\nMMR,1001,20230510,23.46,4.123,,,152.4\r\n")}) {
        SCOPED_TRACE(file.constData());
        messages->clear();
        EXPECT_FALSE(load(20, QStringLiteral("herd.csv"), file));
        ASSERT_EQ(messages->prompts().size(), 1);
        EXPECT_TRUE(messages->prompts().first().startsWith(
            QStringLiteral("The selected Quarnel file is invalid for this import.\r\nThe errors have been added")))
            << messages->prompts().first().toStdString();
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Count(*) FROM Livestock")).toLong(), 2);
}

} // namespace
