#pragma once

#include <QString>

// Spool belongs to the program folder, not to a user: two running copies on one program folder
// would empty it under each other's feet. A copy owns Spool while it holds "Spool.lock" beside
// it; a copy that dies leaves a lock the next one takes over (or removes, where it may not write
// it: another account's), and so does a lock file read whole
// without a holder in it; one this account may not open is another account's copy's (see
// appcore/LockFiles.h).
namespace datasets {

QString SpoolLockFile();

// Takes the Spool lock for this process. True when held (also when it already was); False, with
// the message to show, naming the lock file, when another running copy holds it (one on another
// computer: the message names it; another account's), the lock file is damaged beyond taking over,
// it was left by a copy that stopped and this account may not remove it, or it cannot be made.
bool AcquireSpoolLock(QString &message);
// True when a running copy other than this process holds the Spool lock (or another account's
// lock file stands there).
bool SpoolLockHeldByOther();
void ReleaseSpoolLock();

// Takes the Spool lock before a copy touches Spool, and with it what a copy that has gone left there
// (TakeOverSpoolFolder); a refusal is shown to the user (False, the lock not held).
bool ClaimSpool();

} // namespace datasets
