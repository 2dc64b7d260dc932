#pragma once

// An animal's chain of GroupMove rows: adding, amending, deleting and loading single moves while
// keeping out moves that change nothing. Every change ends with the recalculation of the group
// feeds the animal's moves touch. Rules: docs/group-moves.md.

#include "herd/HerdNeighbours.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace dao {
class Recordset;
}

namespace herd {

// The GroupMove rows on or before the date, of the listed animals (comma-separated ids, empty for
// all) and without the row leaveOut (0 for none), ordered by animal, date and id; updatable.
dao::Recordset OpenGroupMoves(const QString &animals, const vb::Date &date, std::int32_t leaveOut);

// True when a row was added. A null or unopened recordset is replaced by OpenGroupMoves of the
// animal; message holds "Already In Group ..." when the animal is in the group at that date.
bool AddGroupMove(const GroupMoveArray &move, dao::Recordset *animalMoves, bool rebuildChain, QString &message);
// sameDateSysDel True marks the animal's other live moves of the date system-deleted.
void AmendGroupMove(std::int32_t gpmID, const GroupMoveArray &move, bool rebuildChain, bool sameDateSysDel);
void DeleteGroupMove(std::int32_t gpmID, bool rebuildChain);
// True when the row exists; row receives a snapshot of it (when given) and move its eight values.
bool LoadGroupMove(std::int32_t gpmID, dao::Recordset *row, GroupMoveArray &move);

// The group moves above, and the feed ends and recalculations, as the herd writers reach them.
std::shared_ptr<GroupMoveOperations> groupMovesOnDataset();
std::shared_ptr<GroupFeedOperations> groupFeedsOnDataset();

} // namespace herd
