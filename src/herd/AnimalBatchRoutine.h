#pragma once

// The batch routine as callers outside the herd records reach it: AddAniPurchOrSale unless a
// test has put a recorder in its place.

#include "herd/AnimalBatch.h"

#include <functional>

namespace herd {

using AnimalBatchRoutine = std::function<std::int32_t(const AnimalBatchArray &batch, std::int32_t animal,
                                                      const QString &mode, const AnimalBatchCall &call)>;

// Puts a routine in place of AddAniPurchOrSale (an empty one puts it back); returns the former.
AnimalBatchRoutine setAnimalBatchRoutine(AnimalBatchRoutine routine);

// AddAniPurchOrSale, or the routine put in its place.
std::int32_t RunAnimalBatch(const AnimalBatchArray &batch, std::int32_t animal, const QString &mode,
                            const AnimalBatchCall &call);

} // namespace herd
