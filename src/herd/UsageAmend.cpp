#include "herd/UsageChanges.h"

#include "appcore/DLLFunctions.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "dao/Transaction.h"
#include "herd/HerdNeighbours.h"
#include "herd/MovementAmendment.h"
#include "herd/UsageRecords.h"
#include "herd/UsageRevisions.h"
#include "herd/UsageValues.h"
#include "vb/BlankValues.h"
#include "vb/VbError.h"
#include "veyanimals/CAniHandling.h"
#include "veyanimals/HerdHelpers.h"
#include "veyshared/DAO_ADO_Functions.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramAccess.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

namespace herd {

namespace {

constexpr int kPlannedLimit = 1, kActual = 2, kActualWithPlan = 3;

using vey::access::pf;

bool flagOf(const vb::Variant &value) { return !value.isNull() && !value.isEmpty() && value.toBool(); }

// The row as it stood before the amendment, and what the amendment decides from it.
struct Amendment {
    UsageRecordArray stored;
    std::int32_t storedStatus = 0;
    vb::Date oldDate;
    std::int32_t previousItem = 0;
    QString previousLetter; // DSFixed of the previous item: it steers the follow-ups
    std::int32_t newOrdinal = 0;
};

// Turns the array into an actual-only row: its estimate lives on elsewhere.
void clearEstimates(UsageRecordArray &usage)
{
    usage[28] = AbsentUsageDate();
    usage[29] = std::int32_t{0};
    usage[30] = std::int32_t{0};
    usage[31] = std::int32_t{1};
    usage[32] = std::int32_t{kActual};
}

Amendment readAmendment(const dao::Recordset &rs, const UsageRecordArray &usage, bool &anotherYear)
{
    Amendment a;
    pf().LoadUsageRecordToArray(rs, a.stored);
    a.storedStatus = WholeOf(a.stored[32]);
    a.oldDate = DateOf(a.stored[7]);
    a.previousItem = WholeOf(a.stored[2]);
    a.previousLetter = TextOf(pf().GetDSField(a.previousItem, QStringLiteral("DSFixed")));
    std::int32_t oldOrdinal = 0;
    if (a.storedStatus == kPlannedLimit && usage.reaches(28)) {
        if (HoldsDate(usage[28])) {
            oldOrdinal = pf().YearDateOrdinal(DateOf(a.stored[28]));
            a.newOrdinal = pf().YearDateOrdinal(vb::CDate(usage[28]));
        }
    } else {
        oldOrdinal = pf().YearDateOrdinal(a.oldDate);
        a.newOrdinal = pf().YearDateOrdinal(vb::CDate(usage[7]));
    }
    anotherYear = oldOrdinal != a.newOrdinal;
    return a;
}

int workingStatus(const Amendment &a, const UsageRecordArray &usage)
{
    if (usage.reaches(28) && HoldsNumber(usage[32]))
        return vb::CLng(usage[32]);
    return a.storedStatus;
}

// A status-3 row whose actual date, or real estimated date, moves goes on as two rows: the
// estimate as a planned row beside it, the amended row actual-only.
void splitWhenDatesMove(const Amendment &a, UsageRecordArray &usage, const dao::Recordset &rs)
{
    const vb::Variant storedEstimate = a.stored[28];
    if (storedEstimate.isNull() && a.storedStatus == kActualWithPlan)
        vb::raiseStandard(vb::err::InvalidNull);
    const bool estimateIsReal =
        HoldsDate(storedEstimate) && DayOf(storedEstimate.toDate()) != DayOf(AbsentUsageDate());
    const bool actualMoves = DayOf(a.oldDate) != DayOf(vb::CDate(usage[7]));
    const bool estimateMoves =
        estimateIsReal && HoldsDate(usage[28]) && DayOf(storedEstimate.toDate()) != DayOf(usage[28].toDate());
    if (!actualMoves && !estimateMoves)
        return;
    UsageRecordArray planned;
    pf().LoadUsageRecordToArray(rs, planned);
    planned[7] = AbsentUsageDate();
    planned[9] = std::int32_t{0};
    planned[10] = std::int32_t{0};
    planned[22] = std::int32_t{1};
    for (int element = 28; element <= 31; ++element)
        planned[element] = usage[element];
    planned[32] = std::int32_t{kPlannedLimit};
    std::int32_t plannedId = 0;
    CreateSimpleUsageRecord(planned, UsageWriteOptions{}, plannedId);
    clearEstimates(usage);
}

using vb::blank::leftOf;

struct Valuation {
    bool stocked = false;
    bool itemChanged = false;
    bool previousStocked = false;
    double unitValue = 0;
    QString costCentre;
    UsageItem item; // the new item's trading nominal, asset nominal and letter
};

Valuation valueRow(const Amendment &a, UsageRecordArray &usage, int status)
{
    Valuation v;
    const std::int32_t newItem = WholeOf(usage[2]);
    const bool fieldUsage = TextOf(usage[3]).startsWith(QLatin1Char('F'));
    v.stocked = !(fieldUsage && status <= kPlannedLimit) && flagOf(pf().GetDSField(newItem, QStringLiteral("DSStkFlag")));
    v.itemChanged = newItem != a.previousItem;
    CheckUsageType(usage);
    dao::Recordset types;
    pf().LoadStockTypes(types, QStringLiteral("STType"), TextOf(usage[1]));
    v.item.assetNom = types.eof() ? QString() : TextOf(types.value(QStringLiteral("STAssetNom")));
    types.close();
    v.item.tradNom = TextOf(pf().GetDSField(newItem, QStringLiteral("DSTradNom")));
    v.item.fixed = TextOf(pf().GetDSField(newItem, QStringLiteral("DSFixed")));
    v.item.stocked = v.stocked;
    ApplySubTypeRules(usage, v.item);
    if (!v.itemChanged) {
        const double units = NumberOf(a.stored[9]) * NumberOf(a.stored[10]);
        if (v.stocked && units != 0)
            v.unitValue = NumberOf(a.stored[27]) / units;
        return v;
    }
    v.previousStocked = flagOf(pf().GetDSField(a.previousItem, QStringLiteral("DSStkFlag")));
    usage[3] = pf().GetLSField(WholeOf(usage[4]), QStringLiteral("LSIDType"));
    if (v.stocked) {
        v.costCentre = UsageCostCentre(usage, v.item, false, false);
        v.unitValue = NumberOf(pf().GetDSField(newItem, QStringLiteral("DSCost")));
    }
    return v;
}

void assignEstimates(dao::Recordset &rs, const UsageRecordArray &usage)
{
    if (usage.reaches(28)) {
        if (HoldsDate(usage[28]))
            rs.setValue(QStringLiteral("UseDateEst"), usage[28]);
        const char *const columns[] = {"UseQtyPerDayEst", "UseDaysEst", "UseSizeEst", "UseStatus"};
        for (int element = 29; element <= 32; ++element)
            if (HoldsNumber(usage[element]))
                rs.setValue(QString::fromLatin1(columns[element - 29]), usage[element]);
    }
    if (usage.reaches(33)) {
        const char *const quarters[] = {"UseQuarterFL", "UseQuarterFR", "UseQuarterBL", "UseQuarterBR"};
        for (int element = 33; element <= 36; ++element)
            rs.setValue(QString::fromLatin1(quarters[element - 33]), usage[element]);
    }
    if (usage.reaches(37))
        rs.setValue(QStringLiteral("UseChecked"), usage[37]);
    if (usage.reaches(38))
        rs.setValue(QStringLiteral("UseLink"), usage[38]);
    rs.setValue(QStringLiteral("UseLinkRun"), std::int32_t{0});
}

void writeRow(dao::Recordset &rs, const UsageRecordArray &usage, const Valuation &v, int status)
{
    const char *const identity[] = {"UseDSIDType", "UseDSID", "UseLSIDType", "UseLSID", "UseType", "UseSubType", "UseDate"};
    rs.edit();
    for (int element = 1; element <= 7; ++element)
        rs.setValue(QString::fromLatin1(identity[element - 1]), usage[element]);
    rs.setValue(QStringLiteral("UseQtyPerDay"), HoldsNumber(usage[9]) ? vb::CDbl(usage[9]) : 0.0);
    rs.setValue(QStringLiteral("UseDays"), usage[10]);
    rs.setValue(QStringLiteral("UseDesc"), leftOf(usage[11], 30));
    const bool noValue = usage[12].isString() && usage[12].stringValue().isEmpty();
    if (!v.stocked && !noValue)
        rs.setValue(QStringLiteral("UseValue"), usage[12]);
    rs.setValue(QStringLiteral("UseNAID"), usage[13]);
    rs.setValue(QStringLiteral("UseBatchNo"), leftOf(usage[14], 15));
    if (v.itemChanged)
        AssignNominalColumns(rs, usage, v.item, v.stocked, v.costCentre);
    if (TextOf(usage[3]).startsWith(QLatin1Char('F')) && status == kPlannedLimit) {
        // A planned field usage keeps no actual figures.
        rs.setValue(QStringLiteral("UseDate"), AbsentUsageDate());
        rs.setValue(QStringLiteral("UseQtyPerDay"), std::int32_t{0});
        rs.setValue(QStringLiteral("UseDays"), std::int32_t{0});
        rs.setValue(QStringLiteral("UseLSSize"), std::int32_t{1});
        AssignNominalColumns(rs, usage, v.item, false, QString());
    }
    const vb::Variant quantity = rs.value(QStringLiteral("UseQtyPerDay"));
    const vb::Variant days = rs.value(QStringLiteral("UseDays"));
    if (!quantity.isNull() && !quantity.isEmpty() && !days.isNull() && !days.isEmpty())
        rs.setValue(QStringLiteral("UseAvValue"), RoundCurrency(days.toDouble() * quantity.toDouble() * v.unitValue));
    rs.setValue(QStringLiteral("UseDSLoc"), usage[21]);
    rs.setValue(QStringLiteral("UseLSSize"), usage[22]);
    const bool pair = usage.reaches(24);
    rs.setValue(QStringLiteral("UseTrans"), pair ? usage[23] : vb::Variant(QString()));
    rs.setValue(QStringLiteral("UseIDMark"), pair ? usage[24] : vb::Variant(QString()));
    if (usage.reaches(26))
        rs.setValue(QStringLiteral("UseAddInfo1"), usage[26]);
    assignEstimates(rs, usage);
    vey::program().DAOFuncs->NoNullRecordLine(rs);
    rs.update();
}

// Follow-ups of an amendment in place, decided on the row as now stored and the previous letter.
void runFollowUps(const Amendment &a, const UsageRecordArray &usage, const Valuation &v, const dao::Recordset &rs,
                  const UsageAmendOptions &options, veyanimals::CAniHandling &handling)
{
    if (v.stocked)
        stockValuation("SV_UpdateStockVal").SV_UpdateStockVal(WholeOf(usage[2]), QStringLiteral("Usage"), a.newOrdinal);
    if (v.itemChanged && v.previousStocked)
        stockValuation("SV_UpdateStockVal").SV_UpdateStockVal(a.previousItem, QStringLiteral("Usage"), a.newOrdinal);

    const QString stockType = TextOf(rs.value(QStringLiteral("UseLSIDType")));
    const QString letter = stockType.left(1);
    const std::int32_t animal = WholeOf(rs.value(QStringLiteral("UseLSID")));
    const QString itemType = TextOf(usage[1]);
    if (letter == QLatin1String("B") || letter == QLatin1String("S")) {
        const bool builtIn = itemType == QLatin1String("ZZ") && !a.previousLetter.isEmpty();
        const bool fertility =
            itemType == QLatin1String("ZI") || (builtIn && QStringLiteral("BPHURDWAO2").contains(a.previousLetter));
        if (fertility && !options.noFertilityData)
            handling.GatherFertilityData(vb::Variant(), animal, letter);
        if (letter == QLatin1String("B") && builtIn && QStringLiteral("BD").contains(a.previousLetter))
            handling.SetLivestockDaysAtRisk(vb::Variant(), animal);
    }
    if (!options.noRevision) {
        const std::int32_t status = WholeOf(rs.value(QStringLiteral("UseStatus")));
        const vb::Variant date = rs.value(status == kPlannedLimit ? QStringLiteral("UseDateEst") : QStringLiteral("UseDate"));
        ReviseUsageInWindow(WholeOf(rs.value(QStringLiteral("UseID"))), animal, WholeOf(rs.value(QStringLiteral("UseDSID"))),
                            DateOf(date), status);
    }
    if (!options.noWeightCalc && (a.previousLetter == QLatin1String("V") ||
                                  (v.itemChanged && v.item.fixed == QLatin1String("V"))))
        handling.CalculateAnimalWeights(animal, letter);
}

void amendInPlace(const Amendment &a, UsageRecordArray &usage, dao::Recordset &rs, const UsageAmendOptions &options,
                  veyanimals::CAniHandling &handling)
{
    if (usage.reaches(28) && workingStatus(a, usage) == kActualWithPlan && !options.forceActualised)
        splitWhenDatesMove(a, usage, rs);
    const int status = workingStatus(a, usage);
    const Valuation v = valueRow(a, usage, status);
    writeRow(rs, usage, v, status);
    runFollowUps(a, usage, v, rs, options, handling);
}

void amendAsNewRow(UsageRecordArray &usage, dao::Recordset &rs)
{
    DeleteSimpleUsageRecord(rs, UsageDeleteOptions{}, usage.reaches(31) ? &usage : nullptr);
    if (usage.reaches(28) && WholeOf(usage[32]) == kActualWithPlan)
        clearEstimates(usage);
    std::int32_t newId = 0;
    CreateSimpleUsageRecord(usage, UsageWriteOptions{}, newId);
}

// A calving moved to another day takes the calves born on the old day with it.
void moveOffspring(const Amendment &a, const UsageRecordArray &usage, const UsageAmendOptions &options)
{
    if (WholeOf(usage[2]) != a.previousItem || a.previousLetter != QLatin1String("B"))
        return;
    const vb::Date newDate{DayOf(vb::CDate(usage[7]))};
    if (DayOf(newDate) == DayOf(a.oldDate))
        return;
    vb::Dictionary<> offspring;
    if (!pf().AmendBirthDate(WholeOf(usage[4]), a.oldDate, QStringLiteral("B"), &offspring, options.quiet,
                             options.geneticDam))
        return;
    for (const auto &entry : offspring) {
        const std::int32_t calf = vb::CLng(entry.key);
        pf().AmendLivestockDoB(calf, newDate);
        const std::int32_t birthMove = WholeOf(entry.item);
        if (birthMove <= 0)
            continue;
        dao::Recordset movement;
        LoadMovementRecord(movement, birthMove, QString());
        MovementAmendment moved;
        moved.skipDam = true;
        moved.quiet = options.quiet;
        bool weighingMoved = false;
        AmendMovementRecord(movement, calf, newDate, moved, weighingMoved);
    }
}

} // namespace

UsageAmendOptions ImportEventAmendOptions(bool forceActualised)
{
    UsageAmendOptions options;
    options.noRevision = true;
    options.noFertilityData = true;
    options.noWeightCalc = true;
    options.quiet = true;
    options.geneticDam = true;
    options.forceActualised = forceActualised;
    options.noRecordingsUpdate = true;
    return options;
}

void AmendSimpleUsageRecord(UsageRecordArray usage, dao::Recordset &rsUsage, const UsageAmendOptions &options)
{
    vey::ProgramObjects &objects = vey::program();
    try {
        auto handling = app::LoadDLLClassAs<veyanimals::CAniHandling>(QStringLiteral("VeyAnimals.dll"),
                                                                      QStringLiteral("CAniHandling"));
        auto functions = app::LoadDLLClassAs<veyanimals::CAniFunctions>(QStringLiteral("VeyAnimals.dll"),
                                                                        QStringLiteral("CAniFunctions"));
        bool anotherYear = false;
        const Amendment a = readAmendment(rsUsage, usage, anotherYear);
        const vb::Variant useId = a.stored[8];
        dao::Transaction together(*objects.g->DBDll);
        try {
            if (anotherYear)
                amendAsNewRow(usage, rsUsage);
            else
                amendInPlace(a, usage, rsUsage, options, *handling);
            moveOffspring(a, usage, options);
            if (TextOf(usage[3]).startsWith(QLatin1Char('B')) && a.previousLetter == QLatin1String("B") &&
                !options.noRecordingsUpdate)
                functions->UpdateRecordings(WholeOf(usage[4]));
            together.commit();
        } catch (...) {
            together.rollback();
            RestoreUsagePosition(rsUsage, useId);
            throw;
        }
    } catch (const vb::VbError &error) {
        throw vb::VbError(error.number(), QStringLiteral("AmendSimpleUsageRecord|") + error.source(), error.description());
    }
}

} // namespace herd
