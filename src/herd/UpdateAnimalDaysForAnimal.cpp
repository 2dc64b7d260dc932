/*
 * Holds the group-feed service for the whole process, made from the group moves on first use, and
 * passes recalculation calls on to it.
 */
#include "herd/UpdateAnimalDaysForAnimal.h"

#include "herd/GroupFeedDays.h"

namespace herd {

namespace {
std::shared_ptr<GroupFeedDays> &installedFeedDays()
{
    static std::shared_ptr<GroupFeedDays> service = groupFeedDaysFromMoves();
    return service;
}
} // namespace

void setGroupFeedDays(std::shared_ptr<GroupFeedDays> service)
{
    installedFeedDays() = service ? std::move(service) : groupFeedDaysFromMoves();
}

std::shared_ptr<GroupFeedDays> groupFeedDays() { return installedFeedDays(); }

void UpdateAnimalDaysForAnimal(std::int32_t animal, const vb::Dictionary<> *animals)
{
    // This own reference keeps the service alive through the call, even if another one is
    // installed meanwhile.
    const std::shared_ptr<GroupFeedDays> service = installedFeedDays();
    service->UpdateAnimalDaysForAnimal(animal, animals);
}

} // namespace herd
