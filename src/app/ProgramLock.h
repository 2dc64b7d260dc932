#pragma once

#include <QString>

// The per-user lock that tells a running copy of the program from a second one. It lives in the
// user's runtime folder and is released when the program ends or dies (a lock left by a process
// that no longer runs is taken over or removed, and one that cannot be removed counts as no running
// copy; one read whole without a holder in it is taken over; one this account may not open counts
// as another copy's: see appcore/LockFiles.h).
namespace app {

QString ProgramLockFile();

// Takes the program's lock for this process; True when this process holds it (also when it already
// did). When another copy holds it, this copy holds a lock of its own beside it and False comes back:
// every running copy holds a lock, so later starts and updates see it.
bool AcquireProgramLock();
// True when another running copy of the program holds its lock or a lock of its own.
bool ProgramLockHeldByOther();
// The program folder another running copy was started from, as its lock tells it (each copy notes
// its folder there); empty when no other copy runs or its lock does not say.
QString OtherCopysProgramFolder();
void ReleaseProgramLock();

// Removes the program's lock files before an update. False when another copy of the program still
// holds its lock (that copy would be updated under its feet); mobileLinkRunning tells whether the
// mobile link program is the holder, which never runs beside this program here.
bool DeleteLockFiles(int scope, bool &mobileLinkRunning);

} // namespace app
