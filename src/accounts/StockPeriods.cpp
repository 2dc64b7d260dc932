/*
 * Cuts a span of days into consecutive stock periods. Candidate cuts are the year ends and the
 * item's stock takes, merged by one query that both public functions share. GetStockPeriods first
 * fixes the span, narrowing it to an animal's movements when one is given, then walks the cuts in
 * ascending order, closing one period at a cut and opening the next on the day after.
 */
#include "accounts/StockPeriods.h"

#include "accounts/AccountsDataset.h"
#include "dao/Database.h"
#include "vb/Conversions.h"
#include "vb/DateFunctions.h"
#include "veyshared/Declarations.h"

#include <optional>

namespace accounts {

namespace {

// Used in two ways: cuts must fall before this day, while a period left open without an end runs
// up to and including it. A year end falling on the cap therefore yields no extra period starting
// after it.
vb::Date cap()
{
    const vb::Date today = vb::DateValue(g().g_dtmToday);
    const vb::Date yearEnd = vb::DateValue(g().g_dtmThisYE);
    return today.serial < yearEnd.serial ? today : yearEnd;
}

vb::Date dayOf(const QString &text) { return vb::DateValue(vb::CDate(text)); }

std::optional<vb::Date> dateIn(const QString &text)
{
    return vb::IsDate(text) ? std::optional<vb::Date>(dayOf(text)) : std::nullopt;
}

// The bounds of one part of the period-end query, appended with their values.
QString bounds(const QString &column, const std::optional<vb::Date> &start, const std::optional<vb::Date> &end,
               dao::Params &params)
{
    // Values are pushed in the order of their question marks: cap, start, end. A new condition
    // must add its text and its value at the same point.
    QString sql = QStringLiteral("%1 < ?").arg(column);
    params.push_back(cap());
    if (start) {
        sql += QStringLiteral(" AND %1 >= ?").arg(column);
        params.push_back(*start);
    }
    if (end) {
        sql += QStringLiteral(" AND %1 <= ?").arg(column);
        params.push_back(*end);
    }
    return sql;
}

dao::Recordset periodEnds(std::int32_t item, const std::optional<vb::Date> &start, const std::optional<vb::Date> &end)
{
    dao::Params params;
    QString sql = QStringLiteral("SELECT YEDate AS PeriodEnd FROM YearEnds WHERE ") +
                  bounds(QStringLiteral("YEDate"), start, end, params);
    // UNION drops duplicates, so a stock take dated on a year end gives one cut, not two. The
    // item's value has to be pushed between those of the two halves.
    sql += QStringLiteral(" UNION SELECT STKDate AS PeriodEnd FROM StockTake WHERE STKDSID = ? AND ");
    params.push_back(item);
    sql += bounds(QStringLiteral("STKDate"), start, end, params) + QStringLiteral(" ORDER BY PeriodEnd");
    return dataset("GetPeriodEnds").openRecordset(sql, dao::RecordsetType::Snapshot, params);
}

// Narrows the span to the animal's time on the farm; True when its departure cut the span.
bool narrowToAnimal(std::int32_t animal, vb::Date &start, std::optional<vb::Date> &end)
{
    QString sql = QStringLiteral("SELECT MoveIDType, MoveDate FROM Movements WHERE MoveType = 'M' "
                                 "AND upper(substr(MoveIDType, 1, 1)) IN ('P', 'B', 'X', 'Z', 'Y') AND MoveLSID = ? "
                                 "AND MoveDate > ?");
    // Both comparisons are strict, so a movement dated exactly at either bound does not change the
    // span.
    dao::Params params{animal, start};
    if (end) {
        sql += QStringLiteral(" AND MoveDate < ?");
        params.push_back(*end);
    }
    dao::Recordset moves = dataset("GetStockPeriods")
                               .openRecordset(sql + QStringLiteral(" ORDER BY MoveDate"), dao::RecordsetType::Snapshot,
                                              params);
    bool left = false;
    for (; !moves.eof(); moves.moveNext()) {
        const vb::Date date = vb::DateValue(moves.value(1).toDate());
        const QString kind = moves.value(0).toString().left(1).toUpper();
        // P and B move the start to their date; the other kinds end the span the day before
        // theirs. Bought on 10 May and gone on 20 June gives 10 May to 19 June.
        if (kind == QLatin1String("P") || kind == QLatin1String("B")) {
            start = date;
        } else {
            end = vb::DateAdd(QStringLiteral("d"), -1, date);
            left = true;
        }
    }
    return left;
}

} // namespace

dao::Recordset GetPeriodEnds(std::int32_t item, const QString &startDate, const QString &endDate)
{
    return periodEnds(item, dateIn(startDate), dateIn(endDate));
}

std::vector<StockPeriod> GetStockPeriods(std::int32_t item, QString startDate, QString endDate, bool singlePeriod,
                                         std::int32_t animal, bool &animalLeft)
{
    // Unlike GetPeriodEnds, which ignores text that is not a date, this converts directly:
    // startDate must hold a date, and endDate must be empty or hold one.
    vb::Date start = dayOf(startDate);
    std::optional<vb::Date> end = endDate.isEmpty() ? std::nullopt : std::optional<vb::Date>(dayOf(endDate));
    // Comes before the first period and the query are built, as both use the narrowed dates.
    // Animal 0 skips the movements and leaves animalLeft false.
    animalLeft = animal != 0 && narrowToAnimal(animal, start, end);
    std::vector<StockPeriod> periods{{start, {}}};
    bool closed = false;
    dao::Recordset ends = periodEnds(item, start, end);
    for (; !ends.eof(); ends.moveNext()) {
        const vb::Date periodEnd = vb::DateValue(ends.value(0).toDate());
        // A cut on the last day closes the span here; going on would open a period starting after
        // the end.
        if (end && periodEnd.serial >= end->serial) {
            periods.back().last = *end;
            closed = true;
            break;
        }
        periods.back().last = periodEnd;
        if (singlePeriod) {
            closed = true;
            break;
        }
        // For 1 January to 30 June with a stock take on 31 March, this opens 1 April and the step
        // after the loop closes it at 30 June.
        periods.push_back({vb::DateAdd(QStringLiteral("d"), 1, periodEnd), {}});
    }
    ends.close();
    if (!closed)
        periods.back().last = end ? *end : cap();
    return periods;
}

} // namespace accounts
