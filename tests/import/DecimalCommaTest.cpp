// The one rule every reader holds a number typed with a decimal comma to: the count decides where
// it can, each column holds what it may, and a guess notes a line but never rejects it.

#include "import/readers/FieldRanges.h"
#include "import/readers/TypedCommaReading.h"
#include "import/readers/TextLines.h"

#include <gtest/gtest.h>

namespace decimal_comma_test {

using namespace import::readers;

// A record of eight cells: a kind, a flag, three milkings, fat (0 for not analysed), a price and a
// remark; a line may leave off the fat, the price and the remark.
const ColumnRules kRules = {ColumnRule::text(0),
                            ColumnRule::flag(1),
                            ColumnRule::number(2, kMilkKg),
                            ColumnRule::number(3, kMilkKg),
                            ColumnRule::number(4, kMilkKg),
                            ColumnRule::number(5, kFatPercent),
                            ColumnRule::number(6, {0, 99999}),
                            ColumnRule::text(7)};
const KindFields kKind{8, 5};
// The record cut after its price, of a kind no heading counts, whose lines stop where their writer
// has no more to give.
const KindFields kOpenEnded{7, 5, true};

std::optional<LineKind> recordKind(QStringView)
{
    return LineKind{8, false};
}

// The note of the file's last line.
QString noteOf(const QStringList &file, const KindFields &kind = kKind)
{
    const FileWidth width(file, recordKind);
    CsvFieldViews cells;
    QString reason;
    EXPECT_TRUE(cells.split(file.last(), reason));
    return twoWayNote(cells, kRules, kind, width);
}

TEST(DecimalComma, aLineReadsTwoWaysWhereItsCountCannotTellOrDigitsStandInFreeText)
{
    const QString plain = QStringLiteral("R,1,9,9,0,3.9,1200.5,x");
    const QString loaded = QStringLiteral(" reads as a number cut at a decimal comma; the line is loaded as its commas split it");
    const struct {
        const char *name;
        QStringList file;
        QString note;
        KindFields kind = kKind;
    } cases[] = {
        {"at its kind's count, unpadded: no cut", {plain, QStringLiteral("R,1,9,9,0,3.9,1200,")}, {}},
        {"a line that left off its last cells", {plain, QStringLiteral("R,1,9,9,0,3.9")}, QStringLiteral("9,9") + loaded},
        {"padded past the widest record",
         {QStringLiteral("R,1,9,9,0,3.9,1200.5,x,,,"), QStringLiteral("R,1,9,9,0,3.9,,,,,")},
         QStringLiteral("9,9") + loaded},
        {"a price then digits alone in the remark", {plain, QStringLiteral("R,1,9.5,9.5,0,3.9,1200,12")},
         QStringLiteral("1200,12") + loaded},
        {"three zero milkings: a zero is no reading", {plain, QStringLiteral("R,1,0,0,0,4.2")}, {}},
        {"a whole milking followed by 0: a fraction of zeros is no reading", {plain, QStringLiteral("R,1,10.5,11,0,4.2")}, {}},
        // A quoted cell of digits alone says nothing of a cut made before the save that quoted it,
        // whatever the line's other cells.
        {"the pair quoted, the other cells not", {plain, QStringLiteral("R,1,\"9\",\"9\",0,3.9")}, QStringLiteral("9,9") + loaded},
        {"half the pair quoted", {plain, QStringLiteral("\"R\",\"1\",\"9\",9,\"0\",\"3.9\"")}, QStringLiteral("9,9") + loaded},
        {"every value quoted but the kind", {plain, QStringLiteral("R,\"1\",\"9\",\"9\",\"0\",\"3.9\"")},
         QStringLiteral("9,9") + loaded},
        {"every value quoted", {plain, QStringLiteral("\"R\",\"1\",\"9\",\"9\",\"0\",\"3.9\"")},
         QStringLiteral("9,9") + loaded},
        {"every value quoted, padded with quoted empty cells",
         {QStringLiteral("\"R\",\"1\",\"9\",\"9.5\",\"0\",\"3.9\",\"1200.5\",\"x\",\"\",\"\""),
          QStringLiteral("\"R\",\"1\",\"9.5\",\"9.5\",\"0.5\",\"3\",\"9\",\"\",\"\",\"\"")},
         QStringLiteral("3,9") + loaded},
        // A milking may be less than a kilo (a third one of 0.8 kg).
        {"a milking of 0,8", {plain, QStringLiteral("R,1,9.5,9.5,0,8")}, QStringLiteral("0,8") + loaded},
        {"a join that leaves fewer than the fewest fields", {plain, QStringLiteral("R,1,9,9,0")}, {}},
        {"a value the join moves must hold its new column", {plain, QStringLiteral("R,1,9.5,9,5,3.9,1200.5")}, {}},
        {"a 0 moved into fat is no fat not analysed", {plain, QStringLiteral("R,1,9.5,9.5,9,5,0")}, {}},
        // A line of an open-ended kind at its full count may be a shorter one a cut lengthened,
        // unless its last cell is given empty: a writer that gives empty cells leaves none off.
        {"open ended, at its count with its last cell filled", {plain, QStringLiteral("R,1,9.5,9.5,0.5,4,3")},
         QStringLiteral("4,3") + loaded, kOpenEnded},
        {"so, of a kind whose count is known: no cut", {plain, QStringLiteral("R,1,9.5,9.5,0.5,4,3")}, {}, {7, 5}},
        {"open ended, its last cell given empty: no cut", {plain, QStringLiteral("R,1,9.5,9.5,4,3,")}, {}, kOpenEnded},
    };
    for (const auto &c : cases)
        EXPECT_EQ(noteOf(c.file, c.kind), c.note) << c.name;
}

// Only a number column before the value can have been cut, into a number that column holds.
TEST(DecimalComma, aValueItsColumnCannotHoldNamesTheNumberTheCellBeforeMakes)
{
    // A tag, a whole line number (which no fraction follows) and a lactation; a tag and a weight.
    const ColumnRules numbered = {ColumnRule::text(0), ColumnRule::number(1, {1, 999999}, true), ColumnRule::number(2, {0, 30}, true)};
    const ColumnRules tagged = {ColumnRule::number(2, {0, 30}, true)};
    const ColumnRules weighed = {ColumnRule::text(0), ColumnRule::number(1, kWeightKg), ColumnRule::number(2, {0, 30}, true)};
    const QString cut = QStringLiteral(" reads as a number cut at a decimal comma");
    const struct {
        const char *line;
        const ColumnRules &rules;
        qsizetype at;
        QString named;
    } cases[] = {
        {"R,1,5,9,0,3.9", kRules, 2, {}}, // a flag before the value
        {"R,1,5,9,0,3.9", kRules, 3, QStringLiteral("5,9") + cut},
        {"R,\"1\",\"5\",\"9\"", kRules, 3, QStringLiteral("5,9") + cut}, // quoted digits, the kind bare
        {"\"R\",\"1\",5,\"9\"", kRules, 3, QStringLiteral("5,9") + cut}, // half the pair quoted
        {"\"R\",\"1\",\"5\",\"9\"", kRules, 3, QStringLiteral("5,9") + cut}, // every value quoted
        {"R,1,5,abc", kRules, 3, {}},
        {"UK123,1234,55", numbered, 2, {}}, // a line number: 1234.55 is no line number
        {"UK123,1234,55", tagged, 2, {}},   // a column of no rule: a tag
        {"UK123,510,55", weighed, 2, QStringLiteral("510,55") + cut},
        {"UK123,0,55", weighed, 2, {}}, // no weight lies between 0 and 1 kg
    };
    for (const auto &c : cases) {
        const QString line = QString::fromLatin1(c.line); // the cells are views into it
        CsvFieldViews cells;
        QString reason;
        ASSERT_TRUE(cells.split(line, reason));
        EXPECT_EQ(withCutBefore(QStringLiteral("refused"), cells, c.rules, c.at),
                  QStringLiteral("refused") + (c.named.isEmpty() ? QString() : QStringLiteral(": ") + c.named))
            << c.line << " at " << c.at;
    }
}

TEST(DecimalComma, aLineTooLongNamesEachJoinThatReadsItAtItsCount)
{
    const struct {
        const char *line;
        QString note;
    } cases[] = {
        {"R,1,9.5,9.5,0.5,3,9,1200,x", QStringLiteral("3,9 reads as a number cut at a decimal comma")},
        {"R,1,61,0,9.5,0,3.9,1200,x", QStringLiteral("61,0 reads as a number cut at a decimal comma")},
        {"R,1,9.5,9.5,0.5,3.9,1200.5,x,y", {}},
    };
    for (const auto &c : cases) {
        const QString line = QString::fromLatin1(c.line); // the cells are views into it
        CsvFieldViews cells;
        QString reason;
        ASSERT_TRUE(cells.split(line, reason));
        EXPECT_EQ(cutNumberNote(cells, kRules, kKind), c.note) << c.line;
    }
}

// A weigh list's columns: an identity, another, a weight and a note.
CutInLine weighedCut()
{
    return commaCutIn({ColumnRule::number(2, kWeightKg), ColumnRule::text(3)}, {4, 3});
}

// A data line one empty field past a heading that has none is padding where one such line of the
// file holds no number a decimal comma cut; where each of them holds one, it is too long.
TEST(DecimalComma, aDataLineOneEmptyFieldPastAnUnendedHeadingIsPaddingWhereOneSuchLineHoldsNoCut)
{
    const QString heading = QStringLiteral("EID,VID,WEIGHT,NOTE");
    const struct {
        const char *name;
        QStringList data;
        std::vector<qsizetype> counted; // of each data line
        CutInLine cutIn = weighedCut();
    } cases[] = {
        {"the one line, no cut in it", {QStringLiteral("UK1,,510.5,calm,")}, {4}},
        {"the one line, a cut in it", {QStringLiteral("UK1,,510,5,")}, {5}},
        {"every other line", {QStringLiteral("UK1,,510.5,calm,"), QStringLiteral("UK2,,495,"), QStringLiteral("UK3,,600,x,"),
                              QStringLiteral("UK4,,601,y")},
         {4, 4, 4, 4}},
        {"a line with a cut beside one without", {QStringLiteral("UK1,,510,5,"), QStringLiteral("UK2,,495.5,calm,")}, {4, 4}},
        {"every such line with a cut", {QStringLiteral("UK1,,510,5,"), QStringLiteral("UK2,,495,5,")}, {5, 5}},
        {"a text written with its comma moves the weight on", {QStringLiteral("UK1,Daisy, May,510.5,")}, {5}},
        {"the one line, a whole weight followed by 0", {QStringLiteral("UK1,,510,0,")}, {4}},
        // One line of many so is one a comma typed in a value lengthened, whatever its columns make
        // of it (no weight lies between 0 and 1 kg): it never makes the file's way.
        {"one line of many, a 0 typed before a decimal comma",
         {QStringLiteral("UK1,,510.5,calm"), QStringLiteral("UK2,,495,x"), QStringLiteral("UK3,,600,y"), QStringLiteral("UK4,,0,5,")},
         {4, 4, 4, 5}},
        {"a list with no number column", {QStringLiteral("UK1,,510,5,")}, {4}, CutInLine()},
        {"two empty fields past it", {QStringLiteral("UK1,,510.5,calm,,")}, {6}},
    };
    for (const auto &c : cases) {
        QStringList lines = c.data;
        lines.prepend(heading);
        const FileWidth file = FileWidth::belowHeading(lines, 0, 4, c.cutIn);
        std::vector<qsizetype> counted;
        for (const QString &line : c.data)
            counted.push_back(countedFields(line.split(u','), 4, file));
        EXPECT_EQ(counted, c.counted) << c.name;
    }
}

TEST(DecimalComma, theFilesPaddingSaysWhatALineCountsAndWhetherItShowsACut)
{
    // The heading line is a line: many data lines ending with a separator below it are a program's way.
    const QStringList dataLinesEnded = {QStringLiteral("EID,VID,WEIGHT,NOTE"), QStringLiteral("UK1,,510,calm,"),
                                        QStringLiteral("UK2,,495.5,,")};
    const FileWidth endedBelow = FileWidth::belowHeading(dataLinesEnded, 0, 4, weighedCut());
    EXPECT_EQ(countedFields(dataLinesEnded.last().split(u','), 4, endedBelow), 4);

    // Padded three fields past the widest record: the spreadsheet's used range, loaded as written.
    const QStringList padded = {QStringLiteral("R,1,2,3,4,1,5,x,,,"), QStringLiteral("R,1,2,3,4,,,,,,")};
    const FileWidth wide(padded, recordKind);
    EXPECT_EQ(countedFields(padded.first().split(u','), 8, wide), 8);
    EXPECT_FALSE(wide.countShowsCuts(11, true, 8));

    // Every kind's lines end with a separator: one empty field more shows a cut as well.
    const auto twoKinds = [](QStringView line) -> std::optional<LineKind> {
        return LineKind{line.startsWith(u'R') ? 8 : 3, false};
    };
    const QStringList separated = {QStringLiteral("R,1,2,3,4,1,5,x,"), QStringLiteral("C,1,2,"),
                                   QStringLiteral("R,1,2,3,4,,,,")};
    const FileWidth ended(separated, twoKinds);
    EXPECT_TRUE(ended.countShowsCuts(9, true, 8));
    EXPECT_FALSE(ended.countShowsCuts(10, true, 8));
    // One kind alone at one field more: a program's separator, or a spreadsheet's padding hiding a cut.
    const FileWidth oneKind(QStringList{QStringLiteral("R,1,2,3,4,1,5,x,"), QStringLiteral("R,1,2,3,4,,,,")}, recordKind);
    EXPECT_FALSE(oneKind.countShowsCuts(9, true, 8));
}

} // namespace decimal_comma_test
