// The members of pf that the accounts and stock routines use: valuation years, depreciation
// periods, transfer signs and look-ups of nominal codes, stock types and stock locations.
#include "veyshared/PublicFunctions.h"
#include "veyshared/ProgramObjects.h"

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "dao/RowReader.h"
#include "vb/Conversions.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"

#include <QDate>
#include <algorithm>

namespace vey {

namespace {

// One column of the first row the query finds; Null without a row. The column is a name, never
// SQL: it is quoted as an identifier (an unknown one raises 3265 through the engine).
vb::Variant firstValue(dao::Database &db, const QString &table, const QString &column, const QString &where,
                       const dao::Params &params)
{
    // Asked per invoice line and per animal: a row reader costs less than a recordset.
    dao::RowReader row(db, QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(dao::quoteIdentifier(column), table, where),
                       params);
    return row.next() ? row.value(0) : vb::Variant::null();
}

constexpr int kMonthsInYear = 12;

} // namespace

void PublicFunctions::GetYEDates(std::int32_t year, vb::Date &endDate, vb::Date &openingDate,
                                 vb::Date &startDate) const
{
    const vb::Date thisEnd = ValuationYearEnd();
    endDate = vb::DateAdd(QStringLiteral("yyyy"), year, thisEnd);
    openingDate = vb::DateAdd(QStringLiteral("yyyy"), year - 1, thisEnd);
    startDate = vb::DateAdd(QStringLiteral("d"), 1, openingDate);
}

std::int32_t PublicFunctions::TransferSign(const QString &, const QString &) const { return 1; }

void PublicFunctions::CalcDepDates(std::vector<vb::Date> &periods, std::int32_t &nPeriods, bool cumulative,
                                   const vb::Date &runDate, std::int32_t &kElapsed) const
{
    vb::Date yearEnd, opening, start;
    GetYEDates(0, yearEnd, opening, start);
    const QDate first = vb::toQDate(start);
    const QDate last = vb::toQDate(yearEnd);
    const QDate run = vb::toQDate(runDate);
    std::vector<vb::Date> ends; // earliest first
    kElapsed = 0;
    for (int j = 0; j < kMonthsInYear; ++j) {
        const QDate periodStart = j == 0 ? first : QDate(first.addMonths(j).year(), first.addMonths(j).month(), 1);
        QDate periodEnd(periodStart.year(), periodStart.month(), periodStart.daysInMonth());
        if (j == kMonthsInYear - 1 || periodEnd > last)
            periodEnd = last;
        ends.push_back(vb::fromQDate(periodEnd));
        if (periodStart <= run)
            ++kElapsed;
    }
    nPeriods = kMonthsInYear;
    periods.clear();
    if (cumulative) {
        periods.push_back(ends.at(std::max(kElapsed, 1) - 1));
        return;
    }
    periods.assign(ends.rbegin(), ends.rend());
}

vb::Variant PublicFunctions::GetNominalField(const QString &code, const QString &column)
{
    dao::Database &db = programDataset(QStringLiteral("GetNominalField"));
    bool numeric = false;
    const std::int32_t number = code.mid(1).trimmed().toInt(&numeric);
    if (code.isEmpty() || !numeric)
        return vb::Variant::null();
    return firstValue(db, QStringLiteral("NominalCodes"), column, QStringLiteral("NomType = ? AND NomNo = ?"),
                      {code.left(1), number});
}

vb::Variant PublicFunctions::GetSTField(const QString &stockType, const QString &column)
{
    dao::Database &db = programDataset(QStringLiteral("GetSTField"));
    // A family letter alone ("B" of the Merge) stands for the family's main stock type: its first
    // type not kept in batches, else its first type. Null when the dataset has none.
    if (stockType.size() == 1)
        return firstValue(db, QStringLiteral("StockTypes"), column,
                          QStringLiteral("length(STType) > 1 AND substr(STType, 1, 1) = ? "
                                         "ORDER BY coalesce(STBNoFlag, 0) <> 0, STType LIMIT 1"),
                          {stockType});
    return firstValue(db, QStringLiteral("StockTypes"), column, QStringLiteral("STType = ?"), {stockType});
}

std::int32_t PublicFunctions::GetDSFixedNo(const QString &code, const QString &family, QString *description)
{
    dao::Database &db = programDataset(QStringLiteral("GetDSFixedNo"));
    // An item made for the family first, then one for every family, then any; the lowest id of each.
    dao::Recordset rs = db.openRecordset(
        QStringLiteral("SELECT DSIDNo, DSDesc FROM Deadstock WHERE DSFixed = ? "
                       "ORDER BY CASE WHEN ? <> '' AND instr(DSLTypeUse, ?) > 0 THEN 0 "
                       "WHEN DSLTypeUse IS NULL OR DSLTypeUse = '' THEN 1 ELSE 2 END, DSIDNo"),
        dao::RecordsetType::Snapshot, {code, family, family});
    if (rs.eof())
        return 0;
    if (description)
        *description = rs.value(1).isNull() ? QString() : rs.value(1).toString();
    return rs.value(0).toLong();
}

std::int32_t PublicFunctions::MaxDSItemLocations(const vb::Variant &, const QString &stockType)
{
    dao::Database &db = programDataset(QStringLiteral("MaxDSItemLocations"));
    return db.scalar(QStringLiteral("SELECT Count(*) FROM StockLocGroup WHERE SLGType = ?"), {stockType}).toLong();
}

bool PublicFunctions::ValidInvoiceDates(const vb::Variant &, const vb::Variant &type, const vb::Variant &invoiceDate,
                                        const vb::Variant &secondDate, QString &reason) const
{
    const vb::Date absent = vb::DateSerial(1961, 1, 1);
    if (!vb::IsDate(invoiceDate) || invoiceDate.toDate().serial <= absent.serial) {
        reason = QStringLiteral("Invalid Invoice Date");
        return false;
    }
    // Births and deaths ("R", "D") and every other line may leave the second date out.
    const bool noSecondDate = secondDate.isEmpty() || secondDate.isNull() ||
                              (secondDate.isString() && secondDate.stringValue().trimmed().isEmpty()) ||
                              (vb::IsDate(secondDate) && secondDate.toDate().serial == absent.serial);
    if (noSecondDate)
        return true;
    if (!vb::IsDate(secondDate) || secondDate.toDate().serial < absent.serial) {
        reason = QStringLiteral("Invalid Second Date for Type '%1' Invoice").arg(NoNull(type));
        return false;
    }
    return true;
}

void PublicFunctions::GetNextACCHash()
{
    dao::Database &db = programDataset(QStringLiteral("GetNextACCHash"));
    g().g_lngNextACCHash = db.scalar(QStringLiteral("SELECT CFNextInv FROM CONTROL")).toLong();
}

} // namespace vey
