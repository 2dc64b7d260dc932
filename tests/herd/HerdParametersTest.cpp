/*
 * Checks that an age in months falls into the expected band, mostly with pairs on either side of a
 * band's edge.
 */
#include "herd/HerdParameters.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

namespace {

struct BandCase {
    std::int32_t months;
    std::int32_t band;
};
// Must stay in the namespace of BandCase, where GoogleTest finds it by argument-dependent lookup.
void PrintTo(const BandCase &c, std::ostream *os) { testsupport::printCase(os, {c.months, c.band}); }

class MonthsToBandTest : public ::testing::TestWithParam<BandCase> {};

TEST_P(MonthsToBandTest, UpperBoundsBelongToTheirBand)
{
    EXPECT_EQ(herd::MonthsToBand(GetParam().months), GetParam().band);
}

// 65 still belongs to band 3 and 66 opens band 4; an age of -3 falls into band 0.
INSTANTIATE_TEST_SUITE_P(Ages, MonthsToBandTest,
                         ::testing::Values(BandCase{24, 0}, BandCase{25, 1}, BandCase{65, 3}, BandCase{66, 4},
                                           BandCase{79, 4}, BandCase{80, 5}, BandCase{136, 9}, BandCase{148, 9},
                                           BandCase{149, 10}, BandCase{204, 13}, BandCase{205, 14}, BandCase{-3, 0}),
    testsupport::PrintedCaseName());

} // namespace
