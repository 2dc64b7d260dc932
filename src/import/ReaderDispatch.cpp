// The reader of the mode: the settings the outside reader receives, the read, and what is
// taken back afterwards.
#include "import/CImportFile.h"

#include "appcore/Messages.h"
#include "import/ImportModes.h"
#include "import/ImportRunData.h"
#include "veyshared/Declarations.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"

namespace import {

namespace {

// Must agree with the cases of ReadFile that call on the handling object: a mode added there but
// not here would reach its reader with only the type and tag set. The modes read by the program's
// own stages give false, as those stages take their arguments from the importer and the run.
bool readByLinksLibrary(std::int32_t mode)
{
    switch (mode) {
    case kModeJVR: case kModeWestfalia: case kModeBCMS: case kModeNIHerdList: case kModeUniform:
    case kModeInterherd: case kModeATL: case kModeDairyMaster: case kModeBreedPlan: case kModeLely:
    case kModeResults: case kModeCTS:
    case kModeZarvo: case kModeFabdec: case kModeENG: case kModeCrystal: case kModeDelpro:
    case kModeTruTest3000: case kModeDigistar: case kModeFullwoodYield: case kModeIceRobotics:
    case kModeAgrinet:
        return true;
    default:
        return false;
    }
}

} // namespace

// Hands settings over in three steps: type and tag for every mode, the deadstock as well for the
// mobile modes, and the full set for modes read by the links library. It has to come before
// ReadFile, whose calls pass little more than the run's result lists and counters.
void CImportFile::HandReaderSettings(ImportRunData &run)
{
    veylinks::CImportFileHandling &h = *m_cImportHandling;
    h.ImportType = m_lngImportType;
    h.ImportTag = m_strImportTag;
    // A range test on the mode numbers: whatever mode is numbered between these two counts as
    // mobile, so a new number in that range is caught too.
    if (m_lngImportType >= kModeMobileBovine && m_lngImportType <= kModeMobileField) {
        h.Deadstock = m_cDeadstock.get();
        return;
    }
    if (!readByLinksLibrary(m_lngImportType))
        return;
    h.AdvancedAnimalMatching = AdvancedAnimalMatching;
    // Here and below the handling object gets plain pointers, to this importer as well. Ownership
    // stays with the importer, so they hold only as long as it and its lists live.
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
    // Only whether a progress display exists is passed on, not the display itself.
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

// False means the file was refused, and run.result is then false too. What a stage returns is
// looked at for ICBF alone; the other stages report a failure by raising it or through the run
// data. Cases ending in Unavailable have no break: they rely on that call not returning, as
// control would otherwise run into the next case.
bool CImportFile::ReadFile(ImportRunData &run)
{
    veylinks::CImportFileHandling &h = *m_cImportHandling;
    switch (m_lngImportType) {
    case kModeQuarnel1: case kModeQuarnel2:
        RunStage(QStringLiteral("ImportQuarnelData"), run);
        break;
    case kModeJVR:
        h.ImportJVRData(run.bulkTankId, run.jvrRejects, run.notedLines, run.counter);
        // The reader reports a refusal through this text rather than a return value; an empty text
        // means the file was read.
        if (!h.ReadRefusal.isEmpty()) {
            // Shown whether messages are suppressed or not, as the file check's refusal is.
            app::AppMsgBox(h.ReadRefusal, vey::mb::Exclamation, vey::program().g->g_strProgName);
            run.result = false;
            return false;
        }
        break;
    case kModeWestfalia:
        // Both dictionaries are optional values. They are made only where absent, so contents
        // already there survive.
        if (!run.dicStageOne)
            run.dicStageOne.emplace();
        if (!run.dicStageTwo)
            run.dicStageTwo.emplace();
        h.Unavailable(QStringLiteral("ImportWestfaliaData"));
    case kModeBCMS: case kModeNIHerdList: case kModeCTS: case kModeZarvo:
        h.Unavailable(QStringLiteral("ImportCTSData"));
    case kModeUniform:
        h.Unavailable(QStringLiteral("ImportEDIDAPData"));
    case kModeInterherd: {
        bool valid = false;
        // The file is checked first, so an invalid one ends as a refusal before the reader is
        // called on.
        ValidInterherdFile(run.readerSection, valid);
        if (!valid) {
            run.result = false;
            return false;
        }
        h.Unavailable(QStringLiteral("ImportInterherdData"));
    }
    case kModeEventsCSV:
        RunStage(QStringLiteral("ImportEventsCSVData"), run);
        // Follows the read and does nothing unless the run has new animals.
        BirthRecordSettings(run);
        break;
    case kModeEventsFromTreatments:
        RunStage(QStringLiteral("ImportEventsFromTreatments"), run);
        break;
    case kModeATL:
        h.Unavailable(QStringLiteral("ImportATLData"));
    case kModeDairyMaster:
        h.Unavailable(QStringLiteral("ImportDairyMasterData"));
    case kModeBreedPlan:
        h.Unavailable(QStringLiteral("ImportBreedPlanData"));
    case kModeLely: case kModeCrystal: case kModeIceRobotics: case kModeAgrinet:
        h.Unavailable(QStringLiteral("ImportLelyData"));
    case kModeICBF:
        if (!RunStage(QStringLiteral("ImportICBFData"), run)) {
            RefuseFile(run, QStringLiteral("The selected ICBF file is invalid for this import."));
            run.result = false;
            return false;
        }
        break;
    case kModeGenericList:
        RunStage(QStringLiteral("ImportGenericData"), run);
        break;
    case kModeResults:
        h.Unavailable(QStringLiteral("ImportResultsData"));
    case kModeFabdec:
        h.Unavailable(QStringLiteral("ImportFabdecData"));
    case kModeGrassroots:
        RunStage(QStringLiteral("ReadBreedPlanData"), run);
        break;
    case kModeGallagherSmartTSI: case kModeIconixSeries:
        // The stage expects the dictionary of last weighings to exist; one already filled is kept.
        if (!run.lastWeighing)
            run.lastWeighing.emplace();
        RunStage(m_lngImportType == kModeGallagherSmartTSI ? QStringLiteral("ImportGallagherSmartTSIData")
                                       : QStringLiteral("ImportIconixSeriesData"),
                 run);
        break;
    case kModeTagBucket:
        RunStage(QStringLiteral("ImportTagBucketData"), run);
        break;
    case kModeENG:
        h.Unavailable(QStringLiteral("ImportENGData"));
    case kModeDelpro:
        h.Unavailable(QStringLiteral("ImportDelproData"));
    case kModeTruTest3000:
        if (!run.lastWeighing)
            run.lastWeighing.emplace();
        // ThisDate is not among the settings of HandReaderSettings, so it is handed over here.
        h.ThisDate = ThisDate;
        h.Unavailable(QStringLiteral("ImportTruTest3000Data"));
    case kModeDigistar:
        h.Unavailable(QStringLiteral("ImportDigistarData"));
    case kModeFullwoodYield:
        h.Unavailable(QStringLiteral("ImportFullwoodYieldData"));
    // A mode without a case reads nothing here and still counts as success.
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
    // Cleared first, so that only a Yes to the second question below can turn it on.
    CreateDamFromCalved = false;
    // Where no question may be put, offspring without a dam are excluded and no dams are created.
    if (!g.g_blnVeyroOfficeUser || SuppressMessages) {
        ExcludeCalvedNoDam = true;
        return;
    }
    // In Visual Basic's message box flags 292 is 4 + 32 + 256: Yes and No buttons, the question
    // icon and the second button, No, as default. 6 is the answer Yes.
    constexpr long kYesNoQuestion = 292, kYes = 6;
    if (app::AppMsgBox(QStringLiteral("Do you wish to exclude any offspring with no Dam from birth records?"),
                       kYesNoQuestion, g.g_strProgName) == kYes)
        ExcludeCalvedNoDam = true;
    // The enterprise is tested first, so for one not starting with S the question is never shown.
    if (Enterprise.left(1) == QLatin1String("S") &&
        app::AppMsgBox(QStringLiteral("Do you wish to create any Dam not in the data from the birth records?"),
                       kYesNoQuestion, g.g_strProgName) == kYes)
        CreateDamFromCalved = true;
}

} // namespace import
