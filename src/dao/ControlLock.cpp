#include "dao/ControlLock.h"

#include "dao/HeldFolders.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace dao {

namespace {

// The lock file's folder opened, and the file's name in it: every step on the file works from that
// folder, so a link put where the folder or the file was is never followed.
struct LockPlace {
    int folder = -1;
    QByteArray name;
    LockPlace(const QString &lockPath)
    {
        const QFileInfo info(lockPath);
        // A held folder is taken as it is held, whatever its name leads to now.
        folder = OpenHeldFolder(info.absolutePath());
        if (folder < 0)
            folder = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        name = QFile::encodeName(info.fileName());
    }
    ~LockPlace()
    {
        if (folder >= 0)
            ::close(folder);
    }
    LockPlace(const LockPlace &) = delete;
    LockPlace &operator=(const LockPlace &) = delete;
    int release() { return std::exchange(folder, -1); }
};

// What stands at the lock file's name when it is no lock file, for the refusal; empty when nothing
// stands there or it is a plain file of its own.
QString whatStandsThere(int folder, const QByteArray &name)
{
    struct stat standing {};
    if (::fstatat(folder, name.constData(), &standing, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    if (S_ISLNK(standing.st_mode))
        return QStringLiteral("a link stands there, and the program follows none");
    if (S_ISFIFO(standing.st_mode))
        return QStringLiteral("it is a pipe, not a plain file");
    if (S_ISDIR(standing.st_mode))
        return QStringLiteral("it is a folder, not a plain file");
    if (!S_ISREG(standing.st_mode))
        return QStringLiteral("it is a device or a socket, not a plain file");
    if (standing.st_nlink != 1)
        return QStringLiteral("it is another file's second name");
    return {};
}

// Opens the lock file as it stands, no link followed and no wait (a pipe waits for a writer); only a
// plain file with no other name is a lock file. -1 when there is none such, why saying why not.
int openLockFile(int folder, const QByteArray &name, int flags, QString *why = nullptr)
{
    if (folder < 0) {
        if (why)
            *why = QStringLiteral("its folder cannot be opened");
        return -1;
    }
    const int fd = ::openat(folder, name.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                            S_IRUSR | S_IWUSR);
    const int error = errno;
    struct stat opened {};
    if (fd >= 0 && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_nlink == 1)
        return fd;
    if (why) {
        *why = whatStandsThere(folder, name);
        if (why->isEmpty())
            *why = QString::fromLocal8Bit(std::strerror(fd >= 0 ? EINVAL : error));
    }
    if (fd >= 0)
        ::close(fd);
    errno = fd >= 0 ? EINVAL : error;
    return -1;
}

QString readCaption(int folder, const QByteArray &name)
{
    const int fd = openLockFile(folder, name, O_RDONLY);
    if (fd < 0)
        return QString();
    QFile file;
    QByteArray text;
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        text = file.read(4096);
    else
        ::close(fd);
    return QString::fromUtf8(text).section(QLatin1Char('\n'), 0, 0);
}

[[noreturn]] void refuse(const QString &heldBy)
{
    raise(err::TableLocked,
          QStringLiteral("The data is locked by another process (%1). Please try again later.").arg(heldBy));
}

} // namespace

QString ControlLock::lockFilePath(const QString &datasetPath)
{
    const QFileInfo info(datasetPath);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".ctl");
}

ControlLock::ControlLock(const Database &db, const QString &caption) : ControlLock(db.path(), caption) {}

ControlLock::ControlLock(const QString &datasetPath, const QString &caption)
{
    QString heldBy;
    if (!acquire(datasetPath, caption, &heldBy))
        refuse(heldBy);
}

ControlLock::~ControlLock() { release(); }

std::unique_ptr<ControlLock> ControlLock::tryAcquire(const QString &datasetPath, const QString &caption,
                                                     QString *heldBy)
{
    std::unique_ptr<ControlLock> lock(new ControlLock);
    if (!lock->acquire(datasetPath, caption, heldBy))
        return nullptr;
    return lock;
}

bool ControlLock::acquire(const QString &datasetPath, const QString &caption, QString *heldBy)
{
    if (datasetPath.isEmpty())
        raise(err::InvalidOperation, QStringLiteral("Invalid operation."));
    const QString path = lockFilePath(datasetPath);
    LockPlace place(path);
    // The file may be removed by a holder releasing between our open and our lock; then the
    // lock we got is on a file nobody else will see, so open again.
    for (int attempt = 0; attempt < 10; ++attempt) {
        QString why;
        const int fd = openLockFile(place.folder, place.name, O_RDWR | O_CREAT, &why);
        if (fd < 0)
            raise(err::General, QStringLiteral("Cannot create the lock file '%1' (%2).").arg(path, why));
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            if (heldBy)
                *heldBy = readCaption(place.folder, place.name);
            return false;
        }
        if (dao::StillNamed(place.folder, place.name, fd)) {
            const QByteArray text = caption.toUtf8() + '\n' + QByteArray::number(::getpid()) + '\n';
            if (::ftruncate(fd, 0) != 0 || ::write(fd, text.constData(), static_cast<size_t>(text.size())) < 0) {
                // The caption is only for the refusal message; the lock itself holds.
            }
            m_fd = fd;
            m_folder = place.release();
            m_name = place.name;
            m_path = path;
            m_caption = caption;
            return true;
        }
        ::close(fd);
    }
    if (heldBy)
        *heldBy = readCaption(place.folder, place.name);
    return false;
}

QString ControlLock::holder(const QString &datasetPath)
{
    const LockPlace place(lockFilePath(datasetPath));
    const int fd = openLockFile(place.folder, place.name, O_RDONLY);
    if (fd < 0)
        return QString();
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return held ? readCaption(place.folder, place.name) : QString();
}

void ControlLock::release()
{
    if (m_fd < 0)
        return;
    // Remove the file while still holding the lock, so that no one locks a file about to go; only
    // the file this lock holds, never another put in its place.
    if (dao::StillNamed(m_folder, m_name, m_fd))
        ::unlinkat(m_folder, m_name.constData(), 0);
    ::close(m_fd);
    ::close(m_folder);
    m_fd = -1;
    m_folder = -1;
}

} // namespace dao
