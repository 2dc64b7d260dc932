/*
 * Splits a path at whichever kind of separator comes last.
 */
#include "veyshared/FolderAndFile.h"

#include <algorithm>

namespace vey {

FolderAndFile SplitFolderAndFile(const QString &path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    // left(-1) would give the whole path, hence the 0.
    return {path.left(std::max<qsizetype>(cut, 0)), path.mid(cut + 1)};
}

} // namespace vey
