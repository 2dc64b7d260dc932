/*
 * Holds the one viewer that logs are opened with, and turns a failed opening into a message to the
 * user.
 */
#include "veyshared/LogViewerService.h"

#include "veyshared/Declarations.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"

#include <QDir>
#include <QFileInfo>

namespace vey {

namespace {
// Made on first use, so a recorder is in place even before setLogViewerService is called.
std::shared_ptr<LogViewerService> &installed()
{
    static std::shared_ptr<LogViewerService> service = std::make_shared<RecordingLogViewer>();
    return service;
}
} // namespace

LogViewerService &logViewerService() { return *installed(); }
// Must not be given null, as logViewerService() dereferences the pointer unchecked.
void setLogViewerService(std::shared_ptr<LogViewerService> service) { installed() = std::move(service); }

void showLog(const QString &path)
{
    if (logViewerService().open(path))
        return;
    // Without the program's globals the message still appears, with an empty title.
    const QString &title = program().g ? program().g->g_strProgName : QString();
    messageService().show(QStringLiteral("No program opened '") + QFileInfo(path).fileName() +
                              QStringLiteral("': this computer has no viewer for such files.\r\n\r\nThe file is at '") +
                              QDir::toNativeSeparators(path) + QStringLiteral("'; it can be opened in any text editor."),
                          mb::Exclamation, title, nullptr);
}

} // namespace vey
