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

void addGroupFeed(const FeedBatch &batch)
{
    const AddGroupFeedFunction &function = installedAddGroupFeed();
    if (!function)
        throw vb::VbError(438, QStringLiteral("AddGroupFeed"),
                          QStringLiteral("AddGroupFeed is not available: no implementation is installed"));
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
