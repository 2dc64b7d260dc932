/*
 * Checks how a run of quarterly periods is laid out back from an end date, and how a newest-first
 * list of recording dates is matched to those periods. buildHerdPeriods returns the periods oldest
 * first and sets the start date. walkRecordingDates takes both, fills in the periods' counts, may
 * move the start date and returns a slot number. The walk tests with periods therefore build them
 * first and pass the same objects on.
 */
#include "HerdFixture.h"
#include "analysis/HerdIndicesPeriods.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

// Everything of this file, apart from the other test sources compiled with it.
namespace herd_indices_periods_tests {

using namespace analysis;
using herdfixture::date;
using herdfixture::day;

namespace {

QString text(vb::Date d) { return vb::Variant(d).toString(); }

struct PeriodCase {
    vb::Date end;
    std::vector<const char *> ends;   // latest first
    std::vector<const char *> starts; // latest first, empty when not checked
    const char *start;
};
void PrintTo(const PeriodCase &c, std::ostream *os) { testsupport::printCase(os, {c.start}); }

class HerdPeriodsTest : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(HerdPeriodsTest, QuartersStepBackFromThePreviousEnd)
{
    const PeriodCase &c = GetParam();
    vb::Date start;
    const std::vector<HerdPeriod> periods = buildHerdPeriods(c.end, 6, start);
    ASSERT_EQ(periods.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        // The periods run oldest first and the expected lists latest first, so i = 0 pairs with
        // periods[5], which is period 6.
        const HerdPeriod &p = periods[5 - i];
        EXPECT_EQ(text(p.lastDay), QString::fromLatin1(c.ends[i])) << "period " << 6 - i;
        if (!c.starts.empty()) {
            EXPECT_EQ(text(p.firstDay), QString::fromLatin1(c.starts[i])) << "period " << 6 - i;
        }
        EXPECT_EQ(p.recordingDates, 0);
    }
    EXPECT_EQ(text(start), QString::fromLatin1(c.start));
}

// Ends step back three months at a time from the previous end, so a day lost to a short month
// stays lost: 31/12/2020 gives 30/09/2020, then 30/06, 30/03 and 30/12/2019. A period begins the
// day after the end before it. The start date matches eighteen months taken off the end date in
// one step, so 31/05/2021 gives 30/11/2019 although its oldest period begins on 29/11/2019.
INSTANTIATE_TEST_SUITE_P(
    EndDates, HerdPeriodsTest,
    ::testing::Values(
        PeriodCase{date(2021, 3, 31),
                   {"31/03/2021", "31/12/2020", "30/09/2020", "30/06/2020", "30/03/2020", "30/12/2019"},
                   {"01/01/2021", "01/10/2020", "01/07/2020", "31/03/2020", "31/12/2019", "01/10/2019"},
                   "30/09/2019"},
        PeriodCase{date(2021, 6, 30),
                   {"30/06/2021", "30/03/2021", "30/12/2020", "30/09/2020", "30/06/2020", "30/03/2020"},
                   {},
                   "30/12/2019"},
        PeriodCase{date(2021, 5, 31),
                   {"31/05/2021", "28/02/2021", "28/11/2020", "28/08/2020", "28/05/2020", "28/02/2020"},
                   {"01/03/2021", "29/11/2020", "29/08/2020", "29/05/2020", "29/02/2020", "29/11/2019"},
                   "30/11/2019"}),
    testsupport::PrintedCaseName());

std::vector<std::int16_t> counts(const std::vector<HerdPeriod> &periods)
{
    std::vector<std::int16_t> result;
    for (const HerdPeriod &p : periods)
        result.push_back(p.recordingDates);
    return result;
}

struct WalkCase {
    const char *name;
    std::vector<std::int32_t> dates;
    // One-based position of the first date on or before the start date. Without such a date it is
    // the number of dates plus 2, so four dates give 6 and none give 2.
    std::int32_t recSlots;
    // The start date after the walk: moved to the date that was found, or left at 30/09/2019.
    const char *start;
    std::vector<std::int16_t> counts; // period 1 first
};
void PrintTo(const WalkCase &c, std::ostream *os) { testsupport::printCase(os, {c.name}); }

class RecordingWalkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(RecordingWalkTest, DatesTakeSlotsAndCountInTheirPeriods)
{
    const WalkCase &c = GetParam();
    vb::Date start;
    std::vector<HerdPeriod> periods = buildHerdPeriods(date(2021, 3, 31), 6, start);
    EXPECT_EQ(walkRecordingDates(c.dates, periods, start), c.recSlots);
    EXPECT_EQ(text(start), QString::fromLatin1(c.start));
    EXPECT_EQ(counts(periods), c.counts);
}

const std::vector<std::int32_t> kFourDates = {day(2021, 5, 10), day(2021, 3, 20), day(2021, 1, 15), day(2020, 9, 1)};

std::vector<std::int32_t> withFifth()
{
    auto dates = kFourDates;
    dates.push_back(day(2019, 9, 15));
    return dates;
}

// In the first case 10/05/2021 is later than the end date, so it takes slot 1 but counts in no
// period. The two dates in early 2021 fall in period 6 and 01/09/2020 in period 4.
INSTANTIATE_TEST_SUITE_P(
    Walks, RecordingWalkTest,
    ::testing::Values(WalkCase{"FourDates", kFourDates, 6, "30/09/2019", {0, 0, 0, 1, 0, 2}},
                      WalkCase{"FifthOnOrBeforeStart", withFifth(), 5, "15/09/2019", {0, 0, 0, 1, 0, 2}},
                      WalkCase{"NoDates", {}, 2, "30/09/2019", {0, 0, 0, 0, 0, 0}},
                      // A date on a period's first or last day counts there; the start date itself
                      // belongs to no period and sets the slot.
                      WalkCase{"Boundaries",
                               {day(2021, 3, 31), day(2021, 1, 1), day(2019, 10, 1), day(2019, 9, 30)},
                               4,
                               "30/09/2019",
                               {1, 0, 0, 0, 0, 2}}),
    [](const auto &info) { return std::string(info.param.name); });

// Here period 1 begins on 29/11/2019, a day before the start date. The walk stops at 30/11/2019
// with slot 2, so neither that date nor 29/11/2019 is counted, though both lie inside period 1.
TEST(RecordingWalk, ShortenedDaysLeaveTheDaysBeforeTheStartOutOfEveryPeriod)
{
    vb::Date start;
    std::vector<HerdPeriod> periods = buildHerdPeriods(date(2021, 5, 31), 6, start);
    EXPECT_EQ(walkRecordingDates({day(2019, 12, 1), day(2019, 11, 30), day(2019, 11, 29)}, periods, start), 2);
    EXPECT_EQ(text(start), QStringLiteral("30/11/2019"));
    EXPECT_EQ(counts(periods), (std::vector<std::int16_t>{1, 0, 0, 0, 0, 0}));
}

TEST(RecordingWalk, SinglePeriodModeOnlyFindsTheSlot)
{
    // With no periods the start date is an input; the walk still moves it back to the recording it
    // finds.
    vb::Date start = date(2020, 1, 1);
    std::vector<HerdPeriod> none;
    EXPECT_EQ(walkRecordingDates({day(2020, 3, 1), day(2020, 2, 1), day(2019, 12, 20)}, none, start), 3);
    EXPECT_EQ(text(start), QStringLiteral("20/12/2019"));
}

} // namespace

} // namespace herd_indices_periods_tests
