#include "app/ProgramLock.h"

#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

#include <memory>

namespace app {

namespace {

std::unique_ptr<QLockFile> &heldLock()
{
    static std::unique_ptr<QLockFile> lock;
    return lock;
}

std::unique_ptr<QLockFile> newLock()
{
    auto lock = std::make_unique<QLockFile>(ProgramLockFile());
    // Only a dead holder makes a lock stale, however long a copy has been running.
    lock->setStaleLockTime(0);
    return lock;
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
    auto &held = heldLock();
    if (held && held->isLocked() && held->fileName() == ProgramLockFile())
        return true;
    auto lock = newLock();
    if (!lock->tryLock(0))
        return false;
    held = std::move(lock);
    return true;
}

bool ProgramLockHeldByOther()
{
    const auto &held = heldLock();
    if (held && held->isLocked() && held->fileName() == ProgramLockFile())
        return false;
    auto probe = newLock();
    if (probe->tryLock(0)) {
        probe->unlock();
        return false;
    }
    return probe->error() == QLockFile::LockFailedError;
}

void ReleaseProgramLock() { heldLock().reset(); }

bool DeleteLockFiles(int, bool &mobileLinkRunning)
{
    mobileLinkRunning = false;
    return !ProgramLockHeldByOther();
}

} // namespace app
