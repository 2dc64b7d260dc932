/*
 * Runs the program from start-up to exit code, creating the main window through a start-up hook
 * once Spool is claimed. Both ways out release the Spool lock last.
 */
#include "workspace/ProgramRun.h"

#include "vb/VbError.h"
#include "workspace/DatasetOverview.h"
#include "workspace/SpoolFolder.h"
#include "workspace/SpoolLock.h"
#include "workspace/StartUpConstants.h"
#include "workspace/frmMain.h"

#include <QApplication>
#include <memory>

namespace workspace {

app::StartUpHooks ProgramStartUpHooks()
{
    app::StartUpHooks hooks = app::DefaultStartUpHooks();
    hooks.SetProgramDetails = &SetProgramDetails;
    hooks.SetStartUpConstants = &SetStartUpConstants;
    return hooks;
}

int RunProgram(app::StartUpHooks hooks)
{
    // Declared outside the try so that the catch can tell whether the window came up.
    std::unique_ptr<frmMain> window;
    hooks.ShowMainWindow = [&window] {
        // The window empties Spool when it closes: it comes up only when this copy owns Spool.
        if (!ClaimSpool())
            throw vb::ProgramEnd(1);
        window = std::make_unique<frmMain>();
        window->show();
    };
    try {
        app::StartUp(hooks);
        const int code = QApplication::exec();
        window.reset();
        ReleaseSpoolLock();
        return code;
    } catch (const vb::ProgramEnd &end) {
        // A window exists only after ClaimSpool succeeded, so a copy that was refused Spool never
        // empties it.
        if (window) {
            window.reset();
            CloseProgramDataSet();
            ClearSpoolFolder();
        }
        ReleaseSpoolLock();
        return end.exitCode();
    }
}

} // namespace workspace
