#pragma once

// An import animal's movements taken as every reader of the stored rows takes them
// (veyanimals/MovementDay.h): day by day, from off the farm before the first.

#include "vb/Variant.h"

#include <vector>

namespace veyanimals {

class CMovement;
class CMovements;

// The movements in the order they are taken.
std::vector<const CMovement *> MovementsAsTaken(const CMovements &movements);

// Whether the animal is on the farm as the day of date begins.
bool OnFarmAsDayBegins(const CMovements &movements, const vb::Date &date);

// Whether she is on the farm after the last of her movements.
bool OnFarmAtEnd(const CMovements &movements);

} // namespace veyanimals
