#pragma once

#include <QString>
#include <QTemporaryDir>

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

} // namespace testsupport
