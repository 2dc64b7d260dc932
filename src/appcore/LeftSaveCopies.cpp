#include "appcore/LeftSaveCopies.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

namespace app {

namespace {

// This account's plain file (never a link, nor a second name of another file), unchanged since
// before the time given.
bool isOwnStaleFile(const QString &path, const QDateTime &before)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_uid == ::geteuid() && info.st_nlink == 1 &&
           QDateTime::fromSecsSinceEpoch(info.st_mtime) < before;
}

} // namespace

void RemoveLeftSaveCopies(const QString &file)
{
    const QFileInfo target(file);
    const QRegularExpression copyName(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(target.fileName()) + QStringLiteral("\\.[A-Za-z]{6}")));
    const QDateTime before = QDateTime::currentDateTime().addSecs(-60 * kLeftSaveCopyMinutes);
    const QDir folder = target.absoluteDir();
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &name : names) {
        const QString path = folder.filePath(name);
        if (copyName.match(name).hasMatch() && isOwnStaleFile(path, before))
            ::unlink(QFile::encodeName(path).constData()); // removes the name it finds, never what a link leads to
    }
}

} // namespace app
