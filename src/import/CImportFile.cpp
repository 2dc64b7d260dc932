#include "import/CImportFile.h"

#include "appcore/CShowProgress.h"
#include "appcore/TextHelpers.h"
#include "herd/ImportFileChoice.h"
#include "import/ImportModes.h"
#include "vb/Format.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/ProgramObjects.h"

#include <QCoreApplication>

namespace import {

namespace {

ImportRun &installedRun()
{
    static ImportRun run;
    return run;
}

} // namespace

void setImportRun(ImportRun run)
{
    installedRun() = std::move(run);
}

bool hasImportRun()
{
    return static_cast<bool>(installedRun());
}

CImportFile::CImportFile(QObject *parent) : QObject(parent)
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
    m_importFile = herd::SelectImportFileName(dialogOwner, ImportModeOf(m_lngImportType).dialogFileType, sInitDir,
                                              sFileName, false, false, bAllowMultiSelect, sAdditionalFileTypes);
}

bool CImportFile::ImportFileData(bool blnParameterOne, bool &bImportQuit,
                                 const QMap<QString, vb::Variant> *dicParameterOne, std::int32_t lYQLoadSpeedDflt,
                                 QString &strError, bool bMaintainZeroOperator)
{
    const ImportRun &run = installedRun();
    if (!run)
        return false;
    return run(*this, blnParameterOne, bImportQuit, dicParameterOne, lYQLoadSpeedDflt, strError,
               bMaintainZeroOperator);
}

void CImportFile::setErrorLogFileName(const QString &name)
{
    m_errorLogFileName = app::ReplaceText(app::ReplaceText(name, QStringLiteral("/"), QStringLiteral("_")),
                                          QStringLiteral("\\"), QStringLiteral("_"));
}

void CImportFile::setJohnesLoad(bool value)
{
    m_johnesLoad = value;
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
    LoadBulkTank = false;
    m_specialRecordingsLoad = value;
    m_recordingsLoad = value;
    LoadPreviousRecordings = value;
    AdvancedAnimalMatching = value;
}

void CImportFile::SetEventFromTreatment(const QString &strTreatmentName, const QString &strDSFixed)
{
    m_eventFromTreatment.insert(strTreatmentName, strDSFixed);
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
    const double percent = static_cast<double>(count) / total * 100.0;
    return vb::formatNumber(percent, QStringLiteral("#0.0")).toFloat();
}

} // namespace import
