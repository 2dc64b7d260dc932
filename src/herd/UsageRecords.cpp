/*
 * Turns a usage array into one stored Usage row and starts the follow-ups that depend on it.
 * CreateSimpleUsageRecord checks the array, looks up the item and settles status, stock flag and
 * cost centre before anything is written. storeRow then fills the columns, either in a row of its
 * own or in the caller's recordset, with assignColumns and assignStatusColumns choosing them by
 * status and by how far the array reaches. Row and follow-ups share one savepoint, unless the
 * caller has undertaken to roll back its whole transaction.
 */
#include "herd/UsageRecords.h"

#include "dao/Database.h"
#include "dao/QueryDef.h"
#include "dao/Recordset.h"
#include "dao/Transaction.h"
#include "herd/NewTableRow.h"
#include <optional>
#include "vb/BlankValues.h"
#include "vb/Conversions.h"
#include "vb/VbError.h"
#include "veyshared/DAO_ADO_Functions.h"
#include "veyshared/Declarations.h"
#include "veyshared/ImportModeCodes.h"
#include "veyshared/ProgramObjects.h"

namespace herd {

namespace {

constexpr int kPlannedStatusLimit = 2; // statuses below it are planned rows

// Empty is excluded by hand because VB's IsNumeric accepts it, and an unset element must not count
// as a number.
bool holdsNumber(const vb::Variant &value) { return !value.isEmpty() && !value.isNull() && vb::IsNumeric(value); }
// Only a true date value counts; text that looks like a date is passed over.
bool holdsDate(const vb::Variant &value) { return value.type() == vb::VarType::Date; }

using vb::blank::leftOf;

int statusOf(const UsageRecordArray &usage)
{
    // An array too short for the estimates, or one without a numeric status, counts as status 2,
    // an actual row without a plan.
    if (usage.reaches(UsageElement::UseDateEst) && holdsNumber(usage[UsageElement::UseStatus]))
        return vb::CLng(usage[UsageElement::UseStatus]);
    return 2;
}

// Columns that only a dataset with the status column has.
void assignStatusColumns(dao::Recordset &rs, const UsageRecordArray &usage, const UsageItem &item, int status,
                         bool markUnchecked)
{
    if (usage.reaches(UsageElement::UseDateEst)) {
        // A status-2 row keeps at most the daily quantity estimate, and that only for group feed
        // or an item fixed with "@". Other statuses, such as 1 and 3, store each estimate the
        // array holds.
        if (status == 2) {
            if (holdsNumber(usage[UsageElement::UseQtyPerDayEst]) &&
                (IsGroupFeedRow(usage) || item.fixed == QLatin1String("@")))
                rs.setValue(QStringLiteral("UseQtyPerDayEst"), usage[UsageElement::UseQtyPerDayEst]);
        } else {
            if (holdsDate(usage[UsageElement::UseDateEst]))
                rs.setValue(QStringLiteral("UseDateEst"), usage[UsageElement::UseDateEst]);
            static const QString estimates[] = {QStringLiteral("UseQtyPerDayEst"), QStringLiteral("UseDaysEst"),
                                                QStringLiteral("UseSizeEst")};
            // The names pair with the elements by offset: UseQtyPerDayEst gives index 0 and
            // UseSizeEst the last entry. The list must stay in the order of the UsageElement
            // values.
            for (int element = UsageElement::UseQtyPerDayEst; element <= UsageElement::UseSizeEst; ++element)
                if (holdsNumber(usage[element]))
                    rs.setValue(estimates[element - UsageElement::UseQtyPerDayEst], usage[element]);
        }
    }
    // Written even when the array carries no status, so a short array is stored with 2.
    rs.setValue(QStringLiteral("UseStatus"), status);
    if (usage.reaches(UsageElement::UseQuarterFL)) {
        static const QString quarters[] = {QStringLiteral("UseQuarterFL"), QStringLiteral("UseQuarterFR"),
                                           QStringLiteral("UseQuarterBL"), QStringLiteral("UseQuarterBR")};
        // Paired by offset like the estimates, but copied without a check on the value.
        for (int element = UsageElement::UseQuarterFL; element <= UsageElement::UseQuarterBR; ++element)
            rs.setValue(quarters[element - UsageElement::UseQuarterFL], usage[element]);
    }
    const vb::Variant checked = UsageCheckMark(usage, item, markUnchecked);
    // An empty mark means the column is not to be touched.
    if (!checked.isEmpty())
        rs.setValue(QStringLiteral("UseChecked"), checked);
    if (usage.reaches(UsageElement::UseLink))
        rs.setValue(QStringLiteral("UseLink"), usage[UsageElement::UseLink]);
}

void assignColumns(dao::Recordset &rs, const UsageRecordArray &usage, const UsageItem &item, int status,
                   bool stocked, const QString &costCentre, bool markUnchecked, bool hasStatusColumn)
{
    rs.setValue(QStringLiteral("UseDSIDType"), usage[UsageElement::UseDSIDType]);
    rs.setValue(QStringLiteral("UseDSID"), usage[UsageElement::UseDSID]);
    rs.setValue(QStringLiteral("UseLSIDType"), usage[UsageElement::UseLSIDType]);
    rs.setValue(QStringLiteral("UseLSID"), usage[UsageElement::UseLSID]);
    rs.setValue(QStringLiteral("UseType"), usage[UsageElement::UseType]);
    rs.setValue(QStringLiteral("UseSubType"), usage[UsageElement::UseSubType]);
    // Cut to 30 characters; the batch number below is cut to 15.
    rs.setValue(QStringLiteral("UseDesc"), leftOf(usage[UsageElement::UseDesc], 30));
    rs.setValue(QStringLiteral("UseNAID"), usage[UsageElement::UseNAID]);
    // A planned row has no actual figures: date, quantity, days, value, batch and location stay
    // unassigned, and the nominal columns are set as for an unstocked item without a cost centre.
    // With status 1 this branch runs; with 2 or 3 the other.
    if (status < kPlannedStatusLimit) {
        AssignNominalColumns(rs, usage, item, false, QString());
    } else {
        rs.setValue(QStringLiteral("UseDate"), usage[UsageElement::UseDate]);
        // Null or non-numeric quantities are stored as 0.
        rs.setValue(QStringLiteral("UseQtyPerDay"),
                    vb::IsNumeric(usage[UsageElement::UseQtyPerDay]) && !usage[UsageElement::UseQtyPerDay].isNull()
                        ? vb::CDbl(usage[UsageElement::UseQtyPerDay])
                        : 0.0);
        rs.setValue(QStringLiteral("UseDays"), usage[UsageElement::UseDays]);
        // An empty string stands for no value and leaves the column unassigned, whereas a number,
        // even 0, is written.
        if (!(usage[UsageElement::UseValue].isString() && usage[UsageElement::UseValue].stringValue().isEmpty()))
            rs.setValue(QStringLiteral("UseValue"), usage[UsageElement::UseValue]);
        rs.setValue(QStringLiteral("UseBatchNo"), leftOf(usage[UsageElement::UseBatchNo], 15));
        AssignNominalColumns(rs, usage, item, stocked, costCentre);
        rs.setValue(QStringLiteral("UseDSLoc"), usage[UsageElement::UseDSLoc]);
        rs.setValue(QStringLiteral("UseLSSize"), usage[UsageElement::UseLSSize]);
        // The two columns go together: an array that ends before UseIDMark gets empty text in
        // both, even if it reaches UseTrans.
        const bool pair = usage.reaches(UsageElement::UseIDMark);
        rs.setValue(QStringLiteral("UseTrans"), pair ? usage[UsageElement::UseTrans] : vb::Variant(QString()));
        rs.setValue(QStringLiteral("UseIDMark"), pair ? usage[UsageElement::UseIDMark] : vb::Variant(QString()));
    }
    // A season number supplied for anything but a group feed row is dropped.
    if (usage.reaches(UsageElement::UseSeasonNo) && IsGroupFeedRow(usage))
        rs.setValue(QStringLiteral("UseSeasonNo"), usage[UsageElement::UseSeasonNo]);
    if (usage.reaches(UsageElement::UseAddInfo1))
        rs.setValue(QStringLiteral("UseAddInfo1"), usage[UsageElement::UseAddInfo1]);
    if (hasStatusColumn)
        assignStatusColumns(rs, usage, item, status, markUnchecked);
}

// A row of its own is written with one bound INSERT; a handed-in recordset gets the row added to
// it and stays on it.
std::int32_t storeRow(const UsageRecordArray &usage, const UsageWriteOptions &options, const UsageItem &item,
                      int status, bool stocked, const QString &costCentre)
{
    vey::ProgramObjects &objects = vey::program();
    // The pointer is tested before it is dereferenced. A recordset that is handed in but fails
    // RSExistsNew is treated like none, and the row is inserted on its own.
    if (!options.usage || !objects.DAOFuncs->RSExistsNew(*options.usage)) {
        NewTableRow fresh(*objects.g->DBDll, QStringLiteral("Usage"));
        dao::Recordset &rs = fresh.row();
        try {
            assignColumns(rs, usage, item, status, stocked, costCentre, options.markUnchecked,
                          rs.hasField(QStringLiteral("UseStatus")));
            // Runs after all columns are assigned and before the row is written, so it works on
            // the final values.
            objects.DAOFuncs->NoNullRecordLine(rs);
        } catch (...) {
            rs.cancelUpdate();
            throw;
        }
        return static_cast<std::int32_t>(fresh.insert());
    }
    dao::Recordset &rs = *options.usage;
    // A column of the updatable recordset is a column of Usage: the dataset is asked only when
    // the recordset lacks it.
    const bool hasStatusColumn = rs.hasField(QStringLiteral("UseStatus")) ||
                                 objects.DAOFuncs->DBFieldExists(QStringLiteral("UseStatus"), QStringLiteral("Usage"));
    // Stands outside the try block, so cancelUpdate is reached only when an added row is pending.
    // Without that cancel the caller's recordset would stay in the middle of an add.
    rs.addNew();
    try {
        assignColumns(rs, usage, item, status, stocked, costCentre, options.markUnchecked, hasStatusColumn);
        objects.DAOFuncs->NoNullRecordLine(rs);
        rs.update();
    } catch (...) {
        rs.cancelUpdate();
        throw;
    }
    // In DAO, update after addNew does not move to the new row. Going to the lastModified bookmark
    // makes it current, so the UseID read next belongs to it.
    rs.setBookmark(rs.lastModified());
    return rs.value(QStringLiteral("UseID")).toLong();
}

} // namespace

UsageWriteOptions ImportEventUsageOptions(std::int32_t importMode, dao::Recordset *usage, dao::Recordset *deadstock)
{
    using namespace vey::modes;
    UsageWriteOptions options;
    options.usage = usage;
    options.deadstock = deadstock;
    options.ccFromStockType = false;
    // Mode 30 values stock and marks rows unchecked but forces no group move; modes 28 and 29 do
    // the reverse for stock and group move and also mark unchecked. Other modes do none of the
    // three.
    options.noStockValuation = importMode != kModeMobileField;
    options.noGroupMoves = true;
    options.noFertilityData = false;
    options.noWeightCalc = true;
    // The range test relies on the mobile modes having consecutive numbers.
    options.markUnchecked = importMode >= kModeMobileBovine && importMode <= kModeMobileField;
    options.forceAutoGroupMove = importMode == kModeMobileBovine || importMode == kModeMobileSheep;
    options.noRecordingsUpdate = true;
    // A failed event ends the import, whose one transaction is rolled back.
    options.undoneWhole = true;
    return options;
}

// The array is taken by value, so the sub-type rules can work on a copy; the adjusted copy is what
// gets stored and what the follow-ups see.
void CreateSimpleUsageRecord(UsageRecordArray usage, const UsageWriteOptions &options, std::int32_t &newUseID)
{
    newUseID = 0;
    vey::ProgramObjects &objects = vey::program();
    try {
        // The checks and lookups up to the cost centre run before the savepoint, so an array
        // rejected here leaves nothing to undo.
        CheckUsageType(usage);
        const int status = statusOf(usage);
        const UsageItem item = LookUpUsageItem(usage, options.deadstock);
        ApplySubTypeRules(usage, item);
        // A planned row never counts as stocked, whatever its item says: a stocked item gives
        // false with status 1 and true with status 3.
        const bool stocked = status >= kPlannedStatusLimit && item.stocked;
        const QString costCentre =
            status >= kPlannedStatusLimit ? UsageCostCentre(usage, item, options.ccFromStockType) : QString();

        // A caller that rolls its whole transaction back on any failure needs no savepoint per row.
        std::optional<dao::Transaction> undo;
        if (!options.undoneWhole)
            undo.emplace(*objects.g->DBDll);
        try {
            newUseID = storeRow(usage, options, item, status, stocked, costCentre);
            FollowUpOptions followUps;
            followUps.noStockValuation = options.noStockValuation;
            followUps.noFertilityData = options.noFertilityData;
            followUps.noWeightCalc = options.noWeightCalc;
            followUps.noGroupMoves = options.noGroupMoves;
            followUps.forceAutoGroupMove = options.forceAutoGroupMove;
            followUps.noRecordingsUpdate = options.noRecordingsUpdate;
            RunUsageFollowUps(usage, item, stocked, followUps);
            // The commit lies inside the try block, so a failing commit is handled like a failing
            // follow-up.
            if (undo)
                undo->commit();
        } catch (...) {
            // storeRow may already have set the id before a follow-up failed, and the caller must
            // not be left with the id of an undone row.
            newUseID = 0;
            if (!undo)
                throw;
            // Comes before the requery, which would otherwise read the row back in.
            undo->rollback();
            // The handed-in recordset must not keep a row the dataset no longer holds.
            if (options.usage && objects.DAOFuncs->RSExistsNew(*options.usage))
                options.usage->requery();
            throw;
        }
    } catch (const vb::VbError &error) {
        // The rethrow from the inner handler arrives here too, so errors from the checks, the
        // storing and the follow-ups get the same prefix.
        throw vb::VbError(error.number(), QStringLiteral("CreateSimpleUsageRecord|") + error.source(), error.description());
    }
}

} // namespace herd
