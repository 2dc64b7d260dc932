/*
 * Applies a changed set of usage values to the stored row the recordset stands on. The old row is
 * read first, and the year ordinals of its old and new dates choose the path: equal ones amend the
 * row in place, different ones delete it and create another. In place, the values pass through a
 * possible split into two rows and a valuation before they are written, and the stock, fertility,
 * revision and weight follow-ups come after. Calves then follow a moved calving. One transaction
 * spans all of this, and a failure puts the recordset back on its row.
 */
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

// Values of UseStatus: a planned row, a row with actual figures only, and a row that holds both.
// The first is also used as a limit, so a status of 0 falls on the planned side in the stock test
// of valueRow.
constexpr int kPlannedLimit = 1, kActual = 2, kActualWithPlan = 3;

using vey::access::pf;

// Null and Empty count as False and are not handed to toBool().
bool flagOf(const vb::Variant &value) { return !value.isNull() && !value.isEmpty() && value.toBool(); }

// The row as it stood before the amendment, and what the amendment decides from it.
struct Amendment {
    // Kept as a separate array because the recordset's row is overwritten or deleted while the old
    // figures are still needed.
    UsageRecordArray stored;
    std::int32_t storedStatus = 0;
    vb::Date oldDate;
    std::int32_t previousItem = 0;
    QString previousLetter; // DSFixed of the previous item: it steers the follow-ups
    // Year ordinal of the new date, handed to the stock revaluation. It stays 0 when a planned row
    // is amended without an estimated date.
    std::int32_t newOrdinal = 0;
};

// Turns the array into an actual-only row: its estimate lives on elsewhere.
void clearEstimates(UsageRecordArray &usage)
{
    // The elements are written without a length test, so a caller must first check that the array
    // reaches the estimates, as both callers do.
    usage[UsageElement::UseDateEst] = AbsentUsageDate();
    usage[UsageElement::UseQtyPerDayEst] = std::int32_t{0};
    usage[UsageElement::UseDaysEst] = std::int32_t{0};
    usage[UsageElement::UseSizeEst] = std::int32_t{1};
    usage[UsageElement::UseStatus] = std::int32_t{kActual};
}

Amendment readAmendment(const dao::Recordset &rs, const UsageRecordArray &usage, bool &anotherYear)
{
    Amendment a;
    pf().LoadUsageRecordToArray(rs, a.stored);
    a.storedStatus = WholeOf(a.stored[UsageElement::UseStatus]);
    a.oldDate = DateOf(a.stored[UsageElement::UseDate]);
    a.previousItem = WholeOf(a.stored[UsageElement::UseDSID]);
    a.previousLetter = TextOf(pf().GetDSField(a.previousItem, QStringLiteral("DSFixed")));
    std::int32_t oldOrdinal = 0;
    // A planned row is judged by its estimated date, other rows by their actual date. If the new
    // estimate holds no date, both ordinals stay 0 and the row is amended in place. An array too
    // short for estimates falls back to the actual date, even for a planned row.
    if (a.storedStatus == kPlannedLimit && usage.reaches(UsageElement::UseDateEst)) {
        if (HoldsDate(usage[UsageElement::UseDateEst])) {
            oldOrdinal = pf().YearDateOrdinal(DateOf(a.stored[UsageElement::UseDateEst]));
            a.newOrdinal = pf().YearDateOrdinal(vb::CDate(usage[UsageElement::UseDateEst]));
        }
    } else {
        oldOrdinal = pf().YearDateOrdinal(a.oldDate);
        a.newOrdinal = pf().YearDateOrdinal(vb::CDate(usage[UsageElement::UseDate]));
    }
    // A move to an earlier or a later ordinal counts alike; the ordinals only have to differ.
    anotherYear = oldOrdinal != a.newOrdinal;
    return a;
}

int workingStatus(const Amendment &a, const UsageRecordArray &usage)
{
    // The array's own status counts only when the array is long enough for estimates and the
    // element holds a number; otherwise the row keeps its stored status.
    if (usage.reaches(UsageElement::UseDateEst) && HoldsNumber(usage[UsageElement::UseStatus]))
        return vb::CLng(usage[UsageElement::UseStatus]);
    return a.storedStatus;
}

// A status-3 row whose actual date, or real estimated date, moves goes on as two rows: the
// estimate as a planned row beside it, the amended row actual-only.
void splitWhenDatesMove(const Amendment &a, UsageRecordArray &usage, const dao::Recordset &rs)
{
    const vb::Variant storedEstimate = a.stored[UsageElement::UseDateEst];
    // A row with both sets of figures has to hold an estimated date, so Null raises the standard
    // error before the planned row is made.
    if (storedEstimate.isNull() && a.storedStatus == kActualWithPlan)
        vb::raiseStandard(vb::err::InvalidNull);
    // AbsentUsageDate() stands in the column for no date, so an estimate equal to it cannot count
    // as moved.
    const bool estimateIsReal =
        HoldsDate(storedEstimate) && DayOf(storedEstimate.toDate()) != DayOf(AbsentUsageDate());
    // Dates are compared by day, so a new time on the same day does not split the row.
    const bool actualMoves = DayOf(a.oldDate) != DayOf(vb::CDate(usage[UsageElement::UseDate]));
    const bool estimateMoves = estimateIsReal && HoldsDate(usage[UsageElement::UseDateEst]) &&
                               DayOf(storedEstimate.toDate()) != DayOf(usage[UsageElement::UseDateEst].toDate());
    if (!actualMoves && !estimateMoves)
        return;
    UsageRecordArray planned;
    // The planned row starts as a copy of the stored one, which carries over the item, the animal
    // and the texts. Its actual figures are then emptied, and its estimates come from the amended
    // array, so a moved estimate lands in the planned row.
    pf().LoadUsageRecordToArray(rs, planned);
    planned[UsageElement::UseDate] = AbsentUsageDate();
    planned[UsageElement::UseQtyPerDay] = std::int32_t{0};
    planned[UsageElement::UseDays] = std::int32_t{0};
    planned[UsageElement::UseLSSize] = std::int32_t{1};
    // Relies on the estimate elements having consecutive numbers; the status is set on its own
    // below.
    for (int element = UsageElement::UseDateEst; element <= UsageElement::UseSizeEst; ++element)
        planned[element] = usage[element];
    planned[UsageElement::UseStatus] = std::int32_t{kPlannedLimit};
    std::int32_t plannedId = 0;
    CreateSimpleUsageRecord(planned, UsageWriteOptions{}, plannedId);
    // The caller goes on to write this same array, which makes the amended row actual-only with
    // status 2.
    clearEstimates(usage);
}

using vb::blank::leftOf;

// What the valuation hands to the write and the follow-ups. previousStocked and costCentre are
// worked out only for a changed item, so they mean something only together with itemChanged.
struct Valuation {
    bool stocked = false;
    bool itemChanged = false;
    bool previousStocked = false;
    // Stays 0 for an item that is not stocked, which makes the stored UseAvValue 0 as well.
    double unitValue = 0;
    QString costCentre;
    UsageItem item; // the new item's trading nominal, asset nominal and letter
};

Valuation valueRow(const Amendment &a, UsageRecordArray &usage, int status)
{
    Valuation v;
    const std::int32_t newItem = WholeOf(usage[UsageElement::UseDSID]);
    const bool fieldUsage = TextOf(usage[UsageElement::UseLSIDType]).startsWith(QLatin1Char('F'));
    // A planned field usage counts as not stocked whatever the item's own flag says, so it gets no
    // value and sets off no revaluation of the new item.
    v.stocked = !(fieldUsage && status <= kPlannedLimit) && flagOf(pf().GetDSField(newItem, QStringLiteral("DSStkFlag")));
    v.itemChanged = newItem != a.previousItem;
    CheckUsageType(usage);
    dao::Recordset types;
    pf().LoadStockTypes(types, QStringLiteral("STType"), TextOf(usage[UsageElement::UseDSIDType]));
    v.item.assetNom = types.eof() ? QString() : TextOf(types.value(QStringLiteral("STAssetNom")));
    types.close();
    v.item.tradNom = TextOf(pf().GetDSField(newItem, QStringLiteral("DSTradNom")));
    v.item.fixed = TextOf(pf().GetDSField(newItem, QStringLiteral("DSFixed")));
    v.item.stocked = v.stocked;
    // v.item is handed over whole, so its nominals, letter and stocked flag have to be filled by
    // now.
    ApplySubTypeRules(usage, v.item);
    if (!v.itemChanged) {
        // For the same item the unit value is worked back from the stored row, so a changed amount
        // keeps the old price. A stored 4 a day for 5 days worth 60 gives 60 / 20 = 3; amended to
        // 6 days, the row is worth 72. Zero units leave the value at 0 and avoid the division.
        const double units = NumberOf(a.stored[UsageElement::UseQtyPerDay]) * NumberOf(a.stored[UsageElement::UseDays]);
        if (v.stocked && units != 0)
            v.unitValue = NumberOf(a.stored[UsageElement::UseAvValue]) / units;
        return v;
    }
    v.previousStocked = flagOf(pf().GetDSField(a.previousItem, QStringLiteral("DSStkFlag")));
    // Must come before the cost centre, which is worked out from the array including this type.
    usage[UsageElement::UseLSIDType] =
        pf().GetLSField(WholeOf(usage[UsageElement::UseLSID]), QStringLiteral("LSIDType"));
    if (v.stocked) {
        v.costCentre = UsageCostCentre(usage, v.item, false, false);
        // A new item has no earlier value in this row to work back from, so its present DSCost is
        // used.
        v.unitValue = NumberOf(pf().GetDSField(newItem, QStringLiteral("DSCost")));
    }
    return v;
}

void assignEstimates(dao::Recordset &rs, const UsageRecordArray &usage)
{
    // Arrays come in different lengths. Each group is written only when the array reaches it, and
    // columns beyond its end keep what the row holds. An estimate that is no date or no number
    // leaves its column alone too.
    if (usage.reaches(UsageElement::UseDateEst)) {
        if (HoldsDate(usage[UsageElement::UseDateEst]))
            rs.setValue(QStringLiteral("UseDateEst"), usage[UsageElement::UseDateEst]);
        // The names must follow the element numbers, because the distance from the first element
        // picks the name: UseQtyPerDayEst is 0, UseStatus is 3.
        const char *const columns[] = {"UseQtyPerDayEst", "UseDaysEst", "UseSizeEst", "UseStatus"};
        for (int element = UsageElement::UseQtyPerDayEst; element <= UsageElement::UseStatus; ++element)
            if (HoldsNumber(usage[element]))
                rs.setValue(QString::fromLatin1(columns[element - UsageElement::UseQtyPerDayEst]), usage[element]);
    }
    if (usage.reaches(UsageElement::UseQuarterFL)) {
        const char *const quarters[] = {"UseQuarterFL", "UseQuarterFR", "UseQuarterBL", "UseQuarterBR"};
        for (int element = UsageElement::UseQuarterFL; element <= UsageElement::UseQuarterBR; ++element)
            rs.setValue(QString::fromLatin1(quarters[element - UsageElement::UseQuarterFL]), usage[element]);
    }
    if (usage.reaches(UsageElement::UseChecked))
        rs.setValue(QStringLiteral("UseChecked"), usage[UsageElement::UseChecked]);
    if (usage.reaches(UsageElement::UseLink))
        rs.setValue(QStringLiteral("UseLink"), usage[UsageElement::UseLink]);
    // Reset on each amendment in place, whatever the length of the array.
    rs.setValue(QStringLiteral("UseLinkRun"), std::int32_t{0});
}

void writeRow(dao::Recordset &rs, const UsageRecordArray &usage, const Valuation &v, int status)
{
    // One name for each consecutive element from UseDSIDType to UseDate; a change in the element
    // order has to be matched here.
    const char *const identity[] = {"UseDSIDType", "UseDSID", "UseLSIDType", "UseLSID", "UseType", "UseSubType", "UseDate"};
    rs.edit();
    for (int element = UsageElement::UseDSIDType; element <= UsageElement::UseDate; ++element)
        rs.setValue(QString::fromLatin1(identity[element - UsageElement::UseDSIDType]), usage[element]);
    rs.setValue(QStringLiteral("UseQtyPerDay"),
                HoldsNumber(usage[UsageElement::UseQtyPerDay]) ? vb::CDbl(usage[UsageElement::UseQtyPerDay]) : 0.0);
    rs.setValue(QStringLiteral("UseDays"), usage[UsageElement::UseDays]);
    // Cut to 30 characters, and the batch number below to 15, so a longer text is shortened before
    // it reaches the field.
    rs.setValue(QStringLiteral("UseDesc"), leftOf(usage[UsageElement::UseDesc], 30));
    // An empty text means that no value was given, and the stored UseValue stays. A stocked item
    // leaves it alone as well, since its worth goes to UseAvValue.
    const bool noValue =
        usage[UsageElement::UseValue].isString() && usage[UsageElement::UseValue].stringValue().isEmpty();
    if (!v.stocked && !noValue)
        rs.setValue(QStringLiteral("UseValue"), usage[UsageElement::UseValue]);
    rs.setValue(QStringLiteral("UseNAID"), usage[UsageElement::UseNAID]);
    rs.setValue(QStringLiteral("UseBatchNo"), leftOf(usage[UsageElement::UseBatchNo], 15));
    // The nominal columns depend on the item, so an amendment that keeps the item keeps them too.
    if (v.itemChanged)
        AssignNominalColumns(rs, usage, v.item, v.stocked, v.costCentre);
    if (TextOf(usage[UsageElement::UseLSIDType]).startsWith(QLatin1Char('F')) && status == kPlannedLimit) {
        // A planned field usage keeps no actual figures.
        rs.setValue(QStringLiteral("UseDate"), AbsentUsageDate());
        rs.setValue(QStringLiteral("UseQtyPerDay"), std::int32_t{0});
        rs.setValue(QStringLiteral("UseDays"), std::int32_t{0});
        rs.setValue(QStringLiteral("UseLSSize"), std::int32_t{1});
        // Unlike the call above, this one also runs when the item has not changed.
        AssignNominalColumns(rs, usage, v.item, false, QString());
    }
    // Read back from the row and not from the array, so the zeros just set for a planned field
    // usage give a value of 0. Otherwise 5 days of 4 at a unit value of 3 store 60. If either
    // figure is Null or Empty, UseAvValue is not written.
    const vb::Variant quantity = rs.value(QStringLiteral("UseQtyPerDay"));
    const vb::Variant days = rs.value(QStringLiteral("UseDays"));
    if (!quantity.isNull() && !quantity.isEmpty() && !days.isNull() && !days.isEmpty())
        rs.setValue(QStringLiteral("UseAvValue"), RoundCurrency(days.toDouble() * quantity.toDouble() * v.unitValue));
    rs.setValue(QStringLiteral("UseDSLoc"), usage[UsageElement::UseDSLoc]);
    rs.setValue(QStringLiteral("UseLSSize"), usage[UsageElement::UseLSSize]);
    // The two columns go together: an array that does not reach UseIDMark blanks both.
    const bool pair = usage.reaches(UsageElement::UseIDMark);
    rs.setValue(QStringLiteral("UseTrans"), pair ? usage[UsageElement::UseTrans] : vb::Variant(QString()));
    rs.setValue(QStringLiteral("UseIDMark"), pair ? usage[UsageElement::UseIDMark] : vb::Variant(QString()));
    if (usage.reaches(UsageElement::UseAddInfo1))
        rs.setValue(QStringLiteral("UseAddInfo1"), usage[UsageElement::UseAddInfo1]);
    assignEstimates(rs, usage);
    // Has to come after the last setValue and before update(), as it works on the row still being
    // edited.
    vey::program().DAOFuncs->NoNullRecordLine(rs);
    rs.update();
}

// Follow-ups of an amendment in place, decided on the row as now stored and the previous letter.
void runFollowUps(const Amendment &a, const UsageRecordArray &usage, const Valuation &v, const dao::Recordset &rs,
                  const UsageAmendOptions &options, veyanimals::CAniHandling &handling)
{
    if (v.stocked)
        stockValuation("SV_UpdateStockVal")
            .SV_UpdateStockVal(WholeOf(usage[UsageElement::UseDSID]), QStringLiteral("Usage"), a.newOrdinal);
    // A change of item gives the old one its quantity back, so it is revalued too if it was
    // stocked.
    if (v.itemChanged && v.previousStocked)
        stockValuation("SV_UpdateStockVal").SV_UpdateStockVal(a.previousItem, QStringLiteral("Usage"), a.newOrdinal);

    const QString stockType = TextOf(rs.value(QStringLiteral("UseLSIDType")));
    const QString letter = stockType.left(1);
    const std::int32_t animal = WholeOf(rs.value(QStringLiteral("UseLSID")));
    const QString itemType = TextOf(usage[UsageElement::UseDSIDType]);
    if (letter == QLatin1String("B") || letter == QLatin1String("S")) {
        // contains() is true for an empty text, so without the isEmpty() test an item with no
        // letter would pass both letter lists below. The type is that of the amended array, while
        // the letter is that of the previous item.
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
        // A planned row is placed in time by its estimate, since its actual date may be the absent
        // one.
        const vb::Variant date = rs.value(status == kPlannedLimit ? QStringLiteral("UseDateEst") : QStringLiteral("UseDate"));
        ReviseUsageInWindow(WholeOf(rs.value(QStringLiteral("UseID"))), animal, WholeOf(rs.value(QStringLiteral("UseDSID"))),
                            DateOf(date), status);
    }
    // Both taking letter V away and bringing it in count, as does an amendment that stays on such
    // an item.
    if (!options.noWeightCalc && (a.previousLetter == QLatin1String("V") ||
                                  (v.itemChanged && v.item.fixed == QLatin1String("V"))))
        handling.CalculateAnimalWeights(animal, letter);
}

void amendInPlace(const Amendment &a, UsageRecordArray &usage, dao::Recordset &rs, const UsageAmendOptions &options,
                  veyanimals::CAniHandling &handling)
{
    // A split needs an array that carries estimates and a status of 3; forceActualised keeps the
    // row whole.
    if (usage.reaches(UsageElement::UseDateEst) && workingStatus(a, usage) == kActualWithPlan &&
        !options.forceActualised)
        splitWhenDatesMove(a, usage, rs);
    // Asked anew because a split has just turned status 3 into 2.
    const int status = workingStatus(a, usage);
    // The valuation also alters the array, UseLSIDType among others, so it has to run before the
    // row is written.
    const Valuation v = valueRow(a, usage, status);
    writeRow(rs, usage, v, status);
    runFollowUps(a, usage, v, rs, options, handling);
}

void amendAsNewRow(UsageRecordArray &usage, dao::Recordset &rs)
{
    // The delete comes first, while the recordset still stands on the old row. Both steps run in
    // the caller's transaction, so a failed create brings the old row back. The array is passed
    // along only when it holds the full set of estimates.
    DeleteSimpleUsageRecord(rs, UsageDeleteOptions{}, usage.reaches(UsageElement::UseSizeEst) ? &usage : nullptr);
    if (usage.reaches(UsageElement::UseDateEst) && WholeOf(usage[UsageElement::UseStatus]) == kActualWithPlan)
        clearEstimates(usage);
    std::int32_t newId = 0;
    CreateSimpleUsageRecord(usage, UsageWriteOptions{}, newId);
}

// A calving moved to another day takes the calves born on the old day with it.
void moveOffspring(const Amendment &a, const UsageRecordArray &usage, const UsageAmendOptions &options)
{
    // With the item unchanged, the previous letter is also the present one, so both tests together
    // mean that the row was a calving and still is.
    if (WholeOf(usage[UsageElement::UseDSID]) != a.previousItem || a.previousLetter != QLatin1String("B"))
        return;
    const vb::Date newDate{DayOf(vb::CDate(usage[UsageElement::UseDate]))};
    if (DayOf(newDate) == DayOf(a.oldDate))
        return;
    vb::Dictionary<> offspring;
    // Asked with the old date, as the calves are still stored under it. A False answer skips the
    // loop below.
    if (!pf().AmendBirthDate(WholeOf(usage[UsageElement::UseLSID]), a.oldDate, QStringLiteral("B"), &offspring,
                             options.quiet, options.geneticDam))
        return;
    for (const auto &entry : offspring) {
        const std::int32_t calf = vb::CLng(entry.key);
        pf().AmendLivestockDoB(calf, newDate);
        // Each key is a calf and its item the calf's birth movement. With 0 or below there is no
        // movement to load, and the changed birth date is all that is needed.
        const std::int32_t birthMove = WholeOf(entry.item);
        if (birthMove <= 0)
            continue;
        dao::Recordset movement;
        LoadMovementRecord(movement, birthMove, QString());
        MovementAmendment moved;
        // The dam's own row is what this amendment is already changing, so the calf's movement is
        // amended with skipDam set.
        moved.skipDam = true;
        moved.quiet = options.quiet;
        bool weighingMoved = false;
        AmendMovementRecord(movement, calf, newDate, moved, weighingMoved);
    }
}

} // namespace

UsageAmendOptions ImportEventAmendOptions(bool forceActualised)
{
    // Stock revaluation and the moving of calves have no switch here, so they still run with these
    // options.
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
        // Both helper classes are loaded before the transaction opens, so a failed load leaves
        // nothing to undo.
        auto handling = app::LoadDLLClassAs<veyanimals::CAniHandling>(QStringLiteral("VeyAnimals.dll"),
                                                                      QStringLiteral("CAniHandling"));
        auto functions = app::LoadDLLClassAs<veyanimals::CAniFunctions>(QStringLiteral("VeyAnimals.dll"),
                                                                        QStringLiteral("CAniFunctions"));
        bool anotherYear = false;
        // Has to run before the first write, since the old item, dates and letter are taken from
        // the row as it stands.
        const Amendment a = readAmendment(rsUsage, usage, anotherYear);
        // Kept for the failure path, where the recordset may no longer stand on its row.
        const vb::Variant useId = a.stored[UsageElement::UseID];
        dao::Transaction together(*objects.g->DBDll);
        try {
            if (anotherYear)
                amendAsNewRow(usage, rsUsage);
            else
                amendInPlace(a, usage, rsUsage, options, *handling);
            // Runs after either path, as it needs only the array and the old values, not the
            // recordset.
            moveOffspring(a, usage, options);
            // The letter is that of the previous item, so a calving changed into something else
            // also updates the recordings.
            if (TextOf(usage[UsageElement::UseLSIDType]).startsWith(QLatin1Char('B')) &&
                a.previousLetter == QLatin1String("B") && !options.noRecordingsUpdate)
                functions->UpdateRecordings(WholeOf(usage[UsageElement::UseLSID]));
            together.commit();
        } catch (...) {
            // The rollback comes first so that the row with the old id is there again when the
            // position is restored, even after the delete-and-create path. The error then goes on
            // to the caller.
            together.rollback();
            RestoreUsagePosition(rsUsage, useId);
            throw;
        }
    } catch (const vb::VbError &error) {
        // Number and description stay the same and the routine's name is put before the source, so
        // source X becomes AmendSimpleUsageRecord|X. Other exception types pass through unchanged.
        throw vb::VbError(error.number(), QStringLiteral("AmendSimpleUsageRecord|") + error.source(), error.description());
    }
}

} // namespace herd
