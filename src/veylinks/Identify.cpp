/*
 * Answers the version query with a fixed text, "11.5.000".
 */
#include "veylinks/Identify.h"

namespace veylinks {

QString Identify::version() const { return QStringLiteral("11.5.000"); }

} // namespace veylinks
