#pragma once

// Animal days and daily quantities of group-feed usage rows, worked out from the GroupMove chain.
// The rules (season shares, rounding, the last row) are in docs/group-moves.md.

#include "vb/Dictionary.h"

#include <cstdint>
#include <memory>

namespace herd {

class GroupFeedDays;

// Season True: number is a UseSeasonNo and its rows share each item's season quantity; False:
// number is a UseID whose per-head quantity is recalculated. Number 0 takes every group-feed row.
void UpdateAnimalDays(std::int32_t number, bool season);

// Adds the keys ("DR" season, "DA" row) of the group-feed rows the animal's live moves touch.
void FindGroupUsageNos(std::int32_t animal, vb::Dictionary<> &keys);

// Recalculates every group feed that the moves of the animal (or, for 0, of each animal that is a
// key of animals) touch, each once.
void RecalculateFeedsOfAnimals(std::int32_t animal, const vb::Dictionary<> *animals);

// The recalculation above as the installable service the movement rebuild calls.
std::shared_ptr<GroupFeedDays> groupFeedDaysFromMoves();

} // namespace herd
