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

// Which count opens a lactation, and which count closes the one before it. Counts on days 0 to
// 4 in milk are colostral: neither the fresh count nor the previous count of the next recording.
TEST(SlotValues, TheFreshCountIsTheFirstFromDayFiveToThirty)
{
    const int second = D0 + 365;
    struct Case {
        const char *what;
        std::vector<MilkRecording> recordings;
        int at;
        const char *thirtyDay; const char *dp; const char *inf; int prevCellCount;
    };
    const Case cases[] = {
        {"count on day 3", {rec(D0 + 280, 100), rec(second + 3, 650)}, second + 3, "", "", "", 650},
        {"count on day 6", {rec(D0 + 280, 100), rec(second + 6, 150)}, second + 6, "6", "CODPUNINF", "", 100},
        {"day 6 after a colostral day 3", {rec(D0 + 280, 100), rec(second + 3, 650), rec(second + 6, 150)},
         second + 6, "6", "CODPUNINF", "", 100},
        {"calving-day count, then day 20", {rec(D0 + 280, 100), rec(second, 900), rec(second + 20, 260)},
         second + 20, "20", "CODPNEW", "", 100},
        // Only a colostral count before it: this first count after day 30 has nothing to compare.
        {"day 3, then day 35", {rec(D0 + 280, 100), rec(second + 3, 650), rec(second + 35, 150)},
         second + 35, "", "", "", 150},
        {"day 6, then day 36", {rec(D0 + 280, 100), rec(second + 6, 150), rec(second + 36, 160)},
         second + 36, "", "", "COUNINF", 150},
        // A count taken while dry is not the last count before drying off.
        {"stray count while dry", {rec(D0 + 280, 100), rec(D0 + 320, 400), rec(second + 10, 150)},
         second + 10, "10", "CODPUNINF", "", 100},
    };
    for (const Case &c : cases) {
        const AnimalHistory a = cow({D0, second}, c.recordings, {D0 + 300});
        const AnimalTimeline t(a);
        const SlotValues v = slotValues(t, c.at, c.at - 20);
        EXPECT_EQ(v.thirtyDay, QLatin1String(c.thirtyDay)) << c.what;
        EXPECT_EQ(v.currentDp, QLatin1String(c.dp)) << c.what;
        EXPECT_EQ(v.currentInf, QLatin1String(c.inf)) << c.what;
        EXPECT_EQ(v.prevCellCount, c.prevCellCount) << c.what;
        EXPECT_EQ(v.inMilkAtRec, 1) << c.what; // a colostral count is still a count in milk
    }
}

// A heifer is taken as uninfected before calving: her fresh count is a dry-period-origin
// infection when high; she has no cure to read.
TEST(SlotValues, AHeifersFreshCountIsHerFirstTestInfection)
{
    struct Case { const char *what; std::vector<MilkRecording> recordings; int at; const char *thirtyDay; const char *dp; };
    const Case cases[] = {
        {"high at her first test", {rec(D0 + 12, 350)}, D0 + 12, "12", "CODPNEW"},
        {"low at her first test", {rec(D0 + 12, 90)}, D0 + 12, "12", "CODPUNINF"},
        {"exactly 200", {rec(D0 + 30, 200)}, D0 + 30, "30", "CODPUNINF"},
        {"high after a colostral count", {rec(D0 + 2, 90), rec(D0 + 8, 450)}, D0 + 8, "8", "CODPNEW"},
        {"first test after day 30", {rec(D0 + 31, 450)}, D0 + 31, "", ""},
    };
    for (const Case &c : cases) {
        const AnimalHistory a = cow({D0}, c.recordings);
        const AnimalTimeline t(a);
        const SlotValues v = slotValues(t, c.at, D0 - 20);
        EXPECT_EQ(v.thirtyDay, QLatin1String(c.thirtyDay)) << c.what;
        EXPECT_EQ(v.currentDp, QLatin1String(c.dp)) << c.what;
        EXPECT_EQ(v.lactationNo, 1) << c.what;
        EXPECT_EQ(v.prevCellCount, c.recordings.back().cellCount) << c.what; // nothing earlier to read
    }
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

// A case's cure has three outcomes. Failed: a new case, a death or an exit within 28 days of
// its last event, or a high judging count. Cured: a low judging count (the first from day 14 to
// day 60) and a failure window that has run out. Otherwise not judged.
TEST(CowCases, CureIsJudgedByTheWindowAndTheFirstCountFromDayFourteen)
{
    const int caseDay = D0 + 50;
    const HerdMovement entry{D0 - 700, true, false};
    struct Case {
        const char *what;
        std::vector<MilkRecording> recordings;
        std::vector<int> recase, calvings, dryOffs;
        std::vector<HerdMovement> moves;
        int newest;
        CureVerdict verdict;
    };
    const auto low = rec(caseDay + 15, 150);
    const Case cases[] = {
        {"low on day 15", {low}, {}, {D0}, {}, {entry}, D0 + 200, CureVerdict::Cured},
        {"high on day 15", {rec(caseDay + 15, 350)}, {}, {D0}, {}, {entry}, D0 + 200, CureVerdict::Failed},
        {"exactly 200", {rec(caseDay + 15, 200)}, {}, {D0}, {}, {entry}, D0 + 200, CureVerdict::Cured},
        // A count a week after the case is too soon to judge by.
        {"high on day 7, low on day 15", {rec(caseDay + 7, 900), low}, {}, {D0}, {}, {entry}, D0 + 200, CureVerdict::Cured},
        {"new case on day 20", {low}, {caseDay + 20}, {D0}, {}, {entry}, D0 + 200, CureVerdict::Failed},
        {"new case on day 29", {low}, {caseDay + 29}, {D0}, {}, {entry}, D0 + 200, CureVerdict::Cured},
        {"died on day 20", {low}, {}, {D0}, {}, {entry, {caseDay + 20, false, true}}, D0 + 200, CureVerdict::Failed},
        {"sold on day 28", {low}, {}, {D0}, {}, {entry, {caseDay + 28, false, false}}, D0 + 200, CureVerdict::Failed},
        {"sold on day 29", {low}, {}, {D0}, {}, {entry, {caseDay + 29, false, false}}, D0 + 200, CureVerdict::Cured},
        {"no count by day 60", {rec(caseDay + 61, 100)}, {}, {D0}, {}, {entry}, D0 + 200, CureVerdict::NotJudged},
        {"dried off on day 10", {rec(caseDay + 15, 100)}, {}, {D0}, {caseDay + 10}, {entry}, D0 + 200,
         CureVerdict::NotJudged},
        {"calved again on day 10", {low}, {}, {D0, caseDay + 10}, {}, {entry}, D0 + 200,
         CureVerdict::NotJudged},
        // The newest recording is the low count: a new case may still come before day 28.
        {"window open at the newest recording", {low}, {}, {D0}, {}, {entry}, caseDay + 15, CureVerdict::NotJudged},
        {"window run out at the newest recording", {low}, {}, {D0}, {}, {entry}, caseDay + 28, CureVerdict::Cured},
        {"high at the newest recording", {rec(caseDay + 15, 350)}, {}, {D0}, {}, {entry}, caseDay + 15,
         CureVerdict::Failed},
        // Away from day 40 to day 70: a count taken off the farm judges nothing.
        {"only judging count taken while away", {rec(caseDay + 45, 150), rec(caseDay + 75, 150)}, {}, {D0}, {},
         {entry, {caseDay + 40, false, false}, {caseDay + 70, true, false}}, D0 + 200, CureVerdict::NotJudged},
        {"high count while away", {rec(caseDay + 45, 900)}, {}, {D0}, {},
         {entry, {caseDay + 40, false, false}, {caseDay + 70, true, false}}, D0 + 200, CureVerdict::NotJudged},
        {"count while away, then one back home by day 60", {rec(caseDay + 45, 900), rec(caseDay + 58, 150)}, {},
         {D0}, {}, {entry, {caseDay + 40, false, false}, {caseDay + 55, true, false}}, D0 + 200, CureVerdict::Cured},
    };
    for (const Case &c : cases) {
        AnimalHistory a = cow(c.calvings, c.recordings, c.dryOffs);
        a.mastitis = {mastitis(caseDay, true)};
        for (int day : c.recase)
            a.mastitis.push_back(mastitis(day, false, true));
        a.movements = c.moves;
        a.sortAll();
        const AnimalTimeline t(a);
        EXPECT_EQ(t.cureVerdict(0, c.newest), c.verdict) << c.what;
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

// A cow sold and bought back: in milk again from her return when the lactation runs on, her
// count from before the sale still the previous count of the lactation.
TEST(SlotValues, ACowBoughtBackIsInMilkAgainWithinTheLactation)
{
    const int sold = D0 + 100, back = D0 + 140, at = D0 + 170;
    struct Case {
        const char *what;
        std::vector<int> calvings;
        std::vector<int> dryOffs;
        bool boughtBack;
        int inMilk; const char *limi; int lactation;
    };
    const Case cases[] = {
        {"back, no calving between", {D0}, {}, true, 1, "COLIMI", 1},
        // Calved while away: bought in milk in a new lactation, whose first count this is.
        {"back, calved while away", {D0, D0 + 120}, {D0 + 60}, true, 1, "", 2},
        {"back after drying off", {D0}, {D0 + 130}, true, 0, "", 1},
        {"sold for good", {D0}, {}, false, 0, "", 1},
    };
    for (const Case &c : cases) {
        AnimalHistory a = cow(c.calvings, {rec(D0 + 90, 150), rec(at, 300)}, c.dryOffs);
        a.movements = {{D0 - 700, true, false}, {sold, false, false}};
        if (c.boughtBack)
            a.movements.push_back({back, true, false});
        a.sortAll();
        const AnimalTimeline t(a);
        const SlotValues v = slotValues(t, at, D0 + 90);
        EXPECT_EQ(v.inMilk, c.inMilk) << c.what;
        EXPECT_EQ(v.inMilkAtRec, c.inMilk) << c.what;
        EXPECT_EQ(v.sccOver200, c.inMilk) << c.what;
        EXPECT_EQ(v.currentLimi, QLatin1String(c.limi)) << c.what;
        EXPECT_EQ(v.lactationNo, c.lactation) << c.what;
        EXPECT_EQ(v.calved, 0) << c.what; // a calving away from the farm is no calving of the herd
        EXPECT_EQ(slotValues(t, D0 + 120, D0 + 90).inMilk, 0) << c.what; // away
    }
}

// A count taken while the cow is off the farm is no herd count: it gets no code and is never the
// previous count, nor the last count before drying off. Away from day 100 to day 140.
TEST(SlotValues, CountsTakenWhileAwayAreNoHerdCounts)
{
    const int left = D0 + 100, back = D0 + 140, second = D0 + 365;
    struct Case {
        const char *what;
        std::vector<MilkRecording> recordings;
        bool comesBack;
        int at;
        const char *inf; const char *limi; const char *dp; int prevCellCount; int inMilkAtRec;
    };
    const Case cases[] = {
        {"the count while away", {rec(D0 + 90, 150), rec(D0 + 120, 500)}, true, D0 + 120, "", "", "", 500, 0},
        {"the count after leaving for good", {rec(D0 + 90, 150), rec(D0 + 120, 500)}, false, D0 + 120, "", "", "",
         500, 0},
        // Read against her last count in the herd, not the high counts taken away.
        {"high after her return, low before she left", {rec(D0 + 90, 150), rec(D0 + 110, 500), rec(D0 + 130, 600),
                                                          rec(D0 + 150, 300)},
         true, D0 + 150, "CONEW", "COLIMI", "", 150, 1},
        {"low after her return, high before she left", {rec(D0 + 90, 400), rec(D0 + 120, 100), rec(D0 + 150, 120)},
         true, D0 + 150, "COCURE", "", "", 400, 1},
        // A high count taken away does not make a later low one a recovery.
        {"low, high away, low, low", {rec(D0 + 90, 150), rec(D0 + 120, 500), rec(D0 + 150, 120), rec(D0 + 180, 110)},
         true, D0 + 180, "COUNINF", "", "", 120, 1},
        // Dried off on day 300: the high count away is not her last count before drying off.
        {"last count before drying off taken away", {rec(D0 + 90, 150), rec(D0 + 120, 500), rec(second + 10, 150)},
         true, second + 10, "", "", "CODPUNINF", 150, 1},
        {"high before she left, low away, then dried off", {rec(D0 + 90, 400), rec(D0 + 120, 100), rec(second + 10, 150)},
         true, second + 10, "", "", "CODPCUR", 400, 1},
    };
    for (const Case &c : cases) {
        AnimalHistory a = cow({D0, second}, c.recordings, {D0 + 300});
        a.movements = {{D0 - 700, true, false}, {left, false, false}};
        if (c.comesBack)
            a.movements.push_back({back, true, false});
        a.sortAll();
        const AnimalTimeline t(a);
        const SlotValues v = slotValues(t, c.at, c.at - 30);
        EXPECT_EQ(v.currentInf, QLatin1String(c.inf)) << c.what;
        EXPECT_EQ(v.currentLimi, QLatin1String(c.limi)) << c.what;
        EXPECT_EQ(v.currentDp, QLatin1String(c.dp)) << c.what;
        EXPECT_EQ(v.prevCellCount, c.prevCellCount) << c.what;
        EXPECT_EQ(v.inMilkAtRec, c.inMilkAtRec) << c.what;
    }
}

// The lactation's last day in milk: drying off, the next calving, or the day she left on her
// last stay within the lactation, whether she calved here or was bought in milk.
TEST(AnimalTimeline, LastDayInMilkIsTheDaySheLeft)
{
    const HerdMovement born{D0 - 700, true, false};
    struct Case {
        const char *what;
        std::vector<HerdMovement> moves;
        std::vector<int> dryOffs;
        int lastDay;
    };
    const Case cases[] = {
        {"calved here, still here", {born}, {}, INT_MAX},
        {"calved here, dried off", {born}, {D0 + 300}, D0 + 299},
        {"calved here, sold", {born, {D0 + 200, false, false}}, {}, D0 + 200},
        {"bought in milk, still here", {{D0 + 50, true, false}}, {}, INT_MAX},
        {"bought in milk, then sold", {{D0 + 50, true, false}, {D0 + 200, false, false}}, {}, D0 + 200},
        {"bought in milk, sold, bought back", {{D0 + 50, true, false}, {D0 + 200, false, false}, {D0 + 220, true, false},
                                               {D0 + 250, false, false}},
         {}, D0 + 250},
        {"bought in milk, sold, back after drying off", {{D0 + 50, true, false}, {D0 + 200, false, false},
                                                         {D0 + 320, true, false}},
         {D0 + 300}, D0 + 200},
        {"sold before calving, bought back in milk", {born, {D0 - 30, false, false}, {D0 + 50, true, false},
                                                       {D0 + 200, false, false}},
         {}, D0 + 200},
    };
    for (const Case &c : cases) {
        AnimalHistory a = cow({D0}, {}, c.dryOffs);
        a.movements = c.moves;
        a.sortAll();
        const AnimalTimeline t(a);
        EXPECT_EQ(t.lastDayInMilk(D0), c.lastDay) << c.what;
        if (c.lastDay != INT_MAX) {
            EXPECT_EQ(slotValues(t, D0 + 400, D0 + 370).lastFullLactDim, c.lastDay - D0 + 1) << c.what;
        }
    }
}

// The days in milk after day 30 leave out the days away and take in the days after the return.
TEST(Contributions, DaysAtRiskOfACowBoughtBack)
{
    const auto periods = quarterPeriods(D0 + 90, 1);
    const auto [from, to] = periods[0];
    const struct {
        const char *name;
        int back; // the day she comes back, 0 for never
        int daysAtRisk;
    } cases[] = {
        {"sold", 0, 21},
        {"bought back", from + 60, 21 + to - (from + 60) + 1},
        // Her rows of the day as the history reads them, her return first: the day counts once.
        {"bought back the day she was sold", from + 20, to - from + 1},
    };
    for (const auto &c : cases) {
        AnimalHistory a = cow({from - 40}, {});
        a.movements = {{from - 800, true, false}};
        if (c.back)
            a.movements.push_back({c.back, true, false});
        a.movements.push_back({from + 20, false, false});
        a.mastitis = {mastitis(from + 70, true)};
        a.sortAll();
        ContributionTable table(1);
        addContributions(AnimalTimeline(a), LactationRange(QStringLiteral(">=1")), periods, table);
        EXPECT_EQ(table.value(1, 5), c.daysAtRisk) << c.name;
        EXPECT_EQ(table.value(1, 7), c.back ? 1 : 0) << c.name; // the case after her return
    }
}

// A case is fatal when the cow dies from its first event up to kFatalDays after its last, so a
// treatment entered after the death does not move the window past it.
TEST(CowCases, DeathFromTheFirstEventToFourteenDaysAfterTheLastIsFatal)
{
    const int first = D0 + 50, last = D0 + 55;
    struct Case { const char *what; int death; bool fatal; };
    const Case cases[] = {
        {"before the last event", D0 + 52, true},
        {"on the last event", last, true},
        {"14 days after", last + kFatalDays, true},
        {"15 days after", last + kFatalDays + 1, false},
    };
    for (const Case &c : cases) {
        AnimalHistory a = cow({D0}, {rec(D0 + 40, 100)});
        a.mastitis = {mastitis(first, true, false, 2), mastitis(last, true, false, 2)};
        a.movements = {{D0 - 700, true, false}, {c.death, false, true}};
        a.sortAll();
        const AnimalTimeline t(a);
        ASSERT_EQ(t.cases().size(), 1u) << c.what;
        EXPECT_EQ(t.cases().front().fatal, c.fatal) << c.what;
        EXPECT_EQ(t.cureVerdict(0, D0 + 200), CureVerdict::Failed) << c.what; // died within 28 days
        const SlotValues v = slotValues(t, D0 + 60, D0 + 40);
        EXPECT_EQ(v.cmFatal, c.fatal ? 1 : 0) << c.what;
        EXPECT_EQ(v.cmModerate, c.fatal ? 0 : 1) << c.what;
    }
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

// Dry-period origin: calvers whose first 30 days have run by the end date, and those of them
// with a case in days 0 to 30.
TEST(Contributions, CalversAtRiskOnceTheirFirstThirtyDaysHaveRun)
{
    const auto periods = quarterPeriods(D0 + 90, 2);
    const int end = periods[1].second;
    struct Case { const char *what; int calving; int caseDay; int atRisk; int withCase; };
    const Case cases[] = {
        {"day 20 at the end date", end - 20, 10, 0, 0},
        {"day 30 at the end date", end - 30, 10, 1, 1},
        {"case on day 30", end - 60, 30, 1, 1},
        {"case on day 31", end - 60, 31, 1, 0},
        // Calved in the older quarter: her 30 days ran in the newer one.
        {"calved late in the older quarter", periods[0].second - 2, 20, 1, 1},
    };
    for (const Case &c : cases) {
        AnimalHistory a = cow({c.calving}, {});
        a.mastitis = {mastitis(c.calving + c.caseDay, true)};
        a.movements = {{c.calving - 800, true, false}};
        a.sortAll();
        ContributionTable table(2);
        addContributions(AnimalTimeline(a), LactationRange(QStringLiteral(">=1")), periods, table);
        EXPECT_EQ(table.value(1, 2) + table.value(2, 2), c.atRisk) << c.what;
        EXPECT_EQ(table.value(1, 4) + table.value(2, 4), c.withCase) << c.what;
        EXPECT_EQ(table.value(1, 8) + table.value(2, 8), 1) << c.what; // the case itself always counts
    }
}

// Lactating-period origin: a cow counts once per lactation, at her first case after day 30.
TEST(Contributions, OnlyTheFirstCaseAfterDayThirtyCountsTheCow)
{
    const auto periods = quarterPeriods(D0 + 365, 2);
    const auto [oldFrom, oldTo] = periods[0];
    struct Case { const char *what; std::vector<int> caseDays; int olderCows; int newerCows; int lateCases; };
    const Case cases[] = {
        {"a second case after day 30, same quarter", {40, 60}, 1, 0, 2},
        {"a second case after day 30, next quarter", {40, 130}, 1, 0, 2},
        {"a fresh case first, then one after day 30", {10, 60}, 1, 0, 1},
    };
    for (const Case &c : cases) {
        const int calving = oldFrom - 5;
        AnimalHistory a = cow({calving}, {});
        for (int day : c.caseDays)
            a.mastitis.push_back(mastitis(calving + day, true));
        a.movements = {{calving - 800, true, false}};
        a.sortAll();
        ASSERT_LE(calving + 60, oldTo);
        ContributionTable table(2);
        addContributions(AnimalTimeline(a), LactationRange(QStringLiteral(">=1")), periods, table);
        EXPECT_EQ(table.value(1, 7), c.olderCows) << c.what;
        EXPECT_EQ(table.value(2, 7), c.newerCows) << c.what;
        EXPECT_EQ(table.value(1, 6) + table.value(2, 6), c.lateCases) << c.what;
    }
    // The next lactation's first case after day 30 counts her again.
    const int first = oldFrom - 200, second = oldFrom + 10;
    AnimalHistory a = cow({first, second}, {}, {second - 60});
    a.mastitis = {mastitis(first + 100, true), mastitis(second + 50, true)};
    a.movements = {{first - 800, true, false}};
    a.sortAll();
    ContributionTable table(2);
    addContributions(AnimalTimeline(a), LactationRange(QStringLiteral(">=1")), periods, table);
    EXPECT_EQ(table.value(1, 7), 1);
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
    // The first case is cured by the low count on its 15th day; the second is judged failed by
    // the death that follows it.
    a.mastitis = {mastitis(D0 + 45, true), mastitis(D0 + 95, true)};
    a.movements = {{D0 - 700, true, false}, {D0 + 99, false, true}};
    a.sortAll();
    herd.animals.push_back(a);
    const AnimalTimeline t(herd.animals[0]);
    const auto rows = caseTableRows(t, herd, LactationRange(QStringLiteral(">=1")), 3, D0 + 100);
    int monthOfFirst = -1, monthOfSecond = -1;
    for (const CaseTableRow &row : rows) {
        if (row.cowCases == 1 && row.repeatCases == 0) {
            monthOfFirst = row.month;
            EXPECT_EQ(row.cures, 1);
        }
        if (row.repeatCases == 1)
            monthOfSecond = row.month;
    }
    EXPECT_EQ(monthOfFirst, 2);  // between the 30th and 60th day: the slot dated day 60
    EXPECT_EQ(monthOfSecond, 0); // after the newest recording
    EXPECT_TRUE(caseTableRows(t, herd, LactationRange(QStringLiteral("> 1")), 3, D0 + 100).empty());

    // A case not judged by the newest recording is neither a first case nor a cure of the rate.
    AnimalHistory open = cow({D0}, {rec(D0 + 30, 100), rec(D0 + 60, 100), rec(D0 + 90, 120)});
    open.mastitis = {mastitis(D0 + 70, true)};
    herd.animals = veyanimals::AnimalList();
    herd.animals.push_back(open);
    const auto openRows = caseTableRows(AnimalTimeline(herd.animals[0]), herd, LactationRange(), 3, D0 + 100);
    EXPECT_EQ(openRows.size(), 3u); // one per recording
    for (const CaseTableRow &row : openRows)
        EXPECT_EQ(row.cowCases, 0) << row.month;
}

// The oldest recording slot covers the 30 days up to its date: a case 29 days before it is
// in it, one 30 or 31 days before is not.
TEST(CaseTable, TheOldestSlotIsTheThirtyDaysUpToItsDate)
{
    HerdHistory herd;
    const int oldest = D0 + 60;
    herd.recordingDates = {D0 + 90, oldest};
    EXPECT_EQ(firstSlotDay(herd, 2), oldest - kOldestSlotDays + 1);
    struct Case { int daysBefore; int inSlot; };
    const Case cases[] = {{29, 1}, {30, 0}, {31, 0}};
    for (const Case &c : cases) {
        const int caseDay = oldest - c.daysBefore;
        // A high count on the case's 15th day judges it failed, so the case table holds it.
        AnimalHistory a = cow({D0 - 200}, {rec(oldest, 100), rec(caseDay + 15, 400), rec(D0 + 90, 100)});
        a.mastitis = {mastitis(caseDay, true)};
        a.sortAll();
        herd.animals = veyanimals::AnimalList();
        herd.animals.push_back(a);
        const AnimalTimeline t(herd.animals[0]);
        EXPECT_EQ(slotValues(t, oldest, 0).cmMild, c.inSlot) << c.daysBefore;
        int judged = 0;
        for (const CaseTableRow &row : caseTableRows(t, herd, LactationRange(), 2, D0 + 90)) {
            judged += row.cowCases;
            if (row.cowCases > 0) {
                EXPECT_EQ(row.month, 2) << c.daysBefore;
            }
        }
        EXPECT_EQ(judged, c.inSlot) << c.daysBefore;
    }
}

// The typed herd summary reads every cell as the text report's cell reads: the number the cell
// shows, or its code.
TEST(HerdSummaryCells, EveryTypedCellReadsAsItsTextCell)
{
    HerdHistory herd;
    herd.recordingDates = {D0 + 100, D0 + 70, D0 + 40};
    // An ordinary cow; an animal never recorded; a cow whose yields outgrow the cells (the cells
    // of width 10 then show a clamped number).
    herd.animals.push_back(cow({D0}, {rec(D0 + 40, 150), rec(D0 + 70, 250, 20.5)}, {D0 + 90}));
    herd.animals.push_back(cow({}, {}));
    herd.animals.push_back(cow({D0 - 300, D0}, {rec(D0 + 40, 90, 2500000.25), rec(D0 + 100, 400, 9e9)}));
    const int lastSlot = 4; // one slot beyond the dates

    const HerdSummary summary(herd, lastSlot);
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
