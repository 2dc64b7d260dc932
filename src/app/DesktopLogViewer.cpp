#include "app/DesktopLogViewer.h"

#include <QDesktopServices>
#include <QUrl>

namespace app {

bool DesktopLogViewer::open(const QString &path)
{
    // The run does not wait for the viewer; a log it cannot show is still on disk, and the caller
    // says where.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace app
