#pragma once

#include <QIcon>

namespace app {

// The program's icon, drawn in code at the usual sizes: a milk drop on a pasture-green tile with a
// red cross for the udder-health figures the program writes.
QIcon ProgramIcon();

} // namespace app
