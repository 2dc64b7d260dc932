/*
 * Turns fractional day numbers into calendar days and times and back, and does date arithmetic on
 * them. Values being read pass through split, which gives a calendar day and whole seconds; sums
 * are put together again by join, its inverse. Months are added on a count of months, days and
 * shorter units on a running count of seconds, because day numbers before day 0 do not rise evenly
 * with time. Bad arguments and results out of range raise numbered errors.
 */
#include "vb/DateFunctions.h"

#include "vb/VbError.h"

#include <cmath>
#include <limits>

namespace vb {

namespace {

const qint64 kZeroDayJulian = QDate(1899, 12, 30).toJulianDay();

// Splits a day number into its calendar day and its time in seconds. Before day 0 the whole part
// counts back and the fraction still runs forward, so the split truncates towards zero.
struct DayAndTime {
    qint64 day;
    int seconds;
};

DayAndTime split(Date value)
{
    const double whole = std::trunc(value.serial);
    // The distance from the whole part is taken without its sign: -1.25 gives day -1 and 21600
    // seconds, which is 06:00.
    int seconds = static_cast<int>(std::llround(std::fabs(value.serial - whole) * 86400.0));
    qint64 day = static_cast<qint64>(whole);
    if (seconds >= 86400) { // a time that rounds up to midnight belongs to the next calendar day
        seconds = 0;
        day += 1;
    }
    return {day, seconds};
}

Date join(qint64 day, int seconds)
{
    // The fraction is taken away before day 0, so day -1 with 21600 seconds gives -1.25 again and
    // not -0.75.
    const double fraction = seconds / 86400.0;
    return Date{day < 0 ? static_cast<double>(day) - fraction : static_cast<double>(day) + fraction};
}

void checkRange(double serial, long errorNumber)
{
    // Written as a negated test so that a NaN fails it too; the upper bound is one day further on
    // to let in the times of the last day.
    if (!(serial >= kMinDateSerial && serial < kMaxDateSerial + 1))
        raiseStandard(errorNumber);
}

qint64 wholeNumber(double number)
{
    // The limit below also keeps the later products within 64 bits: 1e12 weeks are about 6e17
    // seconds.
    const double rounded = std::nearbyint(number); // halves to even under the default rounding mode
    if (std::fabs(rounded) > 1e12)
        raiseStandard(err::InvalidCall);
    return static_cast<qint64>(rounded);
}

Date addMonths(Date value, qint64 months)
{
    const DayAndTime parts = split(value);
    const QDate date = QDate::fromJulianDay(kZeroDayJulian + parts.day);
    // Months are counted from year 0, January being 0. For 31/05/2015 less 3 months this is 24181,
    // which gives year 2015 and remainder 1, February; day 31 is then cut to 28. The year is
    // checked before it is narrowed to int.
    const qint64 monthIndex = static_cast<qint64>(date.year()) * 12 + (date.month() - 1) + months;
    const qint64 year = monthIndex >= 0 ? monthIndex / 12 : -((-monthIndex + 11) / 12);
    if (year < 100 || year > 9999)
        raiseStandard(err::InvalidCall);
    const int month = static_cast<int>(monthIndex - year * 12) + 1;
    const QDate first(static_cast<int>(year), month, 1);
    const int day = std::min(date.day(), first.daysInMonth());
    return join(QDate(static_cast<int>(year), month, day).toJulianDay() - kZeroDayJulian, parts.seconds);
}

// Seconds from the start of day 0, rising evenly across it: -1.25 gives -86400 + 21600 = -64800.
// Durations can be added here, but not to the day number itself.
qint64 totalSeconds(Date value)
{
    const DayAndTime parts = split(value);
    return parts.day * 86400 + parts.seconds;
}

Date fromTotalSeconds(qint64 seconds)
{
    // Rounds the day down so that the seconds left are 0 to 86399, as join expects: -64800 gives
    // day -1 and 21600 seconds.
    const qint64 day = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    return join(day, static_cast<int>(seconds - day * 86400));
}

// Division rounded down for negative values as well, for a positive divisor: -1 by 12 gives -1,
// where plain division would give 0.
qint64 floorDiv(qint64 value, qint64 divisor)
{
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

// The day number of the first day of the week that holds the given day.
qint64 weekStart(qint64 day, int firstDayOfWeek)
{
    // Day 0 was a Saturday, so with weeks starting on Sunday (1) its offset is 6. The second
    // remainder brings negative days into 0 to 6.
    const qint64 offset = ((day + 6 - (firstDayOfWeek - 1)) % 7 + 7) % 7; // days since week start
    return day - offset;
}

QDateTime momentOf(Date value, Qt::TimeSpec zone)
{
    const DayAndTime parts = split(value);
    return QDateTime(QDate::fromJulianDay(kZeroDayJulian + parts.day), QTime(0, 0).addSecs(parts.seconds), zone);
}

} // namespace

// Goes through split, so a time that rounds up to midnight gives the next day here and hour 0 in
// Hour; the parts of one value agree.
QDate toQDate(Date value) { return QDate::fromJulianDay(kZeroDayJulian + split(value).day); }

QDateTime toQDateTime(Date value) { return momentOf(value, Qt::LocalTime); }
QDateTime toUtcFields(Date value) { return momentOf(value, Qt::UTC); }

Date fromQDate(const QDate &date) { return Date{static_cast<double>(date.toJulianDay() - kZeroDayJulian)}; }

Date fromQDateTime(const QDateTime &dateTime)
{
    // Takes the fields as they stand, with no zone conversion, and drops milliseconds where split
    // would round them.
    return join(dateTime.date().toJulianDay() - kZeroDayJulian, dateTime.time().msecsSinceStartOfDay() / 1000);
}

Date DateValue(Date value) { return Date{static_cast<double>(split(value).day)}; }

int secondsOfDay(Date value) { return split(value).seconds; }

Date DateSerial(int year, int month, int day)
{
    // Years 0 to 29 become 20xx and 30 to 99 become 19xx before the months run over, so year 99
    // with month 13 is January 2000.
    if (year >= 0 && year < 30)
        year += 2000;
    else if (year >= 30 && year < 100)
        year += 1900;
    const qint64 monthIndex = static_cast<qint64>(year) * 12 + (month - 1);
    const qint64 y = floorDiv(monthIndex, 12);
    if (y < 100 || y > 9999)
        raiseStandard(err::Overflow);
    const QDate first(static_cast<int>(y), static_cast<int>(monthIndex - y * 12) + 1, 1);
    // The day is added to the first of the month as a plain count: month 3, day 0 of 2015 is
    // 01/03/2015 less one day, 28/02/2015.
    const double serial = static_cast<double>(first.toJulianDay() - kZeroDayJulian) + (day - 1);
    checkRange(serial, err::Overflow);
    return Date{serial};
}

int Year(Date value) { return toQDate(value).year(); }
int Month(Date value) { return toQDate(value).month(); }
int Day(Date value) { return toQDate(value).day(); }
int Hour(Date value) { return split(value).seconds / 3600; }
int Minute(Date value) { return split(value).seconds / 60 % 60; }
int Second(Date value) { return split(value).seconds % 60; }

int Weekday(Date value, int firstDayOfWeek)
{
    if (firstDayOfWeek < 1 || firstDayOfWeek > 7)
        raiseStandard(err::InvalidCall);
    const qint64 day = split(value).day;
    return static_cast<int>(day - weekStart(day, firstDayOfWeek)) + 1;
}

Date DateAdd(const QString &interval, double number, Date value)
{
    const QString code = interval.toLower();
    // Rounded before it is scaled, so 1.5 years adds 2 years, not 18 months.
    const qint64 n = wholeNumber(number);
    Date result;
    if (code == QLatin1String("yyyy"))
        result = addMonths(value, n * 12);
    else if (code == QLatin1String("q"))
        result = addMonths(value, n * 3);
    else if (code == QLatin1String("m"))
        result = addMonths(value, n);
    else if (code == QLatin1String("d") || code == QLatin1String("y") || code == QLatin1String("w"))
        result = fromTotalSeconds(totalSeconds(value) + n * 86400);
    else if (code == QLatin1String("ww"))
        result = fromTotalSeconds(totalSeconds(value) + n * 7 * 86400);
    else if (code == QLatin1String("h"))
        result = fromTotalSeconds(totalSeconds(value) + n * 3600);
    else if (code == QLatin1String("n"))
        result = fromTotalSeconds(totalSeconds(value) + n * 60);
    else if (code == QLatin1String("s"))
        result = fromTotalSeconds(totalSeconds(value) + n);
    else
        raiseStandard(err::InvalidCall);
    checkRange(result.serial, err::InvalidCall);
    return result;
}

long long DateDiff(const QString &interval, Date first, Date second, int firstDayOfWeek)
{
    if (firstDayOfWeek < 1 || firstDayOfWeek > 7)
        raiseStandard(err::InvalidCall);
    const QString code = interval.toLower();
    const QDate a = toQDate(first);
    const QDate b = toQDate(second);
    const qint64 dayA = split(first).day;
    const qint64 dayB = split(second).day;
    if (code == QLatin1String("yyyy"))
        return b.year() - a.year();
    // Quarters are numbered straight through the years, so December to the following January
    // crosses one boundary.
    if (code == QLatin1String("q"))
        return (b.year() * 4LL + (b.month() - 1) / 3) - (a.year() * 4LL + (a.month() - 1) / 3);
    if (code == QLatin1String("m"))
        return (b.year() * 12LL + b.month()) - (a.year() * 12LL + a.month());
    if (code == QLatin1String("d") || code == QLatin1String("y"))
        return dayB - dayA;
    if (code == QLatin1String("w"))
        return (dayB - dayA) / 7; // whole weeks, towards zero
    // Both week starts fall on the same weekday, so the division is exact; a Saturday to the next
    // day gives 1 when weeks start on Sunday.
    if (code == QLatin1String("ww"))
        return (weekStart(dayB, firstDayOfWeek) - weekStart(dayA, firstDayOfWeek)) / 7;
    // Counts clock hours crossed, not time elapsed: 10:59 to 11:01 gives 11 - 10 = 1. Rounding
    // down keeps this true before day 0.
    if (code == QLatin1String("h"))
        return floorDiv(totalSeconds(second), 3600) - floorDiv(totalSeconds(first), 3600);
    if (code == QLatin1String("n"))
        return floorDiv(totalSeconds(second), 60) - floorDiv(totalSeconds(first), 60);
    if (code == QLatin1String("s"))
        return totalSeconds(second) - totalSeconds(first);
    raiseStandard(err::InvalidCall);
}

} // namespace vb
