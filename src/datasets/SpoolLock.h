#pragma once

#include <QString>

// Spool belongs to the program folder, not to a user: two running copies on one program folder
// would empty it under each other's feet. A copy owns Spool while it holds "Spool.lock" beside
// it; a copy that dies leaves a lock the next one takes over, and so does a lock file read whole
// without a holder in it; one this account may not open is another account's copy's (see
// appcore/LockFiles.h).
namespace datasets {

QString SpoolLockFile();

// Takes the Spool lock for this process. True when held (also when it already was); False, with
// the message to show, when another running copy holds it (another account's: the message names
// the lock file), the lock file is damaged beyond taking over (the message names it and why), or
// it cannot be made.
bool AcquireSpoolLock(QString &message);
// True when a running copy other than this process holds the Spool lock (or another account's
// lock file stands there).
bool SpoolLockHeldByOther();
void ReleaseSpoolLock();

// Takes the Spool lock before a copy touches Spool; a refusal is shown to the user (False).
bool ClaimSpool();

} // namespace datasets
