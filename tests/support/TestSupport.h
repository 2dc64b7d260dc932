#pragma once

#include "vb/VbError.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <ostream>

namespace testsupport {

// Folder of the checked-in fixtures (tests/data).
QString dataPath(const QString &relative = {});

// A fresh folder removed when the test ends; fails the test when it cannot be made.
class ScratchDir {
public:
    ScratchDir();
    QString path(const QString &relative = {}) const;
    // Writes text (UTF-8) to a file inside the folder and returns its full path.
    QString write(const QString &relative, const QByteArray &content) const;

private:
    QTemporaryDir m_dir;
};

// A disk that takes no more than so many bytes of any file, in this process, for every account (a
// limit on the size of the files it writes): while one of these lives, a write past that size is
// refused ("File too large") where a full disk would refuse it, and the process goes on.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    unsigned long long m_before = 0; // the limit before, as the system keeps it
    void (*m_handler)(int) = nullptr;
};

// A file's bytes; empty when it cannot be read (none stands there).
QByteArray fileBytes(const QString &path);

// The data template the build puts beside the test executable.
QString builtDataTemplate();

// A writable copy of the data template (beside the test executable) in the folder; its path.
QString copyDataTemplate(const ScratchDir &dir, const QString &name = QStringLiteral("Live.CDF"));

// The runtime error number an action raises, 0 when it raises none.
template <class F>
long errorNumberOf(F &&action)
{
    try {
        action();
    } catch (const vb::VbError &error) {
        return error.number();
    }
    return 0;
}

} // namespace testsupport

// Readable QString values in failure messages.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
