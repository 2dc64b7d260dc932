/*
 * Records the group feeds of a feeding-file run batch by batch and reports progress after each
 * one. CreateFeedRecords walks the batches and hands each to addGroupFeed, which sets the call
 * options and passes the batch to the writer installed through setAddGroupFeed, or to the herd
 * writer when that slot is empty.
 */
#include "import/FeedRecordsImport.h"

#include "import/CImportFile.h"
#include "vb/VbError.h"

namespace import {

namespace {

constexpr std::int32_t kModeFeedingFile = 40;
const QString kSection = QStringLiteral("Creating Feed Records");

AddGroupFeedFunction &installedAddGroupFeed()
{
    static AddGroupFeedFunction function;
    return function;
}

void herdAddGroupFeed(const vb::Dictionary<> &groups, const std::vector<vey::ValueArray> &feeds,
                      const GroupFeedCall &call)
{
    std::vector<herd::GroupFeedLine> lines;
    lines.reserve(feeds.size());
    for (const vey::ValueArray &feed : feeds) {
        // Elements count from 1. A feed line shorter than nine columns gives Empty for the rest,
        // so a line of seven leaves columns 8 and 9 Empty.
        const auto column = [&feed](int element) { return element <= feed.upperBound() ? feed[element] : vb::Variant(); };
        lines.push_back({column(1), column(2), column(3), column(4), column(5), column(6), column(7), column(8),
                         column(9)});
    }
    herd::AddGroupFeed(groups, lines, call);
}

void addGroupFeed(const FeedBatch &batch)
{
    const AddGroupFeedFunction &installed = installedAddGroupFeed();
    // The writer is copied before the call, so swapping the slot meanwhile cannot destroy the
    // function that is running.
    const AddGroupFeedFunction function = installed ? installed : AddGroupFeedFunction(herdAddGroupFeed);
    GroupFeedCall call;
    call.noLock = true;
    call.groupUsageNo = 0;
    call.season = true;
    call.fixedLength = false;
    function(batch.groups, batch.feeds, call);
}

} // namespace

AddGroupFeedFunction setAddGroupFeed(AddGroupFeedFunction function)
{
    std::swap(installedAddGroupFeed(), function);
    return function;
}

void CreateFeedRecords(CImportFile &importer, const FeedBatches &dicStageOne)
{
    if (importer.ImportType() != kModeFeedingFile)
        return;
    const std::int32_t total = dicStageOne.count();
    if (importer.ShowProgress())
        importer.StartProgressDetail(kSection, 0, total);
    else
        emit importer.ReadingFile(total, kSection);

    // Counts from 1 and is reported after the batch is written, so with 4 batches the last report
    // is 4 of 4.
    std::int32_t entry = 1;
    for (const auto &batch : dicStageOne) {
        // The batch is taken by its key as a whole number, as the reader numbered them.
        const FeedBatch *item = dicStageOne.find(batch.key.toLong());
        if (!item)
            vb::raiseStandard(vb::err::TypeMismatch, QStringLiteral("CreateFeedRecords"));
        addGroupFeed(*item);
        if (importer.ShowProgress())
            importer.UpdateProgressDetail(entry, kSection);
        else
            emit importer.ReadingFileUpdated(entry, kSection, ProgressPercent(entry, total));
        ++entry;
    }
}

} // namespace import
