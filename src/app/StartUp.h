#pragma once

#include <functional>

// The program's start-up: libraries and program-wide objects, the command line, the saved window
// placement of a split load, a pending update, the help file, the start entry of the log, the
// single-instance rule, then the main window. Steps that belong to the program above this library
// come in as hooks, which src/main.cpp wires; a hook left empty is a step not wired yet.
namespace app {

struct StartUpHooks {
    // Library checks and the program-wide objects (skip version check: False at start-up).
    std::function<void(bool)> InitialiseDLLs;
    // Program name and version, last-used dataset and PC identifier on g.
    std::function<void()> SetProgramDetails;
    // The start-up constants on g.
    std::function<void()> SetStartUpConstants;
    // Loads and shows the main window.
    std::function<void()> ShowMainWindow;

    // Facts of the platform, replaceable in tests.
    std::function<bool()> IsF8Down;
    std::function<int()> ScrollBarWidthTwips;
};

// The hooks with the platform's own answers filled in (InitialiseDLLs, the F8 key state and the
// scroll-bar width); the program-level steps stay empty for main to wire.
StartUpHooks DefaultStartUpHooks();

// Runs the start-up. It returns with the main window on its way (shown from the event loop); when
// the program is to end instead, it throws vb::ProgramEnd.
void StartUp(const StartUpHooks &hooks);

// Whether F8 is held down, where the platform lets a program read the keyboard (X11); False
// elsewhere.
bool F8KeyDown();

} // namespace app
