#include "herd/UpdateAnimalDaysForAnimal.h"

#include "herd/GroupFeedDays.h"

namespace herd {

namespace {
std::shared_ptr<GroupFeedDays> &installed()
{
    static std::shared_ptr<GroupFeedDays> service = groupFeedDaysFromMoves();
    return service;
}
} // namespace

void setGroupFeedDays(std::shared_ptr<GroupFeedDays> service)
{
    installed() = service ? std::move(service) : groupFeedDaysFromMoves();
}

std::shared_ptr<GroupFeedDays> groupFeedDays() { return installed(); }

void UpdateAnimalDaysForAnimal(std::int32_t animal, const vb::Dictionary<> *animals)
{
    const std::shared_ptr<GroupFeedDays> service = installed();
    service->UpdateAnimalDaysForAnimal(animal, animals);
}

} // namespace herd
