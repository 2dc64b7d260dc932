#include "app/DesktopLogViewer.h"
#include "app/QtFileDialogService.h"
#include "app/QtMessageService.h"
#include "veyshared/FileDialogService.h"
#include "veyshared/LogViewerService.h"
#include "veyshared/MessageService.h"
#include "app/ProgramRun.h"

#include <QApplication>
#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Messages, file dialogs and logs use the desktop; tests script or record them instead.
    vey::setMessageService(std::make_shared<app::QtMessageService>());
    vey::setFileDialogService(std::make_shared<app::QtFileDialogService>());
    vey::setLogViewerService(std::make_shared<app::DesktopLogViewer>());
    return app::RunProgram(app::ProgramStartUpHooks());
}
