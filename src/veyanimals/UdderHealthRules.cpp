#include "veyanimals/UdderHealthRules.h"

#include "veyanimals/HerdReportTypes.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace veyanimals {

// --- Lactation range ------------------------------------------------------------------------

LactationRange::LactationRange(const QString &text)
{
    if (text.trimmed().isEmpty())
        return;
    m_range = vey::ValueRange::parse(text);
    if (!m_range)
        throw vb::VbError(vb::err::InvalidCall, QStringLiteral("LactationRange"),
                          QStringLiteral("Invalid lactation range: ") + text);
}

bool LactationRange::contains(int lactation) const
{
    return !m_range || m_range->contains(lactation);
}

// --- Timeline -------------------------------------------------------------------------------

AnimalTimeline::AnimalTimeline(const AnimalHistory &animal) : m_animal(animal)
{
    buildHerdRanges();
    m_milkEnds.reserve(animal.calvings.size());
    for (const int calving : animal.calvings)
        m_milkEnds.push_back(milkEndOf(calving));
    m_yields305.assign(animal.calvings.size(), std::numeric_limits<double>::quiet_NaN());
    buildCases();
}

void AnimalTimeline::buildHerdRanges()
{
    // Without movements an animal counts as on the farm from birth. An exit day is still a day
    // in the herd (a cow culled on a recording day was milked that morning).
    if (m_animal.movements.empty()) {
        m_herd.push_back({m_animal.dob > 0 ? m_animal.dob : INT_MIN, INT_MAX});
        return;
    }
    int openFrom = 0;
    bool in = false;
    for (const HerdMovement &move : m_animal.movements) {
        if (move.entry && !in) {
            in = true;
            openFrom = move.date;
        } else if (!move.entry && in) {
            in = false;
            m_herd.push_back({openFrom, move.date});
        }
    }
    if (in)
        m_herd.push_back({openFrom, INT_MAX});
}

bool AnimalTimeline::inHerd(int date) const
{
    return std::any_of(m_herd.begin(), m_herd.end(),
                       [date](const auto &range) { return range.first <= date && date <= range.second; });
}

int AnimalTimeline::lactationAt(int date) const
{
    const auto &c = m_animal.calvings;
    return static_cast<int>(std::upper_bound(c.begin(), c.end(), date) - c.begin());
}

int AnimalTimeline::lastCalvingOnOrBefore(int date) const
{
    const int n = lactationAt(date);
    return n > 0 ? m_animal.calvings[static_cast<std::size_t>(n - 1)] : 0;
}

int AnimalTimeline::nextCalvingAfter(int date) const
{
    const auto &c = m_animal.calvings;
    const auto it = std::upper_bound(c.begin(), c.end(), date);
    return it == c.end() ? 0 : *it;
}

int AnimalTimeline::lastDayInMilk(int calving) const
{
    const auto &c = m_animal.calvings;
    const auto it = std::lower_bound(c.begin(), c.end(), calving);
    if (it != c.end() && *it == calving && m_milkEnds.size() == c.size())
        return m_milkEnds[static_cast<std::size_t>(it - c.begin())];
    return milkEndOf(calving);
}

double AnimalTimeline::yield305(std::size_t calvingIndex) const
{
    double &yield = m_yields305[calvingIndex];
    if (std::isnan(yield)) {
        const int calving = m_animal.calvings[calvingIndex];
        yield = yieldToDate(calving, calving + 305);
    }
    return yield;
}

int AnimalTimeline::milkEndOf(int calving) const
{
    int last = INT_MAX;
    const int next = nextCalvingAfter(calving);
    if (next > 0)
        last = next - 1;
    for (int dry : m_animal.dryOffs) {
        if (dry > calving && dry - 1 < last) {
            last = dry - 1; // the drying-off day is the first dry day
            break;
        }
    }
    // A cow is in milk until she leaves, whether she calved here or was bought in milk. One that
    // comes back before the lactation would have ended is in milk again from her return: her
    // last day in milk is the end of her last stay within the lactation.
    int leaves = INT_MAX;
    for (const auto &range : m_herd) {
        if (range.second >= calving && range.first <= last)
            leaves = range.second;
    }
    return std::min(last, leaves);
}

bool AnimalTimeline::inMilk(int date) const
{
    const int calving = lastCalvingOnOrBefore(date);
    return calving > 0 && inHerd(date) && date <= lastDayInMilk(calving);
}

const MilkRecording *AnimalTimeline::recordingOn(int date) const
{
    const auto &r = m_animal.recordings;
    const auto it = std::lower_bound(r.begin(), r.end(), date,
                                     [](const MilkRecording &rec, int d) { return rec.date < d; });
    return (it != r.end() && it->date == date) ? &*it : nullptr;
}

const MilkRecording *AnimalTimeline::previousCount(int date, int notBefore) const
{
    const MilkRecording *found = nullptr;
    for (const MilkRecording &rec : m_animal.recordings) {
        if (rec.date >= date)
            break;
        if (rec.date >= notBefore && isHerdCount(rec))
            found = &rec;
    }
    return found;
}

bool AnimalTimeline::diedBetween(int from, int to) const
{
    return std::any_of(m_animal.movements.begin(), m_animal.movements.end(),
                       [&](const HerdMovement &m) { return m.death && m.date >= from && m.date <= to; });
}

bool AnimalTimeline::leftBetween(int from, int to) const
{
    return std::any_of(m_herd.begin(), m_herd.end(), [&](const auto &range) {
        return range.second != INT_MAX && range.second >= from && range.second <= to;
    });
}

CureVerdict AnimalTimeline::cureVerdict(std::size_t caseIndex, int newestRecording) const
{
    const CowCase &c = m_cases[caseIndex];
    const int failUntil = c.end + kCureFailDays;
    const bool recase = caseIndex + 1 < m_cases.size() && m_cases[caseIndex + 1].start <= failUntil;
    if (c.fatal || recase || diedBetween(c.start, failUntil) || leftBetween(c.start, failUntil))
        return CureVerdict::Failed;
    // The judging count: the first herd count from kCureCheckFromDays to kCureCheckToDays after
    // the case, taken in milk in the case's lactation (drying off or calving again leaves the case
    // unjudged; a count taken while she was away judges nothing).
    const int calving = lastCalvingOnOrBefore(c.start);
    if (calving == 0)
        return CureVerdict::NotJudged; // before her first calving: no count to judge by
    const int milkEnd = lastDayInMilk(calving);
    for (const MilkRecording &rec : m_animal.recordings) {
        if (rec.date < c.end + kCureCheckFromDays || !isHerdCount(rec))
            continue;
        if (rec.date > c.end + kCureCheckToDays || rec.date > milkEnd)
            break;
        if (isHighCount(rec.cellCount))
            return CureVerdict::Failed;
        // Low, but a new case, death or exit may still come while the window is open.
        return failUntil <= newestRecording ? CureVerdict::Cured : CureVerdict::NotJudged;
    }
    return CureVerdict::NotJudged;
}

double AnimalTimeline::yieldToDate(int calving, int date) const
{
    double total = 0;
    int previous = calving;
    for (const MilkRecording &rec : m_animal.recordings) {
        if (rec.date <= calving)
            continue;
        if (rec.date > date)
            break;
        total += rec.yieldKg * (rec.date - previous);
        previous = rec.date;
    }
    return total;
}

void AnimalTimeline::buildCases()
{
    // Quarter index 4 stands for an event that names no quarter: it still is one quarter case.
    int lastInQuarter[5] = {INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN};
    int lastEvent = INT_MIN;
    for (const MastitisEvent &event : m_animal.mastitis) {
        if (event.subClinical)
            continue;
        const bool flags[4] = {event.fl, event.fr, event.bl, event.br};
        int newQuarters = 0;
        bool any = false;
        for (int q = 0; q < 5; ++q) {
            const bool affected = q < 4 ? flags[q] : !(event.fl || event.fr || event.bl || event.br);
            if (!affected)
                continue;
            any = true;
            if (lastInQuarter[q] == INT_MIN || event.date - lastInQuarter[q] >= kCaseWindowDays)
                ++newQuarters;
            lastInQuarter[q] = event.date;
        }
        Q_UNUSED(any);
        if (lastEvent == INT_MIN || event.date - lastEvent >= kCaseWindowDays) {
            CowCase c;
            c.start = event.date;
            c.end = event.date;
            c.severity = event.severity;
            c.quarterCases = newQuarters;
            c.lactation = lactationAt(event.date);
            m_cases.push_back(c);
        } else {
            CowCase &c = m_cases.back();
            c.end = event.date;
            c.severity = std::max(c.severity, event.severity);
            c.quarterCases += newQuarters;
        }
        lastEvent = event.date;
    }
    for (std::size_t i = 0; i < m_cases.size(); ++i) {
        CowCase &c = m_cases[i];
        c.repeat = i > 0 && m_cases[i - 1].lactation == c.lactation;
        // A death while the case is still being treated is fatal too: a treatment entered after
        // the death must not turn it into a cure.
        c.fatal = diedBetween(c.start, c.end + kFatalDays);
    }
}

// --- Slot values ----------------------------------------------------------------------------

namespace {

// A slot covers the days after the next older recording up to its own date; the oldest slot the
// kOldestSlotDays days up to its date.
int slotFrom(int date, int olderDate)
{
    return olderDate > 0 ? olderDate + 1 : date - kOldestSlotDays + 1;
}

} // namespace

int firstSlotDay(const HerdHistory &herd, int lastSlot)
{
    for (int slot = std::min(lastSlot, static_cast<int>(herd.recordingDates.size())); slot >= 1; --slot) {
        const int date = herd.slotDate(slot);
        if (date > 0)
            return slotFrom(date, herd.slotDate(slot + 1));
    }
    return 0;
}

namespace {

void fertility(const AnimalTimeline &t, int date, SlotValues &v)
{
    const AnimalHistory &a = t.animal();
    const int since = v.calvedDate; // services and diagnoses of the current lactation
    for (int s : a.services) {
        if (s > date)
            break;
        if (s <= since)
            continue;
        if (v.firstServe == 0)
            v.firstServe = s;
        v.lastServe = s;
        ++v.noServes;
    }
    for (const PregnancyDiagnosis &pd : a.diagnoses) {
        if (pd.date > date)
            break;
        if (pd.date <= since)
            continue;
        v.pdDate = pd.date;
        v.pdResult = pd.positive ? 1 : 0;
    }
    if (v.pdResult > 0) {
        for (int s : a.services) {
            if (s > since && s <= v.pdDate)
                v.pregnancyDate = s;
        }
        if (v.pregnancyDate > 0)
            v.dueDate = v.pregnancyDate + kGestationDays;
    }
}

void completedLactations(const AnimalTimeline &t, int date, SlotValues &v)
{
    const auto &calvings = t.animal().calvings;
    for (std::size_t i = 0; i < calvings.size() && calvings[i] <= date; ++i) {
        const int calving = calvings[i];
        const int inMilkEnd = t.lastDayInMilk(calving);
        const int last = std::min(inMilkEnd, date);
        const int lactation = static_cast<int>(i) + 1;
        if (last - calving + 1 >= 305) {
            v.last305LactNo = lactation;
            v.last305YieldThousandths = std::round(t.yield305(i) * 1000.0);
        }
        if (inMilkEnd < date)
            v.lastFullLactDim = inMilkEnd - calving + 1;
        if (i > 0)
            v.ci = calving - calvings[i - 1];
    }
}

// The current count against the previous count of the lactation.
void lactationCodes(const AnimalTimeline &t, const MilkRecording &rec, const MilkRecording &previous,
                    int settled, SlotValues &v)
{
    v.prevCellCount = previous.cellCount;
    const bool wasHigh = isHighCount(previous.cellCount);
    const bool isHigh = isHighCount(rec.cellCount);
    if (!wasHigh && isHigh) {
        v.currentInf = QStringLiteral("CONEW");
        v.currentLimi = QStringLiteral("COLIMI");
    } else if (wasHigh && isHigh) {
        v.currentInf = QStringLiteral("COCHRON");
    } else if (wasHigh) {
        v.currentInf = QStringLiteral("COCURE");
    } else {
        // Low and low: a cow that was high earlier in the lactation has recovered.
        bool everHigh = false;
        for (const MilkRecording &r : t.animal().recordings) {
            if (r.date >= settled && r.date < previous.date && t.isHerdCount(r) && isHighCount(r.cellCount))
                everHigh = true;
        }
        v.currentInf = everHigh ? QStringLiteral("CORECV") : QStringLiteral("COUNINF");
    }
}

// The fresh count (the lactation's first count past the colostral days, within the first 30
// days in milk) against the cow's state before calving.
void freshCodes(const AnimalTimeline &t, const MilkRecording &rec, SlotValues &v)
{
    v.prevCellCount = rec.cellCount; // no earlier count in this lactation: no change to read
    if (v.dim > kFreshDays)
        return;
    v.thirtyDay = QString::number(v.dim);
    const bool isHigh = isHighCount(rec.cellCount);
    if (v.lactationNo == 1) {
        // A heifer is taken as uninfected before calving: her fresh count is her first-test
        // infection, read as the dry-period rates read a cow's.
        v.currentDp = isHigh ? QStringLiteral("CODPNEW") : QStringLiteral("CODPUNINF");
        return;
    }
    const int previousCalving = t.animal().calvings[static_cast<std::size_t>(v.lactationNo - 2)];
    // The last count in milk: a stray count taken while dry does not hide it.
    const MilkRecording *beforeDry = t.previousCount(t.lastDayInMilk(previousCalving) + 1,
                                                     previousCalving + kColostralDays);
    if (beforeDry == nullptr)
        return;
    v.prevCellCount = beforeDry->cellCount;
    const bool wasHigh = isHighCount(beforeDry->cellCount);
    if (!wasHigh)
        v.currentDp = isHigh ? QStringLiteral("CODPNEW") : QStringLiteral("CODPUNINF");
    else
        v.currentDp = isHigh ? QStringLiteral("CODPNOCU") : QStringLiteral("CODPCUR");
}

void cellCodes(const AnimalTimeline &t, int date, const MilkRecording *rec, SlotValues &v)
{
    if (!v.inMilk || rec == nullptr || !rec->hasCount())
        return;
    // Counts of the first days in milk are colostral, high whatever the udder's state: no code is
    // drawn from them and no later count is read against them.
    if (v.dim < kColostralDays)
        return;
    const int settled = v.calvedDate + kColostralDays;
    if (const MilkRecording *previous = t.previousCount(date, settled))
        lactationCodes(t, *rec, *previous, settled, v);
    else
        freshCodes(t, *rec, v);
}

} // namespace

namespace {

// The clinical cases starting within the slot's days, by severity.
void caseCounts(const AnimalTimeline &t, int from, int date, SlotValues &v)
{
    for (const CowCase &c : t.cases()) {
        if (c.start < from || c.start > date)
            continue;
        if (c.fatal)
            ++v.cmFatal;
        else if (c.severity == 1)
            ++v.cmMild;
        else if (c.severity == 2)
            ++v.cmModerate;
        else if (c.severity == 3)
            ++v.cmSevere;
        else if (c.severity == 4)
            ++v.cmToxic;
        else
            ++v.cmUnknown;
    }
}

} // namespace

unsigned slotPartOf(int field)
{
    if (field >= 13 && field <= 18)
        return kSlotCases;
    if ((field >= 21 && field <= 23) || (field >= 25 && field <= 28))
        return kSlotFertility;
    if (field == 19 || field == 20 || field == 37 || field == 38)
        return kSlotCompleted;
    return field == 33 ? kSlotYieldToDate : 0u;
}

SlotValues slotValues(const AnimalTimeline &t, int date, int olderDate, unsigned parts)
{
    SlotValues v;
    if (date <= 0)
        return v;
    const AnimalHistory &a = t.animal();
    v.recordingDate = date;
    v.lactationNo = t.lactationAt(date);
    v.calvedDate = t.lastCalvingOnOrBefore(date);
    v.inHerd = t.inHerd(date) ? 1 : 0;
    v.inHerdAtRec = v.inHerd;
    v.inMilk = t.inMilk(date) ? 1 : 0;
    if (v.inMilk) {
        v.dim = date - v.calvedDate;
        if (parts & kSlotYieldToDate)
            v.yieldToDateThousandths = std::round(t.yieldToDate(v.calvedDate, date) * 1000.0);
    }
    const MilkRecording *rec = t.recordingOn(date);
    if (rec) {
        v.yieldThousandths = std::round(rec->yieldKg * 1000.0);
        v.fatThousandths = std::round(rec->fat * 1000.0);
        v.proteinThousandths = std::round(rec->protein * 1000.0);
        if (rec->hasCount())
            v.cellCount = rec->cellCount;
        if (v.inMilk && rec->hasCount()) {
            v.inMilkAtRec = 1;
            v.sccOver200 = isHighCount(rec->cellCount) ? 1 : 0;
        }
    }
    v.prevCellCount = v.cellCount;
    cellCodes(t, date, rec, v);

    const int from = slotFrom(date, olderDate);
    for (int calving : a.calvings) {
        if (calving >= from && calving <= date && t.inHerd(calving))
            v.calved = 1;
    }
    if (parts & kSlotCases)
        caseCounts(t, from, date, v);
    if (parts & kSlotFertility)
        fertility(t, date, v);
    if (parts & kSlotCompleted)
        completedLactations(t, date, v);
    return v;
}

// --- Field arrays ---------------------------------------------------------------------------

namespace {

// 10^width as a double; exact for the widths in use.
double powerOfTen(int width)
{
    static constexpr double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10,
                                        1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    return width >= 0 && width < static_cast<int>(std::size(powers)) ? powers[width] : std::pow(10.0, width);
}

// Writes the number right-aligned in a cell of the width at out and returns the end of the cell.
// The cells go straight into the field text: an animal has some forty fields of twenty-odd cells.
QChar *writeNumberCell(QChar *out, double value, int width)
{
    const qint64 number = static_cast<qint64>(hdsumShownNumber(value, width));
    char16_t digits[24];
    int length = 0;
    const bool negative = number < 0;
    quint64 magnitude = negative ? 0 - static_cast<quint64>(number) : static_cast<quint64>(number);
    do {
        digits[length++] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative)
        digits[length++] = u'-';
    // digits holds the text backwards; a text longer than the cell keeps its left part.
    for (int pad = width - length; pad > 0; --pad)
        *out++ = QLatin1Char(' ');
    const int shown = std::min(length, width);
    for (int k = 0; k < shown; ++k)
        *out++ = QChar(digits[length - 1 - k]);
    return out;
}

// Writes the text left-aligned in a cell of the width, cut to it.
QChar *writeTextCell(QChar *out, const QString &text, int width)
{
    const int shown = std::min(static_cast<int>(text.size()), width);
    out = std::copy_n(text.constData(), shown, out);
    return std::fill_n(out, width - shown, QLatin1Char(' '));
}

QChar *writeCell(QChar *out, const SlotValues &v, int field, int width)
{
    const HdsumCellValue cell = hdsumCellValue(v, field);
    return cell.isNumber ? writeNumberCell(out, cell.number, width) : writeTextCell(out, cell.text, width);
}

} // namespace

double hdsumShownNumber(double value, int width)
{
    const double limit = powerOfTen(width) - 1;
    // Most figures are whole already, and then need no rounding.
    const bool whole = value >= -limit && value <= limit && static_cast<double>(static_cast<qint64>(value)) == value;
    return static_cast<double>(static_cast<qint64>(std::clamp(whole ? value : std::round(value), -limit / 10, limit)));
}

bool hdsumCellNumber(const SlotValues &v, int field, double &number)
{
    switch (field) {
    case 0: number = v.recordingDate; return true;
    case 1: number = v.lactationNo; return true;
    case 2: number = v.yieldThousandths; return true;
    case 3: number = v.cellCount; return true;
    case 8: number = v.inMilkAtRec; return true;
    case 9: number = v.sccOver200; return true;
    case 10: number = v.calved; return true;
    case 11: number = v.fatThousandths; return true;
    case 12: number = v.proteinThousandths; return true;
    case 13: number = v.cmMild; return true;
    case 14: number = v.cmModerate; return true;
    case 15: number = v.cmSevere; return true;
    case 16: number = v.cmToxic; return true;
    case 17: number = v.cmFatal; return true;
    case 18: number = v.cmUnknown; return true;
    case 19: number = v.last305LactNo; return true;
    case 20: number = v.last305YieldThousandths; return true;
    case 21: number = v.firstServe; return true;
    case 22: number = v.lastServe; return true;
    case 23: number = v.noServes; return true;
    case 24: number = v.calvedDate; return true;
    case 25: number = v.dueDate; return true;
    case 26: number = v.pregnancyDate; return true;
    case 27: number = v.pdDate; return true;
    case 28: number = v.pdResult; return true;
    case 29:
        if (v.dim < 0)
            return false;
        number = v.dim;
        return true;
    case 30: number = v.inHerd; return true;
    case 31: number = v.inHerdAtRec; return true;
    case 32: number = v.inMilk; return true;
    case 33: number = v.yieldToDateThousandths; return true;
    case 34: number = v.thisThresh; return true;
    case 35: number = v.prevCellCount; return true;
    case 36: number = v.prevThresh; return true;
    case 37: number = v.lastFullLactDim; return true;
    case 38: number = v.ci; return true;
    default: return false;
    }
}

HdsumCellValue hdsumCellValue(const SlotValues &v, int field)
{
    double number = 0;
    if (hdsumCellNumber(v, field, number))
        return HdsumCellValue{true, number, {}};
    switch (field) {
    case 4: return HdsumCellValue{false, 0, v.currentInf};
    case 5: return HdsumCellValue{false, 0, v.currentLimi};
    case 6: return HdsumCellValue{false, 0, v.thirtyDay};
    case 7: return HdsumCellValue{false, 0, v.currentDp};
    default: return HdsumCellValue{false, 0, QString()};
    }
}

std::vector<SlotValues> hdsumSlotValues(const AnimalTimeline &timeline, const HerdHistory &herd, int lastSlot,
                                        unsigned parts)
{
    std::vector<SlotValues> values;
    values.reserve(static_cast<std::size_t>(std::max(lastSlot, 0)));
    for (int s = 1; s <= lastSlot; ++s)
        values.push_back(slotValues(timeline, herd.slotDate(s), herd.slotDate(s + 1), parts));
    return values;
}

QStringList hdsumFieldArray(const AnimalTimeline &timeline, const HerdHistory &herd, int lastSlot)
{
    const std::vector<SlotValues> slotList = hdsumSlotValues(timeline, herd, lastSlot);
    QStringList fields;
    fields.reserve(static_cast<qsizetype>(kHdsumFields.size()));
    const int cells = static_cast<int>(slotList.size()) + 1;
    for (std::size_t f = 0; f < kHdsumFields.size(); ++f) {
        const int width = kHdsumFields[f].width;
        QString text(width * cells, Qt::Uninitialized);
        QChar *out = std::fill_n(text.data(), width, QLatin1Char(' ')); // cell 0, never read
        for (const SlotValues &v : slotList)
            out = writeCell(out, v, static_cast<int>(f), width);
        Q_ASSERT(out == text.data() + text.size());
        fields << text;
    }
    return fields;
}

// --- Contributions --------------------------------------------------------------------------

std::vector<std::pair<int, int>> quarterPeriods(int endDate, int count)
{
    std::vector<std::pair<int, int>> periods(static_cast<std::size_t>(std::max(count, 0)));
    QDate end = vb::toQDate(vb::Date{static_cast<double>(endDate)});
    for (int k = count - 1; k >= 0; --k) {
        const QDate previous = end.addMonths(-3);
        periods[static_cast<std::size_t>(k)] = {static_cast<int>(vb::fromQDate(previous).serial) + 1,
                                                static_cast<int>(vb::fromQDate(end).serial)};
        end = previous;
    }
    return periods;
}

namespace {

int overlapDays(int from, int to, int periodFrom, int periodTo)
{
    const int a = std::max(from, periodFrom);
    const int b = std::min(to, periodTo);
    return b >= a ? b - a + 1 : 0;
}

// Days of [from, to] in the herd and inside the period.
int herdDays(const AnimalTimeline &t, int from, int to, int periodFrom, int periodTo)
{
    int days = 0;
    int counted = INT_MIN; // the last day of the stay before: one who comes back that day has it counted
    for (const auto &range : t.herdRanges()) {
        const int first = counted == INT_MIN ? range.first : std::max(range.first, counted + 1);
        days += overlapDays(std::max(from, first), std::min(to, range.second), periodFrom, periodTo);
        counted = range.second;
    }
    return days;
}

// A case starting in milk after the 30th day in milk: of lactating-period origin.
bool lateInLactation(const AnimalTimeline &t, const CowCase &c)
{
    return c.lactation >= 1 && c.start - t.lastCalvingOnOrBefore(c.start) > kFreshDays && t.inMilk(c.start);
}

// A lactation's first case after its 30th day in milk: the lactating-period rate counts each
// cow once per lactation, at that case.
std::vector<bool> lateIndexCases(const AnimalTimeline &t)
{
    std::vector<bool> index(t.cases().size(), false);
    int lastLactation = 0;
    for (std::size_t i = 0; i < t.cases().size(); ++i) {
        const CowCase &c = t.cases()[i];
        if (lateInLactation(t, c) && c.lactation != lastLactation) {
            index[i] = true;
            lastLactation = c.lactation;
        }
    }
    return index;
}

} // namespace

void addContributions(const AnimalTimeline &t, const LactationRange &range,
                      const std::vector<std::pair<int, int>> &periods, ContributionTable &table)
{
    const auto &calvings = t.animal().calvings;
    // Calvers are at risk of a dry-period-origin case once their first 30 days have run.
    const int endDate = periods.empty() ? 0 : periods.back().second;
    const std::vector<bool> indexCase = lateIndexCases(t);
    for (std::size_t k = 0; k < periods.size(); ++k) {
        const int row = static_cast<int>(k) + 1;
        const auto [pFrom, pTo] = periods[k];
        bool freshCase = false;
        for (std::size_t i = 0; i < calvings.size(); ++i) {
            const int lactation = static_cast<int>(i) + 1;
            if (!range.contains(lactation))
                continue;
            const int calving = calvings[i];
            const int lactEnd = i + 1 < calvings.size() ? calvings[i + 1] - 1 : INT_MAX;
            const int milkEnd = t.lastDayInMilk(calving);
            table.add(row, 1, herdDays(t, calving, lactEnd, pFrom, pTo));
            if (milkEnd > calving + kFreshDays)
                table.add(row, 5, herdDays(t, calving + kFreshDays + 1, milkEnd, pFrom, pTo));
            if (calving >= pFrom && calving <= pTo && t.inHerd(calving) && calving + kFreshDays <= endDate) {
                table.add(row, 2, 1);
                int fresh = 0;
                for (const CowCase &c : t.cases()) {
                    if (c.start >= calving && c.start - calving <= kFreshDays)
                        ++fresh;
                }
                table.add(row, 3, fresh);
                if (fresh > 0)
                    freshCase = true;
            }
        }
        for (std::size_t i = 0; i < t.cases().size(); ++i) {
            const CowCase &c = t.cases()[i];
            if (c.start < pFrom || c.start > pTo || !range.contains(c.lactation) || c.lactation < 1)
                continue;
            table.add(row, 8, 1);
            table.add(row, 9, c.quarterCases);
            if (lateInLactation(t, c))
                table.add(row, 6, 1);
            if (indexCase[i])
                table.add(row, 7, 1);
        }
        if (freshCase)
            table.add(row, 4, 1);
    }
}

// --- Case table -----------------------------------------------------------------------------

std::vector<CaseTableRow> caseTableRows(const AnimalTimeline &t, const HerdHistory &herd,
                                        const LactationRange &range, int lastSlot, int endDate)
{
    std::map<std::pair<int, int>, CaseTableRow> rows; // (slot, lactation)
    auto rowFor = [&](int slot, int lactation) -> CaseTableRow & {
        CaseTableRow &row = rows[{slot, lactation}];
        row.month = slot;
        row.lactationNo = lactation;
        row.dateLong = slot > 0 ? herd.slotDate(slot) : endDate;
        return row;
    };
    for (int s = 1; s <= lastSlot; ++s) {
        const int date = herd.slotDate(s);
        if (date <= 0)
            break;
        if (t.recordingOn(date) && range.contains(t.lactationAt(date)))
            rowFor(s, t.lactationAt(date));
    }
    const int newest = herd.slotDate(1);
    for (std::size_t i = 0; i < t.cases().size(); ++i) {
        const CowCase &c = t.cases()[i];
        if (c.start > endDate || !range.contains(c.lactation))
            continue;
        // The cure rate reads judged cases only: an open or unprovable case is neither a cure
        // nor a failure.
        const CureVerdict verdict = t.cureVerdict(i, newest);
        if (verdict == CureVerdict::NotJudged)
            continue;
        int slot = -1;
        if (c.start > newest) {
            slot = 0;
        } else {
            for (int s = 1; s <= lastSlot; ++s) {
                const int date = herd.slotDate(s);
                if (date <= 0)
                    break;
                if (c.start <= date && c.start >= slotFrom(date, herd.slotDate(s + 1))) {
                    slot = s;
                    break;
                }
            }
        }
        if (slot < 0)
            continue;
        CaseTableRow &row = rowFor(slot, c.lactation);
        ++row.cowCases;
        if (c.repeat)
            ++row.repeatCases;
        if (verdict == CureVerdict::Cured) {
            ++row.cures;
            if (c.repeat)
                ++row.repeatCures;
        }
    }
    std::vector<CaseTableRow> out;
    out.reserve(rows.size());
    for (auto &entry : rows)
        out.push_back(entry.second);
    return out;
}

} // namespace veyanimals
