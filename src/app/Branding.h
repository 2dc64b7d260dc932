#pragma once

#include <QString>

namespace app {

// Turns the installation's branding keyword (trimmed, any letter case: NONE, LWRS, PRELLIX, KVW,
// HOBRANE) into g.g_BP_Mode 0..4, which the shared library reads. Any other keyword, an empty one
// included, gives 0 after a warning.
void ReadBrandingMode(const QString &keyword);

} // namespace app
