#pragma once

// What the stages that write one analysis row per animal and day (MilkAn, JohnesAn) share.

#include "import/CImportFile.h"
#include "vb/Variant.h"

#include <QtGlobal>
#include <cmath>
#include <cstdint>

namespace import {

// The key of an animal's row of one day (the date part of the date).
inline quint64 animalDayKey(std::int32_t lsid, const vb::Date &date)
{
    const auto day = static_cast<std::int64_t>(std::floor(date.serial));
    return (static_cast<quint64>(static_cast<std::uint32_t>(lsid)) << 32) | static_cast<std::uint32_t>(day);
}

// The date part of a date.
inline vb::Date datePart(const vb::Date &date)
{
    return vb::Date{std::floor(date.serial)};
}

// The percentage a commit stage reports: a stage with nothing to count against has done all of it.
inline float stagePercent(std::int32_t count, std::int32_t total)
{
    return total == 0 ? 100.0f : ProgressPercent(count, total);
}

} // namespace import
