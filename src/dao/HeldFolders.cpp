#include "dao/HeldFolders.h"

#include "dao/OtherAccounts.h"

#include <QFile>
#include <QRegularExpression>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace dao {

namespace {

constexpr char kDescriptors[] = "/proc/self/fd/";
constexpr size_t kDescriptorsLength = sizeof kDescriptors - 1;

// Where the descriptor's number ends in a path that begins with the descriptors' folder; 0 when
// the path does not.
size_t afterDescriptor(const char *path)
{
    if (std::strncmp(path, kDescriptors, kDescriptorsLength) != 0)
        return 0;
    size_t at = kDescriptorsLength;
    while (path[at] >= '0' && path[at] <= '9')
        ++at;
    return at > kDescriptorsLength ? at : 0;
}

// A file named through a descriptor ("/proc/self/fd/<n>/<name>"), whether held here or not.
bool isDescriptorFileName(const char *path)
{
    const size_t end = afterDescriptor(path);
    return end > 0 && path[end] == '/' && path[end + 1] != '\0';
}

// A folder named through a descriptor, or the process's own folder on the way to one: links the
// engine must not write out as the paths they lead to today.
bool isDescriptorFolder(const char *path)
{
    if (std::strcmp(path, "/proc/self") == 0)
        return true;
    const size_t end = afterDescriptor(path);
    return end > 0 && (path[end] == '\0' || (path[end] == '/' && path[end + 1] == '\0'));
}

// A folder held, by the name its files are given and the path the user knows.
struct HeldEntry {
    int fd;
    QByteArray name;
    QByteArray path;
};

// The owner of a dataset the engine opened outside the held folders, as the descriptor it was handed
// gives it, by the name the engine asked for (the name its journal is named after).
struct DatasetOwner {
    QByteArray name;
    uid_t owner;
};

struct HeldRegistry {
    std::mutex lock;
    std::vector<HeldEntry> folders; // the latest last
    std::vector<DatasetOwner> datasetOwners;
    bool byPath = false;
};

// Never destroyed: a held folder kept in a static of its own (Spool's) is let go at exit, after a
// registry made later than that static would already be gone.
HeldRegistry &heldRegistry()
{
    static HeldRegistry *const r = new HeldRegistry;
    return *r;
}

// Where a path lies among the held folders: the folder (its descriptor, -1 when in none) and the
// rest of the path in it (empty for the folder itself). The held folder whose name is the longest
// beginning of the path wins (Spool's extract folder over Spool), the latest of equal names.
struct HeldPlace {
    int fd = -1;
    QByteArray name;  // the held folder's
    QByteArray rest;
    QByteArray shown; // the path as the user knows it
};

// The caller holds the registry's lock.
HeldPlace findHeld(const char *path)
{
    HeldPlace found;
    qsizetype longest = -1;
    for (const HeldEntry &held : heldRegistry().folders) {
        const qsizetype length = held.name.size();
        if (length < longest || std::strncmp(path, held.name.constData(), static_cast<size_t>(length)) != 0 ||
            (path[length] != '\0' && path[length] != '/'))
            continue;
        longest = length;
        found.fd = held.fd;
        found.name = held.name;
        const char *rest = path + length;
        while (*rest == '/')
            ++rest;
        found.rest = QByteArray(rest);
        found.shown = found.rest.isEmpty() ? held.path : held.path + '/' + found.rest;
    }
    return found;
}

// True when the path is a folder on the way to a folder held by its path.
bool leadsToHeldFolder(const char *path)
{
    const size_t length = std::strlen(path);
    for (const HeldEntry &held : heldRegistry().folders) {
        if (static_cast<size_t>(held.name.size()) > length && held.name.startsWith(path) &&
            (held.name[static_cast<qsizetype>(length)] == '/' || (length > 0 && path[length - 1] == '/')))
            return true;
    }
    return false;
}

bool descriptorNamesWork() { return ::access("/proc/self/fd", X_OK) == 0; }

// What the engine was refused last, on this thread.
thread_local QString refusedOpen;

QString decoded(const QByteArray &path) { return QFile::decodeName(path); }

// Why a file the engine asked for was refused, in the words after its name.
QString refusalOf(const OpenedFile &opened)
{
    return opened.standing ? opened.why : QStringLiteral("cannot be opened (%1)").arg(opened.why);
}

// What the opener made of the engine's open, as the engine takes it: the descriptor; else -1 with
// errno, and the refusal noted (not for a file that is not there: the engine looks for files it may
// not find).
int handedToEngine(OpenedFile &opened, const QByteArray &shownPath)
{
    if (opened)
        return opened.fd.release();
    if (!opened.why.isEmpty())
        refusedOpen = QLatin1Char('\'') + decoded(shownPath) + QStringLiteral("' ") + refusalOf(opened);
    errno = opened.error;
    return -1;
}

// Why the open file in a held folder is not the engine's to take: another account made it
// (dao/OtherAccounts: neither this account nor root), as the words after its name; empty when it
// may be taken. The Load's folders are this account's alone, so such a file was put there against it.
QString whyNotTakenInHeld(int fd)
{
    struct stat file {};
    if (::fstat(fd, &file) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    const OthersHand hand = AnotherAccountsHand(file);
    if (!hand)
        return {};
    return hand.words() + QStringLiteral(", in the program's working folder, and the program takes none there");
}

// A file of a held folder (or named through a descriptor: AT_FDCWD and its path) opened as the one
// opener opens it, with the waits of its I/O as asked (handedToEngine); another account's is refused.
int openPlainFileOnly(int folder, const QByteArray &name, const QByteArray &shownPath, int flags, int mode)
{
    OpenedFile opened = OpenPlainFile(folder, name, {flags, static_cast<mode_t>(mode), Links::Refused, false});
    if (opened) {
        opened.why = whyNotTakenInHeld(opened.fd.get());
        if (!opened.why.isEmpty()) {
            opened.standing = S_IFREG;
            opened.error = EACCES;
            opened.fd = Descriptor();
        }
    }
    return handedToEngine(opened, shownPath);
}

// The system's random source, which the engine reads to seed itself: a fixed name of the system's.
constexpr char kRandomSource[] = "/dev/urandom";

// The dataset a file the engine keeps beside one (its journal, its WAL and the WAL's index) is
// named after, and what that file is; an empty name for any other name.
struct Beside {
    QByteArray dataset;
    const char *what = "";
};

Beside datasetBeside(const char *path)
{
    const QByteArray name(path);
    for (const BesideFile &kept : kBesideFiles) {
        const qsizetype length = qsizetype(std::strlen(kept.suffix));
        if (name.endsWith(kept.suffix) && name.size() > length)
            return {name.chopped(length), kept.what};
    }
    return {};
}

// Notes the owner of the dataset the engine was handed at that name, as its descriptor gives it.
// The caller holds the registry's lock.
void noteDatasetOwner(const QByteArray &name, int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return;
    std::vector<DatasetOwner> &owners = heldRegistry().datasetOwners;
    for (DatasetOwner &known : owners) {
        if (known.name == name) {
            known.owner = status.st_uid;
            return;
        }
    }
    owners.push_back({name, status.st_uid});
}

// Why the open file beside the dataset is not the engine's to take: another account put it there
// (dao/OtherAccounts: it is neither this account's, root's nor that of the owner of the dataset the
// engine opened at that name), as the words after its name; empty when it may be taken. The caller
// holds the registry's lock.
QString whyNotTakenBeside(int fd, const Beside &beside)
{
    struct stat file {};
    if (::fstat(fd, &file) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    uid_t owner = kNoAccount;
    for (const DatasetOwner &known : heldRegistry().datasetOwners)
        owner = known.name == beside.dataset ? known.owner : owner;
    return WhyNotTakenBeside(file, owner, QString::fromLatin1(beside.what));
}

// A file outside the held folders, opened through the opener: never waited on, only a plain file
// (or a folder opened to sync it).
// The dataset asked for is the one the caller named, its links followed as a name the user chose;
// what the engine keeps beside it, or makes new, follows no link, and beside a dataset only a file
// of one name that this account, root or the owner of the dataset opened at that name made is taken.
// Else -1 with errno, the refusal noted as in a held folder.
int openOutsideHeldFolders(const char *path, int flags, int mode)
{
    if (std::strcmp(path, kRandomSource) == 0 && (flags & (O_ACCMODE | O_CREAT)) == O_RDONLY)
        return ::open(kRandomSource, O_RDONLY | O_CLOEXEC);
    const QByteArray name(path);
    const Beside besideOf = datasetBeside(path);
    const bool beside = !besideOf.dataset.isEmpty();
    // The engine opens the folder of a file it made there, to sync the folder: taken as a folder.
    if (!beside && (flags & (O_ACCMODE | O_CREAT)) == O_RDONLY) {
        Descriptor folder = OpenChosenFolder(QFile::decodeName(path));
        if (folder)
            return folder.release();
    }
    const Links links = beside || (flags & O_CREAT) ? Links::Refused : Links::Chosen;
    OpenedFile opened = OpenPlainFile(AT_FDCWD, name, {flags, static_cast<mode_t>(mode), links, beside});
    if (opened && !beside)
        noteDatasetOwner(name, opened.fd.get());
    if (opened && beside) {
        opened.why = whyNotTakenBeside(opened.fd.get(), besideOf);
        if (!opened.why.isEmpty()) {
            opened.standing = S_IFREG;
            opened.error = EACCES;
            opened.fd = Descriptor();
        }
    }
    return handedToEngine(opened, name);
}

int openKeepingToHeldFolders(const char *path, int flags, int mode)
{
    const std::lock_guard<std::mutex> guard(heldRegistry().lock);
    const HeldPlace held = findHeld(path);
    if (held.fd >= 0 && held.rest.isEmpty())
        return ::fcntl(held.fd, F_DUPFD_CLOEXEC, 0); // the folder itself, to sync what was made in it
    if (held.fd < 0 && !isDescriptorFileName(path))
        return openOutsideHeldFolders(path, flags, mode);
    return held.fd >= 0 ? openPlainFileOnly(held.fd, held.rest, held.shown, flags, S_IRUSR | S_IWUSR)
                        : openPlainFileOnly(AT_FDCWD, QByteArray(path), QByteArray(path), flags, S_IRUSR | S_IWUSR);
}

// What stands at a name outside the held folders, asked in the folder that holds it, held open (the
// opener's walk, links on the way followed as the system follows them): never by the path itself.
int statOutsideHeldFolders(const char *path, struct stat *status, bool followLast)
{
    return ChosenStatus(QFile::decodeName(path), *status, followLast) ? 0 : -1;
}

int lstatKeepingToHeldFolders(const char *path, struct stat *status)
{
    const std::lock_guard<std::mutex> guard(heldRegistry().lock);
    const HeldPlace held = findHeld(path);
    if (held.fd >= 0 && held.rest.isEmpty())
        return ::fstat(held.fd, status);
    if (held.fd < 0 && (isDescriptorFolder(path) || leadsToHeldFolder(path)))
        return statOutsideHeldFolders(path, status, true);
    const int result = held.fd >= 0 ? ::fstatat(held.fd, held.rest.constData(), status, AT_SYMLINK_NOFOLLOW)
                                    : statOutsideHeldFolders(path, status, false);
    // A link at a file's name in a held folder is not followed to where it leads: taken for a file,
    // its opening (no link followed) refuses it.
    if (result == 0 && S_ISLNK(status->st_mode) && (held.fd >= 0 || isDescriptorFileName(path)))
        status->st_mode = S_IFREG;
    return result;
}

// What stands at a name of a held folder, as its folder holds it (a link as a link: the engine takes
// anything but a plain file for a journal it must look into, and its opening refuses it).
int statKeepingToHeldFolders(const char *path, struct stat *status)
{
    const std::lock_guard<std::mutex> guard(heldRegistry().lock);
    const HeldPlace held = findHeld(path);
    if (held.fd < 0)
        return statOutsideHeldFolders(path, status, true);
    return held.rest.isEmpty() ? ::fstat(held.fd, status)
                               : ::fstatat(held.fd, held.rest.constData(), status, AT_SYMLINK_NOFOLLOW);
}

int accessKeepingToHeldFolders(const char *path, int mode)
{
    const std::lock_guard<std::mutex> guard(heldRegistry().lock);
    const HeldPlace held = findHeld(path);
    // Outside the held folders asked as a stat is, in the folder that holds the name.
    if (held.fd < 0)
        return ChosenAccess(QFile::decodeName(path), mode) ? 0 : -1;
    return ::faccessat(held.fd, held.rest.isEmpty() ? "." : held.rest.constData(), mode, 0);
}

int unlinkKeepingToHeldFolders(const char *path)
{
    const std::lock_guard<std::mutex> guard(heldRegistry().lock);
    const HeldPlace held = findHeld(path);
    if (held.fd >= 0 && !held.rest.isEmpty())
        return ::unlinkat(held.fd, held.rest.constData(), 0);
    // Outside the held folders, from the descriptor of the folder the name lies in, the way there
    // judged link by link as the engine's opens judge it (FollowedLinks): what stands at the name
    // is removed as it stands, a link as a link.
    const char *slash = std::strrchr(path, '/');
    const QByteArray folder = !slash ? QByteArray(".") : slash == path ? QByteArray("/") : QByteArray(path, int(slash - path));
    Descriptor at;
    if (folder == "." || folder == "/") {
        at = Descriptor(::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    } else {
        const LinkEnd end = FollowedLinks(AT_FDCWD, folder, decoded(folder));
        if (!end.folder) {
            errno = end.error ? end.error : ELOOP;
            return -1;
        }
        at = Descriptor(::openat(end.folder.get(), end.name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return at ? ::unlinkat(at.get(), slash ? slash + 1 : path, 0) : -1;
}

} // namespace

HeldFolder::HeldFolder(int fd, const QString &path) : m_fd(fd)
{
    if (!m_fd)
        return;
    HeldRegistry &r = heldRegistry();
    const std::lock_guard<std::mutex> guard(r.lock);
    const bool byPath = r.byPath || !descriptorNamesWork();
    m_name = byPath ? path : QString::fromLatin1(kDescriptors) + QString::number(m_fd.get());
    r.folders.push_back({m_fd.get(), QFile::encodeName(m_name), QFile::encodeName(path)});
}

HeldFolder::HeldFolder(HeldFolder &&other) noexcept
    : m_fd(std::move(other.m_fd)), m_name(std::exchange(other.m_name, QString()))
{
}

HeldFolder &HeldFolder::operator=(HeldFolder &&other) noexcept
{
    if (this != &other) {
        forget();
        m_fd = std::move(other.m_fd);
        m_name = std::exchange(other.m_name, QString());
    }
    return *this;
}

HeldFolder::~HeldFolder() { forget(); }

void HeldFolder::forget()
{
    if (!m_fd)
        return;
    {
        HeldRegistry &r = heldRegistry();
        const std::lock_guard<std::mutex> guard(r.lock);
        for (auto held = r.folders.begin(); held != r.folders.end(); ++held) {
            if (held->fd == m_fd.get()) {
                r.folders.erase(held);
                break;
            }
        }
    }
    m_fd = Descriptor();
    m_name.clear();
}

QString HeldFolderOf(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const std::lock_guard<std::mutex> guard(heldRegistry().lock);
    const HeldPlace held = findHeld(name.constData());
    return held.fd < 0 ? QString() : QFile::decodeName(held.name);
}

bool IsInHeldFolder(const char *path)
{
    const std::lock_guard<std::mutex> guard(heldRegistry().lock);
    const HeldPlace held = findHeld(path);
    return held.fd >= 0 && !held.rest.isEmpty();
}

int OpenHeldFolder(const QString &name)
{
    const QByteArray encoded = QFile::encodeName(name);
    const std::lock_guard<std::mutex> guard(heldRegistry().lock);
    const HeldPlace held = findHeld(encoded.constData());
    return held.fd >= 0 && held.rest.isEmpty() ? ::fcntl(held.fd, F_DUPFD_CLOEXEC, 0) : -1;
}

QString ShownHeldPaths(QString text)
{
    static const QRegularExpression descriptor(QStringLiteral("/proc/self/fd/[0-9]+"));
    if (!text.contains(QLatin1String(kDescriptors)))
        return text;
    const std::lock_guard<std::mutex> guard(heldRegistry().lock);
    QString shownText;
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator found = descriptor.globalMatch(text); found.hasNext();) {
        const QRegularExpressionMatch match = found.next();
        const QByteArray name = QFile::encodeName(match.captured());
        for (auto held = heldRegistry().folders.rbegin(); held != heldRegistry().folders.rend(); ++held) {
            if (held->name == name) {
                shownText += text.mid(from, match.capturedStart() - from) + decoded(held->path);
                from = match.capturedEnd();
                break;
            }
        }
    }
    return shownText + text.mid(from);
}

QString OpenForReading(QFile &file, const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    HeldPlace held;
    {
        const std::lock_guard<std::mutex> guard(heldRegistry().lock);
        held = findHeld(name.constData());
        if (held.fd >= 0)
            held.fd = ::fcntl(held.fd, F_DUPFD_CLOEXEC, 0);
    }
    // Outside a held folder the name is one the user chose: its links are followed, but a pipe or a
    // device there is refused, never waited on.
    const bool chosen = held.fd < 0 && !isDescriptorFileName(name.constData());
    const Descriptor folder(held.fd);
    OpenedFile opened = chosen ? OpenPlainFile(path, {O_RDONLY, 0666, Links::Chosen, false})
                               : OpenPlainFile(folder ? folder.get() : AT_FDCWD, folder ? held.rest : name, PlainFileRequest{});
    if (opened && file.open(opened.fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        opened.fd.release();
        return {};
    }
    if (opened.standing)
        return opened.refusal();
    return opened.why.isEmpty() ? QString::fromLocal8Bit(std::strerror(opened.error)) : opened.why;
}

QString TakeRefusedOpen() { return std::exchange(refusedOpen, QString()); }

void KeepEngineInHeldFolders()
{
    static const bool kept = [] {
        sqlite3_vfs *unixFiles = sqlite3_vfs_find("unix");
        if (!unixFiles || unixFiles->iVersion < 3 || !unixFiles->xSetSystemCall)
            return false;
        const auto keep = [unixFiles](const char *call, auto *replacement) {
            unixFiles->xSetSystemCall(unixFiles, call, reinterpret_cast<sqlite3_syscall_ptr>(replacement));
        };
        keep("open", &openKeepingToHeldFolders);
        keep("lstat", &lstatKeepingToHeldFolders);
        keep("stat", &statKeepingToHeldFolders);
        keep("access", &accessKeepingToHeldFolders);
        keep("unlink", &unlinkKeepingToHeldFolders);
        return true;
    }();
    (void)kept;
}

void NameHeldFoldersByPath(bool byPath)
{
    const std::lock_guard<std::mutex> guard(heldRegistry().lock);
    heldRegistry().byPath = byPath;
}

bool StillNamed(int folder, const QByteArray &name, int fd)
{
    struct stat opened {}, named {};
    return ::fstat(fd, &opened) == 0 && ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

} // namespace dao
