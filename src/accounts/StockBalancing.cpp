/*
 * Rolls an item's stock forward through a period, one running balance per location, and settles it
 * against the stock takes. SV_BalanceLocationStock fixes the period, runs the query of
 * BuildStockQtySQL and applies its rows one by one, so the result depends on their order. A stock
 * take replaces the balance with its count and, on request, has its gain rewritten. For a past
 * year, closeYear then writes off what is left at uncounted locations through AddStockTakeRecord.
 */
#include "accounts/StockBalancing.h"

#include "accounts/AccountsDataset.h"
#include "appcore/Messages.h"
#include "appcore/TextHelpers.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/PublicFunctions.h"

#include <cmath>
#include <set>

namespace accounts {

namespace {

constexpr char kProcedure[] = "SV_BalanceLocationStock";

// Position i names the column for values[i] in AddStockTakeRecord. A change of order here must
// also be made in the list that closeYear builds.
const QStringList kStockTakeColumns = {
    QStringLiteral("STKDSID"),      QStringLiteral("STKDSIDType"),      QStringLiteral("STKDate"),
    QStringLiteral("STKDSLoc"),     QStringLiteral("STKQtySeen"),       QStringLiteral("STKValueSeen"),
    QStringLiteral("STKFIFOValueSeen"), QStringLiteral("STKRevalue"),   QStringLiteral("STKQtyGain"),
    QStringLiteral("STKValueGain"), QStringLiteral("STKAmended"),       QStringLiteral("STKYERec"),
    QStringLiteral("STKAssetNom"),  QStringLiteral("STKNegCC"),         QStringLiteral("STKTradNom")};

struct Period {
    vb::Date opening;
    vb::Date end;
};

Period periodOf(std::int32_t year, const std::optional<vb::Date> &openingDate, const std::optional<vb::Date> &endDate)
{
    // One date alone is ignored and the year's dates are used. DateValue drops the time of day, so
    // the bounds are whole days.
    if (openingDate && endDate)
        return {vb::DateValue(*openingDate), vb::DateValue(*endDate)};
    Period period;
    vb::Date start;
    pf().GetYEDates(year, period.end, period.opening, start);
    return period;
}

// Quantities are kept to three decimals, the quantity format's precision.
double roundQuantity(double value) { return std::round(value * 1000.0) / 1000.0; }

// The column name is quoted into the SQL because only values can be bound. An unknown item gives
// an empty text.
QString readDSText(std::int32_t item, const QString &column)
{
    dao::Recordset rs = dataset(kProcedure)
                            .openRecordset(QStringLiteral("SELECT %1 FROM Deadstock WHERE DSIDNo = ?")
                                               .arg(dao::quoteIdentifier(column)),
                                           dao::RecordsetType::Snapshot, {item});
    return rs.eof() ? QString() : pf().NoNull(rs.value(0));
}

[[noreturn]] void endForMissingLocations(std::int32_t item)
{
    app::AppMsgBox(QStringLiteral("There are no locations for stocked item '%1' (#%2).\r\n"
                                  "Please contact Veyro for assistance.")
                       .arg(readDSText(item, QStringLiteral("DSDesc")))
                       .arg(item),
                   16, g().g_strProgName);
    throw vb::ProgramEnd();
}

// Rewrites the gain of a stock take and gives its counted quantity; no value when it is gone.
std::optional<double> applyStockTake(const vb::Variant &stkNo, double balance, bool update)
{
    dao::Recordset take = dataset(kProcedure)
                              .openRecordset(QStringLiteral("SELECT * FROM StockTake WHERE STKNo = ?"),
                                             dao::RecordsetType::Dynaset, {stkNo});
    if (take.eof())
        return std::nullopt;
    // A stock take without a count is treated as having counted 0.
    const double seen = take.value(QStringLiteral("STKQtySeen")).isNull()
                            ? 0.0
                            : take.value(QStringLiteral("STKQtySeen")).toDouble();
    if (update) {
        take.edit();
        // The gain is the count less the balance just before the stock take: 10 counted against
        // 12.5 gives -2.5.
        take.setValue(QStringLiteral("STKQtyGain"), roundQuantity(seen - balance));
        take.update();
    }
    return seen;
}

// Writes off the remaining stock with a count of 0 and the opposite gain, so a balance of 7 gives
// -7 and one of -3 gives 3. The balances themselves are not changed, so the caller still returns
// the stock that was found.
void closeYear(std::int32_t item, const QString &stockType, const Period &period, const std::vector<double> &balances,
               const std::set<std::int32_t> &counted)
{
    dao::Recordset ds = OpenDSWithStockType(item);
    if (ds.eof())
        return;
    for (std::int32_t location = 1; location <= static_cast<std::int32_t>(balances.size()); ++location) {
        const double balance = balances[location - 1];
        // A stock take anywhere in the period exempts its location, even if stock moved after it.
        if (counted.count(location) || balance == 0)
            continue;
        AddStockTakeRecord({item, stockType, period.end, location, 0.0, vb::Currency{}, vb::Currency{},
                            vb::Currency{}, roundQuantity(-balance), vb::Currency{}, false, true,
                            pf().NoNull(ds.value(QStringLiteral("STAssetNom"))),
                            pf().NoNull(ds.value(QStringLiteral("STCC"))),
                            pf().NoNull(ds.value(QStringLiteral("DSTradNom")))});
    }
}

} // namespace

StockQtyQuery BuildStockQtySQL(std::int32_t item, std::int32_t location, std::int32_t year,
                               const std::optional<vb::Date> &openingDate, const std::optional<vb::Date> &endDate)
{
    const Period period = periodOf(year, openingDate, endDate);
    // Comparing with "before the next day" keeps rows that carry a time on the end date, such as
    // 14:30 on the last day.
    const vb::Date dayAfterEnd = vb::DateAdd(QStringLiteral("d"), 1, period.end);
    struct Part {
        const char *sorter, *table, *id, *date, *qty, *loc, *item, *type, *own;
    };
    // The letters order rows of the same date: invoices, orders and usages come before a closing
    // stock take, which is thus compared with that day's movements included. With 10 in stock, a
    // purchase of 5 and a count of 14 on one day, the gain is -1. Each condition in the last
    // column must end in AND, as the date test follows it directly.
    std::vector<Part> parts = {
        {"A", "StockTake", "STKNo", "STKDate", "STKQtySeen", "STKDSLoc", "STKDSID", "''", ""},
        {"B", "Invoice", "InvID", "InvOFDate", "InvQty", "InvLoc", "InvStkID", "InvType",
         "UPPER(InvType) IN ('P', 'S', 'R', 'D') AND "},
        {"C", "Orders", "OrdID", "OrdActionDate", "OrdQty", "OrdLoc", "OrdDSID", "''", "OrdStkControl <> 0 AND "},
        {"D", "Usage", "UseID", "UseDate", "UseQtyPerDay * UseDays", "UseDSLoc", "UseDSID", "''",
         "UseType = 'U' AND (IFNULL(UseLSIDType, '') NOT LIKE 'F%' OR UseStatus >= 2) AND "},
        {"E", "StockTake", "STKNo", "STKDate", "STKQtySeen", "STKDSLoc", "STKDSID", "''", ""},
    };
    // Orders is dropped by its position, so it must stay third in the list.
    if (!app::TempTableExistsCheck(QStringLiteral("Orders")))
        parts.erase(parts.begin() + 2);
    StockQtyQuery query;
    QStringList selects;
    for (const Part &part : parts) {
        const bool opening = QLatin1String(part.sorter) == QLatin1String("A");
        // Parameters are bound by position, so they must be pushed in the order of the question
        // marks: dates, item, then location. Rows at location 0 are left out.
        QString select = QStringLiteral("SELECT '%1' AS Sorter, %2 AS IDField, %3 AS QtyDate, %4 AS Qty, %5 AS Loc, "
                                        "%6 AS Type FROM %7 WHERE %8%3 %9 AND %10 = ? AND %5 <> 0")
                             .arg(QLatin1String(part.sorter), QLatin1String(part.id), QLatin1String(part.date),
                                  QLatin1String(part.qty), QLatin1String(part.loc), QLatin1String(part.type),
                                  QLatin1String(part.table), QLatin1String(part.own),
                                  opening ? QStringLiteral("= ?") : QStringLiteral("> ? AND %1 < ?").arg(QLatin1String(part.date)),
                                  QLatin1String(part.item));
        if (opening)
            query.params.push_back(period.opening);
        else
            query.params.insert(query.params.end(), {period.opening, dayAfterEnd});
        query.params.push_back(item);
        if (location != 0) {
            select += QStringLiteral(" AND %1 = ?").arg(QLatin1String(part.loc));
            query.params.push_back(location);
        }
        selects << select;
    }
    // UNION drops identical rows; Sorter and IDField keep two movements apart that share date,
    // quantity and location.
    query.sql = selects.join(QStringLiteral(" UNION ")) + QStringLiteral(" ORDER BY QtyDate, Sorter, Loc");
    return query;
}

std::vector<double> SV_BalanceLocationStock(std::int32_t item, std::int32_t year, const BalanceOptions &options)
{
    const QString stockType = readDSText(item, QStringLiteral("DSIDType"));
    const Period period = periodOf(year, options.openingDate, options.endDate);
    const std::int32_t locations = pf().MaxDSItemLocations(vb::Variant(), stockType);
    if (locations <= 0)
        endForMissingLocations(item);
    std::vector<double> balances(static_cast<size_t>(locations), 0.0);
    std::set<std::int32_t> counted;

    // The period is already settled and both dates are passed, so the year argument of 0 is not
    // used.
    const StockQtyQuery query = BuildStockQtySQL(item, 0, 0, period.opening, period.end);
    dao::Recordset rows = dataset(kProcedure)
                              .openRecordset(query.sql, dao::RecordsetType::Snapshot, query.params);
    for (; !rows.eof(); rows.moveNext()) {
        const std::int32_t location = rows.value(QStringLiteral("Loc")).toLong();
        // Checked before the location is used as an index into balances, which has exactly this
        // many entries.
        if (location < 1 || location > locations)
            throw vb::VbError(vb::err::SubscriptRange, QString::fromLatin1(kProcedure),
                              QStringLiteral("Stock item %1 has a movement at location %2, outside its locations 1 to %3")
                                  .arg(item).arg(location).arg(locations));
        const vb::Variant qty = rows.value(QStringLiteral("Qty"));
        if (qty.isNull())
            throw vb::VbError(vb::err::InvalidNull, QString::fromLatin1(kProcedure),
                              QStringLiteral("Stock item %1 has a movement without a quantity (%2 row %3)")
                                  .arg(item)
                                  .arg(rows.value(QStringLiteral("Sorter")).toString(),
                                       rows.value(QStringLiteral("IDField")).toString()));
        double &balance = balances[location - 1];
        const QString sorter = rows.value(QStringLiteral("Sorter")).toString();
        const QString type = rows.value(QStringLiteral("Type")).toString().toUpper();
        // An opening stock take sets the balance. After it P and R add and the other invoice types
        // subtract: 20 opening, P 5 and S 8 leave 17.
        if (sorter == QLatin1String("A")) {
            balance = qty.toDouble();
        } else if (sorter == QLatin1String("B")) {
            balance += (type == QLatin1String("P") || type == QLatin1String("R")) ? qty.toDouble() : -qty.toDouble();
        } else if (sorter == QLatin1String("C")) {
            balance -= qty.toDouble();
        } else if (sorter == QLatin1String("D")) {
            // Usage takes stock out, except for type ZR, where it adds to it.
            balance += stockType.compare(QStringLiteral("ZR"), Qt::CaseInsensitive) == 0 ? qty.toDouble() : -qty.toDouble();
        } else if (const auto seen = applyStockTake(rows.value(QStringLiteral("IDField")), balance, options.update)) {
            counted.insert(location);
            balance = *seen;
        }
    }
    rows.close();
    // Closing does not depend on options.update. A second run over the same period reads the
    // closing stock takes as "E" rows, so those locations are counted and not closed twice.
    if (year < 0)
        closeYear(item, stockType, period, balances, counted);
    return balances;
}

dao::Recordset OpenDSWithStockType(std::int32_t item)
{
    // The left join keeps an item whose type is not in StockTypes; its STAssetNom and STCC are
    // then null.
    QString sql = QStringLiteral("SELECT Deadstock.*, StockTypes.STAssetNom, StockTypes.STCC FROM Deadstock "
                                 "LEFT JOIN StockTypes ON Deadstock.DSIDType = StockTypes.STType");
    dao::Params params;
    if (item != 0) {
        sql += QStringLiteral(" WHERE Deadstock.DSIDNo = ?");
        params.push_back(item);
    }
    return dataset("OpenDSWithStockType").openRecordset(sql, dao::RecordsetType::Snapshot, params);
}

bool AddStockTakeRecord(const StockTakeValues &values)
{
    dao::Recordset rs = dataset("AddStockTakeRecord")
                            .openRecordset(QStringLiteral("SELECT * FROM StockTake WHERE STKNo = -1"));
    rs.addNew();
    for (size_t i = 0; i < values.size(); ++i)
        rs.setValue(kStockTakeColumns.at(static_cast<qsizetype>(i)), values[i]);
    // Runs on the filled row before it is saved, so it must stay between the loop and update.
    giveNeutralValues(rs);
    rs.update();
    rs.close();
    return true;
}

} // namespace accounts
