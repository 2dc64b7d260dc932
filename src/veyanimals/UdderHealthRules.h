#pragma once

// The udder-health and clinical-mastitis rules of the herd reports, worked out from an animal's
// history alone. docs/udder-health-rules.md states each rule and its public source.

#include "veyanimals/HerdHistory.h"
#include "veyshared/ValueRange.h"

#include <QString>
#include <climits>
#include <utility>
#include <vector>

namespace veyanimals {

inline constexpr int kCellThreshold = 200;   // above it a count is high; exactly 200 is low
inline constexpr int kNoCount = 99999;       // cell of a recording without a count
inline constexpr int kCaseWindowDays = 7;    // a flare-up this many days on is a new case
inline constexpr int kFreshDays = 30;        // the first 30 days in milk
inline constexpr int kColostralDays = 5;     // counts on days 0 to 4 in milk are colostral
inline constexpr int kCureFailDays = 28;     // a new case, death or exit this long after a case: failed
inline constexpr int kCureCheckFromDays = 14; // cure judged at the first count from day 14 ...
inline constexpr int kCureCheckToDays = 60;  // ... up to day 60 after the case
inline constexpr int kFatalDays = 14;        // death from a case's start to this long after its last event: fatal
inline constexpr int kGestationDays = 283;
inline constexpr int kOldestSlotDays = 30;   // the oldest recording slot: the 30 days up to its date

// The "in 12" rates: the engine prints 365 x factor x (cows / calvings or cow-days at risk).
inline constexpr double kInTwelveCows = 12.0;
inline constexpr double kDaysPerYear = 365.0;
// Dry-period origin: cows with a case in their first 30 days per 12 cows calved.
inline constexpr double kOneInTwelveDryFactor = kInTwelveCows / kDaysPerYear;
// Lactating-period origin: cows with a first case after day 30 per 12 cows at risk for a year.
inline constexpr double kOneInTwelveLactationFactor = kInTwelveCows;

inline bool isHighCount(int cellCount) { return cellCount > kCellThreshold; }

// A lactation-number condition in the program's range form (vey::ValueRange: ">=1", "> 1",
// "= 1", "<3" ...); empty = every number.
class LactationRange {
public:
    explicit LactationRange(const QString &text = {}); // raises 5 for a text it cannot read
    bool contains(int lactation) const;

private:
    std::optional<vey::ValueRange> m_range; // none: every number
};

// A clinical episode of one cow: mastitis events less than kCaseWindowDays apart.
struct CowCase {
    int start = 0;
    int end = 0;          // date of its last event
    int quarterCases = 0; // new quarter cases it holds
    int severity = 0;     // highest severity of its events
    bool fatal = false;
    int lactation = 0;    // at its start
    bool repeat = false;  // not the first case of its lactation
};

// How a case ended: a case without a count to judge it by, or whose failure window has not run
// out by the newest recording, is neither cured nor failed.
enum class CureVerdict { NotJudged, Failed, Cured };

// Days in the herd, as closed ranges [from, to]; INT_MAX for an open end.
using DayRanges = std::vector<std::pair<int, int>>;

class AnimalTimeline {
public:
    explicit AnimalTimeline(const AnimalHistory &animal);

    const AnimalHistory &animal() const { return m_animal; }
    const std::vector<CowCase> &cases() const { return m_cases; }
    const DayRanges &herdRanges() const { return m_herd; }

    int lactationAt(int date) const;       // calvings on or before the date
    int lastCalvingOnOrBefore(int date) const; // 0 when none
    int nextCalvingAfter(int date) const;      // 0 when none
    bool inHerd(int date) const;
    bool inMilk(int date) const;               // calved, not dried off since, in the herd
    int lastDayInMilk(int calving) const;      // of the lactation that calving opens
    // The 305-day yield of the lactation that the calving at index opens (calvings order).
    double yield305(std::size_t calvingIndex) const;
    const MilkRecording *recordingOn(int date) const;
    // A count taken while the animal was in the herd; one taken while she was away is no herd
    // count and is never read against another.
    bool isHerdCount(const MilkRecording &rec) const { return rec.hasCount() && inHerd(rec.date); }
    // The latest herd count strictly before the date and on or after the given day.
    const MilkRecording *previousCount(int date, int notBefore) const;
    bool diedBetween(int from, int to) const; // both days included
    bool leftBetween(int from, int to) const; // both days included

    // The case's cure, judged with the herd's recordings up to newestRecording.
    CureVerdict cureVerdict(std::size_t caseIndex, int newestRecording) const;

    // Yield from calving to the date by the test-interval method, kg.
    double yieldToDate(int calving, int date) const;

private:
    void buildHerdRanges();
    void buildCases();
    int milkEndOf(int calving) const;

    const AnimalHistory &m_animal;
    DayRanges m_herd;
    std::vector<CowCase> m_cases;
    // Per calving, worked out once: the figures are asked for at every recording slot.
    std::vector<int> m_milkEnds;
    mutable std::vector<double> m_yields305; // NaN until asked for
};

// The 39 herd-summary values of one animal at one recording slot.
struct SlotValues {
    int recordingDate = 0;
    int lactationNo = 0;
    double yieldThousandths = 0;
    int cellCount = kNoCount;
    QString currentInf, currentLimi, thirtyDay, currentDp;
    int inMilkAtRec = 0, sccOver200 = 0, calved = 0;
    double fatThousandths = 0, proteinThousandths = 0;
    int cmMild = 0, cmModerate = 0, cmSevere = 0, cmToxic = 0, cmFatal = 0, cmUnknown = 0;
    int last305LactNo = 0;
    double last305YieldThousandths = 0;
    int firstServe = 0, lastServe = 0, noServes = 0;
    int calvedDate = 0, dueDate = 0, pregnancyDate = 0, pdDate = 0, pdResult = 0;
    int dim = -1; // -1: no days in milk (blank cell)
    int inHerd = 0, inHerdAtRec = 0, inMilk = 0;
    double yieldToDateThousandths = 0;
    int thisThresh = kCellThreshold, prevCellCount = kNoCount, prevThresh = kCellThreshold;
    int lastFullLactDim = 0;
    int ci = 0;
};

// The first day of the oldest dated slot among slots 1 .. lastSlot (a slot covers the days after
// the next older recording, or the kOldestSlotDays days up to its date without one); 0 when no
// slot has a date.
int firstSlotDay(const HerdHistory &herd, int lastSlot);

// Parts of a slot's values worked out only for a caller that reads their fields; the recording,
// lactation, herd, milk and cell-count figures are always worked out.
enum SlotPart : unsigned {
    kSlotCases = 1u << 0,       // clinical cases by severity
    kSlotFertility = 1u << 1,   // services, diagnosis, pregnancy and due date
    kSlotCompleted = 1u << 2,   // completed lactations, calving interval
    kSlotYieldToDate = 1u << 3,
    kSlotAllParts = (1u << 4) - 1,
};
// The part a field (kHdsumFields order) is worked out in; 0 for the fields always worked out.
unsigned slotPartOf(int field);

// Values at a slot dated date, whose next older slot is dated olderDate (0 when none); the fields
// of parts left out keep their defaults.
SlotValues slotValues(const AnimalTimeline &timeline, int date, int olderDate, unsigned parts = kSlotAllParts);

// The animal's values at slots 1 .. lastSlot (element 0 for slot 1).
std::vector<SlotValues> hdsumSlotValues(const AnimalTimeline &timeline, const HerdHistory &herd, int lastSlot,
                                        unsigned parts = kSlotAllParts);

// The animal's field array for slots 0 .. lastSlot, in kHdsumFields order.
QStringList hdsumFieldArray(const AnimalTimeline &timeline, const HerdHistory &herd, int lastSlot);

// What the cell of a herd-summary field (kHdsumFields order) holds for the slot values: a number,
// or a text (a code, or blank).
struct HdsumCellValue {
    bool isNumber = false;
    double number = 0;
    QString text;
};
HdsumCellValue hdsumCellValue(const SlotValues &values, int field);
// The number of a field that holds one, with no text made; false for a field that holds text.
bool hdsumCellNumber(const SlotValues &values, int field, double &number);
// The number a cell of the width shows for a value: rounded, and held to what the width can show.
double hdsumShownNumber(double value, int width);

// Quarter periods ending on endDate, earliest first: (first day, last day).
std::vector<std::pair<int, int>> quarterPeriods(int endDate, int count);

// Adds the animal's contributions c1..c9 to rows 1..periods.size().
class ContributionTable;
void addContributions(const AnimalTimeline &timeline, const LactationRange &range,
                      const std::vector<std::pair<int, int>> &periods, ContributionTable &table);

// One row of the per-recording clinical-mastitis table.
struct CaseTableRow {
    int dateLong = 0;
    int month = 0; // the recording slot; 0 for cases after the newest recording
    int lactationNo = 0;
    int cowCases = 0, repeatCases = 0, cures = 0, repeatCures = 0;
};
std::vector<CaseTableRow> caseTableRows(const AnimalTimeline &timeline, const HerdHistory &herd,
                                        const LactationRange &range, int lastSlot, int endDate);

} // namespace veyanimals
