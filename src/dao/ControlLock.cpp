#include "dao/ControlLock.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dao {

namespace {

QString readCaption(const QString &lockPath)
{
    QFile file(lockPath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll()).section(QLatin1Char('\n'), 0, 0);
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
    const QByteArray name = QFile::encodeName(path);
    // The file may be removed by a holder releasing between our open and our lock; then the
    // lock we got is on a file nobody else will see, so open again.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            raise(err::General, QStringLiteral("Cannot create the lock file '%1'.").arg(path));
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            if (heldBy)
                *heldBy = readCaption(path);
            return false;
        }
        struct stat opened {}, named {};
        if (::fstat(fd, &opened) == 0 && ::stat(name.constData(), &named) == 0 && opened.st_ino == named.st_ino
            && opened.st_dev == named.st_dev) {
            const QByteArray text = caption.toUtf8() + '\n' + QByteArray::number(::getpid()) + '\n';
            if (::ftruncate(fd, 0) != 0 || ::write(fd, text.constData(), static_cast<size_t>(text.size())) < 0) {
                // The caption is only for the refusal message; the lock itself holds.
            }
            m_fd = fd;
            m_path = path;
            m_caption = caption;
            return true;
        }
        ::close(fd);
    }
    if (heldBy)
        *heldBy = readCaption(path);
    return false;
}

QString ControlLock::holder(const QString &datasetPath)
{
    const QString path = lockFilePath(datasetPath);
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QString();
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return held ? readCaption(path) : QString();
}

void ControlLock::release()
{
    if (m_fd < 0)
        return;
    // Remove the file while still holding the lock, so that no one locks a file about to go.
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
}

} // namespace dao
