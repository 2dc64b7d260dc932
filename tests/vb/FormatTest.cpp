/*
 * Checks Format, which writes a number, date or text by a pattern. Two tables drive it, one of
 * numbers and one of date patterns applied to a single fixed moment, and plain tests cover the
 * other kinds of Variant. The pattern decides how a value is read: under a date pattern a number
 * is a serial and a text is parsed as a date, while under a number pattern a text is parsed as a
 * number.
 */
#include "vb/DateFunctions.h"
#include "vb/Format.h"

#include "support/CaseNames.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using vb::Format;
using vb::Variant;

namespace {

struct NumberCase {
    double value;
    const char *pattern;
    const char *expected;
};
// Has to stay in the namespace of NumberCase, where googletest looks it up. Value and pattern are
// enough to tell a row.
void PrintTo(const NumberCase &c, std::ostream *os) { testsupport::printCase(os, {c.value, c.pattern}); }

class FormatNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(FormatNumber, MatchesTheLanguage)
{
    const NumberCase &c = GetParam();
    EXPECT_EQ(Format(Variant(c.value), QString::fromLatin1(c.pattern)), QString::fromLatin1(c.expected))
        << c.value << " with " << c.pattern;
}

// Halves go away from zero, unlike the rounding to even in CLng. The double nearest 1.005 lies
// just below it, so rounding the binary value would give 1.00; its decimal text gives 1.01. A
// carry can lengthen the number and call for a separator, as in 999.995 to 1,000.00. A negative
// value that rounds to zero loses its sign, and the point of "0.##" stays even with no decimals
// after it.
INSTANTIATE_TEST_SUITE_P(
    Patterns, FormatNumber,
    testing::Values(
        // whole numbers: halves away from zero, no separators
        NumberCase{187.5, "###0", "188"}, NumberCase{186.5, "###0", "187"}, NumberCase{-187.5, "###0", "-188"},
        NumberCase{0.4, "###0", "0"}, NumberCase{12345.4, "###0", "12345"}, NumberCase{-0.4, "###0", "0"},
        // one decimal
        NumberCase{12.25, "###0.0", "12.3"}, NumberCase{12.35, "###0.0", "12.4"}, NumberCase{25, "###0.0", "25.0"},
        NumberCase{0.05, "###0.0", "0.1"}, NumberCase{99.95, "###0.0", "100.0"}, NumberCase{1.0 / 3, "#0.0", "0.3"},
        NumberCase{100.0 * 3 / 12, "###0.0", "25.0"},
        // two and three decimals: rounding on the decimal text, not the binary value
        NumberCase{1.005, "0.00", "1.01"}, NumberCase{2.675, "###0.00", "2.68"}, NumberCase{1.004999, "0.00", "1.00"},
        NumberCase{0.125, "0.00", "0.13"}, NumberCase{-0.004, "0.00", "0.00"}, NumberCase{-1.005, "0.00", "-1.01"},
        NumberCase{0.1 + 0.2, "0.00", "0.30"}, NumberCase{1.0005, "###0.000", "1.001"},
        // thousands separators
        NumberCase{1234567.891, "#,###,##0.00", "1,234,567.89"}, NumberCase{0.5, "#,###,##0.00", "0.50"},
        NumberCase{999.995, "#,###,##0.00", "1,000.00"}, NumberCase{-1234.5, "#,###,##0", "-1,235"},
        NumberCase{1234.5678, "#,##0.000", "1,234.568"}, NumberCase{12, "#,##0", "12"},
        NumberCase{1234567, "#,##0", "1,234,567"},
        // optional decimals and padding; 15 significant digits at most
        NumberCase{10.5, "#,##0.00##", "10.50"}, NumberCase{10.12345, "#,##0.00##", "10.1235"},
        NumberCase{42, "0000000000", "0000000042"}, NumberCase{0.5, "#.00", ".50"}, NumberCase{7, "#0", "7"},
        NumberCase{5, "0.##", "5."}, NumberCase{1e15 + 2, "###0", "1000000000000000"}),
    testsupport::PrintedCaseName());

TEST(Format, TextsBooleansAndEmpty)
{
    EXPECT_EQ(Format(Variant("12.25"), QStringLiteral("###0.0")), QStringLiteral("12.3"));
    // Blanks and separators are accepted, as in a conversion from text, and 1234.5 then rounds up
    // to 1235.
    EXPECT_EQ(Format(Variant(" 1,234.5 "), QStringLiteral("###0")), QStringLiteral("1235"));
    // Text that does not read as a number comes back unchanged.
    EXPECT_EQ(Format(Variant("abc"), QStringLiteral("###0")), QStringLiteral("abc"));
    EXPECT_EQ(Format(Variant(true), QStringLiteral("0")), QStringLiteral("-1"));
    // Empty is formatted as zero, but Null gives an empty string whatever the pattern asks for.
    EXPECT_EQ(Format(Variant(), QStringLiteral("0.00")), QStringLiteral("0.00"));
    EXPECT_EQ(Format(Variant::null(), QStringLiteral("0.00")), QString());
    EXPECT_EQ(Format(Variant(2.5)), QStringLiteral("2.5"));
    // The quotes belong to the pattern: what they enclose is copied out, and the quotes themselves
    // are dropped.
    EXPECT_EQ(Format(Variant(std::int32_t(7)), QStringLiteral("\"No. \"0")), QStringLiteral("No. 7"));
}

struct DateCase {
    const char *pattern;
    const char *expected;
};
void PrintTo(const DateCase &c, std::ostream *os) { testsupport::printCase(os, {c.pattern}); }

class FormatDate : public testing::TestWithParam<DateCase> {};

TEST_P(FormatDate, MatchesTheLanguage)
{
    // 05/03/2015 14:07:09, a Thursday
    const vb::Date moment{vb::fromQDate(QDate(2015, 3, 5)).serial + (14 * 3600 + 7 * 60 + 9) / 86400.0};
    // Day, month, minute and second are all below ten, so a missing leading zero would show.
    EXPECT_EQ(Format(Variant(moment), QString::fromLatin1(GetParam().pattern)), QString::fromLatin1(GetParam().expected));
}

// "mm" is the month except after the hours, where it is the minutes: "hh:mm:ss" gives 07 and
// "dd/mm/yyyy" gives 03. "nn" means minutes wherever it stands. A backslash or quotes make letters
// literal, so the final d of the last row is not read as a day.
INSTANTIATE_TEST_SUITE_P(Patterns, FormatDate,
                         testing::Values(DateCase{"dd/mm/yyyy", "05/03/2015"}, DateCase{"DD/MM/YYYY", "05/03/2015"},
                                         DateCase{"dd/mm/yy", "05/03/15"}, DateCase{"dd-mmm-yy", "05-Mar-15"},
                                         DateCase{"YYYYMMDD", "20150305"}, DateCase{"YYYYMMDDHHNN", "201503051407"},
                                         DateCase{"dd/mm/yyyy @ HH:nn", "05/03/2015 @ 14:07"},
                                         DateCase{"hh:mm:ss", "14:07:09"}, DateCase{"d/m/yyyy", "5/3/2015"},
                                         DateCase{"dddd d mmmm yyyy", "Thursday 5 March 2015"},
                                         DateCase{"ddd \"the\" d\\d", "Thu the 5d"}),
    testsupport::PrintedCaseName());

TEST(Format, ShortDateAsEveryOtherPatternMakesIt)
{
    // The lower-case short date has a path of its own; the upper-case one takes the general one.
    for (const double serial : {0.0, -1.5, 1.75, 42155.0, 45351.0, -657434.0, 2958465.0, 36525.999}) {
        // Names the serial in a failure message, which the two compared texts alone would not
        // give.
        SCOPED_TRACE(serial);
        const vb::Date date{serial};
        EXPECT_EQ(vb::formatDate(date, QStringLiteral("dd/mm/yyyy")), vb::formatDate(date, QStringLiteral("DD/MM/YYYY")));
    }
    // The loop only shows that both paths agree; this fixed leap day shows that the shared answer
    // is right.
    EXPECT_EQ(vb::formatDate(vb::Date{45351.0}, QStringLiteral("dd/mm/yyyy")), QStringLiteral("29/02/2024"));
}

TEST(Format, DateValuesFromTextsAndNumbers)
{
    EXPECT_EQ(Format(Variant("31/05/2015"), QStringLiteral("YYYYMMDD")), QStringLiteral("20150531"));
    EXPECT_EQ(Format(Variant(42155.0), QStringLiteral("dd/mm/yyyy")), QStringLiteral("31/05/2015"));
    // This is the last day of year 9999, the upper end of the date range.
    EXPECT_EQ(Format(Variant(vb::Date{2958465}), QStringLiteral("YYYYMMDD")), QStringLiteral("99991231"));
    // As with numbers, text that cannot be read as a date passes through unchanged.
    EXPECT_EQ(Format(Variant("not a date"), QStringLiteral("dd/mm/yyyy")), QStringLiteral("not a date"));
}

} // namespace
