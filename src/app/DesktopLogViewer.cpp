#include "app/DesktopLogViewer.h"

#include <QDesktopServices>
#include <QUrl>

namespace app {

void DesktopLogViewer::open(const QString &path)
{
    // The run does not wait for the viewer, and a log it cannot show is still on disk.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace app
