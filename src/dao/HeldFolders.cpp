#include "dao/HeldFolders.h"

#include <QFile>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The held folder itself, or the process's own folder on the way to it: links the engine must not
// write out as the paths they lead to today.
bool isHeldFolderItself(const char *path)
{
    if (std::strcmp(path, "/proc/self") == 0)
        return true;
    const size_t end = afterDescriptor(path);
    return end > 0 && (path[end] == '\0' || (path[end] == '/' && path[end + 1] == '\0'));
}

int openKeepingToHeldFolders(const char *path, int flags, int mode)
{
    if (IsInHeldFolder(path)) {
        flags |= O_NOFOLLOW;
        mode = S_IRUSR | S_IWUSR;
    }
    return ::open(path, flags, mode);
}

int lstatKeepingToHeldFolders(const char *path, struct stat *status)
{
    if (isHeldFolderItself(path))
        return ::stat(path, status);
    const int result = ::lstat(path, status);
    // A link at a file's name in a held folder is not followed to where it leads: taken for a file,
    // its opening (no link followed) refuses it.
    if (result == 0 && S_ISLNK(status->st_mode) && IsInHeldFolder(path))
        status->st_mode = S_IFREG;
    return result;
}

} // namespace

QString HeldFolderPath(int folderFd) { return QString::fromLatin1(kDescriptors) + QString::number(folderFd); }

QString HeldFolderOf(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const size_t end = afterDescriptor(name.constData());
    return end > 0 && (name[end] == '\0' || name[end] == '/') ? QString::fromLatin1(name.left(end)) : QString();
}

bool IsInHeldFolder(const char *path)
{
    const size_t end = afterDescriptor(path);
    return end > 0 && path[end] == '/' && path[end + 1] != '\0';
}

QString OpenForReading(QFile &file, const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (!IsInHeldFolder(name.constData())) {
        file.setFileName(path);
        return file.open(QIODevice::ReadOnly) ? QString() : file.errorString();
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const int error = errno;
    struct stat opened {};
    if (fd >= 0 && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
        file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return {};
    if (fd >= 0)
        ::close(fd);
    if (fd < 0 && error != ELOOP)
        return QString::fromLocal8Bit(std::strerror(error));
    return fd < 0 ? QStringLiteral("a link stands in its place in the working folder, and the program follows none there")
                  : QStringLiteral("it is not a plain file");
}

void KeepEngineInHeldFolders()
{
    static const bool kept = [] {
        sqlite3_vfs *unixFiles = sqlite3_vfs_find("unix");
        if (!unixFiles || unixFiles->iVersion < 3 || !unixFiles->xSetSystemCall)
            return false;
        unixFiles->xSetSystemCall(unixFiles, "open", reinterpret_cast<sqlite3_syscall_ptr>(&openKeepingToHeldFolders));
        unixFiles->xSetSystemCall(unixFiles, "lstat", reinterpret_cast<sqlite3_syscall_ptr>(&lstatKeepingToHeldFolders));
        return true;
    }();
    (void)kept;
}

bool StillNamed(int folder, const QByteArray &name, int fd)
{
    struct stat opened {}, named {};
    return ::fstat(fd, &opened) == 0 && ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

} // namespace dao
