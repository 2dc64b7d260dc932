/*
 * Checks the herd indices engine on herds built in memory, with no dataset behind it. A test fills
 * a Sources object with recording dates, animals and contribution rows, and gives it to an engine;
 * a Call then carries the inputs in and the result tables and start slot out, while the engine's
 * per-slot table is read through recTable(). Sources must be filled before the calculation and
 * stay alive through it. Slots and result rows run in opposite directions: slot 1 is the newest
 * recording, but row 6 of the six periods is the latest quarter.
 */
#include "HerdFixture.h"
#include "analysis/HerdIndices.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

// Everything of this file, apart from the other test sources compiled with it.
namespace herd_indices_engine_tests {

using namespace analysis;
using namespace herdfixture;

namespace {

// Passes all four optional tables and a relay that counts progress steps. The count adds up in the
// Call, so each run needs a fresh one if its steps are to be checked.
void run(HerdIndicesEngine &engine, Call &c)
{
    engine.calculate(c.stockType, c.endDate, c.startDate, QStringLiteral("TEMP_CSV_EXPORT_ANI_QPC1"), &c.herdIndices,
                     &c.mastitisCosts, &c.herdRates, &c.monthTable, c.lactRatio, c.dryRatio, c.yieldLossPrice,
                     [&c] { ++c.progressSteps; }, c.periods, c.results, c.startSlot, c.range);
}

// These three build expected values with an explicit Variant type, because the engine's cells
// differ in type as well as in value: a zero may be a 16-bit or 32-bit integer or a text such as
// 0.00.
vb::Variant int16(int v) { return vb::Variant(static_cast<std::int16_t>(v)); }
vb::Variant int32(int v) { return vb::Variant(static_cast<std::int32_t>(v)); }
vb::Variant text(const char *t) { return vb::Variant(QString::fromLatin1(t)); }

// Converting to double drops the cell's type and its emptiness; tests that care about either read
// recTable() directly.
double rec(const HerdIndicesEngine &engine, int slot, const char *name)
{
    return engine.recTable()(slot, recFieldColumn(QString::fromLatin1(name))).toDouble();
}

// --- Sizes that follow from the slot -------------------------------------------------------------

struct LayoutCase {
    std::int32_t recSlots;
    std::int16_t slotExtra;
    HerdIndicesSlotLayout expected;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// LayoutCase.
void PrintTo(const LayoutCase &c, std::ostream *os) { testsupport::printCase(os, {c.recSlots, c.slotExtra}); }

class SlotLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(SlotLayoutTest, FollowsTheRecordingSlot)
{
    const LayoutCase &c = GetParam();
    const HerdIndicesSlotLayout layout = herdIndicesSlotLayout(c.recSlots, c.slotExtra);
    EXPECT_EQ(layout.slotsWanted, c.expected.slotsWanted);
    EXPECT_EQ(layout.recTableRows, c.expected.recTableRows);
    EXPECT_EQ(layout.prevRecs, c.expected.prevRecs);
    EXPECT_EQ(layout.captureRows, c.expected.captureRows);
}

// The wanted slots are recSlots plus slotExtra, and the table has one row more: 5 + 1 gives 6 and
// 7, 5 + 21 gives 26 and 27. Raising the extra leaves the last two figures at 3 and 4, so they
// follow recSlots alone.
INSTANTIATE_TEST_SUITE_P(Slots, SlotLayoutTest,
                         ::testing::Values(LayoutCase{5, 1, {6, 7, 3, 4}}, LayoutCase{2, 1, {3, 4, 1, 1}},
                                           LayoutCase{1, 1, {2, 3, 0, 1}}, LayoutCase{5, 21, {26, 27, 3, 4}}),
    testsupport::PrintedCaseName());

TEST(HerdIndicesNames, ColumnsFollowTheListOrder)
{
    // Columns are found by a name's place in its list, so inserting a name shifts those after it.
    // The sizes also catch a name added at the end.
    EXPECT_EQ(herdFieldColumn(QStringLiteral("NTILactInc")), 20);
    EXPECT_EQ(recFieldColumn(QStringLiteral("RecAvSCC")), 8);
    EXPECT_EQ(herdFieldNames().size(), 39);
    EXPECT_EQ(recFieldNames().size(), 19);
}

// --- Multi-period mode ---------------------------------------------------------------------------

TEST(HerdIndicesMultiPeriod, HerdWithoutRecordingsAsksForThreeSlots)
{
    Sources sources;
    HerdIndicesEngine engine(sources);
    Call c;
    run(engine, c);
    // Call starts with -7 here, so 2 shows that the engine wrote the slot even without any
    // recording.
    EXPECT_EQ(c.startSlot, 2);
    EXPECT_EQ(sources.lastRequest.slotsWanted, 3);
    EXPECT_EQ(sources.lastRequest.reportCode, QStringLiteral("HDSUM"));
    EXPECT_EQ(engine.recTable().rows(), 4);
    // Six quarters are 18 months, and 18 months back from 31/03/2021 is 30/09/2019, as September
    // has no 31st.
    EXPECT_EQ(vb::Variant(c.startDate).toString(), QStringLiteral("30/09/2019"));
    ASSERT_EQ(c.results.rows(), 6);
    ASSERT_EQ(c.results.columns(), 20);
    for (int k = 1; k <= 6; ++k) {
        // Columns 17 and 18 are checked apart because they hold 32-bit flags. They turn to -1 in a
        // period that has recording figures (17) or contribution figures (18).
        for (int m : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 19, 20})
            EXPECT_EQ(c.results(k, m), int16(0)) << k << "," << m;
        EXPECT_EQ(c.results(k, 17), int32(0));
        EXPECT_EQ(c.results(k, 18), int32(0));
    }
}

// Two animals at one recording in the latest quarter: yields 10000 and 30000 (thousandths),
// counts 100 and 201.
class TwoCowRecording : public ::testing::Test {
protected:
    void SetUp() override
    {
        sources.dates = {day(2021, 3, 1)};
        sources.animals = {Animal(11), Animal(12)};
        for (Animal &a : sources.animals)
            a.set("RecordingDate", 1, day(2021, 3, 1)).set("CowInMilkAtRec", 1, 1);
        sources.animals[0].set("CurrentYield", 1, 10000).set("CurrentCellCount", 1, 100).set("CurrentINF", 1, "COUNINF");
        // The blanks around the code and the 2 in Calved are deliberate: the code must still count
        // as chronic, and the 2 must count as one calving.
        sources.animals[1]
            .set("CurrentYield", 1, 30000)
            .set("CurrentCellCount", 1, 201)
            .set("CurrentINF", 1, "  COCHRON ")
            .set("SCCOver200", 1, 1)
            .set("Calved", 1, 2);
    }
    Sources sources;
};

TEST_F(TwoCowRecording, SlotTalliesGiveTheYieldWeightedCellCount)
{
    HerdIndicesEngine engine(sources);
    Call c;
    run(engine, c);
    // Two more than the number of recording dates inside the span: one date gives 3, none gives 2
    // and three give 5.
    EXPECT_EQ(c.startSlot, 3);
    EXPECT_DOUBLE_EQ(rec(engine, 1, "RecTotYield"), 40);
    // Each count is weighted by its yield: 10 x 100 + 30 x 201 = 7030. Divided by the total yield
    // of 40 that is 175.75, stored as 176.
    EXPECT_DOUBLE_EQ(rec(engine, 1, "RecTotSCC"), 7030);
    EXPECT_EQ(engine.recTable()(1, recFieldColumn("RecAvSCC")), int32(176));
    // A slot without yield gets a plain zero instead of a division by zero.
    EXPECT_EQ(engine.recTable()(2, recFieldColumn("RecAvSCC")), int16(0));
    EXPECT_TRUE(engine.recTable()(2, recFieldColumn("RecTotYield")).isEmpty() == false);

    // The slot lies in the latest quarter.
    EXPECT_EQ(c.results(6, 1), int16(1));  // LIMI
    EXPECT_EQ(c.results(6, 7), int16(2));  // in milk
    EXPECT_EQ(c.results(6, 8), int16(1));  // chronic
    EXPECT_EQ(c.results(6, 10), int16(1)); // over 200
    // Column 15 is the number of slots that fell in the period and column 16 the sum of their
    // averages. The sum is not divided here, so two slots of 176 and 200 give 376.
    EXPECT_EQ(c.results(6, 15), int16(1));
    EXPECT_EQ(c.results(6, 16), int16(176));
    EXPECT_EQ(c.results(6, 17), int32(-1));
    // Taken from the list of recording dates and not from the animals, so it can be higher than
    // column 15.
    EXPECT_EQ(c.results(6, 19), int16(1));
    EXPECT_EQ(c.results(6, 20), int16(1)); // a cell of 2 is one calving
    EXPECT_EQ(c.results(5, 17), int32(0));
}

TEST_F(TwoCowRecording, MultiPeriodLeavesTheHerdTablesAtTheirStart)
{
    HerdIndicesEngine engine(sources);
    Call c;
    run(engine, c);
    for (int r = 1; r <= 4; ++r) {
        for (int col = 1; col <= 15; ++col) {
            // The herd tables are still sized and given their starting values in this mode. Four
            // columns start as text with one or two decimals, the rest as integer zeros.
            const vb::Variant expected = (col == 1 || col == 7) ? text("0.0") : (col == 12 || col == 13) ? text("0.00") : int16(0);
            EXPECT_EQ(c.herdIndices(r, col), expected) << r << "," << col;
        }
    }
    for (int r = 1; r <= 2; ++r) {
        for (int col = 1; col <= 4; ++col)
            EXPECT_TRUE(c.mastitisCosts(r, col).isEmpty()) << r << "," << col;
        EXPECT_EQ(c.mastitisCosts(r, 5), int16(0));
    }
    EXPECT_EQ(c.mastitisCosts(1, 6), text("0.00"));
    EXPECT_EQ(c.mastitisCosts(1, 7), text("0.00"));
    EXPECT_EQ(c.lactRatio, 0);
    EXPECT_EQ(c.dryRatio, 0);
}

TEST_F(TwoCowRecording, LactationRangeLimitsTheTalliesButNotTheDates)
{
    sources.animals[0].set("LactationNo", 1, 1);
    HerdIndicesEngine engine(sources);
    Call c;
    c.range = QStringLiteral("> 1");
    sources.animals[0].set("CurrentCellCount", 1, 100);
    run(engine, c);
    // Animal 11, in lactation 1, drops out; animal 12 keeps the fixture's default lactation of 2
    // and leaves 30 of the 40.
    EXPECT_DOUBLE_EQ(rec(engine, 1, "RecTotYield"), 30);
    EXPECT_EQ(engine.recTable()(1, recFieldColumn("RecDate")), int32(day(2021, 3, 1)));
}

struct CodeCase {
    // Also serves as the GoogleTest case name, so it has to be unique and made of letters, digits
    // or underscores.
    const char *name;
    const char *inf, *limi, *thirtyDay, *dp;
    int limiCount, colimi, cochron, inMilk30, codpnew, codpcur;
};
void PrintTo(const CodeCase &c, std::ostream *os) { testsupport::printCase(os, {c.name}); }

class SlotCodesTest : public ::testing::TestWithParam<CodeCase> {};

// Cells are padded with blanks to ten characters, so a shorter code could not match without
// trimming. After that the comparison is exact, including letter case.
TEST_P(SlotCodesTest, CountsTrimmedCodesExactly)
{
    const CodeCase &c = GetParam();
    Sources sources;
    sources.dates = {day(2021, 3, 1)};
    Animal a(1);
    a.set("RecordingDate", 1, day(2021, 3, 1)).set("CurrentINF", 1, c.inf).set("CurrentLIMI", 1, c.limi);
    a.set("ThirtyDay", 1, c.thirtyDay).set("CurrentDP", 1, c.dp);
    sources.animals = {a};
    HerdIndicesEngine engine(sources);
    Call call;
    run(engine, call);
    EXPECT_EQ(rec(engine, 1, "LIMI"), c.limiCount);
    EXPECT_EQ(rec(engine, 1, "COLIMI"), c.colimi);
    EXPECT_EQ(rec(engine, 1, "COCHRON"), c.cochron);
    EXPECT_EQ(rec(engine, 1, "InMilk30DCount"), c.inMilk30);
    EXPECT_EQ(rec(engine, 1, "CODPNEW"), c.codpnew);
    EXPECT_EQ(rec(engine, 1, "CODPCUR"), c.codpcur);
}

// One animal can raise LIMI twice: CORECV with COLIMI gives 2, while COLIMI's own tally is 1. A
// dry period code counts only if the ThirtyDay cell is not blank; its content does not matter, as
// Y and a tab both do.
INSTANTIATE_TEST_SUITE_P(
    Codes, SlotCodesTest,
    ::testing::Values(CodeCase{"UninfectedWithBlanks", " COUNINF", "", "", "", 1, 0, 0, 0, 0, 0},
                      CodeCase{"LowerCaseCountsNowhere", "couninf", "colimi", "", "", 0, 0, 0, 0, 0, 0},
                      CodeCase{"NewInfectionAddsTwiceWithRecovered", "CORECV", "COLIMI", "", "", 2, 1, 0, 0, 0, 0},
                      CodeCase{"Chronic", "COCHRON", "", "", "", 0, 0, 1, 0, 0, 0},
                      CodeCase{"DryOutcomeNeedsTheFirstThirtyDays", "", "", "", "CODPNEW", 0, 0, 0, 0, 0, 0},
                      CodeCase{"DryPeriodNewInfection", "", "", "Y", "CODPNEW", 0, 0, 0, 1, 1, 0},
                      CodeCase{"DryPeriodCure", "", "", "Y", "CODPCUR", 0, 0, 0, 1, 0, 1},
                      // Only blanks are trimmed: a tab keeps a code from matching and is not empty.
                      CodeCase{"TabIsNoBlank", "COUNINF\t", "", "\t", "CODPNEW", 0, 0, 0, 1, 1, 0}),
    [](const auto &info) { return std::string(info.param.name); });

struct AverageCase {
    int first;
    int second;
    std::int32_t average;
};
void PrintTo(const AverageCase &c, std::ostream *os) { testsupport::printCase(os, {c.first, c.second}); }

class SlotAverageTest : public ::testing::TestWithParam<AverageCase> {};

TEST_P(SlotAverageTest, HalvesGoToTheEvenNeighbour)
{
    Sources sources;
    sources.dates = {day(2021, 3, 1)};
    sources.animals = {Animal(1), Animal(2)};
    // Equal yields make the weighted average a plain mean, so the counts alone decide the
    // rounding: 150 and 151 give 150.5 and go to 150, 151 and 152 give 151.5 and go to 152.
    sources.animals[0].set("RecordingDate", 1, day(2021, 3, 1)).set("CurrentYield", 1, 1000).set("CurrentCellCount", 1, GetParam().first);
    // This animal has no recording date yet still adds to the slot, since the tallies go by slot
    // number.
    sources.animals[1].set("CurrentYield", 1, 1000).set("CurrentCellCount", 1, GetParam().second);
    HerdIndicesEngine engine(sources);
    Call c;
    run(engine, c);
    EXPECT_EQ(engine.recTable()(1, recFieldColumn("RecAvSCC")).toLong(), GetParam().average);
}

INSTANTIATE_TEST_SUITE_P(Averages, SlotAverageTest,
                         ::testing::Values(AverageCase{150, 151, 150}, AverageCase{151, 152, 152},
                                           AverageCase{99999, 200, 100}),
    testsupport::PrintedCaseName());

TEST(HerdIndicesMultiPeriod, ClinicalMeasuresFromTheContributionRows)
{
    Sources sources;
    sources.dryFactor = 1.0 / 365;
    // With a factor of 1/365 the 730 becomes 2, so 3 and 5 turn into 3 / 2 x 100 = 150 and 5 / 2 x
    // 100 = 250. In row 2, 1 over 10 gives 0.10.
    sources.contribution(1, 1) = 730.0;
    sources.contribution(1, 8) = 3.0;
    sources.contribution(1, 9) = 5.0;
    sources.contribution(2, 2) = 10.0;
    sources.contribution(2, 4) = 1.0;
    // A Null must behave like the untouched row 3: zeros in the measures and no flag in column 18.
    sources.contribution(4, 1) = vb::Variant::null();
    HerdIndicesEngine engine(sources);
    Call c;
    run(engine, c);
    EXPECT_EQ(c.results(1, 11), text("150"));
    EXPECT_EQ(c.results(1, 12), text("250"));
    EXPECT_EQ(c.results(1, 13), int16(0));
    EXPECT_EQ(c.results(1, 18), int32(-1));
    EXPECT_EQ(c.results(2, 11), int16(0));
    EXPECT_EQ(c.results(2, 12), int16(0));
    EXPECT_EQ(c.results(2, 13), text("0.10"));
    EXPECT_EQ(c.results(2, 14), int16(0));
    EXPECT_EQ(c.results(2, 18), int32(-1));
    for (int k : {3, 4}) {
        for (int m = 11; m <= 14; ++m)
            EXPECT_EQ(c.results(k, m), int16(0));
        EXPECT_EQ(c.results(k, 18), int32(0));
    }
}

TEST(HerdIndicesMultiPeriod, SlotsAfterTheEndOrAtTheStartCountNowhere)
{
    Sources sources;
    // After the end date, in period 6, and the recording on or before the start.
    sources.dates = {day(2021, 5, 10), day(2021, 3, 20), day(2019, 9, 1)};
    Animal a(5);
    a.set("RecordingDate", 1, day(2021, 5, 10)).set("RecordingDate", 2, day(2021, 3, 20)).set("RecordingDate", 3, day(2019, 9, 1));
    // All three slots carry the same figures, so only their dates can decide which one is counted.
    for (int s = 1; s <= 3; ++s)
        a.set("CurrentYield", s, 10000).set("CurrentCellCount", s, 100).set("CowInMilkAtRec", s, 1);
    sources.animals = {a};
    HerdIndicesEngine engine(sources);
    Call c;
    run(engine, c);
    // Only 20/03/2021 lies between 30/09/2019 and 31/03/2021, hence 1 + 2.
    EXPECT_EQ(c.startSlot, 3);
    EXPECT_EQ(c.results(6, 15), int16(1));
    EXPECT_EQ(c.results(6, 7), int16(1));
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(c.results(k, 15), int16(0));
    // The report, one animal, five averaged slots, five passed slots, two after the period loop,
    // and the herd figures' own (five fixed and one per slot of the span).
    EXPECT_EQ(c.progressSteps, 1 + 1 + 5 + 5 + 2 + 5 + 2);
}

} // namespace

namespace {

// Three recordings in the latest quarter, the middle one with no date from the report: the dated
// two add up in the period, the undated one nowhere, and no relay is called when there is none.
TEST(HerdIndicesMultiPeriod, DatedSlotsOfOneQuarterAddUp)
{
    Sources sources;
    sources.dates = {day(2021, 3, 20), day(2021, 2, 20), day(2021, 1, 20)};
    Animal a(7);
    a.set("RecordingDate", 1, day(2021, 3, 20)).set("RecordingDate", 3, day(2021, 1, 20));
    // Index 0 is a filler, as slots start at 1. The 300 belongs to the undated slot 2 and must be
    // missing from the sum.
    const int counts[] = {0, 176, 300, 200};
    for (int s = 1; s <= 3; ++s)
        a.set("CurrentYield", s, 10000).set("CurrentCellCount", s, counts[s]).set("CowInMilkAtRec", s, 1);
    sources.animals = {a};
    HerdIndicesEngine engine(sources);
    Call c;
    // Called directly, not through run(), to leave out the four tables and the relay; the engine
    // has to cope with each being absent.
    engine.calculate(c.stockType, c.endDate, c.startDate, QStringLiteral("Q"), nullptr, nullptr, nullptr, nullptr,
                     c.lactRatio, c.dryRatio, c.yieldLossPrice, ProgressStep(), c.periods, c.results, c.startSlot,
                     c.range);
    EXPECT_EQ(c.startSlot, 5);
    EXPECT_EQ(c.results(6, 15), int16(2));
    EXPECT_EQ(c.results(6, 16), int16(376));
    EXPECT_EQ(c.results(6, 7), int16(2));
    // All three listed dates count here, though only two slots were dated by the animal.
    EXPECT_EQ(c.results(6, 19), int16(3));
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(c.results(k, 17), int32(0));
}

TEST(HerdIndicesMultiPeriod, EmptyGroupLeavesDatesEmptyAndAveragesZero)
{
    Sources sources;
    sources.dates = {day(2021, 3, 20)};
    HerdIndicesEngine engine(sources);
    Call c;
    run(engine, c);
    for (int s = 1; s <= engine.recTable().rows(); ++s) {
        // The slot's date comes from the animals' cells, so a listed recording date alone does not
        // fill it.
        EXPECT_TRUE(engine.recTable()(s, recFieldColumn("RecDate")).isEmpty()) << s;
        EXPECT_EQ(engine.recTable()(s, recFieldColumn("RecAvSCC")), int16(0)) << s;
    }
    EXPECT_EQ(c.results(6, 15), int16(0));
    EXPECT_EQ(c.results(6, 19), int16(1));
}

} // namespace

} // namespace herd_indices_engine_tests
