/*
 * Holds one shared routine, empty at first: a run goes to it when it is set and to
 * AddAniPurchOrSale otherwise, and setting one hands back the former so it can be restored.
 */
#include "herd/AnimalBatchRoutine.h"

namespace herd {

namespace {

AnimalBatchRoutine &installedRoutine()
{
    static AnimalBatchRoutine routine;
    return routine;
}

} // namespace

AnimalBatchRoutine setAnimalBatchRoutine(AnimalBatchRoutine routine)
{
    std::swap(installedRoutine(), routine);
    return routine;
}

std::int32_t RunAnimalBatch(const AnimalBatchArray &batch, std::int32_t animal, const QString &mode,
                            const AnimalBatchCall &call)
{
    const AnimalBatchRoutine &routine = installedRoutine();
    return routine ? routine(batch, animal, mode, call) : AddAniPurchOrSale(batch, animal, mode, call);
}

} // namespace herd
