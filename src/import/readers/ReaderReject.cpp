/*
 * Turns a ReaderReject into one log line; percent signs in its text stay literal.
 */
#include "import/readers/ReaderReject.h"

namespace import::readers {

QString rejectLogLine(const ReaderReject &reject)
{
    return QStringLiteral("Line %1: %2 - %3").arg(reject.lineNumber).arg(reject.text, reject.reason);
}

} // namespace import::readers
