/*
 * Keeps at most one Spool lock for the process and turns each way of failing to get it into a
 * message that says what the user can do. AcquireSpoolLock puts the lock it takes in one static
 * holder, which heldHere reads and ReleaseSpoolLock empties. ClaimSpool must take the lock before
 * it calls TakeOverSpoolFolder, since only the lock's holder may clear what lies in Spool.
 * SpoolLockHeldByOther finds its answer by trying the lock and letting it go at once.
 */
#include "datasets/SpoolLock.h"

#include "appcore/LockFiles.h"
#include "appcore/Messages.h"
#include "dao/OtherAccounts.h"
#include "dao/PlainFiles.h"
#include "datasets/SpoolFolder.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/MessageService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace datasets {

namespace {

// The single holder, made at first use and shared by the functions below; null means that this
// process has taken no lock or has released it.
std::unique_ptr<app::HeldLockFile> &heldLock()
{
    static std::unique_ptr<app::HeldLockFile> lock;
    return lock;
}

// The file name is compared because SpoolLockFile asks for the writable folder at each call: a
// lock taken under a different folder does not count as held.
bool heldHere()
{
    const auto &held = heldLock();
    return held && held->isLocked() && held->fileName() == SpoolLockFile();
}

// The account that made what stands at the lock file's name, when only it (or the administrator)
// may delete it: another account's, in a folder that keeps each account's files (sticky). Empty
// when this account may delete it.
QString onlyItsMakerMayDelete(const QString &lockFile)
{
    // The entry itself is examined with lstat, because deleting a link deletes the link and not
    // its target; its folder is followed with stat. If either fails, the answer is empty, the same
    // as for a file this account may delete.
    struct stat standing {}, folder {};
    if (::lstat(QFile::encodeName(lockFile).constData(), &standing) != 0 ||
        ::stat(QFile::encodeName(QFileInfo(lockFile).absolutePath()).constData(), &folder) != 0)
        return {};
    const dao::OthersHand keeper = dao::KeptFromThisAccount(standing, folder);
    return keeper ? dao::AccountName(keeper.account) : QString();
}

// What the user is asked to do of a damaged lock file: delete it, or ask whoever may.
QString deleteDamagedLock(const QString &lockFile)
{
    const QString maker = onlyItsMakerMayDelete(lockFile);
    if (maker.isEmpty())
        return QStringLiteral("Please make sure no other copy is running, delete it and try again.");
    return QStringLiteral("This account may not delete it: please ask the account that made it, '") + maker +
           QStringLiteral("', or this computer's administrator, to delete it, and try again.");
}

} // namespace

QString SpoolLockFile()
{
    // Beside Spool and not inside it, so that emptying or removing Spool leaves the lock file
    // standing.
    return vey::FileAndPath::WritableFolder() + QStringLiteral("/Spool.lock");
}

bool AcquireSpoolLock(QString &message)
{
    message.clear();
    // A repeated call succeeds here without trying a file that this process already holds.
    if (heldHere())
        return true;
    dao::OpenFolder(vey::FileAndPath::WritableFolder(), {true}); // made where missing, as the lock's folder
    app::LockAttempt attempt = app::TryLockFile(SpoolLockFile());
    if (attempt.outcome == app::LockAttempt::Outcome::Taken) {
        // The assignment also destroys a lock still held under an earlier writable folder, so the
        // holder never keeps two.
        heldLock() = std::move(attempt.lock);
        return true;
    }
    const QString name = app::ProgramName();
    const QString folder = QDir::toNativeSeparators(vey::FileAndPath::WritableFolder());
    const QString lockFile = QDir::toNativeSeparators(SpoolLockFile());
    switch (attempt.outcome) {
    case app::LockAttempt::Outcome::HeldByOther:
        // A copy on another computer (a shared program folder) is closed there.
        message = attempt.holderComputer.isEmpty()
                      ? QStringLiteral("Another copy of ") + name + QStringLiteral(" is running from the folder '") +
                            folder + QStringLiteral("' and is using its working data (its lock file '") + lockFile +
                            QStringLiteral("').\r\n\r\nPlease close it and try again.")
                      : QStringLiteral("Another copy of ") + name + QStringLiteral(", running on the computer '") +
                            attempt.holderComputer + QStringLiteral("', is using the working data of the folder '") +
                            folder + QStringLiteral("' (its lock file '") + lockFile +
                            QStringLiteral("').\r\n\r\nPlease close it on that computer and try again.");
        break;
    case app::LockAttempt::Outcome::LeftByStoppedCopy: {
        // An empty maker changes both halves of the message: no account is named as having run the
        // copy, and the user is sent to whoever ran it instead of to "that account".
        const QString maker = onlyItsMakerMayDelete(SpoolLockFile());
        message = QStringLiteral("Sorry - the lock file '") + lockFile + QStringLiteral("' was left by a copy of ") + name +
                  (maker.isEmpty() ? QString() : QStringLiteral(" run by another account, '") + maker + QStringLiteral("',")) +
                  QStringLiteral(" that stopped without closing, and this account may not remove it (") + attempt.why +
                  (maker.isEmpty() ? QStringLiteral(").\r\n\r\nPlease ask the account that ran that copy")
                                   : QStringLiteral(").\r\n\r\nPlease ask that account")) +
                  QStringLiteral(", or this computer's administrator, to delete it, and try again.");
        break;
    }
    case app::LockAttempt::Outcome::HeldByOtherAccount:
        message = QStringLiteral("Another copy of ") + name +
                  QStringLiteral(", run by another account, holds the working data of the folder '") + folder +
                  QStringLiteral("': its lock file '") + lockFile +
                  QStringLiteral("' cannot be opened by this account (") + attempt.why +
                  QStringLiteral(").\r\n\r\nPlease close that copy and try again.");
        break;
    case app::LockAttempt::Outcome::Damaged:
        message = QStringLiteral("Sorry - the lock file '") + lockFile + QStringLiteral("', which keeps two copies of ") + name +
                  QStringLiteral(" from using the same working data, is damaged: ") + attempt.why +
                  QStringLiteral(".\r\n\r\n") + deleteDamagedLock(SpoolLockFile());
        break;
    // Outcomes without a case of their own are reported as a lock file that cannot be made; Taken
    // has returned above.
    default:
        message = QStringLiteral("Sorry - ") + name + QStringLiteral(" cannot lock its working folder '") +
                  QDir::toNativeSeparators(vey::FileAndPath::WritableFolder() + QStringLiteral("/Spool")) +
                  QStringLiteral("': its lock file '") + lockFile +
                  QStringLiteral("' cannot be made.\r\n\r\nPlease check that you may write to the folder '") + folder +
                  QStringLiteral("'.");
        break;
    }
    return false;
}

bool SpoolLockHeldByOther()
{
    // Answered before the probe, which would otherwise try, and might unlock, this process's own
    // lock.
    if (heldHere())
        return false;
    app::LockAttempt probe = app::TryLockFile(SpoolLockFile());
    if (probe.lock)
        probe.lock->unlock(); // free, or left by a copy that died
    // A damaged file, one left by a stopped copy or one that cannot be made gives False: none of
    // these shows a running copy.
    return probe.outcome == app::LockAttempt::Outcome::HeldByOther ||
           probe.outcome == app::LockAttempt::Outcome::HeldByOtherAccount;
}

// Does nothing when no lock is held, so it may be called more than once.
void ReleaseSpoolLock() { heldLock().reset(); }

bool ClaimSpool()
{
    QString message;
    if (AcquireSpoolLock(message)) {
        message = TakeOverSpoolFolder();
        if (message.isEmpty())
            return true;
        // Given back before the message box opens, so that the lock is not held while the user
        // reads it. The message is the one from whichever of the two steps refused.
        ReleaseSpoolLock();
    }
    app::AppMsgBox(message, vey::mb::Exclamation, app::ProgramName());
    return false;
}

} // namespace datasets
