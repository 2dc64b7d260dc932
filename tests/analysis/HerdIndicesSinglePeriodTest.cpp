/*
 * Runs HerdIndicesEngine in single-period mode over a small herd built cell by cell, and checks
 * the herd tables, the ratios and the internal stage figures. A test creates a SinglePeriodHerd,
 * sets fields on its animals by slot, calls run() and then reads the results from call, figures
 * and tallies. Slot 1 is the newest recording, and row 1 of the stage figures belongs to it. Where
 * a printed cell would hide how a number arose, the test reads the figure by its column name.
 */
#include "HerdFixture.h"
#include "analysis/HerdIndices.h"
#include "analysis/HerdIndicesValues.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

// Everything of this file, apart from the other test sources compiled with it.
namespace herd_indices_single_period_tests {

using namespace analysis;
using namespace herdfixture;

namespace {

vb::Variant text(const char *t) { return vb::Variant(QString::fromLatin1(t)); }

// A single-period run over recordings on the first of each month back from March 2021; the start
// date is the recording of slot startSlot, so slots 1 to startSlot - 1 lie in the span.
struct SinglePeriodHerd {
    // The dates must be in place before an animal is added, because addAnimal copies them. The
    // start date is worked out from the slot number rather than read from the list, and periods =
    // 0 selects the single-period mode.
    explicit SinglePeriodHerd(int recordings, int startSlot)
    {
        for (int s = 1; s <= recordings; ++s)
            sources.dates.push_back(slotDay(s));
        call.periods = 0;
        call.startDate = vb::Date{static_cast<double>(slotDay(startSlot))};
    }
    static std::int32_t slotDay(int s)
    {
        // Slot 1 is 01/03/2021 and slot 3 is 01/01/2021.
        const QDate d = QDate(2021, 3, 1).addMonths(1 - s);
        return day(d.year(), d.month(), d.day());
    }
    // An animal whose recording dates are those of the herd.
    Animal &addAnimal(std::int32_t key)
    {
        sources.animals.emplace_back(key);
        // The reference points at the newest element of the list. The tests finish setting one
        // animal before they add the next, so it does not matter whether growing the list moves
        // the earlier ones.
        Animal &a = sources.animals.back();
        for (int s = 1; s <= static_cast<int>(sources.dates.size()); ++s)
            a.set("RecordingDate", s, sources.dates[static_cast<std::size_t>(s - 1)]);
        return a;
    }
    // Call this once the animals are complete. The engine lives only for this call, so its stage
    // figures and recording tallies are taken over into members before it goes; until then
    // figure() has nothing to read.
    void run()
    {
        HerdIndicesEngine engine(sources);
        engine.calculate(call.stockType, call.endDate, call.startDate, QStringLiteral("Q"), &call.herdIndices,
                         &call.mastitisCosts, &call.herdRates, &call.monthTable, call.lactRatio, call.dryRatio,
                         call.yieldLossPrice, {}, call.periods, call.results, call.startSlot, call.range);
        figures = engine.herdFigures();
        tallies = engine.recTable();
    }
    double figure(int stage, const char *name) const
    {
        return figures(stage, herdFieldColumn(QString::fromLatin1(name))).toDouble();
    }
    Sources sources;
    VariantTable figures;
    VariantTable tallies;
    Call call;
};

TEST(HerdIndicesSinglePeriod, LeavesTheResultsAndFillsTheHerdTables)
{
    SinglePeriodHerd herd(3, 2);
    // A marker cell, to show that a run with periods = 0 does not touch the caller's results.
    herd.call.results = VariantTable(1, 1);
    herd.call.results(1, 1) = text("untouched");
    herd.run();
    EXPECT_EQ(herd.call.startSlot, 2);
    EXPECT_EQ(herd.sources.lastRequest.slotsWanted, 23);
    EXPECT_EQ(herd.call.results(1, 1), text("untouched"));
    EXPECT_EQ(herd.call.herdIndices.rows(), 4);
    EXPECT_EQ(herd.call.herdRates(1, 1), text("0.0"));
    // Row 18 of the month table is the newest recording and row 1 is slot 18, which three
    // recordings do not reach.
    EXPECT_EQ(herd.call.monthTable(1, 1), text(""));
}

// Expected ratio of rises to falls, to two decimals: 3 to 2 gives 1.5 and 2 to 3 gives 0.67. With
// no falls the ratio is the number of rises, so 4 gives 4, except that a single rise gives 1.1.
// With neither it is 0.
struct RatioCase {
    int increases;
    int decreases;
    double ratio;
};
void PrintTo(const RatioCase &c, std::ostream *os) { testsupport::printCase(os, {c.increases, c.decreases}); }

class IncreaseRatioTest : public ::testing::TestWithParam<RatioCase> {};

TEST_P(IncreaseRatioTest, LoneIncreaseReadsAsAboveOne)
{
    SinglePeriodHerd herd(2, 2);
    std::int32_t key = 1;
    // A rise above the threshold, or a fall to it, at the newest recording; in lactation for the
    // lactation ratio and in the first thirty days for the dry-period ratio.
    for (const bool dry : {false, true}) {
        for (int i = 0; i < GetParam().increases + GetParam().decreases; ++i) {
            const bool rise = i < GetParam().increases;
            Animal &a = herd.addAnimal(key++);
            a.set("CurrentCellCount", 1, rise ? 250 : 150).set("ThisSCCThresh", 1, 200);
            a.set("PrevCellCount", 1, rise ? 150 : 250).set("PrevSCCThresh", 1, 200);
            if (dry)
                a.set("ThirtyDay", 1, "Y");
        }
    }
    herd.run();
    EXPECT_DOUBLE_EQ(herd.call.lactRatio, GetParam().ratio);
    EXPECT_DOUBLE_EQ(herd.call.dryRatio, GetParam().ratio);
}

INSTANTIATE_TEST_SUITE_P(Ratios, IncreaseRatioTest,
                         ::testing::Values(RatioCase{3, 2, 1.5}, RatioCase{1, 0, 1.1}, RatioCase{4, 0, 4},
                                           RatioCase{0, 0, 0}, RatioCase{2, 3, 0.67}),
    testsupport::PrintedCaseName());

TEST(HerdIndicesSinglePeriod, ClinicalCostAndYieldLoss)
{
    SinglePeriodHerd herd(2, 2);
    herd.sources.parameters = {{"CMCostMild", 100.0}, {"CMCostSevere", 300.0}, {"CMCostFatal", 1500.0}};
    herd.addAnimal(1)
        .set("CMCowMild", 1, 2)
        .set("CMCowModerate", 1, 1)
        .set("CMCowUnknown", 1, 1)
        .set("CMCowToxic", 1, 1)
        .set("CurrentCellCount", 1, 400)
        .set("CurrentYield", 1, 20000);
    herd.call.yieldLossPrice = vb::Currency::fromDouble(2.5);
    herd.run();
    // The five cases come to 700, as four at 100 and one at 300 do; the fatal price of 1500 does
    // not enter.
    EXPECT_EQ(herd.call.mastitisCosts(1, 7), text("700.00"));
    // Yields are held in thousandths, so 20000 is 20. At a count of 400 the loss is 5 percent of
    // it, which is 1, and at a price of 2.5 that costs 2.50.
    EXPECT_EQ(herd.call.mastitisCosts(1, 6), text("2.50")); // a yield loss of 1 (0.05 x 20)
    EXPECT_EQ(herd.call.mastitisCosts(2, 7), vb::Variant(static_cast<std::int16_t>(0)));
}

// Expected figures for a yield of 25.3 with 4.12 percent fat. The fat tally is yield times
// percentage, 25.3 x 4.12 = 104.236. Counts of 0 and 99999 keep the animal out of the tested
// tallies and the yield loss, but its clinical case is still counted. There is no loss at 200, and
// at 400 it is 0.05 x 25.3 = 1.265.
struct TestedYieldCase {
    int count;
    double yieldLoss, testedYield, testedFat, mild;
};
void PrintTo(const TestedYieldCase &c, std::ostream *os) { testsupport::printCase(os, {c.count, c.testedYield}); }

class TestedYieldTest : public ::testing::TestWithParam<TestedYieldCase> {};

TEST_P(TestedYieldTest, CellCountDecidesYieldLossAndTestedFigures)
{
    SinglePeriodHerd herd(2, 2);
    herd.addAnimal(1).set("CurrentCellCount", 1, GetParam().count).set("CurrentYield", 1, 25300).set("CurrentFat", 1, 4120).set("CMCowMild", 1, 1);
    herd.run();
    EXPECT_NEAR(herd.figure(1, "YieldLoss"), GetParam().yieldLoss, 1e-9);
    EXPECT_NEAR(herd.tallies(1, recFieldColumn("RecTotTestedYield")).toDouble(), GetParam().testedYield, 1e-9);
    EXPECT_NEAR(herd.tallies(1, recFieldColumn("RecTotTestedFat")).toDouble(), GetParam().testedFat, 1e-9);
    EXPECT_NEAR(herd.figure(1, "CMCowMild"), GetParam().mild, 1e-9);
    // The fat percentage is the fat tally divided by the yield tally, 104.236 / 25.3; with no
    // tested yield the cell reads "0.00".
    EXPECT_EQ(herd.call.herdIndices(2, 12), GetParam().testedYield ? text("4.12") : text("0.00"));
}

INSTANTIATE_TEST_SUITE_P(Counts, TestedYieldTest,
                         ::testing::Values(TestedYieldCase{150, 0, 25.3, 104.236, 1}, TestedYieldCase{199, 0, 25.3, 104.236, 1},
                                           TestedYieldCase{200, 0, 25.3, 104.236, 1},
                                           TestedYieldCase{400, 1.265, 25.3, 104.236, 1},
                                           TestedYieldCase{99999, 0, 0, 0, 1}, TestedYieldCase{0, 0, 0, 0, 1}),
    testsupport::PrintedCaseName());

// Column 3 holds the recording's own count and column 2 the mean of that count and the two older
// ones, where a missing one enters as 0 and the divisor stays 3. February gives (0 + 300 + 150) /
// 3 = 150 and March (300 + 150 + 90) / 3 = 180. With one animal in the herd, the herd's count is
// simply that animal's.
TEST(HerdIndicesSinglePeriod, TrendCountsMissingSeedsAsZero)
{
    SinglePeriodHerd herd(4, 4);
    Animal &a = herd.addAnimal(1);
    const int counts[] = {90, 150, 300};
    for (int s = 1; s <= 3; ++s)
        a.set("CurrentYield", s, 1000).set("CurrentCellCount", s, counts[s - 1]);
    herd.run();
    const VariantTable &t = herd.call.monthTable;
    EXPECT_EQ(t(16, 1), text("01-Jan-21"));
    EXPECT_EQ(t(16, 2), text("100")); // (0 + 0 + 300) / 3
    EXPECT_EQ(t(16, 3), text("300"));
    EXPECT_EQ(t(17, 2), text("150"));
    EXPECT_EQ(t(18, 1), text("01-Mar-21"));
    EXPECT_EQ(t(18, 2), text("180"));
    EXPECT_EQ(t(18, 3), text("90"));
    // Row 15 would be slot 4, the start slot itself, which lies outside the span: the date is
    // blank and the mean a whole-number 0.
    EXPECT_EQ(t(15, 1), text(""));
    EXPECT_EQ(t(15, 2), vb::Variant(static_cast<std::int16_t>(0)));
}

TEST(HerdIndicesSinglePeriod, TrendSeedsComeFromTheTwoOlderRecordings)
{
    SinglePeriodHerd herd(22, 22);
    Animal &a = herd.addAnimal(1);
    for (int s = 1; s <= 21; ++s)
        a.set("CurrentYield", s, 1000).set("CurrentCellCount", s, 100);
    // These replace values set by the loop, so they have to come after it. Row 1 shows slot 18,
    // and slots 19 and 20 are the two older recordings its mean needs.
    a.set("CurrentCellCount", 20, 30).set("CurrentCellCount", 19, 60).set("CurrentCellCount", 18, 90);
    herd.run();
    const VariantTable &t = herd.call.monthTable;
    // Index 17 is slot 18, as the list counts from zero.
    EXPECT_EQ(t(1, 1), vb::Variant(values::dayMonthYear(herd.sources.dates[17])));
    EXPECT_EQ(t(1, 2), text("60")); // (30 + 60 + 90) / 3
    EXPECT_EQ(t(1, 3), text("90"));
    EXPECT_EQ(t(2, 2), text("83")); // (60 + 90 + 100) / 3
    EXPECT_EQ(t(18, 3), text("100"));
}

TEST(HerdIndicesSinglePeriod, ReportLeavingNoSlotStillRuns)
{
    // The indices report may move the slot to 0: no stage figures, and the newest recording
    // (at compact position 0) has no trend column.
    SinglePeriodHerd herd(3, 2);
    herd.sources.reportedRecSlots = 0;
    Animal &a = herd.addAnimal(1);
    // The count is 100 times the slot number, so a value in the month table tells which recording
    // it came from.
    for (int s = 1; s <= 3; ++s)
        a.set("CurrentYield", s, 1000).set("CurrentCellCount", s, 100 * s).set("CowInMilkAtRec", s, 1).set("CowInHerd", s, 1);
    herd.run();
    // The caller still gets the slot found from the dates, not the 0 that the report set.
    EXPECT_EQ(herd.call.startSlot, 2);
    // Reads the cell itself, because figure() turns it into a number and could not show that it is
    // empty.
    EXPECT_TRUE(herd.figures(1, herdFieldColumn("HdInHerdCount")).isEmpty());
    EXPECT_EQ(herd.call.monthTable(18, 3), text("200")); // slot 2 at position 1
    EXPECT_EQ(herd.call.monthTable(17, 3), text("300"));
    EXPECT_EQ(herd.call.herdRates(1, 5), text("0.0"));
}

// --- Conception and the 100- and 200-day counts at the newest recording -----------------------

struct ConceptionCase {
    const char *name;
    int lastServe;  // days after calving, 0 for none
    int pregnancy;  // days after calving, 0 for none
    int diagnosis;  // days after calving, 0 for none
    int result;
    int empty200, empty200Cows, pregnant100, pregnant100Cows;
};
void PrintTo(const ConceptionCase &c, std::ostream *os) { testsupport::printCase(os, {c.name}); }

class ConceptionTest : public ::testing::TestWithParam<ConceptionCase> {};

TEST_P(ConceptionTest, RecordingTwoHundredDaysAfterCalving)
{
    const ConceptionCase &c = GetParam();
    SinglePeriodHerd herd(2, 2);
    const std::int32_t recording = herd.sources.dates[0];
    const std::int32_t calved = recording - 200;
    // Keeps 0 as "no date" instead of turning it into the calving date.
    auto on = [&](int days) { return days ? calved + days : 0; };
    herd.addAnimal(1)
        .set("CowInHerd", 1, 1)
        .set("CalvedDate", 1, calved)
        .set("FirstServeDate", 1, on(c.lastServe))
        .set("LastServeDate", 1, on(c.lastServe))
        .set("NoServes", 1, c.lastServe ? 1 : 0)
        .set("PregnancyDate", 1, on(c.pregnancy))
        .set("PDDate", 1, on(c.diagnosis))
        .set("PDResult", 1, c.result);
    herd.run();
    EXPECT_EQ(herd.figure(1, "Empty200D"), c.empty200);
    EXPECT_EQ(herd.figure(1, "Empty200DCows"), c.empty200Cows);
    EXPECT_EQ(herd.figure(1, "Pregnant100D"), c.pregnant100);
    EXPECT_EQ(herd.figure(1, "Pregnant100DCows"), c.pregnant100Cows);
}

// A pregnancy date without a service goes back 35 days, so 135 means conceived on day 100, which
// still counts, and 136 means day 101, which does not. An undiagnosed service counts as a
// pregnancy from 50 days on: 150 is 50 days before the recording, 151 only 49. A diagnosis
// overrides that, so the negative one leaves the animal empty although its service is 60 days old.
// A result of 0 without a diagnosis date is not read as negative.
INSTANTIATE_TEST_SUITE_P(
    Conceptions, ConceptionTest,
    ::testing::Values(
        ConceptionCase{"PregnancyWithoutServiceGoesBackTheServiceToDiagnosisDays", 0, 135, 0, 0, 0, 1, 1, 1},
        ConceptionCase{"LastServiceFiftyDaysBeforeTheRecording", 150, 0, 0, 0, 0, 1, 0, 1},
        ConceptionCase{"LastServiceFortyNineDaysBefore", 151, 0, 0, 0, 1, 1, 0, 1},
        ConceptionCase{"NegativeDiagnosis", 140, 0, 180, 0, 1, 1, 0, 1},
        ConceptionCase{"PositiveDiagnosis", 140, 0, 180, 1, 0, 1, 0, 1},
        ConceptionCase{"ServiceBeforeThePregnancyDate", 95, 150, 0, 0, 0, 1, 1, 1},
        ConceptionCase{"PregnancyDateBeforeTheService", 150, 95, 0, 0, 0, 1, 1, 1},
        ConceptionCase{"ConceivedOnTheHundredthDay", 0, 135, 0, 0, 0, 1, 1, 1},
        ConceptionCase{"ConceivedOnTheHundredAndFirstDay", 0, 136, 0, 0, 0, 1, 0, 1}),
    [](const auto &info) { return std::string(info.param.name); });

// Two animals that differ only in services and calving interval, so those cells are means: (2 + 3)
// / 2 = 2.5 and (394 + 395) / 2 = 394.5, printed as 395.
TEST(HerdIndicesSinglePeriod, ServiceAndCalvingIntervals)
{
    SinglePeriodHerd herd(2, 2);
    const std::int32_t recording = herd.sources.dates[0]; // 01/03/2021
    const std::int32_t calved = day(2021, 1, 1);
    for (std::int32_t key : {1, 2}) {
        herd.addAnimal(key)
            .set("CowInHerd", 1, 1)
            .set("CalvedDate", 1, calved)
            .set("FirstServeDate", 1, recording)
            .set("LastServeDate", 1, recording)
            .set("NoServes", 1, key == 1 ? 2 : 3)
            .set("CI", 1, key == 1 ? 394 : 395);
    }
    herd.run();
    EXPECT_EQ(herd.call.herdIndices(1, 5), text("60"));  // 59 days plus 1
    EXPECT_EQ(herd.call.herdIndices(1, 6), text("0"));   // first and last service the same day
    EXPECT_EQ(herd.call.herdIndices(1, 7), text("2.5"));
    EXPECT_EQ(herd.call.herdIndices(1, 8), text("395")); // 394.5 away from zero
    EXPECT_EQ(herd.call.herdIndices(1, 9), vb::Variant(112.0));
    EXPECT_EQ(herd.call.herdIndices(2, 8), vb::Variant(static_cast<std::int16_t>(0)));
}

TEST(HerdIndicesSinglePeriod, DueDateGivesTheIntervalOnlyAtTheNewestRecording)
{
    SinglePeriodHerd herd(2, 2);
    const std::int32_t end = static_cast<std::int32_t>(herd.call.endDate.serial);
    // Animal 1 has its data at the newest recording and animal 2 at the older one, with the same
    // dates and the same CI cell.
    for (int slot : {1, 2}) {
        herd.addAnimal(slot)
            .set("CowInHerd", slot, 1)
            .set("CalvedDate", slot, end - 165)
            .set("DueDate", slot, end + 200)
            .set("CI", slot, 400);
    }
    herd.addAnimal(3).set("CowInHerd", 1, 1).set("CalvedDate", 1, end - 165).set("DueDate", 1, end + 201).set("CI", 1, 400);
    herd.run();
    // Animal 1 gives 165 + 200 + 1 = 366 from its calving and due dates. Animal 3 is due 201 days
    // after the end date, past the limit of 200, so its CI cell of 400 is used.
    EXPECT_EQ(herd.figure(1, "CI"), 366 + 400); // due date at stage 1, one day too late for the third
    EXPECT_EQ(herd.figure(1, "CICows"), 2);
    // Animal 2 is due within the limit too, but at the older recording the due date is not used.
    EXPECT_EQ(herd.figure(2, "CI"), 400);     // the cell at stage 2
}

TEST(HerdIndicesSinglePeriod, InMilkDryAndReplacementCounts)
{
    SinglePeriodHerd herd(2, 2);
    // One animal for each group: a cow in milk, a heifer that is in the herd but not in milk and
    // so counts as dry, and a pregnant animal with lactation number 0, which counts as an in-calf
    // replacement and not as dry.
    herd.addAnimal(1).set("LactationNo", 1, 3).set("CowInMilkAtRec", 1, 1).set("CowInHerdAtRec", 1, 1);
    herd.addAnimal(2).set("LactationNo", 1, 1).set("CowInHerdAtRec", 1, 1);
    herd.addAnimal(3).set("LactationNo", 1, 0).set("CowInHerdAtRec", 1, 1).set("PregnancyDate", 1, 44000);
    herd.run();
    EXPECT_EQ(herd.figure(1, "InMilkAtRecCowCount"), 1);
    EXPECT_EQ(herd.figure(1, "DryCowCount"), 0);
    EXPECT_EQ(herd.figure(1, "DryHeiferCount"), 1);
    EXPECT_EQ(herd.figure(1, "InCalfReplacements"), 1);
    EXPECT_EQ(herd.call.mastitisCosts(1, 2), vb::Variant(static_cast<std::int16_t>(1)));
    EXPECT_EQ(herd.call.mastitisCosts(1, 3), vb::Variant(static_cast<std::int16_t>(1)));
    EXPECT_EQ(herd.call.mastitisCosts(1, 5), vb::Variant(static_cast<std::int16_t>(1)));
    // The second row's cell is left empty, not set to 0.
    EXPECT_TRUE(herd.call.mastitisCosts(2, 2).isEmpty());
}

} // namespace

} // namespace herd_indices_single_period_tests
