#include "app/QtFileDialogService.h"
#include "app/QtMessageService.h"
#include "app/StartUp.h"
#include "vb/VbError.h"
#include "veyshared/FileDialogService.h"
#include "veyshared/MessageService.h"
#include "datasets/DatasetOverview.h"
#include "datasets/SpoolFolder.h"
#include "datasets/StartUpConstants.h"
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
    hooks.SetProgramDetails = &datasets::SetProgramDetails;
    hooks.SetStartUpConstants = &datasets::SetStartUpConstants;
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
        datasets::CloseProgramDataSet();
        datasets::ClearSpoolFolder();
        return end.exitCode();
    }
}
