#pragma once

#include <QString>
#include <QStringList>

// Starting a program held open at a descriptor, detached from this one. What runs is the very file
// opened (and judged) before: no name is looked up again between the look and the start, so a file
// put at the name meanwhile is not what runs.
namespace app {

// Starts the program at the descriptor in a session of its own, no child of this process, with the
// arguments after the name it is shown by (its argv[0]); returns once it runs. False with the
// system's error number when it could not be started (ENOENT for no descriptor, -1).
bool StartDetached(int program, const QString &shown, const QStringList &arguments, int &error);

} // namespace app
