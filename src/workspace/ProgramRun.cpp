#include "workspace/ProgramRun.h"

#include "vb/VbError.h"
#include "workspace/DatasetOverview.h"
#include "workspace/SpoolFolder.h"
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
    std::unique_ptr<frmMain> window;
    hooks.ShowMainWindow = [&window] {
        window = std::make_unique<frmMain>();
        window->show();
    };
    try {
        app::StartUp(hooks);
        return QApplication::exec();
    } catch (const vb::ProgramEnd &end) {
        if (window) {
            window.reset();
            CloseProgramDataSet();
            ClearSpoolFolder();
        }
        return end.exitCode();
    }
}

} // namespace workspace
