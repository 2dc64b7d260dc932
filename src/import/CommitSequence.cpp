// The commit sequence of an import run: the CONTROL lock, one transaction, the checks, the commit
// stages gated by mode and load options, the dataset-wide follow-ups, the commit.
#include "import/ImportModes.h"
#include "import/ProgramStages.h"

#include "appcore/DLLFunctions.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "herd/HerdParameters.h"
#include "import/ImportRunData.h"
#include "vb/VbError.h"
#include "veyanimals/CAniHandling.h"
#include "veyanimals/HerdHelpers.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramAccess.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"


namespace import {

namespace {

using vey::access::g;
using vey::access::pf;
using vey::access::db;


bool anyLoadOption(const CImportFile &importer)
{
    return importer.RecordingsLoad() || importer.TreatmentsLoad() || importer.JohnesLoad() || importer.WeightsLoad();
}

// The gates of the stages; each reads the load options afresh.
bool livestockGate(const CImportFile &importer, const ImportRunData &run)
{
    const std::int32_t mode = importer.ImportType();
    const bool full = !anyLoadOption(importer) || (mode == kModeWestfalia && importer.TreatmentsLoad());
    return full && mode != kModeEventsFromTreatments && (mode != kModeEventsCSV || run.blnNewAnimals);
}

bool eventsGate(const CImportFile &importer)
{
    const std::int32_t mode = importer.ImportType();
    return !importer.JohnesLoad() && mode != kModeBreedPlan && mode != kModeGrassroots &&
           (!importer.RecordingsLoad() || mode == kModeLely);
}

bool recordingsGate(const CImportFile &importer)
{
    return !importer.WeightsLoad() && !importer.TreatmentsLoad() &&
           !modeIn(importer.ImportType(), {kModeEventsCSV, kModeEventsFromTreatments, kModeBreedPlan, kModeGrassroots});
}

bool stockTypeFlagIsFalse(const QString &enterprise)
{
    const vb::Variant flag = pf().GetSTField(enterprise, QStringLiteral("STBNoFlag"));
    return !flag.isNull() && !flag.toBool();
}

// The stock type's flag and herd minimum: full loads only, never the events CSV.
void stockTypeFlag(const CImportFile &importer)
{
    if (anyLoadOption(importer) || importer.ImportType() == kModeEventsCSV)
        return;
    if (modeIn(importer.ImportType(), {kModeQuarnel1, kModeQuarnel2, kModeJVR, kModeWestfalia, kModeUniform, kModeInterherd,
                                       kModeATL, kModeDairyMaster, kModeLely, kModeICBF, kModeFabdec, kModeCrystal,
                                       kModeIceRobotics, kModeAgrinet}))
        db().execute(QStringLiteral("UPDATE StockTypes SET STBNoFlag = 0 WHERE STType = ?"), {importer.Enterprise});
    if (importer.Enterprise.size() >= 2 && stockTypeFlagIsFalse(importer.Enterprise))
        herd::SetHerdMinimumForValidRecord(importer.Enterprise);
}

void recordingsRecalculation(const CImportFile &importer)
{
    const QString &enterprise = importer.Enterprise;
    if (!enterprise.startsWith(QLatin1Char('B')))
        return;
    if (!importer.RecordingsLoad() && !importer.Commit().calvingImported)
        return;
    if (enterprise.size() != 1 && !stockTypeFlagIsFalse(enterprise))
        return;
    app::LoadDLLClassAs<veyanimals::CAniFunctions>(QStringLiteral("VeyAnimals.dll"), QStringLiteral("CAniFunctions"))
        ->UpdateRecordings(0);
}

void requeryControl()
{
    if (g().g_rsControl && g().g_rsControl->isOpen())
        g().g_rsControl->requery();
}

// The home farm's comment: herd prefix first, recording number second, later fields kept.
QString homeFarmComment(const vb::Variant &stored, const QString &prefix, const QString &number)
{
    const QString comment = stored.isNull() ? QString() : stored.toString();
    if (!comment.contains(QLatin1Char('|')))
        return prefix + QLatin1Char('|') + number;
    QStringList fields = comment.split(QLatin1Char('|'));
    if (!prefix.isEmpty())
        fields[0] = prefix;
    if (!number.isEmpty())
        fields[1] = number;
    return fields.join(QLatin1Char('|'));
}

void recordingOrganisationAndHomeFarm(const CImportFile &importer)
{
    const CHerdDetails &herd = importer.HerdDetails();
    if (!herd.RecordingOrganisation.isEmpty()) {
        const std::int32_t mro = pf().GetMROFromName(herd.RecordingOrganisation);
        if (mro != 0) {
            db().execute(QStringLiteral("UPDATE CONTROL SET CFDefMRO = ?"), {mro});
            requeryControl();
        }
    }
    const QString prefix = herd.HerdPrefix.trimmed();
    const QString number = herd.RecordingNumber.trimmed();
    if (prefix.isEmpty() && number.isEmpty())
        return;
    dao::Recordset home = db().openRecordset(
        QStringLiteral("SELECT NAID, NAComment FROM Customers WHERE JETLIKE(NARecType, '*^*') ORDER BY NAID"),
        dao::RecordsetType::Snapshot);
    if (home.eof())
        return;
    db().execute(QStringLiteral("UPDATE Customers SET NAComment = ? WHERE NAID = ?"),
                 {homeFarmComment(home.value(QStringLiteral("NAComment")), prefix, number),
                  home.value(QStringLiteral("NAID"))});
    home.close();
}

void gatherFertility(const CImportFile &importer, ImportRunData &run)
{
    if (!run.aniHandling)
        run.aniHandling = app::LoadDLLClassAs<veyanimals::CAniHandling>(QStringLiteral("VeyAnimals.dll"),
                                                                         QStringLiteral("CAniHandling"));
    const bool sheep = importer.Enterprise.left(1).toUpper() == QLatin1String("S");
    run.aniHandling->GatherFertilityData(vb::Variant(), 0, sheep ? QStringLiteral("S") : QString());
}

// A Merge holds the herd's stored events and calvings for its checks alone (the matching looks
// for the file's events among them); the stages that write read no more of a herd animal than its
// id, so that a large herd's events go before the commit fills the dataset's cache. Other modes
// may share a herd animal with the file's animals, whose records are still to be written.
void releaseHerdEvents(const CImportFile &importer)
{
    if (importer.ImportType() != kModeEventsCSV || !importer.ExistingAnimals())
        return;
    for (veyanimals::CLivestock &animal : importer.ExistingAnimals()->Animals) {
        animal.Usages.Usages = {};
        animal.Calvings.Usages = {};
    }
}

// Steps 4 to 21: everything inside the transaction. False when a check or the user ended the run
// (it has taken its path); errors leave as they are.
bool committedStages(CImportFile &importer, ImportRunData &run)
{
    const std::int32_t mode = importer.ImportType();
    importer.Commit().weightsChanged = false;
    if (!run.transactionBegun) {
        db().beginTrans();
        run.transactionBegun = true;
    }
    if (!run.lastEventDates)
        run.lastEventDates.emplace();
    if (!run.lastWeighing)
        run.lastWeighing.emplace();
    if (!run.dicStageTwo)
        run.dicStageTwo.emplace();
    if (!run.dicStageOne)
        run.dicStageOne.emplace();
    if (!importer.RunStage(QStringLiteral("PreImportChecks"), run)) {
        run.result = false;
        importer.RollbackPath(run);
        return false;
    }
    if (isWeighScaleMode(mode) && !importer.RunStage(QStringLiteral("ShowRejectWarnReport"), run)) {
        importer.DataLoadFailed = true;
        importer.RollbackPath(run);
        return false;
    }
    if (!importer.CheckUniqueIDMatch()) {
        importer.RollbackPath(run);
        return false;
    }

    releaseHerdEvents(importer);
    g().g_NoFertility = true;
    if (livestockGate(importer, run)) {
        run.dicNotCreated.clear();
        importer.RunStage(QStringLiteral("CreateLivestockRecords"), run);
        run.dicNotCreated.clear();
        if (mode != kModeMobileField)
            importer.RunStage(QStringLiteral("CreateGenealogyRecords"), run);
    }
    if (eventsGate(importer))
        importer.RunStage(QStringLiteral("CreateEvents"), run);
    if (mode == kModeMobileField) {
        // Nothing below gathers the fertility data in this mode, so the flag is cleared here.
        g().g_NoFertility = false;
    } else {
        if (mode == kModeResults)
            importer.RunStage(QStringLiteral("CreateJohnesResults"), run);
        g().g_NoFertility = false;
        gatherFertility(importer, run);
        if (importer.Commit().weightsChanged)
            herd::LoadBovineWeights(importer.Enterprise);
        if (recordingsGate(importer))
            importer.RunStage(QStringLiteral("CreateRecordings"), run);
        stockTypeFlag(importer);
        recordingsRecalculation(importer);
        recordingOrganisationAndHomeFarm(importer);
    }
    importer.RunStage(QStringLiteral("UpdateSireStockItems"), run);
    while (db().transactionDepth() > run.transactionDepthAtStart)
        db().commitTrans();
    // What the run changed before the lock (the home-country fix) is committed with the rest.
    run.transactionBegun = false;
    run.previousCountry.reset();
    if (run.lngTotRecordings > 0)
        g().g_rsRecordingsByEnterprise.reset();
    return true;
}

} // namespace

bool CommitSequence(CImportFile &importer, ImportRunData &run)
{
    const std::int32_t mode = importer.ImportType();
    if (mode == kModeTagBucket) {
        importer.ReleasePath(run);
        return false;
    }
    // A refused lock is a failed run: nothing is written and nothing is reported.
    if (!pf().LockControl(QStringLiteral("Livestock File Import"), QString())) {
        run.result = false;
        importer.ReleasePath(run);
        return false;
    }
    if (modeIn(mode, {kModeMobile31, kModeMobile32, kModeMobile33, kModeEmployeeHours}))
        pf().UnlockControl();
    if (modeIn(mode, {kModeMobile31, kModeMobile32, kModeMobile33, kModeDigistar, kModeEmployeeHours}))
        return true;

    const bool noFertility = g().g_NoFertility;
    const bool vetActionRequired = g().g_bRunUpdateVetActionRequired;
    try {
        if (!committedStages(importer, run))
            return false;
    } catch (...) {
        // Nothing of the failed run stays, the lock is free and the program's flags are as they were.
        g().g_NoFertility = noFertility;
        g().g_bRunUpdateVetActionRequired = vetActionRequired;
        // The error that ended the run is the one passed on, whatever the rollback meets.
        try {
            if (g().DBDll && g().DBDll->isOpen())
                while (db().transactionDepth() > run.transactionDepthAtStart)
                    db().rollback();
        } catch (...) {
        }
        run.transactionBegun = false;
        pf().UnlockControl();
        throw;
    }
    // Mode 40's feed records follow under the lock; every other mode's reports come after its release.
    if (mode != kModeDigistar)
        pf().UnlockControl();
    return true;
}

} // namespace import
