#pragma once

#include "dao/Recordset.h"
#include "import/CHerdDetails.h"
#include "vb/Variant.h"
#include "veyanimals/HerdObjects.h"
#include "veylinks/CImportFileHandling.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace app {
class CShowProgress;
}

namespace import {

namespace readers {
class LineAccount;
}

class CImportFile;
struct ImportRunData;

// A stage of the run that another part of the engine provides (the commit sequence, a file
// check, a reader, a report), installed under its member name. A check answers whether the
// file passed; the commit sequence answers True when it reached its commit and False when it
// ended the run itself (the run's result then stands in the run data); other stages' answers
// are not read. A stage the run needs while none is installed raises
// "<member> is not part of this build".
using ImportStage = std::function<bool(CImportFile &importer, ImportRunData &run)>;
using ImportStages = QMap<QString, ImportStage>;

// The stages of every import object that was not given its own (the program's, or a test's recorder).
void setDefaultImportStages(ImportStages stages);

// The import object: one import of one farm data file into the open dataset. The caller sets the
// mode with Init, names the file (ImportFile, or GetImportFile's dialog), sets the options of the
// mode, listens to the progress signals and calls ImportFileData once; then it reads the results
// and drops the object.
class CImportFile : public QObject, public veylinks::ImportFileCallbacks {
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
    // What became of each line of the file its reader read, filled where the caller gives one,
    // sized to the file (the checks that hold a whole import's lines to what the dataset holds
    // after it).
    void setLineAccount(readers::LineAccount *account) { m_lineAccount = account; }
    readers::LineAccount *lineAccount() const { return m_lineAccount; }
    // Shows the open-file dialog of the mode and stores what it answers (empty when cancelled) in
    // ImportFile. A mode without a dialog raises "Unknown File Type supplied".
    void GetImportFile(QObject *dialogOwner, const QString &sInitDir, const QString &sFileName,
                       bool bAllowMultiSelect, const QString &sAdditionalFileTypes);
    // The whole import of the file: set-up, the check of its mode, what the dataset holds, the
    // read, then the commit sequence and the reports (installed stages).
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
    // Mode 3: the lines the reader rejected. NotedLines: the lines loaded with a note (mode 24:
    // those whose parent the reader did not link; any mode: a lactation number no calving can be
    // made up for). As their log shows them, and the log both were written to ("" when it could not
    // be written; RejectedLinesLogError then says where and why).
    QStringList RejectedLines;
    QStringList NotedLines;
    QString RejectedLinesLog;
    QString RejectedLinesLogError;
    std::int32_t UsageFileProcessedLines = 0;
    std::int32_t TotalJohnesImported = 0;
    std::int32_t TotalRecordingsImported = 0;
    vb::Date LastJohnesDate;
    vb::Date LastRecordingDate;
    // LSIDNo of each animal the livestock stage created or changed, and of each live cow the
    // events stage met. Filled as the commit goes and kept after the run: hashed, they take a few
    // blocks where a map takes one per animal, so they do not hold the run's freed memory apart.
    QHash<std::int32_t, QString> LivestockCreatedIDs;
    QHash<std::int32_t, QString> LiveCowIDs;
    bool LivestockCreated() const { return !LivestockCreatedIDs.isEmpty(); }
    std::int32_t LiveCowsInHerd() const { return static_cast<std::int32_t>(LiveCowIDs.size()); }

    // --- What the commit stages leave for one another and for the run's end ----------------------
    struct CommitResults {
        bool weightsChanged = false;              // an animal created, a birth date amended, a weighing written
        bool calvingImported = false;             // the events stage wrote a calving
        std::array<std::int32_t, 2> birthCounts{}; // mode 10: [0] calvings by the events stage, [1] births by the livestock stage
        vb::Date lastEventDate;                   // latest event date the events stage wrote
    };
    CommitResults &Commit() { return m_commit; }
    const CommitResults &Commit() const { return m_commit; }
    void setLastRecordingImported(vb::Date date) { m_dtmLastRecordingImported = date; }
    void setLastJohnesImported(vb::Date date) { m_dtmLastJohnesImported = date; }
    vb::Date LastRecordingImported() const { return m_dtmLastRecordingImported; }
    vb::Date LastJohnesImported() const { return m_dtmLastJohnesImported; }

    // --- Stages and shared objects --------------------------------------------------------------
    void setStage(const QString &member, ImportStage stage) { m_stages.insert(member, std::move(stage)); }
    // Runs the object's own stage, else the default one, or raises "<member> is not part of this build".
    bool RunStage(const QString &member, ImportRunData &run);
    // The paths a run ends by (the commit sequence takes them too).
    void ReleasePath(ImportRunData &run);
    void RollbackPath(ImportRunData &run);

    veyanimals::cImport_Functions &ImportFunctions() { return m_cImportFunctions; }
    veyanimals::CAnimalsMain *ImportAnimals() const { return m_cImportAnimals.get(); }
    veyanimals::CAnimalsMain *ExistingAnimals() const { return m_cExistingAnimals.get(); }
    veyanimals::CDeadstockMain *Deadstock() const { return m_cDeadstock.get(); }
    veyanimals::CRecordingsMain *HerdRecordings() const { return m_cHerdRecordings.get(); }
    veyanimals::CAnimalsMain *BulkTankAnimals() const { return m_cBulkTankAnimals.get(); }
    veyanimals::CGrazingPolicyMain *GrazingPolicies() const { return m_cGrazingPolicies.get(); }
    veyanimals::CSiresMain *Sires() const { return m_cSires.get(); }
    veylinks::CImportFileHandling *ImportHandling() const { return m_cImportHandling.get(); }
    // Bull list: upper-cased identity -> name, breed code, FH number, pedigree number.
    const QMap<QString, QStringList> &SemenBulls() const { return m_dicSemenBulls; }
    // Active service-sire items (none after a run's release).
    const std::optional<QMap<std::int32_t, bool>> &ActiveSires() const { return m_dicActiveSires; }
    std::int32_t RefSireLSID() const { return m_lngRefSireLSID; }
    std::int32_t RefDamLSID() const { return m_lngRefDamLSID; }
    std::int32_t SectionSteps() const { return m_lngSection; }
    bool DairyEnterprise() const { return m_blnDairyEnterprise; }
    bool MaintainZeroOperator() const { return m_blnMaintainZeroOperator; }
    // The unique-identifier rule of the commit sequence.
    bool CheckUniqueIDMatch();
    // The reconciliation list of modes 5, 6, 21, 22 and 26.
    const dao::Recordset &LivestockReconciliationRS() const { return m_rsLivestockReconciliation; }
    // Checks without rules of their own: they refuse every file.
    bool ValidCTSFile(const QString &enterprise, const QString &section);
    void ValidInterherdFile(const QString &text, bool &answer);

    // --- Progress ------------------------------------------------------------------------------
    // Start of a progress section and one step of it (to the relay when one is attached, else
    // as ReadingFile and ReadingFileUpdated).
    void StartSection(std::int32_t total, const QString &section);
    void ReaderStep(std::int32_t count, const QString &section) override;
    // Attaches a progress relay (none: progress goes out as the signals below).
    void setShowProgress(app::CShowProgress *relay) { m_cShowProgress = relay; }
    app::CShowProgress *ShowProgress() const { return m_cShowProgress; }
    // Relays for an outside reader: passed on to the attached relay, then the window may repaint.
    void StartProgressDetail(const QString &strDesc, std::int32_t lngMin, std::int32_t lngMax);
    void UpdateProgressDetail(std::int32_t lngPBValue, const QString &strDesc);

    // Service-sire stock items of the commit: sets an item's entry among the active sires.
    void SetActiveSire(std::int32_t dsid, bool active)
    {
        if (!m_dicActiveSires)
            m_dicActiveSires.emplace();
        m_dicActiveSires->insert(dsid, active);
    }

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
    enum class CheckEnd { GoOn, EndPath, ReleasePath };
    void SetUp(ImportRunData &run);
    CheckEnd ValidateFile(ImportRunData &run);
    bool StandardCheck(ImportRunData &run, const QString &check, const QString &firstLine);
    void RefuseFile(ImportRunData &run, const QString &firstLine);
    void InitialisingData(ImportRunData &run);
    void LoadExistingRecords(ImportRunData &run);
    void LoadExistingAnimals(ImportRunData &run);
    void LoadReferenceData(ImportRunData &run);
    void LoadExistingSires();
    void LoadBulkTankAnimal(ImportRunData &run);
    void HandReaderSettings(ImportRunData &run);
    bool ReadFile(ImportRunData &run); // False: mode 9 refused, the run ends
    void BirthRecordSettings(ImportRunData &run);
    void RestoreCountry(ImportRunData &run);
    void SetHomeCountry(ImportRunData &run);
    void LoadLastEventDates(ImportRunData &run);
    void BeginRunTransaction(ImportRunData &run);
    QString HerdQuery(std::vector<vb::Variant> &params) const;
    void SetExistingAnimal(veyanimals::CLivestock &animal, const dao::Recordset &rs, std::int32_t mode) const;

    std::int32_t m_lngImportType = 3;
    QString m_strImportTag;
    QString m_importFile;
    readers::LineAccount *m_lineAccount = nullptr;
    QString m_errorLogFileName;
    bool m_johnesLoad = false;
    bool m_recordingsLoad = false;
    bool m_lwrsmJohnesLoad = false;
    bool m_treatmentsLoad = false;
    bool m_weightsLoad = false;
    bool m_specialRecordingsLoad = false;
    CHerdDetails m_cHerdDetails;
    veyanimals::cImport_Functions m_cImportFunctions;
    std::shared_ptr<veyanimals::CAnimalsMain> m_cExistingAnimals, m_cImportAnimals, m_cBulkTankAnimals;
    std::shared_ptr<veyanimals::CDeadstockMain> m_cDeadstock;
    std::shared_ptr<veyanimals::CRecordingsMain> m_cHerdRecordings;
    std::shared_ptr<veyanimals::CGrazingPolicyMain> m_cGrazingPolicies;
    std::shared_ptr<veyanimals::CSiresMain> m_cSires;
    std::shared_ptr<veylinks::CImportFileHandling> m_cImportHandling;
    QMap<QString, QStringList> m_dicSemenBulls;
    std::optional<QMap<std::int32_t, bool>> m_dicActiveSires;
    std::int32_t m_lngRefSireLSID = 0, m_lngRefDamLSID = 0;
    std::int32_t m_lngSection = 0;
    bool m_blnDairyEnterprise = false;
    bool m_blnMaintainZeroOperator = false;
    vb::Date m_dtmLastRecordingImported, m_dtmLastJohnesImported;
    ImportStages m_stages;
    dao::Recordset m_rsLivestockReconciliation;
    QMap<QString, QString> m_eventFromTreatment;
    app::CShowProgress *m_cShowProgress = nullptr;
    CommitResults m_commit;

public:
    // Animal matching, mode 18: the results it could not place on a cow, report key -> text
    // (the report key holds the code, the animal and the test date).
    QMap<QString, QString> UnmatchedResultLines;

    // The events commit: the active service-sire items it marks as it writes services.
    std::optional<QMap<std::int32_t, bool>> &ActiveSiresForCommit() { return m_dicActiveSires; }

    // The Quarnel check: the variant it found (1 or 2) becomes the mode; the display name stays.
    void SetQuarnelImportType(std::int32_t variant) { m_lngImportType = variant; }

    // The tag bucket EID list's read: the reconciliation list it makes in place of the last one.
    void setLivestockReconciliationRS(dao::Recordset list) { m_rsLivestockReconciliation = std::move(list); }
};

// Adds the bull list of the program folder (SemenList.vey) to bulls under each bull's upper-cased
// FH number, pedigree number and name (a key held already stays); False when there is no list.
bool LoadBulls(QMap<QString, QStringList> &bulls);

// The percentage of a progress step as the stages report it: count / total x 100, to one decimal.
float ProgressPercent(std::int32_t count, std::int32_t total);

} // namespace import
