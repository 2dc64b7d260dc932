#pragma once

#include <QString>

namespace testsupport {

// Gives every test folders of its own, made before the test starts and removed after it ends:
// the runtime folder (the program lock), the temporary folder, the user and machine settings and
// a program folder (Spool, logs) holding a copy of the data template. So neither a copy of the
// program running for the same user nor another test, in this run or another at the same time,
// shares a lock, a Spool or a setting with it. Call once, before the tests run.
void giveEachTestItsOwnFolders();

// The folder made for the running test (empty outside a test).
QString testFolder();

} // namespace testsupport
