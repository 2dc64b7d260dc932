/*
 * Judges whether birth, movement and calving dates can be true of one animal, and works out dates
 * for calvings that are missing. The checks return the reason as text, and an empty text means no
 * fault. They are given the current day as an argument; only checkDay reads the clock, so one run
 * can hold every line to the same day. The made-up calvings pass through the same calving check as
 * any other.
 */
#include "import/readers/HerdDates.h"

#include "import/readers/FieldRanges.h"
#include "vb/DateFunctions.h"
#include "veyanimals/HerdObjects.h"
#include "veyshared/Clock.h"

#include <QDate>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace import::readers {

namespace {

constexpr double kGestationDays = 280;
constexpr std::int32_t kMostLactations = 30;

QString dayText(const vb::Date &date) { return vb::toQDate(date).toString(QStringLiteral("dd/MM/yyyy")); }

} // namespace

// A calving on the same day as one in the list is passed over, so the list may already hold the
// calving being checked. The gap counts in both directions, and the first clash in list order is
// the one reported.
QString impossibleCalving(std::optional<vb::Date> dob, const vb::Date &date, const std::vector<vb::Date> &calved)
{
    if (dob && date.serial - dob->serial < kLeastFirstCalvingAgeDays)
        return QStringLiteral("the animal is %1 days old at this calving; no animal calves younger than %2 days")
            .arg(static_cast<qint64>(date.serial - dob->serial))
            .arg(kLeastFirstCalvingAgeDays);
    for (const vb::Date &other : calved) {
        const double apart = std::abs(date.serial - other.serial);
        if (apart == 0 || apart >= kLeastCalvingIntervalDays)
            continue;
        return QStringLiteral("this calving is %1 days %2 the one on %3; two calvings are at least %4 days apart")
            .arg(static_cast<qint64>(apart))
            .arg(date.serial > other.serial ? QStringLiteral("after") : QStringLiteral("before"),
                 dayText(other))
            .arg(kLeastCalvingIntervalDays);
    }
    return {};
}

// Without a birth date the cap is returned and the latest day is not used. Otherwise one lactation
// is allowed at the least calving age and one more for each full 280 days after it: 279 days past
// that age gives 1, 560 gives 3.
std::int32_t mostLactations(std::optional<vb::Date> dob, const vb::Date &latest)
{
    if (!dob)
        return kMostLactations;
    const double age = latest.serial - dob->serial;
    if (age < kLeastFirstCalvingAgeDays)
        return 0;
    const double most = std::floor((age - kLeastFirstCalvingAgeDays) / kGestationDays) + 1;
    return static_cast<std::int32_t>(std::min<double>(most, kMostLactations));
}

bool beforeFirstYear(const vb::Date &date)
{
    return date.serial < vb::DateSerial(kFirstYear, 1, 1).serial;
}

bool movementDateHeld(const vb::Date &date)
{
    return date.serial > vb::kAbsentDateSerial;
}

bool isMovement(DateRole role)
{
    return role == DateRole::Birth || role == DateRole::Entry || role == DateRole::Exit;
}

QString dateFault(const vb::Date &date, DateRole role, const vb::Date &today)
{
    // Whole days are compared, so a time later in the current day is not in the future.
    if (std::floor(date.serial) > std::floor(today.serial))
        return QStringLiteral("is later than today");
    if (beforeFirstYear(date))
        return QStringLiteral("is before %1").arg(kFirstYear);
    if (isMovement(role) && !movementDateHeld(date))
        return QStringLiteral("is on or before 01/01/1961, the dataset's \"no date\": no movement can be dated so");
    return {};
}

// Equal days pass: an animal may leave on the day it was born or arrived. Birth and entry dates
// are not compared here, and a record is held to the birth only.
QString beforeEntryFault(const vb::Date &date, DateRole role, std::optional<vb::Date> born, std::optional<vb::Date> arrived)
{
    if (role != DateRole::Record && role != DateRole::Exit)
        return {};
    const double day = std::floor(date.serial);
    if (born && day < std::floor(born->serial))
        return QStringLiteral("is before the animal's birth on %1").arg(dayText(*born));
    if (role == DateRole::Exit && arrived && day < std::floor(arrived->serial))
        return QStringLiteral("is before the animal's arrival on %1").arg(dayText(*arrived));
    return {};
}

bool monthFirstDate(const QString &text)
{
    static const QRegularExpression numeric(QStringLiteral(R"(^\s*(\d{1,2})([/\-. ])(\d{1,2})\2(\d{2,4})\s*$)"));
    const QRegularExpressionMatch match = numeric.match(text);
    if (!match.hasMatch())
        return false;
    const int first = match.captured(1).toInt(), second = match.captured(3).toInt();
    // A short year is taken as a leap year's: only the day and month tell the order here.
    const int year = match.captured(4).size() == 4 ? match.captured(4).toInt() : 2000;
    // Only a date that fails day first and works month first counts: 04/25/2020 does, while
    // 03/04/2020 reads day first and 31/31/2020 reads neither way.
    return !QDate(year, second, first).isValid() && QDate(year, first, second).isValid();
}

vb::Date checkDay()
{
    return vb::fromQDate(vey::clock().today());
}

StoredCalvings storedCalvings(const veyanimals::CLivestock &animal)
{
    StoredCalvings out{knownBirthDate(animal.DOB, animal.DOBDefault), {}};
    for (const veyanimals::CUsage &calving : animal.Calvings.Usages)
        out.calved.push_back(calving.UseDate);
    return out;
}

// A birth date is unknown when flagged as a default, when its serial is zero or less, or when it
// falls on the absent date at any time of day.
std::optional<vb::Date> knownBirthDate(const vb::Date &dob, bool isDefault)
{
    if (isDefault || dob.serial <= 0 || std::floor(dob.serial) == vb::kAbsentDateSerial)
        return std::nullopt;
    return dob;
}

// Steps back a year at a time from the earliest known calving, giving dates from latest to
// earliest. It is all or nothing: one impossible date empties the list and leaves only the reason.
MadeUpCalvings madeUpCalvings(std::optional<vb::Date> dob, std::int32_t missing, const std::vector<vb::Date> &calved,
                              const vb::Date &today)
{
    MadeUpCalvings out;
    if (missing <= 0)
        return out;
    if (calved.empty() && !dob) {
        out.impossible = QStringLiteral("it has no birth date and no calving to date one from");
        return out;
    }
    // With no calving known, the start is set so that the last step back lands two years after
    // birth: born in 2010 with 2 missing, it starts at 2014 and makes 2013 and 2012. The start
    // itself is not added.
    vb::Date earliest = calved.empty() ? vb::DateAdd(QStringLiteral("yyyy"), missing + 2, *dob)
                                       : *std::min_element(calved.begin(), calved.end(),
                                                           [](const vb::Date &a, const vb::Date &b) { return a.serial < b.serial; });
    std::vector<vb::Date> all = calved;
    for (std::int32_t made = 0; made < missing; ++made) {
        const vb::Date date = vb::DateAdd(QStringLiteral("yyyy"), -1, earliest);
        if (date.serial > today.serial)
            out.impossible = QStringLiteral("one on %1 would be after today").arg(dayText(date));
        else if (beforeFirstYear(date))
            out.impossible = QStringLiteral("one on %1 would be before %2").arg(dayText(date)).arg(kFirstYear);
        else if (const QString why = impossibleCalving(dob, date, all); !why.isEmpty())
            out.impossible = QStringLiteral("one on %1 cannot be: %2").arg(dayText(date), why);
        if (!out.impossible.isEmpty()) {
            out.dates.clear();
            return out;
        }
        out.dates.push_back(date);
        // Later steps are checked against the made-up dates too, not just the known ones.
        all.push_back(date);
        earliest = date;
    }
    // Each could be; the first of them, the earliest, must also find the animal old enough.
    if (dob && earliest.serial - dob->serial < kLeastMadeUpCalvingAgeDays) {
        out.impossible = QStringLiteral("the first, on %1, would find the animal %2 days old, under the %3 "
                                        "days a made-up calving needs")
                             .arg(dayText(earliest))
                             .arg(static_cast<qint64>(earliest.serial - dob->serial))
                             .arg(kLeastMadeUpCalvingAgeDays);
        out.dates.clear();
    }
    return out;
}

} // namespace import::readers
