/*
 * Writes single group moves only where they change something. The last move before the date is
 * looked up in a recordset ordered by animal, date and id, compared with the wanted group, and the
 * row is then inserted, amended or dropped. A later move that continues the stay may be merged
 * into the written row. Changes end in followUps; deletions made inside an add or amend ask for no
 * chain rebuild, so it runs at most once, after the rows have their new values. The two classes
 * near the end forward the operation interfaces to these functions.
 */
#include "herd/GroupMoves.h"

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "herd/GroupFeedDays.h"
#include "herd/GroupMoveRebuild.h"
#include "herd/MovementChain.h"
#include "herd/NewTableRow.h"
#include "herd/RunningFeeds.h"
#include "herd/UpdateAnimalDaysForAnimal.h"
#include "vb/BlankValues.h"
#include "vb/Conversions.h"
#include "veyshared/DAO_ADO_Functions.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramAccess.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <cmath>

namespace herd {

namespace {

// Element n of a GroupMoveArray, counted from 1, belongs to entry n - 1 here, so the order must
// stay that of the array.
const char *const kColumns[] = {"GPMLSID", "GPMDate", "GPMLDate", "GPMPrimary",
                                "GPMSysDel", "GPMGroup", "GPMOperator", "GPMDesc"};

using vey::access::db;

// The zero date (30/12/1899) stands for no date found.
using vb::blank::dayOf;
// A null or empty id becomes 0, which the code below reads as no group or no animal.
std::int32_t idOf(const vb::Variant &value) { return value.isNull() || value.isEmpty() ? 0 : value.toLong(); }

// Group 0 means that no earlier move was found. The leave date is kept as a date serial, so that a
// day can be added or compared directly.
struct Previous {
    std::int32_t group = 0;
    double leave = 0;
    bool sameDateDeleted = false;
};

// The animal's last move before the date in a recordset ordered by animal, date and id, starting
// from its current row; with deleteSameDate the animal's moves on the date (live or not) go.
Previous FindAdjacentGroupMoves(dao::Recordset &rs, std::int32_t animal, double date, bool deleteSameDate)
{
    Previous previous;
    // The caller's recordset may stand on any row. At the end it is first put back on the last
    // row, since the search starts by going backwards.
    if (rs.recordCount() == 0)
        return previous;
    if (rs.eof())
        rs.moveLast();
    // Steps back to before the animal's first row, then one forward. With rows of animals 5, 5, 7,
    // 7, 9 and the cursor on 9, a search for 7 stops on the second 5 and moves on to the first 7.
    while (!rs.bof() && idOf(rs.value("GPMLSID")) >= animal)
        rs.movePrevious();
    rs.moveNext();
    if (rs.eof())
        return previous;
    // When the cursor began on a lower animal, the rows still in between are passed here.
    while (!rs.eof() && idOf(rs.value("GPMLSID")) < animal)
        rs.moveNext();
    for (; !rs.eof() && idOf(rs.value("GPMLSID")) == animal; rs.moveNext()) {
        const double moveDate = dayOf(rs.value("GPMDate"));
        // Rows come in date order, so each earlier move overwrites the one before and the latest
        // remains.
        if (moveDate < date) {
            previous.group = idOf(rs.value("GPMGroup"));
            previous.leave = dayOf(rs.value("GPMLDate"));
        } else if (moveDate == date && deleteSameDate) {
            rs.deleteRecord();
            previous.sameDateDeleted = true;
            if (rs.eof()) // the last row went
                break;
        }
    }
    return previous;
}

// A move is needed when the group changes, when there is no earlier group, or when the earlier
// stay in the same group ended before the date. With a leave date of serial 100, date 100 needs
// none and date 102 does; date 101 needs one only when adjacent is false.
bool NewGroupMoveNeeded(const Previous &previous, std::int32_t group, double date, bool adjacent)
{
    if (previous.group != group || previous.group == 0)
        return true;
    // The marker for an open stay is itself an early date, so it must be tested for equality; the
    // comparison alone would take the stay as long ended.
    if (previous.leave == stillInGroupDate().serial || date <= previous.leave)
        return false;
    return !(adjacent && date == previous.leave + 1);
}

// The leave date of a following non-primary move into the group that continues the stay from
// the join date; that move is deleted. 0 when nothing was merged.
double MergeNextGroupMove(std::int32_t animal, double date, std::int32_t group, double joinDate)
{
    // Only the first live move after the date is looked at; if it does not fit, later ones are not
    // tried.
    dao::Recordset next = db().openRecordset(
        QStringLiteral("SELECT GPMID, GPMDate, GPMLDate, GPMPrimary, GPMGroup FROM GroupMove WHERE GPMLSID = ? AND "
                       "GPMSysDel = 0 AND GPMDate > ? ORDER BY GPMDate, GPMID LIMIT 1"),
        dao::RecordsetType::Snapshot, {animal, vb::Date{date}});
    if (next.eof() || next.value("GPMPrimary").toBool())
        return 0;
    // For an amended move leaving on serial 110, a next move of the same group dated 111 and
    // leaving on 130 fits: 130 is returned and that row goes.
    if (idOf(next.value("GPMGroup")) != group || dayOf(next.value("GPMDate")) != joinDate + 1)
        return 0;
    const double merged = dayOf(next.value("GPMLDate"));
    const std::int32_t id = idOf(next.value("GPMID"));
    next.close();
    // The deletion recalculates the animal's days before the caller has written its own row; the
    // caller's followUps does so again with the final rows.
    DeleteGroupMove(id, false);
    return merged;
}

void fillMove(dao::Recordset &row, const GroupMoveArray &move)
{
    for (int element = 1; element <= 8; ++element)
        row.setValue(QString::fromLatin1(kColumns[element - 1]), move.valueOr(element));
    vey::program().DAOFuncs->NoNullRecordLine(row);
}

// An existing row must be in edit mode before this call, because the values are stored by the
// update at its end.
void writeMove(dao::Recordset &row, const GroupMoveArray &move)
{
    fillMove(row, move);
    row.update();
}

// The chain rebuild can change flags and leave dates of group moves, so it comes before the
// recalculation of the days.
void followUps(std::int32_t animal, bool rebuildChain)
{
    if (rebuildChain)
        UpdateMovementsNew(animal, 0, QString());
    UpdateAnimalDaysForAnimal(animal, nullptr);
}

// The merged leave date replaces element 3 of the caller's copy.
GroupMoveArray withMergedLeave(GroupMoveArray move, std::int32_t animal, double date, std::int32_t group, double join)
{
    const double merged = MergeNextGroupMove(animal, date, group, join);
    if (merged != 0)
        move[3] = vb::Date{merged};
    return move;
}

} // namespace

dao::Recordset OpenGroupMoves(const QString &animals, const vb::Date &date, std::int32_t leaveOut)
{
    QString sql = QStringLiteral("SELECT * FROM GroupMove WHERE GPMDate <= ?");
    // Parameters are bound by position: the date first, then the ids, then leaveOut, in the order
    // their marks enter the statement. The list "3, 7" gives two marks and the numbers 3 and 7.
    dao::Params params{vb::Date{std::floor(date.serial)}};
    const QStringList ids = animals.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (!ids.isEmpty()) {
        QStringList marks;
        for (const QString &id : ids) {
            marks << QStringLiteral("?");
            params.push_back(vb::CLng(vb::Variant(id.trimmed())));
        }
        sql += QStringLiteral(" AND GPMLSID IN (%1)").arg(marks.join(QLatin1Char(',')));
    }
    if (leaveOut > 0) {
        sql += QStringLiteral(" AND GPMID <> ?");
        params.push_back(leaveOut);
    }
    // FindAdjacentGroupMoves depends on this order to find the animal's block of rows and its
    // latest earlier move.
    sql += QStringLiteral(" ORDER BY GPMLSID, GPMDate, GPMID");
    dao::Recordset rs = db().openRecordset(sql, dao::RecordsetType::Dynaset, params);
    // A DAO dynaset counts only the rows visited so far, so going to the last row completes the
    // count before the cursor returns to the first.
    if (rs.recordCount() > 0) {
        rs.moveLast();
        rs.moveFirst();
    }
    return rs;
}

bool AddGroupMove(const GroupMoveArray &move, dao::Recordset *animalMoves, bool rebuildChain, QString &message)
{
    message.clear();
    const std::int32_t animal = idOf(move[1]);
    const double date = dayOf(move[2]);
    const std::int32_t group = idOf(move[6]);
    dao::Recordset opened;
    // Being a reference, an unopened recordset of the caller is filled here and stays open for its
    // next call. One already open must have the order of OpenGroupMoves.
    dao::Recordset &moves = animalMoves ? *animalMoves : opened;
    if (!moves.isOpen())
        moves = OpenGroupMoves(QString::number(animal), move[2].toDate(), 0);
    // The animal's other moves on the date are deleted before it is known whether a new row is
    // needed.
    const Previous previous = FindAdjacentGroupMoves(moves, animal, date, true);
    if (NewGroupMoveNeeded(previous, group, date, false)) {
        const GroupMoveArray written = withMergedLeave(move, animal, date, group, previous.leave);
        NewTableRow row(db(), QStringLiteral("GroupMove"));
        fillMove(row.row(), written);
        row.insert();
        followUps(animal, rebuildChain);
        return true;
    }
    // False without a message means that no row was added but moves of the date were removed, so
    // the follow-up work is still due. The message is set only when nothing changed.
    if (!previous.sameDateDeleted) {
        message = QStringLiteral("Already In Group %1 at this date - no record added.")
                      .arg(vey::program().pf->GetSLGField(previous.group, QString(), QStringLiteral("SLGDesc"), true).toString());
        return false;
    }
    followUps(animal, rebuildChain);
    return false;
}

void AmendGroupMove(std::int32_t gpmID, const GroupMoveArray &move, bool rebuildChain, bool sameDateSysDel)
{
    const std::int32_t animal = idOf(move[1]);
    const double date = dayOf(move[2]);
    const std::int32_t group = idOf(move[6]);
    Previous previous;
    {
        // The amended row is left out so that it is not compared with itself, and moves of the
        // same date stay for the step further down.
        dao::Recordset others = OpenGroupMoves(QString::number(animal), move[2].toDate(), gpmID);
        previous = FindAdjacentGroupMoves(others, animal, date, false);
    }
    // A primary move is kept whatever precedes it. Another one that merely continues the previous
    // stay, even from the day after its leave date, is deleted instead of written.
    if (move[4].toBool() || NewGroupMoveNeeded(previous, group, date, true)) {
        const GroupMoveArray written = withMergedLeave(move, animal, date, group, dayOf(move[3]));
        dao::Recordset row =
            db().openRecordset(QStringLiteral("SELECT * FROM GroupMove WHERE GPMID = ?"), dao::RecordsetType::Dynaset, {gpmID});
        row.edit();
        writeMove(row, written);
    } else {
        DeleteGroupMove(gpmID, false);
    }

    // The animal's other moves of the date, in ascending id order.
    std::vector<std::pair<std::int32_t, bool>> sameDate;
    {
        dao::Recordset rows = db().openRecordset(
            QStringLiteral("SELECT GPMID, GPMSysDel FROM GroupMove WHERE GPMLSID = ? AND GPMDate = ? AND GPMID <> ? "
                           "ORDER BY GPMID"),
            dao::RecordsetType::Snapshot, {animal, vb::Date{date}, gpmID});
        for (; !rows.eof(); rows.moveNext())
            sameDate.emplace_back(idOf(rows.value(0)), rows.value(1).toBool());
    }
    // With others 11 (set aside), 12 (live) and 14 (set aside), the flag sets 12 aside and deletes
    // 14, the highest id already set aside, while 11 stays. Without the flag only 11, the lowest
    // id, is deleted.
    if (sameDateSysDel) {
        std::int32_t lastSetAside = 0;
        for (const auto &[id, sysDel] : sameDate) {
            if (sysDel)
                lastSetAside = id;
            else
                db().execute(QStringLiteral("UPDATE GroupMove SET GPMSysDel = -1 WHERE GPMID = ?"), {id});
        }
        if (lastSetAside != 0)
            DeleteGroupMove(lastSetAside, false);
    } else if (!sameDate.empty()) {
        DeleteGroupMove(sameDate.front().first, false);
    }
    followUps(animal, rebuildChain);
}

void DeleteGroupMove(std::int32_t gpmID, bool rebuildChain)
{
    dao::Recordset row =
        db().openRecordset(QStringLiteral("SELECT * FROM GroupMove WHERE GPMID = ?"), dao::RecordsetType::Dynaset, {gpmID});
    // An unknown id changes nothing and starts no recalculation.
    if (row.eof())
        return;
    // The animal must be read before the row is deleted, as the follow-up work needs it.
    const std::int32_t animal = idOf(row.value("GPMLSID"));
    row.deleteRecord();
    row.close();
    followUps(animal, rebuildChain);
}

bool LoadGroupMove(std::int32_t gpmID, dao::Recordset *row, GroupMoveArray &move)
{
    dao::Recordset found =
        db().openRecordset(QStringLiteral("SELECT * FROM GroupMove WHERE GPMID = ?"), dao::RecordsetType::Snapshot, {gpmID});
    if (row)
        *row = found;
    move = GroupMoveArray(8);
    if (found.eof()) {
        // A missing row yields zero ids, false flags and the still-in-group date for both dates,
        // so callers must go by the return value.
        move = GroupMoveArray{0, stillInGroupDate(), stillInGroupDate(), false, false, 0, 0, QString()};
        return false;
    }
    for (int element = 1; element <= 8; ++element)
        move[element] = found.value(QString::fromLatin1(kColumns[element - 1]));
    return true;
}

namespace {

// The herd:: prefix is essential in these overrides: without it each name would find the member
// itself and call it endlessly.
class GroupMovesOnDataset : public GroupMoveOperations {
public:
    bool AddGroupMove(const GroupMoveArray &move, dao::Recordset *animalMoves, bool rebuildChain,
                      QString &message) override
    {
        return herd::AddGroupMove(move, animalMoves, rebuildChain, message);
    }
    void AmendGroupMove(std::int32_t gpmID, const GroupMoveArray &move, bool rebuildChain, bool sameDateFlag) override
    {
        herd::AmendGroupMove(gpmID, move, rebuildChain, sameDateFlag);
    }
    bool LoadGroupMove(std::int32_t gpmID, dao::Recordset *row, GroupMoveArray &move) override
    {
        return herd::LoadGroupMove(gpmID, row, move);
    }
};

class GroupFeedsOnDataset : public GroupFeedOperations {
public:
    void UpdateAnimalDays(std::int32_t number, bool season) override { herd::UpdateAnimalDays(number, season); }
    void UpdateAnimalDaysForAnimal(std::int32_t animal, vb::Dictionary<> *animals) override
    {
        herd::UpdateAnimalDaysForAnimal(animal, animals);
    }
    // The fourth argument is not read.
    void EndRunningFeeds(std::int32_t animal, const vb::Date &date, bool startedByDate, vb::Dictionary<> *) override
    {
        herd::EndRunningFeeds(animal, date, startedByDate);
    }
};

} // namespace

std::shared_ptr<GroupMoveOperations> groupMovesOnDataset() { return std::make_shared<GroupMovesOnDataset>(); }
std::shared_ptr<GroupFeedOperations> groupFeedsOnDataset() { return std::make_shared<GroupFeedsOnDataset>(); }

} // namespace herd
