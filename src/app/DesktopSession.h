#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

namespace app {

// Whether the X display of that name opens (the connection and its authorisation), as the window
// system's library opens it, and has the screen the name asks for (":0.7": screen 7).
bool CanOpenXDisplay(const QString &display);
// Whether the Wayland display of that name (WAYLAND_DISPLAY's value; empty for the library's
// default) answers, as the window system's library connects to it.
bool CanReachWayland(const QString &display);
using DisplayProbe = std::function<bool(const QString &display)>;

// Why the program cannot open its window in this session, or an empty text when it can. The
// window system is the one the arguments ("-platform <name>") or QT_QPA_PLATFORM name, else the
// desktop's own: X (DISPLAY) or Wayland (WAYLAND_DISPLAY, or a Wayland session type). Only a window
// system that plainly has no display is refused: X without DISPLAY, or with a DISPLAY that the
// probe cannot open (an ended remote session); Wayland whose display does not answer (no
// compositor). One named by its name alone (offscreen, vnc, ...) is left to try.
QString MissingDesktopSession(const QProcessEnvironment &environment, const QStringList &arguments,
                              const DisplayProbe &canOpenX, const DisplayProbe &canReachWayland);

// Held while the application is made, which starts the window system: a display the check above
// reached may still refuse the application's own connection (it went away meanwhile, or takes no
// more clients), and a window system named by its name alone may not start at all; the window
// system's support then ends the program with a fatal message, which would abort it. While one of
// these lives, such a message ends the program with exit code 1 instead, after saying on the error
// output that the window cannot be opened and why; every other message goes where it went before.
class WindowSystemStart {
public:
    WindowSystemStart();
    ~WindowSystemStart();
    WindowSystemStart(const WindowSystemStart &) = delete;
    WindowSystemStart &operator=(const WindowSystemStart &) = delete;
};

} // namespace app
