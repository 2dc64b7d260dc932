#pragma once

#include "vb/Variant.h"
#include "veyshared/LibraryObject.h"

#include <QString>
#include <cstdint>

namespace dao {
class Database;
}

namespace veyaccounts {

// The accounts library's valuation class: FIFO and weighted-average stock valuation and the
// monthly nominal totals that depreciation works from. The rules are in docs/stock-valuation.md.
// Members are virtual so that callers' tests can stand in a recording class.
class CValuation : public vey::LibraryObject {
public:
    // Rebuilds NomTotsMonthly for the nominals the code selects (a code such as "A110", or a
    // pattern such as "A*"): kinds O, C, A, D, G, L for every month of the previous (year 1) and
    // the current (year 2) valuation year. Only the code is read.
    virtual void UpdateNomTotsMonthlyTable(bool &, bool &, bool &, bool &, QString &nominal, vb::Variant &,
                                           vb::Variant &, vb::Variant &, std::int32_t &, std::int32_t &,
                                           std::int32_t &, bool &);
    // The FIFO valuation of the item at the end of the year of that ordinal, stored in
    // StockValuation; with yearEnd True also the item's year-start figures of the year after.
    // Arguments 4, 5, 6 and 8 and the flag are not read.
    virtual vb::Variant DoFIFOVal(std::int32_t &item, QString &stockType, vb::Currency &asv, const vb::Variant &,
                                  const vb::Variant &, const vb::Variant &, std::int32_t &year,
                                  const vb::Variant &, const vb::Variant &yearEnd, bool &flag);
    // The item's weighted-average unit cost (DSCost) over its purchases from its average-price
    // date on; unchanged when it has none. Only the item is read.
    virtual void UpdateAverageVal(std::int32_t &item, QString &, QString &, bool &, bool &, vb::Currency &);
    // The average-price date of a new item: the first day of the valuation year of that ordinal.
    virtual vb::Date GetAvPFromDate(QString &stockType, std::int32_t &year);

private:
    dao::Database &dataset() const;
};

} // namespace veyaccounts
