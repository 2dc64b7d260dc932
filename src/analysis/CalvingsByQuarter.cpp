#include "analysis/CalvingsByQuarter.h"

#include "analysis/HerdIndicesPeriods.h"
#include "appcore/DLLFunctions.h"
#include "dao/Database.h"
#include "dao/TypedRowReader.h"
#include "dao/Value.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"
#include "veyanimals/CZarvoVetAnimalLoad.h"
#include "veyanimals/HerdHistory.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <QHash>
#include <cmath>
#include <optional>

namespace analysis {

namespace {

std::int32_t dayOf(const vb::Date &date)
{
    return static_cast<std::int32_t>(std::floor(date.serial));
}

[[noreturn]] void raiseNotSet()
{
    vb::raiseObjectNotSet(QStringLiteral("CountCalvingsByQuarter"));
}

dao::Database &openDataset()
{
    return vey::programDataset(QString());
}

// Calvings are the usages of the built-in item "B"; the whole family of the stock type (its first
// letter) is read, because an animal's type may have changed since it calved. The family letter
// and the end date are bound, not written into the text. The rows are those of Livestock joined
// to Usage and Deadstock where the item is "B"; the item is looked up first, and the usages are
// read in one pass over the table ("+" keeps the planner off the usage-item index: fetching a
// large share of the usages one by one through it costs more).
const char *const kCalvingsSql =
    "SELECT "
    "   Livestock.LSIDNo, "
    "   Livestock.LSIDType, "
    "   Usage.UseDate "
    "FROM "
    "   Usage "
    "   INNER JOIN "
    "      Livestock ON Livestock.LSIDNo = Usage.UseLSID "
    "WHERE "
    "   +Usage.UseDSID IN (SELECT Deadstock.DSIDNo FROM Deadstock WHERE Deadstock.DSFixed = 'B') "
    "AND "
    "   JETLIKE(Livestock.LSIDType, ?) "
    "AND "
    "   Usage.UseDate <= ? "
    "ORDER BY "
    "   Livestock.LSIDNo, "
    "   Usage.UseDate";

// The whole day of a date column; a Null date raises, as reading it as a date does.
std::int32_t dayAt(const dao::TypedRowReader &rows, int column)
{
    return rows.isNull(column) ? dayOf(rows.value(column).toDate()) : rows.day(column);
}

// A row of the calvings query: the animal, the day it calved and, on its first row, its type.
struct CalvingRow {
    std::int32_t animal = 0;
    std::int32_t day = 0;
    QString type;
};

std::vector<CalvingRow> queriedCalvings(dao::Database &db, const QString &family, const vb::Date &endDate)
{
    std::vector<CalvingRow> rows;
    dao::TypedRowReader calvings(db, QString::fromLatin1(kCalvingsSql), {family, vb::DateValue(endDate)});
    while (calvings.next()) {
        CalvingRow row{calvings.whole(0), dayAt(calvings, 2), QString()};
        if (rows.empty() || rows.back().animal != row.animal)
            row.type = calvings.value(1).toString();
        rows.push_back(std::move(row));
    }
    return rows;
}

// The same rows from the calving usages of the herd history kept in memory, when it is kept for
// the dataset as it is now and the end date is bound in the stored form the usages' dates
// compare with; the family's animals are still selected by the dataset, with the query's match.
std::optional<std::vector<CalvingRow>> keptCalvings(dao::Database &db, const QString &family, const vb::Date &endDate)
{
    const std::shared_ptr<const veyanimals::CalvingUsages> usages = veyanimals::keptCalvingUsages(db);
    const QString bound = dao::dateToSql(vb::DateValue(endDate), false);
    vb::Date parsed;
    if (!usages || bound.size() != 10 || !dao::dateFromSql(bound, &parsed))
        return std::nullopt;
    // A date stored with a time of day sorts after the bound of its day.
    const veyanimals::StoredCalving last{dayOf(parsed), -1};
    std::vector<CalvingRow> rows;
    dao::TypedRowReader animals(
        db, QStringLiteral("SELECT Livestock.LSIDNo, Livestock.LSIDType FROM Livestock "
                           "WHERE JETLIKE(Livestock.LSIDType, ?) ORDER BY Livestock.LSIDNo"),
        {family});
    while (animals.next()) {
        const std::int32_t animal = animals.whole(0);
        const auto found = usages->constFind(animal);
        if (found == usages->constEnd())
            continue;
        const std::size_t first = rows.size();
        for (const veyanimals::StoredCalving &calving : *found) {
            if (last < calving)
                break;
            rows.push_back({animal, calving.day, QString()});
        }
        if (rows.size() > first)
            rows[first].type = animals.value(1).toString();
    }
    return rows;
}

// The movement rows (MoveLSID, MoveDate, MoveLSIDType) in animal and date order, read forward
// once per count in step with the calvings.
class MovementWalk {
public:
    explicit MovementWalk(dao::TypedRowReader &movements) : m_rows(movements), m_onRow(movements.next()) {}

    // The type recorded with the animal's latest movement on or before the date, or the type
    // given when there is none.
    QString typeAt(std::int32_t animal, std::int32_t day, QString type)
    {
        while (m_onRow) {
            const std::int32_t moveAnimal = m_rows.whole(0);
            if (moveAnimal > animal)
                break;
            if (moveAnimal == animal) {
                if (dayAt(m_rows, 1) > day)
                    break;
                type = m_rows.value(2).toString();
            }
            m_onRow = m_rows.next();
        }
        return type;
    }

private:
    dao::TypedRowReader &m_rows;
    bool m_onRow = false;
};

} // namespace

QuarterCalvings ReadQuarterCalvings(const vb::Date &endDate, const QString &stockType, std::int16_t quarterCount)
{
    QuarterCalvings result;
    vb::Date startDate;
    for (const HerdPeriod &quarter : buildHerdPeriods(endDate, quarterCount, startDate))
        result.quarters.emplace_back(dayOf(quarter.firstDay), dayOf(quarter.lastDay));
    if (result.quarters.empty())
        return result;
    const std::int32_t firstDay = result.quarters.front().first;

    // The calvings, then the movements read forward once in step with them.
    dao::Database &db = openDataset();
    const QString family = stockType.left(1) + QLatin1Char('*');
    std::optional<std::vector<CalvingRow>> kept = keptCalvings(db, family, endDate);
    const std::vector<CalvingRow> rows = kept ? std::move(*kept) : queriedCalvings(db, family, endDate);
    if (rows.empty())
        return result;

    // Loaded here, so the count does not depend on which Load ran before it.
    const auto loader = app::LoadDLLClassAs<veyanimals::CZarvoVetAnimalLoad>(QStringLiteral("VeyAnimals.dll"),
                                                                            QStringLiteral("CZarvoVetAnimalLoad"));
    dao::TypedRowReader movements(db, loader->LoadAnimalsMovementsSQL(0, stockType));
    MovementWalk walk(movements);
    if (!vey::program().pf)
        raiseNotSet();

    std::int32_t animal = 0;
    std::int32_t lactation = 0;
    QString typeAtCalving;
    for (const CalvingRow &row : rows) {
        if (row.animal != animal) {
            typeAtCalving = row.type;
            animal = row.animal;
            lactation = 0;
        }
        ++lactation; // every calving read opens the next lactation, counted or not
        const std::int32_t day = row.day;
        if (day < firstDay)
            continue;
        // The walk only moves forward: the type at a calving is that of the latest movement on or
        // before it, whichever calvings were looked at before.
        typeAtCalving = walk.typeAt(animal, day, typeAtCalving);
        result.calvings.push_back({day, lactation, typeAtCalving == stockType});
    }
    return result;
}

std::vector<std::int32_t> CountQuarterCalvings(const QuarterCalvings &calvings, const QString &range)
{
    std::vector<std::int32_t> counts(calvings.quarters.size(), 0);
    if (calvings.calvings.empty())
        return counts;
    if (!vey::program().pf)
        raiseNotSet();
    const auto &pf = *vey::program().pf;
    QHash<std::int32_t, bool> inRange; // a handful of lactation numbers, asked of every calving
    for (const QuarterCalving &calving : calvings.calvings) {
        auto known = inRange.constFind(calving.lactation);
        if (known == inRange.constEnd())
            known = inRange.insert(calving.lactation, pf.IsValueInRange(range, QString::number(calving.lactation)));
        if (!*known || !calving.ofStockType)
            continue;
        for (std::size_t q = 0; q < calvings.quarters.size(); ++q) {
            if (calvings.quarters[q].first <= calving.day && calving.day <= calvings.quarters[q].second) {
                ++counts[q];
                break;
            }
        }
    }
    return counts;
}

void CountCalvingsByQuarter(vb::Date &dtmEndDate, std::vector<std::int32_t> &lngCounts, QString &strStockType,
                            const QString &strRange, std::int16_t intQuarters)
{
    lngCounts = CountQuarterCalvings(ReadQuarterCalvings(dtmEndDate, strStockType, intQuarters), strRange);
}

} // namespace analysis
