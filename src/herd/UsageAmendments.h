#pragma once

// The amendment and deletion of one usage row as the group-feed routines reach them: an installed
// implementation, so that tests can watch the calls. The default is the usage writers' own
// (herd/UsageChanges.h) with the options the group-feed routines pass: every follow-up kept.

#include "veyshared/ValueArray.h"

#include <memory>

namespace dao {
class Recordset;
}

namespace herd {

class UsageAmendments {
public:
    virtual ~UsageAmendments() = default;
    // Rewrites the row the recordset stands on from the usage array; the recordset stays usable
    // for moving on.
    virtual void AmendSimpleUsageRecord(const vey::ValueArray &usage, dao::Recordset &rows) = 0;
    // Deletes only the row the recordset stands on; the recordset stays usable for moving on.
    virtual void DeleteSimpleUsageRecord(dao::Recordset &rows) = 0;
};

// Installing replaces the former implementation (nullptr restores the usage writers' own); the
// return is the former.
std::shared_ptr<UsageAmendments> installUsageAmendments(std::shared_ptr<UsageAmendments> amendments);
UsageAmendments &usageAmendments();

} // namespace herd
