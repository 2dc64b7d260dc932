#include "appcore/LockFiles.h"

#include <algorithm>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace app {

namespace {

// Enough tries to outlast a holder that releases and takes its lock again meanwhile.
constexpr int kLockTries = 100;
constexpr int kLockPollMs = 50;

std::unique_ptr<QLockFile> newLockFile(const QString &path)
{
    auto lock = std::make_unique<QLockFile>(path);
    // Only a dead holder makes the lock stale, however long a copy has been running.
    lock->setStaleLockTime(0);
    return lock;
}

// How long ago the file last changed, in milliseconds (a time in the future counts as now).
qint64 lockAgeMs(const QFileInfo &info)
{
    return std::max<qint64>(0, info.lastModified().msecsTo(QDateTime::currentDateTime()));
}

LockFileOpenProbe &openProbe()
{
    static LockFileOpenProbe probe;
    return probe;
}

QString whyNotOpened(const QString &path)
{
    if (openProbe())
        return openProbe()(path);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString() : file.errorString();
}

// Who holds a lock, as its file says: the holder's process, computer, and the computer's identity
// and start (boot) as the holder saw them.
struct LockHolder {
    qint64 pid = 0;
    QString computer;
    QByteArray computerId;
    QByteArray bootId;
};

LockHolder holderIn(const QByteArray &content)
{
    const QList<QByteArray> lines = content.split('\n');
    const auto line = [&lines](int i) { return i < lines.size() ? lines[i].trimmed() : QByteArray(); };
    LockHolder holder;
    holder.pid = line(0).toLongLong();
    holder.computer = QString::fromUtf8(line(2));
    holder.computerId = line(3);
    holder.bootId = line(4);
    return holder;
}

bool onThisComputer(const LockHolder &holder)
{
    return holder.computer.isEmpty() || holder.computer == QSysInfo::machineHostName() ||
           (!holder.computerId.isEmpty() && holder.computerId == QSysInfo::machineUniqueId());
}

// Known to have stopped: on this computer, and started before it last started, or its process is
// gone. A process of another account that runs is seen as running.
bool hasStopped(const LockHolder &holder)
{
    if (!onThisComputer(holder) || holder.pid <= 0)
        return false;
    if (!holder.bootId.isEmpty() && holder.bootId != QSysInfo::bootUniqueId())
        return true;
    return ::kill(static_cast<pid_t>(holder.pid), 0) != 0 && errno == ESRCH;
}

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

enum class Removal { Removed, StillHeld, Changed, Refused };

// Removes the lock file of a holder that has stopped, opened for reading only: a copy that runs
// keeps its lock file locked, so taking that lock tells that no copy has it (StillHeld: one does),
// and the file read through it must still be the one that named the stopped holder (Changed: it was
// replaced or removed meanwhile). Refused with the system's reason in why.
Removal removeStoppedHoldersLock(const QString &path, const LockHolder &stopped, QString &why)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        why = systemError(error);
        return error == ENOENT ? Removal::Changed : Removal::Refused;
    }
    Removal removal = Removal::Changed;
    struct stat opened {}, named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        removal = Removal::StillHeld;
    } else if (::fstat(fd, &opened) == 0 && ::stat(name.constData(), &named) == 0 && opened.st_dev == named.st_dev &&
               opened.st_ino == named.st_ino) {
        QFile file;
        QByteArray content;
        if (file.open(fd, QIODevice::ReadOnly))
            content = file.readAll();
        file.close();
        const LockHolder holder = holderIn(content);
        if (holder.pid == stopped.pid && holder.bootId == stopped.bootId && holder.computer == stopped.computer) {
            const int error = ::unlink(name.constData()) == 0 ? 0 : errno;
            if (error == 0)
                removal = Removal::Removed;
            else if (error != ENOENT) {
                why = systemError(error);
                removal = Removal::Refused;
            }
        }
    }
    ::close(fd);
    return removal;
}

LockHolder holderOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? holderIn(file.readAll()) : LockHolder{};
}

} // namespace

LockFileOpenProbe setLockFileOpenProbe(LockFileOpenProbe probe)
{
    return std::exchange(openProbe(), std::move(probe));
}

LockAttempt TryLockFile(const QString &path)
{
    LockAttempt attempt;
    QElapsedTimer waited;
    waited.start();
    for (int tries = 0; tries < kLockTries; ++tries) {
        auto lock = newLockFile(path);
        if (lock->tryLock(0)) {
            attempt.outcome = LockAttempt::Outcome::Taken;
            attempt.lock = std::move(lock);
            return attempt;
        }
        if (lock->error() != QLockFile::LockFailedError) {
            attempt.outcome = LockAttempt::Outcome::NotMade;
            return attempt;
        }
        qint64 pid = 0;
        QString host, application;
        if (lock->getLockInfo(&pid, &host, &application)) {
            // A holder that has stopped leaves a lock that is taken over above, unless this account
            // may not write it (another account's): it is removed here, where its folder allows.
            const LockHolder holder = holderOf(path);
            if (holder.pid != pid)
                continue; // changed meanwhile
            QString why;
            switch (hasStopped(holder) ? removeStoppedHoldersLock(path, holder, why) : Removal::StillHeld) {
            case Removal::Removed:
            case Removal::Changed:
                continue;
            case Removal::Refused:
                attempt.outcome = LockAttempt::Outcome::LeftByStoppedCopy;
                attempt.why = why;
                return attempt;
            case Removal::StillHeld:
                break;
            }
            attempt.outcome = LockAttempt::Outcome::HeldByOther;
            if (!onThisComputer(holder))
                attempt.holderComputer = holder.computer.isEmpty() ? host : holder.computer;
            return attempt;
        }
        // Nobody can be read as its holder.
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink())
            continue; // released meanwhile
        if (info.isDir()) {
            if (QDir().rmdir(path))
                continue;
            attempt.outcome = LockAttempt::Outcome::Damaged;
            attempt.why = QStringLiteral("it is a folder, not a lock file");
            return attempt;
        }
        // Only what was read and found to be no lock may be taken over: a lock this account may
        // not open is another account's, whose copy may well be running.
        // (A link that leads nowhere cannot be opened either, and is no one's lock.)
        if (const QString why = whyNotOpened(path); !why.isEmpty() && info.exists()) {
            if (!QFileInfo::exists(path))
                continue; // released meanwhile
            attempt.outcome = LockAttempt::Outcome::HeldByOtherAccount;
            attempt.why = why;
            return attempt;
        }
        // A copy that has only just made its lock file writes its holder at once: give it a moment.
        if (lockAgeMs(info) < kUnreadableLockGraceMs && waited.elapsed() < kUnreadableLockGraceMs) {
            QThread::msleep(kLockPollMs);
            continue;
        }
        QFile unreadable(path);
        if (!unreadable.remove()) {
            attempt.outcome = LockAttempt::Outcome::Damaged;
            attempt.why = QStringLiteral("its holder cannot be read, and it cannot be removed (%1)")
                              .arg(unreadable.errorString());
            return attempt;
        }
    }
    attempt.outcome = LockAttempt::Outcome::Damaged;
    attempt.why = QStringLiteral("it keeps changing without a holder that can be read");
    return attempt;
}

} // namespace app
