/*
 * Gives the shared library's version text, which derived classes may override.
 */
#include "veyshared/Identify.h"

namespace vey {

QString Identify::version() const { return QStringLiteral("11.5.000"); }

} // namespace vey
