#pragma once

// The amendment and deletion of one usage row, which the group-feed routines reach through an
// installed implementation. While none is installed a call raises error 438 naming the member.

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
    // for moving on. The group-feed callers pass the flags False, False, False, False, True,
    // False, False.
    virtual void AmendSimpleUsageRecord(const vey::ValueArray &usage, dao::Recordset &rows) = 0;
    // Deletes only the row the recordset stands on; the recordset stays usable for moving on.
    virtual void DeleteSimpleUsageRecord(dao::Recordset &rows) = 0;
};

// Installing replaces the former implementation (nullptr uninstalls); the return is the former.
std::shared_ptr<UsageAmendments> installUsageAmendments(std::shared_ptr<UsageAmendments> amendments);

void AmendSimpleUsageRecord(const vey::ValueArray &usage, dao::Recordset &rows);
void DeleteSimpleUsageRecord(dao::Recordset &rows);

} // namespace herd
