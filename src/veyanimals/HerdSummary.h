#pragma once

// The herd summary ("HDSUM") with typed values: every animal of a selection with its figures at
// each recording slot, as numbers and codes. The fixed-width text cells of the field arrays
// (HerdReportTypes.h) are made from the same values, only for a caller that reads text.

#include "veyanimals/UdderHealthRules.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace dao {
class Database;
}

namespace veyanimals {

struct HerdSummaryAnimal {
    std::int32_t key = 0;          // LSIDNo
    std::vector<SlotValues> values; // slots 1 .. lastSlot, element 0 for slot 1
};

struct HerdSummary {
    int lastSlot = 0;
    std::vector<HerdSummaryAnimal> animals; // in the selection's order
};

// The summary of the selection's animals for slots 1 .. lastSlot. Made once for a kept history
// (HerdHistory::keptReading) and shared until the dataset changes: the lactation groups of one
// Output ask for the same summary.
std::shared_ptr<const HerdSummary> loadHerdSummary(dao::Database &db, const QString &stockType,
                                                   const QString &animalQuery, int lastSlot);

} // namespace veyanimals
