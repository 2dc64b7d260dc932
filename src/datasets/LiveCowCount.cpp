#include "datasets/LiveCowCount.h"

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "dao/RowReader.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"

#include <QString>
#include <vector>

namespace datasets {

namespace {

const QString kSetEnd(10, QLatin1Char('~')); // sorts after every key

QString animalPart(std::int32_t id)
{
    return QStringLiteral("%1").arg(id, 10, 10, QLatin1Char('0'));
}

QString datePart(const vb::Variant &value)
{
    if (value.isNull() || value.isEmpty())
        return {};
    return vb::toQDate(value.toDate()).toString(QStringLiteral("yyyyMMdd"));
}

struct Row {
    std::int32_t animal;
    QString key;
    QChar moveType; // movements only
};

// The rows of a query read forward once; the columns by position, typeColumn -1 for none.
std::vector<Row> readSet(dao::Database &db, const QString &sql, int animalColumn, int dateColumn, int typeColumn)
{
    dao::RowReader rs(db, sql);
    std::vector<Row> rows;
    while (rs.next()) {
        const vb::Variant animal = rs.value(animalColumn);
        if (animal.isNull())
            continue; // a row of no animal belongs to none of the females
        Row row;
        row.animal = animal.toLong();
        row.key = animalPart(row.animal) + datePart(rs.value(dateColumn));
        if (typeColumn >= 0) {
            const QString type = rs.isNull(typeColumn) ? QString() : rs.value(typeColumn).toString();
            row.moveType = type.isEmpty() ? QChar() : type.at(0);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// A cursor over one sorted set.
struct Cursor {
    const std::vector<Row> &rows;
    size_t at = 0;
    void skipBelow(std::int32_t animal)
    {
        while (at < rows.size() && rows[at].animal < animal)
            ++at;
    }
    const QString &key() const { return at < rows.size() ? rows[at].key : kSetEnd; }
};

bool applyMovement(QChar type, bool onFarm)
{
    switch (type.unicode()) {
    case 'B':
    case 'P':
        return true;
    case 'X':
    case 'Y':
    case 'Z':
        return false;
    default: // I, T, R: transfer or re-tag
        return onFarm;
    }
}

} // namespace

std::int32_t CountLiveCowsInDataSet()
{
    auto db = vey::program().g->DBDll;
    if (!db || !db->isOpen())
        vb::raiseObjectNotSet(QStringLiteral("CountLiveCowsInDataSet"));

    dao::Recordset females = db->openRecordset(
        QStringLiteral("SELECT Livestock.LSIDNo FROM Livestock LEFT JOIN Sex ON (Livestock.LSSex = Sex.Sex "
                       "AND LEFTSTR(Livestock.LSIDType, 1) = Sex.SexAT) "
                       "WHERE Livestock.LSDeleteInd <> 'R' AND Sex.SexReal = 'F' ORDER BY Livestock.LSIDNo"),
        dao::RecordsetType::Snapshot);
    const std::vector<Row> movements = readSet(
        *db,
        QStringLiteral("SELECT MoveLSID, MoveLSIDType, MoveDate, LEFTSTR(MoveIDType, 1) AS MoveType FROM Movements "
                       "WHERE JETLIKE(MoveIDType, '[BPITRXYZ]*') ORDER BY +MoveLSID, MoveDate, MoveSubType, MoveID"),
        0, 2, 3);
    const std::vector<Row> calvings = readSet(
        *db,
        // The usages of the calving item, found through the usage-item index.
        QStringLiteral("SELECT Usage.UseLSID, Usage.UseDate FROM Usage WHERE Usage.UseDSID IN "
                       "(SELECT Deadstock.DSIDNo FROM Deadstock WHERE Deadstock.DSFixed = 'B') "
                       "ORDER BY Usage.UseLSID, Usage.UseDate"),
        0, 1, -1);

    Cursor moves{movements};
    Cursor calves{calvings};
    std::int32_t count = 0;
    for (; !females.eof(); females.moveNext()) {
        const std::int32_t animal = females.value(0).toLong();
        int calvingCount = 0;
        bool onFarm = false;
        moves.skipBelow(animal);
        calves.skipBelow(animal);
        const QString end = animalPart(animal) + QStringLiteral("99991231");
        for (;;) {
            const QString next = std::min(moves.key(), calves.key());
            if (next > end)
                break;
            // Within one key movements come before calvings.
            while (moves.key() <= next) {
                onFarm = applyMovement(movements[moves.at].moveType, onFarm);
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
    females.close();
    return count;
}

} // namespace datasets
