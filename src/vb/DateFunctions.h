#pragma once

#include "vb/Variant.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace vb {

// Day numbers count from 30/12/1899 (day 0); the fraction is the time of day. Before day 0 the
// whole part counts back and the fraction still runs forward (-1.25 is 29/12/1899 06:00).

// 01/01/1961 stands for "no date" throughout the datasets.
inline constexpr double kAbsentDateSerial = 22282;
inline constexpr Date kAbsentDate{kAbsentDateSerial};
// The range the language accepts: 01/01/100 to 31/12/9999.
inline constexpr double kMinDateSerial = -657434;
inline constexpr double kMaxDateSerial = 2958465;

QDate toQDate(Date value);          // the calendar day
QDateTime toQDateTime(Date value);  // day and time to the second (local, no zone)
// The same day and time as a moment in UTC, for what reads only its fields: no time zone is
// consulted to make it.
QDateTime toUtcFields(Date value);
Date fromQDate(const QDate &date);
Date fromQDateTime(const QDateTime &dateTime);

// The day part of a date (time dropped), as DateValue gives it.
Date DateValue(Date value);
// Seconds into the day of a date's time part, rounded to the nearest second.
int secondsOfDay(Date value);

// Builds a date from parts that may run over: month 13 is January of the next year, day 0 the
// last day of the month before, as the language does. Raises 6 outside the supported range.
Date DateSerial(int year, int month, int day);

int Year(Date value);
int Month(Date value);
int Day(Date value);
int Hour(Date value);
int Minute(Date value);
int Second(Date value);

// First day of the week for Weekday/DateDiff "ww": 1 Sunday (the default) to 7 Saturday.
inline constexpr int vbSunday = 1;
inline constexpr int vbMonday = 2;
int Weekday(Date value, int firstDayOfWeek = vbSunday);

// Interval codes (any letter case): "yyyy" years, "q" quarters, "m" months, "y"/"d"/"w" days
// ("w" counts in weeks for DateDiff), "ww" weeks, "h" hours, "n" minutes, "s" seconds.
// Adding months keeps the day or clamps it to the target month's last day
// (31/05/2015 - 3 months = 28/02/2015). An unknown interval raises 5.
Date DateAdd(const QString &interval, double number, Date value);
// Number of interval boundaries crossed from first to second (negative when second is earlier):
// "d" compares calendar days, "m" calendar months, "yyyy" calendar years, "ww" week starts.
long long DateDiff(const QString &interval, Date first, Date second, int firstDayOfWeek = vbSunday);

} // namespace vb
