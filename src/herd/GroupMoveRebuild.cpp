/*
 * Rebuilds the GroupMove chain so that it fits the animals' arrivals and exits. The constructor
 * loads the rows in order of animal and date; the caller then moves through them with skipTo and
 * visit, using key to see what comes next, and hands in the on-farm state as it stands at that
 * point. The position only moves forward, so animals and keys must be passed in ascending order.
 * Each visited row gets its primary flag, set-aside flag and leave date anew, and goes to the
 * database only if one of them changed.
 */
#include "herd/GroupMoveRebuild.h"

#include "appcore/TextHelpers.h"
#include "dao/Database.h"
#include "dao/PreparedStatement.h"
#include "dao/RowReader.h"
#include "herd/SchemaMark.h"
#include "vb/BlankValues.h"
#include "vb/DateFunctions.h"

#include <QHash>
#include <cmath>

namespace herd {

namespace {

// Serial 0 stands for "no date" in the on-farm state.
bool isSet(const vb::Date &date) { return date.serial != 0; }

using vb::blank::dateOf;

vb::Date dayBefore(const vb::Variant &date) { return vb::Date{dateOf(date).serial - 1}; }

// Live rows before set-aside rows of the same date. Made once for one animal and once for all:
// the text is asked for every movement added.
const QString &groupMovesText(bool oneAnimal)
{
    const auto make = [](bool one) {
        return QStringLiteral("SELECT GPMID, GPMLSID, GPMDate, GPMLDate, GPMPrimary, GPMSysDel, GPMGroup FROM GroupMove ") +
               (one ? QStringLiteral("WHERE GroupMove.GPMLSID = ? ") : QString()) +
               QStringLiteral("ORDER BY GroupMove.GPMLSID, GroupMove.GPMDate, iif(GroupMove.GPMSysDel, 1, 0), "
                              "GroupMove.GPMID");
    };
    thread_local const QString all = make(false), one = make(true);
    return oneAnimal ? one : all;
}

} // namespace

// The time of day is dropped, so moves at 08:00 and 14:00 on one day get the same key.
ChainKey ChainKey::of(std::int32_t animal, const vb::Variant &date)
{
    // A row without a date sorts before every dated row of its animal.
    const std::int64_t day = date.isNull() || date.isEmpty() ? std::numeric_limits<std::int64_t>::min()
                                                             : static_cast<std::int64_t>(std::floor(date.toDate().serial));
    return {animal, day};
}

// A bound on the last day of year 9999: a visit up to it takes in the animal's remaining rows.
ChainKey ChainKey::animalEnd(std::int32_t animal)
{
    return {animal, static_cast<std::int64_t>(vb::DateSerial(9999, 12, 31).serial)};
}

// Marks a stay without an end. The feed-day calculation compares leave dates with this same value,
// so both sides must use this function.
vb::Date stillInGroupDate() { return vb::DateSerial(1961, 1, 1); }

// Each thread remembers the answer per table, and forgets them all once the schema mark differs
// from the one they were found under.
bool datasetHoldsTable(dao::Database &db, const QString &table)
{
    thread_local SchemaMark checkedAt;
    thread_local QHash<QString, bool> holds;
    const SchemaMark now = SchemaMark::of(db);
    if (!checkedAt.sameAs(now)) {
        holds.clear();
        checkedAt = now;
    }
    const auto known = holds.constFind(table);
    if (known != holds.constEnd())
        return *known;
    return holds[table] = app::TempTableExistsCheck(table, &db);
}

bool datasetHoldsGroupMoves(dao::Database &db) { return datasetHoldsTable(db, QStringLiteral("GroupMove")); }

GroupMoveRebuild::GroupMoveRebuild(dao::Database &db, std::int32_t animal) : m_db(db)
{
    dao::Params params;
    if (animal > 0)
        params.push_back(animal);
    // With an animal number above 0 just that animal's moves are loaded, otherwise those of the
    // whole table.
    dao::RowReader reader(db, groupMovesText(animal > 0), params);
    while (reader.next()) {
        Row row;
        row.id = reader.value(0).toLong();
        row.animal = reader.isNull(1) ? 0 : reader.value(1).toLong();
        row.date = reader.value(2);
        row.leaveDateNull = reader.isNull(3);
        row.leaveDate = dateOf(reader.value(3));
        row.primary = !reader.isNull(4) && reader.value(4).toBool();
        row.sysDel = !reader.isNull(5) && reader.value(5).toBool();
        row.group = reader.isNull(6) ? 0 : reader.value(6).toLong();
        row.key = ChainKey::of(row.animal, row.date);
        // The values as they stand in the database, kept beside the working ones so that write can
        // tell whether an update is needed.
        row.storedPrimary = row.primary;
        row.storedSysDel = row.sysDel;
        row.storedLeaveDate = row.leaveDate;
        row.storedLeaveDateNull = row.leaveDateNull;
        m_rows.push_back(std::move(row));
    }
    m_update = std::make_unique<dao::PreparedStatement>(
        db, QStringLiteral("UPDATE GroupMove SET GPMPrimary = ?, GPMSysDel = ?, GPMLDate = ? WHERE GPMID = ?"));
}

// Defined here, where PreparedStatement is a complete type, as deleting the held statement
// requires.
GroupMoveRebuild::~GroupMoveRebuild() = default;

// Rows of lower animal numbers are passed over and stay as stored.
void GroupMoveRebuild::skipTo(std::int32_t animal)
{
    while (m_pos < m_rows.size() && m_rows[m_pos].animal < animal)
        ++m_pos;
}

ChainKey GroupMoveRebuild::key() const { return m_pos < m_rows.size() ? m_rows[m_pos].key : ChainKey::end(); }

// Moves up to and including the key come first, then the pending exit, so an exit also closes a
// group entered on the same day.
void GroupMoveRebuild::visit(std::int32_t animal, const ChainKey &upTo, OnFarmState &state)
{
    while (m_pos < m_rows.size() && m_rows[m_pos].key <= upTo) {
        visitRow(animal, state);
        ++m_pos;
    }
    if (isSet(state.pendingExit))
        closePendingExit(animal, state);
}

// The rows are sorted by animal and date, so rows with an equal date lie side by side and looking
// one row each way is enough.
bool GroupMoveRebuild::hasSameDateNeighbour(std::size_t index) const
{
    const Row &row = m_rows[index];
    const auto same = [&row](const Row &other) { return other.animal == row.animal && other.date == row.date; };
    return (index + 1 < m_rows.size() && same(m_rows[index + 1])) || (index > 0 && same(m_rows[index - 1]));
}

void GroupMoveRebuild::visitRow(std::int32_t animal, OnFarmState &state)
{
    Row &row = m_rows[m_pos];
    const vb::Date date = dateOf(row.date);
    const bool duplicate = hasSameDateNeighbour(m_pos);

    // Only a leave date that the rebuild is about to move counts as a change worth recalculating
    // the feed days for.
    if (!state.groupMovesChanged && !row.sysDel) {
        // Kept before the leave date is reset below; closePendingExit compares the exit with it to
        // see whether the stored end was already right.
        m_oldLeaveDate = row.leaveDate;
        if (m_pos + 1 < m_rows.size()) {
            const Row &next = m_rows[m_pos + 1];
            // The next row continues this stay, so the stored leave date should be the day before
            // it. If it is not, the feed days need recalculating.
            if (next.animal == row.animal && !next.sysDel && !next.primary &&
                (row.leaveDateNull || !(dayBefore(next.date) == m_oldLeaveDate)))
                state.groupMovesChanged = true;
        }
    }

    row.primary = date == state.arrival;
    // With an arrival on day 100 and an exit bound on day 200, moves on days 100 to 200 are
    // inside, and those on 99 or 201 are set aside. Without an arrival each move is outside.
    const bool outside = date.serial < state.arrival.serial || !isSet(state.arrival) ||
                         (isSet(state.exitBound) && date.serial > state.exitBound.serial);
    if (outside) {
        if (!row.sysDel)
            state.groupMovesChanged = true;
        row.sysDel = true;
    } else if (row.sysDel && !duplicate) {
        // A set-aside row comes back to life only if no other row has its date; otherwise two rows
        // could be live for the same day.
        state.groupMovesChanged = true;
        row.sysDel = false;
    }
    // The stay is left open for now; a later move in the same stay or the pending exit fills in
    // the real end.
    row.leaveDate = stillInGroupDate();
    row.leaveDateNull = false;
    write(row);

    if (row.sysDel)
        return;
    state.currentGroup = row.group;
    // The arrival's own move starts a new stay, so it must not alter the leave date of the stay
    // before it.
    if (row.primary)
        return;
    // A later move in the same stay ends the stay's previous live group the day before.
    for (std::size_t k = m_pos; k-- > 0;) {
        Row &earlier = m_rows[k];
        if (earlier.animal != animal)
            break;
        if (earlier.sysDel)
            continue;
        // Set-aside rows are skipped on the way back. A move on day 110 ends the previous live
        // group on day 109.
        earlier.leaveDate = dayBefore(row.date);
        earlier.leaveDateNull = false;
        write(earlier);
        break;
    }
}

void GroupMoveRebuild::closePendingExit(std::int32_t animal, OnFarmState &state)
{
    if (m_pos > 0) {
        Row &last = m_rows[m_pos - 1];
        // The exit closes the last visited row only if that row is live, belongs to this animal
        // and does not begin after the exit.
        if (last.animal == animal && dateOf(last.date).serial <= state.pendingExit.serial && !last.sysDel) {
            // A day column: the leave date is the exit's day, and it is compared as written, so an
            // exit with a time of day leaves a rebuilt row unchanged the next time.
            const vb::Date leave = vb::DateValue(state.pendingExit);
            if (!state.groupMovesChanged && !(m_oldLeaveDate == leave))
                state.groupMovesChanged = true;
            last.leaveDate = leave;
            last.leaveDateNull = false;
            write(last);
        }
    }
    // Cleared even when no row was closed, so that this exit cannot end a later stay.
    state.pendingExit = vb::Date{};
}

void GroupMoveRebuild::write(Row &row)
{
    // Rows that already hold these values cost no update. A row can come here twice, first as open
    // and then with its end, so the stored values are brought up to date after each update.
    if (row.primary == row.storedPrimary && row.sysDel == row.storedSysDel &&
        row.leaveDateNull == row.storedLeaveDateNull && row.leaveDate == row.storedLeaveDate)
        return;
    m_update->execute({row.primary, row.sysDel, row.leaveDate, row.id});
    row.storedPrimary = row.primary;
    row.storedSysDel = row.sysDel;
    row.storedLeaveDate = row.leaveDate;
    row.storedLeaveDateNull = row.leaveDateNull;
}

} // namespace herd
