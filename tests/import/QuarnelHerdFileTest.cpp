// The Quarnel herd file: its check, and what its lines become in the herd object model.
#include "import/readers/QuarnelHerdFile.h"
#include "support/QuarnelReadFixture.h"
#include "support/TestSupport.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"
#include "veyanimals/CHerdDetails.h"
#include "veyanimals/HerdObjects.h"
#include "veylinks/CImportFileHandling.h"

#include <QDate>
#include <QFile>
#include <gtest/gtest.h>
#include <map>

// Everything of this file, apart from the other test sources compiled with it.
namespace quarnel_herd_file_tests {

namespace {

using namespace import::readers;

QStringList fixture(const char *name)
{
    QFile file(testsupport::dataPath(QStringLiteral("readers/quarnel/") + QLatin1String(name)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return quarnel::lines(file.readAll());
}

double day(int d, int m, int y)
{
    return vb::fromQDate(QDate(y, m, d)).serial;
}

// The day the checks take as today.
vb::Date today() { return vb::Date{day(15, 12, 2026)}; }

// An animal line of 22 fields with the given ones set.
QString animalLine(const std::map<int, const char *> &set, int width = 22)
{
    QStringList fields(width);
    fields[2] = QStringLiteral("11");
    fields[3] = QStringLiteral("10/03/2020");
    fields[7] = QStringLiteral("01/01/2016");
    fields[8] = QStringLiteral("UK1");
    for (const auto &[field, value] : set)
        fields[field] = QLatin1String(value);
    return fields.join(QLatin1Char(','));
}

using Read = testsupport::QuarnelRead;

// Why a read of modes 1 and 2 (held to today) ends, as its error 6 says; empty when it reads whole.
QString readFault(const QStringList &lines)
{
    Read r;
    r.settings.today = today();
    try {
        r.read(lines);
    } catch (const vb::VbError &error) {
        EXPECT_EQ(error.number(), 6);
        return error.description();
    }
    return QString();
}

// A number typed with a decimal comma (3,92 for 3.92) is cut in two and moves every later field of
// its line one column on: a full test day so cut, its cell count empty, is one empty field longer.
// It is never read: the check lists it naming the number, modes 1 and 2 end the read naming it,
// in the file as written and padded by a spreadsheet; the padded file reads as the file.
TEST(QuarnelHerdFile, ANumberCutAtADecimalCommaIsNeverStored)
{
    const QString good = QStringLiteral("1,,13,15/04/2020,10.5,11.25,0.8,22.6,S7,,,3.92,3.31,4.71,");
    const struct {
        const char *given, *typed;
    } numbers[] = {{"10.5", "10,5"}, {"11.25", "11,25"}, {"0.8", "0,8"},   {"22.6", "22,6"},
                   {"3.92", "3,92"}, {"3.31", "3,31"},   {"4.71", "4,71"}};
    const auto padded = [](const QStringList &lines, qsizetype width) {
        QStringList out;
        for (const QString &line : lines)
            out << line + QString(std::max<qsizetype>(width - line.count(u',') - 1, 0), u',');
        return out;
    };
    const auto recordings = [](const QStringList &lines) {
        Read r;
        r.settings.today = today();
        r.settings.mode = 2;
        r.read(lines);
        QStringList text;
        for (const veyanimals::CRecording &rec : r.animal().MilkRecordings.Recordings)
            text << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                        .arg(rec.Qty1)
                        .arg(rec.Qty2)
                        .arg(rec.Qty3)
                        .arg(rec.Fat)
                        .arg(rec.Protein)
                        .arg(rec.Lactose)
                        .arg(rec.CellCount)
                        .arg(rec.SampleID);
        return text;
    };
    const QStringList file{QStringLiteral("H,N"), animalLine({{0, "1"}}), good};
    const QStringList read = recordings(file);
    ASSERT_EQ(read.size(), 1);
    for (const qsizetype width : {15, 22}) {
        EXPECT_TRUE(quarnel::check(padded(file, width), today()).isEmpty());
        EXPECT_EQ(recordings(padded(file, width)), read);
    }
    for (const auto &n : numbers) {
        SCOPED_TRACE(n.typed);
        QString cut = good;
        cut.replace(QLatin1String(n.given), QLatin1String(n.typed));
        for (const qsizetype width : {0, 22}) {
            QStringList lines = padded(file, width);
            lines[2] = cut + QString(std::max<qsizetype>(width - 15, 0), u',');
            const qsizetype fields = std::max<qsizetype>(width, 15) + 1;
            const QString fault = QStringLiteral("A record of type 13 has at most 15 fields; this one has %1: %2 reads as a "
                                                 "number cut at a decimal comma.")
                                      .arg(fields)
                                      .arg(QLatin1String(n.typed));
            const QuarnelErrors errors = quarnel::check(lines, today());
            ASSERT_EQ(errors.keys(), QList<std::int32_t>{3});
            EXPECT_EQ(errors[3][0], fault);
            Read r;
            r.settings.today = today();
            try {
                r.read(lines);
                ADD_FAILURE() << "read";
            } catch (const vb::VbError &error) {
                EXPECT_EQ(error.description(), QStringLiteral("Line 3: ") + fault + QLatin1Char(' ') + lines[2]);
            }
        }
    }
}

// A line of a length its kind may have, where a decimal comma may have cut a number: a value it
// moves where its column cannot hold it is listed naming the number as typed (modes 1 and 2 end the
// read on it); a line that holds in every column is read as its commas split it, with a note naming
// the number where the line reads a second way (its count cannot tell, or digits stand alone in a
// text after a number), and with none where a join would make a zero, a fraction of zeros or a line
// shorter than its kind needs (the format's own forms).
TEST(QuarnelHerdFile, ALineADecimalCommaMayHaveCutIsReadWithANoteOrListedNamingTheNumber)
{
    const QStringList file{QStringLiteral("H,N"),
                           animalLine({{0, "1"}}),
                           QStringLiteral("1,,13,14/04/2020,10.5,11.25,0.8,22.6,S7,,,3.95,3.2,4.6,125"),
                           animalLine({{0, "2"}, {8, "UK2"}}),
                           QStringLiteral("2,,82,01/05/2020,Mart,1150.00,F"),
                           animalLine({{0, "4"}, {8, "UK4"}})};
    const QString cut = QStringLiteral(" reads as a number cut at a decimal comma");
    const QString split = cut + QStringLiteral("; the line is loaded as its commas split it");
    const struct {
        QString line, fault, note;
    } cases[] = {
        {QStringLiteral("3,,13,15/04/2020,10.5,11.25,0,0,S7,,,3,95,3.2"),
         QStringLiteral("The value '95' of field 12 is not 0 (none) or from 1.5 to 6: 3,95") + cut + QLatin1Char('.'), {}},
        {QStringLiteral("3,,11,10/03/2020,,,,01/01/2016,UK3,,,2.5"), QStringLiteral("The value '2.5' of field 11 is not a whole number."), {}},
        {QStringLiteral("3,,13,15/04/2020,10.5,11.25,0,0,S7,,,4,3,4.8"), {}, QStringLiteral("4,3") + split},
        {QStringLiteral("3,,13,15/04/2020,10,5,11,25,0"), {}, QStringLiteral("10,5 or 5,11 or 11,25") + split},
        {QStringLiteral("3,,82,01/05/2020,Mart,1200,50"), {}, QStringLiteral("1200,50") + split},
        {QStringLiteral("3,,79,01/05/2020,Mart,1200,12"), {}, QStringLiteral("1200,12") + split},
        {QStringLiteral("3,,66,01/05/2020,,45,5"), {}, QStringLiteral("45,5") + split},
        {animalLine({{0, "3"}, {8, "UK3"}, {18, "Market"}, {19, "850"}, {20, "5"}, {21, "F"}}), {}, QStringLiteral("850,5") + split},
        // A file writes a value of none as 0, never 000: a whole number then zeros alone, where the
        // count cannot tell, is named (a lactation 1 or 2 typed 1,000 moves the sire breed on).
        {animalLine({{0, "3"}, {8, "UK3"}, {11, "1,000"}, {12, "HO"}}, 13), {}, QStringLiteral("1,000") + split},
        {animalLine({{0, "3"}, {8, "UK3"}, {11, "2,000"}, {12, "HO"}, {13, "PX1"}, {14, "FR"}}, 15), {},
         QStringLiteral("2,000") + split},
        // The format's own forms read one way.
        {QStringLiteral("3,,13,15/04/2020,0,0,0,21.5"), {}, {}},
        {QStringLiteral("3,,13,15/04/2020,10.5,11,0,0"), {}, {}},
        {QStringLiteral("3,,13,15/04/2020,8.5,7.25,6,0"), {}, {}},
        // No day's milk lies between 0 and 1 kg: a daily yield 0 and sample id 12 read one way.
        {QStringLiteral("3,,13,15/04/2020,10.5,11,0,0,12"), {}, {}},
        {QStringLiteral("3,,13,15/04/2020,10,5,11,25"), {}, {}}, // joined, no daily yield
        {QStringLiteral("3,,82,01/05/2020,Mart,1200,Sold"), {}, {}},
        // A test day may leave off its cell count: at its kind's count with its last field filled, a
        // line may be a shorter one a cut lengthened (lactose 4 and 6 cells, or lactose 4.6; milk 10
        // and each analysis one column on, or milk 10.5).
        {QStringLiteral("3,,13,15/04/2020,10.5,11.25,0,0,S7,,,3.95,3.2,4,6"), {}, QStringLiteral("4,6") + split},
        {QStringLiteral("3,,13,15/04/2020,10,5,11.25,0,0,S2,,,3.95,3.21,4.95"), {}, QStringLiteral("10,5") + split},
        // With its cell count given empty it leaves nothing off: it holds no cut.
        {QStringLiteral("3,,13,15/04/2020,10.5,11.25,0,0,S7,,,3.95,4,6,"), {}, {}},
    };
    EXPECT_TRUE(quarnel::check(file, today()).isEmpty());
    EXPECT_EQ(readFault(file), QString());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const QStringList lines = file + QStringList{c.line};
        const QuarnelErrors errors = quarnel::check(lines, today());
        Read r;
        r.settings.today = today();
        if (!c.fault.isEmpty()) {
            ASSERT_EQ(errors.keys(), QList<std::int32_t>{7});
            EXPECT_EQ(errors[7][0], c.fault);
            EXPECT_EQ(readFault(lines), QStringLiteral("Line 7: ") + c.fault + QLatin1Char(' ') + c.line);
            continue;
        }
        EXPECT_TRUE(errors.isEmpty()) << errors.value(7)[0].toStdString();
        r.read(lines);
        const ReaderRejects noted = c.note.isEmpty() ? ReaderRejects() : ReaderRejects{{7, c.line, c.note}};
        EXPECT_EQ(r.notes, noted) << (r.notes.empty() ? std::string() : r.notes.front().reason.toStdString());
    }
}

// The file quotes nothing and cuts its fields at every comma. A line that is no record reads as
// one once its quotes or one comma typed in a value of field 0, 1 or 2 are taken back (its kind and
// date moved one field on): the check lists it, modes 1 and 2 end the read naming it, as for any
// listed fault; so does a herd header quoted, or whose herd name holds a comma. A record holding a
// value typed with its comma and a blank ("Lame, left") is loaded as its commas split it with a
// note, or listed where it is then too long, a separator ending it or not.
TEST(QuarnelHerdFile, AValueTypedWithACommaOrQuotedIsNamed)
{
    const QString moved = QStringLiteral("Field 2 gives no record type the file has, but the line is a record of type %1 with %2 "
                                         "read as one value: the file's fields are cut at every comma, which moves every later "
                                         "field one place on.");
    const QString herdName = QStringLiteral("%1 reads as a herd name holding a comma: the herd header is the herd number, the "
                                            "herd name and the variant (fields 0 to 2), and its fields are cut at every comma, "
                                            "which moves the variant one field on.");
    const QString loaded = QStringLiteral(" reads as one value holding a comma, which no field of the file holds; the line is "
                                          "loaded as its commas split it");
    const struct {
        QString header, line;
        std::int32_t at; // the line named
        QString fault, note;
    } cases[] = {
        {QStringLiteral("H,N"), QStringLiteral("1,5,,13,15/04/2020,10.5,11.25"), 3, moved.arg(13).arg(QStringLiteral("1,5")), {}},
        {QStringLiteral("H,N"), QStringLiteral("1,Foot trim, left,20001,22/06/2020"), 3,
         moved.arg(20001).arg(QStringLiteral("1,Foot trim or Foot trim, left")), {}},
        {QStringLiteral("H,N"), QStringLiteral("1,1,5,10001,21/06/2020,Penicillin"), 3, moved.arg(10001).arg(QStringLiteral("1,1 or 1,5")), {}},
        {QStringLiteral("H,N"), QStringLiteral("1,X,20,001,22/06/2020,Foot trim"), 3, moved.arg(20001).arg(QStringLiteral("20,001")), {}},
        // An item typed with two commas is as lost as one typed with one.
        {QStringLiteral("H,N"), QStringLiteral("1,Foot trim, left, hind,20001,22/06/2020"), 3,
         moved.arg(20001).arg(QStringLiteral("1,Foot trim, left or Foot trim, left, hind")), {}},
        {QStringLiteral("H,N"), QStringLiteral("1,Pen, strep, 5ml,10001,21/06/2020"), 3,
         moved.arg(10001).arg(QStringLiteral("1,Pen, strep or Pen, strep, 5ml")), {}},
        {QStringLiteral("H,N"), QStringLiteral("2,5,,11,10/03/2020,,,,01/01/2016,UK2"), 3, moved.arg(11).arg(QStringLiteral("2,5")), {}},
        {QStringLiteral("H,N"), QStringLiteral("1,,\"13\",15/04/2020,10.5"), 3,
         QStringLiteral("Field 2 (\"13\") is quoted: the file's fields are cut at every comma, unquoted."), {}},
        {QStringLiteral("H,N"), QStringLiteral("\"1,5\",,13,15/04/2020,10.5"), 3,
         QStringLiteral("Field 0 (\"1) is quoted: the file's fields are cut at every comma, unquoted."), {}},
        {QStringLiteral("\"HN1\",Hill Farm,2"), {}, 1,
         QStringLiteral("Field 0 (\"HN1\") is quoted: the file's fields are cut at every comma, unquoted."), {}},
        {QStringLiteral("HN1,Hill Farm,\"2\""), {}, 1,
         QStringLiteral("Field 2 (\"2\") is quoted: the file's fields are cut at every comma, unquoted."), {}},
        {QStringLiteral("HN1,Hill Farm, North,2"), {}, 1, herdName.arg(QStringLiteral("Hill Farm, North")), {}},
        {QStringLiteral("HN1,Hill Farm, North"), {}, 1, herdName.arg(QStringLiteral("Hill Farm, North")), {}},
        {QStringLiteral("HN1,Hill Farm,North,2,,,"), {}, 1, herdName.arg(QStringLiteral("Hill Farm,North")), {}},
        // A record: a date, a text, the last field typed with a comma.
        {QStringLiteral("H,N"), QStringLiteral("1,,55,02/05/2020, left"), 3, {}, QStringLiteral("02/05/2020, left") + loaded},
        {QStringLiteral("H,N"), QStringLiteral("1,,73,05/08/2020,Lame, left,Y,,"), 3, {}, QStringLiteral("Lame, left") + loaded},
        {QStringLiteral("H,N"), QStringLiteral("1,,96,01/09/2020,10/09/2020,UK500, left"), 3, {}, QStringLiteral("UK500, left") + loaded},
        {QStringLiteral("H,N"), QStringLiteral("1,,13,15/04/2020,10.5,11.25,0,21.75,S1, left,,3.95,3.21,4.6"), 3, {},
         QStringLiteral("S1, left") + loaded},
        {QStringLiteral("H,N"), animalLine({{0, "2"}, {8, "UK2"}, {20, "F, left"}}), 3,
         QStringLiteral("A record of type 11 has at most 22 fields; this one has 23."), {}},
        {QStringLiteral("H,N"), animalLine({{0, "2"}, {8, "UK2"}, {20, "F, left"}}) + QLatin1Char(','), 3,
         QStringLiteral("A record of type 11 has at most 22 fields; this one has 24."), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.header + QLatin1Char('|') + c.line).toStdString());
        QStringList lines{c.header, animalLine({{0, "1"}})};
        if (!c.line.isEmpty())
            lines << c.line;
        const QuarnelErrors errors = quarnel::check(lines, today());
        if (!c.fault.isEmpty()) {
            EXPECT_EQ(errors.keys(), QList<std::int32_t>{c.at});
            EXPECT_EQ(errors.value(c.at)[0], c.fault);
            EXPECT_EQ(errors.value(c.at)[1], QStringLiteral("The line reads: ") + lines.at(c.at - 1));
            EXPECT_EQ(readFault(lines), QStringLiteral("Line %1: %2 %3").arg(c.at).arg(c.fault, lines.at(c.at - 1)));
            continue;
        }
        EXPECT_TRUE(errors.isEmpty()) << errors.first()[0].toStdString();
        Read r;
        r.settings.today = today();
        r.read(lines);
        EXPECT_EQ(r.notes, (ReaderRejects{{c.at, lines.at(c.at - 1), c.note}}));
    }
}

// What the format passes over on purpose draws nothing: free text, a title or a footer, a line
// whose field 3 is no date, a herd header typed with blanks after its commas or naming no
// variant; nor does a text after an empty field that begins with a blank.
TEST(QuarnelHerdFile, LinesPassedOverByTheFormatDrawNothing)
{
    const struct {
        const char *header, *line;
    } cases[] = {
        {"HN1, Hill Farm, 2", "1,,55,02/05/2020"},
        {"HN1,Hill Farm,Dairy herd", "1,,55,02/05/2020"},
        {"HN1,Hill Farm", "Totals: 3 animals, 2 recordings, 15/04/2020"},
        {"Herd report, 2020", "End,,,,,"},
        {"H,N", "1,,5,13,a kind the reader does not read"},
        {"H,N", "1,,67,01/05/2020,,, cyst"},
        // A line typed with a blank after every comma: the blank is its writer's, not a comma typed
        // in a value, and one separator more at its end is padding as on any line.
        {"HN1, Hill Farm, Dairy herd", "1, , 55, 02/05/2020"},
        {"H,N", "1, , 73, 05/08/2020, Lame, Y"},
        {"H,N", "1, , 13, 15/04/2020, 10.5, 11.25, 0, 21.75, S1, , , 3.95, 3.21, 4.6, 150, "},
        // ... and with none after the comma before its kind, where its writer kept the kind apart.
        {"H,N", "1, ,13, 15/05/2020, 10.5, 11.25, 0, 0, S1, , , 3.95, 3.21, 4.95, 125"},
        // A blank beside the kind: the line reads as a record of that kind, so the kind is no half of
        // a value typed with its comma.
        {"H,N", "1,,13, 15/04/2020,10.5,11.25,0,21.75"},
        {"H,N", "1,,73, 05/08/2020,Lame,Y,,,,"},
        {"H,N", "1,Pen, 10001,21/06/2020"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const QStringList lines{QLatin1String(c.header), animalLine({{0, "1"}}), QLatin1String(c.line)};
        EXPECT_TRUE(quarnel::check(lines, today()).isEmpty()) << quarnel::check(lines, today()).first()[0].toStdString();
        Read r;
        r.settings.today = today();
        EXPECT_NO_THROW(r.read(lines));
        EXPECT_TRUE(r.notes.empty()) << r.notes.front().reason.toStdString();
    }
    EXPECT_EQ(quarnel::variant({QStringLiteral("HN1, Hill Farm, 2")}), 2);
}

// A short recording (line 3) is no fault: it reads as its padded copy.
TEST(QuarnelHerdFile, CheckListsBadDatesInTheErrorFile)
{
    const QuarnelErrors errors = quarnel::check(fixture("errors.csv"), today());
    ASSERT_EQ(errors.keys(), (QList<std::int32_t>{5, 7}));
    EXPECT_EQ(errors[5][0], QStringLiteral("The date '32/05/2020' of a record of type 90 is not a valid date."));
    EXPECT_EQ(errors[7][0], QStringLiteral("The date '31/02/2020' of a record of type 79 is not a valid date."));
    const QStringList fileLines = QString::fromUtf8(quarnel::errorFileText(errors)).split(QStringLiteral("\r\n"));
    ASSERT_EQ(fileLines.size(), 9) << "eight lines, each ended by CR LF";
    EXPECT_EQ(fileLines[0], QStringLiteral("Line: 5"));
    EXPECT_EQ(fileLines[2], QStringLiteral("The line reads: 101,,90,32/05/2020,Bulling"));
    EXPECT_EQ(fileLines[3], QString());
    EXPECT_EQ(fileLines[4], QStringLiteral("Line: 7"));
    EXPECT_EQ(fileLines[8], QString());

    EXPECT_TRUE(quarnel::check(fixture("mode1.csv"), today()).isEmpty());
    EXPECT_TRUE(quarnel::check(fixture("mode2.csv"), today()).isEmpty());
    EXPECT_EQ(quarnel::variant(fixture("mode1.csv")), 1);
    EXPECT_EQ(quarnel::variant(fixture("mode2.csv")), 2);
}

// Each field the reader keeps as a number, a date or a text, at the edges of what it can mean:
// the check lists the first bad value (mode 20), and modes 1 and 2 end the read naming the line.
// A line the read passes over with a note is never one the check refuses: a fostering that names
// no animal is passed over before its date is read, and the check reads none; one that names an
// animal neither the file nor the herd holds has its date read first, as the check reads it.
TEST(QuarnelHerdFile, AFosteringsDateIsReadWhereTheCheckReadsIt)
{
    const struct {
        const char *line;
        bool dateRead; // else passed over
    } cases[] = {
        {"1,,95,31/02/2020,fostered", false},
        {"1,,95,31/02/2020,fostered,UK999", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const QStringList lines{QStringLiteral("H,N"), animalLine({{0, "1"}}), QLatin1String(c.line)};
        EXPECT_EQ(quarnel::check(lines, today()).keys(), c.dateRead ? QList<std::int32_t>{3} : QList<std::int32_t>{});
        Read r;
        try {
            r.read(lines);
            EXPECT_FALSE(c.dateRead) << "the date was not read";
            ASSERT_EQ(r.notes.size(), 1u);
            EXPECT_EQ(r.notes.front().lineNumber, 3);
        } catch (const vb::VbError &error) {
            EXPECT_TRUE(c.dateRead) << error.description().toStdString();
            EXPECT_EQ(error.number(), 13);
        }
    }
}

TEST(QuarnelHerdFile, CheckAndReadHoldEachFieldToItsRange)
{
    const QString recording = QStringLiteral("1,,13,15/04/2020,%1,0,0,%2,S7,,,%3,3.2,4.6,%4");
    const auto rec = [&](const char *milk, const char *yield, const char *fat, const char *cells) {
        return recording.arg(QLatin1String(milk), QLatin1String(yield), QLatin1String(fat), QLatin1String(cells));
    };
    const QByteArray tooLong(256, 'x'), longest(255, 'x');
    const struct {
        QString line;  // after the animal line
        QString fault; // empty: none
    } cases[] = {
        {rec("200", "200", "9", "99999"), {}},
        {rec("0", "0", "0", "0"), {}},
        {rec("0", "0", "1.5", "0"), {}},
        {rec("200.01", "0", "4", "100"), "The value '200.01' of field 4 is not from 0 to 200."},
        {rec("-1", "0", "4", "100"), "The value '-1' of field 4 is not from 0 to 200."},
        {rec("1e300", "0", "4", "100"), "The value '1e300' of field 4 is not from 0 to 200."},
        {rec("10", "200.5", "4", "100"), "The value '200.5' of field 7 is not from 0 to 200."},
        {rec("10", "0", "9.01", "100"), "The value '9.01' of field 11 is not 0 (none) or from 1.5 to 9."},
        {rec("10", "0", "1.4", "100"), "The value '1.4' of field 11 is not 0 (none) or from 1.5 to 9."},
        {QStringLiteral("1,,13,15/04/2020,10,0,0,0,S7,,,4,6.1,4.6,100"), "The value '6.1' of field 12 is not 0 (none) or from 1.5 to 6."},
        {QStringLiteral("1,,13,15/04/2020,10,0,0,0,S7,,,4,3.2,2.9,100"), "The value '2.9' of field 13 is not 0 (none) or from 3 to 6."},
        {rec("10", "0", "4", "100000"), "The value '100000' of field 14 is not from 0 to 99999."},
        {rec("10", "0", "4", "2147483648"), "The value '2147483648' of field 14 is not from 0 to 99999."},
        {rec("10", "0", "4", "-2147483649"), "The value '-2147483649' of field 14 is not from 0 to 99999."},
        {QStringLiteral("1,,13,16/12/2026,10,0,0,0,S7,,,4,3.2,4.6,100"), "The date '16/12/2026' of field 3 is later than today."},
        {QStringLiteral("1,,13,15/12/2026,10,0,0,0,S7,,,4,3.2,4.6,100"), {}},
        {QStringLiteral("1,,79,01/01/9999,,,"), "The date '01/01/9999' of field 3 is later than today."},
        {QStringLiteral("1,,92,01/05/2020,,3000"), {}},
        {QStringLiteral("1,,92,01/05/2020,,3000.1"), "The value '3000.1' of field 5 is not from 0 to 3000."},
        {QStringLiteral("1,,93,01/05/2020,,10.1"), "The value '10.1' of field 5 is not from 0 to 10."},
        {QStringLiteral("1,,13,15/04/2020,10,0,0,0,") + QString::fromLatin1(longest) + QStringLiteral(",,,4,3.2,4.6,100"), {}},
        {QStringLiteral("1,,13,15/04/2020,10,0,0,0,") + QString::fromLatin1(tooLong) + QStringLiteral(",,,4,3.2,4.6,100"),
         "Field 8 is longer than 255 characters."},
        // A decimal comma cuts a value in two and reads each later field one place on.
        {QStringLiteral("1,,13,15/04/2020,10.5,11.25,0.8,23,4,S7,,,4,3.2,4.6,125"),
         "A record of type 13 has at most 15 fields; this one has 16: 23,4 reads as a number cut at a decimal comma."},
        {QStringLiteral("1,,13,15/04/2020,10,0,0,\"23,4\",,,4,3.2,4.6"),
         "Field 7 (\"23) is quoted: the file's fields are cut at every comma, unquoted."},
        {QStringLiteral("1,,13,15/04/2020,10.5,11.25,0.8,\"23,4\",S7,,,4,3.2,4.6,125"),
         "Field 7 (\"23) is quoted: the file's fields are cut at every comma, unquoted."},
        {QStringLiteral("1,,92,01/05/2020,,550,5"),
         "A record of type 92 has at most 6 fields; this one has 7: 550,5 reads as a number cut at a decimal comma."},
        {QStringLiteral("1,,93,01/05/2020,,3,25"),
         "A record of type 93 has at most 6 fields; this one has 7: 3,25 reads as a number cut at a decimal comma."},
        {QStringLiteral("1,,82,01/05/2020,Mart,850,00,F"),
         "A record of type 82 has at most 7 fields; this one has 8: 850,00 reads as a number cut at a decimal comma."},
        // Past the last field, a filled field counts on a line wider than the file's lines; empty
        // ones alone are no cut's second half, and the line holding in every column reads as padded.
        {QStringLiteral("1,,82,01/05/2020,Mart,,,,"), {}},
        {QStringLiteral("1,,82,01/05/2020,Mart,,,,x"), "A record of type 82 has at most 7 fields; this one has 9."},
        {QStringLiteral("1,,13,15/04/2020,10.5,11.25,0.8,23,S7,,,4,3.2,4.6,125,,x"),
         "A record of type 13 has at most 15 fields; this one has 17."},
        // A line of any length to its kind's last field reads as it stands: its sample id a number,
        // or an empty field after it.
        {QStringLiteral("1,,13,15/04/2020,10,5,11,25,0"), {}},
        {QStringLiteral("1,,13,15/04/2020,10,5,11.25,0,0,S7"), {}},
        {QStringLiteral("101,,13,15/04/2020,10.5,11.25,0,0,4711"), {}},
        {QStringLiteral("101,,13,15/04/2020,10.5,11.25,0,0,S1,"), {}},
        {QStringLiteral("1,,13,15/04/2020,0,0,0,25.4,SAMPLE7"), {}},                 // with its sample id
        {QStringLiteral("1,,13,15/04/2020,10.5,11.25,0,0,S7,,,3.95,3.2,4.6"), {}},  // no cell count
        {QStringLiteral("1,,13,15/04/2020,10.5,11,25,0"), {}},                      // 8 fields: read as given
        // An event line that leaves off its empty last fields reads as its padded copy; a bull run
        // whose date is no date is passed over (the read notes it).
        {QStringLiteral("1,,64,01/05/2020,,,,,,HO"), {}},
        {QStringLiteral("1,,96,01/03/2020,10/03/2020"), {}},
        {QStringLiteral("1,,96,01/03/2020,soon,UK500"), {}},
        {QStringLiteral("1,,96,31/02/2020,10/03/2020,UK500"), {}},
        // The quarters of kind 97 are whole numbers, as the event's quarter holds them.
        {QStringLiteral("1,,97,01/05/2020,SCC,120,85,300,40"), {}},
        {QStringLiteral("1,,97,01/05/2020,SCC,32767,-32768,0,0,,"), {}},
        {QStringLiteral("1,,97,01/05/2020,SCC,1.5,0,0,0,,"), {}},
        {QStringLiteral("1,,97,01/05/2020,CMT,1,0,2,3"), {}},
        {QStringLiteral("1,,76,01/05/2020,Mastitis,Y,,,Y,Y,7"), {}},
        {QStringLiteral("1,,66,01/05/2020,,45,positive"), {}},
        {QStringLiteral("1,,67,01/05/2020,,, cyst "), {}},
        {QStringLiteral("1,,73,01/05/2020,Lame,Y,,"), {}},
        {QStringLiteral("1,,97,01/05/2020,SCC,0,0,0,40000,,"), "The value '40000' of field 8 is not from -32768 to 32767."},
    };
    const auto fault = [](const QStringList &lines) {
        const QuarnelErrors errors = quarnel::check(lines, today());
        return errors.isEmpty() ? QString() : errors.first()[0];
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.left(80).toStdString());
        const QStringList lines{QStringLiteral("H,N"), animalLine({{0, "1"}}), c.line};
        EXPECT_EQ(fault(lines), c.fault);
        EXPECT_EQ(readFault(lines), c.fault.isEmpty() ? QString() : QStringLiteral("Line 3: ") + c.fault + QLatin1Char(' ') + c.line);
        // A line taken, ending with empty fields past its kind's last (a separator typed at its
        // end), is taken too: an empty field is no cut's second half.
        if (c.fault.isEmpty())
            for (const QString &ended : {c.line + QStringLiteral(","), c.line + QStringLiteral(",,,")}) {
                const QStringList endedLines{QStringLiteral("H,N"), animalLine({{0, "1"}}), ended};
                EXPECT_EQ(fault(endedLines), QString()) << ended.toStdString();
                EXPECT_EQ(readFault(endedLines), QString()) << ended.toStdString();
            }
    }
    // The lactation number the animal's age allows: born 1 January 2016, 4001 days old today, so at
    // most 13 (a first at one year, then one every 280 days); with no birth date at most 30.
    const struct {
        const char *lactation, *born;
        QString fault;
    } animals[] = {
        {"13", "01/01/2016", {}},
        {"14", "01/01/2016", "The value '14' of field 11 is not from 0 to 13."},
        {"-1", "01/01/2016", "The value '-1' of field 11 is not from 0 to 13."},
        {"99999999999", "01/01/2016", "The value '99999999999' of field 11 is not from 0 to 13."},
        {"30", "", {}},
        {"31", "", "The value '31' of field 11 is not from 0 to 30."},
        // A birth date that is no date is not known: the animal is read as born 1 June 1996.
        {"30", "Unknown", {}},
        {"30", "-", {}},
        {"30", "00/00/0000", {}},
        {"31", "31/02/2010", "The value '31' of field 11 is not from 0 to 30."},
        {"0", "16/12/2026", "The date '16/12/2026' of field 7 is later than today."},
        {"0", "12/31/2015", "The date '12/31/2015' of field 7 is not a valid date (day, month, year)."},
    };
    for (const auto &a : animals) {
        SCOPED_TRACE(a.lactation);
        const QString line = animalLine({{0, "1"}, {11, a.lactation}, {7, a.born}});
        EXPECT_EQ(fault({QStringLiteral("H,N"), line}), a.fault);
        EXPECT_EQ(readFault({QStringLiteral("H,N"), line}), a.fault.isEmpty() ? QString() : QStringLiteral("Line 2: ") + a.fault + QLatin1Char(' ') + line);
    }
    // Read held to today, a birth date that is none gives the default, 1 June 1996.
    for (const char *born : {"Unknown", "-", "00/00/0000", "31/02/2010"}) {
        Read r;
        r.settings.today = today();
        r.read({QStringLiteral("H,N"), animalLine({{0, "1"}, {7, born}})});
        EXPECT_EQ(r.animal().DOB.serial, day(1, 6, 1996)) << born;
        EXPECT_TRUE(r.animal().DOBDefault) << born;
    }
    const QString overlong = QStringLiteral("1,,13,15/04/2020,10") + QString(20000, QLatin1Char(','));
    const QuarnelErrors errors = quarnel::check(quarnel::lines((QStringLiteral("H,N\n") + overlong).toUtf8()), today());
    ASSERT_EQ(errors.keys(), (QList<std::int32_t>{1, 2}));
    EXPECT_TRUE(errors[1][0].startsWith(QStringLiteral("The file holds no animal record")));
    EXPECT_EQ(errors[2][0], QStringLiteral("the line is longer than 16384 characters"));
    EXPECT_EQ(errors[2][1].size(), QStringLiteral("The line reads: ").size() + 203);
}

// A file that holds no animal line is no herd file, whatever the reason: the check lists it on
// line 1 and modes 1 and 2, which are not checked, end the read.
TEST(QuarnelHerdFile, AFileWithNoAnimalIsRefused)
{
    const QString animal = animalLine({{0, "1"}});
    QString quoted = animal;
    quoted = QLatin1Char('"') + quoted.replace(QLatin1Char(','), QStringLiteral("\",\"")) + QLatin1Char('"');
    QString semicolons = animal;
    semicolons.replace(QLatin1Char(','), QLatin1Char(';'));
    const struct {
        const char *what;
        QByteArray bytes;
        QString reads;
        std::int32_t line = 1; // the line blamed
        QString lacks = QStringLiteral("it is empty, of another format, quoted, or not cut by commas");
    } cases[] = {
        {"empty", "", QStringLiteral("The file holds no line.")},
        {"a header alone", "H1,Farm,1\r\n", QStringLiteral("The line reads: H1,Farm,1")},
        {"every field quoted", ("\"H1\",\"Farm\"\r\n" + quoted).toUtf8(), QStringLiteral("The line reads: \"H1\",\"Farm\"")},
        {"';'-separated", ("H1;Farm\r\n" + semicolons).toUtf8(), QStringLiteral("The line reads: H1;Farm")},
        {"an ICBF file", "FIL,1.0,20240101\r\nMMR,1001,20230510,23.46,4.123,,,152.4\r\n",
         QStringLiteral("The line reads: FIL,1.0,20240101")},
        // The only animal line makes none: it is named with what it lacks.
        {"an animal line that stops before its ear tag", "H1,Farm,1\r\n1,,11,10/03/2020,Bella,,HO,01/03/2017\r\n",
         QStringLiteral("The line reads: 1,,11,10/03/2020,Bella,,HO,01/03/2017"), 2, QStringLiteral("field 8 gives no ear tag")},
        {"an animal line with no entry date", "H1,Farm,1\r\n1,,11,,Bella,,HO,01/03/2017,UK400,\r\n",
         QStringLiteral("The line reads: 1,,11,,Bella,,HO,01/03/2017,UK400,"), 2, QStringLiteral("field 3 gives no entry date")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList lines = quarnel::lines(c.bytes);
        const QuarnelErrors errors = quarnel::check(lines, today());
        ASSERT_EQ(errors.keys(), QList<std::int32_t>{c.line});
        EXPECT_EQ(errors[c.line][0],
                  QStringLiteral("The file holds no animal record (a line of type 11 with an entry date and an ear tag): ") +
                      c.lacks + QLatin1Char('.'));
        EXPECT_EQ(errors[c.line][1], c.reads);
        EXPECT_EQ(readFault(lines),
                  QStringLiteral("Line %1: %2 %3").arg(c.line).arg(errors[c.line][0], errors[c.line][1]));
    }
}

TEST(QuarnelHerdFile, ReadingReadsShortLinesAsPaddedAndEndsAtABadDateNamingTheLine)
{
    Read r;
    QStringList lines = fixture("errors.csv");
    lines.removeAt(6); // the bad dates
    lines.removeAt(4);
    r.read(lines);
    const veyanimals::CRecordings &recordings = r.animal().MilkRecordings;
    ASSERT_EQ(recordings.Recordings.count(), 2) << "the short recording is read as its padded copy";
    EXPECT_EQ(recordings.Recordings.Item(veyanimals::DayNumberKey(vb::Date{day(15, 4, 2020)})).Qty1, 10.5);
    EXPECT_TRUE(r.notes.empty());
    Read bad;
    try {
        bad.read(fixture("errors.csv"));
        ADD_FAILURE() << "a bad date raised nothing";
    } catch (const vb::VbError &error) {
        EXPECT_EQ(error.number(), 13);
        EXPECT_TRUE(error.description().startsWith(QStringLiteral("Line 5: '32/05/2020'"))) << error.description().toStdString();
    }
}

TEST(QuarnelHerdFile, AnimalLines)
{
    const struct {
        const char *enterprise;
        std::map<int, const char *> fields;
        const char *earTag, *sex, *moveKey;
        std::int32_t business;
        bool dobDefault;
        int width;
    } cases[] = {
        {"B1", {{8, "OTHER123"}, {20, "f"}}, "123", "C", "43900P", 0, false, 22},
        {"B1", {{8, "other123"}, {20, "H"}, {7, "soon"}}, "123", "H", "43900P", 0, true, 22},
        {"B1", {{20, "M"}, {18, "home bred"}}, "UK1", "B", "43900P", 77, false, 22},
        {"B1", {{7, "10/03/2020"}}, "UK1", "C", "43900B", 77, false, 18},
        {"B1", {}, "UK1", "C", "43900P", 0, false, 18},
        {"S1", {{20, "F"}}, "UK1", "L", "43900P", 0, false, 22},
        {"S1", {{20, "M"}}, "UK1", "M", "43900P", 0, false, 22},
        {"S1", {{20, "X"}}, "UK1", "E", "43900P", 0, false, 22},
        {"X1", {{20, "M"}}, "UK1", "", "43900P", 0, false, 22},
    };
    for (const auto &c : cases) {
        Read r;
        r.settings.enterprise = QLatin1String(c.enterprise);
        r.read({QStringLiteral("H,N"), animalLine(c.fields, c.width)});
        ASSERT_EQ(r.imported.count(), 1) << c.earTag;
        veyanimals::CLivestock &a = r.animal();
        EXPECT_EQ(a.EarTag(), QLatin1String(c.earTag));
        EXPECT_EQ(a.Sex, QLatin1String(c.sex)) << c.enterprise;
        EXPECT_EQ(a.DOBDefault, c.dobDefault);
        ASSERT_TRUE(a.Movements.Movements.Exists(QLatin1String(c.moveKey))) << c.moveKey;
        EXPECT_EQ(a.Movements.Movements.Item(QLatin1String(c.moveKey)).MoveSorDestNAID, c.business) << c.moveKey;
    }
}

TEST(QuarnelHerdFile, ParentsByPedigreeNumberAndMadeUpIdentities)
{
    Read r;
    r.settings.mode = 2;
    r.sires.insert(QStringLiteral("KNOWN"), {42, QStringLiteral("UK42")});
    r.read(fixture("mode2.csv") << animalLine({{8, "UK303"}, {13, "known"}}) << animalLine({{8, "UK304"}})
                                << animalLine({{8, "UK305"}, {15, "uk300"}}));
    const auto sireOf = [&](const char *tag) { return r.imported.Item(r.imported.GetMainID(QLatin1String(tag), {})).Sire(); };
    EXPECT_EQ(sireOf("UK300").EarTag(), QStringLiteral("QSIRE1"));
    EXPECT_EQ(sireOf("UK300").PedNo, QStringLiteral("PX1"));
    EXPECT_EQ(sireOf("UK301").EarTag(), QStringLiteral("QSIRE1")) << "the same unknown pedigree number, the same sire";
    EXPECT_EQ(sireOf("UK302").EarTag(), QStringLiteral("QSIRE2"));
    EXPECT_EQ(sireOf("UK303").EarTag(), QStringLiteral("UK42"));
    EXPECT_EQ(sireOf("UK303").LSIDNo, 42);
    EXPECT_TRUE(sireOf("UK304").Identifier.isEmpty()) << "no identity, no usable key: no sire";
    veyanimals::CLivestock &first = r.imported.Item(r.imported.GetMainID(QStringLiteral("UK300"), {}));
    EXPECT_EQ(first.GeneticDam().EarTag(), QStringLiteral("QDAM1"));
    EXPECT_EQ(first.SurrogateDam().PedNo, QStringLiteral("DX1"));
    EXPECT_EQ(first.GeneticDam().DOB.serial, day(1, 6, 1996));
    EXPECT_EQ(r.sires.value(QStringLiteral("PX2")).second, QStringLiteral("QSIRE2"));
    // A dam the file holds as an animal is named by the key her own line was filed under.
    const QString damKey = r.imported.Item(r.imported.GetMainID(QStringLiteral("UK305"), {})).GeneticDam().Identifier;
    EXPECT_EQ(&r.imported.Item(damKey), &first);

    Read one;
    one.read(fixture("mode1.csv"));
    veyanimals::CLivestock &daisy = one.imported.Item(one.imported.GetMainID(QStringLiteral("123"), {}));
    EXPECT_EQ(daisy.Sire().EarTag(), QStringLiteral("QSIRE1"));
    EXPECT_EQ(daisy.GeneticDam().EarTag(), QStringLiteral("UK77"));
    EXPECT_EQ(one.herd.HerdNumber, QStringLiteral("HN123"));
    EXPECT_EQ(one.herd.HerdName1, QStringLiteral("Hill Farm"));
}

TEST(QuarnelHerdFile, RecordingsFollowTheirAnimalLine)
{
    const QString recording = QStringLiteral("1,,13,15/04/2020,0,0,0,25.4,S7,,,3.951,3.2,4.6,125.4");
    const struct {
        std::int32_t mode;
        QStringList lines;
        int count;
        const char *sample;
    } cases[] = {
        {1, {recording, animalLine({})}, 0, ""},
        {1, {animalLine({}), animalLine({{8, ""}}), recording}, 0, ""},
        {1, {animalLine({}), recording}, 1, ""},
        {2, {animalLine({}), recording}, 1, "S7"},
    };
    for (const auto &c : cases) {
        Read r;
        r.settings.mode = c.mode;
        r.read(QStringList{QStringLiteral("H,N")} + c.lines);
        const veyanimals::CRecordings &recordings = r.animal().MilkRecordings;
        ASSERT_EQ(recordings.Recordings.count(), c.count);
        if (c.count == 0)
            continue;
        const veyanimals::CRecording &one = recordings.Recordings.Item(QStringLiteral("43936"));
        EXPECT_DOUBLE_EQ(one.Qty1, 25.4);
        EXPECT_DOUBLE_EQ(one.Fat, 3.95);
        EXPECT_EQ(one.CellCount, 125);
        EXPECT_EQ(one.SampleID, QLatin1String(c.sample));
    }
}

// The first line of the read that was neither kept, named in the notes, nor passed over by the
// format's rule (blank, no record, a kind the read takes nothing of); nothing when there is none.
std::optional<std::int32_t> unaccountedLine(const QStringList &lines, std::int32_t mode, bool recordingsLoad = false)
{
    Read r;
    r.settings.mode = mode;
    r.settings.recordingsLoad = recordingsLoad;
    LineAccount account(lines.size());
    r.settings.account = &account;
    r.read(lines);
    EXPECT_FALSE(account.markedOutside());
    return account.firstUnaccounted();
}

// Every line of a file read in modes 1 and 2, and in a recordings load, is kept (the header, an
// animal, a recording, move off or event the herd took), named (an animal line that makes no
// animal, and the lines that go with it), or passed over by rule.
TEST(QuarnelHerdFile, EveryLineIsKeptNamedOrPassedOverByRule)
{
    const QStringList lines = {QStringLiteral("H,N"),
                               QString(),
                               QStringLiteral("a line of no record"),
                               animalLine({}),
                               QStringLiteral("1,,13,15/04/2020,0,0,0,25.4,S7,,,3.951,3.2,4.6,125.4"),
                               QStringLiteral("1,,76,01/05/2020,Mastitis,Y,,,Y,Y,2"),
                               QStringLiteral("1,,92,02/05/2020,weighed,550"),
                               QStringLiteral("1,,12,02/05/2020,a kind of no record the read takes"),
                               QStringLiteral("1,,82,03/06/2020,MART,1200,sold"),
                               animalLine({{8, ""}}),
                               QStringLiteral("1,,13,15/04/2020,0,0,0,25.4,S7,,,3.951,3.2,4.6,125.4")};
    // A herd header that reads as an animal line making no animal: the lines after it go with it.
    const QStringList headerAnimal = {QStringLiteral("HN1,Hill,11,05/05/2018,B,,,,,HO"), QStringLiteral("1,,92,02/05/2020,weighed,550"),
                                      animalLine({}), QStringLiteral("1,,92,02/05/2020,weighed,550")};
    for (const std::int32_t mode : {1, 2})
        for (const bool recordingsLoad : {false, true}) {
            SCOPED_TRACE(mode * 10 + recordingsLoad);
            EXPECT_EQ(unaccountedLine(lines, mode, recordingsLoad), std::nullopt);
            EXPECT_EQ(unaccountedLine(headerAnimal, mode, recordingsLoad), std::nullopt);
        }
}

// Two lines of one animal and day are each kept or named: two medicines, a medicine and a service,
// two mastitis lines in two quarters, two weights, a test day twice; so is a recording or event
// line before the first animal line.
TEST(QuarnelHerdFile, TwoLinesOfOneDayAreEachKeptOrNamed)
{
    const QString animal = animalLine({});
    const struct {
        const char *name;
        QStringList lines;
    } cases[] = {
        {"two new medicines of one day",
         {animal, QStringLiteral("1,Penicillin,10001,10/04/2020,2"), QStringLiteral("1,Synulox,10002,10/04/2020,1")}},
        {"a medicine and a service by a new sire",
         {animal, QStringLiteral("1,Penicillin,10001,10/04/2020,2"), QStringLiteral("1,,64,10/04/2020,,,,,,BULL9,")}},
        {"two mastitis lines in two quarters",
         {animal, QStringLiteral("1,,76,10/04/2020,MASTITIS,Y,N,N,N,,2"), QStringLiteral("1,,76,10/04/2020,MASTITIS,N,Y,N,N,,3")}},
        {"two weights", {animal, QStringLiteral("1,,92,10/04/2020,weighed,550"), QStringLiteral("1,,92,10/04/2020,weighed,560")}},
        {"a test day twice",
         {animal, QStringLiteral("1,,13,15/04/2020,0,0,0,25.4,S7,,,3.951,3.2,4.6,125.4"),
          QStringLiteral("1,,13,15/04/2020,0,0,0,27.1,S8,,,3.9,3.2,4.6,150")}},
        {"a recording and an event before the first animal line",
         {QStringLiteral("1,,13,15/04/2020,0,0,0,25.4,S7,,,3.951,3.2,4.6,125.4"), QStringLiteral("1,,92,10/04/2020,weighed,550"),
          animal}},
    };
    for (const auto &c : cases)
        for (const std::int32_t mode : {1, 2}) {
            SCOPED_TRACE(std::string(c.name) + " in mode " + std::to_string(mode));
            EXPECT_EQ(unaccountedLine(QStringList{QStringLiteral("H,N")} + c.lines, mode), std::nullopt);
        }
}

TEST(QuarnelHerdFile, EventsByKind)
{
    const struct {
        const char *line;
        const char *code, *subType, *desc;
        std::int32_t days, addInfo, location;
        double quantity;
    } cases[] = {
        {"1,,76,01/05/2020,Mastitis,Y,,,Y,Y,7", "Z", "", "Mastitis", 1, 4, 1, 0},
        {"1,,76,01/05/2020,Mastitis,,,,,,-1", "Z", "", "Mastitis", 1, 0, 0, 0},
        {"1,,66,01/05/2020,,45,positive", "P", "+", "positive", 45, 0, 0, 0},
        {"1,,65,01/05/2020", "P", "-", "", 0, 0, 0, 0},
        {"1,,91,01/05/2020,scan,1", "N", "I", "scan", 1, 0, 0, 0},
        {"1,,91,01/05/2020,scan,x", "N", "-", "scan", 1, 0, 0, 0},
        {"1,,96,01/03/2020,10/03/2020,uk500,,", "R", "", "10/03/2020", 10, 0, 500, 0},
        {"1,,67,01/05/2020", "O", "", "BARREN ", 1, 0, 0, 0},
        {"1,,67,01/05/2020,,, cyst ", "O", "", "BARREN cyst", 1, 0, 0, 0},
        {"1,,92,01/05/2020,weighed,512.46", "V", "L", "weighed", 1, 0, 0, 512.5},
        {"1,,64,01/05/2020,,,,,,HO,", "UNSPECIFIED SIRE", "", "", 1, 0, 0, 1},
        // A line that leaves off its empty last fields reads as its padded copy.
        {"1,,76,01/05/2020,Mastitis,Y,,,,Y", "Z", "", "Mastitis", 1, 0, 1, 0},
        {"1,,76,01/05/2020,Mastitis", "Z", "", "Mastitis", 1, 0, 0, 0},
        {"1,,73,01/05/2020,Lame,Y,,", "L", "", "Lame", 1, 0, 0, 0},
        {"1,,92,01/05/2020,weighed", "V", "L", "weighed", 1, 0, 0, 0},
        {"1,,96,01/03/2020,10/03/2020,uk500", "R", "", "10/03/2020", 10, 0, 500, 0},
        {"1,,64,01/05/2020,,,,,,HO", "UNSPECIFIED SIRE", "", "", 1, 0, 0, 1},
        {"1,,64,01/05/2020", "UNSPECIFIED SIRE", "", "", 1, 0, 0, 1},
        {"1,,97,01/05/2020,SCC,120,85,300", "X", "", "SCC", 1, 0, 0, 0},
    };
    for (const auto &c : cases) {
        Read r;
        r.read({QStringLiteral("H,N"), animalLine({}), QLatin1String(c.line)});
        const auto &usages = r.animal().Usages.Usages;
        ASSERT_EQ(usages.count(), 1) << c.line;
        const veyanimals::CUsage &use = *usages.begin();
        EXPECT_EQ(use.DSIdentifier, QLatin1String(c.code)) << c.line;
        EXPECT_EQ(use.UseSubType, QLatin1String(c.subType)) << c.line;
        EXPECT_EQ(use.UseDesc, QLatin1String(c.desc)) << c.line;
        EXPECT_EQ(use.UseDays, c.days) << c.line;
        EXPECT_EQ(use.UseAddInfo1, c.addInfo) << c.line;
        EXPECT_EQ(use.UseDSLoc, c.location) << c.line;
        EXPECT_DOUBLE_EQ(use.UseQtyPerDay, c.quantity) << c.line;
        EXPECT_TRUE(r.stock.Exists(use.DSIdentifier)) << "pass 2 made the item: " << c.line;
    }
}

// Every event line adds its event, a second of one item on one day too, but a herd animal's event
// or calving the dataset holds already (the file read again) is not added twice.
TEST(QuarnelHerdFile, EveryEventLineAddsItsEventButWhatTheHerdHoldsAlready)
{
    Read r;
    veyanimals::CLivestock &herdCow = r.existing.Item(QStringLiteral("E|UK500"));
    // As the dataset holds what the file's first lines of the days give.
    herdCow.Usages.Create(vb::Date{day(1, 5, 2020)}, 8, QStringLiteral("Z"), {}, 9, {}, QStringLiteral("Mastitis"), 0, 2, {}, 0,
                          0, 1, 0, 1);
    herdCow.Calvings.Create(vb::Date{day(1, 1, 2020)}, 1, QStringLiteral("B"), {}, 10, {}, QStringLiteral("Easy"));
    r.read({QStringLiteral("H,N"), animalLine({{8, "UK500"}, {11, "1"}}),
            QStringLiteral("1,,76,01/05/2020,Mastitis,Y,,,,,2"), QStringLiteral("1,,76,01/05/2020,Mastitis,,Y,,,,3"),
            QStringLiteral("1,,76,02/05/2020,Mastitis,Y,,,,,2"), QStringLiteral("1,,76,02/05/2020,Mastitis,,Y,,,,3"),
            QStringLiteral("1,Penicillin,10001,02/05/2020,x"), QStringLiteral("1,Synulox,10002,02/05/2020,x"),
            QStringLiteral("1,,43,01/01/2020,calf,,,,,,,,Easy")});
    const veyanimals::CLivestock &cow = r.animal();
    QStringList events;
    for (const veyanimals::CUsage &use : cow.Usages.Usages)
        events << QStringLiteral("%1 %2 %3 %4").arg(use.FileLine).arg(use.DSIdentifier.text()).arg(use.UseQuarterFR).arg(use.UseID);
    // The herd's one event of 01/05 stands for the first line of that day; the second adds its own.
    EXPECT_EQ(events, (QStringList{QStringLiteral("0 Z 0 9"), QStringLiteral("4 Z 1 0"), QStringLiteral("5 Z 0 0"), QStringLiteral("6 Z 1 0"),
                                   QStringLiteral("7 Penicillin 0 0"), QStringLiteral("8 Synulox 0 0")}));
    EXPECT_EQ(cow.Calvings.Usages.count(), 1);
    EXPECT_TRUE(r.notes.empty());
}

// A line that meets a record the herd holds (cow UK600 of the fixture: weighed 550 and a mastitis
// on 10/04/2020, calved 01/01/2020 "Easy", a test day on 15/04/2020, sold 01/09/2020 for 1200
// "sold") is that record only where it gives its values: read again it adds nothing and says
// nothing; with another value an event is stored beside the held one, as every event line adds
// its own, a test day takes the line's values (the commit edits the one held), and a calving or a
// move off, which she has once, is named with what the herd holds, which stands. Each line counts
// kept only where what it gives is stored, else named with its note.
TEST(QuarnelHerdFile, ALineMeetingARecordTheHerdHoldsIsThatRecordOnlyWithItsValues)
{
    const QString herdCalving = QStringLiteral("the herd holds a calving of the animal on 01/01/2020 already ('Easy'), and a "
                                               "cow calves once a day: the calving the herd holds stands, and this line is "
                                               "not loaded");
    const QString herdSale = QStringLiteral("the herd holds the animal's move off the farm (type 82) on 01/09/2020 already, "
                                            "remark 'sold': the move the herd holds stands, and this line is not loaded");
    const struct {
        const char *what;
        QStringList lines; // from line 3, after her animal line
        QString stored;    // her events (line, code, quantity, FL quarter, id), test day, sale
        std::map<std::int32_t, QString> notes = {};
    } cases[] = {
        {"the weight given as 640", {QStringLiteral("1,,92,10/04/2020,weighed,640")},
         "0 V 550 0 21|0 Z 0 1 22|3 V 640 0 0|0 B 0 0 23|10.5 3.95 125|1200 sold"},
        // Each held record stands for the line that gives its values, wherever that line is.
        {"the weight given as 640, then every held line",
         {QStringLiteral("1,,92,10/04/2020,weighed,640"), QStringLiteral("1,,92,10/04/2020,weighed,550"),
          QStringLiteral("1,,76,10/04/2020,Mastitis,Y,,,,,2"), QStringLiteral("1,,43,01/01/2020,calf,,,,,,,,Easy"),
          QStringLiteral("1,,13,15/04/2020,10.5,11.25,0,,S1,,,3.95,3.21,4.6,125"), QStringLiteral("1,,82,01/09/2020,Meat Co,1200,sold")},
         "0 V 550 0 21|0 Z 0 1 22|3 V 640 0 0|0 B 0 0 23|10.5 3.95 125|1200 sold"},
        {"the mastitis in another quarter", {QStringLiteral("1,,76,10/04/2020,Mastitis,,Y,,,,2")},
         "0 V 550 0 21|0 Z 0 1 22|3 Z 0 0 0|0 B 0 0 23|10.5 3.95 125|1200 sold"},
        {"the calving with another description", {QStringLiteral("1,,43,01/01/2020,calf,,,,,,,,Hard")},
         "0 V 550 0 21|0 Z 0 1 22|0 B 0 0 23|10.5 3.95 125|1200 sold", {{3, herdCalving}}},
        {"the calving read again, then once more",
         {QStringLiteral("1,,43,01/01/2020,calf,,,,,,,,Easy"), QStringLiteral("1,,43,01/01/2020,calf,,,,,,,,Easy")},
         "0 V 550 0 21|0 Z 0 1 22|0 B 0 0 23|10.5 3.95 125|1200 sold",
         {{4, QStringLiteral("the animal calved on 01/01/2020 by line 3 already, and a cow calves once a day: the calving of "
                             "line 3 stands for both")}}},
        {"the test day with other values", {QStringLiteral("1,,13,15/04/2020,12,13,0,,S1,,,4.1,3.3,4.7,150")},
         "0 V 550 0 21|0 Z 0 1 22|0 B 0 0 23|12 4.1 150|1200 sold"},
        {"the sale with another remark", {QStringLiteral("1,,82,01/09/2020,Meat Co,1200,sold at mart")},
         "0 V 550 0 21|0 Z 0 1 22|0 B 0 0 23|10.5 3.95 125|1200 sold", {{3, herdSale}}},
    };
    for (const auto &c : cases)
        for (const std::int32_t mode : {1, 2}) {
            SCOPED_TRACE(std::string(c.what) + " in mode " + std::to_string(mode));
            const QStringList lines = QStringList{QStringLiteral("H,N"), animalLine({{8, "UK600"}, {11, "1"}})} + c.lines;
            Read r;
            r.settings.mode = mode;
            r.settings.today = today();
            LineAccount account(lines.size());
            r.settings.account = &account;
            r.read(lines);
            const veyanimals::CLivestock &cow = r.animal();
            QStringList stored;
            for (const veyanimals::CUsages *events : {&cow.Usages, &cow.Calvings})
                for (const veyanimals::CUsage &use : events->Usages)
                    stored << QStringLiteral("%1 %2 %3 %4 %5")
                                  .arg(use.FileLine)
                                  .arg(use.DSIdentifier.text())
                                  .arg(use.UseQtyPerDay)
                                  .arg(use.UseQuarterFL)
                                  .arg(use.UseID);
            const veyanimals::CRecording &day = cow.MilkRecordings.Recordings.Item(QStringLiteral("43936"));
            stored << QStringLiteral("%1 %2 %3").arg(day.Qty1).arg(day.Fat).arg(day.CellCount);
            const veyanimals::CMovement &sale = cow.Movements.Movements.Item(QStringLiteral("44075Y"));
            stored << QStringLiteral("%1 %2").arg(sale.MoveValue.toDouble()).arg(sale.MoveDesc);
            EXPECT_EQ(stored.join(QLatin1Char('|')), c.stored);
            ReaderRejects noted;
            for (const auto &[at, why] : c.notes)
                noted.push_back({at, lines.at(at - 1), why});
            EXPECT_EQ(r.notes, noted);
            for (std::int32_t at = 2; at <= lines.size(); ++at)
                EXPECT_EQ(account.fate(at), c.notes.count(at) ? LineAccount::Fate::Named : LineAccount::Fate::Kept) << at;
        }
}

// An animal line that names an animal of an earlier line again with other values is named, the
// first line's values standing whole (never a mix), and the lines after it read onto that animal;
// given again with the same values it is read as before. A line of a type the file has not (44)
// is named, as is every line of the file when the read ends.
TEST(QuarnelHerdFile, AnAnimalLineAgainWithOtherValuesAndALineOfNoTypeAreNamed)
{
    const QString daisy = QStringLiteral("101,,11,10/03/2020,Daisy,,HO,01/01/2016,UK1,P101,,2,HO,,,FR,,,Market,,F,");
    const QString rosie = QStringLiteral("101,,11,10/03/2020,Rosie,,JE,01/01/2016,UK1,P999,,2,HO,,,FR,,,Market,,F,");
    const QString weight = QStringLiteral("101,,92,10/04/2020,weighed,550");
    const struct {
        const char *what;
        QStringList lines; // from line 2
        QString stored;    // the animal's name, breed, pedigree number and events
        std::map<std::int32_t, QString> notes = {};
    } cases[] = {
        {"the same animal line twice", {daisy, daisy, weight}, "Daisy HO P101 1"},
        {"the animal line twice with other values", {daisy, weight, rosie, weight}, "Daisy HO P101 2",
         {{4, QStringLiteral("the line names the animal of line 2 again (UK1) with other values (field 4 gives 'Rosie', not "
                             "'Daisy'; field 6 gives 'JE', not 'HO'; field 9 gives 'P999', not 'P101'): the animal of line 2 "
                             "stands, and this line's values are not loaded; the lines after it are read onto that animal")}}},
        {"a line of a type the file has not", {daisy, QStringLiteral("101,,44,10/04/2020,something"), weight}, "Daisy HO P101 1",
         {{3, QStringLiteral("field 2 gives 44, no record type the file has: the line is passed over")}}},
        {"a line of type 12", {daisy, QStringLiteral("1,,12,02/05/2020,a kind the reader does not read")}, "Daisy HO P101 0",
         {{3, QStringLiteral("field 2 gives 12, no record type the file has: the line is passed over")}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList lines = QStringList{QStringLiteral("H,N")} + c.lines;
        Read r;
        r.settings.today = today();
        LineAccount account(lines.size());
        r.settings.account = &account;
        r.read(lines);
        ASSERT_EQ(r.imported.count(), 1);
        const veyanimals::CLivestock &cow = r.animal();
        EXPECT_EQ(QStringLiteral("%1 %2 %3 %4").arg(cow.PedName.text(), cow.Breed.text(), cow.PedNo.text()).arg(cow.Usages.Usages.count()),
                  c.stored);
        ReaderRejects noted;
        for (const auto &[at, why] : c.notes)
            noted.push_back({at, lines.at(at - 1), why});
        EXPECT_EQ(r.notes, noted);
        for (std::int32_t at = 1; at <= lines.size(); ++at)
            EXPECT_EQ(account.fate(at), c.notes.count(at) ? LineAccount::Fate::Named : LineAccount::Fate::Kept) << at;
    }
    // A read that ends names every line.
    const QStringList ended{QStringLiteral("H,N"), daisy, QStringLiteral("101,,92,10/04/2020,weighed,5000"), weight};
    Read r;
    r.settings.today = today();
    LineAccount account(ended.size());
    r.settings.account = &account;
    EXPECT_THROW(r.read(ended), vb::VbError);
    EXPECT_EQ(account.firstUnaccounted(), std::nullopt);
}

// A cell-count event's quarters are written whole: a fraction is rounded half away from zero, not
// refused, and a pair that joins to a fraction is two quarters, never a number cut.
TEST(QuarnelHerdFile, CellCountQuartersAreRoundedWhole)
{
    Read r;
    r.read({QStringLiteral("H,N"), animalLine({}), QStringLiteral("1,,97,01/05/2020,SCC,1.5,-2.5,120,85")});
    const auto &usages = r.animal().Usages.Usages;
    ASSERT_EQ(usages.count(), 1);
    const veyanimals::CUsage &use = *usages.begin();
    EXPECT_EQ(use.UseQuarterFL, 2);
    EXPECT_EQ(use.UseQuarterFR, -3);
    EXPECT_EQ(use.UseQuarterBL, 120);
    EXPECT_EQ(use.UseQuarterBR, 85);
    EXPECT_TRUE(r.notes.empty());
}

TEST(QuarnelHerdFile, StockItemsAndCalvingsBeforePurchase)
{
    Read r;
    r.read({QStringLiteral("H,N"), animalLine({{11, "3"}}),
            QStringLiteral("1,Foster,20001,01/04/2020,x"), QStringLiteral("1,foster,20001,02/04/2020,x"),
            QStringLiteral("1,,43,01/01/2020,calf,,,,,,,,Easy"), QStringLiteral("1,,43,02/01/2020,calf,,,,,,,"),
            QStringLiteral("1,,43,01/04/2020,calf,,,,,,,")});
    veyanimals::CLivestock &a = r.animal();
    EXPECT_EQ(r.stock.Item(QStringLiteral("XFOSTER")).DSGroupDescription, QStringLiteral("Livestock Actions"));
    EXPECT_EQ(r.stock.count(), 17) << "one item for both FOSTER lines";
    EXPECT_EQ(a.Usages.Usages.count(), 2);
    EXPECT_EQ(a.Calvings.Usages.count(), 3);
    EXPECT_EQ(a.LactNo, 1) << "two calvings before the purchase on 10/03/2020, one after";
    EXPECT_EQ(a.Calvings.Usages.begin()->UseDesc, QStringLiteral("Easy"));
}

TEST(QuarnelHerdFile, RecordingsLoadFindsAnimalsAndReadsRecordingsOnly)
{
    Read r;
    r.settings.recordingsLoad = true;
    r.settings.advancedMatching = true;
    r.read(fixture("mode1.csv"));
    EXPECT_TRUE(r.herd.HerdNumber.isEmpty());
    EXPECT_EQ(r.stock.count(), 16);
    veyanimals::CLivestock &daisy = r.imported.Item(r.imported.GetMainID(QStringLiteral("123"), {}));
    EXPECT_EQ(daisy.LactNo, 3);
    EXPECT_EQ(daisy.Movements.Movements.count(), 0);
    EXPECT_EQ(daisy.Usages.Usages.count() + daisy.Calvings.Usages.count(), 0);
    EXPECT_EQ(daisy.MilkRecordings.Recordings.count(), 1);
    EXPECT_TRUE(daisy.Sire().Identifier.isEmpty());
}

} // namespace

// A purchase price is kept to the penny; one beyond what money can hold reads as no price
// rather than stopping the read.
TEST(QuarnelHerdFile, PurchasePrices)
{
    const struct {
        const char *price;
        double value;
    } cases[] = {{"250.456", 250.46}, {"1e20", 0.0}, {"-1e20", 0.0}, {"x", 0.0}};
    for (const auto &c : cases) {
        Read r;
        r.read({QStringLiteral("H,N"), animalLine({{18, "Market"}, {19, c.price}}, 22)});
        ASSERT_EQ(r.imported.count(), 1) << c.price;
        const veyanimals::CMovement &move = r.animal().Movements.Movements.Item(QStringLiteral("43900P"));
        EXPECT_DOUBLE_EQ(move.MoveValue.toDouble(), c.value) << c.price;
    }
}

} // namespace quarnel_herd_file_tests
