#pragma once

// The end of an animal's running group feeds when it leaves the herd, calves or is dried off.

#include "vb/DateFunctions.h"

#include <cstdint>

namespace herd {

// Feeds that start on or after the date are deleted; earlier ones are cut to end the day before.
// startedByDate True (calving, drying-off) takes only feeds running on the date with marker 0 or
// 1; False (sale, death) takes every feed with marker 0 or whose last day is on or after the date.
void EndRunningFeeds(std::int32_t animal, const vb::Date &date, bool startedByDate);

} // namespace herd
