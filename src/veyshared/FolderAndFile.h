#pragma once

#include <QString>

namespace vey {

// A path cut at its last "/" or "\": the folder without the separator ("" when the path names no
// folder) and the file name after it.
struct FolderAndFile {
    QString folder;
    QString fileName;
};
FolderAndFile SplitFolderAndFile(const QString &path);

} // namespace vey
