// The Load: the window asks for the file and shows the herd; workflow::LoadRun does the work.
#include "workspace/frmMain.h"

#include "appcore/Messages.h"
#include "import/CImportFile.h"
#include "import/ImportModes.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/FolderAndFile.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"
#include "workflow/ChosenFile.h"
#include "workflow/LoadRun.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QPushButton>

namespace workspace {

namespace {

// The hourglass for as long as it lives; the run may take it away for a message and put it back.
class WaitCursor {
public:
    // Pushes the override cursor directly rather than through set(), which would return at once
    // because m_on starts out true.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    // Pops the cursor only if it is still on, so a run that ended with the hourglass taken away
    // does not pop a second time.
    ~WaitCursor() { set(false); }
    void set(bool on)
    {
        // Qt keeps override cursors on a stack, so a repeated call with the same state must not
        // push or pop again.
        if (on == m_on)
            return;
        if (on)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
        m_on = on;
    }

private:
    bool m_on = true;
};

} // namespace

// Asks for a file, checks it, may switch the import mode by its extension, and runs
// ProcessImportData. A cancelled dialog, a refused file, a failed run and a VbError all come down
// to the same closing steps, which lift the message suppression, the busy state and the progress
// panel.
void frmMain::cmdLoad_Click()
{
    vey::Declarations &g = *vey::program().g;
    vey::FileAndPath &fp = *vey::program().fp;
    g.g_bSuppressMessages = true;
    ShowProcessFrame(QStringLiteral("Import File Data"),
                     QStringLiteral("Importing ") + m_cImport->ImportTag() + QStringLiteral(" Data....."));
    setBusy(true);

    // Built once, before the mode can change, so the folder is read and later written under the
    // same key.
    const QString key = QStringLiteral("Mastitis") + m_cImport->ImportTag() + QStringLiteral("Load");
    const std::int32_t startingType = m_lngImportFileType;
    try {
        QString folder = fp.GetDataExportLocation(key, true);
        // The two dataset patterns are passed in JVR mode alone, the one mode that the extension
        // check below can switch to the family dataset.
        m_cImport->GetImportFile(this, folder, {}, false,
                                 m_lngImportFileType == import::kModeJVR ? QStringLiteral("*.QDZ;*.QDF") : QString());
        const QString chosen = m_cImport->ImportFile();
        // After a cancelled dialog the problem stays empty as well, so neither branch below runs
        // and no message appears.
        const QString problem =
            chosen.isEmpty() ? QString()
                             : workflow::chosenFileProblem(chosen, QStringLiteral("a JVR extract or a dataset file"));
        if (!problem.isEmpty()) {
            app::AppMsgBox(workflow::chosenFileRefusal(chosen, problem) + QStringLiteral(" - nothing was loaded."),
                           vey::mb::Exclamation, g.g_strProgName);
        } else if (!chosen.isEmpty()) {
            // A file named Herd.qdz gives QDZ. Without a dot lastIndexOf returns -1, so the text
            // is taken from position 0 and the whole path is compared.
            const QString extension = chosen.mid(chosen.lastIndexOf(QLatin1Char('.')) + 1).trimmed().toUpper();
            if (m_lngImportFileType == import::kModeJVR &&
                (extension == QLatin1String("QDF") || extension == QLatin1String("QDZ")))
                m_lngImportFileType = import::kModeFamilyDataset;
            folder = vey::SplitFolderAndFile(chosen).folder;
            // The folder is remembered and the buttons change over only after a successful run;
            // one dataset is loaded at a time, so Load goes off as Merge and Output come on.
            if (ProcessImportData()) {
                m_blnDataLoaded = true;
                m_loadedFile = chosen;
                m_cmdLoad->setEnabled(false);
                m_cmdMerge->setEnabled(true);
                m_cmdOutput->setEnabled(true);
                fp.WriteDataExportLocation(key, folder);
            } else {
                // A failed Load leaves the window as it found it, so the next dialog offers the
                // same files again, with an import object as new: a run that read its file has
                // released the herd objects the next run needs.
                m_lngImportFileType = startingType;
                CreateImporter();
            }
        }
    } catch (const vb::VbError &error) {
        // The same return to the starting state as after a failed run, done before the message so
        // that the window is already in order while it shows.
        m_lngImportFileType = startingType;
        CreateImporter();
        app::AppMsgBox(QStringLiteral("Error %1 (%2) in procedure cmdLoad_Click of Form frmMain")
                           .arg(app::ShownErrorNumber(error.number()))
                           .arg(error.description()),
                       vey::mb::Critical, g.g_strProgName);
    }
    g.g_bSuppressMessages = false;
    setBusy(false);
    HideProcessFrame();
    // Focus moves on to the next step, and only after the busy state has been lifted.
    if (m_blnDataLoaded && m_cmdMerge->isVisible())
        m_cmdMerge->setFocus();
}

// Runs the load with two callbacks, one for the panel's captions and one that lets the run switch
// the hourglass. A false return leaves the stored dataset name, UID and farm details untouched,
// and the cursor is restored on every way out.
bool frmMain::ProcessImportData()
{
    WaitCursor cursor;
    workflow::LoadRun run(*m_cImport, {[this](const QString &caption, const QString &detail) {
                                           SetProgressCaptions(caption, detail);
                                       },
                                       [&cursor](bool on) { cursor.set(on); }});
    if (!run.process(m_lngImportFileType))
        return false;
    m_strDataSetName = run.dataSetName();
    m_strDataSetUID = run.dataSetUID();
    const QStringList lines = run.farmDetails();
    // Only the first line asks for the old ones to be cleared, so the later lines add to it.
    for (qsizetype i = 0; i < lines.size(); ++i)
        AddFarmDetail(lines.at(i), i == 0);
    m_fraFarmDetail->show();
    return true;
}

} // namespace workspace
