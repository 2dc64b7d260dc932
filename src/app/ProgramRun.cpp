#include "app/ProgramRun.h"

#include "vb/VbError.h"
#include "datasets/DatasetOverview.h"
#include "datasets/SpoolFolder.h"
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
        window = std::make_unique<workspace::frmMain>();
        window->show();
    };
    try {
        StartUp(hooks);
        return QApplication::exec();
    } catch (const vb::ProgramEnd &end) {
        if (window) {
            window.reset();
            datasets::CloseProgramDataSet();
            datasets::ClearSpoolFolder();
        }
        return end.exitCode();
    }
}

} // namespace app
