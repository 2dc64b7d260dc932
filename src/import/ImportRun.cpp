// The import run: set-up, the order of its stages, and the paths by which it ends.
#include "import/CImportFile.h"

#include "appcore/DLLFunctions.h"
#include "dao/Database.h"
#include "dao/PlainFiles.h"
#include "dao/Shortcuts.h"
#include "herd/AnimalLookup.h"
#include "herd/ReferenceCodes.h"
#include "import/ImportModes.h"
#include "import/ImportRunData.h"
#include "vb/VbError.h"
#include "veyanimals/CAniHandling.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <QDir>
#include <optional>
#include <sys/stat.h>

namespace import {

namespace {

dao::Database &dataset()
{
    return vey::programDataset(QStringLiteral("ImportFileData"));
}

// The LSIDNo of the reference animal that carries the tag, found as the herd's ear-tag lookup
// finds it: an exact match first, else a tag that holds it. 0 when none or several carry it.
std::int32_t referenceAnimal(const QString &earTag)
{
    std::int32_t id = 0;
    QString status, realSex, stockType;
    if (!herd::GetLSIDNoDetail(earTag, id, status, realSex, stockType)) {
        herd::EarTagSearch contains;
        contains.exactMatch = false;
        herd::GetLSIDNoDetail(earTag, id, status, realSex, stockType, contains);
    }
    return id;
}

} // namespace

bool CImportFile::ImportFileData(bool blnParameterOne, bool &bImportQuit, const QMap<QString, vb::Variant> *dicParameterOne,
                                 std::int32_t lYQLoadSpeedDflt, QString &, bool bMaintainZeroOperator)
{
    if (!m_cImportAnimals)
        throw vb::VbError(vb::err::ObjectNotSet, QStringLiteral("ImportFileData"),
                          QStringLiteral("Object variable or With block variable not set"));
    ImportRunData run;
    run.blnParameterOne = blnParameterOne;
    run.bImportQuit = &bImportQuit;
    run.dicParameterOne = dicParameterOne;
    run.lYQLoadSpeedDflt = lYQLoadSpeedDflt;
    m_blnMaintainZeroOperator = bMaintainZeroOperator;
    const bool lockHeldBefore = vey::program().pf && vey::program().pf->HoldsControlLock();
    // The run reads the herd it adds to and writes all its records in one transaction: the room
    // for their pages lasts until the run ends, its transaction committed or rolled back.
    std::optional<dao::WritePageCache> writeCache;
    if (vey::program().g && vey::program().g->DBDll && vey::program().g->DBDll->isOpen())
        writeCache.emplace(dataset());
    try {
        SetUp(run);
        const bool runsWithoutFile = m_lngImportType == kModeEventsFromTreatments ||
                                     (m_lngImportType == kModeResults && LWRSmJohnesLoad());
        if (m_importFile.isEmpty() && ImportData.isEmpty() && !runsWithoutFile)
            return run.result;
        // An empty name names no file (no search of the current folder).
        struct stat standing {};
        if (!runsWithoutFile && (!dao::ChosenStatus(m_importFile, standing) || !S_ISREG(standing.st_mode))) {
            ReleasePath(run);
            return run.result;
        }
        // A file its check refuses is a failure of the run, whatever the mode.
        switch (ValidateFile(run)) {
        case CheckEnd::EndPath:
            return run.result = false;
        case CheckEnd::ReleasePath:
            ReleasePath(run);
            return run.result = false;
        case CheckEnd::GoOn:
            break;
        }
        if (!modeIn(m_lngImportType, {kModeTagBucket, kModeDigistar})) {
            InitialisingData(run);
            LoadExistingRecords(run);
            LoadExistingAnimals(run);
            LoadReferenceData(run);
            // The events file of a Merge takes much memory to read and its read touches no dataset:
            // the pages the herd's read left cached make room for it.
            if (m_lngImportType == kModeEventsCSV)
                dataset().releaseCachedPages();
        }
        HandReaderSettings(run);
        if (!ReadFile(run) || m_lngImportType == kModeTagBucket) {
            ReleasePath(run);
            return run.result;
        }
        if (!RunStage(QStringLiteral("CommitSequence"), run))
            return run.result; // the commit sequence ended the run by its own path
        if (m_lngImportType == kModeDigistar)
            RunStage(QStringLiteral("CreateFeedRecords"), run);
        RunStage(QStringLiteral("EndOfRunReport"), run);
        ReleasePath(run);
        return run.result;
    } catch (...) {
        // Nothing of a failed run stays: its transaction is rolled back, a lock it took is
        // released and the program's country is what it was. Every step runs whatever the one
        // before it did, and the error that ended the run is the one the caller hears (a dataset
        // that cannot even roll back is rolled back by the engine when it is closed).
        try {
            if (vey::program().g && vey::program().g->DBDll && vey::program().g->DBDll->isOpen()) {
                dao::Database &db = *vey::program().g->DBDll;
                while (db.transactionDepth() > run.transactionDepthAtStart)
                    db.rollback();
            }
        } catch (...) {
        }
        if (!lockHeldBefore && vey::program().pf && vey::program().pf->HoldsControlLock())
            vey::program().pf->UnlockControl();
        try {
            RestoreCountry(run);
        } catch (...) {
        }
        throw;
    }
}

void CImportFile::SetUp(ImportRunData &run)
{
    vey::Declarations &g = *vey::program().g;
    run.aniHandling = app::LoadDLLClassAs<veyanimals::CAniHandling>(QStringLiteral("VeyAnimals.dll"),
                                                                     QStringLiteral("CAniHandling"));
    run.transactionDepthAtStart = dataset().transactionDepth();
    RejectedLines.clear();
    NotedLines.clear();
    RejectedLinesLog.clear();
    RejectedLinesLogError.clear();
    m_dtmLastRecordingImported = vb::Date{};
    m_dtmLastJohnesImported = vb::Date{};
    const vb::Variant milkings = dataset().scalar(QStringLiteral("SELECT CFMRecDefault FROM Control"));
    bool ok = false;
    RecordingsPerDay = vey::program().pf->NoNull(milkings).section(QLatin1Char(','), 0, 0).trimmed().toInt(&ok);
    if (!ok)
        throw vb::VbError(vb::err::TypeMismatch, QStringLiteral("ImportFileData"), QStringLiteral("Type mismatch"));
    if (ThisOperator == 0 && !m_blnMaintainZeroOperator) {
        std::int32_t none = 0;
        dao::Recordset operators = herd::OpenOperatorList(QStringLiteral("NAID"), none);
        ThisOperator = operators.eof() ? g.g_lngHomeNAID : operators.value("NAID").toLong();
        operators.close();
    }
    if (!modeIn(m_lngImportType, {kModeMobile31, kModeMobile32, kModeMobile33, kModeDigistar, kModeFullwoodYield,
                                  kModeEmployeeHours})) {
        m_lngRefSireLSID = referenceAnimal(QStringLiteral("UNKNOWN SIRE"));
        m_lngRefDamLSID = referenceAnimal(QStringLiteral("UNKNOWN DAM"));
    }
    *run.bImportQuit = false;
}

void CImportFile::ReleasePath(ImportRunData &run)
{
    // A transaction the run began for an early stage and no commit took over goes back.
    if (run.transactionBegun) {
        dao::Database &db = dataset();
        while (db.transactionDepth() > run.transactionDepthAtStart)
            db.rollback();
        run.transactionBegun = false;
        RestoreCountry(run);
    }
    run.existingUsages.reset();
    run.existingMovements.reset();
    run.lastEventDates.reset();
    run.lastWeighing.reset();
    run.siresByPedNo.clear();
    run.damsByPedNo.clear();
    run.breeds.reset();
    run.dicStageOne.reset();
    run.dicStageTwo.reset();
    m_cImportAnimals.reset();
    m_cExistingAnimals.reset();
    m_cDeadstock.reset();
    m_cHerdRecordings.reset();
    m_cBulkTankAnimals.reset();
    m_cGrazingPolicies.reset();
    m_dicActiveSires.reset();
    run.aniHandling.reset();
    m_cImportHandling.reset();
#if defined(__GLIBC__)
    // The run's herd objects were freed piece by piece: hand their pages back to the system, so
    // that the next run (a Merge after a Load, the Output) does not stand on this one's heap.
    if (dao::shortcutOn("trim"))
        malloc_trim(0);
#endif
}

void CImportFile::RollbackPath(ImportRunData &run)
{
    dao::Database &db = dataset();
    while (db.transactionDepth() > run.transactionDepthAtStart)
        db.rollback();
    run.transactionBegun = false;
    vey::program().pf->UnlockControl();
    RestoreCountry(run);
    ReleasePath(run);
}

bool CImportFile::CheckUniqueIDMatch()
{
    NoUniqueIDMatch = false;
    if (UniqueIDToMatch.trimmed().isEmpty())
        return true;
    QString received;
    m_cImportFunctions.CalculateUniqueID(*m_cImportAnimals, *m_cExistingAnimals, received);
    NoUniqueIDMatch = true;
    if (!received.isEmpty())
        NoUniqueIDMatch = UniqueIDToMatch.left(8).toUpper() != received.toUpper();
    return !NoUniqueIDMatch;
}

} // namespace import
