#pragma once

#include "vb/VbError.h"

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
