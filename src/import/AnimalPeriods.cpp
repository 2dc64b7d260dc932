// The spans of time a herd animal was on the farm and in milk, read from its entry and exit
// movements and from its calvings and drying-off events. The matching compares a file animal's
// event dates with them.
#include "import/PreImportChecks.h"

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyanimals/MovementDay.h"
#include "veyshared/ProgramObjects.h"

#include <cmath>
#include <functional>
#include <vector>


namespace import {

namespace {

constexpr int kStart = 0;
constexpr int kEnd = 1;
constexpr std::size_t kLactationColumns = 10;
constexpr std::size_t kLactationGrowth = 5;

// Walks the animal's rows of the query; the animal's id is a bound value, never part of the text.
void forEachRow(const QString &sql, std::int32_t lsid, const char *procedure,
                const std::function<void(const dao::Recordset &)> &visit)
{
    auto &db = vey::program().g->DBDll;
    if (!db || !db->isOpen())
        vb::raiseObjectNotSet(QString::fromLatin1(procedure));
    dao::Recordset rs = db->openRecordset(sql, dao::RecordsetType::Snapshot, {lsid});
    for (; !rs.eof(); rs.moveNext())
        visit(rs);
    rs.close();
}

void resize(PeriodTable &periods, std::size_t columns)
{
    periods[kStart].resize(columns, 0.0);
    periods[kEnd].resize(columns, 0.0);
}

// A Null date on a row that names a period is an error, as assigning it to a date would be.
double dayOf(const vb::Variant &value)
{
    return value.toDate().serial;
}

} // namespace

void LoadOnFarmPeriods(PeriodTable &periods, std::int32_t lsid)
{
    struct Move {
        double date = 0;
        double day = 0; // the whole day the movement falls on
        QChar letter;
    };
    std::vector<Move> moves;
    forEachRow(QStringLiteral("SELECT MoveDate, MoveIDType FROM Movements "
                              "WHERE MoveType = 'M' AND JETLIKE(substr(MoveIDType, 1, 1), '[BPXYZ]') AND MoveLSID = ? "
                              "ORDER BY MoveDate, upper(substr(MoveIDType, 1, 1))"),
               lsid, "LoadOnFarmPeriods", [&](const dao::Recordset &rs) {
                   const QString letter = rs.value("MoveIDType").toString().left(1).toUpper();
                   const double date = dayOf(rs.value("MoveDate"));
                   moves.push_back({date, std::floor(date), letter.isEmpty() ? QChar() : letter.front()});
               });
    // A day's movements as every reader takes them: one on the farm who leaves and comes back that
    // day ends one stay and starts the next.
    veyanimals::OrderMovementDays(moves.begin(), moves.end(), false, [](const Move &m) { return m.day; },
                                  [](const Move &m) { return m.letter; });
    periods = {};
    resize(periods, 1);
    std::size_t current = 0;
    for (const Move &move : moves) {
        if (veyanimals::IsEntryType(move.letter)) {
            if (periods[kStart][current] > 0) {
                ++current;
                resize(periods, current + 1);
            }
            periods[kStart][current] = move.date;
        } else if (periods[kStart][current] > 0) {
            periods[kEnd][current] = move.date; // a later exit replaces an earlier one
        }
    }
}

void LoadLactationPeriods(PeriodTable &periods, std::int32_t lsid)
{
    periods = {};
    resize(periods, kLactationColumns);
    std::size_t count = 0;
    // On one date a calving sorts before an end of lactation.
    forEachRow(QStringLiteral("SELECT UseDate, DSFixed FROM Usage LEFT JOIN Deadstock ON Usage.UseDSID = Deadstock.DSIDNo "
                              "WHERE JETLIKE(DSFixed, '[BD]') AND UseLSID = ? ORDER BY UseDate, upper(DSFixed)"),
               lsid, "LoadLactationPeriods", [&](const dao::Recordset &rs) {
                   const double date = dayOf(rs.value("UseDate"));
                   if (rs.value("DSFixed").toString() == QLatin1String("B")) {
                       if (count > 0 && periods[kEnd][count - 1] == 0)
                           periods[kEnd][count - 1] = date - 1; // the day before the next calving
                       ++count;
                       if (count > periods[kStart].size())
                           resize(periods, periods[kStart].size() + kLactationGrowth);
                       periods[kStart][count - 1] = date;
                   } else if (count > 0 && periods[kStart][count - 1] > 0) {
                       periods[kEnd][count - 1] = date;
                   }
               });
    if (count > 0 && count < periods[kStart].size())
        resize(periods, count);
}

} // namespace import
