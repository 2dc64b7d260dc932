#include "herd/UpdateAnimalDaysForAnimal.h"

#include "vb/VbError.h"

namespace herd {

namespace {
std::shared_ptr<GroupFeedDays> &installed()
{
    static std::shared_ptr<GroupFeedDays> service;
    return service;
}
} // namespace

void setGroupFeedDays(std::shared_ptr<GroupFeedDays> service) { installed() = std::move(service); }

std::shared_ptr<GroupFeedDays> groupFeedDays() { return installed(); }

void UpdateAnimalDaysForAnimal(std::int32_t animal, const vb::Dictionary<> *animals)
{
    const std::shared_ptr<GroupFeedDays> service = installed();
    if (!service)
        throw vb::VbError(vb::err::InvalidCall, QStringLiteral("UpdateAnimalDaysForAnimal"),
                          QStringLiteral("UpdateAnimalDaysForAnimal is not part of this program yet."));
    service->UpdateAnimalDaysForAnimal(animal, animals);
}

} // namespace herd
