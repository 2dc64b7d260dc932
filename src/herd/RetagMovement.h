#pragma once

#include "vb/Variant.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace herd {

// Records that the animal got a new ear tag: a Movements row of type "R" with the tag in
// MoveTrans, and the tag carried over to LSEarTag unless the movement-only flag is set or a later
// re-tag of the animal already decides it (then livestockChanged is set True; it is never set
// False). Previous-movement and quantity texts count only when numeric. The row, the batch link
// and the Livestock update stand or fall together. Always True when it returns.
bool AddRetagMovement(std::int32_t lsid, const QString &stockType, const vb::Date &date, std::int32_t operatorId,
                      const QString &newEarTag, const QString &docNo, const QString &desc, bool &livestockChanged,
                      bool movementOnly, const QString &previousMovement, const QString &quantity,
                      const QString &idMark, std::optional<std::vector<vb::Variant>> eidBatch = std::nullopt);

// True when the animal has a movement of the type dated strictly after the date.
bool HasLaterMovement(std::int32_t lsid, const QString &moveType, const vb::Date &date);

} // namespace herd
