#pragma once

#include <QString>

// The hand-over of a pending program update to the family's updater "hoplin" in the program
// folder. An update is pending while the message file "Zarvo.pig.message" is there; a line
// "NOUPDATE:" followed by a truth value holds it back (the last such line decides).
namespace app {

// True when the message text holds the update back. A remainder that is no truth value leaves
// the decision to the lines before it.
bool UpdateHeldBack(const QString &messageText);

// When an update is pending and not held back, and no other copy of the program is running,
// starts the updater detached with the process id, the program version and the executable name
// (without extension) as its three arguments, then ends the program (throws vb::ProgramEnd).
// The message and the updater count only where this account or root made them and no other account
// may write them (vey::ReadProgramFolderFile, vey::OpenProgramFolderProgram): another account's is
// passed over, told once naming its owner. Returns when there is nothing to hand over, or after
// saying why it could not.
void RunPendingUpdate();

} // namespace app
