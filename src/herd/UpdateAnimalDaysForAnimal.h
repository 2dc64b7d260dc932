#pragma once

#include "vb/Dictionary.h"

#include <cstdint>
#include <memory>

namespace herd {

// The group-feed days recalculation of the batch transactions, reached through an installed
// service so that the herd routines do not depend on where it lives. While none is installed a
// call raises error 5 naming it.
class GroupFeedDays {
public:
    virtual ~GroupFeedDays() = default;
    // Animal above 0: that animal's live group moves; 0: every animal that is a key of animals.
    virtual void UpdateAnimalDaysForAnimal(std::int32_t animal, const vb::Dictionary<> *animals) = 0;
};

void setGroupFeedDays(std::shared_ptr<GroupFeedDays> service);
std::shared_ptr<GroupFeedDays> groupFeedDays();

void UpdateAnimalDaysForAnimal(std::int32_t animal, const vb::Dictionary<> *animals = nullptr);

} // namespace herd
