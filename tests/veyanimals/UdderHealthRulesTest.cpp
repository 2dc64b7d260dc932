#include "veyanimals/HerdReportTypes.h"
#include "veyanimals/HerdSummary.h"
#include "veyanimals/UdderHealthRules.h"
#include "vb/Conversions.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"

#include <QDate>

#include <gtest/gtest.h>

using namespace veyanimals;

namespace {

// Day numbers near 2020; a small herd built by hand.
constexpr int D0 = 43831; // 01/01/2020

MilkRecording rec(int date, int count, double kg = 25)
{
    MilkRecording r;
    r.date = date;
    r.cellCount = count;
    r.yieldKg = kg;
    r.fat = 4.1;
    r.protein = 3.3;
    return r;
}

MastitisEvent mastitis(int date, bool fl, bool fr = false, int severity = 1)
{
    MastitisEvent e;
    e.date = date;
    e.fl = fl;
    e.fr = fr;
    e.severity = severity;
    return e;
}

AnimalHistory cow(std::vector<int> calvings, std::vector<MilkRecording> recordings,
                  std::vector<int> dryOffs = {})
{
    AnimalHistory a;
    a.id = 1;
    a.calvings = std::move(calvings);
    a.recordings = std::move(recordings);
    a.dryOffs = std::move(dryOffs);
    a.sortAll();
    return a;
}

} // namespace

TEST(LactationRange, ReadsTheGroupRanges)
{
    struct Case { const char *range; int lactation; bool in; };
    const Case cases[] = {
        {">=1", 1, true}, {">=1", 0, false}, {"> 1", 1, false}, {"> 1", 2, true},
        {"= 1", 1, true}, {"= 1", 2, false}, {"", 0, true}, {"<>1", 3, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LactationRange(QString::fromLatin1(c.range)).contains(c.lactation), c.in) << c.range << " " << c.lactation;
    EXPECT_THROW(LactationRange(QStringLiteral("about 2")), vb::VbError);
}

// Cell-count codes at the second recording of a lactation, by the two counts.
TEST(SlotValues, LactationCodesFollowThePreviousAndCurrentCount)
{
    struct Case { int previous; int current; const char *inf; const char *limi; int over200; };
    const Case cases[] = {
        {150, 200, "COUNINF", "", 0},   // exactly 200 is low
        {150, 201, "CONEW", "COLIMI", 1}, // low then high in lactation: a new infection
        {400, 150, "COCURE", "", 0},
        {400, 300, "COCHRON", "", 1},
    };
    for (const Case &c : cases) {
        const AnimalHistory a = cow({D0}, {rec(D0 + 40, c.previous), rec(D0 + 70, c.current)});
        const AnimalTimeline t(a);
        const SlotValues v = slotValues(t, D0 + 70, D0 + 40);
        EXPECT_EQ(v.currentInf, QLatin1String(c.inf)) << c.previous << "->" << c.current;
        EXPECT_EQ(v.currentLimi, QLatin1String(c.limi));
        EXPECT_EQ(v.sccOver200, c.over200);
        EXPECT_EQ(v.inMilkAtRec, 1);
        EXPECT_EQ(v.prevCellCount, c.previous);
        EXPECT_TRUE(v.thirtyDay.isEmpty());
    }
}

TEST(SlotValues, LowAgainAfterAnEarlierHighIsRecovered)
{
    const AnimalHistory a = cow({D0}, {rec(D0 + 20, 500), rec(D0 + 50, 100), rec(D0 + 80, 120)});
    const AnimalTimeline t(a);
    EXPECT_EQ(slotValues(t, D0 + 80, D0 + 50).currentInf, QLatin1String("CORECV"));
}

// The last count before drying off against the first count of the next lactation.
TEST(SlotValues, DryPeriodCodesSpanTheDryPeriod)
{
    struct Case { int beforeDry; int afterCalving; int dimAtRecording; const char *dp; bool fresh; };
    const Case cases[] = {
        {100, 300, 10, "CODPNEW", true},
        {100, 150, 10, "CODPUNINF", true},
        {400, 150, 10, "CODPCUR", true},
        {400, 450, 30, "CODPNOCU", true},
        {100, 300, 31, "", false}, // first count after day 30: no dry-period verdict
    };
    for (const Case &c : cases) {
        const int second = D0 + 365;
        const AnimalHistory a = cow({D0, second}, {rec(D0 + 280, c.beforeDry), rec(second + c.dimAtRecording, c.afterCalving)},
                                    {D0 + 300});
        const AnimalTimeline t(a);
        const SlotValues v = slotValues(t, second + c.dimAtRecording, D0 + 280);
        EXPECT_EQ(v.currentDp, QLatin1String(c.dp)) << c.beforeDry << "->" << c.afterCalving;
        EXPECT_EQ(!v.thirtyDay.isEmpty(), c.fresh);
        EXPECT_TRUE(v.currentInf.isEmpty());
        EXPECT_EQ(v.lactationNo, 2);
    }
}

// Which count opens a lactation, and which count closes the one before it.
TEST(SlotValues, TheDryPeriodVerdictIsDrawnOncePerCalving)
{
    const int second = D0 + 365;
    struct Case {
        const char *what;
        std::vector<MilkRecording> recordings;
        int at;
        const char *thirtyDay; const char *dp; const char *inf;
    };
    const Case cases[] = {
        // A recording on the calving day opens the lactation: the next one is no second calver.
        {"counted on the calving day", {rec(D0 + 280, 100), rec(second, 150), rec(second + 20, 160)},
         second + 20, "", "", "COUNINF"},
        {"the calving-day count itself", {rec(D0 + 280, 100), rec(second, 150)}, second, "0", "CODPUNINF", ""},
        // A count taken while dry is not the last count before drying off.
        {"stray count while dry", {rec(D0 + 280, 100), rec(D0 + 320, 400), rec(second + 10, 150)},
         second + 10, "10", "CODPUNINF", ""},
    };
    for (const Case &c : cases) {
        const AnimalHistory a = cow({D0, second}, c.recordings, {D0 + 300});
        const AnimalTimeline t(a);
        const SlotValues v = slotValues(t, c.at, c.at - 20);
        EXPECT_EQ(v.thirtyDay, QLatin1String(c.thirtyDay)) << c.what;
        EXPECT_EQ(v.currentDp, QLatin1String(c.dp)) << c.what;
        EXPECT_EQ(v.currentInf, QLatin1String(c.inf)) << c.what;
    }
}

TEST(SlotValues, HeifersFirstRecordingIsFreshWithoutADryPeriodCode)
{
    const AnimalHistory a = cow({D0}, {rec(D0 + 12, 350)});
    const AnimalTimeline t(a);
    const SlotValues v = slotValues(t, D0 + 12, D0 - 20);
    EXPECT_EQ(v.thirtyDay, QLatin1String("12"));
    EXPECT_TRUE(v.currentDp.isEmpty());
    EXPECT_EQ(v.sccOver200, 1);
    EXPECT_EQ(v.calved, 1);
    EXPECT_EQ(v.lactationNo, 1);
    EXPECT_EQ(v.prevCellCount, 350); // nothing earlier: no rise or fall can be read
}

TEST(SlotValues, RecordingWithoutACountIsNotLowAndNotInMilkAtRecording)
{
    const AnimalHistory a = cow({D0}, {rec(D0 + 40, 100), rec(D0 + 70, 0, 30)});
    const AnimalTimeline t(a);
    const SlotValues v = slotValues(t, D0 + 70, D0 + 40);
    EXPECT_EQ(v.cellCount, kNoCount);
    EXPECT_EQ(v.yieldThousandths, 30000);
    EXPECT_EQ(v.inMilkAtRec, 0);
    EXPECT_EQ(v.sccOver200, 0);
    EXPECT_TRUE(v.currentInf.isEmpty());
    EXPECT_EQ(v.inMilk, 1);
    // The next count compares with the last recording that had one.
    AnimalHistory b = a;
    b.recordings.push_back(rec(D0 + 100, 250));
    const AnimalTimeline tb(b);
    EXPECT_EQ(slotValues(tb, D0 + 100, D0 + 70).currentLimi, QLatin1String("COLIMI"));
}

TEST(SlotValues, DryCowIsInTheHerdButNotInMilk)
{
    const AnimalHistory a = cow({D0}, {rec(D0 + 280, 100)}, {D0 + 300});
    const AnimalTimeline t(a);
    const SlotValues v = slotValues(t, D0 + 320, D0 + 280);
    EXPECT_EQ(v.inHerd, 1);
    EXPECT_EQ(v.inMilk, 0);
    EXPECT_EQ(v.inMilkAtRec, 0);
    EXPECT_EQ(v.dim, -1);
}

// Cases: a flare-up in the same quarter inside the window is the same case; 7 days or more on
// it is a new case and, in the same lactation, a repeat.
TEST(CowCases, RecurrenceInsideAndOutsideTheCaseWindow)
{
    struct Case { int gap; bool otherQuarter; int cowCases; int quarterCases; };
    const Case cases[] = {
        {6, false, 1, 1},
        {7, false, 2, 2},
        {3, true, 1, 2}, // another quarter in the same episode: one cow case, two quarter cases
    };
    for (const Case &c : cases) {
        AnimalHistory a = cow({D0}, {});
        a.mastitis = {mastitis(D0 + 50, true), mastitis(D0 + 50 + c.gap, !c.otherQuarter, c.otherQuarter)};
        const AnimalTimeline t(a);
        ASSERT_EQ(static_cast<int>(t.cases().size()), c.cowCases) << c.gap;
        int quarters = 0;
        for (const CowCase &k : t.cases())
            quarters += k.quarterCases;
        EXPECT_EQ(quarters, c.quarterCases);
        EXPECT_FALSE(t.cases().front().repeat);
        if (c.cowCases == 2) {
            EXPECT_TRUE(t.cases().back().repeat);
        }
    }
}

TEST(CowCases, FirstCaseCureNeedsNoRecaseAndALowCountAfterwards)
{
    struct Case { const char *what; int countAfter; int recaseAfter; bool cured; };
    const Case cases[] = {
        {"low count, no recase", 150, 0, true},
        {"high count", 350, 0, false},
        {"recase within 28 days", 150, 20, false},
        {"recase after 28 days", 150, 40, true},
    };
    for (const Case &c : cases) {
        AnimalHistory a = cow({D0}, {rec(D0 + 30, 100), rec(D0 + 65, c.countAfter)});
        a.mastitis = {mastitis(D0 + 50, true)};
        if (c.recaseAfter > 0)
            a.mastitis.push_back(mastitis(D0 + 50 + c.recaseAfter, false, true));
        const AnimalTimeline t(a);
        EXPECT_EQ(t.cases().front().cured, c.cured) << c.what;
    }
}

TEST(CowCases, SubClinicalEventsAreNoCasesAndDeathMakesACaseFatal)
{
    AnimalHistory a = cow({D0}, {});
    MastitisEvent sub = mastitis(D0 + 10, true);
    sub.subClinical = true;
    a.mastitis = {sub, mastitis(D0 + 50, true, false, 3)};
    a.movements = {{D0 - 700, true, false}, {D0 + 55, false, true}};
    a.sortAll();
    const AnimalTimeline t(a);
    ASSERT_EQ(t.cases().size(), 1u);
    EXPECT_TRUE(t.cases().front().fatal);
    const SlotValues v = slotValues(t, D0 + 55, D0 + 25);
    EXPECT_EQ(v.cmFatal, 1);
    EXPECT_EQ(v.cmSevere, 0);
    EXPECT_EQ(v.inHerd, 1); // the exit day is still a day in the herd
    EXPECT_EQ(slotValues(t, D0 + 56, D0 + 55).inHerd, 0);
}

TEST(Contributions, CountCalvingsFreshCasesAndDaysAtRisk)
{
    const auto periods = quarterPeriods(D0 + 90, 1); // one quarter: D0 + 1 .. D0 + 90 roughly
    const int from = periods[0].first;
    AnimalHistory a = cow({from + 5}, {});
    a.mastitis = {mastitis(from + 20, true, true), mastitis(from + 60, true)};
    a.movements = {{from - 800, true, false}};
    a.sortAll();
    ContributionTable table(1);
    addContributions(AnimalTimeline(a), LactationRange(QStringLiteral(">=1")), periods, table);
    const int days = periods[0].second - (from + 5) + 1;
    EXPECT_EQ(table.value(1, 1), days);                 // cow-days in the herd
    EXPECT_EQ(table.value(1, 2), 1);                    // calved
    EXPECT_EQ(table.value(1, 4), 1);                    // with a case in her first 30 days
    EXPECT_EQ(table.value(1, 5), periods[0].second - (from + 5 + 30)); // in milk after day 30
    EXPECT_EQ(table.value(1, 7), 1);                    // a case after day 30
    EXPECT_EQ(table.value(1, 8), 2);                    // cow cases
    EXPECT_EQ(table.value(1, 9), 3);                    // quarter cases
    ContributionTable heifersOnly(1);
    addContributions(AnimalTimeline(a), LactationRange(QStringLiteral("> 1")), periods, heifersOnly);
    EXPECT_EQ(heifersOnly.value(1, 8), 0);
}

TEST(QuarterPeriods, StepBackThreeMonthsAtATime)
{
    const int end = static_cast<int>(vb::fromQDate(QDate(2021, 3, 31)).serial);
    const auto p = quarterPeriods(end, 6);
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(vb::toQDate(vb::Date{double(p[5].first)}), QDate(2021, 1, 1));
    EXPECT_EQ(vb::toQDate(vb::Date{double(p[2].second)}), QDate(2020, 6, 30));
    EXPECT_EQ(vb::toQDate(vb::Date{double(p[0].second)}), QDate(2019, 12, 30));
}

TEST(HerdSummaryCells, FieldsHoldFixedWidthCellsPerSlot)
{
    HerdHistory herd;
    herd.recordingDates = {D0 + 70, D0 + 40};
    herd.animals.push_back(cow({D0}, {rec(D0 + 40, 150), rec(D0 + 70, 250, 20.5)}));
    const AnimalTimeline t(herd.animals[0]);
    const QStringList fields = hdsumFieldArray(t, herd, 3);
    ASSERT_EQ(fields.size(), 39);
    auto cell = [&](const char *name, int slot) {
        for (std::size_t f = 0; f < kHdsumFields.size(); ++f) {
            if (qstrcmp(kHdsumFields[f].name, name) == 0) {
                const int w = kHdsumFields[f].width;
                EXPECT_EQ(fields[int(f)].size(), w * 4) << name;
                return fields[int(f)].mid(w * slot, w);
            }
        }
        return QString();
    };
    EXPECT_EQ(cell("RecordingDate", 1).trimmed().toInt(), D0 + 70);
    EXPECT_EQ(cell("CurrentYield", 1).trimmed().toInt(), 20500);
    EXPECT_EQ(cell("CurrentLIMI", 1), QStringLiteral("COLIMI    "));
    EXPECT_EQ(cell("LactationNo", 1), QStringLiteral(" 1"));
    EXPECT_EQ(cell("CurrentCellCount", 3).trimmed().toInt(), kNoCount); // slot beyond the dates
    EXPECT_EQ(cell("RecordingDate", 3).trimmed().toInt(), 0);
    EXPECT_EQ(cell("DiM", 3), QStringLiteral("    "));
}

TEST(CaseTable, CasesGoToTheRecordingThatFollowsThem)
{
    HerdHistory herd;
    herd.recordingDates = {D0 + 90, D0 + 60, D0 + 30};
    AnimalHistory a = cow({D0}, {rec(D0 + 30, 100), rec(D0 + 60, 100), rec(D0 + 90, 120)});
    a.mastitis = {mastitis(D0 + 45, true), mastitis(D0 + 95, true)};
    herd.animals.push_back(a);
    const AnimalTimeline t(herd.animals[0]);
    const auto rows = caseTableRows(t, herd, LactationRange(QStringLiteral(">=1")), 3, D0 + 100);
    int monthOfFirst = -1, monthOfSecond = -1;
    for (const CaseTableRow &row : rows) {
        if (row.cowCases == 1 && row.repeatCases == 0)
            monthOfFirst = row.month;
        if (row.repeatCases == 1)
            monthOfSecond = row.month;
    }
    EXPECT_EQ(monthOfFirst, 2);  // between the 30th and 60th day: the slot dated day 60
    EXPECT_EQ(monthOfSecond, 0); // after the newest recording
    EXPECT_TRUE(caseTableRows(t, herd, LactationRange(QStringLiteral("> 1")), 3, D0 + 100).empty());
}

// The packed herd summary reads every cell as the text report's cell reads: the number the cell
// shows, or its code.
TEST(HerdSummaryCells, EveryPackedCellReadsAsItsTextCell)
{
    HerdHistory herd;
    herd.recordingDates = {D0 + 100, D0 + 70, D0 + 40};
    // An ordinary cow; an animal never recorded; a cow whose yields outgrow the packed cells (the
    // cells of width 10 then show a clamped number).
    herd.animals.push_back(cow({D0}, {rec(D0 + 40, 150), rec(D0 + 70, 250, 20.5)}, {D0 + 90}));
    herd.animals.push_back(cow({}, {}));
    herd.animals.push_back(cow({D0 - 300, D0}, {rec(D0 + 40, 90, 2500000.25), rec(D0 + 100, 400, 9e9)}));
    const int lastSlot = 4; // one slot beyond the dates

    HerdSummary summary(lastSlot);
    for (const AnimalHistory &a : herd.animals)
        summary.add(a.id, hdsumSlotValues(AnimalTimeline(a), herd, lastSlot));
    ASSERT_EQ(summary.animalCount(), 3u);

    for (std::size_t a = 0; a < herd.animals.size(); ++a) {
        const QStringList fields = hdsumFieldArray(AnimalTimeline(herd.animals[a]), herd, lastSlot);
        for (int s = 1; s <= lastSlot; ++s) {
            for (std::size_t f = 0; f < kHdsumFields.size(); ++f) {
                const int width = kHdsumFields[f].width;
                const QString text = fields[static_cast<qsizetype>(f)].mid(width * s, width);
                const HdsumCellValue cell = summary.cell(a, s, static_cast<int>(f));
                const std::optional<double> number = vb::numberFromText(text);
                const std::string where = std::string(kHdsumFields[f].name) + " slot " + std::to_string(s) + " animal "
                                          + std::to_string(a) + " text '" + text.toStdString() + "'";
                ASSERT_EQ(cell.isNumber, number.has_value()) << where;
                if (cell.isNumber)
                    EXPECT_EQ(cell.number, *number) << where;
                else
                    EXPECT_EQ(cell.text.leftJustified(width, QLatin1Char(' ')), text) << where;
            }
        }
    }
}
