#pragma once

#include "vb/Variant.h"

#include <QString>
#include <cstdint>

namespace dao {
class Recordset;
}

namespace herd {

// Records a sheep's move to the next sex and age class as a Movements row of type "Y", carries
// the new class to LSSex unless a later ageing of the animal already decides it (then
// livestockChanged is set True; never set False) and rebuilds the animal's movement chain. The
// row, the LSSex update and the rebuild stand or fall together. A diary type gets the refusal
// message and False, with nothing written.
bool AgeISheep(std::int32_t lsid, const QString &stockType, const vb::Date &date, std::int32_t operatorId,
               const QString &newSex, const QString &previousSex, const QString &desc, bool &livestockChanged);

// The same for the ageing movement the recordset (a dynaset on Movements) is positioned on,
// rewritten in place; the recordset stays open. The later-ageing test runs before the row is
// rewritten, so the row itself counts when its stored date lies after the new one.
bool AmendAgeISheep(dao::Recordset &movement, std::int32_t lsid, const QString &stockType, const vb::Date &date,
                    std::int32_t operatorId, const QString &newSex, const QString &previousSex, const QString &desc,
                    bool &livestockChanged);

} // namespace herd
