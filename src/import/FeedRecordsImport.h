#pragma once

#include "herd/GroupFeeds.h"
#include "vb/Dictionary.h"
#include "veyshared/ValueArray.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace import {

class CImportFile;

// One batch of group feeds as the feeding-file reader leaves it: the groups (keys are group
// numbers) and the feed lines, each nine columns: stock item, its type, start date, value, days,
// description, feed marker, batch number, location.
struct FeedBatch {
    vb::Dictionary<> groups;
    std::vector<vey::ValueArray> feeds;
};

// The run's batches of group feeds, keyed by a whole number, taken in the order added.
using FeedBatches = vb::Dictionary<FeedBatch>;

// How the import asks for one batch to be recorded.
using GroupFeedCall = herd::GroupFeedOptions;

// The writer of one batch: the herd records' group-feed writer (herd::AddGroupFeed, each feed
// line's nine columns in its order) unless another is installed. Installing hands back the former
// one; an empty function puts the herd writer back.
using AddGroupFeedFunction = std::function<void(const vb::Dictionary<> &groups,
                                                const std::vector<vey::ValueArray> &feeds, const GroupFeedCall &call)>;
AddGroupFeedFunction setAddGroupFeed(AddGroupFeedFunction function);

// The feed records of a feeding-file run (mode 40; any other mode does nothing): each batch is
// recorded under the run's CONTROL lock, numbered as one season, with progress "Creating Feed
// Records" as events or through the attached relay. The run opens no transaction, so the batches
// recorded before a failing one stay; the failure reaches the caller.
void CreateFeedRecords(CImportFile &importer, const FeedBatches &dicStageOne);

} // namespace import
