#pragma once

#include "vb/Dictionary.h"

#include <cstdint>
#include <memory>

namespace herd {

// The group-feed days recalculation, reached through an installed service so that tests can
// watch the calls. Installing nullptr restores the recalculation from the group moves.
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
