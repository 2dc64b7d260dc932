#pragma once

#include "herd/AnimalStatus.h"

namespace herd {

// The movement step of the status engine: writes the new Movements row for the animal with the
// sub-type its code (or the day's sequence letter) gives, rebuilds the animal's movement chain,
// refreshes its milk recordings and writes the registration fields, all or nothing. False, with
// nothing written, when destination or animal is 0 or less. stockType: the animal's LSIDType as
// stored, which the row takes and the chain's rebuild leaves as it is.
bool RecordStatusMovement(std::int32_t lsid, const vb::Variant &stockType, const vb::Date &date,
                          const MovementToAdd &move, const QString &sequenceLetter, bool diaryType);

// "A" (N, A), "L" (N, S), "+"/"-" (M, the sign), "S"/"Y" (M, Y), "D"/"Z" (M, Z), "X" (M, X),
// anything else (M, the sequence letter, W once the letters run out).
struct MovementCode {
    QString type;
    QString subType;
    bool letterExhausted = false;
};
MovementCode movementCodeOf(const QString &code, const QString &sequenceLetter);

} // namespace herd
