#include "appcore/LockFiles.h"

#include <algorithm>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QThread>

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
            attempt.outcome = LockAttempt::Outcome::HeldByOther;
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
