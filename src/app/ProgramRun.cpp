/*
 * Runs the start-up with a hook that creates the main window, then the event loop, and turns an
 * early end, thrown as vb::ProgramEnd, into an exit code. The window belongs to RunProgram, and
 * whether it exists decides what the catch cleans up. Both returns release the Spool lock last.
 */
#include "app/ProgramRun.h"

#include "vb/VbError.h"
#include "datasets/DatasetOverview.h"
#include "datasets/SpoolFolder.h"
#include "datasets/SpoolLock.h"
#include "datasets/StartUpConstants.h"
#include "workspace/frmMain.h"

#include <QApplication>
#include <memory>

namespace app {

StartUpHooks ProgramStartUpHooks()
{
    StartUpHooks hooks = DefaultStartUpHooks();
    hooks.SetProgramDetails = &datasets::SetProgramDetails;
    hooks.SetStartUpConstants = &datasets::SetStartUpConstants;
    return hooks;
}

int RunProgram(StartUpHooks hooks)
{
    std::unique_ptr<workspace::frmMain> window;
    hooks.ShowMainWindow = [&window] {
        // The window empties Spool when it closes: it comes up only when this copy owns Spool.
        if (!datasets::ClaimSpool())
            throw vb::ProgramEnd(1);
        window = std::make_unique<workspace::frmMain>();
        window->show();
    };
    try {
        StartUp(hooks);
        const int code = QApplication::exec();
        // Destroyed while the Spool lock is still held, since the window empties Spool as it
        // closes.
        window.reset();
        datasets::ReleaseSpoolLock();
        return code;
    } catch (const vb::ProgramEnd &end) {
        if (window) {
            window.reset();
            datasets::CloseProgramDataSet();
            datasets::ClearSpoolFolder();
        }
        datasets::ReleaseSpoolLock();
        return end.exitCode();
    }
}

} // namespace app
