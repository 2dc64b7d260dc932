// The JVR extract reader: what a good extract becomes in the herd object model, and how each
// broken line is refused while the rest is read.
#include "import/readers/JvrExtractReader.h"
#include "import/readers/TextLines.h"
#include "import/readers/ValidJVRFile.h"
#include "support/JvrExtractFixture.h"
#include "support/TestSupport.h"
#include "vb/DateFunctions.h"
#include "veyanimals/CHerdDetails.h"
#include "veyanimals/HerdObjects.h"

#include <QDate>
#include <QFile>
#include <algorithm>
#include <utility>
#include <gtest/gtest.h>

// Everything of this file, apart from the other test sources compiled with it.
namespace jvr_extract_reader_tests {

namespace {

using import::readers::JvrExtractReader;
using import::readers::LineAccount;
using import::readers::ReaderReject;
using import::readers::ReaderRejects;

QByteArray fixture(const char *name)
{
    QFile file(testsupport::dataPath(QStringLiteral("jvr/") + QLatin1String(name)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// The text with the end record every whole extract ends with: the count of the lines after the
// version line and the herd header that are not empty.
QByteArray closed(QByteArray bytes)
{
    const import::readers::DecodedLines lines(bytes);
    qsizetype records = 0;
    for (qsizetype i = 2; i < lines.size(); ++i)
        records += lines.at(i).trimmed().isEmpty() ? 0 : 1;
    if (!bytes.isEmpty() && !bytes.endsWith('\n') && !bytes.endsWith('\r'))
        bytes += "\r\n";
    return bytes + "E," + QByteArray::number(records) + "\r\n";
}

// The text as a spreadsheet saves it again: every line padded with empty fields to width.
QByteArray paddedTo(const QByteArray &text, qsizetype width)
{
    QByteArray out;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const qsizetype fields = import::readers::fieldCount(QString::fromUtf8(line), u',', true);
        out += line + QByteArray(std::max<qsizetype>(width - fields, 0), ',') + "\r\n";
    }
    return out;
}

// The text as a program writes it that ends every line with a comma.
QByteArray endedWithComma(const QByteArray &text)
{
    return paddedTo(text, 0).replace("\r\n", ",\r\n");
}

double day(int d, int m, int y)
{
    return vb::fromQDate(QDate(y, m, d)).serial;
}

// The day the reads take as today.
vb::Date today() { return vb::Date{day(15, 12, 2026)}; }

struct Read : readerfixtures::JvrExtractRead {
    ReaderRejects rejects;
    ReaderRejects notes;
    QString refusal;

    explicit Read(const QByteArray &bytes)
    {
        // Every line is kept, rejected, named by a refusal, or passed over by rule.
        auto result = read(bytes, today());
        EXPECT_EQ(account.firstUnaccounted(), std::nullopt);
        EXPECT_FALSE(account.markedOutside());
        // A refused file stores nothing: no line of it counts kept, though read before the refusal.
        for (std::int32_t line = 1; !result.refusal.isEmpty() && line <= account.size(); ++line)
            EXPECT_NE(account.fate(line), LineAccount::Fate::Kept) << "line " << line << " of " << bytes.constData();
        rejects = std::move(result.rejects);
        notes = std::move(result.notes);
        refusal = result.refusal;
    }
    veyanimals::CLivestock &animal(const char *earTag) const
    {
        return animals.Item(veyanimals::cImport_Functions().CreateExistingAnimalKey(QLatin1String(earTag)));
    }
    // Each rejected line's number with its reason, in the order given.
    std::vector<std::pair<std::int32_t, QString>> rejected() const
    {
        std::vector<std::pair<std::int32_t, QString>> found;
        for (const auto &r : rejects)
            found.emplace_back(r.lineNumber, r.reason);
        return found;
    }
};

TEST(JvrExtractReader, ReadsEveryRecordIntoTheHerdModel)
{
    const Read read(fixture("small.DAT"));
    EXPECT_TRUE(read.rejects.empty()) << read.rejects.front().reason.toStdString();
    EXPECT_TRUE(read.refusal.isEmpty()) << read.refusal.toStdString();
    EXPECT_EQ(read.herd.HerdNumber, QStringLiteral("12/345/0001"));
    EXPECT_EQ(read.herd.HerdName1, QStringLiteral("Brook, Top Farm"));
    EXPECT_EQ(read.herd.RecordingNumber, QStringLiteral("0042"));
    ASSERT_EQ(read.animals.count(), 2);

    veyanimals::CLivestock &daisy = read.animal("UK100001");
    EXPECT_EQ(daisy.MgtCode, QStringLiteral("1"));
    EXPECT_EQ(daisy.MROID, 1);
    EXPECT_EQ(daisy.DOB.serial, day(1, 2, 2019));
    EXPECT_EQ(daisy.LactNo, 2);
    EXPECT_EQ(daisy.Calvings.Usages.count(), 2);
    EXPECT_EQ(daisy.Calvings.Usages.Item(veyanimals::DayNumberKey(vb::Date{day(10, 3, 2021)}) + "|0000000001").UseDSID, 1);
    // Drying off, two services (one of an item the dataset holds, one of a new sire), a PD.
    EXPECT_EQ(daisy.Usages.Usages.count(), 4);
    const auto usageOf = [&](double date, int item) -> const veyanimals::CUsage & {
        return daisy.Usages.Usages.Item(veyanimals::DayNumberKey(vb::Date{date}) +
                                        QStringLiteral("|%1").arg(item, 10, 10, QLatin1Char('0')));
    };
    EXPECT_EQ(usageOf(day(5, 1, 2022), 2).DSIdentifier, QStringLiteral("D"));
    EXPECT_EQ(usageOf(day(20, 5, 2022), 1000).UseDSIDType, QStringLiteral("ZI"));
    EXPECT_EQ(usageOf(day(11, 6, 2022), 0).ImplantSireName, QStringLiteral("UNKNOWN BULL"));
    EXPECT_EQ(usageOf(day(11, 6, 2022), 0).DSIdentifier, QStringLiteral("XXAI"));
    // The new sire is filed as a service-sire item for the commit to write.
    ASSERT_TRUE(read.items.Exists(QStringLiteral("XXAI")));
    const veyanimals::CDeadstock &sire = read.items.Item(QStringLiteral("XXAI"));
    EXPECT_EQ(sire.DSIDNo, 0);
    EXPECT_EQ(sire.DSIDType, QStringLiteral("ZI"));
    EXPECT_EQ(sire.DSDesc, QStringLiteral("UNKNOWN BULL"));
    EXPECT_EQ(sire.SireAINumber, QStringLiteral("XXAI"));
    EXPECT_EQ(usageOf(day(25, 6, 2022), 15).UseSubType, QStringLiteral("+"));
    // One day each, as an events file gives them; a pregnancy diagnosis none.
    EXPECT_EQ(usageOf(day(5, 1, 2022), 2).UseDays, 1);
    EXPECT_EQ(usageOf(day(20, 5, 2022), 1000).UseDays, 1);
    EXPECT_EQ(usageOf(day(25, 6, 2022), 15).UseDays, 0);
    EXPECT_EQ(daisy.GeneticDam().EarTag(), QStringLiteral("UK900001"));
    EXPECT_EQ(daisy.Sire().EarTag(), QStringLiteral("HOAI001"));

    const veyanimals::CRecording &test = daisy.MilkRecordings.Recordings.Item(veyanimals::DayNumberKey(vb::Date{day(12, 4, 2022)}));
    EXPECT_DOUBLE_EQ(test.Qty1, 15.2);
    EXPECT_DOUBLE_EQ(test.Qty2, 14.8);
    EXPECT_DOUBLE_EQ(test.Qty3, -1);
    EXPECT_DOUBLE_EQ(test.Fat, 4.12);
    EXPECT_DOUBLE_EQ(test.Lactose, 4.6);
    EXPECT_DOUBLE_EQ(test.CellCount, 85);
    EXPECT_EQ(test.SampleID, QStringLiteral("S001"));

    veyanimals::CLivestock &bee = read.animal("UK100002");
    EXPECT_EQ(bee.PedName, QStringLiteral("Buttercup \"Bee\""));
    EXPECT_EQ(bee.Sex, QStringLiteral("F"));
    EXPECT_EQ(bee.Breed, QStringLiteral("FR"));
    EXPECT_EQ(bee.LactNo, 0);
    QStringList moves;
    for (veyanimals::CLivestock *cow : {&daisy, &bee})
        for (const veyanimals::CMovement &m : cow->Movements.Movements)
            moves << m.MoveType;
    EXPECT_EQ(moves, (QStringList{"B", "Z", "P", "X"}));
}

// What a read made of the herd, as text: the header and each animal with all its records.
QString described(Read &read)
{
    const veyanimals::CHerdDetails &h = read.herd;
    QStringList text{QStringList{h.HerdNumber, h.HerdName1, h.HerdName2, h.ContactName, h.HerdAddress1, h.HerdAddress2,
                                 h.HerdAddress3, h.HerdPrefix, h.RecordingOrganisation, h.RecordingNumber}
                         .join(u'|')};
    for (veyanimals::CLivestock &a : read.animals) {
        text << QStringList{a.EarTag(), a.MgtCode, QString::number(a.DOB.serial), a.Sex, a.Breed, a.PedName,
                            QString::number(a.LactNo), a.GeneticDam().EarTag(), a.Sire().EarTag()}
                    .join(u'|');
        for (const veyanimals::CMovement &m : a.Movements.Movements)
            text << m.MovementKey();
        for (const auto *usages : {&a.Usages, &a.Calvings})
            for (const veyanimals::CUsage &u : usages->Usages)
                text << QStringList{QString::number(u.UseDate.serial), QString::number(u.UseDSID), u.DSIdentifier,
                                    u.UseDSIDType, u.UseSubType, u.ImplantSireName, QString::number(u.UseDays)}
                            .join(u'|');
        for (const veyanimals::CRecording &r : a.MilkRecordings.Recordings)
            text << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                        .arg(r.RecordingDate.serial)
                        .arg(r.Qty1)
                        .arg(r.Qty2)
                        .arg(r.Qty3)
                        .arg(r.Fat)
                        .arg(r.Protein)
                        .arg(r.Lactose)
                        .arg(r.CellCount)
                        .arg(r.SampleID);
    }
    return text.join(u'\n');
}

// A spreadsheet that saves the extract again pads every line with empty fields to the widest one
// (the version line and the end record too) and writes a blank line as commas alone: the herd
// read is the one the extract gives.
// A picture saved under an extract's name (JVR0001.EXE) is no archive and holds no text: it is
// said to be neither a JVR archive nor a JVR extract.
TEST(JvrExtractReader, APictureIsNeitherAnArchiveNorAnExtract)
{
    QByteArray picture("\x89PNG\r\n\x1A\n", 8);
    for (int i = 0; i < 64; ++i)
        picture += QByteArray("\0\0\0\x0DIHDR\0\0\x01\0\0\0\x01\0", 16);
    const testsupport::ScratchDir dir;
    const QString problem = import::readers::jvrFileProblem(dir.write(QStringLiteral("JVR0001.EXE"), picture));
    EXPECT_TRUE(problem.startsWith(QLatin1String("is neither a JVR archive nor a JVR extract: it is not a text file")))
        << problem.toStdString();
}

TEST(JvrExtractReader, ASpreadsheetsResaveReadsAsTheExtract)
{
    Read extract(fixture("small.DAT"));
    Read resaved(fixture("small-resaved.DAT"));
    EXPECT_EQ(import::readers::jvrFileProblem(testsupport::dataPath(QStringLiteral("jvr/small-resaved.DAT"))), QString());
    EXPECT_TRUE(resaved.rejects.empty()) << resaved.rejects.front().reason.toStdString();
    EXPECT_TRUE(resaved.refusal.isEmpty()) << resaved.refusal.toStdString();
    EXPECT_EQ(resaved.animals.count(), 2);
    EXPECT_EQ(described(resaved), described(extract));
}

TEST(JvrExtractReader, EachBrokenLineIsRejectedWithItsNumberTextAndReason)
{
    const QByteArray head = "JVREXTRACT,1\r\nH,1,Herd,,,,,,,,\r\nA,UK1,1,,01/01/2020,F,HO,,\r\nC,1,01/05/2021\r\n";
    const struct {
        const char *line;
        const char *reason;
    } cases[] = {
        {"X,1,01/01/2021", "unknown record type \"X\""},
        {"C,1", "a C record has 2 fields after its tag; this one has 1"},
        {"C,7,01/01/2022", "no animal with line number 7 comes before this line"},
        {"C,one,01/01/2022", "the line number is not a whole number from 1 to 999999"},
        {"C,1,32/01/2022", "the date 32/01/2022 is not a calendar date"},
        {"C,1,31/02/2022", "the date 31/02/2022 is not a calendar date"},
        {"C,1,31/12/1899", "the date is before 1900"},
        {"C,1,2022-01-05", "the date is not a date written dd/mm/yyyy"},
        {"C,1,31/12/2019", "the date is before the animal's birth date"},
        {"C,1,01/05/2021", "a calving on this day is already given"},
        {"A,uk 1,2,,01/01/2020,F,HO,,", "ear tag uk 1 is already given to the animal at line 3"},
        {"A,UK2,1000000,,01/01/2020,F,HO,,", "the line number is not a whole number from 1 to 999999"},
        {"A,,2,,01/01/2020,F,HO,,", "the ear tag is missing"},
        {"A,UK2,2,,,F,HO,,", "the birth date is not a date written dd/mm/yyyy"},
        {"A,UK2,2,,29/02/2019,F,HO,,", "the birth date 29/02/2019 is not a calendar date"},
        {"A,UK2,2,,01/01/2020,Q,HO,,", "the sex is not one of F, H, M, B, S"},
        {"T,1,01/05/2022,,,,4,3,4,100,", "no milking is weighed"},
        {"T,1,01/05/2022,250,,,,,,,", "milking 1 is not a number of kg from 0 to 200"},
        {"T,1,01/05/2022,10,nan,,,,,,", "milking 2 is not a number of kg from 0 to 200"},
        {"T,1,01/05/2022,10,,,101,,,,", "the fat is not a percentage 0 (none) or from 1.5 to 9"},
        {"T,1,01/05/2022,10,,,,,,-5,", "the cell count is not a whole number from 0 to 99999"},
        {"P,1,01/05/2022,Q", "the result is not one of +, -, T, ?"},
        {"S,1,01/05/2022,,", "the service names no sire"},
        {"S,1,01/05/2022,d,", "the sire's code names a stock item that is no service sire"},
        {"I,1,01/05/2022,K", "how it came in is not P or B"},
        {"C,1,\"01/05/2022", "a quoted field is not closed"},
        {"C,1,\"01/05/2022\"x", "text after a closing quote"},
        {"H,1,Herd,,,,,,,,", "the herd header is given twice"},
        {"E,3", "an end record before the last line"},
    };
    for (const auto &c : cases) {
        const Read read(closed(head + c.line + "\r\nD,1,01/06/2021\r\n"));
        ASSERT_EQ(read.rejects.size(), 1u) << c.line;
        EXPECT_EQ(read.rejects[0].lineNumber, 5) << c.line;
        EXPECT_EQ(read.rejects[0].text, QLatin1String(c.line));
        EXPECT_EQ(read.rejects[0].reason, QLatin1String(c.reason)) << c.line;
        // Reading went on past the bad line.
        EXPECT_EQ(read.animal("UK1").Usages.Usages.count(), 1) << c.line;
    }
}

// Each field at the edges of what it can mean: the last good value is stored exactly, the first
// bad one (and the type's limits, 1e300, a negative, a far-future date, a text one longer than its
// column) refuses the line with its reason.
TEST(JvrExtractReader, EachFieldHeldToItsRange)
{
    const QByteArray head = "JVREXTRACT,1\r\nH,1,Herd,,,,,,,,\r\nA,UK1,1,,01/01/2020,F,HO,,\r\n";
    const QByteArray longest(255, 'x'), tooLong(256, 'x');
    const QByteArray test = "T,1,01/05/2022,";
    const struct {
        QByteArray line;
        const char *reason; // empty: stored
    } cases[] = {
        {test + "200,0,,9,6,6,99999," + longest, ""},
        {test + "0,,,0,1.5,3,0,", ""},
        {test + "0,,,1.5,0,0,0,", ""},
        {test + "200.001,,,,,,,", "milking 1 is not a number of kg from 0 to 200"},
        {test + "-0.1,,,,,,,", "milking 1 is not a number of kg from 0 to 200"},
        {test + "1e300,,,,,,,", "milking 1 is not a number of kg from 0 to 200"},
        {test + "1.7976931348623157e308,,,,,,,", "milking 1 is not a number of kg from 0 to 200"},
        {test + "1e309,,,,,,,", "milking 1 is not a number of kg from 0 to 200"},
        {test + "10,,,9.001,,,,", "the fat is not a percentage 0 (none) or from 1.5 to 9"},
        {test + "10,,,1.49,,,,", "the fat is not a percentage 0 (none) or from 1.5 to 9"},
        {test + "10,,,,6.01,,,", "the protein is not a percentage 0 (none) or from 1.5 to 6"},
        {test + "10,,,,-1,,,", "the protein is not a percentage 0 (none) or from 1.5 to 6"},
        {test + "10,,,,,2.99,,", "the lactose is not a percentage 0 (none) or from 3 to 6"},
        {test + "10,,,,,100,,", "the lactose is not a percentage 0 (none) or from 3 to 6"},
        {test + "10,,,,,,100000,", "the cell count is not a whole number from 0 to 99999"},
        {test + "10,,,,,,2147483647,", "the cell count is not a whole number from 0 to 99999"},
        {test + "10,,,,,,2147483648,", "the cell count is not a whole number from 0 to 99999"},
        {test + "10,,,,,,-2147483648,", "the cell count is not a whole number from 0 to 99999"},
        {test + "10,,,,,,1e300,", "the cell count is not a whole number from 0 to 99999"},
        {test + "10,,,,,,," + tooLong, "field 11 is longer than 255 characters"},
        {"T,1,15/12/2026,10,,,,,,,", ""},
        {"T,1,16/12/2026,10,,,,,,,", "the date is later than today"},
        {"T,1,01/01/9999,10,,,,,,,", "the date is later than today"},
        {"C,1,01/01/2200", "the date is later than today"},
        {"A,UK2,2,,15/12/2026,F,HO,,", ""},
        {"A,UK2,2,,16/12/2026,F,HO,,", "the birth date is later than today"},
        {"A,UK2,2,,01/01/2200,F,HO,,", "the birth date is later than today"},
        {"A,UK2,2," + longest + ",01/01/2020,F,HO,,", ""},
        {"A,UK2,2," + tooLong + ",01/01/2020,F,HO,,", "field 4 is longer than 255 characters"},
        {"A,UK2,2,,01/01/2020,F,HO,," + tooLong, "field 9 is longer than 255 characters"},
        {"A,UK2,999999,,01/01/2020,F,HO,,", ""},
        {"A,UK2,2147483648,,01/01/2020,F,HO,,", "the line number is not a whole number from 1 to 999999"},
        {"A,UK2,-1,,01/01/2020,F,HO,,", "the line number is not a whole number from 1 to 999999"},
        {"A,UK123456789012345678,2,,01/01/2020,F,HO,,", ""},
        {"A,UK1234567890123456789,2,,01/01/2020,F,HO,,", "the ear tag is longer than 20 characters"},
        {"S,1,01/05/2022," + tooLong + ",Bull", "field 4 is longer than 255 characters"},
        {"C,1," + QByteArray(20000, ','), "the line is longer than 16384 characters"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.left(60).constData());
        const Read read(closed(head + c.line + "\r\n"));
        if (*c.reason) {
            ASSERT_EQ(read.rejects.size(), 1u);
            EXPECT_EQ(read.rejects[0].reason, QLatin1String(c.reason));
            EXPECT_LE(read.rejects[0].text.size(), 16384);
            EXPECT_EQ(read.animals.count(), 1);
            const veyanimals::CLivestock &cow = read.animal("UK1");
            EXPECT_EQ(cow.MilkRecordings.Recordings.count() + cow.Calvings.Usages.count() + cow.Usages.Usages.count(), 0);
            continue;
        }
        EXPECT_TRUE(read.rejects.empty()) << read.rejects.front().reason.toStdString();
    }
    // The values at the top of their ranges, stored exactly.
    const Read top(closed(head + test + "200,0,,9,6,6,99999," + longest + "\r\n"));
    const veyanimals::CRecording &r = *top.animal("UK1").MilkRecordings.Recordings.begin();
    EXPECT_EQ(r.Qty1, 200);
    EXPECT_EQ(r.Qty2, 0);
    EXPECT_EQ(r.Qty3, -1);
    EXPECT_EQ(r.Fat, 9);
    EXPECT_EQ(r.Protein, 6);
    EXPECT_EQ(r.Lactose, 6);
    EXPECT_EQ(r.CellCount, 99999);
    EXPECT_EQ(r.SampleID, QString::fromLatin1(longest));
}

TEST(JvrExtractReader, ASecondRecordOfTheSameKeyIsRefusedAndTheFirstKept)
{
    // The two animals' lines alternate, so each animal's records come in more than one run.
    const QByteArray head = "JVREXTRACT,1\r\nH,1,Herd,,,,,,,,\r\nA,UK1,1,,01/01/2020,F,HO,,\r\n"
                            "A,UK2,2,,01/01/2020,F,HO,,\r\nT,2,01/03/2021,9,,,,,,,\r\n";
    const struct {
        const char *first, *second, *reason;
    } cases[] = {
        {"T,1,01/03/2021,10,,,,,,,", "T,1,01/03/2021,20,,,,,,,", "a recording on this day is already given"},
        {"D,1,01/03/2021", "d,1,01/03/2021", "a drying off on this day is already given"},
        {"S,1,01/03/2021,HAI,Holstein AI", "S,1,01/03/2021,HAI,HOLSTEIN AI", "a service of this sire on this day is already given"},
        {"P,1,01/03/2021,+", "P,1,01/03/2021,-", "a pregnancy diagnosis on this day is already given"},
        {"O,1,01/03/2021", "O,1,01/03/2021", "this movement on this day is already given"},
        {"I,1,01/03/2021,", "I,1,01/03/2021,P", "this movement on this day is already given"},
    };
    for (const auto &c : cases) {
        const Read read(closed(head + c.first + "\r\nT,2,02/03/2021,9,,,,,,,\r\n" + c.second +
                               "\r\nT,2,03/03/2021,9,,,,,,,\r\n"));
        ASSERT_EQ(read.rejects.size(), 1u) << c.second;
        EXPECT_EQ(read.rejects[0].lineNumber, 8) << c.second;
        EXPECT_EQ(read.rejects[0].reason, QLatin1String(c.reason)) << c.second;
        const veyanimals::CLivestock &cow = read.animal("UK1");
        EXPECT_EQ(cow.Usages.Usages.count() + cow.Movements.Movements.count() + cow.MilkRecordings.Recordings.count(), 1)
            << c.second;
        for (const veyanimals::CRecording &r : cow.MilkRecordings.Recordings)
            EXPECT_EQ(r.Qty1, 10);
        for (const veyanimals::CUsage &u : cow.Usages.Usages)
            if (u.UseDSID == 15)
                EXPECT_EQ(u.UseSubType, QStringLiteral("+"));
        EXPECT_EQ(read.animal("UK2").MilkRecordings.Recordings.Keys(),
                  (std::vector<QString>{QString::number(day(1, 3, 2021)), QString::number(day(2, 3, 2021)),
                                        QString::number(day(3, 3, 2021))}));
    }
}

// A version-1 record has its kind's number of fields exactly, but a test day may leave off its
// sample id: one more filled (a decimal comma, a column of a later layout) would shift the fields
// after it. Empty fields past the last shift nothing where a spreadsheet padded every line of the
// file to one width, nor where one line ends with a separator the others lack.
TEST(JvrExtractReader, EachRecordKindHasItsNumberOfFieldsExactly)
{
    const QByteArray head = "JVREXTRACT,1\r\nH,1,Herd,,,,,,,,\r\nA,UK1,1,,01/01/2020,F,HO,,\r\n";
    const struct {
        const char *line; // with its kind's fields exactly
        int after;        // fields after the tag
        const char *fewer = ""; // the kind's fewest where it may leave fields off: "9 or 10"
    } kinds[] = {
        {"A,UK2,2,,01/01/2020,F,HO,,", 8},   {"C,1,01/05/2022", 2}, {"D,1,01/05/2022", 2},
        {"S,1,01/05/2022,HAI,HOLSTEIN AI", 4}, {"P,1,01/05/2022,+", 3}, {"T,1,01/05/2022,10,,,4,3,4.6,258,", 10, "9 or 10"},
        {"I,1,01/05/2022,P", 3},               {"O,1,01/05/2022", 2}, {"Z,1,01/05/2022", 2},
    };
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.line);
        const QByteArray exact(k.line);
        const QByteArray file = closed(head + exact + "\r\n");
        EXPECT_TRUE(Read(file).rejects.empty());
        for (const QByteArray &text : {paddedTo(file, 11), endedWithComma(file)}) {
            const Read padded(text);
            EXPECT_TRUE(padded.rejects.empty()) << text.constData() << " " << padded.rejects.front().reason.toStdString();
            EXPECT_TRUE(padded.refusal.isEmpty()) << padded.refusal.toStdString();
        }
        const QByteArray more = exact + ",x";
        QByteArray fewer = exact.left(exact.lastIndexOf(','));
        if (*k.fewer) {
            // A test day that leaves off its empty sample id reads as the test day.
            Read left(closed(head + fewer + "\r\n")), whole(file);
            EXPECT_TRUE(left.rejects.empty() && left.notes.empty());
            EXPECT_EQ(described(left), described(whole));
            fewer = fewer.left(fewer.lastIndexOf(','));
        }
        const char tag = exact.at(0);
        const QString kind = QStringLiteral("AIOS").contains(QLatin1Char(tag)) ? QStringLiteral("an %1 record")
                                                                                : QStringLiteral("a %1 record");
        // One line ending with a separator the others lack reads as the line: an empty field is no
        // cut's second half.
        {
            Read ended(closed(head + exact + ",\r\n")), whole(file);
            EXPECT_TRUE(ended.rejects.empty() && ended.notes.empty()) << ended.rejects.front().reason.toStdString();
            EXPECT_EQ(described(ended), described(whole));
        }
        for (const auto &[line, fields] : {std::pair{more, k.after + 1}, std::pair{more + ",,", k.after + 3},
                                           std::pair{exact + ",,x,", k.after + 3},
                                           std::pair{fewer, *k.fewer ? k.after - 2 : k.after - 1}}) {
            const Read read(closed(head + line + "\r\n"));
            ASSERT_EQ(read.rejects.size(), 1u) << line.constData();
            const QString given = line == fewer && *k.fewer ? QLatin1String(k.fewer) : QString::number(k.after);
            EXPECT_EQ(read.rejects[0].reason, kind.arg(QLatin1Char(tag)) +
                                                  QStringLiteral(" has %1 fields after its tag; this one has %2")
                                                      .arg(given)
                                                      .arg(fields));
        }
        // A line one empty field wider than a padded file's lines reads as padded too; one field
        // wider with a value there is too long.
        Read lengthened(paddedTo(file, 11).replace(exact + QByteArray(11 - k.after - 1, ','),
                                                    exact + QByteArray(11 - k.after, ','))),
            whole(file);
        EXPECT_TRUE(lengthened.rejects.empty());
        EXPECT_EQ(described(lengthened), described(whole));
        const Read filled(paddedTo(file, 11).replace(exact + QByteArray(11 - k.after - 1, ','),
                                                      exact + QByteArray(11 - k.after, ',') + "x"));
        ASSERT_EQ(filled.rejects.size(), 1u);
        EXPECT_EQ(filled.rejects[0].reason,
                  kind.arg(QLatin1Char(tag)) + QStringLiteral(" has %1 fields after its tag; this one has 11").arg(k.after));
    }
}

// A number typed with a decimal comma (4,71 for 4.71) is cut in two, and every later field of its
// test day moves one column on: where the sample id is empty, the line is only one empty field
// longer. No such test day is stored: each is listed naming the number as typed, in the extract
// as written and padded by a spreadsheet; the padded extract without it reads as the extract.
TEST(JvrExtractReader, ANumberCutAtADecimalCommaIsNeverStored)
{
    const QByteArray head = "JVREXTRACT,1\r\nH,1,Herd,,,,,,,,\r\nA,UK1,1,,01/01/2020,F,HO,,\r\nC,1,01/05/2022\r\n";
    const struct {
        const char *given, *typed;
    } numbers[] = {{"17.6", "17,6"}, {"12.4", "12,4"}, {"0.8", "0,8"},   {"4.44", "4,44"},
                   {"3.35", "3,35"}, {"4.71", "4,71"}, {"258", "258,0"}};
    for (const QByteArray &sample : {QByteArray(), QByteArray("S1")}) {
        const QByteArray good = "T,1,02/06/2022,17.6,12.4,0.8,4.44,3.35,4.71,258," + sample;
        const QByteArray file = closed(head + good + "\r\n");
        Read extract(file);
        ASSERT_TRUE(extract.rejects.empty()) << extract.rejects.front().reason.toStdString();
        for (const QByteArray &text : {paddedTo(file, 11), endedWithComma(file)}) {
            Read padded(text);
            EXPECT_TRUE(padded.rejects.empty()) << padded.rejects.front().reason.toStdString();
            EXPECT_EQ(described(padded), described(extract));
        }
        for (const auto &n : numbers) {
            SCOPED_TRACE(n.typed);
            QByteArray cut = good;
            cut.replace(n.given, n.typed);
            // A line one field wider than the padded file's counts every field.
            for (const auto &[text, after] : {std::pair{closed(head + cut + "\r\n"), 11},
                                              std::pair{paddedTo(file, 11).replace(good, cut), 11},
                                              std::pair{endedWithComma(file).replace(good + ",", cut + ","), 12}}) {
                const Read read(text);
                ASSERT_EQ(read.rejects.size(), 1u) << text.constData();
                EXPECT_EQ(read.rejects[0].reason,
                          QStringLiteral("a T record has 10 fields after its tag; this one has %1: %2 reads as a number "
                                         "cut at a decimal comma")
                              .arg(after)
                              .arg(QLatin1String(n.typed)));
                EXPECT_EQ(read.animal("UK1").MilkRecordings.Recordings.count(), 0);
            }
        }
    }
}

// A decimal comma that leaves a line at its kind's length: a value it moves to a column that
// cannot hold it rejects the line, naming the number as typed where the field before the value
// makes one with it. A test day may leave off its sample id, so one at its full count whose sample
// id is filled may be a shorter one a cut lengthened: where the numbers joined read it too, it is
// taken as its commas split it with a note naming them. One that ends with its empty sample id, as
// the extract writes it, leaves nothing off and holds no cut.
TEST(JvrExtractReader, ALineADecimalCommaLeavesAtItsLengthIsRejectedWhereAValueCannotBe)
{
    const QByteArray head = "JVREXTRACT,1\r\nH,1,Herd,,,,,,,,\r\nA,UK1,1,,01/01/2020,F,HO,,\r\nC,1,01/05/2022\r\n"
                            "T,1,02/06/2022,17,12.4,0,4.44,3.35,4.71,258,\r\n";
    const QString cut = QStringLiteral(" reads as a number cut at a decimal comma");
    const QString split = cut + QStringLiteral("; the line is loaded as its commas split it");
    const struct {
        QByteArray line;
        QString rejected = {}, noted = {}; // neither: taken with no note
        const char *stored = "";           // the test day taken: lactose, cells, sample id
    } cases[] = {
        // The sample id's empty field left off, 4.6 typed 4,6: lactose 4, cells 6, sample id 258.
        {"T,1,03/06/2022,17.6,12.4,0.8,4.44,3.35,4,6,258", {}, QStringLiteral("4,6") + split, "4|6|258"},
        {"T,1,03/06/2022,11.3,11.3,0,3.9,3,4,6,119", {}, QStringLiteral("3,4 or 4,6") + split, "4|6|119"},
        {"T,1,03/06/2022,13.8,13.8,0,4.6,3.12,4,6,60", {}, QStringLiteral("4,6") + split, "4|6|60"},
        // Read as written: an empty sample id given, or one that is no number.
        {"T,1,03/06/2022,9,9,0,3.9,3.1,4.6,5,", {}, {}, "4.6|5|"},
        {"T,1,03/06/2022,17.6,12.4,0.8,4.44,3.35,4,6,", {}, {}, "4|6|"},
        {"T,1,03/06/2022,17.6,12.4,0.8,4.44,3.35,4,6,S1", {}, {}, "4|6|S1"},
        {"T,1,03/06/2022,17,6,12.4,0.8,4.44,3.35,4.6,258",
         QStringLiteral("the fat is not a percentage 0 (none) or from 1.5 to 9")},
        {"T,1,03/06/2022,17.6,12.4,0.8,4,44,3.35,4.6,258",
         QStringLiteral("the protein is not a percentage 0 (none) or from 1.5 to 6: 4,44") + cut},
        {"T,1,03/06/2022,17.6,12.4,0.8,4.44,3,35,4.6,258",
         QStringLiteral("the lactose is not a percentage 0 (none) or from 3 to 6: 3,35") + cut},
        {"A,UK2,64,0,,01/01/2020,F,HO,", QStringLiteral("the birth date is not a date written dd/mm/yyyy")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.constData());
        const Read read(closed(head + c.line + "\r\n"));
        const ReaderRejects noted = c.noted.isEmpty() ? ReaderRejects() : ReaderRejects{{6, QString::fromLatin1(c.line), c.noted}};
        EXPECT_EQ(read.notes, noted) << (read.notes.empty() ? std::string() : read.notes.front().reason.toStdString());
        if (c.rejected.isEmpty()) {
            EXPECT_TRUE(read.rejects.empty());
            EXPECT_EQ(read.animal("UK1").MilkRecordings.Recordings.count(), 2);
            const veyanimals::CRecording &taken =
                read.animal("UK1").MilkRecordings.Recordings.Item(veyanimals::DayNumberKey(vb::Date{day(3, 6, 2022)}));
            EXPECT_EQ(QStringLiteral("%1|%2|%3").arg(taken.Lactose).arg(taken.CellCount).arg(taken.SampleID),
                      QLatin1String(c.stored));
            continue;
        }
        ASSERT_EQ(read.rejects.size(), 1u);
        EXPECT_EQ(read.rejects[0].lineNumber, 6);
        EXPECT_EQ(read.rejects[0].reason, c.rejected);
        EXPECT_EQ(read.animal("UK1").MilkRecordings.Recordings.count(), 1);
    }
    // Whole numbers in a file that writes them so everywhere read one way.
    const Read plain(closed("JVREXTRACT,1\r\nH,1,Herd,,,,,,,,\r\nA,UK1,1,,01/01/2020,F,HO,,\r\nC,1,01/05/2022\r\n"
                            "T,1,02/06/2022,17,12,0,4,3,5,258,\r\nT,1,03/06/2022,18,11,0,4,3,5,25,\r\n"));
    EXPECT_TRUE(plain.rejects.empty() && plain.notes.empty());
    EXPECT_EQ(plain.animal("UK1").MilkRecordings.Recordings.count(), 2);
}

// Every cell of every line between quotes, as some programs write a CSV file.
QByteArray quotedCells(const QByteArray &text)
{
    QByteArray out;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            out += '"' + line.split(',').join("\",\"") + "\"\r\n";
    }
    return out;
}

// A number typed with a decimal comma is judged by what each column of its record kind may hold:
// the count of fields decides where it can, a value no column can hold rejects the line naming
// the number as typed, and a line whose count cannot tell (a file a spreadsheet padded past its
// widest record) that reads a second way is loaded as its commas split it with a note. Valid
// lines load with no note in every form a file may come in.
TEST(JvrExtractReader, ANumberTypedWithADecimalCommaIsJudgedByWhatEachColumnMayHold)
{
    const QByteArray head = "JVREXTRACT,1\r\nH,1,Herd,,,,,,,,\r\nA,UK1,1,,01/01/2020,F,HO,,\r\nC,1,01/05/2022\r\n"
                            "T,1,02/06/2022,17.6,12.4,0.8,4.44,3.35,4.71,258,S1\r\n";
    // Every cell quoted and padded, but a hand edit's cell left bare: each test day's record tag, or
    // the second cell of the lactose 4,6 ("4",6).
    enum class Form { AsWritten, Quoted, PaddedToWidest, PaddedTo13, PaddedTo20, EndedWithComma, QuotedPaddedTo13,
                      QuotedPaddedTagBare, QuotedPaddedHalf };
    const auto written = [](const QByteArray &file, Form form) {
        switch (form) {
        case Form::Quoted:
            return quotedCells(file);
        case Form::QuotedPaddedTo13:
            return quotedCells(paddedTo(file, 13));
        case Form::QuotedPaddedTagBare:
            return quotedCells(paddedTo(file, 13)).replace("\"T\",", "T,");
        case Form::QuotedPaddedHalf:
            return quotedCells(paddedTo(file, 13)).replace("\"4\",\"6\"", "\"4\",6");
        case Form::PaddedToWidest:
            return paddedTo(file, 11);
        case Form::PaddedTo13:
            return paddedTo(file, 13);
        case Form::PaddedTo20:
            return paddedTo(file, 20);
        case Form::EndedWithComma:
            return endedWithComma(file);
        default:
            return file;
        }
    };
    const QByteArray issueTestDay = "T,1,26/03/2026,9,9,0,3.9,3.1,4.6,5,";
    const QString cut = QStringLiteral(" reads as a number cut at a decimal comma");
    const QString loaded = cut + QStringLiteral("; the line is loaded as its commas split it");
    const QString typedText = QStringLiteral(" reads as one value holding a comma, which it keeps only in double quotes");
    const QString movedDam = QStringLiteral("HO,FR reads as one value typed with its comma: read as its commas split it, "
                                            "the dam's ear tag would be FR, which names no animal of the file and holds "
                                            "no number; the line is loaded as its commas split it");
    const struct {
        const char *name;
        QByteArray line;
        Form form;
        QString rejected, noted; // neither: loaded with no note, as the file as written reads it
    } cases[] = {
        {"a whole milking followed by a short one", issueTestDay, Form::AsWritten, {}, {}},
        {"so, every cell quoted", issueTestDay, Form::Quoted, {}, {}},
        {"so, padded to the widest line", issueTestDay, Form::PaddedToWidest, {}, {}},
        {"so, a separator ending every line", issueTestDay, Form::EndedWithComma, {}, {}},
        {"padded past the widest record", "T,1,26/03/2026,11.3,11.3,0,3.9,3,4.6,119,", Form::PaddedTo13, {}, {}},
        {"padded to 20", "T,1,26/03/2026,11.3,11.3,0,3.9,3,4.6,119,", Form::PaddedTo20, {}, {}},
        {"three zero milkings: a zero is no reading", "T,1,26/03/2026,0,0,0,4.1,3.2,4.7,5,", Form::PaddedTo13, {}, {}},
        {"a whole milking followed by 0", "T,1,26/03/2026,10.5,11,0,4.1,3.2,4.7,5,", Form::PaddedTo13, {}, {}},
        {"an A line one field long", "A,UK2,61,0,,01/01/2020,F,HO,,", Form::AsWritten,
         QStringLiteral("an A record has 8 fields after its tag; this one has 9: 61,0") + cut, {}},
        {"a C line one field long", "C,1,0,01/05/2023", Form::AsWritten,
         QStringLiteral("a C record has 2 fields after its tag; this one has 3: 1,0") + cut, {}},
        {"a line with a filled field past the padding", "T,1,26/03/2026,17.6,12.4,0.8,4.44,3.35,4,6,258,S2",
         Form::PaddedTo20, QStringLiteral("a T record has 10 fields after its tag; this one has 11: 4,6") + cut, {}},
        {"a line whose count cannot tell", issueTestDay, Form::PaddedTo13, {}, QStringLiteral("9,9") + loaded},
        {"so, a cut that left the sample id empty", "T,1,26/03/2026,17.6,12.4,0.8,4.44,3.35,4,6,258,", Form::PaddedTo13,
         {}, QStringLiteral("4,6") + loaded},
        // A save that quotes every cell came after the cut: its quotes join nothing and part nothing.
        {"so, every cell quoted", "T,1,26/03/2026,17.6,12.4,0.8,4.44,3.35,4,6,258,", Form::Quoted,
         QStringLiteral("a T record has 10 fields after its tag; this one has 11: 4,6") + cut, {}},
        {"so, every cell quoted and padded to 13", "T,1,26/03/2026,17.6,12.4,0.8,4.44,3.35,4,6,258,",
         Form::QuotedPaddedTo13, {}, QStringLiteral("4,6") + loaded},
        {"a valid test day, every cell quoted and padded to 13", issueTestDay, Form::QuotedPaddedTo13, {},
         QStringLiteral("9,9") + loaded},
        // Quotes round a cell of digits alone tell nothing of a cut, whatever the line's other cells.
        {"so, the record tag left bare", "T,1,26/03/2026,17.6,12.4,0.8,4.44,3.35,4,6,258,", Form::QuotedPaddedTagBare,
         {}, QStringLiteral("4,6") + loaded},
        {"so, the pair half quoted", "T,1,26/03/2026,17.6,12.4,0.8,4.44,3.35,4,6,258,", Form::QuotedPaddedHalf, {},
         QStringLiteral("4,6") + loaded},
        // A test day may leave off its sample id: at its full count with the last field filled, the
        // count cannot tell.
        {"the sample id left off, 4.6 typed 4,6", "T,1,26/03/2026,11.3,11.3,0,3.9,3,4,6,119", Form::AsWritten, {},
         QStringLiteral("3,4 or 4,6") + loaded},
        {"so, re-saved to the widest line", "T,1,26/03/2026,13.8,13.8,0,4.6,3.12,4,6,60", Form::PaddedToWidest, {},
         QStringLiteral("4,6") + loaded},
        {"so, every cell quoted", "T,1,26/03/2026,13.8,13.8,0,4.6,3.12,4,6,60", Form::Quoted, {},
         QStringLiteral("4,6") + loaded},
        {"so, a separator ending every line", "T,1,26/03/2026,13.8,13.8,0,4.6,3.12,4,6,60", Form::EndedWithComma, {},
         QStringLiteral("4,6") + loaded},
        // A cell count typed with a thousands comma, where the count cannot tell: it may be a count
        // of 2 and a sample id 500, so the line is loaded as split and named.
        {"a cell count 2,500, padded", "T,1,26/03/2026,13.8,13.8,0,4.6,3.12,4.6,2,500", Form::PaddedTo13, {},
         QStringLiteral("2,500 reads as a number with a thousands comma; the line is loaded as its commas split it")},
        {"a cell count 1,190, every cell quoted and padded", "T,1,26/03/2026,13.8,13.8,0,4.6,3.12,4.6,1,190",
         Form::QuotedPaddedTo13, {},
         QStringLiteral("1,190 reads as a number with a thousands comma; the line is loaded as its commas split it")},
        {"a cell count 2,500 before an empty sample id, as written", "T,1,26/03/2026,13.8,13.8,0,4.6,3.12,4.6,2,500,",
         Form::AsWritten, {},
         QStringLiteral("2,500 reads as a number with a thousands comma; the line is loaded as its commas split it")},
        // A whole number then zeros alone: a file writes a value of none as 0, never 000, so where
        // the count cannot tell, the pair is named as the number its comma cut.
        {"a milking typed 10,000, padded", "T,1,26/03/2026,,10,000,3.9,3.1,4.6,5", Form::PaddedTo13, {},
         QStringLiteral("10,000") + loaded},
        {"so, every cell quoted and padded to 13", "T,1,26/03/2026,,10,000,3.9,3.1,4.6,5", Form::QuotedPaddedTo13, {},
         QStringLiteral("10,000") + loaded},
        {"a cell count typed 2500,000, padded", "T,1,26/03/2026,13.8,13.8,0,4.6,3.12,4.6,2500,000", Form::PaddedTo13, {},
         QStringLiteral("2500,000") + loaded},
        // Given a sample id, the line is a field too long: the count names the comma, as the join
        // of a whole-number column is a thousands one.
        {"a cell count 2,500 before a sample id, as written", "T,1,26/03/2026,13.8,13.8,0,4.6,3.12,4.6,2,500,S7",
         Form::AsWritten,
         QStringLiteral("a T record has 10 fields after its tag; this one has 11: 2,500 reads as a number with a "
                        "thousands comma"),
         {}},
        {"so, every cell quoted", "T,1,26/03/2026,13.8,13.8,0,4.6,3.12,4.6,2,500,S7", Form::Quoted,
         QStringLiteral("a T record has 10 fields after its tag; this one has 11: 2,500 reads as a number with a "
                        "thousands comma"),
         {}},
        // An animal's name typed with its comma is named as typed, whether the count tells (a field
        // too many) or not (padded: read as split, the birth date would be "red").
        {"a name typed Daisy, red, as written", "A,UK2,2,Daisy, red,01/01/2020,F,HO,,", Form::AsWritten,
         QStringLiteral("an A record has 8 fields after its tag; this one has 9: Daisy, red") + typedText, {}},
        {"so, every cell quoted", "A,UK2,2,Daisy, red,01/01/2020,F,HO,,", Form::Quoted,
         QStringLiteral("an A record has 8 fields after its tag; this one has 9: Daisy, red") + typedText, {}},
        {"so, padded", "A,UK2,2,Daisy, red,01/01/2020,F,HO,,", Form::PaddedTo13, QStringLiteral("Daisy, red") + typedText,
         {}},
        {"so, every cell quoted and padded", "A,UK2,2,Daisy, red,01/01/2020,F,HO,,", Form::QuotedPaddedTo13,
         QStringLiteral("Daisy, red") + typedText, {}},
        // At its count, where a writer left off the empty last field: the birth date is there to see.
        {"so, its empty last field left off", "A,UK2,2,Daisy, red,01/01/2020,F,HO,", Form::AsWritten,
         QStringLiteral("Daisy, red") + typedText, {}},
        // A breed typed with its comma and no blank, where the count cannot tell: read as split,
        // the dam would be FR, which no animal of the file is and no ear tag is written as.
        {"a breed typed HO,FR, padded", "A,UK2,2,,01/01/2020,F,HO,FR,,", Form::PaddedTo13, {}, movedDam},
        {"so, a separator ending every line", "A,UK2,2,,01/01/2020,F,HO,FR,,", Form::EndedWithComma, {}, movedDam},
        {"so, every cell quoted", "A,UK2,2,,01/01/2020,F,HO,FR,,", Form::Quoted, {}, movedDam},
        {"so, every cell quoted and padded to 13", "A,UK2,2,,01/01/2020,F,HO,FR,,", Form::QuotedPaddedTo13, {},
         movedDam},
        {"so, the dam of the herd's cow moved to the sire", "A,UK2,2,,01/01/2020,F,HO,FR,UK1,", Form::PaddedTo13, {},
         movedDam},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Read asWritten(closed(head + c.line + "\r\n"));
        Read read(written(closed(head + c.line + "\r\n"), c.form));
        EXPECT_TRUE(read.refusal.isEmpty()) << qPrintable(read.refusal);
        const auto told = [](const ReaderRejects &lines) {
            return lines.empty() ? QString() : QString::number(lines.front().lineNumber) + u' ' + lines.front().reason;
        };
        EXPECT_EQ(told(read.rejects), c.rejected.isEmpty() ? QString() : QStringLiteral("6 ") + c.rejected);
        EXPECT_EQ(told(read.notes), c.noted.isEmpty() ? QString() : QStringLiteral("6 ") + c.noted);
        EXPECT_EQ(read.rejects.size() + read.notes.size(), c.rejected.isEmpty() && c.noted.isEmpty() ? 0u : 1u);
        if (c.rejected.isEmpty() && c.noted.isEmpty())
            EXPECT_EQ(described(read), described(asWritten));
        const QString cow = veyanimals::cImport_Functions().CreateExistingAnimalKey(QStringLiteral("UK1"));
        if (c.line.startsWith('T') && read.animals.Exists(cow))
            EXPECT_EQ(read.animals.Item(cow).MilkRecordings.Recordings.count(), c.rejected.isEmpty() ? 2 : 1);
    }
}

// Records of any kind dated while the animal is off the farm are rejected, whatever their order
// in the file; the day she leaves and the day she comes back are days on the farm.
TEST(JvrExtractReader, NoRecordWhileTheAnimalIsOffTheFarm)
{
    const QByteArray head = "JVREXTRACT,1\r\nH,1,Herd,,,,,,,,\r\nA,UK1,1,,01/01/2018,F,HO,,\r\n";
    const QByteArray moves = "I,1,01/01/2018,B\r\nO,1,10/03/2022\r\nI,1,20/03/2022,P\r\nZ,1,01/06/2022\r\n";
    const struct {
        const char *line;
        const char *reason; // empty: taken
    } cases[] = {
        {"T,1,10/03/2022,10,,,,,,,", ""},
        {"T,1,11/03/2022,10,,,,,,,", "the date is after the animal left the herd on 10/03/2022"},
        {"C,1,19/03/2022", "the date is after the animal left the herd on 10/03/2022"},
        {"D,1,19/03/2022", "the date is after the animal left the herd on 10/03/2022"},
        {"S,1,15/03/2022,HAI,HOLSTEIN AI", "the date is after the animal left the herd on 10/03/2022"},
        {"P,1,15/03/2022,+", "the date is after the animal left the herd on 10/03/2022"},
        {"O,1,15/03/2022", "the date is after the animal left the herd on 10/03/2022"},
        {"T,1,20/03/2022,10,,,,,,,", ""},
        {"T,1,01/06/2022,10,,,,,,,", ""},
        {"T,1,02/06/2022,10,,,,,,,", "the date is after the animal died on 01/06/2022"},
        {"I,1,05/06/2022,P", "the date is after the animal died on 01/06/2022"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        // Before the movements in the file and after them.
        for (const QByteArray &body : {QByteArray(c.line) + "\r\n" + moves, moves + c.line + "\r\n"}) {
            const Read read(closed(head + body));
            if (!*c.reason) {
                EXPECT_TRUE(read.rejects.empty()) << read.rejects.front().reason.toStdString();
                continue;
            }
            ASSERT_EQ(read.rejects.size(), 1u);
            EXPECT_EQ(read.rejects[0].text, QLatin1String(c.line));
            EXPECT_EQ(read.rejects[0].reason, QLatin1String(c.reason));
        }
    }
    // A movement written with quotes counts as any other; a quoted test day is no movement.
    const Read quoted(closed(head + "T,1,12/03/2022,10,,,,,,,\r\n\"O\",\"1\",10/03/2022\r\n"
                                    "\"T\",1,11/03/2022,10,,,,,,,\r\n"));
    ASSERT_EQ(quoted.rejects.size(), 2u);
    EXPECT_EQ(quoted.rejects[0].lineNumber, 4);
    EXPECT_EQ(quoted.rejects[1].lineNumber, 6);
    EXPECT_EQ(quoted.animal("UK1").Movements.Movements.count(), 1);
    // A movement that is itself rejected (before the birth) ends no stay.
    const Read early(closed(head + "O,1,01/01/2017\r\nT,1,01/05/2022,10,,,,,,,\r\n"));
    ASSERT_EQ(early.rejects.size(), 1u);
    EXPECT_EQ(early.rejects[0].lineNumber, 4);
}

// Every movement the Load would pass over is rejected with its reason, and only the movements
// taken say where the animal is for her other records. On one day an animal off the farm comes in
// before she goes; one on the farm who leaves and comes in again is back. The verdicts are the
// same whatever the order of the lines.
TEST(JvrExtractReader, AMovementTheLoadWouldPassOverIsRejected)
{
    const QByteArray head = "JVREXTRACT,1\r\nH,1,Herd,,,,,,,,\r\nA,UK1,1,,01/01/2018,F,HO,,\r\n";
    const struct {
        const char *name;
        std::vector<const char *> lines;
        std::vector<std::pair<const char *, const char *>> rejects; // line, reason
    } cases[] = {
        {"out and back on one day: home after",
         {"I,1,01/02/2019,P", "O,1,16/11/2023", "I,1,16/11/2023,P", "T,1,20/11/2023,10,,,,,,,"},
         {}},
        {"in and out on one day from off the farm: away after",
         {"I,1,01/02/2019,P", "O,1,01/03/2020", "I,1,16/11/2023,P", "O,1,16/11/2023", "T,1,16/11/2023,10,,,,,,,",
          "T,1,20/11/2023,10,,,,,,,"},
         {{"T,1,20/11/2023,10,,,,,,,", "the date is after the animal left the herd on 16/11/2023"}}},
        {"a second move-in while on the farm",
         {"I,1,14/04/2019,P", "I,1,01/06/2020,P", "O,1,19/07/2021"},
         {{"I,1,01/06/2020,P", "the animal is already on the farm: she came in on 14/04/2019 and has not left"}}},
        {"a move-in on the day she dies is no coming back",
         {"I,1,14/04/2019,P", "I,1,01/06/2020,P", "Z,1,01/06/2020"},
         {{"I,1,01/06/2020,P", "the animal is already on the farm: she came in on 14/04/2019 and has not left"}}},
        {"a move-in after her death",
         {"I,1,14/04/2019,P", "Z,1,01/03/2020", "I,1,01/06/2020,P"},
         {{"I,1,01/06/2020,P", "the date is after the animal died on 01/03/2020"}}},
        {"her only move-in after her death",
         {"Z,1,01/03/2020", "I,1,01/06/2020,B"},
         {{"I,1,01/06/2020,B", "the date is after the animal died on 01/03/2020; with no other move-in she is loaded "
                               "as born in the herd on 01/01/2018"}}},
        {"a move-out before her first move-in ends no stay",
         {"O,1,01/03/2020", "T,1,01/04/2020,10,,,,,,,", "I,1,01/06/2020,P"},
         {{"O,1,01/03/2020", "the animal has not come in yet: the extract moves her in on 01/06/2020"}}},
        {"a move-out with no move-in: born in the herd, then gone",
         {"O,1,01/03/2020", "T,1,01/04/2020,10,,,,,,,"},
         {{"T,1,01/04/2020,10,,,,,,,", "the date is after the animal left the herd on 01/03/2020"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool reversed : {false, true}) {
            QByteArray body;
            for (const char *line : c.lines)
                body = reversed ? QByteArray(line) + "\r\n" + body : body + line + "\r\n";
            const Read read(closed(head + body));
            std::vector<std::pair<std::string, std::string>> got, wanted;
            for (const auto &reject : read.rejects)
                got.emplace_back(reject.text.toStdString(), reject.reason.toStdString());
            for (const auto &[line, reason] : c.rejects)
                wanted.emplace_back(line, reason);
            std::sort(got.begin(), got.end());
            std::sort(wanted.begin(), wanted.end());
            EXPECT_EQ(got, wanted) << (reversed ? "reversed" : "in order");
            const auto movements = std::count_if(c.lines.begin(), c.lines.end(), [&](const char *line) {
                return line[0] != 'T' && std::none_of(c.rejects.begin(), c.rejects.end(),
                                                      [&](const auto &reject) { return qstrcmp(reject.first, line) == 0; });
            });
            EXPECT_EQ(read.animal("UK1").Movements.Movements.count(), movements);
        }
    }
}

// The least age at first calving and the least interval between calvings, at their edges; twins
// (two records of one day) stay the one calving they are.
TEST(JvrExtractReader, CalvingsThatCannotBeAreRejected)
{
    const QByteArray head = "JVREXTRACT,1\r\nH,1,Herd,,,,,,,,\r\nA,UK1,1,,01/01/2020,F,HO,,\r\n";
    const struct {
        const char *first, *second;
        const char *reason; // of the second; empty: both taken
    } cases[] = {
        {"C,1,31/12/2020", nullptr, ""}, // 365 days old
        {"C,1,30/12/2020", nullptr, "the animal is 364 days old at this calving; no animal calves younger than 365 days"},
        {"C,1,09/02/2020", nullptr, "the animal is 39 days old at this calving; no animal calves younger than 365 days"},
        {"C,1,01/03/2022", "C,1,17/09/2022", ""}, // 200 days apart
        {"C,1,01/03/2022", "C,1,16/09/2022",
         "this calving is 199 days after the one on 01/03/2022; two calvings are at least 200 days apart"},
        {"C,1,16/09/2022", "C,1,01/03/2022",
         "this calving is 199 days before the one on 16/09/2022; two calvings are at least 200 days apart"},
        {"C,1,01/03/2022", "C,1,02/06/2022",
         "this calving is 93 days after the one on 01/03/2022; two calvings are at least 200 days apart"},
        {"C,1,01/03/2022", "C,1,01/03/2022", "a calving on this day is already given"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.first) + " " + (c.second ? c.second : ""));
        QByteArray body = QByteArray(c.first) + "\r\n";
        if (c.second)
            body += QByteArray(c.second) + "\r\n";
        const Read read(closed(head + body));
        const int taken = read.animal("UK1").Calvings.Usages.count();
        if (!*c.reason) {
            EXPECT_TRUE(read.rejects.empty()) << read.rejects.front().reason.toStdString();
            EXPECT_EQ(taken, c.second ? 2 : 1);
            continue;
        }
        ASSERT_EQ(read.rejects.size(), 1u);
        EXPECT_EQ(read.rejects[0].reason, QLatin1String(c.reason));
        EXPECT_EQ(read.animal("UK1").LactNo, taken);
    }
}

// A line number given to a second animal is treated as a repeated ear tag: that animal and every
// record after it that names the number are rejected, naming the animal that holds it; the
// records of any rejected animal say so.
TEST(JvrExtractReader, ARepeatedLineNumberTakesTheRecordsAfterItWithIt)
{
    const Read read(closed("JVREXTRACT,1\r\nH,1,Herd,,,,,,,,\r\nA,UK1,1,,01/01/2018,F,HO,,\r\n"
                           "C,1,01/03/2021\r\n"
                           "A,UK2,1,,01/01/2020,F,HO,,\r\n"
                           "C,1,01/03/2022\r\nT,1,05/03/2022,10,,,,,,,\r\n"
                           "A,UK3,3,,31/02/2020,F,HO,,\r\nT,3,05/03/2022,10,,,,,,,\r\n"));
    const auto rejects = read.rejected();
    const QString twice = QStringLiteral("line number 1 is given to two animals, at lines 3 and 5");
    EXPECT_EQ(rejects, (std::vector<std::pair<std::int32_t, QString>>{
                           {5, QStringLiteral("line number 1 is already given to the animal at line 3")},
                           {6, twice},
                           {7, twice},
                           {8, QStringLiteral("the birth date 31/02/2020 is not a calendar date")},
                           {9, QStringLiteral("its animal (line 8) was rejected")}}));
    EXPECT_EQ(read.animals.count(), 1);
    EXPECT_EQ(read.animal("UK1").Calvings.Usages.count(), 1);
    EXPECT_EQ(read.animal("UK1").MilkRecordings.Recordings.count(), 0);

    // A first holder whose calvings all come after the second animal is left with none, and the
    // Load loads calved cows only: her animal line is rejected, saying so.
    const Read uncalved(closed("JVREXTRACT,1\r\nH,1,Herd,,,,,,,,\r\nA,UK1,1,,01/01/2018,F,HO,,\r\n"
                               "T,1,05/03/2020,10,,,,,,,\r\n"
                               "A,UK2,1,,01/01/2020,F,HO,,\r\nC,1,01/03/2022\r\nC,1,01/03/2023\r\n"
                               "A,UK3,3,,01/01/2018,F,HO,,\r\nC,3,01/03/2021\r\nT,3,05/03/2021,10,,,,,,,\r\n"));
    const auto found = uncalved.rejected();
    EXPECT_EQ(found, (std::vector<std::pair<std::int32_t, QString>>{
                         {3, QStringLiteral("line number 1 is given again at line 5, so her calving at line 6 is "
                                            "rejected and she has none: a cow without a calving is not loaded")},
                         {5, QStringLiteral("line number 1 is already given to the animal at line 3")},
                         {6, twice},
                         {7, twice}}));
    EXPECT_EQ(uncalved.rejects.front().text, QStringLiteral("A,UK1,1,,01/01/2018,F,HO,,"));
    EXPECT_EQ(uncalved.animals.count(), 1);
    EXPECT_TRUE(uncalved.animals.Exists(veyanimals::cImport_Functions().CreateExistingAnimalKey(QStringLiteral("UK3"))));
}

// An extract re-saved month first holds dates that are dates only month first: the whole file is
// refused, since its other dates were read day first and cannot be trusted.
TEST(JvrExtractReader, ADateOnlyReadableMonthFirstRefusesTheExtract)
{
    const QByteArray head = "JVREXTRACT,1\r\nH,1,Herd,,,,,,,,\r\n";
    const Read read(closed(head + "A,UK1,1,,1/2/2018,F,HO,,\r\nA,UK2,2,,1/2/2018,F,HO,,\r\n"
                                  "T,1,3/4/2022,10,,,,,,,\r\nT,1,3/13/2022,10,,,,,,,\r\n"));
    EXPECT_EQ(read.refusal, QStringLiteral("The extract's dates are written month first: 3/13/2022 at line 6 is a date "
                                           "only when read month first, so none of its dates can be trusted."));
    // 31/02 is no date either way round: only its line goes.
    const Read wrong(closed(head + "A,UK1,1,,1/2/2018,F,HO,,\r\nT,1,31/02/2022,10,,,,,,,\r\nT,1,3/4/2022,10,,,,,,,\r\n"));
    EXPECT_TRUE(wrong.refusal.isEmpty()) << wrong.refusal.toStdString();
    EXPECT_EQ(wrong.rejects.size(), 1u);
}

TEST(JvrExtractReader, NumbersAndDatesInEachWrittenForm)
{
    const QByteArray head = "JVREXTRACT,1\r\nH,1,Herd,,,,,,,,\r\nA,UK1,1,,01/01/2020,F,HO,,\r\n";
    const struct {
        const char *date, *milk;
        double qty1; // -2: the line is refused
    } cases[] = {
        {"1/5/2022", "12.25", 12.25},  {"01/05/2022", "0.1", 0.1},     {"1/05/2022", "0", 0},
        {"01/5/2022", "199.999", 199.999}, {"1/5/2022", "007.5", 7.5}, {"1/5/2022", ".5", 0.5},
        {"1/5/2022", "5.", 5},         {"1/5/2022", "1e1", 10},        {"1/5/2022", "+3", 3},
        {"1/5/2022", "\"1,5\"", -2}, {"1/5/2022", "0.1234567890123456", 0.1234567890123456},
        {"1/5/2022", "200.0000000001", -2}, {"1/5/2022", "1.2.3", -2}, {"1/5/2022", "12a", -2},
        {"001/5/2022", "1", -2},       {"1/5/22", "1", -2},            {"1/5/02022", "1", -2},
        {"1/13/2022", "1", -2},        {"29/2/2023", "1", -2},         {"1//2022", "1", -2},
        {"1/5/2022/", "1", -2},        {"\u0661/5/2022", "1", -2},    {"1 /5/2022", "1", -2},
    };
    for (const auto &c : cases) {
        const QByteArray line = QByteArray("T,1,") + QString::fromUtf8(c.date).toUtf8() + "," + c.milk + ",,,,,,,";
        const Read read(closed(head + line + "\r\n"));
        const auto &recordings = read.animal("UK1").MilkRecordings.Recordings;
        if (c.qty1 == -2) {
            EXPECT_EQ(read.rejects.size(), 1u) << line.constData();
            EXPECT_EQ(recordings.count(), 0) << line.constData();
            continue;
        }
        ASSERT_EQ(recordings.count(), 1) << line.constData();
        EXPECT_EQ(recordings.begin()->Qty1, c.qty1) << line.constData();
    }
}

TEST(JvrExtractReader, RejectsFixtureKeepsLineNumbersOfEveryBadLine)
{
    const Read read(fixture("rejects.DAT"));
    std::vector<std::int32_t> lines;
    for (const auto &r : read.rejects)
        lines.push_back(r.lineNumber);
    EXPECT_EQ(lines, (std::vector<std::int32_t>{4, 5, 6, 7, 8}));
    EXPECT_EQ(read.animals.count(), 1);
    // Five bad lines of six records: the file is read, then refused.
    EXPECT_EQ(read.refusal, QStringLiteral("Only 1 of the extract's 6 records could be read. The first line refused is "
                                           "line 4 (\"C,1,01/01/2019\"): the date is before the animal's birth date."));
}

TEST(JvrExtractReader, AFileCutShortAddedToOrMostlyUnreadableIsRefused)
{
    const QByteArray head = "JVREXTRACT,1\r\nH,1,Herd,,,,,,,,\r\nA,UK1,1,,01/01/2020,F,HO,,\r\n";
    const struct {
        QByteArray text;
        const char *refusal; // empty: read
        int animals;         // read before a refusal (or without one)
    } cases[] = {
        {head + "C,1,01/05/2021\r\nE,2\r\n\r\n", "", 1},
        {head + "C,1,01/05/2021\r\n", "The extract is incomplete: it ends at line 4 (\"C,1,01/05/2021\") without its end record.", 0},
        {head + "T,1,01/05/2022,12.5,13.25,11.75,4.1", "The extract is incomplete: it ends at line 4 (\"T,1,01/05/2022,12.5,13.25,11.75,4.1\") "
                                                       "without its end record.", 0},
        {head + "T,1,01/05/2022,12.5,13.25,11.75,4.12,3.31,4.6,85,S001",
         "The extract is incomplete: it ends at line 4 (\"T,1,01/05/2022,12.5,13.25,11.75,4.12,3.3...\") without its end record.", 0},
        {"JVREXTRACT,1\r\nH,1,Herd,,,,,,,,\r\n", "The extract is incomplete: it ends at line 2 (\"H,1,Herd,,,,,,,,\") without its end record.", 0},
        {head + "C,1,01/05/2021\r\nE,1\r\n", "The extract is incomplete: its end record at line 5 counts 1 records, but 2 come before it.", 0},
        {head + "C,1,01/05/2021\r\nE,3\r\n", "The extract is incomplete: its end record at line 5 counts 3 records, but 2 come before it.", 0},
        {head + "C,1,01/05/2021\r\nE,two\r\n", "The extract is incomplete: its end record at line 5 gives no count of "
                                               "records: it reads \"E,two\".", 0},
        {head + "C,1,01/05/2021\r\nE,,,\r\n", "The extract's end record at line 5 has 3 fields after its tag, it must "
                                              "have 1 (the count of records): it reads \"E,,,\".", 0},
        {head + "C,1,01/05/2021\r\nE,2,0\r\n", "The extract's end record at line 5 has 2 fields after its tag, it must "
                                               "have 1 (the count of records): it reads \"E,2,0\".", 0},
        {head + "C,1,01/05/2021\r\nE,2,,0,,,\r\n", "The extract's end record at line 5 has 6 fields after its tag, it "
                                                   "must have 1 (the count of records): it reads \"E,2,,0,,,\".", 0},
        {head + "C,1,01/05/2021\r\nE\r\n", "The extract's end record at line 5 has 0 fields after its tag, it must "
                                          "have 1 (the count of records): it reads \"E\".", 0},
        // Padded as a spreadsheet saves it; a blank line, written as commas, is skipped anywhere.
        {head + "C,1,01/05/2021\r\nE,2,,,,,,,,,\r\n", "", 1},
        {head + "C,1,01/05/2021\r\n,,,,,,,,,,\r\n , ,\r\nE,2\r\n,,,,\r\n", "", 1},
        // Two extracts in one file.
        {head + "E,1\r\nJVREXTRACT,1\r\nH,2,Other herd,,,,,,,,\r\nA,UK2,1,,01/01/2020,F,HO,,\r\nE,1\r\n",
         "The file holds more than one extract: line 6 (\"H,2,Other herd,,,,,,,,\") is a second herd line. Each extract "
         "is to be loaded on its own.", 0},
        {"JVREXTRACT,1\r\nH,1,Herd,,,,,,,,\r\nE,0\r\n", "The extract holds no animal.", 0},
        {"JVREXTRACT,1\r\nH,1,Herd,,,,,,,,\r\nA;UK1;1;;01/01/2020;F;HO;;\r\nC;1;01/05/2021\r\nE,2\r\n",
         "No animal of the extract could be read. The first line refused is line 3 (\"A;UK1;1;;01/01/2020;F;HO;;\"): "
         "unknown record type \"A;UK1;1;;01/01/2020;F;HO;;\".", 0},
        // Half of the records read is enough; under half is not.
        {head + "C,1,01/05/2021\r\nX\r\nX\r\nE,4\r\n", "", 1},
        {head + "X\r\nX\r\nE,3\r\n", "Only 1 of the extract's 3 records could be read. The first line refused is line 4 "
                                    "(\"X\"): unknown record type \"X\".", 1},
        // A file refused once read: the lines read before the refusal are named by it, none kept.
        {"JVREXTRACT,1\nH,1,Herd,,,,,,,,\nA,UK1,1,,01/01/2020,F,HO,,\nC,1,01/01/2019\nC,9,01/01/2022\n"
         "T,1,01/05/2022,,,,,,,,\nQ,1\nC,1,\"01/05/2022\nE,6\n",
         "Only 1 of the extract's 6 records could be read. The first line refused is line 4 (\"C,1,01/01/2019\"): the "
         "date is before the animal's birth date.", 1},
    };
    for (const auto &c : cases) {
        const Read read(c.text);
        EXPECT_EQ(read.refusal, QString::fromUtf8(c.refusal)) << c.text.constData();
        EXPECT_EQ(read.animals.count(), c.animals) << c.text.constData();
    }
}

// A line number as a spreadsheet's number format writes it (2.0) is the number, as the Merge
// reads it; any other fraction is none.
TEST(JvrExtractReader, ALineNumberWrittenWithAZeroFractionIsTheNumber)
{
    const Read read(closed("JVREXTRACT,1\r\nH,1,Herd,,,,,,,,\r\nA,UK1,2.0,,01/01/2020,F,HO,,\r\nC,2.00,01/05/2021\r\n"
                           "T,2,01/06/2021,10,,,,,,,\r\nC,2.5,01/05/2022\r\nA,UK2,3.1,,01/01/2020,F,HO,,\r\n"));
    EXPECT_EQ(read.rejected(), (std::vector<std::pair<std::int32_t, QString>>{
                                   {6, QStringLiteral("the line number is not a whole number from 1 to 999999")},
                                   {7, QStringLiteral("the line number is not a whole number from 1 to 999999")}}));
    const veyanimals::CLivestock &cow = read.animal("UK1");
    EXPECT_EQ(cow.MgtCode, QStringLiteral("2"));
    EXPECT_EQ(cow.MROID, 2);
    EXPECT_EQ(cow.Calvings.Usages.count(), 1);
    EXPECT_EQ(cow.MilkRecordings.Recordings.count(), 1);
}

// A quoted name typed over two lines splits its record in two: the count of records tells, and
// the refusal names the line that ends inside the quotes.
TEST(JvrExtractReader, ALineBreakInAQuotedFieldIsNamed)
{
    const Read read("JVREXTRACT,1\r\nH,1,Herd,,,,,,,,\r\nA,UK1,1,\"Daisy\r\nMae\",01/01/2020,F,HO,,\r\nC,1,01/05/2021\r\n"
                    "E,2\r\n");
    EXPECT_EQ(read.refusal, QStringLiteral("The extract is incomplete: its end record at line 6 counts 2 records, but 3 "
                                           "come before it. Line 3 (\"A,UK1,1,\"Daisy\") ends inside a quoted field: a "
                                           "field that holds a line break splits its record over two lines."));
}

// Why a file is no extract, in words that let the user tell which file they picked by mistake.
TEST(JvrExtractReader, ProblemSaysWhyTheTextIsNoExtract)
{
    const struct {
        const char *text;
        const char *problem;
    } cases[] = {
        {"JVREXTRACT,1\r\nH,1,Herd,,,,,,,,\r\n", ""},
        {" \t\r\n\r\n", "it is empty"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF", "it is empty"},
        {"JVREXTRACT\t1\r\nH\t1\tHerd\r\n", "its fields are separated by tabs, not commas: it is no extract as the "
                                           "recording service sends it (a spreadsheet's \"save as text\" writes such files)"},
        // Bytes that are no text hold tabs by chance: no spreadsheet wrote them.
        {"PK\x03\x04\t\t\x14\t\x08\r\n", "it does not begin with the line \"JVREXTRACT,1\" of a JVR extract: its line 1 "
                                          "reads \"PK\\x03\\x04\t\t\\x14\t\\x08\""},
        {"JVREXTRACT,2\r\nH,1,Herd,,,,,,,,\r\n", "it is a JVR extract of version \"2\", and the program reads version 1"},
        {"\r\nDATE,LINENO,EVENT\r\n", "it does not begin with the line \"JVREXTRACT,1\" of a JVR extract: its line 2 reads "
                                     "\"DATE,LINENO,EVENT\""},
        {"JVREXTRACT,1\r\n", "it has no herd line (the line starting \"H,\" after \"JVREXTRACT,1\")"},
        {"JVREXTRACT,1\r\nH,1,Herd\r\n", "its herd line is missing or short: the line after \"JVREXTRACT,1\" must be "
                                        "the herd line (\"H,\" and 10 fields), and its line 2 reads \"H,1,Herd\""},
        {"JVREXTRACT,1\r\nH,1,Herd,,,,,,,,,later field,\r\n", "its herd line (line 2) has 12 fields after its tag, it "
                                                           "must have 10: the last filled reads \"later field\""},
        {"JVREXTRACT,1,,,,,,,,,\r\nH,1,Herd,,,,,,,,\r\n", ""},
        // Padded past the widest record, as a spreadsheet's used range: the plain form.
        {"JVREXTRACT,1,,,,,,,,,,,,\r\nH,1,Herd,,,,,,,,,,,\r\n", ""},
        {"JVREXTRACT,1,,,,,,,,,\r\nH,1,Herd,,,,,,,,,,,\r\n", "its herd line (line 2) has 13 fields after its tag, it must "
                                                           "have 10: the last filled reads \"Herd\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(JvrExtractReader::problem(QByteArray(c.text)), QString::fromUtf8(c.problem)) << c.text;
}

TEST(JvrExtractReader, CheckWantsTheVersionLineAndAWholeHerdHeader)
{
    const struct {
        const char *text;
        bool valid;
    } cases[] = {
        {"JVREXTRACT,1\r\nH,1,Herd,,,,,,,,\r\n", true},
        {"\xEF\xBB\xBFjvrextract,1\rH,1,Herd,,,,,,,,", true},
        {"JVREXTRACT,1,extra\nH,1,Herd,,,,,,,,\n", true},
        // A herd header of version 1 has its ten fields exactly; empty ones past them are padding.
        {"JVREXTRACT,1\nH,1,Herd,,,,,,,,,later field\n", false},
        {"JVREXTRACT,1,,,,,,,,,\nH,1,Herd,,,,,,,,\n", true},
        {"JVREXTRACT,1,,,,,,,,,,,,,\nH,1,Herd,,,,,,,,,,, ,\n", true}, // padded past any record: the plain form
        {"JVREXTRACT,1,,,,,,,,,\nH,1,Herd,,,,,,,,,,, ,\n", false}, // not one width
        {",,,,\r\nJVREXTRACT,1\r\n,,,\r\nH,1,Herd,,,,,,,,\r\n", true},
        {"", false},
        {"JVREXTRACT,1\r\n", false},
        {"JVREXTRACT,2\r\nH,1,Herd,,,,,,,,\r\n", false},
        {"JVR EXTRACT,1\r\nH,1,Herd,,,,,,,,\r\n", false},
        {"JVREXTRACT,1\r\nH,1,Herd,,,,,,,\r\n", false},
        {"JVREXTRACT,1\r\nA,UK1,1,,01/01/2020,F,HO,,\r\n", false},
        // Blank lines are skipped before the header as everywhere else; CR CR LF ends give some.
        {"\r\nJVREXTRACT,1\r\nH,1,Herd,,,,,,,,\r\n", true},
        {"JVREXTRACT,1\n\nH,1,Herd,,,,,,,,\n", true},
        {"JVREXTRACT,1\r\r\nH,1,Herd,,,,,,,,\r\r\n", true},
        {"JVREXTRACT,1\r\nH,1,M\xFCller,,,,,,,,\r\n", true},
    };
    for (const auto &c : cases) {
        const QByteArray bytes(c.text);
        EXPECT_EQ(JvrExtractReader::check(bytes), c.valid) << c.text;
        const Read read(closed(bytes));
        EXPECT_EQ(read.rejects.size(), c.valid ? 0u : 1u) << c.text;
        EXPECT_FALSE(read.refusal.isEmpty()) << c.text; // no animal, or no extract
        if (!c.valid) {
            EXPECT_EQ(read.rejects[0].lineNumber, 1);
        }
    }
}

// A line that only ends with a separator more than the others reads as its padded copy, the
// herd header and the end record too (an empty field is never a cut's second half); but a text
// typed with its comma, or a number typed with a decimal comma whose split leaves digits where
// their column seldom holds them, is named, never read as padding or shifted in silence.
TEST(JvrExtractReader, ALineEndingWithASeparatorMoreIsPaddedUnlessACommaWasTyped)
{
    const QByteArray version = "JVREXTRACT,1\r\n";
    const QByteArray herd = "H,1,Herd,,,,,,,,0042\r\n";
    const QByteArray animal = "A,UK1,1,,01/01/2020,F,HO,,\r\nC,1,01/05/2022\r\n";
    const QByteArray day = "T,1,09/04/2024,16.6,16.6,0,4.63,3.08,4.6,32,\r\n";
    const QString split = QStringLiteral("; the line is loaded as its commas split it");
    const struct {
        const char *name;
        QByteArray text;
        std::int32_t line; // the line rejected or noted; 0 for none
        QString rejected, noted;
    } cases[] = {
        {"the herd header ending with a separator", version + "H,1,Herd,,,,,,,,0042,\r\n" + animal + day, 0, {}, {}},
        {"the end record ending with a separator", version + herd + animal + day + "E,3,\r\n", 0, {}, {}},
        {"a sex typed F, left, the line ending empty", version + herd + animal + "A,UK2,2,,01/01/2020,F, left,HO,,\r\n" + day,
         5, QStringLiteral("an A record has 8 fields after its tag; this one has 9: F, left reads as one value holding a "
                           "comma, which it keeps only in double quotes"), {}},
        {"a breed typed HO, left, padded", paddedTo(version + herd + "A,UK1,1,,01/01/2020,F,HO, left,\r\nC,1,01/05/2022\r\n" + day, 13),
         3, {}, QStringLiteral("HO, left reads as one value holding a comma, which it keeps only in double quotes") + split},
        {"cells typed 32,5 before an empty sample id", version + herd + animal + "T,1,09/04/2024,16.6,16.6,0,4.63,3.08,4.6,32,5,\r\n",
         5, {}, QStringLiteral("32,5 reads as a number cut at a decimal comma") + split},
        // A save writing a blank after every comma gives the end record's one value a blank too.
        {"the end record ending with a separator, a blank after every comma",
         "JVREXTRACT, 1\r\nH, 1, Herd, , , , , , , , 0042\r\nA, UK1, 1, , 01/01/2020, F, HO, , \r\nC, 1, 01/05/2022\r\n"
         "T, 1, 09/04/2024, 16.6, 16.6, 0, 4.63, 3.08, 4.6, 32, \r\nE, 3,\r\n",
         0, {}, {}},
        // Its count cannot tell a breed typed with its comma: the dam it leaves names the line.
        {"a breed typed HO,FR, the line ending empty", version + herd + animal + "A,UK2,2,,01/01/2020,F,HO,FR,,\r\n" + day,
         5, {}, QStringLiteral("HO,FR reads as one value typed with its comma: read as its commas split it, the dam's ear "
                               "tag would be FR, which names no animal of the file and holds no number") + split},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray text = c.text.contains("\nE,") ? c.text : closed(c.text);
        const Read read(text);
        EXPECT_EQ(read.refusal, QString());
        ASSERT_EQ(read.rejects.size(), c.rejected.isEmpty() ? 0u : 1u);
        ASSERT_EQ(read.notes.size(), c.noted.isEmpty() ? 0u : 1u);
        if (!c.rejected.isEmpty()) {
            EXPECT_EQ(read.rejects[0].lineNumber, c.line);
            EXPECT_EQ(read.rejects[0].reason, c.rejected);
        }
        if (!c.noted.isEmpty()) {
            EXPECT_EQ(read.notes[0].lineNumber, c.line);
            EXPECT_EQ(read.notes[0].reason, c.noted);
        }
    }
}

// A line is blank or not as a whole: an overlong one whose start is blank is not, for the check
// as for the read.
TEST(JvrExtractReader, CheckAndReadAgreeOnAnOverlongLineWithABlankStart)
{
    const QByteArray bytes = QByteArray(import::readers::kLongestLine + 1, ' ') + "x\r\nJVREXTRACT,1\r\n" +
                             "H,1,M\xC3\xBCller,,,,,,,,\r\n";
    EXPECT_FALSE(JvrExtractReader::check(bytes));
    EXPECT_TRUE(JvrExtractReader::problem(bytes).startsWith(
        QStringLiteral("it does not begin with the line \"JVREXTRACT,1\" of a JVR extract: its line 1 reads")));
    const Read read(closed(bytes));
    ASSERT_EQ(read.rejects.size(), 1u);
    EXPECT_EQ(read.rejects[0].lineNumber, 1);
}

// An animal line rejected before its fields are read (too long, broken quoting, a field too
// many) takes her records with it, and they say so.
TEST(JvrExtractReader, TheRecordsOfAnAnimalLineRejectedWholeSayWhy)
{
    const QByteArray name(import::readers::kLongestLine, 'x');
    const QByteArray head = "JVREXTRACT,1\r\nH,1,Herd,,,,,,,,\r\nA,UK1,1,,01/01/2020,F,HO,,\r\n";
    const QString rejected = QStringLiteral("its animal (line 4) was rejected");
    const QString tooLong = rejected + QStringLiteral(": the line is longer than 16384 characters");
    const struct {
        QByteArray animal;
        QString records;
    } cases[] = {
        {"A,UK2,2," + name + ",01/01/2020,F,HO,,", tooLong},
        {"A,\"UK,2\",2,\"" + name + "\",01/01/2020,F,HO,,", tooLong},
        {"A,UK2,2,\"Bee,01/01/2020,F,HO,,", rejected},
        {"A,UK2,2,,01/01/2020,F,HO,,,x", rejected},
    };
    for (const auto &c : cases) {
        const Read read(closed(head + c.animal + "\r\nC,2,01/05/2022\r\nC,1,01/05/2022\r\n"));
        ASSERT_EQ(read.rejects.size(), 2u);
        EXPECT_EQ(read.rejects[0].lineNumber, 4);
        EXPECT_EQ(read.rejects[1].lineNumber, 5);
        EXPECT_EQ(read.rejects[1].reason, c.records);
    }
}

// A quoted line shows every control character but the tab written out: a zero byte would cut a
// message short, and the others would not show at all.
TEST(TextLines, RejectTextWritesControlCharactersOut)
{
    using import::readers::rejectText;
    EXPECT_EQ(rejectText(QStringLiteral("A,UK1,1")), QStringLiteral("A,UK1,1"));
    EXPECT_EQ(rejectText(QString::fromUtf8("A,UK\0\x01\x1b,\x7f\t\xc3\xbc", 12)),
              QString::fromUtf8("A,UK\\x00\\x01\\x1b,\\x7f\t\xc3\xbc"));
    const QString overlong = QString(import::readers::kLongestLine, u'\0') + QLatin1Char('x');
    EXPECT_TRUE(rejectText(overlong).startsWith(QStringLiteral("\\x00\\x00")));
    EXPECT_TRUE(rejectText(overlong).endsWith(QStringLiteral("\\x00...")));
}

// The lines of a text, as the readers cut them: CR, CR LF or LF ends a line.
QStringList wholeTextLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'\r' && text.at(i) != u'\n')
            continue;
        lines.append(text.sliced(start, i - start));
        if (text.at(i) == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.sliced(start));
    return lines;
}

QStringList linesOf(const QByteArray &bytes)
{
    return import::readers::DecodedLines::list(bytes);
}

TEST(TextLines, DecodesUtf8OrWindows1252AndSplitsEveryLineEnd)
{
    EXPECT_EQ(linesOf("\xEF\xBB\xBF" "Caf\xC3\xA9"), QStringList{QStringLiteral("Café")});
    EXPECT_EQ(linesOf("Caf\xE9 \x80"), QStringList{QStringLiteral("Café €")});
    EXPECT_EQ(linesOf("a\r\nb\rc\nd"), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(linesOf("a\n\nb\n"), (QStringList{"a", "", "b"}));
    import::readers::CsvFieldViews fields;
    QString reason;
    ASSERT_TRUE(fields.split(QStringLiteral(" a ,\" b,\"\"c\"\"\" , ,"), reason));
    EXPECT_EQ(fields.toList(), (QStringList{"a", " b,\"c\"", "", ""}));
    EXPECT_FALSE(fields.split(QStringLiteral("a,\"b"), reason));
    EXPECT_EQ(reason, QStringLiteral("a quoted field is not closed"));
    EXPECT_FALSE(fields.split(QStringLiteral("a,\"b\" c"), reason));
    EXPECT_EQ(reason, QStringLiteral("text after a closing quote"));
}

// A separator ending every line gives each record one empty field past its last, a spreadsheet
// pads every line to the widest; a decimal comma lengthens one line.
TEST(TextLines, EmptyFieldsPastARecordsLastAreNotCountedWhereTheFileIsPadded)
{
    using import::readers::LineKind;
    // Kinds by their tag: A of 5 fields, C of 3, T of 6; the version line is of none.
    const auto kindOf = [](QStringView line) -> std::optional<LineKind> {
        const qsizetype fields = line.startsWith(u'A') ? 5 : line.startsWith(u'C') ? 3 : line.startsWith(u'T') ? 6 : 0;
        return fields > 0 ? std::optional<LineKind>(LineKind{fields, false}) : std::nullopt;
    };
    const auto ending = [](QStringList lines, const QString &end) {
        for (QString &line : lines)
            line += end;
        return lines;
    };
    const auto paddedTo = [](QStringList lines, qsizetype width) {
        for (QString &line : lines)
            line += QString(width - line.count(u',') - 1, u',');
        return lines;
    };
    const QStringList plain{"V,1", "A,1,x,y,z", "C,1,01/02/2024", "C,2,01/02/2024", "T,1,01/02/2024,3.9,4.6,258",
                            "T,2,01/02/2024,3.8,4.5,"};
    const QStringList cut = plain + QStringList{"T,3,01/02/2024,3.9,4,6,"}; // 4,6 typed for 4.6, no sample id
    struct Case {
        const char *name;
        QStringList file;
        std::vector<qsizetype> counted; // of each line of a kind, in order
    };
    const Case cases[] = {
        {"plain", plain, {5, 3, 3, 6, 6}},
        {"plain, a cut number", cut, {5, 3, 3, 6, 6, 7}},
        {"a separator ending every line", ending(plain, ","), {5, 3, 3, 6, 6}},
        {"so, a cut number", ending(cut, ","), {5, 3, 3, 6, 6, 8}},
        {"padded to the widest line", paddedTo(plain, 6), {5, 3, 3, 6, 6}},
        // A spreadsheet's used range: the plain form, a cut hidden in it left to the line's columns.
        {"padded wider than any kind", paddedTo(cut, 7), {5, 3, 3, 6, 6, 6}},
        {"a separator ending every line, then padded", paddedTo(ending(plain, ","), 7), {5, 3, 3, 6, 6}},
        {"one line ending in a separator", plain + QStringList{"C,3,01/02/2024,"}, {5, 3, 3, 6, 6, 4}},
        {"a filled field too many", ending(plain, ",x"), {6, 4, 4, 7, 7}},
        {"two widths as common", {"C,1,01/02/2024,", "C,2,01/02/2024"}, {4, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const import::readers::FileWidth width(c.file, kindOf);
        std::vector<qsizetype> counted;
        for (const QString &line : c.file) {
            const std::optional<LineKind> kind = kindOf(line);
            if (!kind)
                continue;
            import::readers::CsvFieldViews views;
            QString reason;
            ASSERT_TRUE(views.split(line, reason));
            counted.push_back(import::readers::countedFields(views, kind->fields, width));
            QStringList list = line.split(u',');
            import::readers::dropPadding(list, kind->fields, width);
            EXPECT_EQ(list.size(), counted.back());
        }
        EXPECT_EQ(counted, c.counted);
    }
    // Below a heading, one kind: the heading line is a line of the file, so the data lines one
    // field longer than a heading that ends with a field of its own are no spreadsheet's width
    // (whether they are padded is the cut rule's), while lines that all end alike past a heading
    // padded as wide are; cut at tabs, where a comma lengthens nothing, the heading only breaks a tie.
    const auto belowHeading = [](const QStringList &lines, qsizetype headings, QChar separator = u',') {
        return import::readers::FileWidth::belowHeading(lines, 0, headings, {}, separator).width();
    };
    EXPECT_EQ(belowHeading({"A,B,C", "1,2,3,"}, 3), 0);
    EXPECT_EQ(belowHeading({"A\tB\tC", "1\t2\t3\t"}, 3, u'\t'), 4);
    EXPECT_EQ(belowHeading({"A,B,C,", "1,2,3,"}, 3), 4);
    EXPECT_EQ(belowHeading({"A,B,C,", "1,2,3,", "1,2,3"}, 3), 4);
    EXPECT_EQ(belowHeading({"A,B,C,,", "1,2,3,,", "1,2,5,5,"}, 3), 5); // padded with the heading
    EXPECT_EQ(belowHeading({"A,B,C", "1,2,3,,,", "1,2,3,,,"}, 3), 6);  // the lines' used range
    EXPECT_EQ(import::readers::FileWidth().width(), 0);
    // A quoted comma cuts nothing where the format quotes.
    const import::readers::FileWidth quoted({"\"a,b\",c,", "x,\"y\"\"z\","}, [](QStringView) {
        return std::optional<LineKind>(LineKind{2, false});
    }, u',', true);
    EXPECT_EQ(quoted.width(), 3);
}

TEST(TextLines, LinesDecodedOneAtATimeAreTheWholeTextsLines)
{
    const qsizetype longest = import::readers::kLongestLine;
    // The whole text of each case, as one decoding of all its bytes gives it.
    const std::pair<QByteArray, QString> cases[] = {
        {QByteArray(longest + 5, 'x') + "\nshort", QString(longest + 5, u'x') + "\nshort"}, // an overlong line keeps its start
        {"a\n" + QByteArray(longest, 'x') + "\xC3\xA9\xC3\xA9\n", "a\n" + QString(longest, u'x') + "éé\n"}, // cut after a character
        {"", ""}, {"\n", "\n"}, {"a", "a"}, {"a\r\nb\rc\nd", "a\r\nb\rc\nd"}, {"a\n\nb\n", "a\n\nb\n"},
        {"\r\n\r\n", "\r\n\r\n"}, {"a\r", "a\r"},
        {"\xEF\xBB\xBF" "Caf\xC3\xA9\nx", "Café\nx"},         // UTF-8 after a byte-order mark
        {"ok\nCaf\xE9 \x80\nlast", "ok\nCafé €\nlast"},       // one line not UTF-8: the whole file is Windows-1252
        {"\xC3\n\xA9", "Ã\n©"},                                // a sequence cut by a line end is no UTF-8 either
        {"\x81\x9D", "\uFFFD\uFFFD"},                          // bytes Windows-1252 has no character for
        {"\xE2\x82\xAC\r\n\xC3\xA9", "€\r\né"},
        {"\xF0\x9F\x90\x84,\xED\xA0\x80", "ð\u0178\uFFFD\u201E,í\u00A0\u20AC"}, // an encoded surrogate is no UTF-8
        {"a\n\xEF\xBB\xBF" "b", "a\n\uFEFFb"}, {"\xEF\xBB\xBF\xEF\xBB\xBF" "a\n", "a\n"}, // marks past the first
        {"\xEF\xBB\xBF\xEF\xBB\xBF", ""}, {"\xEF\xBB\xBF\xEF\xBB\xBF\r\n", "\r\n"}, // the marks alone
    };
    for (const auto &[bytes, text] : cases) {
        SCOPED_TRACE(bytes.left(40).toHex().toStdString());
        const QStringList whole = wholeTextLines(text);
        const QStringList listed = linesOf(bytes);
        ASSERT_EQ(listed.size(), whole.size());
        // The line count the readers' account is held to is the same.
        EXPECT_EQ(import::readers::LineAccount::forBytes(bytes).size(), whole.size());
        for (qsizetype i = 0; i < whole.size(); ++i)
            EXPECT_EQ(listed.at(i), whole.at(i).first(std::min(whole.at(i).size(), longest + 1)));
        for (const qsizetype pieceBytes : {import::readers::DecodedLines::kPieceBytes, import::readers::DecodedLines::kWhole,
                                           qsizetype(1), qsizetype(3)}) {
            import::readers::DecodedLines lines(bytes, pieceBytes);
            ASSERT_EQ(lines.size(), whole.size());
            for (qsizetype i = 0; i < lines.size(); ++i)
                EXPECT_EQ(lines.at(i), whole.at(i));
            EXPECT_EQ(lines.value(lines.size()), QString());
            // Decoded once and kept, then read in order, letting go of what was passed.
            for (const bool kept : {false, true}) {
                import::readers::DecodedLines again(bytes, pieceBytes);
                if (kept)
                    again.keepDecoded();
                for (qsizetype i = 0; i < again.size(); ++i) {
                    again.dropBefore(i);
                    EXPECT_EQ(again.at(i), whole.at(i));
                    if (kept)
                        EXPECT_EQ(again.view(i), whole.at(i));
                }
            }
        }
    }
}

} // namespace

} // namespace jvr_extract_reader_tests
