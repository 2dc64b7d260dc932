#pragma once

#include "import/CHerdDetails.h"
#include "vb/Variant.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

namespace app {
class CShowProgress;
}

namespace import {

class CImportFile;

// The import run: takes the object's file for its mode into the open dataset and answers True
// when it was imported. It is installed by the import engine; until then no import can run and
// every run answers False with nothing written.
using ImportRun = std::function<bool(CImportFile &importer, bool blnParameterOne, bool &bImportQuit,
                                     const QMap<QString, vb::Variant> *dicParameterOne,
                                     std::int32_t lYQLoadSpeedDflt, QString &strError,
                                     bool bMaintainZeroOperator)>;
void setImportRun(ImportRun run);
bool hasImportRun();

// The import object: one import of one farm data file into the open dataset. The caller sets the
// mode with Init, names the file (ImportFile, or GetImportFile's dialog), sets the options of the
// mode, listens to the progress signals and calls ImportFileData once; then it reads the results
// and drops the object.
class CImportFile : public QObject {
    Q_OBJECT
public:
    explicit CImportFile(QObject *parent = nullptr);
    ~CImportFile() override;

    // Handed to an outside reader as its LinkEID2 setting.
    bool bLinkEID2 = false;

    // --- Mode and file ----------------------------------------------------------------------
    // Sets the mode, whatever its value, and its display name (ImportTag).
    void Init(std::int32_t ImportType);
    std::int32_t ImportType() const { return m_lngImportType; }
    const QString &ImportTag() const { return m_strImportTag; }
    const QString &ImportFile() const { return m_importFile; }
    void setImportFile(const QString &path) { m_importFile = path; }
    // Shows the open-file dialog of the mode and stores what it answers (empty when cancelled) in
    // ImportFile. A mode without a dialog raises "Unknown File Type supplied".
    void GetImportFile(QObject *dialogOwner, const QString &sInitDir, const QString &sFileName,
                       bool bAllowMultiSelect, const QString &sAdditionalFileTypes);
    // The whole import (see ImportRun).
    bool ImportFileData(bool blnParameterOne, bool &bImportQuit, const QMap<QString, vb::Variant> *dicParameterOne,
                        std::int32_t lYQLoadSpeedDflt, QString &strError, bool bMaintainZeroOperator);

    // --- Settings ------------------------------------------------------------------------------
    bool MaintainNAIDOnAmend = true;
    bool DiagnosticMode = false;
    std::int16_t Acres = 0;
    bool MaintainEventComment = false;
    std::int32_t ThisOperator = 0;
    vb::Date ThisDate;
    bool CheckHerdPrefixInHeader = false;
    bool IgnoreLWRSResultsCRCCheck = false;
    bool ConfirmNonMatchingPrefix = false;
    QString ErrorLogNameSuffix;
    QString ErrorLogDirectory;
    bool SuppressMessages = false;
    QString UniqueIDToMatch;
    vb::Variant ImportData;
    bool ExactEnterpriseMatch = false;
    bool ExcludeCalvedNoDam = false;
    bool CreateDamFromCalved = false;
    QString LWRSSampledDate;
    std::int32_t LWRSmHDID = 0;
    vb::Date MilkRecordingDate;
    bool UseAverageRecording = false;
    bool ParlourLinksLoad = false;
    bool AdvancedAnimalMatching = false;
    std::int32_t RecordingsPerDay = 0;
    std::int32_t EventToCreateDSID = 0;
    QString EventToCreateUseSubType;
    QString EventToCreateComment;
    std::int32_t TreatmentDSID = 0;
    vb::Date MilkRecordingsFrom;
    vb::Date MilkRecordingsTo;
    bool LoadBulkTank = false;
    bool LoadPreviousRecordings = false;
    QString IncludeSexOnly;
    QString IncludeEventOnly;
    QString IncludeLastTwoLactationEventOnly;
    vb::Date ExcludeOffFarmTo;
    vb::Date ExcludeDOBFrom;
    bool ExcludeDeadSold = false;
    QString Enterprise = QStringLiteral("B1");

    // Settings whose Let also moves AdvancedAnimalMatching or other settings.
    const QString &ErrorLogFileName() const { return m_errorLogFileName; }
    void setErrorLogFileName(const QString &name); // "/" and "\" become "_"
    bool JohnesLoad() const { return m_johnesLoad; }
    void setJohnesLoad(bool value);
    bool RecordingsLoad() const { return m_recordingsLoad; }
    void setRecordingsLoad(bool value);
    bool LWRSmJohnesLoad() const { return m_lwrsmJohnesLoad; }
    void setLWRSmJohnesLoad(bool value);
    bool TreatmentsLoad() const { return m_treatmentsLoad; }
    void setTreatmentsLoad(bool value);
    bool WeightsLoad() const { return m_weightsLoad; }
    void setWeightsLoad(bool value);
    bool SpecialRecordingsLoad() const { return m_specialRecordingsLoad; }
    void setSpecialRecordingsLoad(bool value);

    // Treatment name -> fixed code of the event to make from it.
    void SetEventFromTreatment(const QString &strTreatmentName, const QString &strDSFixed);
    const QMap<QString, QString> &EventsFromTreatment() const { return m_eventFromTreatment; }

    // --- Results -------------------------------------------------------------------------------
    CHerdDetails &HerdDetails() { return m_cHerdDetails; }
    const CHerdDetails &HerdDetails() const { return m_cHerdDetails; }
    QString SuppressedMessages;
    bool DataLoadFailed = false;
    bool NoUniqueIDMatch = false;
    vb::Date FileDate;
    QStringList RejectedLines;
    std::int32_t UsageFileProcessedLines = 0;
    std::int32_t TotalJohnesImported = 0;
    std::int32_t TotalRecordingsImported = 0;
    vb::Date LastJohnesDate;
    vb::Date LastRecordingDate;
    // LSIDNo of each animal the livestock stage created or changed, and of each live cow the
    // events stage met.
    QMap<std::int32_t, QString> LivestockCreatedIDs;
    QMap<std::int32_t, QString> LiveCowIDs;
    bool LivestockCreated() const { return !LivestockCreatedIDs.isEmpty(); }
    std::int32_t LiveCowsInHerd() const { return static_cast<std::int32_t>(LiveCowIDs.size()); }

    // --- Progress ------------------------------------------------------------------------------
    // Attaches a progress relay (none: progress goes out as the signals below).
    void setShowProgress(app::CShowProgress *relay) { m_cShowProgress = relay; }
    app::CShowProgress *ShowProgress() const { return m_cShowProgress; }
    // Relays for an outside reader: passed on to the attached relay, then the window may repaint.
    void StartProgressDetail(const QString &strDesc, std::int32_t lngMin, std::int32_t lngMax);
    void UpdateProgressDetail(std::int32_t lngPBValue, const QString &strDesc);

signals:
    void ReadingFile(std::int32_t lngTotSection, const QString &strsection);
    // Also the relay an outside reader calls while it reads.
    void ReadingFileUpdated(std::int32_t lngSectionCount, const QString &strsection, float sngPercent);
    void AnimalsStarted(std::int32_t lngTotAnimals);
    void AnimalsUpdated(std::int32_t lngAnimalCount, float sngPercent);
    void GenealogyStarted(std::int32_t lngTotAnimals);
    void GenealogyUpdated(std::int32_t lngAnimalCount, float sngPercent);
    void EventsStarted(std::int32_t lngTotEvents);
    void EventsUpdated(std::int32_t lngEventCount, float sngPercent);
    void RecordingsStarted(std::int32_t lngTotRecordings);
    void RecordingsUpdated(std::int32_t lngRecordingCount, float sngPercent);
    void JohnesStarted(std::int32_t lngTotJohnes);
    void JohnesUpdated(std::int32_t lngJohnesCount, float sngPercent);
    void QualityStarted(std::int32_t total);
    void QualityUpdated(std::int32_t count, float percent);
    void QualityResultsUpdated(const vb::Variant &vntQuality, bool bFinalCall);
    void PreImportCheck(std::int32_t lngTotSection, const QString &strsection);
    void PreImportCheckUpdated(std::int32_t lngSectionCount, const QString &strsection, float sngPercent);

private:
    std::int32_t m_lngImportType = 3;
    QString m_strImportTag;
    QString m_importFile;
    QString m_errorLogFileName;
    bool m_johnesLoad = false;
    bool m_recordingsLoad = false;
    bool m_lwrsmJohnesLoad = false;
    bool m_treatmentsLoad = false;
    bool m_weightsLoad = false;
    bool m_specialRecordingsLoad = false;
    CHerdDetails m_cHerdDetails;
    QMap<QString, QString> m_eventFromTreatment;
    app::CShowProgress *m_cShowProgress = nullptr;
};

// The percentage of a progress step as the stages report it: count / total x 100, to one decimal.
float ProgressPercent(std::int32_t count, std::int32_t total);

} // namespace import
