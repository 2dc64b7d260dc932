// The ICBF herd file reader: the file version, dates and the check, then what the fixture herd
// becomes in the herd object model.
#include "import/readers/IcbfHerdFileReader.h"
#include "support/IcbfHerdFileFixture.h"
#include "support/TestSupport.h"
#include "vb/DateFunctions.h"
#include "veyanimals/CHerdDetails.h"
#include "veyanimals/HerdObjects.h"
#include "veylinks/CImportFileHandling.h"

#include <QDate>
#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>

// Everything of this file, apart from the other test sources compiled with it.
namespace icbf_herd_file_reader_tests {

namespace {

using import::readers::IcbfHerdFileReader;
using veyanimals::CLivestock;

QByteArray fixture()
{
    QFile file(testsupport::dataPath(QStringLiteral("readers/icbf_herd.csv")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

double day(int d, int m, int y)
{
    return vb::fromQDate(QDate(y, m, d)).serial;
}

double versionOf(const char *text)
{
    return IcbfHerdFileReader::fileVersion(IcbfHerdFileReader::records(QByteArray(text)));
}

TEST(IcbfHerdFile, FirstLineThatSettlesTheVersionWins)
{
    const QByteArray hrd12 = "HRD,1,,,,,,,,,,,Y\r";
    const struct {
        QByteArray text;
        double version;
    } cases[] = {
        {"FIL,1.2\r", 1.2},
        {"FIL,1.0\rAID,1\rBET,1,20200101,3\r", 1.2},
        {"fil,2\rBET,1\r", 2.0},
        {"FIL,1\rFIL,1.04\r", 1.0},
        {"FIL,x\r", 1.0},
        {hrd12, 1.2},
        {"HRD,1,,,,,,,,,,,Y,,, ,,,\rAID,1,T1,1,,F,,HO,,B,0,,,,,,,,\r", 1.2}, // a spreadsheet's padding
        {"HRD,1,,,,,,,,,,,Y,extra\r", 1.0},
        {"hrd,1,,,,,,,,,,\rblr,1\r", 1.2},
        {"AID,1\r", 1.0},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(versionOf(c.text.constData()), c.version) << c.text.constData();
}

TEST(IcbfHerdFile, FieldMapsOfTheImportFunctions)
{
    const veyanimals::cImport_Functions functions;
    const struct {
        const char *type;
        double version;
        const char *column;
        int position; // -1: not in the map
    } cases[] = {
        {"aid", 1.0, "RECORDID", 0},  {"MMR", 1.2, "RECORDID", 0},   {"AID", 1.0, "PEDIGREENAME", 18},
        {"HRD", 1.0, "HERDPLUS", -1}, {"HRD", 1.2, "HERDPLUS", 12},  {"HRD", 2.0, "HERDPLUS", 12},
        {"EMI", 1.2, "ANIMALTAG_D", 13}, {"XYZ", 1.2, "RECORDID", -1},
    };
    for (const auto &c : cases) {
        double version = c.version;
        const auto map = functions.SetICBFFieldMap(QLatin1String(c.type), version);
        EXPECT_EQ(map.value(QLatin1String(c.column), -1), c.position) << c.type << " " << c.column;
        EXPECT_DOUBLE_EQ(version, c.version) << "the version stays as given";
    }
}

TEST(IcbfHerdFile, DatesAreEightDigitsYearMonthDay)
{
    EXPECT_EQ(import::readers::icbfDate(QStringLiteral("20150321")), day(21, 3, 2015));
    for (const char *bad : {"20150231", "2015-03-21", "", "2015032", "2015O321"})
        EXPECT_FALSE(import::readers::icbfDate(QLatin1String(bad))) << bad;
}

// The day the checks take as today.
vb::Date today() { return vb::fromQDate(QDate(2026, 12, 15)); }

TEST(IcbfHerdFile, CheckRefusesLinesTooShortOrValuesOutOfRange)
{
    const QByteArray aid = "AID,1,T1,1,,F,,HO,,B,0,,,,,,,,\r"; // 19 fields
    const struct {
        QByteArray text;
        QString problem; // empty: the file may be read
    } cases[] = {
        {fixture(), {}},
        {"FIL,1.0\r\n\r\nAID,1,T1,,,F,,,\r\n", QStringLiteral("Line 3: AID record has 9 fields, 19 needed")},
        {"FIL,1.2\rHRD,1,,,,,,,,,\r", QStringLiteral("Line 2: HRD record has 11 fields, 12 needed")},
        {aid + "LAC,1,20200101,9e9,\r", {}}, // any number is a calving difficulty ("ICBF Event")
        {"FIL,1.0\rBLR,1\r", QStringLiteral("Line 2: BLR record has 2 fields, 4 needed")},
        {"XYZ,1\rBLR,1\r", QStringLiteral("Line 2: BLR record has 2 fields, 4 needed")},
        {"FIL,1.1\rBLR,1\r" + aid, {}}, // below 1.2 no pass reads it
        // A version typed with a decimal comma reads as its whole part, whose maps read fewer
        // records; one whose join is the same version reads as it.
        {"FIL,1,2,20240101\r" + aid,
         QStringLiteral("Line 1: FIL record has a VERSION typed 1,2: read as its commas split it the file is of version "
                        "1.0, not 1.2; write the version with a decimal point")},
        {"FIL,1,2\r" + aid,
         QStringLiteral("Line 1: FIL record has a VERSION typed 1,2: read as its commas split it the file is of version "
                        "1.0, not 1.2; write the version with a decimal point")},
        {"FIL,1,0,20240101\r" + aid, {}},
        {"FIL,1,20240101\r" + aid, {}},
        {"", QStringLiteral("The file holds no ICBF records.")},
        // A decimal comma, quoted or not, and a date in another order.
        {"MMR,1001,20230510,23,46,4.123,,,152\r",
         QStringLiteral("Line 1: MMR record has 9 fields, at most 8: 23,46 reads as a number cut at a decimal comma")},
        {"MMR,1001,20230510,\"23,46\",4.123,,,152\r",
         QStringLiteral("Line 1: MMR record has field 4 (\"23) quoted; an ICBF file's fields are cut at every comma, unquoted")},
        {"MMR,1001,20230510,\"23.46\",4.123,,,152\r", QStringLiteral("Line 1: MMR record has a YIELD of \"23.46\", not a number")},
        {"AWT,1002,20200601,250,A,X\r", QStringLiteral("Line 1: AWT record has 6 fields, at most 5")},
        {"MMR,1001,05/10/2023,23.46,4.123,,,152\r",
         QStringLiteral("Line 1: MMR record has a RECDATE of 05/10/2023, not a date of eight digits, year, month, day")},
        {"MMR,1001,20231305,23.46,4.123,,,152\r",
         QStringLiteral("Line 1: MMR record has a RECDATE of 20231305, not a date of eight digits, year, month, day")},
        {"FIL,1.0,20240101\rHRD,IE1,O,N,V,T,C,C,P,F,M,E,X\r" + aid, {}}, // a 1.0 header may carry the 1.2 column
        // A text typed with its comma moves the herd's name and address a column on, within the
        // count the header record may have; a line padding every cell with blanks is no such one.
        {"FIL,1.0,20240101\rHRD,IE1,O,Hill Farm, Ballyx,T,C,C,P,F,M,E\r" + aid,
         QStringLiteral("Line 2: Hill Farm, Ballyx reads as one value holding a comma; an ICBF file's fields are cut at every "
                        "comma, which moves every value after it")},
        {"FIL, 1.0, 20240101\rHRD, IE1, O, N, V, T, C, C, P, F, M, E\r" + aid, {}},
        // Typed with more blanks round its comma, the text is the same; the record type is no
        // text, so a file line without its date padded with blanks is no such line either.
        {"FIL,1.0,20240101\rHRD,IE1,O,Hill Farm,  Ballyx,T,C,C,P,F,M,E\r" + aid,
         QStringLiteral("Line 2: Hill Farm, Ballyx reads as one value holding a comma; an ICBF file's fields are cut at every "
                        "comma, which moves every value after it")},
        {"FIL,1.0,20240101\rHRD,IE1,O,Hill Farm , Ballyx,T,C,C,P,F,M,E\r" + aid,
         QStringLiteral("Line 2: Hill Farm, Ballyx reads as one value holding a comma; an ICBF file's fields are cut at every "
                        "comma, which moves every value after it")},
        {"FIL, 1.2\r" + aid, {}},
        {"FIL, 1.2,\rAID, 1, T1, 1, , F, , HO, , B, 0, , , , , , , ,\r", {}},
        {"FIL,1.0,20240101\rHRD,IE1,O,N,V,T,C,C,P,F,M,E,X,Y\r", QStringLiteral("Line 2: HRD record has 14 fields, at most 12")},
        {"MMR,1,20200101,1,1,1,1,1\r" + QByteArray(20000, ',') + "\r",
         QStringLiteral("Line 2: the line is longer than 16384 characters")},
        // A spreadsheet's padding, every line to one width (past the widest record too), moves no
        // value; a filled field past the last column still does. An empty one on a line of another
        // width is no half of a cut: the line reads as its padded copy where its columns hold it.
        {"AID,1,T1,1,,F,,HO,,B,0,,,,,,,,,\r", {}},
        {"FIL,1.0,20240101,,,,,,,,,,,,,,,,\rHRD,IE1,O,N,V,T,C,C,P,F,M,E, , ,,,,,\rAID,1,T1,1,,F,,HO,,B,0,,,,,,,,\r"
         "MMR,1,20200101,23.4,4.1,,,152,,,,,,,,,,,\r",
         {}},
        {"AID,1,T1,1,,F,,HO,,B,0,,,,,,,,,,x\r", QStringLiteral("Line 1: AID record has 21 fields, at most 19")},
        {aid + "MMR,1,20200101,23.4,4.1,,,152,\r", {}},
        {aid + "LAC,1001,20210301,2,\r", {}},
        {"AID,1,T1,1,,F,,HO,,B,0,,,,,,,,,\rMMR,1,20200101,23.4,4,1,,,,,,,,,,,,,,,\rMMR,1,20200102,23.4,4.1,,,152,,,,,,,,,,,,\r",
         QStringLiteral("Line 2: MMR record has 21 fields, at most 8: 4,1 reads as a number cut at a decimal comma")},
        // Headers alone read nothing.
        {"FIL,1.2\rHRD,IE1,O,N,V,T,C,C,P,F,M,E,X\r", QStringLiteral("The file holds no animal (AID) record.")},
        // One tag on two animal numbers would be one animal: neither is read.
        {aid + "AID,2,t 1,1,,F,,HO,,B,0,,,,,,,,\r",
         QStringLiteral("Line 2: AID record gives ear tag T1 to animal 2, which line 1 gives to animal 1")},
        {"AID,1,P1,5,J7,F,,HO,,B,0,,,,,,,,\rAID,2,P2,5,j7,F,,HO,,B,0,,,,,,,,\r",
         QStringLiteral("Line 2: AID record gives jumbo tag J7 to animal 2, which line 1 gives to animal 1")},
        {aid + aid + "AID,2,P1,5,,F,,HO,,B,0,,,,,,,,\rAID,3,P1,5,,F,,HO,,B,0,,,,,,,,\r", {}},
        // Two tags on one animal number would be two animals, the later records finding the last.
        {aid + "AID,1,T2,1,,F,,HO,,B,0,,,,,,,,\r",
         QStringLiteral("Line 2: AID record gives animal 1 ear tag T2, where line 1 gives it ear tag T1")},
        {aid + "AID,1,P1,5,J7,F,,HO,,B,0,,,,,,,,\r",
         QStringLiteral("Line 2: AID record gives animal 1 jumbo tag J7, where line 1 gives it ear tag T1")},
        {aid + "AID,1,t 1,1,,F,,HO,,B,0,,,,,,,,\rAID,1,,,,F,,HO,,B,0,,,,,,,,\r", {}}, // the same tag; none
        // No tag but a pedigree number: the same animal, given a number the first record has not.
        {aid + "AID,1,t 1,1,,F,,HO,,B,0,,,,,,,,\rAID,1,P1,5,,F,,HO,,B,0,,,,,,,,\r",
         QStringLiteral("Line 3: AID record names the animal of line 1 again (1) with other values: an animal has one "
                        "record")},
        // One record an animal: a second giving other values would mix the two (a breed and name
        // of one, a pedigree number of the other). The same record again reads as the first.
        {aid + "AID,1,T1,1,,F,,JE,,B,0,,,,,,HB2,,Rosie\r",
         QStringLiteral("Line 2: AID record names the animal of line 1 again (1) with other values: an animal has one "
                        "record")},
        {"AID,7,,,,F,,HO,,B,0,,,,,,,,Daisy\rAID,7,,,,F,,HO,,B,0,,,,,,,,Rosie\r",
         QStringLiteral("Line 2: AID record names the animal of line 1 again (7) with other values: an animal has one "
                        "record")},
        {"AID,7,,,,F,,HO,,B,0,,,,,,,,Daisy\rAID,7,,,,F,,HO,,B,0,,,,,,,,Daisy\r", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IcbfHerdFileReader::check(c.text, today()).value_or(QString()), c.problem) << c.text.left(80).constData();
}

// A number typed with a decimal comma (4,71 for 4.71) is cut in two and moves every later field
// one column on; with the cell count empty the line is one empty field longer. The file is
// refused naming the number as typed, as written and padded by a spreadsheet, which reads as
// the file.
TEST(IcbfHerdFile, ANumberCutAtADecimalCommaRefusesTheFile)
{
    const QByteArray aid = "AID,1,T1,1,,F,,HO,,B,0,,,,,,,,";
    const QByteArray good = "MMR,1,20200101,23.4,4.12,3.31,4.71,";
    const struct {
        const char *given, *typed;
    } numbers[] = {{"23.4", "23,4"}, {"4.12", "4,12"}, {"3.31", "3,31"}, {"4.71", "4,71"}};
    const auto file = [&](const QByteArray &mmr, qsizetype width) {
        QByteArray text;
        for (const QByteArray &line : {aid, mmr, QByteArray("MMR,1,20200201,21.5,4.2,3.3,4.7,98")})
            text += line + QByteArray(std::max<qsizetype>(width - line.count(',') - 1, 0), ',') + "\r\n";
        return text;
    };
    for (const qsizetype width : {0, 19}) {
        SCOPED_TRACE(width);
        EXPECT_EQ(IcbfHerdFileReader::check(file(good, width), today()), std::nullopt);
        for (const auto &n : numbers) {
            QByteArray cut = good;
            cut.replace(n.given, n.typed);
            const QByteArray text = file(good, width).replace(good, cut);
            EXPECT_EQ(IcbfHerdFileReader::check(text, today()).value_or(QString()),
                      QStringLiteral("Line 2: MMR record has %1 fields, at most 8: %2 reads as a number cut at a decimal "
                                     "comma")
                          .arg(std::max<qsizetype>(width, 8) + 1)
                          .arg(QLatin1String(n.typed)))
                << text.constData();
        }
    }
}

// A number typed with a decimal comma is judged by what each column may hold. The file's valid
// forms load with no note: a whole score beside one written with a point, the read's own edge
// forms, a lactose and a cell count written whole at the record's length, each line padded to
// the widest or past it (a spreadsheet's used range), or ended with a comma. A value its column
// cannot hold refuses the file naming the number as typed, and so does a line too long; where
// the line reads as split in every column but also as joined (a grade, which is free text, after
// a whole weight; a line whose padding hides its count) it is loaded with a note. A file of
// quoted cells is refused saying so.
TEST(IcbfHerdFile, ANumberADecimalCommaMayHaveCutIsJudgedByWhatItsColumnsHold)
{
    const QByteArray aid = "AID,1,T1,1,,F,20180101,HO,,B,2,,,,,,,,";
    // A whole number followed by digits that no decimal comma cut, where the line's count shows it.
    const QList<QByteArray> whole = {"CLS,1,20230401,2.5,3", "CLS,1,20230402,2,3", "MMR,1,20230511,23.4,3.95,3.3,4,7"};
    const QList<QByteArray> plain = {aid,
                                     "CLS,1,20230403,0,2.5",
                                     "CLS,1,20230404,0.04,",
                                     "MMR,1,20230510,23.46,4.123,,,152.4",
                                     "LAC,1,20210301,3,20211201",
                                     "LAC,1,20220301,x,",
                                     "AWT,1,20230601,550.5,",
                                     "AWT,1,20230602,320,R=3"};
    // The lines, each padded to width (the commas a spreadsheet adds) or ended with end.
    const auto file = [](QList<QByteArray> lines, qsizetype width = 0, const QByteArray &end = "") {
        QByteArray text;
        for (const QByteArray &line : lines)
            text += line + end + QByteArray(std::max<qsizetype>(width - line.count(',') - 1, 0), ',') + "\r\n";
        return text;
    };
    const auto quoted = [](const QByteArray &line) { return '"' + QByteArray(line).replace(",", "\",\"") + '"'; };
    const QString cut = QStringLiteral(" reads as a number cut at a decimal comma");
    const QString loaded = cut + QStringLiteral("; the line is loaded as its commas split it");
    const struct {
        const char *name;
        QByteArray text;
        QString refusal;
        QStringList notes; // "line: note"
    } cases[] = {
        {"the valid lines", file(plain + whole), {}, {}},
        {"padded to the widest line", file(plain, 19), {}, {}},
        {"padded past it", file(plain, 23), {}, {}},
        {"a comma ending every line", file(plain + whole, 0, ","), {}, {}},
        {"every cell quoted", file({quoted(aid), quoted(plain.at(1))}),
         QStringLiteral("Line 1: the cells are quoted (\"AID\",\"1\",\"T1\"), as a spreadsheet saves a file with every cell "
                        "between quotes; an ICBF file has no quotes: save it again without them"),
         {}},
        // A grade is free text: 550 and 5 read as one weight of a line leaving its grade off.
        {"a whole weight and digits alone in its grade", file({aid, "AWT,1,20230601,550,5"}), {},
         {QStringLiteral("2: 550,5") + loaded}},
        {"a whole weight and a grade, padded", file({aid, "AWT,1,20230601,512,5"}, 23), {},
         {QStringLiteral("2: 512,5") + loaded}},
        {"a whole score and digits, padded", file({aid, "CLS,1,20230402,2,5"}, 23), {}, {QStringLiteral("2: 2,5") + loaded}},
        // A file writes a value of none as 0, never 000: a whole value then zeros alone, where the
        // count cannot tell, is named, a date as a value typed with its comma.
        {"a date typed with a comma before zeros, padded", file({aid, "AWT,1,20230601,000,250,"}, 23), {},
         {QStringLiteral("2: 20230601,000 reads as one value typed with its comma; the line is loaded as its commas split it")}},
        {"a lactation typed 2,000, padded", file({aid, "AID,2,T2,1,,F,20180101,HO,,B,2,000,,,,,,,"}, 23), {},
         {QStringLiteral("2: 2,000") + loaded}},
        {"a value its column cannot hold", file({aid, "MMR,1,20230810,22.5,3,95,3.3,"}),
         QStringLiteral("Line 2: MMR record has a PROTEIN of 95, not 0 (none) or from 1.5 to 6: 3,95") + cut, {}},
        {"a date its column cannot hold", file({aid, "LAC,1,20210301,2,5"}),
         QStringLiteral("Line 2: LAC record has a DRIEDDATE of 5, not a date of eight digits, year, month, day: 2,5") + cut, {}},
        {"no number cut before an animal number", file({aid, "MMR,1,5,22.5,3.9,3.3,4.7,"}),
         QStringLiteral("Line 2: MMR record has a RECDATE of 5, not a date of eight digits, year, month, day"), {}},
        {"a line too long", file({aid, "MMR,1,20230510,23,46,4.123,,,152"}),
         QStringLiteral("Line 2: MMR record has 9 fields, at most 8: 23,46") + cut, {}},
        {"a line too long, padded", file({aid, "MMR,1,20230510,23,46,4.123,,,152"}, 23),
         QStringLiteral("Line 2: MMR record has 9 fields, at most 8: 23,46") + cut, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        import::readers::ReaderRejects notes;
        EXPECT_EQ(IcbfHerdFileReader::check(c.text, today(), nullptr, &notes).value_or(QString()), c.refusal)
            << c.text.constData();
        QStringList noted;
        for (const import::readers::ReaderReject &note : notes)
            noted << QString::number(note.lineNumber) + QStringLiteral(": ") + note.reason;
        EXPECT_EQ(noted, c.notes);
    }
}

// A comma typed into a number of any record type, a decimal comma (23,46) or a thousands comma in
// an animal number (1,001), moves every later value a column on. Where the line's count cannot
// tell (a spreadsheet padded every line, every line ends with a separator, or the cut pushed only
// an empty last field past the type's count, as a hand edit ending one line with a separator
// would), the line is still never read shifted in silence: a value left where its column never
// holds it refuses the file, and a line whose columns all hold the split reading is noted.
TEST(IcbfHerdFile, ACommaTypedInANumberOfAnyRecordIsNamed)
{
    const QList<QByteArray> herd = {"FIL,1.2", "AID,1001,IE1001,1,12,F,20180301,HO,,B,3,,,,,,HB1,,Daisy",
                                    "AID,1003,PED77,5,14,F,20200101,LM,,RO,0,,20200601,,,,HB9,,"};
    const struct {
        const char *name;
        QByteArray line; // the record as typed, the file's fourth line
        const char *typed;
        bool noted;      // loaded with a note in every shape, not refused
    } cases[] = {
        {"an animal number", "AID,1,001,IE1002,1,13,F,20180301,HO,,B,3,,,,,,HB2,,Rose", "1,001", false},
        // Split, the lactation 0 leaves 5 in the type, whose codes are letters, and moves the
        // arrival to the departure; joined it is no lactation at all.
        {"a lactation before empty columns", "AID,1002,IE1002,1,13,F,20190301,LM,,RO,0,5,,20200601,,,,HB2,,", "0,5", true},
        {"a lactation before filled columns", "AID,1002,IE1002,1,13,F,20180301,HO,,B,3,5,,,,,,HB2,,Rose", "3,5", false},
        {"a sire's subject", "SIR,1,001,DE555,,,20100101,HBS,,Big Bull,HO,,DE", "1,001", false},
        // No column of a pedigree line without a birth date tells the shift: an animal number is
        // a whole number, so 1 and 001 read as a number with a thousands comma.
        {"a dam's subject", "DAM,1,001,IE900,,,20120101,,,Old Cow,HO,,", "1,001", true},
        {"an ancestor's subject", "ADS,1,001,IE800,,,,,,Grand Sire,HO,,", "1,001", true},
        {"a service's subject", "AIS,1,001,20230520,T1,,,,AI1,,BOLT,HO,,", "1,001", false},
        {"an implant's subject", "EMI,1,001,20230901,ES1,,,,,,,,,,ED1,,,,,,,,,", "1,001", false},
        {"a recording's subject", "MMR,1,001,20230510,23.46,4.123,,,152", "1,001", false},
        {"a yield", "MMR,1001,20230510,23,46,4.123,,,", "23,46", false},
        {"a fat", "MMR,1001,20230510,23.46,4,123,,,", "4,123", false},
        {"a cell count, last", "MMR,1001,20230510,23.46,4.123,,,152,4", "152,4", false},
        {"a calving difficulty", "LAC,1001,20230301,3,5,", "3,5", false},
        {"a locomotion score", "CLS,1001,20230401,2,5,", "2,5", false},
        {"a condition score", "PDS,1001,20230401,2,3,26", "3,26", false},
        {"a carcass weight", "BET,1001,20210610,321,5", "321,5", false},
        {"a locomotion, last", "BLR,1001,20230401,2,5", "2,5", false},
        {"a weight", "AWT,1001,20200601,250,5,", "250,5", false},
        {"a flush's subject", "EMF,1,001,20230801", "1,001", false},
    };
    // The lines as typed, each padded to a width or ended with a separator.
    const auto file = [&](const QByteArray &typed, qsizetype width, const char *end) {
        QByteArray text;
        for (const QByteArray &line : herd + QList<QByteArray>{typed})
            text += line + QByteArray(std::max<qsizetype>(width - line.count(',') - 1, 0), ',') + end + "\r\n";
        return text;
    };
    const struct {
        const char *name;
        qsizetype width;
        const char *end;
    } shapes[] = {{"as typed", 0, ""}, {"padded to a width", 24, ""}, {"every line ending with a separator", 0, ","}};
    for (const auto &shape : shapes) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(shape.name) + ": " + c.name);
            const QByteArray text = file(c.line, shape.width, shape.end);
            import::readers::ReaderRejects notes;
            const QString refusal = IcbfHerdFileReader::check(text, today(), nullptr, &notes).value_or(QString());
            const QString type = QString::fromLatin1(c.line.left(3));
            if (refusal.isEmpty()) {
                // A padded file's count hides every cut: a line both readings hold is noted there.
                EXPECT_TRUE(c.noted || shape.width > 0) << "loaded, where it is refused as typed";
                ASSERT_EQ(notes.size(), 1u);
                EXPECT_EQ(notes.front().lineNumber, 4);
                EXPECT_TRUE(notes.front().reason.startsWith(QLatin1String(c.typed) + QStringLiteral(" reads as a number ")))
                    << notes.front().reason.toStdString();
            } else {
                EXPECT_FALSE(c.noted) << refusal.toStdString();
                EXPECT_TRUE(refusal.startsWith(QStringLiteral("Line 4: ") + type + QStringLiteral(" record has ")))
                    << refusal.toStdString();
                EXPECT_TRUE(notes.empty());
            }
        }
    }
}

// Each field that the read keeps as a number or a date, and each text, at the edges of what it
// can mean: the last good value passes, the first bad one refuses the file naming the line.
TEST(IcbfHerdFile, CheckHoldsEachFieldToItsRange)
{
    const QString tooLong(256, QLatin1Char('x'));
    const QString longest(255, QLatin1Char('x'));
    // The herd's second animal: a second record of the first would name it again.
    const auto aid = [](const QString &lactation, const QString &born) {
        return QStringLiteral("AID,2,T2,1,,F,%2,HO,,B,%1,,,,,,,,").arg(lactation, born);
    };
    const auto mmr = [](const char *yield, const char *fat, const char *cells) {
        return QStringLiteral("MMR,1,20200101,%1,%2,3.2,4.6,%3").arg(QLatin1String(yield), QLatin1String(fat),
                                                                      QLatin1String(cells));
    };
    const struct {
        QString line;
        QString problem; // after "Line 1: "; empty: the file may be read
    } cases[] = {
        {mmr("200", "9", "99999"), {}},
        {mmr("200", "1.5", "99999"), {}},
        {mmr("0", "0", "0"), {}},
        {mmr("200.1", "4", "100"), "MMR record has a YIELD of 200.1, not from 0 to 200"},
        {mmr("-0.1", "4", "100"), "MMR record has a YIELD of -0.1, not from 0 to 200"},
        {mmr("1e300", "4", "100"), "MMR record has a YIELD of 1e300, not from 0 to 200"},
        {mmr("1e30", "4", "100"), "MMR record has a YIELD of 1e30, not from 0 to 200"},
        {mmr("20", "9.01", "100"), "MMR record has a FAT of 9.01, not 0 (none) or from 1.5 to 9"},
        {mmr("20", "1.49", "100"), "MMR record has a FAT of 1.49, not 0 (none) or from 1.5 to 9"},
        {mmr("20", "-1", "100"), "MMR record has a FAT of -1, not 0 (none) or from 1.5 to 9"},
        {mmr("20", "4", "99999.5"), "MMR record has a SCC of 99999.5, not from 0 to 99999"},
        {mmr("20", "4", "2147483520"), "MMR record has a SCC of 2147483520, not from 0 to 99999"},
        {mmr("20", "4", "2147483647"), "MMR record has a SCC of 2147483647, not from 0 to 99999"},
        {mmr("20", "4", "-2147483648"), "MMR record has a SCC of -2147483648, not from 0 to 99999"},
        {mmr("20", "4", "x"), "MMR record has a SCC of x, not a number"}, // never read as none
        // Born 1 January 2018: 3270 days old today, so at most 11 lactations (a first at one year, then
        // one every 280 days).
        {aid("11", "20180101"), {}},
        {aid("12", "20180101"), "AID record has a LACTATION of 12, not from 0 to 11"},
        {aid("40", "20180101"), "AID record has a LACTATION of 40, not from 0 to 11"},
        {aid("-1", "20180101"), "AID record has a LACTATION of -1, not from 0 to 11"},
        {aid("2.5", "20180101"), "AID record has a LACTATION of 2.5, not a whole number"},
        {aid("2.0", "20180101"), {}},
        {aid("1", "20251216"), "AID record has a LACTATION of 1, not from 0 to 0"},
        {aid("30", ""), {}},
        {aid("31", ""), "AID record has a LACTATION of 31, not from 0 to 30"},
        {aid("2147483648", ""), "AID record has a LACTATION of 2147483648, not from 0 to 30"},
        {aid("0", "20261215"), {}},
        {aid("0", "20261216"), "AID record has a BIRTHDATE of 20261216, which is later than today"},
        {aid("0", "99991231"), "AID record has a BIRTHDATE of 99991231, which is later than today"},
        {"MMR,1,22000101,20,4,3,4,100", "MMR record has a RECDATE of 22000101, which is later than today"},
        {"LAC,1,20200101,2,20261216", "LAC record has a DRIEDDATE of 20261216, which is later than today"},
        {"AWT,1,20200101,3000,", {}},
        {"AWT,1,20200101,3000.5,", "AWT record has a WEIGHT of 3000.5, not from 0 to 3000"},
        {"AWT,1,20200101,1e300,", "AWT record has a WEIGHT of 1e300, not from 0 to 3000"},
        {"AWT,1,20200101,-5,", "AWT record has a WEIGHT of -5, not from 0 to 3000"},
        {"FIL,1.2\rBET,1,20200101,-1", "BET record has a CARCWT of -1, not from 0 to 3000"},
        // An animal number is kept as written: only its comma form is judged (elsewhere).
        {"CLS,999999999999999,20200101,10,0", {}},
        {"CLS,A1,20200101,10,0", {}},
        {"CLS,1.5,20200101,10,0", {}},
        {"CLS,A1,20200101,10,0,", {}},
        {"CLS,1,20200101,10,0", {}},
        {"CLS,1,20200101,3,10.5", "CLS record has a CONDITION of 10.5, not from 0 to 10"},
        {"PDS,1,20200101,11,3", "PDS record has a LOCOMOTION of 11, not from 0 to 10"},
        {"AID,2,T2,1,,F,,HO,,B,0,,,,,,,," + longest, {}},
        {"AID,2,T2,1,,F,,HO,,B,0,,,,,,,," + tooLong, "AID record has a PEDIGREENAME longer than 255 characters"},
        {"SIR,1," + tooLong + ",,,,,,,,,", "SIR record has a ANIMALTAG longer than 255 characters"},
    };
    for (const auto &c : cases) {
        const QByteArray text = "AID,1,T1,1,,F,,HO,,B,0,,,,,,,,\r\n" + c.line.toUtf8() + "\r\n";
        const QString problem = c.problem.isEmpty() ? QString()
                                : QStringLiteral("Line %1: ").arg(text.count('\r')) + c.problem;
        EXPECT_EQ(IcbfHerdFileReader::check(text, today()).value_or(QString()), problem) << c.line.left(80).toStdString();
    }
}

using Read = readerfixtures::IcbfHerdFileRead;

// A cell count at the top of its range is stored exactly, as the whole number it is.
TEST(IcbfHerdFileReader, ACellCountAtTheTopOfItsRangeIsStoredExactly)
{
    const QByteArray text = "AID,1,IE1,1,,F,20180101,HO,,B,2,,,,,,,,\r\nMMR,1,20200101,200,9,6,6,99999\r\n";
    ASSERT_FALSE(IcbfHerdFileReader::check(text, today()));
    const Read read(text);
    const veyanimals::CRecording &r = read.animal("E|IE1").MilkRecordings.Recordings.Item(
        veyanimals::DayNumberKey(vb::Date{day(1, 1, 2020)}));
    EXPECT_EQ(r.CellCount, 99999);
    EXPECT_EQ(r.Qty1, 200);
    EXPECT_EQ(r.Fat, 9);
}

TEST(IcbfHerdFileReader, HeaderAndAnimals)
{
    const Read read(fixture());
    EXPECT_EQ(read.herd.HerdNumber, QStringLiteral("IE123"));
    EXPECT_EQ(read.herd.HerdAddressTown, QStringLiteral("Cork Town"));
    EXPECT_EQ(read.herd.HerdCountry, QStringLiteral("X"));
    EXPECT_EQ(read.herd.HerdEmail, QStringLiteral("j@x.ie"));
    ASSERT_EQ(read.sections.size(), 18);
    EXPECT_EQ(read.sections.front(), 4);
    EXPECT_EQ(read.sections.back(), 21);

    const CLivestock &cow = read.animal("E|IE1001"); // copied from the dataset herd
    EXPECT_EQ(cow.LSIDNo, 55);
    EXPECT_EQ(cow.LSIDType, QStringLiteral("B2"));
    EXPECT_EQ(cow.Sex, QStringLiteral("C"));
    EXPECT_EQ(cow.LactNo, 3);
    EXPECT_EQ(cow.PedNo, QStringLiteral("OLD"));
    EXPECT_EQ(cow.MROID, 12);
    EXPECT_EQ(cow.PedName, QStringLiteral("Daisy"));

    const CLivestock &steer = read.animal("E|IE1002");
    EXPECT_EQ(steer.LSIDNo, 0);
    EXPECT_EQ(steer.LSIDType, QStringLiteral("B1"));
    EXPECT_EQ(steer.Sex, QStringLiteral("S"));
    EXPECT_EQ(steer.Colour, QStringLiteral("RW"));
    EXPECT_EQ(steer.Breed, QStringLiteral("FR"));
    EXPECT_EQ(steer.Movements.Movements.Keys(), (std::vector<QString>{QStringLiteral("43525B"), QStringLiteral("44357Y")}));
    ASSERT_EQ(steer.Usages.Usages.count(), 2); // castration, and the weight of a day it did not leave
    const veyanimals::CUsage &castration = *steer.Usages.Usages.begin();
    EXPECT_EQ(castration.DSIdentifier, QStringLiteral("C"));
    EXPECT_EQ(castration.UseDesc, QStringLiteral("ICBF Event"));
    EXPECT_EQ(castration.UseDate.serial, day(15, 1, 2020));
    EXPECT_DOUBLE_EQ(steer.Movements.Movements.Item(QStringLiteral("44357Y")).MoveDeadWeight, 321.5);

    // Tag type 5: the tag is the pedigree number, not an ear tag.
    const CLivestock &registered = read.animal("J|14");
    EXPECT_TRUE(registered.EarTag().isEmpty());
    EXPECT_EQ(registered.PedNo, QStringLiteral("PED77"));
    EXPECT_EQ(registered.Sex, QStringLiteral("H"));
    EXPECT_EQ(registered.Colour, QStringLiteral("RN"));
    EXPECT_EQ(registered.Movements.Movements.Keys(), std::vector<QString>{QStringLiteral("43983P")});
}

TEST(IcbfHerdFileReader, PedigreeAnimalsAndLinks)
{
    const Read read(fixture());
    const CLivestock &cow = read.animal("E|IE1001");
    const CLivestock &sire = read.animal("E|DE555");
    EXPECT_EQ(sire.LSDeleteInd, QStringLiteral("R"));
    EXPECT_EQ(sire.LSComment, QStringLiteral("Country=DE"));
    EXPECT_EQ(sire.Sex, QStringLiteral("M"));
    EXPECT_EQ(sire.PedNo, QStringLiteral("HBS"));
    EXPECT_EQ(sire.DOB.serial, day(1, 1, 2010));
    CLivestock &subject = read.animal("E|IE1001");
    EXPECT_EQ(subject.Sire().Identifier, QStringLiteral("E|DE555"));
    EXPECT_EQ(subject.GeneticDam().Identifier, QStringLiteral("E|IE900"));
    EXPECT_EQ(subject.SurrogateDam().Identifier, QStringLiteral("E|IE900"));
    CLivestock &dam = read.animal("E|IE900");
    EXPECT_EQ(dam.Sex, QStringLiteral("C"));
    EXPECT_EQ(dam.Sire().Identifier, QStringLiteral("E|IE800"));
    EXPECT_EQ(dam.GeneticDam().Identifier, QStringLiteral("E|IE600"));
    EXPECT_EQ(read.animal("E|IE600").Sire().Identifier, QStringLiteral("E|IE700"));
    // Service sires and the embryo's parents are animals too, linked to nothing.
    for (const char *named : {"E|T1", "E|T2", "E|ES1", "E|ED1"})
        EXPECT_EQ(read.animal(named).LSDeleteInd, QStringLiteral("R")) << named;
    EXPECT_EQ(read.animal("E|ED1").Sex, QStringLiteral("C"));
    (void)cow;
}

TEST(IcbfHerdFileReader, RecordingsAndEvents)
{
    const Read read(fixture());
    const CLivestock &cow = read.animal("E|IE1001");
    ASSERT_EQ(cow.MilkRecordings.Recordings.count(), 1); // 0.04 rounds to nothing, blanks are nothing
    const veyanimals::CRecording &recording = *cow.MilkRecordings.Recordings.begin();
    EXPECT_FLOAT_EQ(static_cast<float>(recording.Qty1), 23.5F);
    EXPECT_FLOAT_EQ(static_cast<float>(recording.Fat), 4.12F);
    EXPECT_DOUBLE_EQ(recording.Protein, 0);
    EXPECT_DOUBLE_EQ(recording.CellCount, 152);

    QStringList calvings;
    for (const veyanimals::CUsage &calving : cow.Calvings.Usages)
        calvings << calving.UseDesc;
    EXPECT_EQ(calvings, (QStringList{QStringLiteral("ICBF-Considerable difficulty"), QString(), QStringLiteral("ICBF Event")}));

    QStringList events;
    for (const veyanimals::CUsage &usage : cow.Usages.Usages)
        events << usage.DSIdentifier + QLatin1Char(' ') + QString::number(usage.UseQtyPerDay) + QLatin1Char(' ') +
                      usage.UseDSIDType + QLatin1Char(' ') + usage.ImplantSireName + QLatin1Char(' ') + usage.ImplantDamName;
    EXPECT_EQ(events, (QStringList{QStringLiteral("D 0 ZZ  "), QStringLiteral("1 2 ZZ  "), QStringLiteral("Q 3.3 ZZ  "),
                                   QStringLiteral("Q 2.5 ZZ  "), QStringLiteral("BOLT 1 ZI  "), QStringLiteral("BOLT 1 ZI  "),
                                   QStringLiteral("Embryo Flush 0 ZZ  "), QStringLiteral("U 0 ZZ ES1 ED1")}));
    ASSERT_TRUE(read.items.Exists(QStringLiteral("bolt")));
    EXPECT_EQ(read.items.Item(QStringLiteral("BOLT")).SireEarTag, QStringLiteral("T1"));
    EXPECT_EQ(read.items.Item(QStringLiteral("BOLT")).SireAINumber, QStringLiteral("AI1"));
}

TEST(IcbfHerdFileReader, FlushItemWithoutFlushesAndNothingButAnimalsForRecordingLoads)
{
    const Read plain("AID,1,T1,,,F,,,,,,,,,,,,,\r");
    EXPECT_TRUE(plain.items.Exists(QStringLiteral("EMBRYO FLUSH")));
    EXPECT_EQ(plain.items.Item(QStringLiteral("EMBRYO FLUSH")).DSDesc, QStringLiteral("Embryo Flush"));

    const Read recordings(fixture(), true);
    const CLivestock &steer = recordings.animal("E|IE1002");
    EXPECT_TRUE(steer.Sex.isEmpty());
    EXPECT_EQ(steer.Movements.Movements.count(), 0);
    EXPECT_EQ(recordings.sections.size(), 18);
}

TEST(IcbfHerdFileReader, UntaggedNamedAnimalsAndEmptyServicesAreLeftOut)
{
    const Read read("AID,1,T1,,,F,,,,,,,,,,,,,\r"
                    "SIR,1,,,,,,,Nameless,,,\r"
                    "DAM,1,,,,,,,Nameless Dam,,,\r"
                    "AIS,1,20230101,,,,,,,,,,\r");
    EXPECT_EQ(read.animals.count(), 1);
    EXPECT_TRUE(read.animal("E|T1").Sire().Identifier.isEmpty());
    EXPECT_EQ(read.items.count(), 8); // the built-in items and the flush item only
}

// Every line of a read file is read into the herd, named in the notes, or left out by the
// format's rule (a blank line, the version line, a recording whose values come to nothing): a
// recording or event the file gives twice for one day is named, the first standing.
TEST(IcbfHerdFileReader, EveryLineIsReadOrNamed)
{
    const QByteArray aid = "AID,1,T1,1,,F,20180101,HO,,B,2,,,,,,,,\r\n";
    const QByteArray sold = "AID,1,T1,1,,F,20180101,HO,,B,2,,,20230601,,,,,\r\n";
    const auto note = [](std::int32_t line, const char *text, const QString &why) {
        return import::readers::ReaderReject{line, QLatin1String(text), why};
    };
    const struct {
        const char *name;
        QByteArray text;
        import::readers::ReaderRejects notes;
        std::vector<double> yields; // of animal 1's recordings, by day
        QStringList events = {};     // of animal 1, item and quantity, when checked
        std::vector<double> exitWeights = {}; // live and dead, of animal 1's sale, when checked
    } cases[] = {
        {"the fixture herd", fixture(), {}, {}},
        {"a recording twice", aid + "MMR,1,20230310,23,4,3,5,152\r\nMMR,1,20230310,25,4.2,3.3,4.8,300\r\n",
         {note(3, "MMR,1,20230310,25,4.2,3.3,4.8,300",
               QStringLiteral("a recording of animal 1 on 10/03/2023 is already read from line 2; one recording of a "
                              "cow a day is kept"))},
         {23}},
        {"a recording on each of two days", aid + "MMR,1,20230310,23,4,3,5,152\nMMR,1,20230311,25,4.2,3.3,4.8,300",
         {}, {23, 25}},
        {"a score twice", aid + "CLS,1,20230401,2,3\rCLS,1,20230401,2,3\r", {}, {}, {"1 2", "Q 3", "1 2", "Q 3"}},
        {"a weight twice", aid + "AWT,1,20230405,500,\r\nAWT,1,20230405,510,\r\n", {}, {}, {"V 500", "V 510"}},
        // A weight of the day the animal left goes onto its sale, which holds one live and one
        // dead weight: the later line's stands, the line it replaced is named. The same weight
        // again replaces nothing.
        {"two live weights on the day it left", sold + "AWT,1,20230601,550,\r\nAWT,1,20230601,560,\r\n",
         {note(2, "AWT,1,20230601,550,",
               QStringLiteral("its live weight 550 of animal 1 on 01/06/2023, the day the animal left, is replaced by "
                              "line 3's 560: the sale holds one live weight"))},
         {}},
        {"a carcass weight and a graded weight on the day it left",
         "FIL,1.2\r\n" + sold + "BET,1,20230601,300\r\nAWT,1,20230601,310,R3\r\nAWT,1,20230601,550,\r\n"
                                  "AWT,1,20230601,550,\r\n",
         {note(3, "BET,1,20230601,300",
               QStringLiteral("its dead weight 300 of animal 1 on 01/06/2023, the day the animal left, is replaced by "
                              "line 4's 310: the sale holds one dead weight"))},
         {}},
        // Every line whose weight a later one replaced is named, the same weight given twice too.
        {"a live weight twice, then another on the day it left",
         sold + "AWT,1,20230601,550,\r\nAWT,1,20230601,550,\r\nAWT,1,20230601,560,\r\n",
         {note(2, "AWT,1,20230601,550,",
               QStringLiteral("its live weight 550 of animal 1 on 01/06/2023, the day the animal left, is replaced by "
                              "line 4's 560: the sale holds one live weight")),
          note(3, "AWT,1,20230601,550,",
               QStringLiteral("its live weight 550 of animal 1 on 01/06/2023, the day the animal left, is replaced by "
                              "line 4's 560: the sale holds one live weight"))},
         {}, {}, {560, 0}},
        // The later line stands, though its kind is read in an earlier pass.
        {"a graded weight, then a carcass weight on the day it left",
         "FIL,1.2\r\n" + sold + "AWT,1,20230601,550,R3\r\nBET,1,20230601,300\r\n",
         {note(3, "AWT,1,20230601,550,R3",
               QStringLiteral("its dead weight 550 of animal 1 on 01/06/2023, the day the animal left, is replaced by "
                              "line 4's 300: the sale holds one dead weight"))},
         {}, {}, {0, 300}},
        {"a calving twice", aid + "LAC,1,20200101,,\r\nLAC,1,20200101,,\r\n",
         {note(3, "LAC,1,20200101,,",
               QStringLiteral("its event (B) of animal 1 on 01/01/2020 is already read from line 2; one calving a day is "
                              "kept"))},
         {}},
        // A line one of whose events is not added is named, whatever else of it is added.
        {"a lactation of a day already calved, with its drying-off",
         aid + "LAC,1,20230301,3,20231201\r\nLAC,1,20230301,2,20231201\r\n",
         {note(3, "LAC,1,20230301,2,20231201",
               QStringLiteral("its event (B) of animal 1 on 01/03/2023 is already read from line 2; one calving a day is "
                              "kept"))},
         {}},
        {"a lactation whose calving the dataset holds with another difficulty",
         "AID,1001,IE1001,1,12,F,20180301,HO,,B,3,,,,,,HB1,,Daisy\r\nLAC,1001,20230301,2,20231201\r\n",
         {note(2, "LAC,1001,20230301,2,20231201",
               QStringLiteral("animal 1001 is held calved on 01/03/2023 already, as 'ICBF-Considerable difficulty', where "
                              "the line gives 'ICBF-Some assistance'; one calving a day is kept"))},
         {}},
        {"records of an animal the file does not give, and of none", "\xEF\xBB\xBF" + aid + "\r\nMMR,2,20230310,23,4,3,5,152\r\n"
         "XYZ,1\r\nMMR,1,20230311,,,,,\r\nLAC,1,,,\r\n",
         {note(3, "MMR,2,20230310,23,4,3,5,152", QStringLiteral("no AID record of the file gives animal 2")),
          note(4, "XYZ,1", QStringLiteral("the read takes no XYZ record")),
          note(6, "LAC,1,,,", QStringLiteral("it has neither a calving nor a drying-off date"))},
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(IcbfHerdFileReader::check(c.text, today()));
        const Read read(c.text);
        const auto logged = [](const import::readers::ReaderRejects &notes) {
            QStringList lines;
            for (const import::readers::ReaderReject &note : notes)
                lines << import::readers::rejectLogLine(note);
            return lines;
        };
        EXPECT_EQ(logged(read.notes), logged(c.notes));
        EXPECT_EQ(read.account.firstUnaccounted(), std::nullopt);
        for (const import::readers::ReaderReject &n : read.notes)
            EXPECT_EQ(read.account.fate(n.lineNumber), import::readers::LineAccount::Fate::Named) << n.lineNumber;
        EXPECT_FALSE(read.account.markedOutside());
        if (!c.events.isEmpty()) {
            QStringList events;
            for (const veyanimals::CUsage &usage : read.animal("E|T1").Usages.Usages)
                events << usage.DSIdentifier + QLatin1Char(' ') + QString::number(usage.UseQtyPerDay);
            EXPECT_EQ(events, c.events);
        }
        if (!c.exitWeights.empty()) {
            std::vector<double> weights;
            for (const veyanimals::CMovement &move : read.animal("E|T1").Movements.Movements)
                if (move.MoveType == QLatin1String("Y"))
                    weights = {move.MoveLiveWeight, move.MoveDeadWeight};
            EXPECT_EQ(weights, c.exitWeights);
        }
        if (c.yields.empty())
            continue;
        std::vector<double> yields;
        for (const veyanimals::CRecording &recording : read.animal("E|T1").MilkRecordings.Recordings)
            yields.push_back(recording.Qty1);
        EXPECT_EQ(yields, c.yields);
    }
}

} // namespace

} // namespace icbf_herd_file_reader_tests
