#pragma once

// The herd summary ("HDSUM") with typed values: every animal of a selection with its figures at
// each recording slot, as numbers and codes. The fixed-width text cells of the field arrays
// (HerdReportTypes.h) are made from the same values, only for a caller that reads text.
//
// A summary is packed: each cell keeps what the text cell would show (the number rounded and
// held to the cell's width, or the code), in as few bytes as its width needs. At 10,000 cows a
// summary covers some 30,000 animals of twenty-odd slots.

#include "veyanimals/UdderHealthRules.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace dao {
class Database;
}

namespace veyanimals {

class HerdSummary {
public:
    explicit HerdSummary(int lastSlot);

    void reserve(std::size_t animals);
    void add(std::int32_t key, const std::vector<SlotValues> &values);

    int lastSlot() const { return m_lastSlot; }
    std::size_t animalCount() const { return m_keys.size(); }
    std::int32_t key(std::size_t animal) const { return m_keys[animal]; }
    // The cell of a field (kHdsumFields order) at slot 1 .. lastSlot, as its text would read:
    // the number shown in a cell of the field's width, or the code.
    HdsumCellValue cell(std::size_t animal, int slot, int field) const;

private:
    int m_lastSlot;
    std::vector<std::int32_t> m_keys;
    std::vector<unsigned char> m_cells;        // animals x slots x packed record
    std::vector<std::vector<SlotValues>> m_wide; // an animal whose numbers outgrow the packing
    std::vector<std::int32_t> m_wideIndex;     // per animal: its m_wide entry, or -1
    QStringList m_codes;                       // the codes the cells name
    QHash<QString, qsizetype> m_codeNumbers;   // code -> its place in m_codes
};

// The summary of the selection's animals for slots 1 .. lastSlot. Made once for a kept history
// (HerdHistory::keptReading) and shared until the dataset changes: the lactation groups of one
// Output ask for the same summary.
std::shared_ptr<const HerdSummary> loadHerdSummary(dao::Database &db, const QString &stockType,
                                                   const QString &animalQuery, int lastSlot);

} // namespace veyanimals
