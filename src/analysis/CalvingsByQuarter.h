#pragma once

#include "vb/Variant.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace veyanimals {
class CZarvoVetAnimalLoad;
}

namespace analysis {

// Counts, per quarter ending on the end date, the calvings of the open dataset (g.DBDll) that open
// a lactation within the range, for animals that were of the stock type when they calved: the
// type of the animal's latest movement on or before the calving, else its current type.
// counts is replaced by quarterCount elements, the newest quarter last (element n - 1).
// The quarters step back one quarter at a time from the previous quarter's end, as the indices
// engine's do. The herd's movements are read through the animals library's CZarvoVetAnimalLoad,
// created for the count. Errors (database, a loader that cannot be created: 91) reach the caller.
void CountCalvingsByQuarter(vb::Date &dtmEndDate, std::vector<std::int32_t> &lngCounts, QString &strStockType,
                            const QString &strRange, std::int16_t intQuarters);

// The count above in two steps, so that one reading serves every lactation range: the calvings
// inside the quarters, each with the lactation it opens and whether the animal was of the stock
// type then; read once, counted per range.
struct QuarterCalving {
    std::int32_t day = 0;
    std::int32_t lactation = 0;
    bool ofStockType = false;
};
struct QuarterCalvings {
    std::vector<std::pair<std::int32_t, std::int32_t>> quarters; // (first day, last day), oldest first
    std::vector<QuarterCalving> calvings;
};
QuarterCalvings ReadQuarterCalvings(const vb::Date &endDate, const QString &stockType, std::int16_t quarters);
std::vector<std::int32_t> CountQuarterCalvings(const QuarterCalvings &calvings, const QString &range);

} // namespace analysis
