#include "dao/PlainFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace dao {

Descriptor::Descriptor(Descriptor &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

Descriptor &Descriptor::operator=(Descriptor &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

Descriptor::~Descriptor()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int Descriptor::release() { return std::exchange(m_fd, -1); }

QString KindOfEntry(mode_t mode)
{
    if (S_ISLNK(mode))
        return QStringLiteral("a link");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("a device");
}

QString AccountName(uid_t user)
{
    struct passwd entry {};
    struct passwd *account = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &account) == 0 && account && account->pw_name)
        return QFile::decodeName(account->pw_name);
    return QStringLiteral("user id %1").arg(user);
}

namespace {

QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Links followed one after the other at most; a loop of links ends there.
constexpr int kMostLinks = 16;

// The folder part and the last part of a link's text or a path.
std::pair<QByteArray, QByteArray> splitLast(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {QByteArray("."), path};
    return {slash == 0 ? QByteArray("/") : path.left(slash), path.mid(slash + 1)};
}

Descriptor openFolderAt(int at, const QByteArray &path)
{
    return Descriptor(::openat(at, path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// The open descriptor's file kept when it is a plain file, its waits switched back on unless asked
// otherwise; else why not.
OpenedFile keptWhenPlain(Descriptor fd, const PlainFileRequest &request)
{
    OpenedFile opened;
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        opened.error = errno;
        opened.why = systemText(opened.error);
        return opened;
    }
    if (!S_ISREG(status.st_mode)) {
        opened.error = EINVAL;
        opened.standing = status.st_mode;
        opened.why = QStringLiteral("is %1, not a plain file").arg(KindOfEntry(status.st_mode));
        return opened;
    }
    if (request.oneName && status.st_nlink > 1) {
        opened.error = EMLINK;
        opened.standing = status.st_mode;
        opened.why = QStringLiteral("is another file's second name");
        return opened;
    }
    if (!(request.flags & O_NONBLOCK))
        ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    opened.fd = std::move(fd);
    return opened;
}

} // namespace

QString WhyLinkNotFollowed(const struct stat &link, const struct stat &folder)
{
    const uid_t self = ::geteuid();
    if (link.st_uid == self || link.st_uid == folder.st_uid || (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return {};
    return QStringLiteral("a link of another account, '%1', in a folder other accounts may write, and the program "
                          "follows no such link")
        .arg(AccountName(link.st_uid));
}

LinkEnd FollowedLinks(int folder, const QByteArray &name, const QString &shown)
{
    LinkEnd end;
    end.folder = Descriptor(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (folder == AT_FDCWD)
        end.folder = openFolderAt(AT_FDCWD, ".");
    end.name = name;
    QString at = shown;
    for (int links = 0; end.folder && links <= kMostLinks; ++links) {
        // The link itself, held: what is asked of it and what it says are of one and the same link.
        const Descriptor link(::openat(end.folder.get(), end.name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat status {}, holder {};
        if (!link || ::fstat(link.get(), &status) != 0 || !S_ISLNK(status.st_mode))
            return end; // nothing there yet, or no link: the name is the file's
        if (::fstat(end.folder.get(), &holder) != 0) {
            end.why = systemText(errno);
            end.folder = Descriptor();
            return end;
        }
        if (const QString refused = WhyLinkNotFollowed(status, holder); !refused.isEmpty()) {
            end.linkRefused = true;
            end.why = links == 0 ? QStringLiteral("is ") + refused
                                 : QStringLiteral("leads through '%1', ").arg(QDir::toNativeSeparators(at)) + refused;
            end.folder = Descriptor();
            return end;
        }
        QByteArray text(4096, '\0');
        const ssize_t length = ::readlinkat(link.get(), "", text.data(), static_cast<size_t>(text.size()));
        if (length <= 0 || length >= text.size()) {
            end.why = systemText(length < 0 ? errno : ENAMETOOLONG);
            end.folder = Descriptor();
            return end;
        }
        text.truncate(length);
        const auto [folderPart, last] = splitLast(text);
        end.folder = openFolderAt(text.startsWith('/') ? AT_FDCWD : end.folder.get(), folderPart);
        end.name = last;
        at = text.startsWith('/') ? QFile::decodeName(text)
                                  : QFileInfo(at).absolutePath() + QLatin1Char('/') + QFile::decodeName(text);
    }
    if (!end.folder) {
        end.why = systemText(errno);
        return end;
    }
    end.why = systemText(ELOOP);
    end.folder = Descriptor();
    return end;
}

LinkEnd FollowedLinks(const QString &path)
{
    const QFileInfo info(path);
    const Descriptor folder = openFolderAt(AT_FDCWD, QFile::encodeName(info.absolutePath()));
    if (!folder) {
        LinkEnd end;
        end.why = systemText(errno);
        return end;
    }
    return FollowedLinks(folder.get(), QFile::encodeName(info.fileName()), path);
}

namespace {

// A name the user chose is followed where its links lead, but what it leads to is asked first: no
// pipe is opened (that would wait for a writer) and no device (that may do something).
OpenedFile openChosen(int folder, const QByteArray &name, const PlainFileRequest &request)
{
    OpenedFile opened;
    struct stat standing {};
    if (::fstatat(folder, name.constData(), &standing, 0) == 0 && !S_ISREG(standing.st_mode)) {
        opened.error = EINVAL;
        opened.standing = standing.st_mode;
        opened.why = QStringLiteral("is %1, not a plain file").arg(KindOfEntry(standing.st_mode));
        return opened;
    }
    Descriptor fd(::openat(folder, name.constData(), request.flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, request.mode));
    if (fd)
        return keptWhenPlain(std::move(fd), request);
    opened.error = errno;
    if (opened.error != ENOENT)
        opened.why = systemText(opened.error);
    return opened;
}

OpenedFile openPlain(int folder, const QByteArray &name, const PlainFileRequest &request, const QString &shown)
{
    if (request.links == Links::Chosen)
        return openChosen(folder, name, request);
    int at = folder;
    QByteArray last = name;
    LinkEnd followed;
    if (request.links == Links::WhereNoneCould) {
        followed = FollowedLinks(folder, name, shown);
        if (!followed.folder) {
            OpenedFile refused;
            refused.error = ELOOP;
            refused.standing = S_IFLNK;
            refused.why = followed.why;
            return refused;
        }
        at = followed.folder.get();
        last = followed.name;
    }
    OpenedFile opened;
    const auto refusedFor = [&opened](const struct stat &standing) {
        opened.standing = standing.st_mode;
        opened.why = S_ISLNK(standing.st_mode) ? QStringLiteral("is a link, and the program follows none there")
                                               : QStringLiteral("is %1, not a plain file").arg(KindOfEntry(standing.st_mode));
    };
    struct stat standing {};
    // What is no plain file is not even opened (opening a device may do something); a file made new
    // opens nothing that stands there.
    const bool madeNew = (request.flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
    if (!madeNew && ::fstatat(at, last.constData(), &standing, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(standing.st_mode)) {
        opened.error = S_ISLNK(standing.st_mode) ? ELOOP : EINVAL;
        refusedFor(standing);
        return opened;
    }
    Descriptor fd(::openat(at, last.constData(), request.flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                           request.mode));
    if (fd)
        return keptWhenPlain(std::move(fd), request);
    opened.error = errno;
    if (opened.error != EEXIST && ::fstatat(at, last.constData(), &standing, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISREG(standing.st_mode))
        refusedFor(standing);
    else if (opened.error != ENOENT)
        opened.why = systemText(opened.error);
    return opened;
}

} // namespace

OpenedFile OpenPlainFile(int folder, const QByteArray &name, const PlainFileRequest &request)
{
    return openPlain(folder, name, request, QFile::decodeName(name));
}

OpenedFile OpenPlainFile(const QString &path, const PlainFileRequest &request)
{
    const QFileInfo info(path);
    const Descriptor folder = openFolderAt(AT_FDCWD, QFile::encodeName(info.absolutePath()));
    if (!folder) {
        // A folder missing, or a plain file where it would be: no file stands at the path.
        OpenedFile opened;
        opened.error = errno == ENOTDIR ? ENOENT : errno;
        if (opened.error != ENOENT)
            opened.why = systemText(opened.error);
        return opened;
    }
    return openPlain(folder.get(), QFile::encodeName(info.fileName()), request, path);
}

bool ReadWhole(int fd, QByteArray &bytes, QString &why, qint64 bound)
{
    bytes.clear();
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        why = systemText(errno);
        return false;
    }
    if (status.st_size > bound) {
        why = QStringLiteral("it is %1 bytes, more than any file of the program's holds (%2 MiB at most)")
                  .arg(qint64(status.st_size))
                  .arg(bound >> 20);
        return false;
    }
    char block[16384];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            why = systemText(errno);
            bytes.clear();
            return false;
        }
        if (got == 0)
            return true;
        if (bytes.size() + got > bound) { // grown since it was asked
            why = QStringLiteral("grows past %1 MiB as it is read, more than any file of the program's holds").arg(bound >> 20);
            bytes.clear();
            return false;
        }
        bytes.append(block, got);
    }
}

QString WhyNotReplaceable(int folder, const QByteArray &name, const struct stat &file, Ownership ownership)
{
    const uid_t self = ::geteuid();
    struct stat holder {};
    if (::fstat(folder, &holder) != 0)
        return QStringLiteral("cannot be replaced: %1").arg(systemText(errno));
    if (::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) != 0)
        return QStringLiteral("lies in a folder this account may not write: %1").arg(systemText(errno));
    if (self != 0 && (holder.st_mode & S_ISVTX) && file.st_uid != self && holder.st_uid != self)
        return QStringLiteral("belongs to another account, '%1', in a folder where only its owner may replace it")
            .arg(AccountName(file.st_uid));
    if (ownership == Ownership::Shared)
        return {};
    // The right to write is asked as the file's opening would ask it (the effective account's, so
    // that root may write its own read-only file, as it may open it).
    if (::faccessat(folder, name.constData(), W_OK, AT_EACCESS) != 0)
        return QStringLiteral("is not writable by this account: %1").arg(systemText(errno));
    if (file.st_uid != self)
        return QStringLiteral("belongs to another account, '%1', and would become this account's").arg(AccountName(file.st_uid));
    return {};
}

} // namespace dao
