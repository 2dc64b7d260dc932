#pragma once

#include "vb/Variant.h"
#include "workspace/ImportProgress.h"
#include "workspace/frmMainLinks.h"

#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

namespace controls {
struct GetParamsSetUp;
class frmGetParams;
}
namespace import {
class CImportFile;
}

namespace workspace {

class PieAnimation;

// The program's one visible window: Load a herd's data, Merge mastitis event files into it and
// Output the analysis CSV. It owns the import object of the next or current import and shows its
// progress; after a Load up to eight farm-detail lines describe the herd.
class frmMain : public QWidget {
    Q_OBJECT
public:
    // Why the window is asked to close.
    enum class UnloadMode { User = 0, Code = 1, Session = 2 };

    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    // The three steps; each runs to its end before it returns.
    void cmdLoad_Click();
    void cmdMerge_Click();
    void cmdOutput_Click();
    // The import source choice (its button stays hidden).
    void cmdOptions_Click();

    // The close rules: True when the close is refused.
    bool Form_QueryUnload(UnloadMode mode);
    // Closes the dataset, empties Spool and lets everything go.
    void Form_Unload();

    void AddFarmDetail(const QString &text, bool clearFirst = false);
    void SetLastAction(const QString &text);
    void imgCompany_Click(int index);
    void lblUpdateProgramLink_Click();

    // The export date dialog; replaceable so that tests and the headless driver can answer it.
    using ExportDateAsker = std::function<vb::Variant(const controls::GetParamsSetUp &, QWidget *)>;
    static ExportDateAsker setExportDateAsker(ExportDateAsker asker);
    // Shows the import source dialog; replaceable so that tests can answer it.
    using ParamsDialogRunner = std::function<void(controls::frmGetParams &)>;
    static ParamsDialogRunner setSourceDialogRunner(ParamsDialogRunner runner);
    // Told the progress panel's two lines each time they are shown (and the window's events are
    // processed after), so that the headless driver can print them and tests can record them.
    using ProgressWatcher = std::function<void(const QString &first, const QString &second)>;
    static ProgressWatcher setProgressWatcher(ProgressWatcher watcher);

    // What the window shows and holds, for tests and the headless driver.
    QPushButton *cmdLoad() const { return m_cmdLoad; }
    QPushButton *cmdMerge() const { return m_cmdMerge; }
    QPushButton *cmdOutput() const { return m_cmdOutput; }
    QPushButton *cmdOptions() const { return m_cmdOptions; }
    QLabel *lblProgName() const { return m_lblProgName; }
    QLabel *lblVerNo() const { return m_lblVerNo; }
    QLabel *lblFarmDetails(int index) const { return m_lblFarmDetails.at(static_cast<size_t>(index)); }
    QLabel *lblProgress(int index) const { return m_lblProgress.at(static_cast<size_t>(index)); }
    QLabel *imgCompany(int index) const { return m_imgCompany.at(static_cast<size_t>(index)); }
    QLabel *lblUpdateProgramLink() const { return m_lblUpdateProgramLink; }
    QFrame *fraLoad() const { return m_fraLoad; }
    QFrame *fraProcess() const { return m_fraProcess; }
    QGroupBox *fraFarmDetail() const { return m_fraFarmDetail; }
    QStringList farmDetailLines() const; // the non-empty lines, in order
    bool isBusy() const { return m_blnBusy; }
    bool isDataLoaded() const { return m_blnDataLoaded; }
    std::int32_t importFileType() const { return m_lngImportFileType; }
    const QString &dataSetName() const { return m_strDataSetName; }
    const QString &dataSetUID() const { return m_strDataSetUID; }
    import::CImportFile *importer() const { return m_cImport.get(); }
    // Event files the importer took in since the window opened.
    int mergedFiles() const { return m_mergedFiles; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void Form_Load();
    void CreateImporter();
    void connectImporter(import::CImportFile &importer);
    void setBusy(bool busy);

    void SetProgressCaptions(const QString &first, const QString &second);
    // The panel's lines as they stand now, to the watcher; then the window's events.
    void showProgress();
    void ShowProcessFrame(const QString &first, const QString &second);
    void HideProcessFrame();
    void ResetForNextLoad();
    void CloseDataSetAndClearSpool();

    // The Load.
    bool ProcessImportData();

    // The Output.
    bool ExportAnalysisData();

    // Progress of the import object.
    void onReadingFile(std::int32_t total, const QString &section);
    void onReadingFileUpdated(std::int32_t count, const QString &section, float percent);
    void onPreImportCheck(std::int32_t total, const QString &section);
    void onPreImportCheckUpdated(std::int32_t count, const QString &section, float percent);
    void onStageStarted(const QString &caption, std::int32_t total);
    void onStageUpdated(std::int32_t count, float percent);
    void showWaitingStageReport();

    std::unique_ptr<import::CImportFile> m_cImport;
    std::int32_t m_lngImportFileType = 3;
    QString m_strSourceName;
    bool m_blnBusy = false;
    bool m_blnDataLoaded = false;
    QString m_strDataSetName;
    QString m_strDataSetUID;
    int m_intFarmDetailLine = 0;
    std::int32_t m_lngStageSize = 0;
    StageReportPacer m_stageReports;
    StageReportPacer m_checkReports; // the checks' per-animal counts
    int m_mergedFiles = 0;
    // The files this run read (the Load's, the Merges'), which its Output must not replace.
    QString m_loadedFile;
    QStringList m_chosenEventFiles;
    MainWindowLinks m_links;

    QFrame *m_fraMain = nullptr;
    QLabel *m_lblProgName = nullptr;
    QLabel *m_lblVerNo = nullptr;
    QPushButton *m_cmdOptions = nullptr;
    QFrame *m_fraLoad = nullptr;
    QPushButton *m_cmdLoad = nullptr;
    QGroupBox *m_fraFarmDetail = nullptr;
    std::array<QLabel *, 8> m_lblFarmDetails{};
    QPushButton *m_cmdMerge = nullptr;
    QPushButton *m_cmdOutput = nullptr;
    QFrame *m_fraProcess = nullptr;
    PieAnimation *m_aniPie = nullptr;
    std::array<QLabel *, 2> m_lblProgress{};
    std::array<QLabel *, 6> m_imgCompany{};
    QLabel *m_lblUpdate = nullptr;
    QLabel *m_lblUpdateProgramLink = nullptr;
    QLabel *m_lblSupport = nullptr;
    QLabel *m_lblSupportNo = nullptr;
    QLabel *m_lblNotice = nullptr;
};

} // namespace workspace
