#pragma once

// The events file as the check and the reader of the Merge take it from disk.

#include "import/readers/EventsCsvReader.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace import {

struct EventsCsvFile {
    readers::DecodedLines lines; // decoded one at a time, as asked for
    readers::EventsCsvHeader header;
};

// The file's lines and header; nothing when it cannot be read or has no header (problem says why).
std::optional<EventsCsvFile> readEventsCsvFile(const QString &path, QString &problem);

} // namespace import
