#include "herd/UsageAmendments.h"

#include "herd/HerdNeighbours.h"

#include <QString>

namespace herd {

namespace {

std::shared_ptr<UsageAmendments> &installed()
{
    static std::shared_ptr<UsageAmendments> amendments;
    return amendments;
}

UsageAmendments &amendments(const char *member)
{
    if (!installed())
        raiseNotInstalled(member);
    return *installed();
}

} // namespace

std::shared_ptr<UsageAmendments> installUsageAmendments(std::shared_ptr<UsageAmendments> amendments)
{
    std::swap(installed(), amendments);
    return amendments;
}

void AmendSimpleUsageRecord(const vey::ValueArray &usage, dao::Recordset &rows)
{
    amendments("AmendSimpleUsageRecord").AmendSimpleUsageRecord(usage, rows);
}

void DeleteSimpleUsageRecord(dao::Recordset &rows)
{
    amendments("DeleteSimpleUsageRecord").DeleteSimpleUsageRecord(rows);
}

} // namespace herd
