/*
 * Answers a fixed version text built into the library.
 */
#include "veyaccounts/Identify.h"

namespace veyaccounts {

QString Identify::version() const { return QStringLiteral("11.5.000"); }

} // namespace veyaccounts
