#pragma once

#include "vb/Variant.h"

#include <QString>

namespace vb {

// Format(value, pattern) as the language does for the patterns this program uses.
//
// Number patterns are made of "0" (a digit always shown), "#" (a digit shown when significant),
// "," between digit places (thousands separators) and "." (the decimal point), with literal text
// before and after: "###0", "#0.0", "0.00", "#,###,##0.00", "#,##0.00##", "0000000000".
// The value is rounded to the pattern's last decimal place with halves away from zero, on its
// decimal text (15 significant digits), so 1.005 with "0.00" gives "1.01" and 187.5 with "###0"
// gives "188". A value that rounds to zero prints without a minus sign.
//
// Date patterns (letters in any case): d dd ddd dddd, m mm mmm mmmm (minutes right after an hour),
// yy yyyy (y alone is the day of the year), q, h hh, n nn, s ss; anything else, text in double
// quotes and a character after "\" stand as they are: "dd/mm/yyyy", "dd-mmm-yy", "YYYYMMDD",
// "YYYYMMDDHHNN", "dd/mm/yyyy @ HH:nn".
//
// The value: numbers, Booleans (True is -1) and numeric texts for number patterns; dates, texts that
// read as dates and day numbers for date patterns. A text that does not fit the pattern comes back
// as it stands; Null gives the empty text; Empty counts as 0 (or day 0). Without a pattern the value
// prints as CStr prints it.
QString Format(const Variant &value, const QString &pattern = QString());

// The typed halves of Format.
QString formatNumber(double value, const QString &pattern);
QString formatDate(Date value, const QString &pattern);

// True when the pattern holds date or time letters outside quotes.
bool isDatePattern(const QString &pattern);

} // namespace vb
