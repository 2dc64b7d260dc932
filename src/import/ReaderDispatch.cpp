// The reader of the mode: the settings the outside reader receives, the read, and what is
// taken back afterwards.
#include "import/CImportFile.h"

#include "appcore/Messages.h"
#include "import/ImportRunData.h"
#include "veyshared/Declarations.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"

namespace import {

namespace {

bool readByLinksLibrary(std::int32_t mode)
{
    switch (mode) {
    case 3: case 4: case 5: case 6: case 8: case 9: case 12: case 13: case 14: case 15: case 18: case 21:
    case 22: case 23: case 36: case 37: case 38: case 39: case 40: case 41: case 43: case 44:
        return true;
    default:
        return false;
    }
}

} // namespace

void CImportFile::HandReaderSettings(ImportRunData &run)
{
    veylinks::CImportFileHandling &h = *m_cImportHandling;
    h.ImportType = m_lngImportType;
    h.ImportTag = m_strImportTag;
    if (m_lngImportType >= 28 && m_lngImportType <= 30) {
        h.Deadstock = m_cDeadstock.get();
        return;
    }
    if (!readByLinksLibrary(m_lngImportType))
        return;
    h.AdvancedAnimalMatching = AdvancedAnimalMatching;
    h.Deadstock = m_cDeadstock.get();
    h.Enterprise = Enterprise;
    h.ErrorLogDirectory = ErrorLogDirectory;
    h.ExcludeDeadSold = ExcludeDeadSold;
    h.ExcludeDOBFrom = ExcludeDOBFrom;
    h.ExistingAnimals = m_cExistingAnimals.get();
    h.HerdDetails = &m_cHerdDetails;
    h.importAnimals = m_cImportAnimals.get();
    h.ImportData = ImportData;
    h.ImportFile = m_importFile;
    h.ImportFileClass = this;
    h.LinkEID2 = bLinkEID2;
    h.MilkRecordingDate = MilkRecordingDate;
    h.ParlourLinksLoad = ParlourLinksLoad;
    h.ReadMax = m_lngSection;
    h.RecordingsLoad = RecordingsLoad();
    h.RecordingsPerDay = RecordingsPerDay;
    h.ShowProgress = m_cShowProgress != nullptr;
    h.SuppressMessages = SuppressMessages;
    h.ThisOperator = ThisOperator;
    h.UseAverageRecording = UseAverageRecording;
    h.BulkTanks = m_cBulkTankAnimals.get();
    h.LastJohnesDate = LastJohnesDate;
    h.MilkRecordingsFrom = MilkRecordingsFrom;
    h.MilkRecordingsTo = MilkRecordingsTo;
    h.TreatmentsLoad = TreatmentsLoad();
    h.LWRSmJohnesLoad = LWRSmJohnesLoad();
    (void)run;
}

bool CImportFile::ReadFile(ImportRunData &run)
{
    veylinks::CImportFileHandling &h = *m_cImportHandling;
    switch (m_lngImportType) {
    case 1: case 2:
        RunStage(QStringLiteral("ImportQuarnelData"), run);
        break;
    case 3:
        h.ImportJVRData(run.bulkTankId, run.jvrRejects, run.counter);
        break;
    case 4:
        if (!run.dicStageOne)
            run.dicStageOne.emplace();
        if (!run.dicStageTwo)
            run.dicStageTwo.emplace();
        h.Unavailable(QStringLiteral("ImportWestfaliaData"));
    case 5: case 6: case 21: case 22:
        h.Unavailable(QStringLiteral("ImportCTSData"));
    case 8:
        h.Unavailable(QStringLiteral("ImportEDIDAPData"));
    case 9: {
        bool valid = false;
        ValidInterherdFile(run.readerSection, valid);
        if (!valid) {
            run.result = false;
            return false;
        }
        h.Unavailable(QStringLiteral("ImportInterherdData"));
    }
    case 10:
        RunStage(QStringLiteral("ImportEventsCSVData"), run);
        BirthRecordSettings(run);
        break;
    case 11:
        RunStage(QStringLiteral("ImportEventsFromTreatments"), run);
        break;
    case 12:
        h.Unavailable(QStringLiteral("ImportATLData"));
    case 13:
        h.Unavailable(QStringLiteral("ImportDairyMasterData"));
    case 14:
        h.Unavailable(QStringLiteral("ImportBreedPlanData"));
    case 15: case 37: case 43: case 44:
        h.Unavailable(QStringLiteral("ImportLelyData"));
    case 16:
        RunStage(QStringLiteral("ImportICBFData"), run);
        break;
    case 17:
        RunStage(QStringLiteral("ImportGenericData"), run);
        break;
    case 18:
        h.Unavailable(QStringLiteral("ImportResultsData"));
    case 23:
        h.Unavailable(QStringLiteral("ImportFabdecData"));
    case 24:
        RunStage(QStringLiteral("ReadBreedPlanData"), run);
        break;
    case 25: case 27:
        if (!run.lastWeighing)
            run.lastWeighing.emplace();
        RunStage(m_lngImportType == 25 ? QStringLiteral("ImportGallagherSmartTSIData")
                                       : QStringLiteral("ImportIconixSeriesData"),
                 run);
        break;
    case 26:
        RunStage(QStringLiteral("ImportTagBucketData"), run);
        break;
    case 36:
        h.Unavailable(QStringLiteral("ImportENGData"));
    case 38:
        h.Unavailable(QStringLiteral("ImportDelproData"));
    case 39:
        if (!run.lastWeighing)
            run.lastWeighing.emplace();
        h.ThisDate = ThisDate;
        h.Unavailable(QStringLiteral("ImportTruTest3000Data"));
    case 40:
        h.Unavailable(QStringLiteral("ImportDigistarData"));
    case 41:
        h.Unavailable(QStringLiteral("ImportFullwoodYieldData"));
    default:
        break;
    }
    return true;
}

void CImportFile::BirthRecordSettings(ImportRunData &run)
{
    if (!run.blnNewAnimals)
        return;
    const vey::Declarations &g = *vey::program().g;
    CreateDamFromCalved = false;
    if (!g.g_blnVeyroOfficeUser || SuppressMessages) {
        ExcludeCalvedNoDam = true;
        return;
    }
    constexpr long kYesNoQuestion = 292, kYes = 6;
    if (app::AppMsgBox(QStringLiteral("Do you wish to exclude any offspring with no Dam from birth records?"),
                       kYesNoQuestion, g.g_strProgName) == kYes)
        ExcludeCalvedNoDam = true;
    if (Enterprise.left(1) == QLatin1String("S") &&
        app::AppMsgBox(QStringLiteral("Do you wish to create any Dam not in the data from the birth records?"),
                       kYesNoQuestion, g.g_strProgName) == kYes)
        CreateDamFromCalved = true;
}

} // namespace import
