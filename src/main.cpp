#include "app/QtFileDialogService.h"
#include "app/QtMessageService.h"
#include "app/StartUp.h"
#include "vb/VbError.h"
#include "veyshared/FileDialogService.h"
#include "veyshared/MessageService.h"
#include "workspace/DatasetOverview.h"
#include "workspace/SpoolFolder.h"
#include "workspace/StartUpConstants.h"
#include "workspace/frmMain.h"

#include <QApplication>
#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Messages and file dialogs of the program are real dialogs; tests script them instead.
    vey::setMessageService(std::make_shared<app::QtMessageService>());
    vey::setFileDialogService(std::make_shared<app::QtFileDialogService>());

    // The main window; closing it ends the program (it empties Spool as it goes).
    std::unique_ptr<workspace::frmMain> window;

    app::StartUpHooks hooks = app::DefaultStartUpHooks();
    hooks.SetProgramDetails = &workspace::SetProgramDetails;
    hooks.SetStartUpConstants = &workspace::SetStartUpConstants;
    hooks.ShowMainWindow = [&window] {
        window = std::make_unique<workspace::frmMain>();
        window->show();
    };
    try {
        app::StartUp(hooks);
        return app.exec();
    } catch (const vb::ProgramEnd &end) {
        // However the program ends, the working dataset goes with it.
        window.reset();
        workspace::CloseProgramDataSet();
        workspace::ClearSpoolFolder();
        return end.exitCode();
    }
}
