#pragma once

#include "vb/Variant.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace vb {

// Text recognition as the language does it under UK settings.
// Numbers: blanks around, an optional sign, an optional "£" or "$", digits with optional thousands
// commas, an optional decimal point and an optional exponent ("1,234.5", " -£12 ", "1E3").
std::optional<double> numberFromText(const QString &text);
std::optional<double> numberFromText(QStringView text);
// Dates: day first ("31/05/2015", "31-5-15", "31.05.2015", "31 May 2015", "31-May-15"),
// year first ("2015-05-31", "2015/05/31"), each optionally followed by a time ("14:30[:15]").
// A time alone ("14:30", "2:30 pm") is that time on day 0. Two-digit years below 30 are 20xx,
// others 19xx. A day-first text that is no valid date but is a valid month-first one is read month
// first, as the platform's date recognition does.
std::optional<Date> dateFromText(const QString &text);
// The year of a date's year digits, by the rule above: two digits below 30 are 20xx, other two-digit
// years 19xx; more digits stand as they are.
int fullYear(const QString &digits);

// The conversion functions. Each raises error 94 for Null, 13 for a value it cannot read and 6 for
// one out of range; CLng and CInt round halves to the even neighbour.
std::int32_t CLng(const Variant &value);
std::int16_t CInt(const Variant &value);
double CDbl(const Variant &value);
float CSng(const Variant &value);
QString CStr(const Variant &value);
Date CDate(const Variant &value);
bool CBool(const Variant &value);
Currency CCur(const Variant &value);

// Leading number of a text, as Val reads it: blanks, tabs and line feeds are skipped everywhere, the
// reading stops at the first character that cannot continue a number; no number gives 0. Thousands
// commas are not read (Val("1,234") is 1).
double Val(const QString &text);

// Whole part: Int rounds down, Fix towards zero.
double Int(double value);
double Fix(double value);

bool IsNumeric(const Variant &value); // Empty counts as numeric, Null does not
bool IsDate(const Variant &value);    // dates and texts that read as dates; numbers are not dates
inline bool IsNull(const Variant &value) { return value.isNull(); }
inline bool IsEmpty(const Variant &value) { return value.isEmpty(); }

} // namespace vb
