#include "workflow/OutputTarget.h"

#include "appcore/RegistryAccess.h"
#include "dao/PlainFiles.h"
#include "datasets/SpoolFolder.h"
#include "datasets/SpoolLock.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/WholeFileCopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

namespace workflow {

namespace {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity &other) const { return device == other.device && inode == other.inode; }
};

// The file a path leads to (links followed); false when there is none.
bool fileIdentityOf(const QString &path, FileIdentity &identity, struct stat *status = nullptr)
{
    struct stat info {};
    if (!dao::ChosenStatus(path, info))
        return false;
    identity = {info.st_dev, info.st_ino};
    if (status)
        *status = info;
    return true;
}

bool isSameFile(const FileIdentity &target, const QString &other)
{
    FileIdentity identity;
    return fileIdentityOf(other, identity) && identity == target;
}

// True when the path's folder is folder or lies below it (the path itself may not exist yet).
bool liesInFolder(const QString &path, const QString &folder)
{
    const QString canonicalFolder = dao::ChosenCanonicalPath(folder);
    const QString canonical = dao::ChosenCanonicalPath(QFileInfo(path).absolutePath());
    return !canonicalFolder.isEmpty() && !canonical.isEmpty() &&
           (canonical == canonicalFolder || canonical.startsWith(canonicalFolder + QLatin1Char('/')));
}

bool isFolder(const QString &canonical, const QString &folder)
{
    return !canonical.isEmpty() && canonical == dao::ChosenCanonicalPath(folder);
}

// The program's own files (see the header), wherever a link to them lies: an Output of the same
// name as a CSV left in the program's folder may replace that.
bool isOwnFile(const FileIdentity &target, const QString &path)
{
    const QFileInfo resolved(dao::ChosenCanonicalPath(path));
    const QString folder = resolved.absolutePath();
    for (const QString &own : {vey::FileAndPath::ProgramFolder(), vey::FileAndPath::WritableFolder()}) {
        if (isFolder(folder, own + QStringLiteral("/ERROR")))
            return true;
        if (isFolder(folder, own) && resolved.suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) != 0)
            return true;
    }
    const QStringList files{datasets::SpoolLockFile(), app::userSettingsFile(), app::machineSettingsFile(),
                            QCoreApplication::applicationFilePath()};
    for (const QString &file : files) {
        if (isSameFile(target, file))
            return true;
    }
    return false;
}

QString whyNotPlainFile(const struct stat &info)
{
    return S_ISREG(info.st_mode) ? QString() : dao::WhatStandsThere(info.st_mode);
}

QString outputRefusal(const QString &path, const QString &why)
{
    return QStringLiteral("The Output cannot be written to '%1': it %2.\r\n\r\nPlease choose another file.")
        .arg(QDir::toNativeSeparators(path), why);
}

} // namespace

QString WhyNotWrittenTo(const QString &path, const RunFiles &runFiles)
{
    if (liesInFolder(path, datasets::SpoolFolder()))
        return QStringLiteral("is in the program's working folder '%1', which is emptied as the dataset closes")
            .arg(QDir::toNativeSeparators(datasets::SpoolFolder()));
    // Before anything at the name is looked at through a link: one another account could have put
    // there would lead the file into a place of its choosing (a dangling one, to a new file there).
    if (const dao::LinkEnd end = dao::FollowedLinks(path); end.linkRefused)
        return end.why;
    FileIdentity target;
    struct stat info {};
    if (!fileIdentityOf(path, target, &info))
        return {}; // a new file
    const QString special = whyNotPlainFile(info);
    if (!special.isEmpty())
        return special;
    if (isSameFile(target, runFiles.loaded))
        return QStringLiteral("is the file loaded in this run, which would be lost");
    for (const QString &merged : runFiles.merged) {
        if (isSameFile(target, merged))
            return QStringLiteral("is an events file merged in this run, which would be lost");
    }
    if (isOwnFile(target, path))
        return QStringLiteral("is one of the program's own files, which the program needs");
    return vey::WhyNotReplaceable(path);
}

QString OutputTargetRefusal(const QString &path, const RunFiles &runFiles)
{
    const QString why = WhyNotWrittenTo(path, runFiles);
    return why.isEmpty() ? QString() : outputRefusal(path, why);
}

} // namespace workflow
