#pragma once

#include "vb/Variant.h"

#include <QString>
#include <cstdint>

// Re-valuing a stocked item after its stock changed, through the accounts library's valuation.
namespace accounts {

// Balances the item's locations for the year (an ordinal above 0 counts as 0), then has the
// valuation class recompute its FIFO value and, when due, its average cost, by the reason
// ("INVOICE", "USAGE", "CHECKRESET", "STOCKTAKE", "YEAREND", "ASV", "STOCKVALUATION"; any other
// text as "INVOICE"; letter case ignored). A missing or unstocked item does nothing; several
// rows for it raise 4839. The six values between the reason and the year are not read.
void SV_UpdateStockVal(std::int32_t item, const QString &reason, double, const QString &, double, double, double,
                       vb::Currency &, std::int32_t year, bool flag);
// The same without the unread values.
void SV_UpdateStockVal(std::int32_t item, const QString &reason, std::int32_t year, bool flag = false);

void UpdateAverageValuation(std::int32_t item, const QString &text1 = {}, const QString &text2 = {},
                            bool flag1 = false, bool flag2 = false, vb::Currency amount = {});

vb::Date GetAveragePriceDate(const QString &stockType, std::int32_t number);

} // namespace accounts
