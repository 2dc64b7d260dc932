// The herd files' dates and lactation numbers through their checks and the real commit, on a herd
// cow with her birth date and a calving stored, one whose stored birth date is the dataset's "no
// date" (01/01/1961), and a new animal: a date no dataset can hold is refused with its line, and
// no calving is made up where none can be.
#include "ImportRunFixture.h"
#include "QuarnelTestLines.h"

#include "dao/Recordset.h"
#include "vb/Format.h"
#include "veyshared/Clock.h"

#include <QDir>

namespace {

using importtest::ImportRunFixture;
using importtest::quarnelAnimalLine;
using importtest::quarnelCalvingLine;

class ReaderDatesCommitTest : public ImportRunFixture {
protected:
    void SetUp() override
    {
        ImportRunFixture::SetUp();
        qputenv("JVR_PROGRAM_FOLDER", dir.path().toUtf8());
        vey::setClock(std::make_shared<vey::FixedClock>(QDateTime(QDate(2025, 6, 1), QTime(9, 0))));
        import::setDefaultImportStages(import::programImportStages());
        // UK1: born 1 March 2015, calved 1 April 2018. UK2: born "no date". UK3: born 1 January 2024.
        db().execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSDeleteInd, LSSireID, LSDamID, "
                                    "LSGenDamID, LSSex, LSDOB) VALUES (1, 'B1', 'UK1', '', 0, 0, 0, ?, ?), "
                                    "(2, 'B1', 'UK2', '', 0, 0, 0, ?, ?), (3, 'B1', 'UK3', '', 0, 0, 0, ?, ?)"),
                     {damSex(), vb::DateSerial(2015, 3, 1), damSex(), vb::DateSerial(1961, 1, 1), damSex(),
                      vb::DateSerial(2024, 1, 1)});
        db().execute(QStringLiteral("INSERT INTO Usage (UseLSID, UseLSIDType, UseDSIDType, UseDSID, UseType, UseDate, "
                                    "UseDesc) VALUES (1, 'B1', 'ZZ', 1, 'U', ?, 'CALVED')"),
                     {vb::DateSerial(2018, 4, 1)});
        db().execute(QStringLiteral("INSERT INTO Movements (MoveLSID, MoveLSIDType, MoveType, MoveDate, MoveIDType) "
                                    "VALUES (1, 'B1', 'M', ?, 'B'), (2, 'B1', 'M', ?, 'B'), (3, 'B1', 'M', ?, 'B')"),
                     {vb::DateSerial(2015, 3, 1), vb::DateSerial(2016, 1, 1), vb::DateSerial(2024, 1, 1)});
    }
    void TearDown() override
    {
        vey::setClock(std::make_shared<vey::SystemClock>());
        qunsetenv("JVR_PROGRAM_FOLDER");
        ImportRunFixture::TearDown();
    }
    static QString damSex() { return vey::program().pf->GetDamSex(QStringLiteral("B")); }

    // The run's answer; notes gets the lines the commit noted.
    bool load(std::int32_t mode, const QByteArray &bytes)
    {
        import::CImportFile importer;
        importer.Init(mode);
        importer.Enterprise = QStringLiteral("B1");
        importer.SuppressMessages = true;
        importer.ErrorLogDirectory = dir.path(QStringLiteral("logs"));
        importer.setImportFile(dir.write(QStringLiteral("herd.csv"), bytes));
        const bool answer = run(importer);
        notes = importer.NotedLines;
        EXPECT_TRUE(importer.RejectedLines.isEmpty()) << importer.RejectedLines.join(QLatin1Char('\n')).toStdString();

        return answer;
    }
    // Calvings by animal: the herd cows' ids, then the new animal's tag.
    std::int32_t calvings(const QString &tag)
    {
        return db().scalar(QStringLiteral("SELECT Count(*) FROM Usage INNER JOIN Deadstock ON Usage.UseDSID = "
                                          "Deadstock.DSIDNo INNER JOIN Livestock ON UseLSID = LSIDNo WHERE LSEarTag = ? "
                                          "AND DSFixed = 'B'"),
                           {tag})
            .toLong();
    }
    // The made-up calvings of the animal of that tag, in date order.
    QStringList madeUp(const QString &tag)
    {
        dao::Recordset rs = db().openRecordset(
            QStringLiteral("SELECT UseDate FROM Usage INNER JOIN Livestock ON UseLSID = LSIDNo WHERE LSEarTag = ? AND "
                           "UseDesc = 'Extra Lactation Calving' ORDER BY UseDate"),
            dao::RecordsetType::Snapshot, {tag});
        QStringList dates;
        for (; !rs.eof(); rs.moveNext())
            dates << vb::formatDate(rs.value("UseDate").toDate(), QStringLiteral("dd/mm/yyyy"));
        return dates;
    }
    QString notesLog()
    {
        QFile file(dir.path(QStringLiteral("logs/ImportNotes.LOG")));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }
    std::int32_t rows(const char *table) { return db().scalar(QStringLiteral("SELECT Count(*) FROM ") + QLatin1String(table)).toLong(); }
    std::int32_t eventsBefore1980()
    {
        return db().scalar(QStringLiteral("SELECT Count(*) FROM Usage WHERE UseDate < ?"), {vb::DateSerial(1980, 1, 1)}).toLong();
    }
    QString quarnelErrors()
    {
        QFile file(dir.path(QStringLiteral("ERROR/QuarnelErrors.txt")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QStringList notes;
};

const QByteArray kIcbfHead = "FIL,1.0,20240101\r\nHRD,IE123,J Murphy,Hill Farm,Ballyx,Cork Town,Cork,Eire,021 1,021 2,087 3,j@x.ie\r\n";

// An ICBF animal record: id, tag, birth date, lactation number, arrival date.
QByteArray icbfCow(const char *id, const char *tag, const char *born, const char *lactation, const char *arrived = "")
{
    return QByteArray("AID,") + id + ',' + tag + ",1," + id + ",F," + born + ",HO,,B," + lactation + ",," + arrived +
           ",,,,,,\r\n";
}

// A date the dataset cannot hold (on or before its "no date", or before 1900) is refused by the
// file's check with its line, on a new animal and on the herd's cows: the run writes nothing and
// ends as any refused file does.
TEST_F(ReaderDatesCommitTest, AnEarlyDateIsRefusedWithItsLine)
{
    const char *const kNoMovement = "on or before 01/01/1961, the dataset's \"no date\": no movement can be dated so";
    const struct {
        std::int32_t mode;
        QByteArray file;
        QString detail;
    } cases[] = {
        {16, kIcbfHead + icbfCow("9", "NEW1", "19190301", "0"),
         QStringLiteral("Line 3: AID record has a BIRTHDATE of 19190301, which is ") + QLatin1String(kNoMovement)},
        {16, kIcbfHead + icbfCow("1", "UK1", "20150301", "1", "19610101"),
         QStringLiteral("Line 3: AID record has a ARRIVALDATE of 19610101, which is ") + QLatin1String(kNoMovement)},
        {16, kIcbfHead + icbfCow("2", "UK2", "18991231", "0"),
         QStringLiteral("Line 3: AID record has a BIRTHDATE of 18991231, which is before 1900")},
        {17, "EARTAG,DOB\r\nNEW1,01/03/1919\r\n",
         QStringLiteral("Line 2: the DOB '01/03/1919' is ") + QLatin1String(kNoMovement)},
        {17, "EARTAG,DOB,WEIGHT\r\nUK2,,40\r\nUK1,01/01/1899,40\r\n", QStringLiteral("Line 3: the DOB '01/01/1899' is before 1900.")},
        {17, "EARTAG,DATE OFF\r\nUK1,01/01/1961\r\n", QStringLiteral("Line 2: the DATE OFF '01/01/1961' is ") + QLatin1String(kNoMovement)},
        {24, "TAG_NO,SIRE_TAG,SIRE_DOB,DAM_TAG,DAM_DOB\r\nUK1,S9,01/01/1850,,\r\n",
         QStringLiteral("Line 2: the SIRE_DOB '01/01/1850' is before 1900.")},
        {24, "TAG_NO,SIRE_TAG,SIRE_DOB,DAM_TAG,DAM_DOB\r\nUK2,,,D9,01/01/100\r\n",
         QStringLiteral("Line 2: the DAM_DOB '01/01/100' is before 1900.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.constData());
        messages->clear();
        EXPECT_FALSE(load(c.mode, c.file));
        ASSERT_EQ(messages->prompts().size(), 1);
        EXPECT_TRUE(messages->prompts().first().contains(c.detail)) << messages->prompts().first().toStdString();
    }
    // Quarnel: the entry date of a new animal, the birth date of a herd cow, each in the error file.
    for (const QByteArray &file : {"H1,Hill Farm,1\r\n" + quarnelAnimalLine("9", "01/03/1919", "01/03/1919", "NEW1", "0"),
                                   "H1,Hill Farm,1\r\n" + quarnelAnimalLine("2", "01/01/2016", "31/12/1899", "UK2", "0")}) {
        SCOPED_TRACE(file.constData());
        messages->clear();
        EXPECT_FALSE(load(20, file));
        EXPECT_EQ(messages->prompts().size(), 1);
        EXPECT_TRUE(quarnelErrors().startsWith(QStringLiteral("Line: 2\r\nThe date '"))) << quarnelErrors().toStdString();
        EXPECT_TRUE(quarnelErrors().contains(QStringLiteral(" of field 3 is on or before 01/01/1961")) ||
                    quarnelErrors().contains(QStringLiteral(" of field 7 is before 1900.")))
            << quarnelErrors().toStdString();
    }
    EXPECT_EQ(rows("Livestock"), 3);
    EXPECT_EQ(calvings(QStringLiteral("UK1")), 1);
}

// Made-up calvings: none before the first-calving age, nearer than the least interval to another
// calving, after today, or from the dataset's "no date"; the line is noted and its animal gets
// none, while a lactation number that fits still gets its calvings.
TEST_F(ReaderDatesCommitTest, MadeUpCalvingsKeepTheCalvingLimitsAndTheLineIsNoted)
{
    // UK1's four lactations would need one at a month old; UK2 has no birth date to count from;
    // UK3, born 2024, would calve in 2026 and 2027.
    ASSERT_TRUE(load(17, "EARTAG,DOB,LACT NO,WEIGHT\r\nUK1,,4,\r\nUK2,,3,40\r\nUK3,,2,\r\n"))
        << messages->prompts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(calvings(QStringLiteral("UK1")), 1);
    EXPECT_EQ(calvings(QStringLiteral("UK2")), 0);
    EXPECT_EQ(calvings(QStringLiteral("UK3")), 0);
    EXPECT_EQ(eventsBefore1980(), 0); // no birth weighing on UK2's "no date" either
    EXPECT_EQ(notes, (QStringList{
                         QStringLiteral("Line 2: UK1, lactation number 4 - no calving is made up: one on 01/04/2015 "
                                        "cannot be: the animal is 31 days old at this calving; no animal calves "
                                        "younger than 365 days"),
                         QStringLiteral("Line 3: UK2, lactation number 3 - no calving is made up: it has no birth date "
                                        "and no calving to date one from"),
                         QStringLiteral("Line 4: UK3, lactation number 2 - no calving is made up: one on 01/01/2027 "
                                        "would be after today")}));
    // The lines were loaded: their notes are not listed as rejected.
    EXPECT_TRUE(notesLog().startsWith(QStringLiteral("Lines Loaded With A Note:\r\nLine 2: UK1, lactation number 4")))
        << notesLog().toStdString();
    EXPECT_FALSE(notesLog().contains(QStringLiteral("Rejected"))) << notesLog().toStdString();

    // ICBF: the new cow born 01/03/2021 would calve on her day of birth; UK1's two lactations fit.
    // (A new animal of the list with no calving is not loaded: the run keeps the calved herd.)
    notes.clear();
    ASSERT_TRUE(load(16, kIcbfHead + icbfCow("1", "UK1", "20150301", "2") + icbfCow("2", "UK2", "", "3") +
                             icbfCow("9", "NEW2", "20210301", "3") + "LAC,9,20230301,3,\r\n"))
        << messages->prompts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(calvings(QStringLiteral("UK1")), 2);
    EXPECT_EQ(calvings(QStringLiteral("UK2")), 0);
    EXPECT_EQ(calvings(QStringLiteral("NEW2")), 1);
    EXPECT_EQ(eventsBefore1980(), 0);
    ASSERT_EQ(notes.size(), 2);
    EXPECT_TRUE(notes[0].startsWith(QStringLiteral("Line 4: UK2, lactation number 3"))) << notes[0].toStdString();
    EXPECT_EQ(notes[1], QStringLiteral("Line 5: NEW2, lactation number 3 - no calving is made up: one on 01/03/2021 "
                                       "cannot be: the animal is 0 days old at this calving; no animal calves younger "
                                       "than 365 days"));
}

// No made-up calving comes before 1900 (from a calving on 01/01/1900 of a cow with lactation 3), nor
// finds its animal younger than herds calve their heifers (born 01/01/2015, lactation 3, a calving
// on 01/03/2018 would need one at 425 days old): the line is noted and only the file's calving is
// written. One day later each is made up: on 01/01/1900, and at exactly 670 days old.
TEST_F(ReaderDatesCommitTest, NoCalvingIsMadeUpBefore1900OrBeforeTheUsualFirstCalvingAge)
{
    const QString kTooEarly = QStringLiteral(" - no calving is made up: one on 01/01/1899 would be before 1900");
    const QString kTooYoung = QStringLiteral(" - no calving is made up: the first, on 01/03/2016, would find the "
                                             "animal 425 days old, under the 670 days a made-up calving needs");
    const struct {
        std::int32_t mode;
        QByteArray file;
        const char *tag;
        QStringList madeUp;
        QString note; // empty: none
    } cases[] = {
        // UK2's stored birth date is the dataset's "no date", and NEW7 (bought in) has none: their
        // ages limit nothing.
        {16, kIcbfHead + icbfCow("2", "UK2", "", "3") + "LAC,2,19000101,1,\r\n", "UK2", {},
         QStringLiteral("Line 3: UK2, lactation number 3") + kTooEarly},
        {16, kIcbfHead + icbfCow("9", "NEW1", "20150101", "3") + "LAC,9,20180301,1,\r\n", "NEW1", {},
         QStringLiteral("Line 3: NEW1, lactation number 3") + kTooYoung},
        {16, kIcbfHead + icbfCow("7", "NEW7", "", "3", "20100101") + "LAC,7,19020101,1,\r\n", "NEW7",
         {QStringLiteral("01/01/1900"), QStringLiteral("01/01/1901")}, {}},
        {16, kIcbfHead + icbfCow("8", "NEW2", "20150101", "3") + "LAC,8,20181101,1,\r\n", "NEW2",
         {QStringLiteral("01/11/2016"), QStringLiteral("01/11/2017")}, {}},
        // Quarnel: born in the herd with no birth date (entry on the default birth date, so no
        // purchase lowers the number), and born on 01/01/2015.
        {20, "H1,Hill Farm,1\r\n" + quarnelAnimalLine("5", "01/06/1996", "", "NEW3", "3") + quarnelCalvingLine("5", "01/01/1900"),
         "NEW3", {}, QStringLiteral("Line 2: NEW3, lactation number 3") + kTooEarly},
        {20, "H1,Hill Farm,1\r\n" + quarnelAnimalLine("6", "01/01/2015", "01/01/2015", "NEW4", "3") +
                 quarnelCalvingLine("6", "01/03/2018"),
         "NEW4", {}, QStringLiteral("Line 2: NEW4, lactation number 3") + kTooYoung},
        {20, "H1,Hill Farm,1\r\n" + quarnelAnimalLine("7", "01/06/1996", "", "NEW5", "3") + quarnelCalvingLine("7", "01/01/1902"),
         "NEW5", {QStringLiteral("01/01/1900"), QStringLiteral("01/01/1901")}, {}},
        {20, "H1,Hill Farm,1\r\n" + quarnelAnimalLine("8", "01/01/2015", "01/01/2015", "NEW6", "3") +
                 quarnelCalvingLine("8", "01/11/2018"),
         "NEW6", {QStringLiteral("01/11/2016"), QStringLiteral("01/11/2017")}, {}},
        // The animal list: UK1, born 01/03/2015 and calved 01/04/2018, with three lactations.
        {17, "EARTAG,LACT NO,WEIGHT\r\nUK1,3,40\r\n", "UK1", {},
         QStringLiteral("Line 2: UK1, lactation number 3 - no calving is made up: the first, on 01/04/2016, would find "
                        "the animal 397 days old, under the 670 days a made-up calving needs")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.constData());
        messages->clear();
        notes.clear();
        ASSERT_TRUE(load(c.mode, c.file)) << messages->prompts().join(QLatin1Char('\n')).toStdString()
                                          << quarnelErrors().toStdString();
        const QString tag = QLatin1String(c.tag);
        EXPECT_EQ(madeUp(tag), c.madeUp);
        EXPECT_EQ(calvings(tag), (tag == QLatin1String("UK1") ? 1 : 1 + c.madeUp.size()));
        EXPECT_EQ(notes, c.note.isEmpty() ? QStringList() : QStringList{c.note});
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Count(*) FROM Usage WHERE UseDate < ?"), {vb::DateSerial(1900, 1, 1)}).toLong(), 0);
}

// The file's own calvings are held to the same limits as the extract's: one too young or too near
// another refuses the file with its line.
TEST_F(ReaderDatesCommitTest, AFilesOwnCalvingsKeepTheCalvingLimits)
{
    const struct {
        QByteArray file;
        const char *detail;
    } icbf[] = {
        {icbfCow("9", "NEW1", "20230301", "1") + "LAC,9,20230410,1,\r\n",
         "Line 4: LAC record has a CALVEDATE of 20230410: the animal is 40 days old at this calving"},
        {icbfCow("1", "UK1", "20150301", "2") + "LAC,1,20190401,1,\r\nLAC,1,20190421,2,\r\n",
         "Line 5: LAC record has a CALVEDATE of 20190421: this calving is 20 days after the one on 01/04/2019"},
        {icbfCow("2", "UK2", "", "2") + "LAC,2,20190421,2,\r\nLAC,2,20190401,1,\r\n",
         "Line 5: LAC record has a CALVEDATE of 20190401: this calving is 20 days before the one on 21/04/2019"},
    };
    for (const auto &c : icbf) {
        SCOPED_TRACE(c.detail);
        messages->clear();
        EXPECT_FALSE(load(16, kIcbfHead + c.file));
        ASSERT_EQ(messages->prompts().size(), 1);
        EXPECT_TRUE(messages->prompts().first().contains(QLatin1String(c.detail))) << messages->prompts().first().toStdString();
    }
    const struct {
        QByteArray file;
        const char *detail;
    } quarnel[] = {
        {quarnelAnimalLine("9", "01/03/2023", "01/03/2023", "NEW1", "1") + quarnelCalvingLine("9", "10/04/2023"),
         "Line: 3\r\nThe calving on '10/04/2023' cannot be: the animal is 40 days old at this calving"},
        {quarnelAnimalLine("1", "01/03/2015", "01/03/2015", "UK1", "3") + quarnelCalvingLine("1", "01/04/2019") +
             quarnelCalvingLine("1", "21/04/2019"),
         "Line: 4\r\nThe calving on '21/04/2019' cannot be: this calving is 20 days after the one on 01/04/2019"},
        {quarnelAnimalLine("2", "01/01/2016", "", "UK2", "2") + quarnelCalvingLine("2", "01/04/2019") + quarnelCalvingLine("2", "21/04/2019"),
         "Line: 4\r\nThe calving on '21/04/2019' cannot be: this calving is 20 days after the one on 01/04/2019"},
    };
    for (const auto &c : quarnel) {
        SCOPED_TRACE(c.detail);
        messages->clear();
        EXPECT_FALSE(load(20, "H1,Hill Farm,1\r\n" + c.file));
        EXPECT_EQ(messages->prompts().size(), 1);
        EXPECT_TRUE(quarnelErrors().contains(QLatin1String(c.detail))) << quarnelErrors().toStdString();
    }
    EXPECT_EQ(rows("Livestock"), 3);
    EXPECT_EQ(calvings(QStringLiteral("UK1")), 1);
    EXPECT_EQ(calvings(QStringLiteral("UK2")), 0);
}

// A herd cow's calving in the file is also held to the birth date and calving the dataset holds
// for her (born 01/03/2015, calved 01/04/2018): one too young or too near the stored calving
// refuses the file (ICBF) or ends the read with its error (Quarnel), naming its line; one on the stored calving's day
// is that calving, and a sound one is written.
TEST_F(ReaderDatesCommitTest, AHerdCowsFileCalvingsKeepTheLimitsOfHerStoredDates)
{
    const char *const kTooYoung = "the animal is 40 days old at this calving";
    const char *const kTooNear = "this calving is 20 days after the one on 01/04/2018";
    const struct {
        std::int32_t mode;
        QByteArray file;
        const char *line;
        const char *detail;
    } refused[] = {
        {16, kIcbfHead + icbfCow("1", "UK1", "", "1") + "LAC,1,20150410,1,\r\n", "Line 4: ", kTooYoung},
        {16, kIcbfHead + icbfCow("1", "UK1", "", "2") + "LAC,1,20180421,2,\r\n", "Line 4: ", kTooNear},
        {20, "H1,Hill Farm,1\r\n" + quarnelAnimalLine("1", "01/03/2015", "", "UK1", "1") + quarnelCalvingLine("1", "10/04/2015"),
         "Line 3: ", kTooYoung},
        {20, "H1,Hill Farm,1\r\n" + quarnelAnimalLine("1", "01/03/2015", "", "UK1", "2") + quarnelCalvingLine("1", "21/04/2018"),
         "Line 3: ", kTooNear},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.file.constData());
        messages->clear();
        QString said;
        if (c.mode == 16) {
            EXPECT_FALSE(load(c.mode, c.file));
            ASSERT_EQ(messages->prompts().size(), 1);
            said = messages->prompts().first();
        } else {
            try {
                load(c.mode, c.file);
                ADD_FAILURE() << "the read went on";
            } catch (const vb::VbError &error) {
                said = error.description();
            }
        }
        EXPECT_TRUE(said.contains(QLatin1String(c.line)) && said.contains(QLatin1String(c.detail))) << said.toStdString();
        EXPECT_EQ(calvings(QStringLiteral("UK1")), 1);
    }
    const struct {
        std::int32_t mode;
        QByteArray file;
    } written[] = {
        {16, kIcbfHead + icbfCow("1", "UK1", "", "2") + "LAC,1,20180401,1,\r\nLAC,1,20190501,2,\r\n"},
        {20, "H1,Hill Farm,1\r\n" + quarnelAnimalLine("1", "01/03/2015", "", "UK1", "3") + quarnelCalvingLine("1", "01/04/2018") +
                 quarnelCalvingLine("1", "01/05/2019") + quarnelCalvingLine("1", "01/06/2020")},
    };
    // The Quarnel file's 01/05/2019 is the calving the ICBF file has just written: one more.
    std::int32_t expected = 1;
    for (const auto &c : written) {
        SCOPED_TRACE(c.file.constData());
        messages->clear();
        EXPECT_TRUE(load(c.mode, c.file)) << messages->prompts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(calvings(QStringLiteral("UK1")), ++expected);
    }
}

} // namespace
