// The one rule every reader holds a number typed with a decimal comma to: the count decides where
// it can, each column holds what it may, and a guess notes a line but never rejects it.

#include "import/readers/FieldRanges.h"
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
        {"two quoted cells are two cells", {plain, QStringLiteral("\"R\",\"1\",\"9\",\"9\",\"0\",\"3.9\"")}, {}},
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

TEST(DecimalComma, aValueItsColumnCannotHoldNamesTheNumberTheCellBeforeMakes)
{
    CsvFieldViews cells;
    QString reason;
    ASSERT_TRUE(cells.split(u"R,1,5,9,0,3.9", reason));
    EXPECT_EQ(withCutBefore(QStringLiteral("the flag is not 0 or 1"), cells, 2),
              QStringLiteral("the flag is not 0 or 1: 1,5 reads as a number cut at a decimal comma"));
    // Held to the rules: only a number column before the value can have been cut.
    EXPECT_EQ(withCutBefore(QStringLiteral("the flag is not 0 or 1"), cells, kRules, 2),
              QStringLiteral("the flag is not 0 or 1"));
    EXPECT_EQ(withCutBefore(QStringLiteral("no milk"), cells, kRules, 3),
              QStringLiteral("no milk: 5,9 reads as a number cut at a decimal comma"));
    ASSERT_TRUE(cells.split(u"\"R\",\"1\",\"5\"", reason));
    EXPECT_EQ(cutBefore(cells, 2), QString()) << "never across two quoted cells";
    ASSERT_TRUE(cells.split(u"R,1,abc", reason));
    EXPECT_EQ(cutBefore(cells, 2), QString());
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

TEST(DecimalComma, theFilesPaddingSaysWhatALineCountsAndWhetherItShowsACut)
{
    // One data line one field wider than a heading line ending in a field of its own is too long.
    const QStringList unpaddedHeading = {QStringLiteral("EID,VID,WEIGHT,NOTE"), QStringLiteral("UK1,,510,5,")};
    const FileWidth headed = FileWidth::belowHeading(unpaddedHeading, 0, 4);
    EXPECT_EQ(countedFields(unpaddedHeading.last().split(u','), 4, headed), 5);
    // The heading line is a line: many data lines ending with a separator below it are a program's way.
    const QStringList dataLinesEnded = {QStringLiteral("EID,VID,WEIGHT,NOTE"), QStringLiteral("UK1,,510,calm,"),
                                        QStringLiteral("UK2,,495.5,,")};
    const FileWidth endedBelow = FileWidth::belowHeading(dataLinesEnded, 0, 4);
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
