// The Merge: clinical-mastitis event files imported into the loaded dataset one by one.
#include "workspace/frmMain.h"

#include "appcore/Messages.h"
#include "import/CImportFile.h"
#include "vb/Format.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"
#include "workflow/MergeRun.h"

#include <QPushButton>

namespace workspace {

// Lets the user pick event files, merges them and then takes over the run's last import object.
// The choice is declared outside the try block because the steps after it still need to know
// whether files were picked.
void frmMain::cmdMerge_Click()
{
    vey::ProgramObjects &p = vey::program();
    setBusy(true);
    workflow::MergeRun::Choice choice;
    workflow::MergeRun run({[this](const QString &name) { ShowProcessFrame(QStringLiteral("Import Mastitis Data"), name); },
                            [this](import::CImportFile &importer) { connectImporter(importer); }});
    try {
        choice = run.chooseFiles(this);
        // Recorded before the merge starts, so the files stay known to the Output even if the
        // merge throws part of the way; the merged count is then left as it was.
        for (const QString &name : std::as_const(choice.names))
            m_chosenEventFiles << choice.folder + QLatin1Char('/') + name;
        m_mergedFiles += run.merge(choice);
    } catch (const vb::VbError &error) {
        app::AppMsgBox(QStringLiteral("Error %1 (%2) in procedure cmdMerge_Click of Form frmMain")
                           .arg(app::ShownErrorNumber(error.number()))
                           .arg(error.description()),
                       vey::mb::Critical, p.g->g_strProgName);
    }
    // With no import object to take, the window keeps the one it has.
    if (auto last = run.takeImporter())
        m_cImport = std::move(last); // the window keeps the last import object, as after a Load
    HideProcessFrame();
    setBusy(false);
    // Nothing was picked, so the last-action line keeps its date. After an error with files picked
    // the date is still renewed.
    if (choice.names.isEmpty())
        return;
    if (choice.names.size() > 1 && m_cmdOutput->isEnabled() && m_cmdOutput->isVisible())
        m_cmdOutput->setFocus();

    workflow::MergeRun::refreshDataDate();
    SetLastAction(QStringLiteral("Last Action: ") + vb::formatDate(p.g->g_dtmToday, QStringLiteral("dd/mm/yyyy")));
}

} // namespace workspace
