#pragma once

#include "vb/Variant.h"

#include <cstdint>

namespace herd {

// Moves the animal into the group on the usage's date ("Auto move"), unless the animal has a
// later usage of the same item: recording an older calving or drying-off moves nothing back.
// A move the group-move operations refuse (already in that group) passes silently.
void AutoGroupMoveAfterUsage(std::int32_t animal, std::int32_t group, const vb::Date &date, std::int32_t item);

} // namespace herd
