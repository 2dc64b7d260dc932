/*
 * Looks the branding keyword up in a fixed table and stores the matching mode in the shared
 * globals, which must already exist.
 */
#include "app/Branding.h"

#include "appcore/Messages.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"

#include <array>
#include <utility>

namespace app {

void ReadBrandingMode(const QString &keyword)
{
    static const std::array<std::pair<const char *, int>, 5> modes{{
        {"NONE", 0}, {"LWRS", 1}, {"PRELLIX", 2}, {"KVW", 3}, {"HOBRANE", 4},
    }};
    auto &g = vey::program().g;
    if (!g)
        vb::raiseObjectNotSet(QStringLiteral("ReadBrandingMode"));
    const QString wanted = keyword.trimmed().toUpper();
    for (const auto &[name, mode] : modes) {
        if (wanted == QLatin1String(name)) {
            g->g_BP_Mode = mode;
            return;
        }
    }
    // The fallback mode is stored before the warning, so it is already in force while the message
    // is shown.
    g->g_BP_Mode = 0;
    AppMsgBox(QStringLiteral("Error Reading Branding File - Revert to Veyro"), 48, g->g_strProgName);
}

} // namespace app
