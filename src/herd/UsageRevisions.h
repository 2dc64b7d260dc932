#pragma once

// Look-ups and revisions around the usage writers: opening a usage row for a writer, matching
// an estimate with the actual usage that fulfils it, and handing a checked mark back when a
// usage is deleted.

#include "vb/Variant.h"

#include <QString>
#include <cstdint>

namespace dao {
class Recordset;
}

namespace herd {

// Opens rs as a dynaset on the usage row: byKey gives every row of the row's animal, date and
// operator (built-in events first); pairMarker "+" the row and the one before it, "-" the row
// and the one after it (exactly two). A row that cannot be found is a fatal error (21100): the
// program ends through ShowFatalDBError. A failed look-up of the key reaches the caller.
bool LoadUsageRecord(dao::Recordset &rs, std::int32_t useId, bool byKey, const QString &pairMarker);

// After a row of status 1 (an estimate) or 2 (an actual) changed: the nearest row of the other
// kind of the same item and animal within 14 days takes the estimate's figures as status 3 on
// the actual row, and the other row is deleted. Stands or falls whole.
void ReviseUsageInWindow(std::int32_t useId, std::int32_t animal, std::int32_t item, const vb::Date &referenceDate,
                         std::int32_t status);

// After an unchecked usage was deleted: the latest remaining usage of the item for the animal
// within the check interval up to the date loses its checked mark and the schedule is flagged.
// An interval of 0 is read from the item.
void ResetLastCheckedUsage(std::int32_t animal, std::int32_t item, const vb::Date &date, std::int32_t checkInterval);

} // namespace herd
