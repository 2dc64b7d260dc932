/*
 * Values stock and rebuilds monthly nominal totals from the rows of the open dataset. A stock
 * valuation first finds the quantity on hand at the year end, then prices it against the lots
 * received up to that day, and stores the result in StockValuation. The nominal rebuild reads a
 * code's Invoice rows once, sorts them into kinds and writes fresh totals for two years. The
 * public methods that touch data get the database from dataset(), which raises error 91 when none
 * is open; year limits come from GetYEDates.
 */
#include "veyaccounts/CValuation.h"

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "dao/Transaction.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/PublicFunctions.h"

#include <QDate>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace veyaccounts {

namespace {

constexpr int kMonthsInYear = 12;

// std::round takes halves away from zero: 1.25 to one decimal becomes 12.5, then 13, then 1.3.
double roundTo(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// Queries compare with "< nextDay(end)" so that, for an end date at midnight, rows with a time
// during that last day still count.
vb::Date nextDay(vb::Date date) { return vb::DateAdd(QStringLiteral("d"), 1, date); }

// The quantity of the item on hand at the end of a day: every location walked through its
// movements in date order, a stock take setting its location to the quantity counted. Only
// located movements count, as in the location balancing.
double quantityOnHand(dao::Database &db, std::int32_t item, const QString &stockType, vb::Date endDate)
{
    const vb::Date before = nextDay(endDate);
    // Usage lowers the stock of other types but raises it for "ZR".
    const double usageSign = stockType.compare(QStringLiteral("ZR"), Qt::CaseInsensitive) == 0 ? 1.0 : -1.0;
    QString sql = QStringLiteral(
        "SELECT InvOFDate AS QtyDate, 'B' AS Kind, InvLoc AS Loc, "
        "CASE WHEN UPPER(InvType) IN ('P', 'R') THEN InvQty ELSE -InvQty END AS Qty FROM Invoice "
        "WHERE InvStkID = ? AND InvLoc <> 0 AND UPPER(InvType) IN ('P', 'S', 'R', 'D') AND InvOFDate < ? "
        "UNION ALL SELECT UseDate, 'D', UseDSLoc, ? * UseQtyPerDay * UseDays FROM Usage "
        "WHERE UseDSID = ? AND UseDSLoc <> 0 AND UseType = 'U' "
        "AND (IFNULL(UseLSIDType, '') NOT LIKE 'F%' OR UseStatus >= 2) AND UseDate < ? "
        "UNION ALL SELECT STKDate, 'E', STKDSLoc, STKQtySeen FROM StockTake "
        "WHERE STKDSID = ? AND STKDSLoc <> 0 AND STKDate < ? ");
    // The values follow the order of the question marks: two for Invoice, three for Usage with its
    // sign first, two for StockTake.
    dao::Params params{item, before, usageSign, item, before, item, before};
    // A dataset may lack the Orders table, and naming it in the query would then fail. Its part
    // comes last, so its two values can simply be added at the end.
    if (db.tableExists(QStringLiteral("Orders"))) {
        sql += QStringLiteral("UNION ALL SELECT OrdActionDate, 'C', OrdLoc, -OrdQty FROM Orders "
                              "WHERE OrdDSID = ? AND OrdLoc <> 0 AND OrdStkControl <> 0 AND OrdActionDate < ? ");
        params.insert(params.end(), {item, before});
    }
    // Orders by date, kind and location. Kind 'E' sorts after 'B', 'C' and 'D', so a stock take
    // overrides movements bearing the same date value.
    sql += QStringLiteral("ORDER BY 1, 2, 3");
    dao::Recordset rs = db.openRecordset(sql, dao::RecordsetType::Snapshot, params);
    std::map<std::int32_t, double> locations;
    for (; !rs.eof(); rs.moveNext()) {
        // A missing quantity counts as 0; on a stock take that sets the location to 0.
        const double qty = rs.value(3).isNull() ? 0.0 : rs.value(3).toDouble();
        // A location met for the first time starts at 0.
        double &balance = locations[rs.value(2).toLong()];
        // For one location, 10 in, 3 out, a count of 6 and then 2 in gives 10, 7, 6 and 8.
        balance = rs.value(1).toString() == QLatin1String("E") ? qty : balance + qty;
    }
    double total = 0;
    for (const auto &[location, balance] : locations)
        total += balance;
    return total;
}

// One lot with what is left of it. The quantity stays above 0 while the lot is in the list, which
// the divisions by it rely on.
struct Receipt {
    double quantity = 0;
    // Cost of the whole remaining quantity, not of one unit.
    double cost = 0;
};

// The item's lots received, latest first: its purchases and returns-in, each less what was sent
// back of it. A line of negative quantity (goods sent back to the supplier) takes its units back
// from the latest lots received before it, at those lots' own unit cost, so a returned lot is
// never valued as stock on hand.
std::vector<Receipt> receiptsUpTo(dao::Database &db, std::int32_t item, vb::Date endDate)
{
    // InvID settles the order within one date. Reading oldest first keeps the latest lot at the
    // back of the vector, where returns take from.
    dao::Recordset rs = db.openRecordset(
        QStringLiteral("SELECT InvQty, InvNet FROM Invoice WHERE InvStkID = ? AND UPPER(InvType) IN ('P', 'R') "
                       "AND InvQty <> 0 AND InvOFDate < ? ORDER BY InvOFDate, InvID"),
        dao::RecordsetType::Snapshot, {item, nextDay(endDate)});
    std::vector<Receipt> lots;
    for (; !rs.eof(); rs.moveNext()) {
        const double quantity = rs.value(0).toDouble();
        if (quantity > 0) {
            lots.push_back({quantity, rs.value(1).isNull() ? 0.0 : rs.value(1).toDouble()});
            continue;
        }
        // With lots of 10 costing 100 and then 5 costing 60, a line of -7 uses up the second lot
        // and takes 2 from the first, leaving 8 costing 80. Units beyond all earlier lots are
        // dropped.
        for (double back = -quantity; back > 0 && !lots.empty();) {
            Receipt &lot = lots.back();
            const double taken = std::min(back, lot.quantity);
            // Cost must come down before quantity, because the unit cost is worked out from the
            // quantity still there.
            lot.cost -= taken * lot.cost / lot.quantity;
            lot.quantity -= taken;
            back -= taken;
            // Removes a used-up lot so that neither this loop nor fifoValue divides by 0.
            if (lot.quantity <= 0)
                lots.pop_back();
        }
    }
    std::reverse(lots.begin(), lots.end());
    return lots;
}

// FIFO: the units on hand are the latest ones received; units beyond every receipt are valued
// at the item's alternative stock value per unit.
double fifoValue(double onHand, const std::vector<Receipt> &latestFirst, double asvPerUnit)
{
    // For 12 on hand and lots of 5 costing 60 and 10 costing 100, latest first, the value is 60 +
    // 7 * 10 = 130. With the first lot alone, the other 7 units would be priced at asvPerUnit.
    double left = onHand;
    double value = 0;
    for (const Receipt &receipt : latestFirst) {
        if (left <= 0)
            break;
        const double taken = std::min(left, receipt.quantity);
        value += taken * receipt.cost / receipt.quantity;
        left -= taken;
    }
    if (left > 0)
        value += left * asvPerUnit;
    // Nothing on hand, or a negative balance, is worth 0.
    return onHand > 0 ? roundTo(value, 2) : 0.0;
}

// The UNIQUE pair allows one row per item and year end, which is why DoFIFOVal deletes before it
// inserts.
void ensureValuationTable(dao::Database &db)
{
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS StockValuation (SVDSID LONG, SVYearEnd DATE, "
                              "SVQty DOUBLE, SVFIFOValue CURRENCY, UNIQUE (SVDSID, SVYearEnd))"));
}

// The kinds of nominal totals an Invoice row of the nominal adds to; sign +1 or -1 on the
// closing value.
struct Movement {
    QChar kind;
    // 0 marks a row that belongs to no total; rebuildNominalTotals skips it.
    int sign = 0;
};

Movement classify(const QString &invType, const QString &reference)
{
    // The reference matters for types F and T only: it moves F from kind D to L, and T from A to
    // G, with the sign unchanged.
    const bool autoDep = reference.compare(QStringLiteral("AutoDep"), Qt::CaseInsensitive) == 0;
    const QString type = invType.toUpper();
    if (type == QLatin1String("F"))
        return autoDep ? Movement{QLatin1Char('L'), -1} : Movement{QLatin1Char('D'), -1};
    if (type == QLatin1String("T"))
        return autoDep ? Movement{QLatin1Char('G'), 1} : Movement{QLatin1Char('A'), 1};
    if (type == QLatin1String("P") || type == QLatin1String("R"))
        return {QLatin1Char('A'), 1};
    if (type == QLatin1String("S") || type == QLatin1String("D"))
        return {QLatin1Char('D'), -1};
    return {};
}

struct MonthTotals {
    // Amounts are summed here without their sign; the closing formula applies it. Reading a kind
    // that has no rows creates it as 0.
    std::map<QChar, double> kinds; // A, D, G, L
    double opening = 0;
    double closing = 0;
};

// First days of the twelve months of a valuation year and the day after it.
std::vector<QDate> monthStarts(const vey::PublicFunctions &pf, std::int32_t year)
{
    vb::Date end, opening, start;
    pf.GetYEDates(year, end, opening, start);
    const QDate first = vb::toQDate(start);
    std::vector<QDate> starts;
    // The first entry is the year's own start date, whatever its day; the others are the first of
    // their month. A start of 6 April gives 6 April, 1 May, 1 June and so on.
    for (int m = 0; m < kMonthsInYear; ++m)
        starts.push_back(m == 0 ? first : QDate(first.addMonths(m).year(), first.addMonths(m).month(), 1));
    // This thirteenth entry closes the last month, so starts[m + 1] is valid for each month.
    starts.push_back(vb::toQDate(end).addDays(1));
    return starts;
}

void rebuildNominalTotals(dao::Database &db, const vey::PublicFunctions &pf, const QString &code)
{
    // The old totals go first, as the loop below only inserts.
    db.execute(QStringLiteral("DELETE FROM NomTotsMonthly WHERE NomTotNom = ?"), {code});
    dao::Recordset rs = db.openRecordset(
        QStringLiteral("SELECT InvDate, InvType, InvRef, InvNet FROM Invoice WHERE InvNom = ? ORDER BY InvDate"),
        dao::RecordsetType::Snapshot, {code});
    struct Row {
        QDate date;
        Movement movement;
        double amount;
    };
    // Held in memory because the rows are gone through again for each of the 24 months.
    std::vector<Row> rows;
    for (; !rs.eof(); rs.moveNext()) {
        const Movement movement = classify(pf.NoNull(rs.value(1)), pf.NoNull(rs.value(2)));
        // Rows without a date cannot be placed in a month and are left out.
        if (movement.sign != 0 && !rs.value(0).isNull())
            rows.push_back({vb::toQDate(rs.value(0).toDate()), movement,
                            rs.value(3).isNull() ? 0.0 : rs.value(3).toDouble()});
    }
    for (std::int32_t yearId = 1; yearId <= 2; ++yearId) {
        // Year IDs 1 and 2 ask for the years -1 and 0 of GetYEDates.
        const std::vector<QDate> starts = monthStarts(pf, yearId - 2);
        for (int m = 0; m < kMonthsInYear; ++m) {
            MonthTotals totals;
            // Opening is summed afresh from all earlier rows, with no carry from the month before.
            // Within a year it still equals the previous month's closing, as both use the same
            // signs.
            for (const Row &row : rows) {
                if (row.date < starts[m])
                    totals.opening += row.movement.sign * row.amount;
                else if (row.date < starts[m + 1])
                    totals.kinds[row.movement.kind] += row.amount;
            }
            // The signs here must agree with those in classify. Opening 100 with A 50, D 20, L 10
            // and G 5 closes at 125.
            totals.closing = totals.opening + totals.kinds[QLatin1Char('A')] - totals.kinds[QLatin1Char('D')] -
                             totals.kinds[QLatin1Char('L')] + totals.kinds[QLatin1Char('G')];
            // All six kinds are written even when 0, so each code gets 6 rows a month, 144 in all.
            const std::pair<QChar, double> values[] = {
                {QLatin1Char('O'), totals.opening},          {QLatin1Char('C'), totals.closing},
                {QLatin1Char('A'), totals.kinds[QLatin1Char('A')]}, {QLatin1Char('D'), totals.kinds[QLatin1Char('D')]},
                {QLatin1Char('G'), totals.kinds[QLatin1Char('G')]}, {QLatin1Char('L'), totals.kinds[QLatin1Char('L')]}};
            for (const auto &[kind, value] : values)
                db.execute(QStringLiteral("INSERT INTO NomTotsMonthly (NomTotNom, NomTotType, NomTotYearID, "
                                          "NomTotMonth, NomTotVal) VALUES (?, ?, ?, ?, ?)"),
                           {code, QString(kind), std::int16_t(yearId), std::int16_t(m + 1),
                            vb::Currency::fromDouble(value)});
        }
    }
}

} // namespace

dao::Database &CValuation::dataset() const
{
    // Checked on each call, since the database may be absent or closed at that moment.
    const auto &db = g().DBDll;
    if (!db || !db->isOpen())
        throw vb::VbError(vb::err::ObjectNotSet, QStringLiteral("CValuation"), QStringLiteral("Object variable or With block variable not set"));
    return *db;
}

void CValuation::UpdateNomTotsMonthlyTable(bool &, bool &, bool &, bool &, QString &nominal, vb::Variant &,
                                           vb::Variant &, vb::Variant &, std::int32_t &, std::int32_t &,
                                           std::int32_t &, bool &)
{
    dao::Database &db = dataset();
    // A nominal holding * or ? is matched as a pattern and can pick many codes; otherwise it must
    // equal type and number joined together.
    const bool pattern = nominal.contains(QLatin1Char('*')) || nominal.contains(QLatin1Char('?'));
    dao::Recordset codes = db.openRecordset(
        QStringLiteral("SELECT NomType || NomNo FROM NominalCodes WHERE %1 ORDER BY NomType, NomNo")
            .arg(pattern ? QStringLiteral("JETLIKE(NomType || NomNo, ?)") : QStringLiteral("NomType || NomNo = ?")),
        dao::RecordsetType::Snapshot, {nominal});
    dao::Transaction rebuild(db); // one write for the whole rebuild
    for (; !codes.eof(); codes.moveNext())
        rebuildNominalTotals(db, pf(), codes.value(0).toString());
    // Reached only after every code has been rebuilt; an error in the loop leaves before this
    // commit.
    rebuild.commit();
}

vb::Variant CValuation::DoFIFOVal(std::int32_t &item, QString &stockType, vb::Currency &asv, const vb::Variant &,
                                  const vb::Variant &, const vb::Variant &, std::int32_t &year, const vb::Variant &,
                                  const vb::Variant &yearEnd, bool &)
{
    dao::Database &db = dataset();
    vb::Date end, opening, start;
    pf().GetYEDates(year, end, opening, start);
    // Quantity and lots must use the same end date, or units would be priced from receipts outside
    // the period.
    const double onHand = quantityOnHand(db, item, stockType, end);
    const double value = fifoValue(onHand, receiptsUpTo(db, item, end), asv.toDouble());
    ensureValuationTable(db);
    // Makes a repeat valuation replace the earlier row; the insert alone would break the UNIQUE
    // rule.
    db.execute(QStringLiteral("DELETE FROM StockValuation WHERE SVDSID = ? AND SVYearEnd = ?"), {item, end});
    db.execute(QStringLiteral("INSERT INTO StockValuation (SVDSID, SVYearEnd, SVQty, SVFIFOValue) VALUES (?, ?, ?, ?)"),
               {item, end, onHand, vb::Currency::fromDouble(value)});
    // Null is ruled out before toBool, which would raise error 94. Only a true yearEnd carries the
    // result into Deadstock, dated the day after the year end.
    if (!yearEnd.isEmpty() && !yearEnd.isNull() && yearEnd.toBool())
        db.execute(QStringLiteral("UPDATE Deadstock SET DSYSDate = ?, DSYSStkQty = ?, DSYSStkValue = ? WHERE DSIDNo = ?"),
                   {nextDay(end), onHand, vb::Currency::fromDouble(value), item});
    return value;
}

void CValuation::UpdateAverageVal(std::int32_t &item, QString &, QString &, bool &, bool &, vb::Currency &)
{
    dao::Database &db = dataset();
    // When this is Null, the "? IS NULL" test lets every receipt through. The value is bound
    // twice, once for each marker.
    const vb::Variant from = db.scalar(QStringLiteral("SELECT DSAvPDate FROM Deadstock WHERE DSIDNo = ?"), {item});
    dao::Recordset rs = db.openRecordset(
        QStringLiteral("SELECT InvQty, InvNet FROM Invoice WHERE InvStkID = ? AND UPPER(InvType) IN ('P', 'R') "
                       "AND InvQty > 0 AND (? IS NULL OR InvOFDate >= ?)"),
        dao::RecordsetType::Snapshot, {item, from, from});
    // Totals are gathered before dividing, so large receipts weigh more: 10 units for 100 and 30
    // for 180 give 280 / 40 = 7.
    double quantity = 0, cost = 0;
    for (; !rs.eof(); rs.moveNext()) {
        quantity += rs.value(0).toDouble();
        cost += rs.value(1).isNull() ? 0.0 : rs.value(1).toDouble();
    }
    // Without receipts the stored DSCost stays as it is, and the division by 0 is avoided.
    if (quantity <= 0)
        return;
    db.execute(QStringLiteral("UPDATE Deadstock SET DSCost = ? WHERE DSIDNo = ?"),
               {vb::Currency::fromDouble(roundTo(cost / quantity, 4)), item});
}

vb::Date CValuation::GetAvPFromDate(QString &, std::int32_t &year)
{
    // GetYEDates fills all three dates by reference; only the start is wanted here.
    vb::Date end, opening, start;
    pf().GetYEDates(year, end, opening, start);
    return start;
}

} // namespace veyaccounts
