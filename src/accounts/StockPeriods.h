#pragma once

#include "dao/Recordset.h"
#include "vb/Variant.h"

#include <QString>
#include <cstdint>
#include <vector>

// Cutting a span of days at an item's stock dates (year ends and its stock takes).
namespace accounts {

struct StockPeriod {
    vb::Date first;
    vb::Date last;
};

// The distinct candidate period ends (column PeriodEnd) before the cap, the earlier of the
// working date and the current year end, ascending; each date text bounds them when it holds a
// date.
dao::Recordset GetPeriodEnds(std::int32_t item, const QString &startDate, const QString &endDate);

// Consecutive periods from startDate to endDate (to the cap when endDate is empty), cut after
// each period end. An animal other than 0 narrows the span to its time on the farm, its
// movements taken in date order; animalLeft says whether its departure cut the span short.
std::vector<StockPeriod> GetStockPeriods(std::int32_t item, QString startDate, QString endDate, bool singlePeriod,
                                         std::int32_t animal, bool &animalLeft);

} // namespace accounts
