#pragma once

#include "vb/Variant.h"

#include <QString>
#include <cstdint>

// The value rules the herd indices engine works by: its number formats, its rounding, its dates as
// day numbers and the way a Variant cell grows when something is added to it.
namespace analysis::values {

// "###0", "###0.0", "###0.00" for 0, 1 or 2 decimals: halves away from zero, no thousands
// separators, at least one digit before the point (the runtime's Format).
QString formatFixed(double value, int decimals);

// Round(value, decimals): halves go to the even neighbour, on the same decimal view.
double roundHalfEven(double value, int decimals);

// The whole day number of a date (rounded, a half to the even neighbour).
std::int32_t wholeDay(vb::Date date);

// DateAdd of quarters: three calendar months per quarter, the day kept or clamped to the month's
// last day; the time of day is kept.
vb::Date addQuarters(vb::Date date, int quarters);

// A day number as a date in the form "dd-mmm-yy" (English month names, as the UK settings give).
QString dayMonthYear(std::int32_t dayNumber);

// cell + amount with the runtime's rules for numeric Variants: Empty counts as 16-bit 0, 16-bit
// sums that leave their range become 32-bit, 32-bit ones become Doubles, a Double on either side
// gives a Double. A text that holds a number adds as a Double; any other text raises a type
// mismatch, as does Null.
vb::Variant add(const vb::Variant &cell, const vb::Variant &amount);
void addTo(vb::Variant &cell, const vb::Variant &amount);

// A whole number as the tallies hold it: 16-bit when it fits, else 32-bit.
vb::Variant whole(std::int32_t value);

// Convenience for the whole-number tallies: adds a 16-bit 1.
void addOne(vb::Variant &cell);

} // namespace analysis::values
