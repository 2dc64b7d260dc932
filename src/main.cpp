#include "app/QtFileDialogService.h"
#include "app/QtMessageService.h"
#include "app/StartUp.h"
#include "vb/VbError.h"
#include "veyshared/FileDialogService.h"
#include "veyshared/MessageService.h"
#include "workspace/StartUpConstants.h"

#include <QApplication>
#include <QMainWindow>
#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Messages and file dialogs of the program are real dialogs; tests script them instead.
    vey::setMessageService(std::make_shared<app::QtMessageService>());
    vey::setFileDialogService(std::make_shared<app::QtFileDialogService>());

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("JVR to PLQ Converter"));

    app::StartUpHooks hooks = app::DefaultStartUpHooks();
    hooks.SetProgramDetails = &workspace::SetProgramDetails;
    hooks.SetStartUpConstants = &workspace::SetStartUpConstants;
    hooks.ShowMainWindow = [&window] { window.show(); };
    try {
        app::StartUp(hooks);
        return app.exec();
    } catch (const vb::ProgramEnd &end) {
        return end.exitCode();
    }
}
