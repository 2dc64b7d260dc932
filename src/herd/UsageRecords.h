#pragma once

// Creating usage rows: one Usage row from a usage array, checked by the shared usage rules and
// followed by the follow-ups that keep the herd data in step.

#include "herd/UsageRules.h"

#include <cstdint>

namespace dao {
class Recordset;
}

namespace herd {

struct UsageWriteOptions {
    // When open, the row is added to this Usage recordset, which stays open on the new row.
    dao::Recordset *usage = nullptr;
    // When open, the stock item is found in it (Deadstock joined to StockTypes).
    dao::Recordset *deadstock = nullptr;
    bool ccFromStockType = false;    // cost centre from the item's stock type
    bool noStockValuation = false;
    bool noGroupMoves = false;       // no end of running feeds and no automatic group move
    bool noFertilityData = false;    // days at risk still run
    bool noWeightCalc = false;
    bool markUnchecked = false;      // a row whose item has a check interval is stored unchecked
    bool forceAutoGroupMove = false; // the group move runs despite noGroupMoves (the feeds still do not)
    bool noRecordingsUpdate = false;
    // The caller rolls back its whole transaction on any failure, so the row takes no savepoint
    // of its own (and a failure leaves the handed-in recordset as it is).
    bool undoneWhole = false;
};

// The options the import's event commit writes new events with, from its fourteen positional
// values (docs/herd-records.md gives the mapping): valuation only in import mode 30, no group
// changes, unchecked marks in modes 28 to 30, the automatic group move only in modes 28 and 29.
UsageWriteOptions ImportEventUsageOptions(std::int32_t importMode, dao::Recordset *usage, dao::Recordset *deadstock);

// Adds the row. newUseID is 0 until the row is stored, then its UseID. The caller's array is not
// changed. Takes no lock and runs inside the caller's transaction; on any failure the row and
// whatever its follow-ups wrote are undone (by the caller with undoneWhole), newUseID is 0 again, and the error is raised with
// "CreateSimpleUsageRecord|" before its source and no description.
void CreateSimpleUsageRecord(UsageRecordArray usage, const UsageWriteOptions &options, std::int32_t &newUseID);

} // namespace herd
