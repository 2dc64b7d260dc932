// The events file's header search of the import functions lives with the file's reader, so the
// format's rules stay in one place.
#include "import/readers/EventsCsvReader.h"

#include "dao/HeldFolders.h"
#include "veyanimals/HerdObjects.h"

#include <QFile>

namespace veyanimals {

bool cImport_Functions::FindFirstLineEventsCSV(const QString &path, std::int32_t &, std::int32_t &lineCount) const
{
    lineCount = 0;
    QFile file;
    if (!dao::OpenForReading(file, path).isEmpty())
        return false;
    QString problem;
    const auto header = import::readers::EventsCsvReader::findHeader(
        import::readers::EventsCsvReader::lines(file.readAll()), problem);
    if (!header)
        return false;
    lineCount = header->linesBefore;
    return true;
}

} // namespace veyanimals
