#pragma once

#include "veyshared/LogViewerService.h"

namespace app {

// Opens a log in the desktop's viewer for its file type; the path goes over as a file address,
// so no shell ever reads it.
class DesktopLogViewer : public vey::LogViewerService {
public:
    bool open(const QString &path) override;
};

} // namespace app
