/*
 * Answers a version query with a fixed text.
 */
#include "veyanimals/Identify.h"

namespace veyanimals {

QString Identify::version() const { return QStringLiteral("11.5.000"); }

} // namespace veyanimals
