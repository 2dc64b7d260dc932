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
    Descriptor folder;
    QByteArray name;
    explicit LockPlace(const QString &lockPath)
    {
        const QFileInfo info(lockPath);
        // A held folder is taken as it is held, whatever its name leads to now.
        folder = Descriptor(OpenHeldFolder(info.absolutePath()));
        if (!folder)
            folder = Descriptor(::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        name = QFile::encodeName(info.fileName());
    }
};

// Why the open lock file is not this account's to lock: another account made it (its captions
// would be that account's to read and change, and its lock that account's to hold against every
// Load), as the words of a refusal; empty when it is this account's.
QString whyNotOwnLockFile(int fd)
{
    struct stat file {};
    if (::fstat(fd, &file) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (file.st_uid == ::geteuid())
        return {};
    return QStringLiteral("it is a file of another account, '%1', and the program locks only a file of this "
                          "account's")
        .arg(AccountName(file.st_uid));
}

// Opens the lock file as the one opener opens it: only a plain file of this account's with no other
// name is a lock file. Invalid when there is none such, why saying why not.
Descriptor openLockFile(const Descriptor &folder, const QByteArray &name, int flags, QString *why = nullptr)
{
    if (!folder) {
        if (why)
            *why = QStringLiteral("its folder cannot be opened");
        return {};
    }
    OpenedFile opened = OpenPlainFile(folder.get(), name, {flags, S_IRUSR | S_IWUSR, Links::Refused, true});
    if (!opened && why)
        *why = opened.standing ? opened.refusal() : QString::fromLocal8Bit(std::strerror(opened.error));
    if (opened) {
        const QString notOwn = whyNotOwnLockFile(opened.fd.get());
        if (!notOwn.isEmpty()) {
            if (why)
                *why = notOwn;
            return {};
        }
    }
    return std::move(opened.fd);
}

QString readCaption(const Descriptor &folder, const QByteArray &name)
{
    const Descriptor fd = openLockFile(folder, name, O_RDONLY);
    QFile file;
    QByteArray text;
    if (fd && file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        text = file.read(4096);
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
        Descriptor fd = openLockFile(place.folder, place.name, O_RDWR | O_CREAT, &why);
        if (!fd)
            raise(err::General, QStringLiteral("Cannot create the lock file '%1' (%2).").arg(path, why));
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            if (heldBy)
                *heldBy = readCaption(place.folder, place.name);
            return false;
        }
        if (dao::StillNamed(place.folder.get(), place.name, fd.get())) {
            const QByteArray text = caption.toUtf8() + '\n' + QByteArray::number(::getpid()) + '\n';
            if (::ftruncate(fd.get(), 0) != 0 || ::write(fd.get(), text.constData(), static_cast<size_t>(text.size())) < 0) {
                // The caption is only for the refusal message; the lock itself holds.
            }
            m_fd = std::move(fd);
            m_folder = std::move(place.folder);
            m_name = place.name;
            m_path = path;
            m_caption = caption;
            return true;
        }
    }
    if (heldBy)
        *heldBy = readCaption(place.folder, place.name);
    return false;
}

QString ControlLock::holder(const QString &datasetPath)
{
    const LockPlace place(lockFilePath(datasetPath));
    const Descriptor fd = openLockFile(place.folder, place.name, O_RDONLY);
    if (!fd || ::flock(fd.get(), LOCK_SH | LOCK_NB) == 0)
        return QString();
    return readCaption(place.folder, place.name);
}

void ControlLock::release()
{
    if (!m_fd)
        return;
    // Remove the file while still holding the lock, so that no one locks a file about to go; only
    // the file this lock holds, never another put in its place.
    if (dao::StillNamed(m_folder.get(), m_name, m_fd.get()))
        ::unlinkat(m_folder.get(), m_name.constData(), 0);
    m_fd = Descriptor();
    m_folder = Descriptor();
}

} // namespace dao
