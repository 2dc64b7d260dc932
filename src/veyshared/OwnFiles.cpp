#include "veyshared/OwnFiles.h"

#include "veyshared/FileAndPath.h"

#include "dao/HeldFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vey {

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

vb::VbError FileAccessError(const QString &source, const QString &path, const QString &why)
{
    return vb::VbError(75, source, QStringLiteral("Path/File access error: ") + path + QStringLiteral(" (") + why + QLatin1Char(')'));
}

vb::VbError FolderNotFound(const QString &source, const QString &folder, const QString &why)
{
    return vb::VbError(76, source, QStringLiteral("Path not found: ") + folder + QStringLiteral(" (") + why + QLatin1Char(')'));
}

namespace {

// The way to a path: the folder taken as it stands, and the parts below it, the last the target.
struct Route {
    QString base;
    QStringList steps;
};

Route routeTo(const QString &path)
{
    // A folder the program holds open is taken as it is held, whatever its path now leads to.
    if (const QString held = dao::HeldFolderOf(path); !held.isEmpty())
        return {held, path.mid(held.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts)};
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString anchor = QDir::cleanPath(FileAndPath::WritableFolder());
    if (clean.size() > anchor.size() + 1 && clean.startsWith(anchor + QLatin1Char('/')))
        return {anchor, clean.mid(anchor.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts)};
    const QFileInfo info(clean);
    return {info.absolutePath(), {info.fileName()}};
}

QByteArray nameOf(const QString &step) { return QFile::encodeName(step); }

// Opens a folder in the folder at, without following a link; why says what kept it from being
// opened. error keeps the system's error number.
Descriptor openFolderIn(int at, const QString &step, const QString &shown, QString &why, int &error)
{
    Descriptor folder(::openat(at, nameOf(step).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder)
        return folder;
    error = errno;
    struct stat standing {};
    if (::fstatat(at, nameOf(step).constData(), &standing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(standing.st_mode)) {
        error = ELOOP; // the system may say "Not a directory" of a link opened as a folder
        why = LinkRefusal(shown);
    } else
        why = QStringLiteral("'%1' cannot be opened (%2)").arg(QDir::toNativeSeparators(shown), SystemReason(error));
    return {};
}

// Opens the folder that holds the last step of the route, no link followed below its base; with
// make, the missing folders on the way are made and shared.
Descriptor parentOf(const Route &route, bool make, QString &why, int &error)
{
    // A held folder is taken as it is held, whatever its name leads to now.
    // Any other is walked to as the opener walks a chosen name (dao::OpenFolder): a link on the way
    // is followed only where no other account could have put it there, and a folder missing on the
    // way is made in the one held above it.
    Descriptor folder(dao::OpenHeldFolder(route.base));
    if (!folder) {
        dao::LinkEnd walked = dao::OpenFolder(route.base, {make, 0777, make ? ShareFolderAccess : nullptr});
        folder = std::move(walked.folder);
        if (!folder) {
            error = walked.error;
            why = walked.linkRefused ? QStringLiteral("'%1' %2").arg(QDir::toNativeSeparators(route.base), walked.why)
                                     : QStringLiteral("'%1' cannot be opened (%2)")
                                           .arg(QDir::toNativeSeparators(route.base), SystemReason(error));
            return {};
        }
    }
    QString shown = route.base;
    for (qsizetype i = 0; i + 1 < route.steps.size(); ++i) {
        shown += QLatin1Char('/') + route.steps[i];
        const bool made = make && ::mkdirat(folder.get(), nameOf(route.steps[i]).constData(), 0777) == 0;
        Descriptor next = openFolderIn(folder.get(), route.steps[i], shown, why, error);
        if (!next)
            return {};
        if (made)
            ShareFolderAccess(next.get(), folder.get());
        folder = std::move(next);
    }
    return folder;
}

// A path's folder, opened as parentOf opens it, and the name the path has in it.
struct Parent {
    Descriptor folder;
    QString name;
    QString why;
    int error = 0;
};

Parent openParent(const QString &path, bool make = false)
{
    const Route route = routeTo(path);
    Parent parent;
    parent.folder = parentOf(route, make, parent.why, parent.error);
    parent.name = route.steps.isEmpty() ? QStringLiteral(".") : route.steps.constLast();
    return parent;
}

QStringList entriesOf(int folder)
{
    QStringList names;
    const int copy = ::dup(folder);
    DIR *listing = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!listing) {
        if (copy >= 0)
            ::close(copy);
        return names;
    }
    ::rewinddir(listing);
    while (const dirent *entry = ::readdir(listing)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names << name;
    }
    ::closedir(listing);
    return names;
}

bool removeEntry(int at, const QString &step, QString &why);

bool emptyFolder(int folder, QString &why)
{
    bool emptied = true;
    for (const QString &name : entriesOf(folder))
        emptied = removeEntry(folder, name, why) && emptied;
    return emptied;
}

// Removes what stands under the name in the folder at, as it stands; what changes meanwhile (a
// folder put where a file was, a link where a folder was) is taken again as it now stands.
bool removeEntry(int at, const QString &step, QString &why)
{
    const QByteArray name = nameOf(step);
    for (int tries = 0; tries < 3; ++tries) {
        struct stat standing {};
        if (::fstatat(at, name.constData(), &standing, AT_SYMLINK_NOFOLLOW) != 0)
            break;
        if (!S_ISDIR(standing.st_mode)) {
            if (::unlinkat(at, name.constData(), 0) == 0 || errno == ENOENT)
                return true;
            if (errno == EISDIR)
                continue;
            break;
        }
        Descriptor folder(::openat(at, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder) {
            if (errno == ELOOP || errno == ENOTDIR)
                continue;
            break;
        }
        emptyFolder(folder.get(), why);
        if (::unlinkat(at, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT)
            return true;
        if (errno == ENOTDIR)
            continue;
        break;
    }
    if (errno == ENOENT)
        return true;
    if (why.isEmpty())
        why = SystemReason(errno);
    return false;
}

// Opens a file in the folder at, no link followed, for its rights to be changed.
Descriptor openForRights(int at, const QByteArray &name)
{
    Descriptor file(::openat(at, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file && errno == EACCES)
        file = Descriptor(::openat(at, name.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    return file;
}

Descriptor openForRights(const QString &path)
{
    const Parent parent = openParent(path);
    return parent.folder ? openForRights(parent.folder.get(), nameOf(parent.name)) : Descriptor();
}

} // namespace

Standing WhatStandsAt(const QString &path)
{
    if (dao::HeldFolderOf(path).isEmpty()) {
        // Asked in the folder that holds the name, held open, never by the path itself.
        struct stat standing {};
        return dao::StandingOf(dao::ChosenStatus(path, standing, false) ? standing.st_mode : 0);
    }
    // A name in a held folder is judged in the folder held, as every step on it is taken there,
    // whatever the folder's path leads to now.
    const Parent parent = openParent(path);
    return parent.folder ? WhatStandsIn(parent.folder.get(), parent.name) : Standing::Nothing;
}

Standing WhatStandsIn(int folder, const QString &name)
{
    struct stat standing {};
    return dao::StandingOf(
        ::fstatat(folder, nameOf(name).constData(), &standing, AT_SYMLINK_NOFOLLOW) == 0 ? standing.st_mode : 0);
}

Descriptor OpenFolderOfOwnFile(const QString &path, QString &name, QString &why)
{
    Parent parent = openParent(path);
    why = parent.why;
    name = parent.name;
    return std::move(parent.folder);
}

Descriptor MakeOwnFolder(const QString &path, QString &why)
{
    Parent parent = openParent(path, true);
    why = parent.why;
    if (!parent.folder)
        return {};
    if (::mkdirat(parent.folder.get(), nameOf(parent.name).constData(), 0777) != 0 && errno != EEXIST) {
        why = QStringLiteral("'%1' cannot be made (%2)").arg(QDir::toNativeSeparators(path), SystemReason(errno));
        return {};
    }
    int error = 0;
    Descriptor folder = openFolderIn(parent.folder.get(), parent.name, QDir::cleanPath(path), why, error);
    if (folder)
        ShareFolderAccess(folder.get(), parent.folder.get());
    else if (error != ELOOP)
        why = SystemReason(error); // the folder itself is named by the caller
    return folder;
}

Descriptor OpenOwnFileForWriting(const QString &path, OwnFileWrite how, QString &why)
{
    const Parent parent = openParent(path);
    why = parent.why;
    const Descriptor &folder = parent.folder;
    if (!folder)
        return {};
    const QByteArray name = nameOf(parent.name);
    const int append = how == OwnFileWrite::Append ? O_APPEND : 0;
    // Only a plain file with no other name (a hard link) is written.
    const auto opening = [&](int flags) {
        return dao::OpenPlainFile(folder.get(), name, {O_WRONLY | append | flags, 0666, dao::Links::Refused, true});
    };
    for (int tries = 0; tries < 3; ++tries) {
        // An existing file is opened without O_CREAT: a folder that keeps each account's files may
        // refuse that to a file another account made, where opening it as it stands is allowed.
        dao::OpenedFile file = opening(0);
        if (!file && file.error == ENOENT)
            file = opening(O_CREAT | O_EXCL);
        if (!file) {
            const int error = file.error;
            if (error == EEXIST)
                continue; // made meanwhile
            if (S_ISLNK(file.standing)) {
                why = LinkRefusal(path);
                return {};
            }
            if (file.standing) {
                why = file.refusal();
                return {};
            }
            // Another account's file this one may not write: a new one takes its place where the one
            // rule of replacing a file every account shares allows it (dao::WhyNotReplaceable).
            struct stat standing {};
            if ((error == EACCES || error == EPERM) && how == OwnFileWrite::Replace &&
                ::fstatat(folder.get(), name.constData(), &standing, AT_SYMLINK_NOFOLLOW) == 0 &&
                dao::WhyNotReplaceable(folder.get(), name, standing, dao::Ownership::Shared).isEmpty() &&
                ::unlinkat(folder.get(), name.constData(), 0) == 0)
                continue;
            why = SystemReason(error);
            return {};
        }
        if (how == OwnFileWrite::Replace && ::ftruncate(file.fd.get(), 0) != 0) {
            why = SystemReason(errno);
            return {};
        }
        ShareFolderAccess(file.fd.get(), folder.get());
        return std::move(file.fd);
    }
    why = QStringLiteral("it keeps being made and removed by another program");
    return {};
}

bool WriteAllBytes(int fd, const QByteArray &bytes, QString &why)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t taken = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (taken < 0 && errno == EINTR)
            continue;
        if (taken <= 0) {
            why = taken < 0 ? SystemReason(errno) : SystemReason(ENOSPC);
            return false;
        }
        written += taken;
    }
    return true;
}

bool WriteOwnFile(const QString &path, const QByteArray &bytes, QString &why)
{
    Descriptor fd = OpenOwnFileForWriting(path, OwnFileWrite::Replace, why);
    if (!fd)
        return false;
    QFile file;
    if (!file.open(fd.release(), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        why = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        why = file.errorString();
        return false;
    }
    return true;
}

bool CopyToNewPrivateFile(const QString &source, const QString &target, QString &why)
{
    // One in a held folder is read as the engine would read it: no pipe waited on, no link followed.
    QFile original;
    if (const QString unread = dao::OpenForReading(original, source); !unread.isEmpty()) {
        why = unread;
        return false;
    }
    return CopyOpenFileToNewPrivateFile(original.handle(), target, why);
}

bool CopyOpenFileToNewPrivateFile(int source, const QString &target, QString &why, qint64 most)
{
    QFile original;
    if (!original.open(source, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        why = original.errorString();
        return false;
    }
    const Parent parent = openParent(target);
    why = parent.why;
    if (!parent.folder)
        return false;
    const QByteArray name = nameOf(parent.name);
    dao::OpenedFile made = dao::OpenPlainFile(parent.folder.get(), name, {O_WRONLY | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR});
    if (!made) {
        struct stat standing {};
        // What another account may have put there is named for what it is.
        const bool plain = ::fstatat(parent.folder.get(), name.constData(), &standing, AT_SYMLINK_NOFOLLOW) != 0 ||
                           S_ISREG(standing.st_mode);
        why = made.error != EEXIST ? SystemReason(made.error)
              : plain              ? QStringLiteral("'%1' is there already").arg(QDir::toNativeSeparators(target))
                                   : QStringLiteral("'%1' is there already, and %2")
                                         .arg(QDir::toNativeSeparators(target), dao::WhatStandsThere(standing.st_mode));
        return false;
    }
    const Descriptor fd = std::move(made.fd);
    ::fchmod(fd.get(), S_IRUSR | S_IWUSR); // whatever the account's mask took away
    QFile copy;
    bool copied = copy.open(fd.get(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle);
    bool grown = false;
    while (copied && !original.atEnd()) {
        const QByteArray block = original.read(1 << 20);
        grown = copy.pos() + block.size() > most;
        copied = !grown && !block.isEmpty() && copy.write(block) == block.size();
    }
    copied = copied && copy.flush();
    if (!copied) {
        why = grown ? QStringLiteral("it grows past %1 bytes as it is copied").arg(most)
              : copy.error() != QFileDevice::NoError ? copy.errorString()
                                                      : original.errorString();
        ::unlinkat(parent.folder.get(), name.constData(), 0);
        return false;
    }
    return true;
}

QByteArray ReadOwnFile(const QString &path, QString *why, bool *notWhole)
{
    QString refused;
    QByteArray bytes;
    if (notWhole)
        *notWhole = false;
    const Parent parent = openParent(path);
    if (!parent.folder) {
        if (parent.error != ENOENT)
            refused = parent.why;
    } else if (const dao::OpenedFile file = dao::OpenPlainFile(parent.folder.get(), nameOf(parent.name), {}); !file) {
        refused = file.refusal();
    } else if (!dao::ReadWhole(file.fd.get(), bytes, refused)) {
        bytes.clear();
        if (notWhole)
            *notWhole = true;
    }
    if (why)
        *why = refused;
    return bytes;
}

bool RemoveOwn(const QString &path, QString *why)
{
    Parent parent = openParent(path);
    const bool removed =
        parent.folder ? removeEntry(parent.folder.get(), parent.name, parent.why) : parent.error == ENOENT;
    if (!removed && why)
        *why = parent.why;
    return removed;
}

bool RenameOwn(const QString &from, const QString &to, bool replace, QString &why, bool *taken)
{
    if (taken)
        *taken = false;
    const QFileInfo target(to);
    if (QFileInfo(from).absolutePath() != target.absolutePath()) {
        why = QStringLiteral("'%1' lies in another folder").arg(QDir::toNativeSeparators(to));
        return false;
    }
    Parent parent = openParent(from);
    if (!parent.folder) {
        why = parent.why;
        return false;
    }
    const QByteArray name = QFile::encodeName(parent.name), newName = QFile::encodeName(target.fileName());
    if (::renameat2(parent.folder.get(), name.constData(), parent.folder.get(), newName.constData(),
                    replace ? 0 : RENAME_NOREPLACE) == 0)
        return true;
    if (taken)
        *taken = errno == EEXIST;
    why = SystemReason(errno);
    return false;
}

void RemoveOwnFilesIn(const QString &folderPath)
{
    Descriptor folder;
    if (const int held = dao::OpenHeldFolder(folderPath); held >= 0) {
        folder = Descriptor(held);
    } else {
        Parent parent = openParent(folderPath);
        if (!parent.folder)
            return;
        folder = openFolderIn(parent.folder.get(), parent.name, folderPath, parent.why, parent.error);
    }
    if (!folder)
        return;
    for (const QString &entry : entriesOf(folder.get())) {
        const QByteArray name = nameOf(entry);
        struct stat standing {};
        if (::fstatat(folder.get(), name.constData(), &standing, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(standing.st_mode))
            ::unlinkat(folder.get(), name.constData(), 0);
    }
}

bool AddOwnerWrite(const QString &path)
{
    const Descriptor file = openForRights(path);
    struct stat opened {};
    if (!file || ::fstat(file.get(), &opened) != 0)
        return false;
    return (opened.st_mode & S_IWUSR) || ::fchmod(file.get(), (opened.st_mode & 07777) | S_IWUSR) == 0;
}

bool SetOwnRights(const QString &path, unsigned mode)
{
    const Descriptor file = openForRights(path);
    return file && ::fchmod(file.get(), static_cast<mode_t>(mode)) == 0;
}

void ShareFolderAccess(int fd, int folderFd)
{
    struct stat folder {}, own {};
    if (::fstat(folderFd, &folder) != 0 || ::fstat(fd, &own) != 0 || own.st_uid != ::geteuid() ||
        !(S_ISDIR(own.st_mode) || S_ISREG(own.st_mode)))
        return;
    // Where the folder's group cannot be given (this account is not in it), its group's rights are
    // not given to the account's own group either: the file takes what any account has there.
    const bool groupGiven = own.st_gid == folder.st_gid || ::fchown(fd, static_cast<uid_t>(-1), folder.st_gid) == 0;
    const mode_t others = folder.st_mode & S_IRWXO;
    const mode_t group = groupGiven ? folder.st_mode & S_IRWXG : others << 3;
    // A folder other accounts may write keeps each account's files (sticky) whatever its own folder
    // does: else any of them could rename a file of its own over one of this account's there.
    const mode_t sticky = (folder.st_mode & S_ISVTX) || ((group | others) & (S_IWGRP | S_IWOTH)) ? S_ISVTX : 0;
    const mode_t wanted = S_ISDIR(own.st_mode)
                              ? (groupGiven ? folder.st_mode & S_ISGID : 0) | sticky | S_IRWXU | group | others
                              : S_IRUSR | S_IWUSR | ((group | others) & 0666);
    if ((own.st_mode & 07777) != wanted)
        ::fchmod(fd, wanted);
}

QString LinkRefusal(const QString &shown)
{
    return QStringLiteral("'%1' ").arg(QDir::toNativeSeparators(shown)) + dao::WhatStandsThere(S_IFLNK);
}

} // namespace vey
