#include "app/ProgramLock.h"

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

std::unique_ptr<QLockFile> newLock(const QString &path)
{
    auto lock = std::make_unique<QLockFile>(path);
    // Only a dead holder makes a lock stale, however long a copy has been running.
    lock->setStaleLockTime(0);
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
    auto lock = newLock(ProgramLockFile());
    if (lock->tryLock(0)) {
        heldLock() = std::move(lock);
        return true;
    }
    if (!heldByThisProcess(ownSideLockFile())) {
        auto side = newLock(ownSideLockFile());
        if (side->tryLock(0))
            heldLock() = std::move(side);
    }
    return false;
}

bool ProgramLockHeldByOther()
{
    for (const QString &path : copyLockFiles()) {
        if (heldByThisProcess(path))
            continue;
        auto probe = newLock(path);
        if (probe->tryLock(0)) {
            probe->unlock(); // free, or left by a copy that died: nobody runs there
            continue;
        }
        if (probe->error() == QLockFile::LockFailedError)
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
