// The extract check of the import functions lives with the extract's reader, so the format's
// rules stay in one place.
#include "import/readers/JvrExtractReader.h"
#include "veyanimals/HerdObjects.h"

#include <QFile>

namespace veyanimals {

bool cImport_Functions::ValidJVRFile(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return import::readers::JvrExtractReader::check(file.readAll());
}

} // namespace veyanimals
