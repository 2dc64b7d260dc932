#pragma once

#include <QString>

namespace workflow {

// Why a file the user chose cannot be read at all, as the words that follow its name: "cannot be
// found", "is a folder, not <what>", "is not a plain file (a device or a pipe), not <what>", or a
// name the system gave in bytes that are no text (a file copied from an old memory stick). Empty
// for a plain file; whether it can be read and what it holds is for its reader to say.
QString chosenFileProblem(const QString &path, const QString &what);

// The sentence that refuses such a file: its full name between quotes and the problem.
QString chosenFileRefusal(const QString &path, const QString &problem);

// The sentence for a file whose reading ran out of memory (a file far larger than it should be):
// the step ends, the program does not.
QString notEnoughMemory(const QString &path, const QString &step);

} // namespace workflow
