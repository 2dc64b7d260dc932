/*
 * Checks the small value helpers behind the herd tables: two ways of rounding, the short date text
 * and addition on variants. The two roundings differ on ties, so they cannot stand in for each
 * other.
 */
#include "analysis/HerdIndicesValues.h"
#include "support/CaseNames.h"
#include "vb/VbError.h"

#include <gtest/gtest.h>

using namespace analysis;

namespace {

struct FormatCase {
    double value;
    int decimals;
    const char *text;
};
void PrintTo(const FormatCase &c, std::ostream *os) { testsupport::printCase(os, {c.value, c.decimals}); }

class FormatFixedTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatFixedTest, HalvesGoAwayFromZero)
{
    EXPECT_EQ(values::formatFixed(GetParam().value, GetParam().decimals), QString::fromLatin1(GetParam().text));
}

// Ties move away from zero on both sides, so 2.25 gives 2.3 and -2.5 gives -3. The double nearest
// to 1.005 is slightly below it, yet the result must be 1.01, so rounding the raw binary value is
// not enough.
INSTANTIATE_TEST_SUITE_P(Formats, FormatFixedTest,
                         ::testing::Values(FormatCase{0.5, 2, "0.50"}, FormatCase{149.5, 0, "150"},
                                           FormatCase{394.5, 0, "395"}, FormatCase{2.25, 1, "2.3"},
                                           FormatCase{1.005, 2, "1.01"}, FormatCase{0, 1, "0.0"},
                                           FormatCase{12345.678, 0, "12346"}, FormatCase{0.04, 1, "0.0"},
                                           FormatCase{-2.5, 0, "-3"}, FormatCase{99.96, 1, "100.0"},
                                           FormatCase{104.236, 2, "104.24"}),
    testsupport::PrintedCaseName());

TEST(RoundHalfEven, TwoDecimals)
{
    // A tie goes to the even digit: 1.125 lies between 1.12 and 1.13 and gives 1.12, where
    // formatFixed's rule would give 1.13.
    EXPECT_DOUBLE_EQ(values::roundHalfEven(1.125, 2), 1.12);
    EXPECT_DOUBLE_EQ(values::roundHalfEven(1.135, 2), 1.14);
    EXPECT_DOUBLE_EQ(values::roundHalfEven(1.5, 2), 1.5);
    EXPECT_DOUBLE_EQ(values::roundHalfEven(2.0 / 3.0, 2), 0.67);
}

TEST(DayMonthYear, EnglishShortMonth)
{
    EXPECT_EQ(values::dayMonthYear(44260), QStringLiteral("05-Mar-21"));
}

TEST(VariantAdd, KeepsTheNarrowestWholeType)
{
    // One cell is carried through all the steps, so their order matters: empty plus one is an
    // Integer, 1 + 32767 no longer fits 16 bits and becomes a Long, and adding 0.5 makes it a
    // Double.
    vb::Variant cell;
    values::addOne(cell);
    EXPECT_EQ(cell.type(), vb::VarType::Integer);
    values::addTo(cell, vb::Variant(static_cast<std::int16_t>(32767)));
    EXPECT_EQ(cell.type(), vb::VarType::Long);
    EXPECT_EQ(cell.toLong(), 32768);
    values::addTo(cell, vb::Variant(0.5));
    EXPECT_EQ(cell.type(), vb::VarType::Double);
    // Null is refused with an error, unlike the empty cell at the start, which counts as 0.
    EXPECT_THROW(values::addTo(cell, vb::Variant::null()), vb::VbError);
}

} // namespace
