#include "app/QtFileDialogService.h"
#include "app/QtMessageService.h"
#include "veyshared/FileDialogService.h"
#include "veyshared/MessageService.h"
#include "app/ProgramRun.h"

#include <QApplication>
#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Messages and file dialogs of the program are real dialogs; tests script them instead.
    vey::setMessageService(std::make_shared<app::QtMessageService>());
    vey::setFileDialogService(std::make_shared<app::QtFileDialogService>());
    return app::RunProgram(app::ProgramStartUpHooks());
}
