#include "veyshared/LogViewerService.h"

namespace vey {

namespace {
std::shared_ptr<LogViewerService> &installed()
{
    static std::shared_ptr<LogViewerService> service = std::make_shared<RecordingLogViewer>();
    return service;
}
} // namespace

LogViewerService &logViewerService() { return *installed(); }
void setLogViewerService(std::shared_ptr<LogViewerService> service) { installed() = std::move(service); }

} // namespace vey
