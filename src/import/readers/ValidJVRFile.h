#pragma once

#include <QString>

namespace import::readers {

// Why the file is no JVR extract that the Load reads, as the words that follow its name in a
// sentence ("cannot be read (...)", "is invalid for this import: it is empty"); empty when it is
// one. Only the start of the file is read.
QString jvrFileProblem(const QString &path);

} // namespace import::readers
