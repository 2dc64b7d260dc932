#include "datasets/LiveCowCount.h"

#include "dao/Database.h"
#include "dao/TypedRowReader.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"
#include "veyanimals/MovementDay.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"

#include <QString>
#include <algorithm>
#include <limits>
#include <vector>

namespace datasets {

namespace {

// A row's place in the walk: the animal, then its day (a row without a date first).
struct Key {
    std::int32_t animal = 0;
    std::int32_t day = 0;
    bool operator<=(const Key &other) const
    {
        return animal < other.animal || (animal == other.animal && day <= other.day);
    }
    bool operator<(const Key &other) const
    {
        return animal < other.animal || (animal == other.animal && day < other.day);
    }
};

constexpr std::int32_t kNoDate = std::numeric_limits<std::int32_t>::min();
const Key kSetEnd{std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()};

struct Row {
    Key key;
    char moveType = 0; // movements only
};

// The rows of a query read forward once; the columns by position, typeColumn -1 for none.
std::vector<Row> readSet(dao::Database &db, const QString &sql, int animalColumn, int dateColumn, int typeColumn)
{
    dao::TypedRowReader rs(db, sql);
    std::vector<Row> rows;
    while (rs.next()) {
        if (rs.isNull(animalColumn))
            continue; // a row of no animal belongs to none of the females
        Row row;
        row.key.animal = rs.whole(animalColumn);
        row.key.day = rs.isNull(dateColumn) ? kNoDate : rs.day(dateColumn);
        if (typeColumn >= 0 && !rs.isNull(typeColumn)) {
            const QByteArrayView type = rs.bytes(typeColumn);
            row.moveType = type.isEmpty() ? 0 : type[0];
        }
        rows.push_back(row);
    }
    return rows;
}

// A cursor over one sorted set.
struct Cursor {
    const std::vector<Row> &rows;
    size_t at = 0;
    void skipBelow(std::int32_t animal)
    {
        while (at < rows.size() && rows[at].key.animal < animal)
            ++at;
    }
    const Key &key() const { return at < rows.size() ? rows[at].key : kSetEnd; }
};

QChar typeOf(const Row &row) { return QChar::fromLatin1(row.moveType); }

// Each animal's movements of one day in the order the Load takes them (veyanimals/MovementDay.h):
// the query gives a day's entries before its exits, but one on the farm who leaves and comes back
// that day leaves first.
void orderAsTaken(std::vector<Row> &movements)
{
    for (auto first = movements.begin(); first != movements.end();) {
        const auto last = std::find_if(first, movements.end(),
                                       [&](const Row &row) { return row.key.animal != first->key.animal; });
        veyanimals::OrderMovementDays(first, last, false, [](const Row &row) { return row.key.day; }, typeOf);
        first = last;
    }
}

} // namespace

std::int32_t CountLiveCowsInDataSet()
{
    auto db = vey::program().g->DBDll;
    if (!db || !db->isOpen())
        vb::raiseObjectNotSet(QStringLiteral("CountLiveCowsInDataSet"));

    std::vector<Row> movements = readSet(
        *db,
        QStringLiteral("SELECT MoveLSID, MoveLSIDType, MoveDate, LEFTSTR(MoveIDType, 1) AS MoveType FROM Movements "
                       "WHERE JETLIKE(MoveIDType, '[BPITRXYZ]*') ORDER BY +MoveLSID, MoveDate, MoveSubType, MoveID"),
        0, 2, 3);
    orderAsTaken(movements);
    const std::vector<Row> calvings = readSet(
        *db,
        // The usages of the calving item, found through the usage-item index.
        QStringLiteral("SELECT Usage.UseLSID, Usage.UseDate FROM Usage WHERE Usage.UseDSID IN "
                       "(SELECT Deadstock.DSIDNo FROM Deadstock WHERE Deadstock.DSFixed = 'B') "
                       "ORDER BY Usage.UseLSID, Usage.UseDate"),
        0, 1, -1);

    dao::TypedRowReader females(
        *db, QStringLiteral("SELECT Livestock.LSIDNo FROM Livestock LEFT JOIN Sex ON (Livestock.LSSex = Sex.Sex "
                            "AND LEFTSTR(Livestock.LSIDType, 1) = Sex.SexAT) "
                            "WHERE Livestock.LSDeleteInd <> 'R' AND Sex.SexReal = 'F' ORDER BY Livestock.LSIDNo"));
    Cursor moves{movements};
    Cursor calves{calvings};
    std::int32_t count = 0;
    while (females.next()) {
        const std::int32_t animal = females.whole(0);
        int calvingCount = 0;
        bool onFarm = false;
        moves.skipBelow(animal);
        calves.skipBelow(animal);
        const Key end{animal, std::numeric_limits<std::int32_t>::max()};
        for (;;) {
            const Key next = std::min(moves.key(), calves.key());
            if (end < next)
                break;
            // Within one key movements come before calvings.
            while (moves.key() <= next) {
                onFarm = veyanimals::OnFarmAfter(typeOf(movements[moves.at]), onFarm);
                ++moves.at;
            }
            while (calves.key() <= next) {
                ++calvingCount;
                ++calves.at;
            }
        }
        if (calvingCount > 0 && onFarm)
            ++count;
    }
    return count;
}

} // namespace datasets
