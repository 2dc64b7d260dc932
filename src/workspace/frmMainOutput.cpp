// The Output: the mastitis rates CSV written for a chosen end date, then the dataset discarded.
#include "workspace/frmMain.h"

#include "appcore/Messages.h"
#include "controls/frmGetParams.h"
#include "import/CImportFile.h"
#include "vb/Format.h"
#include "veyshared/Declarations.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"
#include "workflow/OutputRun.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>

namespace workspace {

namespace {

// Starts out with the real dialog; tests and the headless driver swap in their own answer.
frmMain::ExportDateAsker &exportDateAsker()
{
    static frmMain::ExportDateAsker asker = &controls::frmGetParams::Ask;
    return asker;
}

} // namespace

frmMain::ExportDateAsker frmMain::setExportDateAsker(ExportDateAsker asker)
{
    ExportDateAsker previous = std::move(exportDateAsker());
    // An empty asker brings the real dialog back, so the stored function can be called without a
    // check.
    exportDateAsker() = asker ? std::move(asker) : ExportDateAsker(&controls::frmGetParams::Ask);
    return previous;
}

// The dataset is closed and the window reset only after the CSV was written. A cancelled dialog or
// a failed write leaves the herd loaded, so the Output can be tried again.
void frmMain::cmdOutput_Click()
{
    setBusy(true);
    ShowProcessFrame(QStringLiteral("Export Data CSV"), {});
    if (ExportAnalysisData()) {
        ShowProcessFrame(QStringLiteral("Clean Import Files"), {});
        CloseDataSetAndClearSpool();
        ResetForNextLoad();
    }
    HideProcessFrame();
    setBusy(false);
}

// Asks for the date, then for the file, then writes. False covers a cancel at either question as
// well as a failed write.
bool frmMain::ExportAnalysisData()
{
    vey::ProgramObjects &p = vey::program();
    controls::GetParamsSetUp setUp;
    setUp.strFormCaption = QStringLiteral("Select Rates Export Date");
    setUp.strParamOneIn = QStringLiteral("Export Date");
    setUp.strParamOneDefaultIn = vb::formatDate(p.g->g_dtmToday, QStringLiteral("dd/mm/yyyy"));
    setUp.lngCommit0Proceed1 = 1;
    setUp.strParamOneBoxTypeIn = QStringLiteral("D");
    setUp.strParamOneCodeField = QStringLiteral("Code");
    setUp.strParamTwoCodeField = QStringLiteral("Code");
    setUp.strParamOneDescField = QStringLiteral("FullDescription");
    setUp.strParamTwoDescField = QStringLiteral("FullDescription");
    setUp.lngHelpContextIDIn = 0;
    setUp.lngLblAutoSizeMax = 1515;
    setUp.strParamThreeBoxTypeIn = QStringLiteral("K");
    const vb::Variant chosenDate = exportDateAsker()(setUp, this);
    // The date comes back as the return value, so the global copy is emptied for the next dialog.
    controls::g_vntParamOne = vb::Variant();
    if (chosenDate.isEmpty())
        return false;

    // The run is told which files were loaded and merged, since the CSV must not take the place of
    // one of them.
    workflow::OutputRun run({m_loadedFile, m_chosenEventFiles});
    const QString path = run.chooseFile(m_strDataSetUID, this);
    if (path.isEmpty())
        return false;

    // Draws the window at once, before the long write begins.
    repaint();
    ShowProcessFrame(QStringLiteral("Export Data"), QStringLiteral("Exporting Mastitis Data to CSV........"));
    QCoreApplication::processEvents();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Makes a text setter for one label, so the run can report its two lines without knowing the
    // window. An empty text keeps the line as it stands, and the events are processed so that a
    // new one appears during the write.
    auto caption = [](QLabel *label) {
        return [label](const QString &text) {
            if (!text.isEmpty()) {
                label->setText(text);
                QCoreApplication::processEvents();
            }
        };
    };
    const bool written = run.write(chosenDate.toDate(), path, {caption(m_lblProgress[0]), caption(m_lblProgress[1])});
    QGuiApplication::restoreOverrideCursor();
    // On success cmdOutput_Click shows the panel again for the clean-up; on failure it stays
    // hidden.
    HideProcessFrame();
    return written;
}

} // namespace workspace
