#pragma once

#include "vb/Variant.h"

#include <QString>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace dao {
class Database;
class PreparedStatement;
} // namespace dao

namespace herd {

// Merge key of the movement chain rebuild: the animal, then the calendar day. Rows of one animal
// and day share a key whatever their time of day; an exhausted list has the end key.
struct ChainKey {
    std::int64_t animal = std::numeric_limits<std::int64_t>::max();
    std::int64_t day = 0;
    auto operator<=>(const ChainKey &) const = default;
    static ChainKey of(std::int32_t animal, const vb::Variant &date);
    static ChainKey end() { return {}; }
    static ChainKey animalEnd(std::int32_t animal);
};

// The walk's dates that the group-move step reads and changes; "none" is the zero date.
struct OnFarmState {
    vb::Date arrival;     // latest M entry
    vb::Date pendingExit; // exit on the date being visited, used up by the group-move step
    vb::Date exitBound;   // latest M exit, cleared by an entry
    std::int32_t currentGroup = 0;
    bool groupMovesChanged = false;
};

// Whether the dataset has the table (or view); asked of the dataset again only when its tables
// may have changed, since this is asked for every movement added.
bool datasetHoldsTable(dao::Database &db, const QString &table);
bool datasetHoldsGroupMoves(dao::Database &db);

// Keeps an animal's GroupMove rows in line with its on-farm periods while the movement chain
// rebuild walks its dates: primary and system-deleted flags, leave dates, the current group.
class GroupMoveRebuild {
public:
    struct Row {
        std::int32_t id = 0;
        std::int32_t animal = 0;
        vb::Variant date; // GPMDate as stored
        vb::Date leaveDate;
        bool leaveDateNull = false;
        bool primary = false;
        bool sysDel = false;
        std::int32_t group = 0;
        ChainKey key;
        // As the dataset holds them, so that unchanged rows are not written again.
        bool storedPrimary = false, storedSysDel = false;
        vb::Date storedLeaveDate;
        bool storedLeaveDateNull = false;
    };

    // Reads the rows (every animal's, or one animal's when animal is above 0).
    GroupMoveRebuild(dao::Database &db, std::int32_t animal);
    ~GroupMoveRebuild();

    // Moves past rows of animals below this one.
    void skipTo(std::int32_t animal);
    ChainKey key() const;

    // Rows up to the key, then the closing of a pending exit.
    void visit(std::int32_t animal, const ChainKey &upTo, OnFarmState &state);

private:
    void visitRow(std::int32_t animal, OnFarmState &state);
    void closePendingExit(std::int32_t animal, OnFarmState &state);
    bool hasSameDateNeighbour(std::size_t index) const;
    void write(Row &row);

    dao::Database &m_db;
    std::vector<Row> m_rows;
    std::size_t m_pos = 0;
    vb::Date m_oldLeaveDate; // lasts from row to row for the whole rebuild
    std::unique_ptr<dao::PreparedStatement> m_update;
};

// 1 January 1961: the leave date of a row whose animal is still in the group.
vb::Date stillInGroupDate();

} // namespace herd
