#include "app/ProgramLock.h"

#include "appcore/LockFiles.h"
#include "appcore/Messages.h"
#include "veyshared/FileAndPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <memory>

namespace app {

namespace {

// The lock this process holds: the program's lock when it was free, else one of its own beside it,
// so that every running copy is seen by the others whichever way it was started.
std::unique_ptr<HeldLockFile> &heldLock()
{
    static std::unique_ptr<HeldLockFile> lock;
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

// A line of its own after the holder's lines, which the lock's readers pass over: a second copy
// names the folder the running one was started from.
const QByteArray kFolderLine = QByteArrayLiteral("program folder: ");

QString programFolderIn(const QString &lockFile)
{
    for (const QByteArray &line : ReadLockFile(lockFile).split('\n')) {
        if (line.startsWith(kFolderLine))
            return QString::fromUtf8(line.mid(kFolderLine.size()));
    }
    return {};
}

// The lock file of another running copy; empty when none is seen.
QString otherCopysLockFile()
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
            return path;
    }
    return {};
}

void hold(LockAttempt &attempt)
{
    heldLock() = std::move(attempt.lock);
    heldLock()->note(kFolderLine + vey::FileAndPath::ProgramFolder().toUtf8());
}

} // namespace

QString ProgramLockFile()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QLatin1Char('/') + ProgramName() + QStringLiteral(".lock");
}

bool AcquireProgramLock()
{
    if (heldByThisProcess(ProgramLockFile()))
        return true;
    LockAttempt attempt = TryLockFile(ProgramLockFile());
    if (attempt.lock) {
        hold(attempt);
        return true;
    }
    // Taken by another copy, or damaged beyond taking over: either way this copy shows itself
    // through a lock of its own beside it.
    if (!heldByThisProcess(ownSideLockFile())) {
        LockAttempt side = TryLockFile(ownSideLockFile());
        if (side.lock)
            hold(side);
    }
    return false;
}

bool ProgramLockHeldByOther() { return !otherCopysLockFile().isEmpty(); }

QString OtherCopysProgramFolder()
{
    const QString lockFile = otherCopysLockFile();
    return lockFile.isEmpty() ? QString() : programFolderIn(lockFile);
}

void ReleaseProgramLock() { heldLock().reset(); }

bool DeleteLockFiles(int, bool &mobileLinkRunning)
{
    mobileLinkRunning = false;
    return !ProgramLockHeldByOther();
}

} // namespace app
