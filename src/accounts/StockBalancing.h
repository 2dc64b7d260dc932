#pragma once

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "vb/Variant.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// Per-location stock balances of a stocked item for one valuation year.
namespace accounts {

// The quantity query of an item: one row per movement (Sorter, IDField, QtyDate, Qty, Loc, Type),
// ordered by QtyDate, Sorter, Loc, with its bound values.
struct StockQtyQuery {
    QString sql;
    dao::Params params;
};

// Location 0 means every location. The period is the year's (pf.GetYEDates) unless both dates
// are given: stock takes dated on the opening date open it ("A"); invoice lines ("B"), stock
// controlled orders ("C", when the dataset has Orders), usages ("D") and stock takes ("E") dated
// after it up to the end date follow.
StockQtyQuery BuildStockQtySQL(std::int32_t item, std::int32_t location, std::int32_t year,
                               const std::optional<vb::Date> &openingDate = {},
                               const std::optional<vb::Date> &endDate = {});

struct BalanceOptions {
    std::optional<vb::Date> endDate;     // both dates, or the year's
    std::optional<vb::Date> openingDate;
    bool update = false;                 // rewrite the gains of the period's stock takes
};

// Recomputes the item's balances at its locations 1 to N (index i - 1) for the year and returns
// them. A past year (below 0) closes every location that ends it holding stock and had no
// stock take with a year-end stock take counting 0. A stock type without locations shows
// "There are no locations for stocked item ..." and ends the program (vb::ProgramEnd). A row at
// a location outside 1 to N raises 9, a row without a quantity 94, both naming the item.
std::vector<double> SV_BalanceLocationStock(std::int32_t item, std::int32_t year, const BalanceOptions &options = {});

// All Deadstock columns of the item (every item for 0) with STAssetNom and STCC of its type.
dao::Recordset OpenDSWithStockType(std::int32_t item);

// The 15 values of a new StockTake row, STKDSID to STKTradNom in column order.
using StockTakeValues = std::array<vb::Variant, 15>;
bool AddStockTakeRecord(const StockTakeValues &values);

} // namespace accounts
