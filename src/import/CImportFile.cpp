/*
 * Sets up an import object, keeps its mode, file and options, and gives a run two services:
 * finding stages by name and reporting progress. A stage is looked up in the object's own map,
 * then in a default map shared by all import objects. Progress goes to an attached relay or out as
 * signals. Several option setters also write AdvancedAnimalMatching, so their order can matter,
 * and Init comes before GetImportFile, which picks its dialog by mode.
 */
#include "import/CImportFile.h"

#include "appcore/CShowProgress.h"
#include "appcore/TextHelpers.h"
#include "import/ImportFileChoice.h"
#include "import/ImportModes.h"
#include "import/ProgramStages.h"
#include "vb/Format.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/ProgramObjects.h"

#include <QCoreApplication>

namespace import {

namespace {

ImportStages &defaultStages()
{
    // Built on first use; a later change also reaches existing objects, because RunStage looks
    // here on each call.
    static ImportStages stages = programImportStages();
    return stages;
}

} // namespace

void setDefaultImportStages(ImportStages stages)
{
    // Replaces the whole map, so a stage left out of the new one raises in RunStage unless the
    // object has its own.
    defaultStages() = std::move(stages);
}

CImportFile::CImportFile(QObject *parent)
    : QObject(parent), m_cExistingAnimals(std::make_shared<veyanimals::CAnimalsMain>()),
      m_cImportAnimals(std::make_shared<veyanimals::CAnimalsMain>()),
      m_cBulkTankAnimals(std::make_shared<veyanimals::CAnimalsMain>()),
      m_cDeadstock(std::make_shared<veyanimals::CDeadstockMain>()),
      m_cHerdRecordings(std::make_shared<veyanimals::CRecordingsMain>()),
      m_cGrazingPolicies(std::make_shared<veyanimals::CGrazingPolicyMain>()),
      m_cSires(std::make_shared<veyanimals::CSiresMain>()),
      m_cImportHandling(std::make_shared<veylinks::CImportFileHandling>()), m_dicActiveSires(std::in_place)
{
    ErrorLogDirectory = vey::FileAndPath::WritableFolder() + QStringLiteral("/ERROR");
    if (auto g = vey::program().g)
        ThisDate = g->g_dtmToday;
}

CImportFile::~CImportFile() = default;

void CImportFile::Init(std::int32_t ImportType)
{
    m_lngImportType = ImportType;
    m_strImportTag = ImportModeOf(ImportType).tag;
}

void CImportFile::GetImportFile(QObject *dialogOwner, const QString &sInitDir, const QString &sFileName,
                                bool bAllowMultiSelect, const QString &sAdditionalFileTypes)
{
    m_importFile = import::SelectImportFileName(dialogOwner, ImportModeOf(m_lngImportType).dialogFileType, sInitDir,
                                              sFileName, false, false, bAllowMultiSelect, sAdditionalFileTypes);
}

void CImportFile::setErrorLogFileName(const QString &name)
{
    m_errorLogFileName = app::ReplaceText(app::ReplaceText(name, QStringLiteral("/"), QStringLiteral("_")),
                                          QStringLiteral("\\"), QStringLiteral("_"));
}

void CImportFile::setJohnesLoad(bool value)
{
    m_johnesLoad = value;
    // Clearing this option leaves matching on while RecordingsLoad is set; setting it turns
    // matching on either way.
    if (!(m_recordingsLoad && !value))
        AdvancedAnimalMatching = value;
}

void CImportFile::setRecordingsLoad(bool value)
{
    m_recordingsLoad = value;
    if (!(m_johnesLoad && !value))
        AdvancedAnimalMatching = value;
}

void CImportFile::setLWRSmJohnesLoad(bool value)
{
    m_lwrsmJohnesLoad = value;
    setJohnesLoad(value);
}

void CImportFile::setTreatmentsLoad(bool value)
{
    m_treatmentsLoad = value;
    AdvancedAnimalMatching = value;
}

void CImportFile::setWeightsLoad(bool value)
{
    m_weightsLoad = value;
    AdvancedAnimalMatching = value;
}

void CImportFile::setSpecialRecordingsLoad(bool value)
{
    // Cleared whichever value comes in, so a caller that wants the bulk tank sets LoadBulkTank
    // after this call.
    LoadBulkTank = false;
    m_specialRecordingsLoad = value;
    m_recordingsLoad = value;
    LoadPreviousRecordings = value;
    AdvancedAnimalMatching = value;
}

void CImportFile::SetEventFromTreatment(const QString &strTreatmentName, const QString &strDSFixed)
{
    // An empty code, or one the import handling does not list, is ignored without an error.
    if (strDSFixed.isEmpty() || !m_cImportHandling || !m_cImportHandling->EventFromTreatment.contains(strDSFixed))
        return;
    // Keys are upper-cased, so look-ups must be too; a repeated name takes the later code.
    m_eventFromTreatment.insert(strTreatmentName.toUpper(), strDSFixed);
}

bool CImportFile::RunStage(const QString &member, ImportRunData &run)
{
    auto stage = m_stages.constFind(member);
    if (stage == m_stages.constEnd())
        stage = defaultStages().constFind(member);
    // An own entry holding an empty function raises here too; it does not fall back to the
    // default.
    if (stage == defaultStages().constEnd() || !*stage)
        throw vb::VbError(438, QStringLiteral("CImportFile"), member + QStringLiteral(" is not part of this build"));
    return (*stage)(*this, run);
}

void CImportFile::StartSection(std::int32_t total, const QString &section)
{
    if (!m_cShowProgress) {
        emit ReadingFile(total, section);
        return;
    }
    m_cShowProgress->StartProgressDetail(section, 0, total);
    // Pending events run here, so the window can repaint, but other handlers may also run in
    // mid-import.
    QCoreApplication::processEvents();
}

void CImportFile::ReaderStep(std::int32_t count, const QString &section)
{
    if (!m_cShowProgress) {
        // The percentage is of m_lngSection, not of the total given to StartSection.
        emit ReadingFileUpdated(count, section, ProgressPercent(count, m_lngSection));
        return;
    }
    m_cShowProgress->UpdateProgressDetail(count, section);
    QCoreApplication::processEvents();
}

void CImportFile::StartProgressDetail(const QString &strDesc, std::int32_t lngMin, std::int32_t lngMax)
{
    if (m_cShowProgress)
        m_cShowProgress->StartProgressDetail(strDesc, lngMin, lngMax);
    QCoreApplication::processEvents();
}

void CImportFile::UpdateProgressDetail(std::int32_t lngPBValue, const QString &strDesc)
{
    if (m_cShowProgress)
        m_cShowProgress->UpdateProgressDetail(lngPBValue, strDesc);
    QCoreApplication::processEvents();
}

float ProgressPercent(std::int32_t count, std::int32_t total)
{
    if (total == 0)
        return 0.0f;
    // Every record reports, so the usual case rounds in integers: tenths half up, as "#0.0" does,
    // and the tenths read back as the text of that format would be.
    if (count >= 0 && total > 0) {
        // Adding total before dividing by twice total rounds half up: 1 of 16 gives 2016 / 32 =
        // 63, so 6.3. In 32 bits, count * 2000 would overflow above about 1.07 million records.
        const std::int64_t tenths = (std::int64_t{count} * 2000 + total) / (std::int64_t{total} * 2);
        return static_cast<float>(static_cast<double>(tenths) / 10.0);
    }
    // Only a negative count or total gets here: integer division cuts toward zero, so -1 of 3
    // would give -33.2 instead of -33.3.
    const double percent = static_cast<double>(count) / total * 100.0;
    return vb::formatNumber(percent, QStringLiteral("#0.0")).toFloat();
}

} // namespace import
