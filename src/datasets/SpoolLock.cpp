#include "datasets/SpoolLock.h"

#include "appcore/Messages.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"

#include <QDir>
#include <QLockFile>
#include <memory>

namespace datasets {

namespace {

std::unique_ptr<QLockFile> &heldLock()
{
    static std::unique_ptr<QLockFile> lock;
    return lock;
}

std::unique_ptr<QLockFile> newLock()
{
    auto lock = std::make_unique<QLockFile>(SpoolLockFile());
    // Only a dead holder makes the lock stale, however long a copy has been running.
    lock->setStaleLockTime(0);
    return lock;
}

bool heldHere()
{
    const auto &held = heldLock();
    return held && held->isLocked() && held->fileName() == SpoolLockFile();
}

} // namespace

QString SpoolLockFile()
{
    return vey::FileAndPath::WritableFolder() + QStringLiteral("/Spool.lock");
}

bool AcquireSpoolLock(QString &message)
{
    message.clear();
    if (heldHere())
        return true;
    QDir().mkpath(vey::FileAndPath::WritableFolder());
    auto lock = newLock();
    if (lock->tryLock(0)) {
        heldLock() = std::move(lock);
        return true;
    }
    const auto &g = vey::program().g;
    const QString name = g && !g->g_strProgName.isEmpty() ? g->g_strProgName : QStringLiteral("JVR to PLQ Converter");
    if (lock->error() == QLockFile::LockFailedError)
        message = QStringLiteral("Another copy of ") + name + QStringLiteral(" is running from the folder '") +
                  QDir::toNativeSeparators(vey::FileAndPath::WritableFolder()) +
                  QStringLiteral("' and is using its working data.\r\n\r\nPlease close it and try again.");
    else
        message = QStringLiteral("Sorry - ") + name + QStringLiteral(" cannot lock its working folder '") +
                  QDir::toNativeSeparators(vey::FileAndPath::WritableFolder() + QStringLiteral("/Spool")) +
                  QStringLiteral("'.\r\n\r\nPlease check that you may write to it.");
    return false;
}

bool SpoolLockHeldByOther()
{
    if (heldHere())
        return false;
    auto probe = newLock();
    if (probe->tryLock(0)) {
        probe->unlock(); // free, or left by a copy that died
        return false;
    }
    return probe->error() == QLockFile::LockFailedError;
}

void ReleaseSpoolLock() { heldLock().reset(); }

bool ClaimSpool()
{
    QString message;
    if (AcquireSpoolLock(message))
        return true;
    const auto &g = vey::program().g;
    app::AppMsgBox(message, vey::mb::Exclamation, g ? g->g_strProgName : QString());
    return false;
}

} // namespace datasets
