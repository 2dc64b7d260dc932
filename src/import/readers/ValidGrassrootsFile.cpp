// The pedigree list's check lives with its reader, so the format's rules stay in one place.
#include "import/readers/PedigreeCsvReader.h"

#include "dao/HeldFolders.h"
#include "veyanimals/HerdObjects.h"

#include <QFile>

namespace veyanimals {

bool cImport_Functions::ValidGrassrootsFile(const QString &path) const
{
    QFile file;
    if (!dao::OpenForReading(file, path).isEmpty())
        return false;
    return import::readers::PedigreeCsvReader::check(file.readAll());
}

} // namespace veyanimals
