/*
 * Deletes one usage row and brings the dependent data into step within a single transaction. The
 * row's values, its item's flags and its check interval are first copied into a DeletedRow,
 * because the later steps run when the row is already gone. The delete comes next, then the
 * planned row that a status-3 row leaves behind, then the follow-ups, all working from that copy.
 * A failure in any of them rolls everything back and repositions the caller's recordset.
 */
#include "herd/UsageChanges.h"

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "dao/Transaction.h"
#include "herd/HerdNeighbours.h"
#include "herd/UsageRecords.h"
#include "herd/UsageRevisions.h"
#include "herd/UsageValues.h"
#include "vb/VbError.h"
#include "veyshared/DAO_ADO_Functions.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

namespace herd {

namespace {

constexpr long kDeleteError = 2056;
constexpr int kReplanned = 3; // actual row carrying its estimate: a delete leaves the plan

// What is known of the row before it goes.
struct DeletedRow {
    UsageRecordArray values;
    UsageItem item;
    vb::Date date;
    std::int32_t yearOrdinal = 0;
    std::int32_t checkInterval = 0;
    bool checked = false;
};

DeletedRow readRow(const dao::Recordset &rs)
{
    vey::ProgramObjects &objects = vey::program();
    DeletedRow row;
    objects.pf->LoadUsageRecordToArray(rs, row.values);
    const std::int32_t itemId = WholeOf(row.values[UsageElement::UseDSID]);
    dao::Recordset itemRow;
    objects.pf->LoadDSItem(itemRow, itemId);
    // An item id below 1 or an item that is not found leaves row.item as constructed, and the
    // delete still goes on.
    if (itemId >= 1 && !itemRow.eof()) {
        const vb::Variant stocked = itemRow.value(QStringLiteral("DSStkFlag"));
        row.item.stocked = !stocked.isNull() && stocked.toBool();
        row.item.fixed = TextOf(itemRow.value(QStringLiteral("DSFixed")));
    }
    itemRow.close();
    const vb::Variant date = row.values[UsageElement::UseDate];
    // A null or empty date becomes the default vb::Date, so the year ordinal and the follow-ups
    // work from a date value in every case.
    row.date = date.isNull() || date.isEmpty() ? vb::Date() : vb::CDate(date);
    row.yearOrdinal = objects.pf->YearDateOrdinal(row.date);
    // A Deadstock table without DSChkInterval leaves the interval at 0 and checked false, which
    // makes runFollowUps pass over the check-mark step.
    if (objects.DAOFuncs->DBFieldExists(QStringLiteral("DSChkInterval"), QStringLiteral("Deadstock"))) {
        row.checkInterval = WholeOf(objects.pf->GetDSField(itemId, QStringLiteral("DSChkInterval")));
        const vb::Variant checked = row.values[UsageElement::UseChecked];
        row.checked = !checked.isNull() && !checked.isEmpty() && checked.toBool();
    }
    return row;
}

// The planned row a status-3 row leaves behind.
UsageRecordArray replanOf(const DeletedRow &row, const UsageRecordArray *replan)
{
    // Starts from the deleted row's own values, so its estimates stay in place unless a replan
    // overwrites them below.
    UsageRecordArray planned = row.values;
    planned[UsageElement::UseDate] = AbsentUsageDate();
    planned[UsageElement::UseQtyPerDay] = std::int32_t{0};
    planned[UsageElement::UseDays] = std::int32_t{0};
    planned[UsageElement::UseLSSize] = std::int32_t{1};
    // A replan too short to reach UseSizeEst is ignored as a whole; estimates from the two sources
    // are never mixed.
    if (replan && replan->reaches(UsageElement::UseSizeEst))
        for (int element = UsageElement::UseDateEst; element <= UsageElement::UseSizeEst; ++element)
            planned[element] = (*replan)[element];
    // Status 1 is below the planned limit of 2 in CreateSimpleUsageRecord, which therefore stores
    // the estimates and leaves out the actual date, daily quantity and days.
    planned[UsageElement::UseStatus] = std::int32_t{1};
    return planned;
}

void runFollowUps(const DeletedRow &row, const UsageDeleteOptions &options)
{
    vey::ProgramObjects &objects = vey::program();
    const std::int32_t itemId = WholeOf(row.values[UsageElement::UseDSID]);
    if (row.item.stocked && !options.noStockValuation)
        stockValuation("SV_UpdateStockVal").SV_UpdateStockVal(itemId, QStringLiteral("Usage"), row.yearOrdinal);
    // No delete option governs this step, so it also runs with ImportEventDeleteOptions. An
    // interval of 0 skips it.
    if (row.checkInterval > 0) {
        if (row.checked)
            objects.g->g_blnSchUp = true;
        else
            ResetLastCheckedUsage(WholeOf(row.values[UsageElement::UseLSID]), itemId, row.date, row.checkInterval);
    }
    FollowUpOptions followUps;
    followUps.noStockValuation = true; // done above, on the item's stock flag alone
    followUps.noFertilityData = options.noFertilityData;
    // One delete option switches off both; on creation, noFertilityData leaves the days at risk
    // running.
    followUps.noDaysAtRisk = options.noFertilityData;
    followUps.noWeightCalc = options.noWeightCalc;
    followUps.groupChanges = false;
    followUps.noRecordingsUpdate = options.noRecordingsUpdate;
    UsageRecordArray values = row.values;
    // Puts the normalised date in place of the stored one, which may be null.
    values[UsageElement::UseDate] = row.date;
    RunUsageFollowUps(values, row.item, false, followUps);
}

} // namespace

UsageDeleteOptions ImportEventDeleteOptions()
{
    UsageDeleteOptions options;
    options.noStockValuation = true;
    options.noFertilityData = true;
    options.noWeightCalc = true;
    options.noRecordingsUpdate = true;
    return options;
}

void DeleteSimpleUsageRecord(dao::Recordset &rsUsage, const UsageDeleteOptions &options, const UsageRecordArray *replan)
{
    vey::ProgramObjects &objects = vey::program();
    try {
        // The message travels in the error's source, so the caller sees 2056 with the source
        // "DeleteSimpleUsageRecord|No Usage records Supplied".
        if (!rsUsage.isOpen() || rsUsage.recordCount() == 0)
            throw vb::VbError(kDeleteError, QStringLiteral("No Usage records Supplied"), QString());
        const DeletedRow row = readRow(rsUsage);
        const vb::Variant useId = row.values[UsageElement::UseID];
        // Opened only after the row has been read, so a failed read has nothing to undo.
        dao::Transaction undo(*objects.g->DBDll);
        try {
            rsUsage.deleteRecord();
            // The new planned row takes default write options and so its own savepoint inside this
            // one; a later failure here undoes it too.
            if (WholeOf(row.values[UsageElement::UseStatus]) == kReplanned) {
                std::int32_t plannedId = 0;
                CreateSimpleUsageRecord(replanOf(row, replan), UsageWriteOptions{}, plannedId);
            }
            runFollowUps(row, options);
            undo.commit();
        } catch (...) {
            undo.rollback();
            // Must follow the rollback, since only then does the row with this UseID exist again.
            RestoreUsagePosition(rsUsage, useId);
            throw;
        }
    } catch (const vb::VbError &error) {
        // Nested calls stack their names: a failure while storing the planned row arrives as
        // "DeleteSimpleUsageRecord|CreateSimpleUsageRecord|" and the inner source. Exceptions of
        // other types pass unchanged.
        throw vb::VbError(error.number(), QStringLiteral("DeleteSimpleUsageRecord|") + error.source(), error.description());
    }
}

} // namespace herd
