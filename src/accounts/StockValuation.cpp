/*
 * Refreshes a stocked item's valuation by balancing its location stock and then driving the
 * valuation class. SV_UpdateStockVal reads the item first and stops when there is nothing stocked
 * to value; otherwise it balances, runs the FIFO valuation in a form chosen by the reason, and
 * updates the average when the item's average price date is early enough. Balancing comes before
 * each valuation run. The remaining functions are thin calls into the same class.
 */
#include "accounts/StockValuation.h"

#include "accounts/AccountsDataset.h"
#include "accounts/StockBalancing.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "vb/VbError.h"
#include "veyaccounts/CValuation.h"
#include "veyshared/PublicFunctions.h"

#include <optional>

namespace accounts {

namespace {

const BalanceOptions kUpdateGains{std::nullopt, std::nullopt, true};

struct StockedItem {
    QString stockType;
    vb::Currency asv;
    // Year ordinal of DSAvPDate: 0 is the current year and -1 the year before.
    std::int32_t averageYear = 0;
};

// The item when it is stocked; nothing for a missing or unstocked one.
std::optional<StockedItem> readStockedItem(std::int32_t item)
{
    dao::Recordset rs = dataset("SV_UpdateStockVal")
                            .openRecordset(QStringLiteral("SELECT DSIDType, DSASV, DSStkFlag, DSDesc, DSAvPDate "
                                                          "FROM Deadstock WHERE (DSIDNo = ?) "),
                                           dao::RecordsetType::Snapshot, {item});
    if (rs.eof())
        return std::nullopt;
    // Tested after the empty case, so a missing item is quietly skipped while a duplicated number
    // is treated as damaged data.
    if (rs.recordCount() > 1)
        throw vb::VbError(4839, QStringLiteral("StockValuation: SV_UpdateStockVal"),
                          QStringLiteral("DSIDNo: %1 has %2 records in table2").arg(item).arg(rs.recordCount()));
    const vb::Variant stocked = rs.value(QStringLiteral("DSStkFlag"));
    if (stocked.isNull() || stocked.isEmpty() || !stocked.toBool())
        return std::nullopt;
    StockedItem found;
    found.stockType = pf().NoNull(rs.value(QStringLiteral("DSIDType")));
    const vb::Variant asv = rs.value(QStringLiteral("DSASV"));
    // A Null DSASV is valued as zero.
    found.asv = asv.isNull() ? vb::Currency{} : asv.toCurrency();
    found.averageYear = pf().YearDateOrdinal(rs.value(QStringLiteral("DSAvPDate")).toDate());
    return found;
}

} // namespace

void SV_UpdateStockVal(std::int32_t item, const QString &reason, double, const QString &, double, double, double,
                       vb::Currency &, std::int32_t year, bool flag)
{
    const auto valuation = loadValuation();
    const std::optional<StockedItem> stocked = readStockedItem(item);
    if (!stocked)
        return;
    QString stockType = stocked->stockType;
    vb::Currency asv = stocked->asv;
    // Taken from the row as it stood before the balancing and valuation below.
    const std::int32_t averageYear = stocked->averageYear;
    if (year > 0)
        year = 0;
    SV_BalanceLocationStock(item, year, kUpdateGains);
    const vb::Variant omitted;
    const QString why = reason.toUpper();
    // Differs from the general case in one argument: the ninth is true instead of omitted.
    if (why == QLatin1String("YEAREND")) {
        valuation->DoFIFOVal(item, stockType, asv, omitted, omitted, omitted, year, omitted, true, flag);
    } else if (why == QLatin1String("ASV")) {
        valuation->DoFIFOVal(item, stockType, asv, omitted, omitted, omitted, year, omitted, omitted, flag);
        // Leaves before the average test, so this reason does not update the average.
        return;
    } else if (why == QLatin1String("STOCKVALUATION")) {
        valuation->DoFIFOVal(item, stockType, asv, omitted, omitted, omitted, year, omitted, omitted, flag);
        // A past year is followed by the year after it: with year at -2, stock is balanced and
        // valued again for -1. Year 0 has no second pass.
        if (year < 0) {
            SV_BalanceLocationStock(item, year + 1, kUpdateGains);
            std::int32_t yearAfter = year + 1; // handed over by value
            valuation->DoFIFOVal(item, stockType, asv, omitted, omitted, omitted, yearAfter, omitted, omitted, flag);
        }
        // The limit is one year later than in the general test below: for year -1, an average
        // dated in year 0 is still updated here but would not be there.
        if (averageYear <= year + 1)
            UpdateAverageValuation(item);
        return;
    } else {
        valuation->DoFIFOVal(item, stockType, asv, omitted, omitted, omitted, year, omitted, omitted, flag);
    }
    if (averageYear <= year)
        UpdateAverageValuation(item);
}

void SV_UpdateStockVal(std::int32_t item, const QString &reason, std::int32_t year, bool flag)
{
    // Exists to fill the reference parameter; its value is not read afterwards.
    vb::Currency amount;
    SV_UpdateStockVal(item, reason, 0, QString(), 0, 0, 0, amount, year, flag);
}

void UpdateAverageValuation(std::int32_t item, const QString &text1, const QString &text2, bool flag1, bool flag2,
                            vb::Currency amount)
{
    const auto valuation = loadValuation();
    // Local copies are handed over because the parameters are const.
    QString first = text1, second = text2;
    valuation->UpdateAverageVal(item, first, second, flag1, flag2, amount);
}

vb::Date GetAveragePriceDate(const QString &stockType, std::int32_t number)
{
    const auto valuation = loadValuation();
    QString type = stockType;
    return valuation->GetAvPFromDate(type, number);
}

} // namespace accounts
