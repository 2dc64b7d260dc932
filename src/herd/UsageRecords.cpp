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

bool holdsNumber(const vb::Variant &value) { return !value.isEmpty() && !value.isNull() && vb::IsNumeric(value); }
bool holdsDate(const vb::Variant &value) { return value.type() == vb::VarType::Date; }

using vb::blank::leftOf;

int statusOf(const UsageRecordArray &usage)
{
    if (usage.reaches(28) && holdsNumber(usage[32]))
        return vb::CLng(usage[32]);
    return 2;
}

// Columns that only a dataset with the status column has.
void assignStatusColumns(dao::Recordset &rs, const UsageRecordArray &usage, const UsageItem &item, int status,
                         bool markUnchecked)
{
    if (usage.reaches(28)) {
        if (status == 2) {
            if (holdsNumber(usage[29]) && (IsGroupFeedRow(usage) || item.fixed == QLatin1String("@")))
                rs.setValue(QStringLiteral("UseQtyPerDayEst"), usage[29]);
        } else {
            if (holdsDate(usage[28]))
                rs.setValue(QStringLiteral("UseDateEst"), usage[28]);
            static const QString estimates[] = {QStringLiteral("UseQtyPerDayEst"), QStringLiteral("UseDaysEst"),
                                                QStringLiteral("UseSizeEst")};
            for (int element = 29; element <= 31; ++element)
                if (holdsNumber(usage[element]))
                    rs.setValue(estimates[element - 29], usage[element]);
        }
    }
    rs.setValue(QStringLiteral("UseStatus"), status);
    if (usage.reaches(33)) {
        static const QString quarters[] = {QStringLiteral("UseQuarterFL"), QStringLiteral("UseQuarterFR"),
                                           QStringLiteral("UseQuarterBL"), QStringLiteral("UseQuarterBR")};
        for (int element = 33; element <= 36; ++element)
            rs.setValue(quarters[element - 33], usage[element]);
    }
    const vb::Variant checked = UsageCheckMark(usage, item, markUnchecked);
    if (!checked.isEmpty())
        rs.setValue(QStringLiteral("UseChecked"), checked);
    if (usage.reaches(38))
        rs.setValue(QStringLiteral("UseLink"), usage[38]);
}

void assignColumns(dao::Recordset &rs, const UsageRecordArray &usage, const UsageItem &item, int status,
                   bool stocked, const QString &costCentre, bool markUnchecked, bool hasStatusColumn)
{
    rs.setValue(QStringLiteral("UseDSIDType"), usage[1]);
    rs.setValue(QStringLiteral("UseDSID"), usage[2]);
    rs.setValue(QStringLiteral("UseLSIDType"), usage[3]);
    rs.setValue(QStringLiteral("UseLSID"), usage[4]);
    rs.setValue(QStringLiteral("UseType"), usage[5]);
    rs.setValue(QStringLiteral("UseSubType"), usage[6]);
    rs.setValue(QStringLiteral("UseDesc"), leftOf(usage[11], 30));
    rs.setValue(QStringLiteral("UseNAID"), usage[13]);
    if (status < kPlannedStatusLimit) {
        AssignNominalColumns(rs, usage, item, false, QString());
    } else {
        rs.setValue(QStringLiteral("UseDate"), usage[7]);
        rs.setValue(QStringLiteral("UseQtyPerDay"), vb::IsNumeric(usage[9]) && !usage[9].isNull() ? vb::CDbl(usage[9]) : 0.0);
        rs.setValue(QStringLiteral("UseDays"), usage[10]);
        if (!(usage[12].isString() && usage[12].stringValue().isEmpty()))
            rs.setValue(QStringLiteral("UseValue"), usage[12]);
        rs.setValue(QStringLiteral("UseBatchNo"), leftOf(usage[14], 15));
        AssignNominalColumns(rs, usage, item, stocked, costCentre);
        rs.setValue(QStringLiteral("UseDSLoc"), usage[21]);
        rs.setValue(QStringLiteral("UseLSSize"), usage[22]);
        const bool pair = usage.reaches(24);
        rs.setValue(QStringLiteral("UseTrans"), pair ? usage[23] : vb::Variant(QString()));
        rs.setValue(QStringLiteral("UseIDMark"), pair ? usage[24] : vb::Variant(QString()));
    }
    if (usage.reaches(25) && IsGroupFeedRow(usage))
        rs.setValue(QStringLiteral("UseSeasonNo"), usage[25]);
    if (usage.reaches(26))
        rs.setValue(QStringLiteral("UseAddInfo1"), usage[26]);
    if (hasStatusColumn)
        assignStatusColumns(rs, usage, item, status, markUnchecked);
}

// A row of its own is written with one bound INSERT; a handed-in recordset gets the row added to
// it and stays on it.
std::int32_t storeRow(const UsageRecordArray &usage, const UsageWriteOptions &options, const UsageItem &item,
                      int status, bool stocked, const QString &costCentre)
{
    vey::ProgramObjects &objects = vey::program();
    if (!options.usage || !objects.DAOFuncs->RSExistsNew(*options.usage)) {
        NewTableRow fresh(*objects.g->DBDll, QStringLiteral("Usage"));
        dao::Recordset &rs = fresh.row();
        try {
            assignColumns(rs, usage, item, status, stocked, costCentre, options.markUnchecked,
                          rs.hasField(QStringLiteral("UseStatus")));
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
    rs.addNew();
    try {
        assignColumns(rs, usage, item, status, stocked, costCentre, options.markUnchecked, hasStatusColumn);
        objects.DAOFuncs->NoNullRecordLine(rs);
        rs.update();
    } catch (...) {
        rs.cancelUpdate();
        throw;
    }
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
    options.noStockValuation = importMode != kModeMobileField;
    options.noGroupMoves = true;
    options.noFertilityData = false;
    options.noWeightCalc = true;
    options.markUnchecked = importMode >= kModeMobileBovine && importMode <= kModeMobileField;
    options.forceAutoGroupMove = importMode == kModeMobileBovine || importMode == kModeMobileSheep;
    options.noRecordingsUpdate = true;
    // A failed event ends the import, whose one transaction is rolled back.
    options.undoneWhole = true;
    return options;
}

void CreateSimpleUsageRecord(UsageRecordArray usage, const UsageWriteOptions &options, std::int32_t &newUseID)
{
    newUseID = 0;
    vey::ProgramObjects &objects = vey::program();
    try {
        CheckUsageType(usage);
        const int status = statusOf(usage);
        const UsageItem item = LookUpUsageItem(usage, options.deadstock);
        ApplySubTypeRules(usage, item);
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
            if (undo)
                undo->commit();
        } catch (...) {
            newUseID = 0;
            if (!undo)
                throw;
            undo->rollback();
            // The handed-in recordset must not keep a row the dataset no longer holds.
            if (options.usage && objects.DAOFuncs->RSExistsNew(*options.usage))
                options.usage->requery();
            throw;
        }
    } catch (const vb::VbError &error) {
        throw vb::VbError(error.number(), QStringLiteral("CreateSimpleUsageRecord|") + error.source(), error.description());
    }
}

} // namespace herd
