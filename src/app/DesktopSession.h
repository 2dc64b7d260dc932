#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

namespace app {

// Whether the X display of that name opens (the connection and its authorisation), as the window
// system's library opens it.
bool CanOpenXDisplay(const QString &display);
using XDisplayProbe = std::function<bool(const QString &display)>;

// Why the program cannot open its window in this session, or an empty text when it can. The
// window system is the one the arguments ("-platform <name>") or QT_QPA_PLATFORM name, else the
// desktop's own: X (DISPLAY) or Wayland (WAYLAND_DISPLAY). Only a window system that plainly has
// no display is refused: X without DISPLAY, or with a DISPLAY that the probe cannot open (an ended
// remote session); one named by its name alone (offscreen, wayland, ...) is left to try.
QString MissingDesktopSession(const QProcessEnvironment &environment, const QStringList &arguments,
                              const XDisplayProbe &canOpenX);

} // namespace app
