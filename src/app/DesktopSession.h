#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace app {

// Why the program cannot open its window in this session, or an empty text when it can. The
// window system is the one the arguments ("-platform <name>") or QT_QPA_PLATFORM name, else the
// desktop's own: X (DISPLAY) or Wayland (WAYLAND_DISPLAY). Only a window system that plainly has
// no display is refused; one named by its name alone (offscreen, wayland, ...) is left to try.
QString MissingDesktopSession(const QProcessEnvironment &environment, const QStringList &arguments);

} // namespace app
