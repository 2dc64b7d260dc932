#pragma once

// The herd summary ("HDSUM") with typed values: every animal of a selection with its figures at
// each recording slot, as numbers and codes. The fixed-width text cells of the field arrays
// (HerdReportTypes.h) are made from the same values, only for a caller that reads text.
//
// A summary keeps no figures of its own: it shares the selection's history and works an animal's
// figures out when they are asked for. At 10,000 cows a summary covers some 60,000 animals of
// twenty-odd slots; the indices engine reads each animal once per lactation group.

#include "veyanimals/HerdHistory.h"
#include "veyanimals/UdderHealthRules.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace dao {
class Database;
}

namespace veyanimals {

class HerdSummary {
public:
    HerdSummary(HerdHistory herd, int lastSlot);

    int lastSlot() const { return m_lastSlot; }
    std::size_t animalCount() const { return m_herd.animals.size(); }
    std::int32_t key(std::size_t animal) const { return m_herd.animals[animal].id; }
    // The animal's values at slots 1 .. lastSlot (element 0 for slot 1), of the parts asked for.
    std::vector<SlotValues> animalValues(std::size_t animal, unsigned parts = kSlotAllParts) const;
    // True when the animal has no recording within the slots' days and no calving in them: at
    // every slot its cells then hold no yield, cell count, code, in-milk or high-count mark or
    // calving. Known from its history without working its figures out.
    bool isQuiet(std::size_t animal) const;
    // The cell of a field (kHdsumFields order) at slot 1 .. lastSlot, as its text would read:
    // the number shown in a cell of the field's width, or the code.
    HdsumCellValue cell(std::size_t animal, int slot, int field) const;

private:
    HerdHistory m_herd;
    int m_lastSlot;
    int m_firstDay = 0; // of the oldest slot's days; 0 when no slot has a date
};

// The cell of a field (kHdsumFields order) for an animal's values at one slot, as its text would
// read.
HdsumCellValue hdsumShownCell(const SlotValues &values, int field);
// The number the cell shows, for a field that holds a number (the engine reads some millions).
bool hdsumShownNumber(const SlotValues &values, int field, double &number);

// The summary of the selection's animals for slots 1 .. lastSlot, sharing the kept history
// (loadHerdHistory).
std::shared_ptr<const HerdSummary> loadHerdSummary(dao::Database &db, const QString &stockType,
                                                   const QString &animalQuery, int lastSlot);

} // namespace veyanimals
