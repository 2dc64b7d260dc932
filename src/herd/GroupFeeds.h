#pragma once

// Group-feed rows: usage rows of feeds that belong to a group of animals rather than to one.

#include "vb/Dictionary.h"
#include "vb/Variant.h"

#include <cstdint>
#include <vector>

namespace herd {

// One feed of the caller's feed table.
struct GroupFeedLine {
    vb::Variant item;      // DSIDNo
    vb::Variant itemType;  // UseDSIDType
    vb::Variant start;     // first feed day
    vb::Variant value;     // quantity of the feed; not numeric counts as 0
    vb::Variant days;      // length of the feed
    vb::Variant desc;
    vb::Variant marker;    // feed marker; 5 gives the feed a fixed end
    vb::Variant batch;
    vb::Variant location;  // UseDSLoc
};

struct GroupFeedOptions {
    bool noLock = false;             // the caller holds the CONTROL lock already
    std::int32_t groupUsageNo = 0;   // 0 draws the number from CFNextGroupUsageNo
    bool season = false;             // one season of actual quantities, not estimates per period
    bool fixedLength = false;        // every feed ends after its days
};

// Writes one row per group, feed and valuation period of the feed, then recounts the animals'
// days in the groups and revalues each feed once. All rows or none; the lock "Add Group Feeds"
// that it takes itself is released on every path, and a refused lock raises 3261. A season feed
// of no days is refused (2056) before anything is written.
void AddGroupFeed(const vb::Dictionary<> &groups, const std::vector<GroupFeedLine> &feeds,
                  const GroupFeedOptions &options);

} // namespace herd
