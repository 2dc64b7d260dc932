#pragma once

#include "import/ImportReportDictionaries.h"

#include <QString>
#include <cstdint>

namespace import {

class CImportFile;

// The code letters of a mobile or generic mode in its log's name ("BM", "SM", "FM", "CD", "PR",
// "W" for modes 28 to 33); empty for any other mode.
QString MobileLogCode(std::int32_t mode);

// The mobile import log of modes 28 to 33: what the import did with each record of the file, laid
// out from the run's rejected-events dictionary. Nothing is written when the run has no rejected
// events or none are there. The file is the whole result: it is neither shown nor noted.
void WriteMobileImportLog(CImportFile &importer, const RejectedEvents *dicRejectedEvents);

} // namespace import
