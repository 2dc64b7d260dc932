#pragma once

// Changing and deleting usage rows under the shared usage rules, with the follow-ups that keep
// estimates, checked marks, stock values, fertility data and calves in step. Each call stands
// or falls whole: it takes no lock, runs inside the caller's transaction as one savepoint, and
// on any failure leaves the rows as they were, puts the caller's recordset back on its row and
// raises the error with its own name and "|" before the source, without a description.

#include "herd/UsageRules.h"

namespace dao {
class Recordset;
}

namespace herd {

struct UsageDeleteOptions {
    bool noStockValuation = false;
    bool noFertilityData = false; // neither fertility data nor days at risk
    bool noWeightCalc = false;
    bool noRecordingsUpdate = false;
};

// The import's event commit deletes with every follow-up but the re-plan left out.
UsageDeleteOptions ImportEventDeleteOptions();

// Deletes the row rsUsage stands on; rsUsage stays open and unmoved (its current row is the
// deleted one). A row of status 3 leaves a planned row (status 1) with the estimates of replan
// (UseDateEst to UseSizeEst) or, without one, its own. An empty recordset raises 2056.
void DeleteSimpleUsageRecord(dao::Recordset &rsUsage, const UsageDeleteOptions &options = {},
                             const UsageRecordArray *replan = nullptr);

struct UsageAmendOptions {
    bool noRevision = false;       // no matching of estimate and actual afterwards
    bool noFertilityData = false;  // days at risk still run
    bool noWeightCalc = false;
    bool quiet = false;            // handed to the re-dating of a calving's offspring
    bool geneticDam = true;        // offspring of a moved calving found by their genetic dam
    bool forceActualised = false;  // a status-3 row is amended whole, never split
    bool noRecordingsUpdate = false;
};

// The import's event commit amends with the follow-ups and the revision left out.
UsageAmendOptions ImportEventAmendOptions(bool forceActualised);

// Rewrites the row rsUsage stands on from the array (the caller's array is not changed). A new
// date in another valuation year deletes the row and adds it again (rsUsage then stays on the
// deleted row); otherwise the row is edited in place and rsUsage stays on it.
void AmendSimpleUsageRecord(UsageRecordArray usage, dao::Recordset &rsUsage, const UsageAmendOptions &options = {});

} // namespace herd
