#include "dao/PlainFiles.h"

#include "dao/OtherAccounts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstring>
#include <linux/magic.h>
#include <pwd.h>
#include <sys/vfs.h>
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

Standing StandingOf(mode_t mode)
{
    if (mode == 0)
        return Standing::Nothing;
    if (S_ISLNK(mode))
        return Standing::Link;
    if (S_ISDIR(mode))
        return Standing::Folder;
    return S_ISREG(mode) ? Standing::File : Standing::Other;
}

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

QString WhatStandsThere(mode_t mode)
{
    if (S_ISLNK(mode))
        return QStringLiteral("is a link, and the program follows none there");
    return QStringLiteral("is %1, not a plain file").arg(KindOfEntry(mode));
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

// The path a step is shown by: the folder's as named, and the step's name in it. A folder reached
// through a link is named by where the link leads, so ".." is the folder above it by name too.
QString shownStep(const QString &folder, const QByteArray &step)
{
    const QString name = QFile::decodeName(step);
    QString above = folder;
    while (above.size() > 1 && above.endsWith(QLatin1Char('/')))
        above.chop(1);
    if (step == "..") {
        const qsizetype slash = above.lastIndexOf(QLatin1Char('/'));
        if (above.isEmpty() || above == QLatin1String("..") || above.endsWith(QLatin1String("/..")))
            return above.isEmpty() ? name : above + QLatin1Char('/') + name;
        return slash < 0 ? QString() : slash == 0 ? QStringLiteral("/") : above.left(slash);
    }
    if (above.isEmpty() || above == QLatin1String("."))
        return name;
    return above == QLatin1String("/") ? above + name : above + QLatin1Char('/') + name;
}

// A folder on the way opened to be passed (noFollow: O_NOFOLLOW, or 0 where the system may follow
// a link there). A folder this account may pass but not read is held for its path alone
// (O_PATH), as the system's own walk would pass it.
Descriptor passableFolder(int at, const QByteArray &step, int noFollow)
{
    Descriptor folder(::openat(at, step.constData(), O_RDONLY | O_DIRECTORY | noFollow | O_CLOEXEC));
    if (!folder && errno == EACCES)
        folder = Descriptor(::openat(at, step.constData(), O_PATH | O_DIRECTORY | noFollow | O_CLOEXEC));
    return folder;
}

// The folder is of the system's own process folder (/proc).
bool inProcessFolder(int folder)
{
    struct statfs system {};
    return ::fstatfs(folder, &system) == 0 && system.f_type == PROC_SUPER_MAGIC;
}

// The link at the name in the folder, held by its own descriptor (so that what is asked of it and
// what it says are of one and the same link), with its status; none when no link stands there.
Descriptor linkAt(int folder, const QByteArray &name, struct stat &status)
{
    Descriptor link(::openat(folder, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!link || ::fstat(link.get(), &status) != 0 || !S_ISLNK(status.st_mode))
        return {};
    return link;
}

// What a link standing in the folder says, read only once the rule allows following it (and while
// the links a path may pass are not used up). Else the system's error number, with the rule's
// refusal ("a link that belongs to another account, ...") when that is why.
struct LinkText {
    QByteArray text;
    int error = 0;
    QString refused;
};

LinkText followedText(int folder, const Descriptor &link, const struct stat &status, int &linksLeft)
{
    LinkText read;
    read.refused = WhyLinkNotFollowed(status, folder);
    if (!read.refused.isEmpty() || --linksLeft < 0) {
        read.error = ELOOP;
        return read;
    }
    QByteArray text(4096, '\0');
    const ssize_t length = ::readlinkat(link.get(), "", text.data(), static_cast<size_t>(text.size()));
    if (length <= 0 || length >= text.size()) {
        read.error = length < 0 ? errno : ENAMETOOLONG;
        return read;
    }
    text.truncate(length);
    read.text = text;
    return read;
}

// A folder reached by a walk, or why not: the system's error number, or a link the rule refused.
struct Walked {
    Descriptor folder;
    QString shown; // the folder as the walk has named it
    int error = 0;
    QString why;   // a link refused: the words after "it"
};

Walked failedWalk(int error)
{
    Walked failed;
    failed.error = error;
    return failed;
}

Walked walkFolder(int at, const QByteArray &path, const QString &shown, int &linksLeft);

// The folder a link standing for a folder on the way leads to, judged by the rule first.
Walked throughLink(const Walked &holder, const QByteArray &step, const Descriptor &link, const struct stat &status,
                   int &linksLeft)
{
    const LinkText read = followedText(holder.folder.get(), link, status, linksLeft);
    if (read.error == 0)
        return walkFolder(holder.folder.get(), read.text, holder.shown, linksLeft);
    Walked walked = failedWalk(read.error);
    if (!read.refused.isEmpty())
        walked.why = QStringLiteral("leads through '%1', ").arg(QDir::toNativeSeparators(shownStep(holder.shown, step))) +
                     read.refused;
    return walked;
}

// Opens the folder a path names, one step at a time from the folder at (the root for a path from
// it): each step is opened as a folder without following a link, and a link met is followed only
// where the rule allows, its own text walked the same way. ".." is the parent of the folder
// reached, as the system takes it.
Walked walkFolder(int at, const QByteArray &path, const QString &shown, int &linksLeft)
{
    Walked walked;
    const bool fromRoot = path.startsWith('/');
    walked.folder = fromRoot ? openFolderAt(AT_FDCWD, "/")
                    : at == AT_FDCWD ? openFolderAt(AT_FDCWD, ".")
                                     : Descriptor(::fcntl(at, F_DUPFD_CLOEXEC, 0));
    walked.shown = fromRoot ? QStringLiteral("/") : shown;
    if (!walked.folder)
        return failedWalk(errno);
    for (const QByteArray &step : path.split('/')) {
        if (step.isEmpty() || step == ".")
            continue;
        Descriptor next = passableFolder(walked.folder.get(), step, O_NOFOLLOW);
        const int error = errno;
        // A link of the system's own process folder (/proc/self, a descriptor's /proc/self/fd/<n>)
        // stands for what the process holds, not for the name it shows: the system follows it to
        // the very folder held, and no other account can put one there.
        if (!next && inProcessFolder(walked.folder.get())) {
            next = passableFolder(walked.folder.get(), step, 0);
            if (!next)
                return failedWalk(errno);
        }
        if (next) {
            walked.folder = std::move(next);
            walked.shown = shownStep(walked.shown, step);
            continue;
        }
        struct stat status {};
        const Descriptor link = linkAt(walked.folder.get(), step, status);
        if (!link)
            return failedWalk(error);
        Walked followed = throughLink(walked, step, link, status, linksLeft);
        if (!followed.folder)
            return followed;
        walked = std::move(followed);
    }
    return walked;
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
        opened.why = WhatStandsThere(status.st_mode);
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

QString WhyLinkNotFollowed(const struct stat &link, int folder)
{
    // Who made the link does not tell alone: another account may move a link of this account's or
    // root's from a folder it may write to any other it may write, or give it a second name, and put
    // it so where this account writes. The folder is judged as the descriptor holds it.
    FolderSeen seen;
    if (!SeeFolder(folder, seen))
        return QStringLiteral("a link in a folder that cannot be judged (%1), and the program follows no such link")
            .arg(systemText(errno));
    const OthersHand hand = AnotherAccountsHand(link, {&seen});
    if (!hand)
        return {};
    return QStringLiteral("a link that ") + hand.words() + QStringLiteral(", and the program follows no such link");
}

namespace {

// The folder part of the path that names a name, as messages show it.
QString shownFolderOf(const QString &shown, const QByteArray &name)
{
    const QString decoded = QFile::decodeName(name);
    if (shown.endsWith(decoded))
        return shown.left(shown.size() - decoded.size());
    const qsizetype slash = shown.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : shown.left(slash + 1);
}

LinkEnd failedEnd(int error, const QString &why = {})
{
    LinkEnd end;
    end.error = error;
    end.linkRefused = !why.isEmpty();
    end.why = why.isEmpty() ? systemText(error) : why;
    return end;
}

// The folder of the name walked to (every link on the way judged), the last name taken as it stands.
LinkEnd walkedTo(int folder, const QByteArray &name, const QString &shown, int &linksLeft, Walked &walked)
{
    const auto [folderPart, last] = splitLast(name);
    walked = walkFolder(folder, folderPart, shownFolderOf(shown, name), linksLeft);
    if (!walked.folder)
        return failedEnd(walked.error, walked.why);
    LinkEnd end;
    end.folder = Descriptor(::fcntl(walked.folder.get(), F_DUPFD_CLOEXEC, 0));
    end.name = last;
    return end;
}

} // namespace

LinkEnd FollowedLinks(int folder, const QByteArray &name, const QString &shown)
{
    int linksLeft = kMostLinks;
    Walked walked;
    LinkEnd end = walkedTo(folder, name, shown, linksLeft, walked);
    QString at = shown;
    for (int links = 0; end.folder; ++links) {
        struct stat status {};
        const Descriptor link = linkAt(end.folder.get(), end.name, status);
        if (!link)
            return end; // nothing there yet, or no link: the name is the file's
        const LinkText read = followedText(end.folder.get(), link, status, linksLeft);
        if (!read.refused.isEmpty())
            return failedEnd(ELOOP, links == 0 ? QStringLiteral("is ") + read.refused
                                               : QStringLiteral("leads through '%1', ").arg(QDir::toNativeSeparators(at)) +
                                                     read.refused);
        if (read.error != 0)
            return failedEnd(read.error);
        const QString folderShown = walked.shown;
        end = walkedTo(walked.folder.get(), read.text, shownStep(folderShown, read.text), linksLeft, walked);
        at = shownStep(walked.shown, end.name);
    }
    return end;
}

LinkEnd FollowedLinks(const QString &path) { return FollowedLinks(AT_FDCWD, QFile::encodeName(path), path); }

LinkEnd OpenFolder(int at, const QByteArray &path, const QString &shown, const FolderMaking &making)
{
    int linksLeft = kMostLinks;
    const bool fromRoot = path.startsWith('/');
    Walked walked = walkFolder(at, fromRoot ? QByteArray("/") : QByteArray(), fromRoot ? QStringLiteral("/") : QString(),
                               linksLeft);
    if (!fromRoot && !shown.isEmpty() && !path.isEmpty())
        walked.shown = shown.left(shown.size() - QFile::decodeName(path).size()); // the folder started from, as named
    for (const QByteArray &step : path.split('/')) {
        if (!walked.folder)
            break;
        if (step.isEmpty() || step == ".")
            continue;
        Walked next = walkFolder(walked.folder.get(), step, walked.shown, linksLeft);
        // A missing folder is made in the one held above it, then opened as any step is: whatever
        // stands there by then (another program's folder or link) is taken by the same rule.
        if (!next.folder && next.error == ENOENT && making.make && step != "..") {
            const bool made = ::mkdirat(walked.folder.get(), step.constData(), making.mode) == 0;
            const int error = errno;
            next = walkFolder(walked.folder.get(), step, walked.shown, linksLeft);
            if (!made && error != EEXIST && !next.folder)
                next = failedWalk(error);
            if (made && next.folder && making.made)
                making.made(next.folder.get(), walked.folder.get());
        }
        walked = std::move(next);
    }
    if (!walked.folder)
        return failedEnd(walked.error, walked.why);
    LinkEnd end;
    end.folder = std::move(walked.folder);
    return end;
}

LinkEnd OpenFolder(const QString &path, const FolderMaking &making)
{
    return OpenFolder(AT_FDCWD, QFile::encodeName(path), path, making);
}

bool RemoveEmptyFolder(const QString &path, QString &why)
{
    // Taken as the system takes it: "d/.." is the folder above where d leads, never cleaned away.
    QByteArray named = QFile::encodeName(path);
    while (named.size() > 1 && named.endsWith('/'))
        named.chop(1);
    const auto [above, name] = splitLast(named);
    const LinkEnd folder = OpenFolder(AT_FDCWD, above, QFile::decodeName(above));
    if (!folder.folder) {
        why = folder.linkRefused ? QStringLiteral("it ") + folder.why : folder.why;
        return folder.error == ENOENT;
    }
    if (::unlinkat(folder.folder.get(), name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT)
        return true;
    why = systemText(errno);
    return false;
}

namespace {

// The folder a chosen name lies in, opened one step at a time from the folder at (the root for a
// path from it), the system following each link on the way as it follows them in a whole path; and
// the name's last part. What is asked of the name is asked in the folder held, so that the path is
// never looked up again by its name.
std::pair<Descriptor, QByteArray> chosenFolder(int at, const QByteArray &path)
{
    auto [folderPart, last] = splitLast(path);
    Descriptor folder = path.startsWith('/') ? passableFolder(AT_FDCWD, "/", 0)
                        : at == AT_FDCWD      ? passableFolder(AT_FDCWD, ".", 0)
                                              : Descriptor(::fcntl(at, F_DUPFD_CLOEXEC, 0));
    for (const QByteArray &step : folderPart.split('/')) {
        if (!folder)
            break;
        if (!step.isEmpty() && step != ".")
            folder = passableFolder(folder.get(), step, 0);
    }
    return {std::move(folder), last.isEmpty() ? QByteArray(".") : last};
}

// A name the user chose is followed where its links lead, but what it leads to is asked first: no
// pipe is opened (that would wait for a writer) and no device (that may do something).
OpenedFile openChosen(int at, const QByteArray &path, const PlainFileRequest &request)
{
    OpenedFile opened;
    const auto [held, name] = chosenFolder(at, path);
    if (!held) {
        opened.error = errno;
        if (opened.error != ENOENT)
            opened.why = systemText(opened.error);
        return opened;
    }
    const int folder = held.get();
    struct stat standing {};
    if (::fstatat(folder, name.constData(), &standing, 0) == 0 && !S_ISREG(standing.st_mode)) {
        opened.error = EINVAL;
        opened.standing = standing.st_mode;
        opened.why = WhatStandsThere(standing.st_mode);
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
    // Every link on the way is judged, whether a link at the name itself is followed or not.
    int linksLeft = kMostLinks;
    Walked walked;
    const LinkEnd followed = request.links == Links::WhereNoneCould ? FollowedLinks(folder, name, shown)
                                                                    : walkedTo(folder, name, shown, linksLeft, walked);
    if (!followed.folder) {
        OpenedFile refused;
        if (followed.linkRefused) {
            refused.error = ELOOP;
            refused.standing = S_IFLNK;
            refused.why = followed.why;
        } else {
            // A folder missing, or a plain file where it would be: no file stands at the path.
            refused.error = followed.error == ENOTDIR ? ENOENT : followed.error;
            if (refused.error != ENOENT)
                refused.why = systemText(refused.error);
        }
        return refused;
    }
    const int at = followed.folder.get();
    const QByteArray &last = followed.name;
    OpenedFile opened;
    const auto refusedFor = [&opened](const struct stat &standing) {
        opened.standing = standing.st_mode;
        opened.why = WhatStandsThere(standing.st_mode);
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
    return openPlain(AT_FDCWD, QFile::encodeName(path), request, path);
}

bool ChosenStatus(const QString &path, struct stat &status, bool followLast)
{
    if (path.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    const auto [folder, name] = chosenFolder(AT_FDCWD, QFile::encodeName(path));
    return folder && ::fstatat(folder.get(), name.constData(), &status, followLast ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
}

bool ChosenAccess(const QString &path, int access)
{
    if (path.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    const auto [folder, name] = chosenFolder(AT_FDCWD, QFile::encodeName(path));
    return folder && ::faccessat(folder.get(), name.constData(), access, 0) == 0;
}

Descriptor OpenChosenFolder(const QString &path)
{
    if (path.isEmpty()) {
        errno = ENOENT;
        return Descriptor();
    }
    const auto [folder, name] = chosenFolder(AT_FDCWD, QFile::encodeName(path));
    return folder ? openFolderAt(folder.get(), name) : Descriptor();
}

QString ChosenCanonicalPath(const QString &path)
{
    if (path.isEmpty())
        return {};
    const auto [folder, name] = chosenFolder(AT_FDCWD, QFile::encodeName(path));
    const Descriptor held(folder ? ::openat(folder.get(), name.constData(), O_PATH | O_CLOEXEC) : -1);
    if (!held)
        return {};
    QByteArray text(PATH_MAX, '\0');
    const ssize_t length = ::readlink(("/proc/self/fd/" + QByteArray::number(held.get())).constData(), text.data(),
                                      static_cast<size_t>(text.size()));
    if (length <= 0 || text.at(0) != '/')
        return QFileInfo(path).canonicalFilePath();
    text.truncate(length);
    return QFile::decodeName(text);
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
    struct stat holder {};
    if (::fstat(folder, &holder) != 0)
        return QStringLiteral("cannot be replaced: %1").arg(systemText(errno));
    if (::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) != 0)
        return QStringLiteral("lies in a folder this account may not write: %1").arg(systemText(errno));
    if (const OthersHand keeper = KeptFromThisAccount(file, holder))
        return keeper.words() + QStringLiteral(", in a folder where only its owner may replace it");
    if (ownership == Ownership::Shared)
        return {};
    // The right to write is asked as the file's opening would ask it (the effective account's, so
    // that root may write its own read-only file, as it may open it).
    if (::faccessat(folder, name.constData(), W_OK, AT_EACCESS) != 0)
        return QStringLiteral("is not writable by this account: %1").arg(systemText(errno));
    // Root's file counts as another account's here: replaced, it would become this account's.
    if (const OthersHand owner = OwnedByOtherThanThisAccount(file))
        return owner.words() + QStringLiteral(", and would become this account's");
    return {};
}

} // namespace dao
