#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <vector>

class QObject;

namespace vey {

// One request for a file dialog, in the terms of the common file dialog.
struct FileDialogRequest {
    enum class Kind { Open, OpenMany, Save };
    Kind kind = Kind::Open;
    QString title;
    QString filter;      // "Description|*.EXT;*.EXT|Description|*.*" pairs, as the program writes them
    int filterIndex = 1; // 1-based
    QString initialFolder;
    QString fileName;    // default name (Save) or preselected name
    QString defaultExt;
    bool confirmOverwrite = true; // Save: ask before replacing an existing file
};

// Returns the chosen files (empty when the user cancelled).
class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    virtual QStringList choose(const FileDialogRequest &request, QObject *owner) = 0;
};

// Answers queued in advance; requests are recorded for assertions. An empty queue cancels.
class ScriptedFileDialogService : public FileDialogService {
public:
    QStringList choose(const FileDialogRequest &request, QObject *owner) override;
    void queueAnswer(const QStringList &files) { m_answers.push_back(files); }
    void queueAnswer(const QString &file) { m_answers.push_back(QStringList{file}); }
    void queueCancel() { m_answers.push_back({}); }
    const std::vector<FileDialogRequest> &requests() const { return m_requests; }

private:
    std::deque<QStringList> m_answers;
    std::vector<FileDialogRequest> m_requests;
};

FileDialogService &fileDialogService();
void setFileDialogService(std::shared_ptr<FileDialogService> service);

} // namespace vey
