#pragma once

// Small readings of usage-row values that the amending, deleting and revising routines share.

#include "vb/Conversions.h"
#include "vb/DateFunctions.h"
#include "vb/Variant.h"

#include <QString>
#include <cmath>
#include <cstdint>

namespace dao {
class Recordset;
}

namespace herd {

// The date the dataset writes where a usage row has none (a planned row's UseDate).
inline vb::Date AbsentUsageDate() { return vb::DateSerial(1961, 1, 1); }

inline bool HoldsNumber(const vb::Variant &value) { return !value.isEmpty() && !value.isNull() && vb::IsNumeric(value); }
inline bool HoldsDate(const vb::Variant &value) { return value.type() == vb::VarType::Date; }
inline QString TextOf(const vb::Variant &value) { return value.isNull() || value.isEmpty() ? QString() : value.toString(); }
inline double NumberOf(const vb::Variant &value) { return HoldsNumber(value) ? vb::CDbl(value) : 0; }
inline std::int32_t WholeOf(const vb::Variant &value) { return HoldsNumber(value) ? vb::CLng(value) : 0; }
inline double DayOf(const vb::Date &date) { return std::floor(date.serial); }
// A date value; Null raises "Invalid use of Null" as reading it into a date does.
vb::Date DateOf(const vb::Variant &value);

// After a rolled-back change the caller's recordset is read again and put back on the row it
// stood on, so it holds no row the dataset does not (or no longer does not) have.
void RestoreUsagePosition(dao::Recordset &rs, const vb::Variant &useId);

} // namespace herd
