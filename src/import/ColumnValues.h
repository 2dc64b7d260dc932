#pragma once

// Column values of the run's row sets, where a Null stands for "nothing": 0, "" or date 0.

#include "vb/Variant.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <QString>
#include <cstdint>

namespace import {

inline std::int32_t whole(const vb::Variant &value)
{
    return value.isNull() || value.isEmpty() ? 0 : value.toLong();
}

inline double real(const vb::Variant &value)
{
    return value.isNull() || value.isEmpty() ? 0 : value.toDouble();
}

inline QString text(const vb::Variant &value)
{
    return vey::program().pf->NoNull(value);
}

inline vb::Date dateOf(const vb::Variant &value)
{
    return value.isNull() || value.isEmpty() ? vb::Date{} : value.toDate();
}

} // namespace import
