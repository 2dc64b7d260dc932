// The check of the file for its mode, with the run's first progress section, and the
// "Initialising Data" step that follows it.
#include "import/CImportFile.h"

#include "appcore/Messages.h"
#include "dao/Recordset.h"
#include "import/ImportModes.h"
#include "import/ImportRunData.h"
#include "import/readers/TextFileProblem.h"
#include "import/readers/ValidJVRFile.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <QFileInfo>

namespace import {

namespace {

const QString kValidating = QStringLiteral("Validating File");
const QString kInitialising = QStringLiteral("Initialising Data");
const QString kCrLf = QStringLiteral("\r\n");
const QString kTryAgain = QStringLiteral("Please select another file and try again.");

void showRefusal(const QString &prompt)
{
    app::AppMsgBox(prompt, vey::mb::Information, vey::program().g->g_strProgName);
}

// The name the refusals give the file of a mode whose reader takes text; empty for other modes.
QString textFormatName(std::int32_t mode)
{
    // The names also decide which files are probed: ValidateFile calls textFileProblem only when
    // the name is not empty. Adding a mode here therefore adds that probe ahead of the mode's own
    // check, as well as the wording of its refusal.
    switch (mode) {
    case kModeICBF: return QStringLiteral("ICBF");
    case kModeGenericList: return QStringLiteral("Generic");
    case kModeQuarnel: case kModeQuarnel1: case kModeQuarnel2: return QStringLiteral("Quarnel");
    case kModeGrassroots: return QStringLiteral("Grassroots");
    case kModeGallagherSmartTSI: return QStringLiteral("Gallagher Smart TSI");
    case kModeIconixSeries: return QStringLiteral("Iconix");
    case kModeTagBucket: return QStringLiteral("Tag Bucket");
    default: return QString();
    }
}

// Throws instead of answering a CheckEnd, so the run ends in the catch block of ImportFileData,
// which rolls back and passes the error on to the caller, and no refusal box is shown. Because it
// never returns, the cases below that call it need no break or return after it.
[[noreturn]] void unavailable(const QString &member)
{
    throw vb::VbError(438, QStringLiteral("cImport_Functions"), member + QStringLiteral(" is not available"));
}

} // namespace

// The middle line is the detail that the check stage left in messages[1]. When the stage left
// none, its line break goes too, and the prompt is just the first line followed by the request to
// try again.
void CImportFile::RefuseFile(ImportRunData &run, const QString &firstLine)
{
    const QString &detail = run.messages[1];
    showRefusal(firstLine + kCrLf + (detail.isEmpty() ? QString() : detail + kCrLf) + kTryAgain);
}

// Runs a check that is a single progress step. A false answer means the user has already seen the
// refusal, so the caller only has to end the run. An error thrown by the stage is not turned into
// a refusal; it passes through to ImportFileData.
bool CImportFile::StandardCheck(ImportRunData &run, const QString &check, const QString &firstLine)
{
    m_lngSection = ImportModeOf(m_lngImportType).progressSteps;
    run.counter = 1;
    // The section is opened before the stage runs, so that any progress the check reports falls
    // inside it.
    StartSection(m_lngSection, kValidating);
    if (!RunStage(check, run)) {
        RefuseFile(run, firstLine);
        return false;
    }
    ReaderStep(run.counter, kValidating);
    // The counter moves on only after the step is reported. InitialisingData then finds it above
    // zero and continues this section instead of opening a second one.
    ++run.counter;
    return true;
}

// GoOn lets the run continue to the read. EndPath and ReleasePath both make ImportFileData answer
// false, but only ReleasePath first rolls back a transaction the run began and drops its objects.
// The refusal is shown or stored here, since the caller adds no message of its own.
CImportFile::CheckEnd CImportFile::ValidateFile(ImportRunData &run)
{
    // Zero means that no progress section is open yet. Modes that leave it at zero, such as the
    // JVR extract, get their section opened by InitialisingData.
    run.counter = 0;
    const std::int32_t mode = m_lngImportType;
    const std::int32_t steps = ImportModeOf(mode).progressSteps;
    // Turns the yes or no of StandardCheck into a CheckEnd. With the format "ICBF" the refusal
    // begins "The selected ICBF file is invalid for this import."
    const auto standard = [&](const QString &check, const QString &format) {
        return StandardCheck(run, check, QStringLiteral("The selected ") + format +
                                             QStringLiteral(" file is invalid for this import."))
                   ? CheckEnd::GoOn
                   : CheckEnd::EndPath;
    };
    // A file that is no text the readers read (UTF-16, a program) is refused as such before any
    // reader's check, which would blame its content.
    if (const QString format = textFormatName(mode); !format.isEmpty())
        if (const QString unreadable = readers::textFileProblem(m_importFile); !unreadable.isEmpty()) {
            showRefusal(QStringLiteral("The selected ") + format + QStringLiteral(" file ") + unreadable +
                        QLatin1Char('.') + kCrLf + kTryAgain);
            return CheckEnd::EndPath;
        }
    switch (mode) {
    case kModeJVR:
        // The refusal names the file and says what is wrong with it.
        if (const QString problem = readers::jvrFileProblem(m_importFile); !problem.isEmpty()) {
            showRefusal(QStringLiteral("The selected JVR file ") + QFileInfo(m_importFile).fileName() + QLatin1Char(' ') +
                        problem + QLatin1Char('.') + kCrLf + kTryAgain);
            return CheckEnd::EndPath;
        }
        m_lngSection = steps;
        return CheckEnd::GoOn;
    case kModeWestfalia: case kModeUniform: case kModeInterherd: case kModeLely: case kModeCrystal:
    case kModeIceRobotics: case kModeAgrinet:
        m_lngSection = steps;
        return CheckEnd::GoOn;
    case kModeBCMS: case kModeNIHerdList: case kModeCTS: case kModeZarvo:
        m_lngSection = steps;
        run.counter = 1;
        run.keyByEarTag = true;
        // A reconciliation run accepts the file without the check below. It marks the section "R"
        // and starts with an empty in-memory recordset, replacing one left by an earlier run.
        if (run.blnParameterOne) {
            run.readerSection = QStringLiteral("R");
            m_rsLivestockReconciliation = dao::Recordset::inMemory();
            return CheckEnd::GoOn;
        }
        return ValidCTSFile(Enterprise, run.readerSection) ? CheckEnd::GoOn : CheckEnd::ReleasePath;
    case kModeEventsCSV: {
        // The dairy question is put only for an enterprise code that starts with "B"; for other
        // codes the flag is false without a call to IsBovTypeDairy.
        m_blnDairyEnterprise = Enterprise.left(1) == QLatin1String("B") && vey::program().pf->IsBovTypeDairy(Enterprise);
        m_lngSection = steps;
        run.counter = 1;
        StartSection(m_lngSection, kValidating);
        m_cDeadstock->LoadExistingDeadstock(Enterprise);
        ReaderStep(run.counter, kValidating);
        run.counter = 2;
        NoUniqueIDMatch = false;
        if (!RunStage(QStringLiteral("ValidUsageImportFile"), run)) {
            const QString &detail = run.messages[1];
            // The file is named: a Merge may take several.
            const QString refused = QStringLiteral("The selected 'Events' file ") + QFileInfo(m_importFile).fileName() +
                                    QStringLiteral(" is not valid!");
            // With messages suppressed the refusal replaces whatever SuppressedMessages held, and
            // is written on one line. The trim removes the space that an empty detail would leave
            // at the end.
            if (SuppressMessages)
                SuppressedMessages = (refused + QLatin1Char(' ') + detail).trimmed();
            else
                showRefusal(refused + kCrLf + kCrLf +
                            (detail.isEmpty() ? QString() : detail + kCrLf + kCrLf) + kTryAgain);
            return CheckEnd::EndPath;
        }
        // Once the file has passed, the identifier is emptied, and CheckUniqueIDMatch answers true
        // at once for an empty one. After a refusal this point is not reached, so the caller still
        // finds the flag and the identifier as the check left them.
        NoUniqueIDMatch = false;
        UniqueIDToMatch.clear();
        ReaderStep(run.counter, kValidating);
        run.counter = 3;
        return CheckEnd::GoOn;
    }
    case kModeEventsFromTreatments:
        m_cDeadstock->LoadExistingDeadstock(Enterprise);
        m_lngSection = steps;
        run.counter = 1;
        return CheckEnd::GoOn;
    case kModeATL: case kModeDairyMaster: case kModeBreedPlan: case kModeFabdec: case kModeENG: case kModeDelpro:
        m_lngSection = steps;
        run.counter = 1;
        return CheckEnd::GoOn;
    case kModeICBF:
        return standard(QStringLiteral("ValidICBFFile"), QStringLiteral("ICBF"));
    case kModeGenericList:
        return standard(QStringLiteral("ValidGenericFile"), QStringLiteral("Generic"));
    case kModeDigistar:
        unavailable(QStringLiteral("ValidDigistarFile"));
    case kModeResults:
        m_lngSection = steps;
        run.counter = 1;
        StartSection(m_lngSection, kValidating);
        // Only a Johnes load gets past this point. ImportFileData counts it among the runs that
        // need no file, so m_importFile may be empty here and must not be relied on.
        if (!LWRSmJohnesLoad())
            unavailable(QStringLiteral("ValidResultsFile"));
        ReaderStep(run.counter, kValidating);
        run.counter = 2;
        return CheckEnd::GoOn;
    case kModeQuarnel:
        m_lngSection = steps;
        StartSection(m_lngSection, kValidating);
        ++run.counter; // from 0: the check's own steps are the section's first
        if (!RunStage(QStringLiteral("ValidQuarnelFile"), run)) {
            RefuseFile(run, QStringLiteral("The selected Quarnel file is invalid for this import."));
            return CheckEnd::EndPath;
        }
        ReaderStep(run.counter, kValidating);
        ++run.counter;
        return CheckEnd::GoOn;
    case kModeGrassroots:
        m_lngSection = steps;
        run.counter = 1;
        StartSection(m_lngSection, kValidating);
        if (!RunStage(QStringLiteral("ValidGrassrootsFile"), run)) {
            const QString &detail = run.messages[1];
            // Unlike RefuseFile, this prompt always has a middle line: a general remark about the
            // header stands in when the check gave no detail.
            showRefusal(QStringLiteral("The selected Grassroots file is invalid for this import.") + kCrLf +
                        (detail.isEmpty() ? QStringLiteral("The header is either not present or is missing fields.")
                                          : detail) +
                        kCrLf + kTryAgain);
            return CheckEnd::EndPath;
        }
        ReaderStep(run.counter, kValidating);
        run.counter = 2;
        return CheckEnd::GoOn;
    case kModeGallagherSmartTSI: case kModeIconixSeries: case kModeTruTest3000: {
        m_lngSection = steps;
        run.counter = 1;
        StartSection(m_lngSection, kValidating);
        run.counter = 2;
        // A column dictionary from the caller takes the place of the format check. It is copied
        // into run.columns, where the mode's reader and the reject report look for the columns, so
        // both routes must leave that map filled.
        if (!run.dicParameterOne) {
            const QString check = mode == kModeGallagherSmartTSI ? QStringLiteral("ValidGallagherSmartTSIFile")
                                  : mode == kModeIconixSeries ? QStringLiteral("ValidIconixSeriesFile")
                                               : QStringLiteral("ValidTruTest3000File");
            const QString format = mode == kModeGallagherSmartTSI ? QStringLiteral("Gallagher Smart TSI")
                                   : mode == kModeIconixSeries ? QStringLiteral("Iconix")
                                                : QStringLiteral("TruTest 3000");
            if (!RunStage(check, run)) {
                RefuseFile(run, QStringLiteral("The selected ") + format + QStringLiteral(" file is invalid for this import."));
                return CheckEnd::EndPath;
            }
        } else {
            run.columns = *run.dicParameterOne;
        }
        m_cDeadstock->LoadExistingDeadstock(Enterprise);
        ReaderStep(run.counter, kValidating);
        run.counter = 3;
        // Set only after the file is accepted, so a refused file leaves the object's matching
        // setting as it was.
        AdvancedAnimalMatching = true;
        return CheckEnd::GoOn;
    }
    case kModeTagBucket:
        m_lngSection = steps;
        run.counter = 1;
        StartSection(m_lngSection, kValidating);
        // A refusal here also raises the caller's quit flag, which SetUp had cleared at the start
        // of the run; the other refusals leave it false.
        if (!RunStage(QStringLiteral("ValidTagBucketFile"), run)) {
            RefuseFile(run, QStringLiteral("The selected Tag Bucket file is invalid for this import."));
            *run.bImportQuit = true;
            return CheckEnd::EndPath;
        }
        // ImportFileData skips the initialising and loading steps for this mode and ends the run
        // after the read, so the recordset has to be made here.
        m_rsLivestockReconciliation = dao::Recordset::inMemory();
        ReaderStep(run.counter, kValidating);
        run.counter = 2;
        return CheckEnd::GoOn;
    case kModeFullwoodYield:
        m_lngSection = steps;
        run.counter = 1;
        AdvancedAnimalMatching = true;
        return CheckEnd::GoOn;
    // Modes without a case have no check here. Their counter is still zero, so InitialisingData
    // opens the section.
    default:
        return CheckEnd::GoOn;
    }
}

// Reports the step between the file check and the loading of existing records. It relies on the
// counter ValidateFile left: zero opens a new section, while a higher value, such as the 2 left
// after a Grassroots check, is reported as the next step of the current one.
void CImportFile::InitialisingData(ImportRunData &run)
{
    // The events file reports nothing here; its check has already brought the counter to 3, which
    // stays as it is for the stages that follow.
    if (m_lngImportType == kModeEventsCSV)
        return;
    if (run.counter <= 0) {
        run.counter = 1;
        StartSection(m_lngSection, kInitialising);
    } else {
        ReaderStep(run.counter, kInitialising);
    }
}

bool CImportFile::ValidCTSFile(const QString &, const QString &)
{
    return false;
}

void CImportFile::ValidInterherdFile(const QString &, bool &answer)
{
    answer = false;
}

} // namespace import
