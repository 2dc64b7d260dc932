#pragma once

// Stored values read leniently: Null and Empty give the type's blank value (an empty text, 0, day
// 0) instead of the error the conversion functions raise. A source brings in those it uses
// (`using vb::blank::text;`).

#include "vb/Variant.h"

#include <QString>
#include <cmath>
#include <cstdint>

namespace vb::blank {

inline bool isBlank(const Variant &value) { return value.isNull() || value.isEmpty(); }
inline QString text(const Variant &value) { return isBlank(value) ? QString() : value.toString(); }
inline std::int32_t whole(const Variant &value) { return isBlank(value) ? 0 : value.toLong(); }
inline double real(const Variant &value) { return isBlank(value) ? 0 : value.toDouble(); }
inline Date dateOf(const Variant &value) { return isBlank(value) ? Date{} : value.toDate(); }
// The whole day of a date.
inline double dayOf(const Variant &value) { return isBlank(value) ? 0 : std::floor(value.toDate().serial); }
// A text's first characters; a blank value stays as it is.
inline Variant leftOf(const Variant &value, int length)
{
    return isBlank(value) ? value : Variant(value.toString().left(length));
}

} // namespace vb::blank
