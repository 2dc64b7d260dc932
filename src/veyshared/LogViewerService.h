#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace vey {

// Shows a log or report file the program has just written, for the user to read. The path is one
// argument handed to a viewer, never part of a command line.
class LogViewerService {
public:
    virtual ~LogViewerService() = default;
    // False when no viewer took the file (a desktop with no program for its type).
    virtual bool open(const QString &path) = 0;
};

// Opens nothing; keeps the paths it was asked to open, for tests and the headless driver.
class RecordingLogViewer : public LogViewerService {
public:
    bool open(const QString &path) override
    {
        m_opened << path;
        return true;
    }
    const QStringList &opened() const { return m_opened; }

private:
    QStringList m_opened;
};

// The service every log goes through. The program installs a desktop viewer at start-up; until
// then (and in tests that install nothing) a recorder takes the paths.
LogViewerService &logViewerService();
void setLogViewerService(std::shared_ptr<LogViewerService> service);

// Shows the log through the service; where no viewer opens it, the user is told so and where the
// file lies, so that a "Yes" to see it never ends in nothing.
void showLog(const QString &path);

} // namespace vey
