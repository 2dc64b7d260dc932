/*
 * Finds the animal's latest usage of the item and, unless that is dated after the given day, fills
 * the argument array for AddGroupMove.
 */
#include "herd/AutoGroupMove.h"

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "herd/HerdNeighbours.h"
#include "vb/Conversions.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"

#include <cmath>

namespace herd {

void AutoGroupMoveAfterUsage(std::int32_t animal, std::int32_t group, const vb::Date &date, std::int32_t item)
{
    vey::Declarations &g = *vey::program().g;
    dao::Recordset rs = g.DBDll->openRecordset(
        QStringLiteral("SELECT UseDate FROM Usage WHERE UseLSID = ? AND UseDSID = ? ORDER BY UseDate DESC LIMIT 1"),
        dao::RecordsetType::Snapshot, {animal, item});
    if (rs.eof())
        return;
    // SQLite sorts Null last in descending order, so a Null here means that no matching usage has
    // a date.
    const vb::Variant latest = rs.value(0);
    if (latest.isNull() || latest.isEmpty())
        return;
    // Whole days are compared: 45000.75 against 45000.25 gives 45000 on both sides, and the move
    // goes ahead.
    if (std::floor(vb::CDate(latest).serial) > std::floor(date.serial))
        return;
    GroupMoveArray move(8);
    move[1] = animal;
    move[2] = date;
    move[4] = false;
    move[5] = false;
    move[6] = group;
    move[7] = g.g_lngEffectiveUserNAID;
    move[8] = QStringLiteral("Auto move");
    QString message;
    groupMoves("AddGroupMove").AddGroupMove(move, nullptr, true, message);
}

} // namespace herd
