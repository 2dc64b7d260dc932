/*
 * Keeps one process-wide implementation of the usage amend and delete calls, built on first use,
 * through which callers reach the usage writers or a substitute.
 */
#include "herd/UsageAmendments.h"

#include "herd/UsageChanges.h"

namespace herd {

namespace {

class UsageWriters : public UsageAmendments {
public:
    void AmendSimpleUsageRecord(const vey::ValueArray &usage, dao::Recordset &rows) override
    {
        // The herd:: prefix picks the free function; unqualified, the name would find this member.
        herd::AmendSimpleUsageRecord(usage, rows, UsageAmendOptions{});
    }
    void DeleteSimpleUsageRecord(dao::Recordset &rows) override { herd::DeleteSimpleUsageRecord(rows, UsageDeleteOptions{}); }
};

std::shared_ptr<UsageAmendments> &installedAmendments()
{
    static std::shared_ptr<UsageAmendments> amendments = std::make_shared<UsageWriters>();
    return amendments;
}

} // namespace

std::shared_ptr<UsageAmendments> installUsageAmendments(std::shared_ptr<UsageAmendments> amendments)
{
    if (!amendments)
        amendments = std::make_shared<UsageWriters>();
    // After the swap the parameter holds the former implementation, ready to return.
    std::swap(installedAmendments(), amendments);
    return amendments;
}

UsageAmendments &usageAmendments() { return *installedAmendments(); }

} // namespace herd
