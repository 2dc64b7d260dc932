#pragma once

// The rule set every usage writer shares: the usage-type and sign rules, the stock item of the
// row with its nominal codes and cost centre, the check mark, and the follow-ups that keep the
// rest of the herd data in step once a row is written.

#include "veyshared/UsageElements.h"
#include "veyshared/ValueArray.h"

#include <QString>
#include <cstdint>

namespace dao {
class Recordset;
}

namespace herd {

// A usage row as its writers and readers exchange it; its elements are named in UsageElement.
using UsageRecordArray = vey::ValueArray;
namespace UsageElement = vey::UsageElement;

// The row's stock item, read once (Deadstock joined to StockTypes).
struct UsageItem {
    bool stocked = false;      // DSStkFlag
    QString tradNom;           // DSTradNom
    QString assetNom;          // STAssetNom
    QString fixed;             // DSFixed
    QString stockTypeCC;       // STCC
    double cost = 0;           // DSCost
    std::int32_t checkInterval = 0;
};

// Error 2056 unless UseType occurs within "UP".
void CheckUsageType(const UsageRecordArray &usage);
// The item of UseDSID: from the handed-in recordset when it is open (2057 when it lacks the
// item), else read from the dataset (3021 when there is no such item).
UsageItem LookUpUsageItem(const UsageRecordArray &usage, dao::Recordset *deadstock);
// Revenue items take "-"; then the sign and sub-type rules (error 2056).
void ApplySubTypeRules(UsageRecordArray &usage, const UsageItem &item);

bool IsAnimalLetter(const QString &stockType);
bool IsGroupFeedRow(const UsageRecordArray &usage);
// The cost centre of a row of status 2 or more (only used when the row is stocked). Without
// withGroupFeeds a group-feed row is treated as any row of an unknown stock type (amendments).
QString UsageCostCentre(const UsageRecordArray &usage, const UsageItem &item, bool fromStockType,
                        bool withGroupFeeds = true);
// A money value rounded to the decimals of g.strCurFormat (two when it is empty).
double RoundCurrency(double value);

// Writes the six nominal columns and UseAvValue of the row being added or edited.
void AssignNominalColumns(dao::Recordset &rs, const UsageRecordArray &usage, const UsageItem &item,
                          bool stocked, const QString &costCentre);
// UseChecked by the check interval; Empty means the column is left alone.
vb::Variant UsageCheckMark(const UsageRecordArray &usage, const UsageItem &item, bool markUnchecked);

// Which follow-ups a writer leaves out.
struct FollowUpOptions {
    bool noStockValuation = false;
    bool noFertilityData = false;
    bool noDaysAtRisk = false;    // a delete leaves days at risk out with the fertility data
    bool noWeightCalc = false;
    bool groupChanges = true;     // false on a delete
    bool noGroupMoves = false;
    bool forceAutoGroupMove = false;
    bool noRecordingsUpdate = false;
};

// The follow-ups of one written row, in their order.
void RunUsageFollowUps(const UsageRecordArray &usage, const UsageItem &item, bool stocked,
                       const FollowUpOptions &options);

} // namespace herd
