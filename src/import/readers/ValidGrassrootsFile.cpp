// The pedigree list's check lives with its reader, so the format's rules stay in one place.
#include "import/readers/PedigreeCsvReader.h"
#include "veyanimals/HerdObjects.h"

#include <QFile>

namespace veyanimals {

bool cImport_Functions::ValidGrassrootsFile(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return import::readers::PedigreeCsvReader::check(file.readAll());
}

} // namespace veyanimals
