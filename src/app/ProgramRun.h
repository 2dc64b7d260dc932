#pragma once

#include "app/StartUp.h"

namespace app {

// The whole run of the program: the start-up, then the main window's event loop. Returns the exit
// code. Once the main window is up, the end of the program closes the working dataset and empties
// Spool; an end during the start-up (a refused second copy, a bad command line, a failed check)
// has loaded nothing and leaves Spool as it is, for it may hold another running copy's dataset.
// The message and file-dialog services must be installed first.
int RunProgram(StartUpHooks hooks);

// The start-up hooks of the program: the runtime's defaults and the main window's steps.
StartUpHooks ProgramStartUpHooks();

} // namespace app
