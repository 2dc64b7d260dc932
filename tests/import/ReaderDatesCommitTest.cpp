// The herd files' dates and lactation numbers through their checks and the real commit, on a herd
// cow with her birth date and a calving stored, one whose stored birth date is the dataset's "no
// date" (01/01/1961), and a new animal: a date no dataset can hold is refused with its line, and
// no calving is made up where none can be.
#include "ImportRunFixture.h"
#include "QuarnelTestLines.h"

#include "dao/Recordset.h"
#include "import/readers/GenericAnimalList.h"
#include "import/readers/IcbfHerdFileReader.h"
#include "import/readers/PedigreeCsvReader.h"
#include "import/readers/QuarnelHerdFile.h"
#include "vb/Format.h"
#include "veyshared/Clock.h"

#include <QDir>

namespace {

using importtest::ImportRunFixture;
using importtest::quarnelAnimalLine;
using importtest::quarnelCalvingLine;
using import::readers::DateColumn;
using import::readers::DateRole;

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
    // The animal's movements of a kind ("Z" a death, "Y" a sale, "B" a birth) and its recordings.
    std::int32_t movements(const QString &tag, const char *kind)
    {
        return db().scalar(QStringLiteral("SELECT Count(*) FROM Movements INNER JOIN Livestock ON MoveLSID = LSIDNo "
                                          "WHERE LSEarTag = ? AND MoveIDType LIKE ?"),
                           {tag, QLatin1String(kind) + QLatin1Char('%')})
            .toLong();
    }
    std::int32_t recordings(const QString &tag)
    {
        return db().scalar(QStringLiteral("SELECT Count(*) FROM MilkAn INNER JOIN Livestock ON MALSID = LSIDNo WHERE LSEarTag = ?"),
                           {tag})
            .toLong();
    }
    // The run's refusal: the prompt of a checked file, else the error file of a Quarnel one.
    QString refusal(std::int32_t mode) { return mode == 20 ? quarnelErrors() : messages->prompts().join(QLatin1Char('\n')); }
    QString quarnelErrors()
    {
        QFile file(dir.path(QStringLiteral("ERROR/QuarnelErrors.txt")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // The animal's sire and genetic dam, "tag dd/mm/yyyy|tag dd/mm/yyyy".
    QString parents(const QString &tag)
    {
        const auto parent = [&](const char *column) {
            dao::Recordset rs = db().openRecordset(QStringLiteral("SELECT p.LSEarTag, p.LSDOB FROM Livestock a INNER JOIN "
                                                                  "Livestock p ON p.LSIDNo = a.") +
                                                       QLatin1String(column) + QStringLiteral(" WHERE a.LSEarTag = ?"),
                                                   dao::RecordsetType::Snapshot, {tag});
            return rs.eof() ? QString() : rs.value(0).toString() + QLatin1Char(' ') + dayText(rs.value(1));
        };
        return parent("LSSireID") + QLatin1Char('|') + parent("LSGenDamID");
    }
    // The animal's birth date and colour, "dd/mm/yyyy colour".
    QString bornAndColour(const QString &tag)
    {
        dao::Recordset rs = db().openRecordset(QStringLiteral("SELECT LSDOB, IFNULL(LSColour, 'none') FROM Livestock WHERE LSEarTag = ?"),
                                               dao::RecordsetType::Snapshot, {tag});
        return rs.eof() ? QString() : dayText(rs.value(0)) + QLatin1Char(' ') + rs.value(1).toString();
    }
    static QString dayText(const vb::Variant &date)
    {
        return date.isNull() ? QStringLiteral("none") : vb::formatDate(date.toDate(), QStringLiteral("dd/mm/yyyy"));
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

// An ICBF line of the type with the named values and every other column of its map empty.
QByteArray icbfLine(const QString &type, const QMap<QString, QString> &values)
{
    double version = 1.2;
    const auto map = veyanimals::cImport_Functions().SetICBFFieldMap(type, version);
    QStringList fields(map.size());
    for (auto it = map.begin(); it != map.end(); ++it)
        fields[it.value()] = values.value(it.key());
    fields[0] = type;
    return fields.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

// A Quarnel line of the kind ("1####" a medicine, "2####" an action) for animal 9 with the fields
// given; the empty fields past its kind's last are padding, which the reader drops.
QByteArray quarnelLine(const QString &kind, const QMap<int, QString> &values)
{
    QStringList fields(22);
    fields[0] = QStringLiteral("9");
    fields[2] = kind.startsWith(QLatin1Char('1')) && kind.size() == 5 ? QStringLiteral("10001")
                : kind.startsWith(QLatin1Char('2')) && kind.size() == 5 ? QStringLiteral("20001")
                                                                        : kind;
    if (kind.size() == 5)
        fields[1] = QStringLiteral("ITEM");
    for (auto it = values.begin(); it != values.end(); ++it)
        fields[it.key()] = it.value();
    return fields.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

// A value of each kind the date rule refuses, with the words of the refusal; those that hold a
// date before the birth (01/03/2018) only for the dates held to it.
struct BadDate {
    const char *icbf, *dayFirst, *why;
};
std::vector<BadDate> badDates(DateRole role)
{
    std::vector<BadDate> out = {{"18991231", "31/12/1899", "is before 1900"},
                                {"20990101", "01/01/2099", "is later than today"},
                                {"20190230", "30/02/2019", "not a "}};
    if (import::readers::isMovement(role))
        out.push_back({"19610101", "01/01/1961", "is on or before 01/01/1961, the dataset's \"no date\""});
    if (role == DateRole::Record || role == DateRole::Exit)
        out.push_back({"20170101", "01/01/2017", "is before the animal's birth on 01/03/2018"});
    return out;
}
// The day-first value of a bad date. A birth date that is no date is one not known (the read notes
// it), so there the value that is no date is one written month first, which is refused.
QString noDateRefused(const BadDate &bad, bool unknownTaken)
{
    const bool noDate = QLatin1String(bad.why) == QLatin1String("not a ");
    return QLatin1String(unknownTaken && noDate ? "12/25/2019" : bad.dayFirst);
}

// The first day each date column may hold: 02/01/1961 for a birth, an arrival and a parent's
// birth, the day of the birth (01/03/2018) for an exit, a recording and an event, and the day the
// cow is a year old for a calving.
const char *firstDay(const DateColumn &date, bool icbf)
{
    if (date.column == QLatin1String("CALVEDATE") || date.record == QLatin1String("43"))
        return icbf ? "20190301" : "01/03/2019";
    if (date.role == DateRole::Record || date.role == DateRole::Exit)
        return icbf ? "20180301" : "01/03/2018";
    return icbf ? "19610102" : "02/01/1961";
}

// Every date column of each reader's table, walked through its check: each value the rule refuses
// is refused naming the line and the column, and the column's first valid day passes.
TEST_F(ReaderDatesCommitTest, EveryDateColumnOfEachReaderIsHeldToTheDateRule)
{
    using namespace import::readers;
    const vb::Date today = vb::DateSerial(2025, 6, 1);
    const QByteArray head = "FIL,1.2,20240101\r\n";
    const QMap<QString, QString> cow = {{QStringLiteral("ANIMALID"), QStringLiteral("9")}, {QStringLiteral("ANIMALTAG"), QStringLiteral("NEW1")},
                                        {QStringLiteral("SEX"), QStringLiteral("F")}, {QStringLiteral("BIRTHDATE"), QStringLiteral("20180301")},
                                        {QStringLiteral("LACTATION"), QStringLiteral("0")}};
    for (const DateColumn &date : IcbfHerdFileReader::dateColumns()) {
        const auto file = [&](const QString &value) {
            if (date.record == QLatin1String("AID")) {
                QMap<QString, QString> values = cow;
                values.insert(date.column, value);
                return head + icbfLine(date.record, values);
            }
            return head + icbfLine(QStringLiteral("AID"), cow) +
                   icbfLine(date.record, {{QStringLiteral("ANIMALID"), QStringLiteral("9")}, {date.column, value}});
        };
        const QString line = date.record == QLatin1String("AID") ? QStringLiteral("Line 2: ") : QStringLiteral("Line 3: ");
        for (const BadDate &bad : badDates(date.role)) {
            SCOPED_TRACE((date.record + QLatin1Char(' ') + date.column + QLatin1Char(' ') + QLatin1String(bad.icbf)).toStdString());
            const QString said = IcbfHerdFileReader::check(file(QLatin1String(bad.icbf)), today).value_or(QString());
            EXPECT_TRUE(said.startsWith(line + date.record + QStringLiteral(" record has a ") + date.column + QStringLiteral(" of ") +
                                        QLatin1String(bad.icbf)))
                << said.toStdString();
            EXPECT_TRUE(said.contains(QLatin1String(bad.why))) << said.toStdString();
        }
        EXPECT_EQ(IcbfHerdFileReader::check(file(QLatin1String(firstDay(date, true))), today), std::nullopt)
            << date.record.toStdString() << ' ' << date.column.toStdString();
    }

    const QByteArray header = "H1,Hill Farm,1\r\n";
    for (const DateColumn &date : quarnel::dateColumns()) {
        const int field = date.column.toInt();
        const auto file = [&](const QString &value) {
            if (date.record == QLatin1String("11")) {
                QByteArray animal = quarnelAnimalLine("9", "01/03/2018", "01/03/2018", "NEW1", "0");
                QList<QByteArray> fields = animal.trimmed().split(',');
                fields[field] = value.toUtf8();
                return header + fields.join(',') + "\r\n";
            }
            QMap<int, QString> values = {{3, QStringLiteral("01/05/2020")}, {4, QStringLiteral("Note")}};
            if (date.record == QLatin1String("96"))
                values[4] = QStringLiteral("01/05/2020");
            if (date.record == QLatin1String("95")) // a fostering that names no animal is passed over, its date unread
                values[5] = QStringLiteral("NEW1");
            values[field] = value;
            return header + quarnelAnimalLine("9", "01/03/2018", "01/03/2018", "NEW1", "0") + quarnelLine(date.record, values);
        };
        const std::int32_t line = date.record == QLatin1String("11") ? 2 : 3;
        for (const BadDate &bad : badDates(date.role)) {
            // An animal's birth date that is no date is one not known (the default birth).
            const QString value = noDateRefused(bad, date.role == DateRole::Birth);
            SCOPED_TRACE((date.record + QLatin1Char(' ') + date.column + QLatin1Char(' ') + value).toStdString());
            const QuarnelErrors errors = quarnel::check(quarnel::lines(file(value)), today);
            // A bull run without both its dates is passed over, the read's note naming the date.
            if (date.record == QLatin1String("96") && QLatin1String(bad.why) == QLatin1String("not a ")) {
                EXPECT_TRUE(errors.isEmpty()) << errors.first()[0].toStdString();
                continue;
            }
            ASSERT_TRUE(errors.contains(line)) << errors.keys().size();
            EXPECT_TRUE(errors[line][0].startsWith(QStringLiteral("The date '%1' of ").arg(value))) << errors[line][0].toStdString();
            EXPECT_TRUE(errors[line][0].contains(QLatin1String(bad.why)) ||
                        (QLatin1String(bad.why) == QLatin1String("not a ") && errors[line][0].contains(QLatin1String("is not a valid date"))))
                << errors[line][0].toStdString();
        }
        EXPECT_TRUE(quarnel::check(quarnel::lines(file(QLatin1String(firstDay(date, false)))), today).isEmpty())
            << date.record.toStdString() << ' ' << date.column.toStdString();
    }

    for (const DateColumn &date : GenericAnimalList::dateColumns()) {
        // Each date beside a birth on 01/03/2018, but the birth's own.
        const bool birth = date.role == DateRole::Birth;
        const QStringList lines = {birth ? QStringLiteral("EARTAG,") + date.column : QStringLiteral("EARTAG,DOB,") + date.column, {}};
        const auto problem = [&](const QString &value) {
            QStringList file = lines;
            file[1] = birth ? QStringLiteral("NEW1,") + value : QStringLiteral("NEW1,01/03/2018,") + value;
            QString unused;
            return GenericAnimalList::lineProblem(file, *GenericAnimalList::columns(file, unused), today).value_or(QString());
        };
        for (const BadDate &bad : badDates(date.role)) {
            // Every date of the list that is no date is one not known, as a birth date is.
            const QString value = noDateRefused(bad, true);
            SCOPED_TRACE((date.column + QLatin1Char(' ') + value).toStdString());
            const QString said = problem(value);
            EXPECT_TRUE(said.startsWith(QStringLiteral("Line 2: the %1 '%2' ").arg(date.column, value))) << said.toStdString();
            EXPECT_TRUE(said.contains(QLatin1String(bad.why))) << said.toStdString();
        }
        EXPECT_EQ(problem(QLatin1String(firstDay(date, false))), QString()) << date.column.toStdString();
    }

    for (const DateColumn &date : PedigreeCsvReader::dateColumns()) {
        const auto file = [&](const char *value) {
            return "TAG_NO,SIRE_TAG,DAM_TAG," + date.column.toUtf8() + "\r\nUK1,S9,D9," + value + "\r\n";
        };
        for (const BadDate &bad : badDates(date.role)) {
            const QString value = noDateRefused(bad, true);
            SCOPED_TRACE((date.column + QLatin1Char(' ') + value).toStdString());
            const QString said = PedigreeCsvReader::problem(file(value.toUtf8().constData()), today).value_or(QString());
            EXPECT_TRUE(said.startsWith(QStringLiteral("Line 2: the %1 '%2' ").arg(date.column, value))) << said.toStdString();
            EXPECT_TRUE(said.contains(QLatin1String(bad.why))) << said.toStdString();
        }
        EXPECT_EQ(PedigreeCsvReader::problem(file(firstDay(date, false)), today), std::nullopt);
    }
}

// A date of death, an exit before the entry and a recording before the birth, through the file's
// check and the real commit: the line is refused with its reason and nothing is written (no
// program end); the valid forms beside them are written.
TEST_F(ReaderDatesCommitTest, ADeathAnExitOrARecordTheAnimalCannotHaveIsRefusedWithItsLine)
{
    // Animal number: the tag's last character. (A new animal that has not calved is not loaded.)
    const auto aid = [](const char *tag, const char *born, const char *arrived, const char *departed, const char *died,
                        const char *lactation = "0") {
        return icbfLine(QStringLiteral("AID"), {{QStringLiteral("ANIMALID"), QLatin1String(tag).right(1)},
                                                {QStringLiteral("ANIMALTAG"), QLatin1String(tag)},
                                                {QStringLiteral("SEX"), QStringLiteral("F")},
                                                {QStringLiteral("BIRTHDATE"), QLatin1String(born)},
                                                {QStringLiteral("LACTATION"), QLatin1String(lactation)},
                                                {QStringLiteral("ARRIVALDATE"), QLatin1String(arrived)},
                                                {QStringLiteral("DEPARTDATE"), QLatin1String(departed)},
                                                {QStringLiteral("DATEDIED"), QLatin1String(died)}});
    };
    const auto mmr = [](const char *id, const char *day) {
        return icbfLine(QStringLiteral("MMR"), {{QStringLiteral("ANIMALID"), QLatin1String(id)}, {QStringLiteral("RECDATE"), QLatin1String(day)},
                                                {QStringLiteral("YIELD"), QStringLiteral("20")}});
    };
    const QByteArray quarnelHead = "H1,Hill Farm,1\r\n";
    const QByteArray cow = quarnelAnimalLine("9", "01/03/2018", "01/03/2018", "NEW1", "0");
    const struct {
        std::int32_t mode;
        QByteArray file;
        QString detail;
    } refused[] = {
        {16, kIcbfHead + aid("NEW9", "20180301", "", "", "19190301"),
         "Line 3: AID record has a DATEDIED of 19190301, which is on or before 01/01/1961"},
        {16, kIcbfHead + aid("NEW9", "20180301", "", "", "20990101"), "Line 3: AID record has a DATEDIED of 20990101, which is later than today"},
        {16, kIcbfHead + aid("NEW9", "20180301", "", "", "19610101"),
         "Line 3: AID record has a DATEDIED of 19610101, which is on or before 01/01/1961"},
        {16, kIcbfHead + aid("NEW9", "20180301", "", "", "18990101"), "Line 3: AID record has a DATEDIED of 18990101, which is before 1900"},
        {16, kIcbfHead + aid("NEW9", "20180301", "", "", "20190230"),
         "Line 3: AID record has a DATEDIED of 20190230, not a date of eight digits"},
        {16, kIcbfHead + aid("NEW9", "20180301", "", "20170101", ""),
         "Line 3: AID record has a DEPARTDATE of 20170101, which is before the animal's birth on 01/03/2018"},
        {16, kIcbfHead + aid("NEW9", "20180301", "20190601", "20190101", ""),
         "Line 3: AID record has a DEPARTDATE of 20190101, which is before the animal's arrival on 01/06/2019"},
        // UK1's birth is the one the dataset holds.
        {16, kIcbfHead + aid("UK1", "", "", "", "20140101"),
         "Line 3: AID record has a DATEDIED of 20140101, which is before the animal's birth on 01/03/2015"},
        {16, kIcbfHead + aid("NEW9", "20180301", "", "", "") + mmr("9", "19000101"),
         "Line 4: MMR record has a RECDATE of 19000101, which is before the animal's birth on 01/03/2018"},
        {16, kIcbfHead + aid("NEW9", "20180301", "", "", "") + mmr("9", "20170510"),
         "Line 4: MMR record has a RECDATE of 20170510, which is before the animal's birth on 01/03/2018"},
        {20, quarnelHead + cow + "9,,79,01/01/2017,,,\r\n",
         "Line: 3\r\nThe date '01/01/2017' of field 3 is before the animal's birth on 01/03/2018."},
        {20, quarnelHead + quarnelAnimalLine("9", "01/06/2019", "01/03/2018", "NEW1", "0") + "9,,82,01/01/2019,Mart,,\r\n",
         "Line: 3\r\nThe date '01/01/2019' of field 3 is before the animal's arrival on 01/06/2019."},
        {20, quarnelHead + cow + "9,,13,15/04/2017,10,0,0,0,S7,,,4,3.2,4.6,100\r\n",
         "Line: 3\r\nThe date '15/04/2017' of field 3 is before the animal's birth on 01/03/2018."},
        {17, "EARTAG,DOB,DATE OF DEATH\r\nNEW1,01/03/2018,01/01/2099\r\n",
         "Line 2: the DATE OF DEATH '01/01/2099' is later than today."},
        {17, "EARTAG,DOB,DATE OFF\r\nNEW1,01/03/2018,01/01/2017\r\n",
         "Line 2: the DATE OFF '01/01/2017' is before the animal's birth on 01/03/2018."},
        {24, "TAG_NO,SIRE_TAG,SIRE_DOB,DAM_TAG,DAM_DOB\r\nUK1,S9,12/25/2019,,\r\n",
         "Line 2: the SIRE_DOB '12/25/2019' is not a date, day first."},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.file.constData());
        messages->clear();
        EXPECT_FALSE(load(c.mode, c.file));
        EXPECT_TRUE(refusal(c.mode).contains(c.detail)) << refusal(c.mode).toStdString();
        EXPECT_EQ(rows("Livestock"), 3);
        EXPECT_EQ(rows("MilkAn"), 0);
        EXPECT_EQ(movements(QStringLiteral("UK1"), "Z"), 0);
    }

    // A death on a valid day, a sale after the entry, a birth on 02/01/1961 and a test day after
    // the birth are written.
    const auto lac = [](const char *id, const char *day) {
        return icbfLine(QStringLiteral("LAC"), {{QStringLiteral("ANIMALID"), QLatin1String(id)}, {QStringLiteral("CALVEDATE"), QLatin1String(day)}});
    };
    ASSERT_TRUE(load(16, kIcbfHead + aid("NEW9", "20180301", "", "", "20210101", "1") + lac("9", "20200301") +
                             aid("NEW8", "20180301", "20190601", "20210101", "", "1") + lac("8", "20200301") +
                             aid("NEW7", "19610102", "", "", "", "1") + lac("7", "19630101") +
                             aid("NEW6", "20180301", "", "", "", "1") + lac("6", "20200301") + mmr("6", "20200401") +
                             mmr("6", "20200510")))
        << messages->prompts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(movements(QStringLiteral("NEW9"), "Z"), 1);
    EXPECT_EQ(movements(QStringLiteral("NEW8"), "Y"), 1);
    EXPECT_EQ(movements(QStringLiteral("NEW7"), "B"), 1);
    EXPECT_EQ(recordings(QStringLiteral("NEW6")), 2);
    ASSERT_TRUE(load(20, quarnelHead + quarnelAnimalLine("5", "01/03/2018", "01/03/2018", "NEW5", "1") +
                             quarnelCalvingLine("5", "01/03/2020") + "5,,13,15/04/2020,10,0,0,0,S7,,,4,3.2,4.6,100\r\n" +
                             "5,,82,01/06/2021,Mart,,\r\n" + quarnelAnimalLine("4", "01/06/2019", "01/03/2018", "NEW4", "1") +
                             quarnelCalvingLine("4", "01/03/2020") + "4,,79,01/06/2021,,,\r\n"))
        << quarnelErrors().toStdString();
    EXPECT_EQ(recordings(QStringLiteral("NEW5")), 1);
    EXPECT_EQ(movements(QStringLiteral("NEW5"), "Y"), 1);
    EXPECT_EQ(movements(QStringLiteral("NEW4"), "Z"), 1);
    // The list names no calving, so its new animal is not kept: the run takes its line all the same.
    EXPECT_TRUE(load(17, "EARTAG,DOB,LACT NO,DATE OF DEATH\r\nNEW3,01/03/2018,1,01/03/2021\r\n"))
        << messages->prompts().join(QLatin1Char('\n')).toStdString();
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

// What a list may type where a birth date is not known.
const char *const kNoDates[] = {"Unknown", "n/a", "0", "00/00/0000", "unknown"};

// A parent's birth date that is no date says that it is not known: through the check and the real
// commit, the parent is linked born 01/06/1996, the line is loaded with a note naming the value as
// typed, and the file's other lines load with it. A date the date rule forbids, or one written
// month first, still refuses the file and nothing is written.
TEST_F(ReaderDatesCommitTest, APedigreeParentsBirthDateThatIsNoDateLinksItBornOn1June1996WithANote)
{
    int n = 0;
    for (const QString &column : {QStringLiteral("SIRE_DOB"), QStringLiteral("DAM_DOB")}) {
        const bool sire = column == QLatin1String("SIRE_DOB");
        for (const char *typed : kNoDates) {
            SCOPED_TRACE((column + QLatin1Char(' ') + QLatin1String(typed)).toStdString());
            ++n;
            // UK1's parents S<n> and D<n>, one of them born on no date; UK3's T<n> and E<n> dated.
            const QString line = QStringLiteral("UK1,S%1,%2,D%1,%3").arg(n).arg(sire ? QLatin1String(typed) : QLatin1String("01/05/2010"),
                                                                           sire ? QLatin1String("01/06/2011") : QLatin1String(typed));
            notes.clear();
            ASSERT_TRUE(load(24, "TAG_NO,SIRE_TAG,SIRE_DOB,DAM_TAG,DAM_DOB\r\n" + line.toUtf8() + "\r\nUK3,T" +
                                     QByteArray::number(n) + ",02/02/2009,E" + QByteArray::number(n) + ",03/03/2012\r\n"))
                << messages->prompts().join(QLatin1Char('\n')).toStdString();
            const QString note = QStringLiteral("Line 2: %1 - the %2 '%3' is no date: the %4 %5%6 is linked with the "
                                                "birth date 01/06/1996")
                                     .arg(line, column, QLatin1String(typed), sire ? QStringLiteral("sire") : QStringLiteral("dam"),
                                          sire ? QStringLiteral("S") : QStringLiteral("D"))
                                     .arg(n);
            EXPECT_EQ(notes, QStringList{note});
            EXPECT_TRUE(notesLog().contains(note)) << notesLog().toStdString();
            EXPECT_EQ(parents(QStringLiteral("UK1")), QStringLiteral("S%1 %2|D%1 %3")
                                                          .arg(n)
                                                          .arg(sire ? QStringLiteral("01/06/1996") : QStringLiteral("01/05/2010"),
                                                               sire ? QStringLiteral("01/06/2011") : QStringLiteral("01/06/1996")));
            EXPECT_EQ(parents(QStringLiteral("UK3")), QStringLiteral("T%1 02/02/2009|E%1 03/03/2012").arg(n));
        }
    }
    const struct {
        const char *line;
        const char *detail;
    } refused[] = {
        {"UK1,S90,01/01/2099,D90,", "Line 2: the SIRE_DOB '01/01/2099' is later than today."},
        {"UK1,S90,,D90,12/25/2019", "Line 2: the DAM_DOB '12/25/2019' is not a date, day first."},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.line);
        messages->clear();
        EXPECT_FALSE(load(24, "TAG_NO,SIRE_TAG,SIRE_DOB,DAM_TAG,DAM_DOB\r\n" + QByteArray(c.line) + "\r\nUK3,T90,,E90,\r\n"));
        EXPECT_TRUE(refusal(24).contains(QLatin1String(c.detail))) << refusal(24).toStdString();
        EXPECT_EQ(rows("Livestock"), 3 + 4 * n);
    }
}

// The animal list's date of birth that is no date says that it is not known: through the check and
// the real commit, the line loads with a note naming the value as typed and sets no birth date (the
// herd cow keeps hers), and the file's other lines load with it. A date the date rule forbids, or
// one written month first, still refuses the file and nothing is written.
TEST_F(ReaderDatesCommitTest, AnAnimalListsBirthDateThatIsNoDateLoadsTheLineWithANote)
{
    // UK2 calved, as the list's commit writes calved animals only.
    db().execute(QStringLiteral("INSERT INTO Usage (UseLSID, UseLSIDType, UseDSIDType, UseDSID, UseType, UseDate, "
                                "UseDesc) VALUES (2, 'B1', 'ZZ', 1, 'U', ?, 'CALVED')"),
                 {vb::DateSerial(2019, 4, 1)});
    int n = 0;
    for (const char *typed : kNoDates) {
        SCOPED_TRACE(typed);
        // The heading of either name.
        const QString heading = ++n % 2 == 0 ? QStringLiteral("DATE OF BIRTH") : QStringLiteral("DOB");
        const QString line = QStringLiteral("UK1,%1,1,BW%2").arg(QLatin1String(typed)).arg(n);
        notes.clear();
        ASSERT_TRUE(load(17, "EARTAG," + heading.toUtf8() + ",LACT NO,COLOUR\r\n" + line.toUtf8() + "\r\nUK2,01/02/2016,1,R" +
                                 QByteArray::number(n) + "\r\n"))
            << messages->prompts().join(QLatin1Char('\n')).toStdString();
        const QString note =
            QStringLiteral("Line 2: %1 - the date of birth '%2' is no date: the line sets no birth date").arg(line, QLatin1String(typed));
        EXPECT_EQ(notes, QStringList{note});
        EXPECT_TRUE(notesLog().contains(note)) << notesLog().toStdString();
        EXPECT_EQ(bornAndColour(QStringLiteral("UK1")), QStringLiteral("01/03/2015 BW%1").arg(n));
        EXPECT_EQ(bornAndColour(QStringLiteral("UK2")), QStringLiteral("01/02/2016 R%1").arg(n));
    }
    const struct {
        const char *line;
        const char *detail;
    } refused[] = {
        {"UK1,01/01/2099,1,BW", "Line 2: the DOB '01/01/2099' is later than today."},
        {"UK1,12/25/2019,1,BW", "Line 2: the DOB '12/25/2019' is not a date, day first."},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.line);
        messages->clear();
        EXPECT_FALSE(load(17, "EARTAG,DOB,LACT NO,COLOUR\r\n" + QByteArray(c.line) + "\r\nUK2,01/02/2016,1,W\r\n"));
        EXPECT_TRUE(refusal(17).contains(QLatin1String(c.detail))) << refusal(17).toStdString();
        EXPECT_EQ(bornAndColour(QStringLiteral("UK1")), QStringLiteral("01/03/2015 BW%1").arg(n));
        EXPECT_EQ(bornAndColour(QStringLiteral("UK2")), QStringLiteral("01/02/2016 R%1").arg(n));
    }
}

} // namespace
