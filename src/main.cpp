#include "app/DesktopLogViewer.h"
#include "app/DesktopSession.h"
#include "app/QtFileDialogService.h"
#include "app/QtMessageService.h"
#include "veyshared/FileDialogService.h"
#include "veyshared/LogViewerService.h"
#include "veyshared/MessageService.h"
#include "app/ProgramRun.h"

#include <QApplication>
#include <cstdio>
#include <memory>
#include <optional>

int main(int argc, char *argv[])
{
    // Without a display, or with one that does not open, Qt would abort with its own words; the
    // farmer is told what is missing.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QString noDesktop = app::MissingDesktopSession(QProcessEnvironment::systemEnvironment(), arguments,
                                                          app::CanOpenXDisplay, app::CanReachWayland);
    if (!noDesktop.isEmpty()) {
        std::fprintf(stderr, "%s\n", noDesktop.toLocal8Bit().constData());
        return 1;
    }
    // A display that the check reached may still fail the window system's start: said, and ended
    // with exit code 1 as above.
    std::optional<QApplication> application;
    {
        const app::WindowSystemStart starting;
        application.emplace(argc, argv);
    }
    // Messages, file dialogs and logs use the desktop; tests script or record them instead.
    vey::setMessageService(std::make_shared<app::QtMessageService>());
    vey::setFileDialogService(std::make_shared<app::QtFileDialogService>());
    vey::setLogViewerService(std::make_shared<app::DesktopLogViewer>());
    return app::RunProgram(app::ProgramStartUpHooks());
}
