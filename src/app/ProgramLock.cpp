#include "app/ProgramLock.h"

#include "appcore/LockFiles.h"

#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <memory>

namespace app {

namespace {

// The lock this process holds: the program's lock when it was free, else one of its own beside it,
// so that every running copy is seen by the others whichever way it was started.
std::unique_ptr<QLockFile> &heldLock()
{
    static std::unique_ptr<QLockFile> lock;
    return lock;
}

QString ownSideLockFile()
{
    QString path = ProgramLockFile();
    path.chop(5); // ".lock"
    return path + QLatin1Char('.') + QString::number(QCoreApplication::applicationPid()) + QStringLiteral(".lock");
}

// The program's lock and the side locks of copies that found it taken.
QStringList copyLockFiles()
{
    const QFileInfo main(ProgramLockFile());
    const QString base = main.completeBaseName();
    QStringList paths{main.filePath()};
    const QStringList sides = main.dir().entryList({base + QStringLiteral(".*.lock")}, QDir::Files | QDir::Hidden);
    for (const QString &side : sides)
        paths << main.dir().filePath(side);
    return paths;
}

bool heldByThisProcess(const QString &path)
{
    const auto &held = heldLock();
    return held && held->isLocked() && held->fileName() == path;
}

} // namespace

QString ProgramLockFile()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    const auto &g = vey::program().g;
    const QString name = g && !g->g_strProgName.isEmpty() ? g->g_strProgName : QStringLiteral("JVR to PLQ Converter");
    return folder + QLatin1Char('/') + name + QStringLiteral(".lock");
}

bool AcquireProgramLock()
{
    if (heldByThisProcess(ProgramLockFile()))
        return true;
    LockAttempt attempt = TryLockFile(ProgramLockFile());
    if (attempt.lock) {
        heldLock() = std::move(attempt.lock);
        return true;
    }
    // Taken by another copy, or damaged beyond taking over: either way this copy shows itself
    // through a lock of its own beside it.
    if (!heldByThisProcess(ownSideLockFile())) {
        LockAttempt side = TryLockFile(ownSideLockFile());
        if (side.lock)
            heldLock() = std::move(side.lock);
    }
    return false;
}

bool ProgramLockHeldByOther()
{
    for (const QString &path : copyLockFiles()) {
        if (heldByThisProcess(path))
            continue;
        // Free, left by a copy that died (removed or not), or damaged: nobody is seen to run there.
        // A lock this account may not open is another account's copy's.
        LockAttempt probe = TryLockFile(path);
        if (probe.lock)
            probe.lock->unlock();
        if (probe.outcome == LockAttempt::Outcome::HeldByOther ||
            probe.outcome == LockAttempt::Outcome::HeldByOtherAccount)
            return true;
    }
    return false;
}

void ReleaseProgramLock() { heldLock().reset(); }

bool DeleteLockFiles(int, bool &mobileLinkRunning)
{
    mobileLinkRunning = false;
    return !ProgramLockHeldByOther();
}

} // namespace app
