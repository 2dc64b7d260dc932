#pragma once

// The group-move, feed and stock-valuation operations that the herd-record writers call but
// that live with the batch transactions and the accounts. Each is reached through an installed
// implementation, so that tests can watch the calls. Group moves and feeds default to the
// dataset's own (herd/GroupMoves.h), the stock valuation to the accounts' own.

#include "vb/Dictionary.h"
#include "vb/Variant.h"
#include "veyshared/ValueArray.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace dao {
class Recordset;
}

namespace herd {

// A GroupMove row as eight values: GPMLSID, GPMDate, GPMLDate, GPMPrimary, GPMSysDel, GPMGroup,
// GPMOperator, GPMDesc.
using GroupMoveArray = vey::ValueArray;

class GroupMoveOperations {
public:
    virtual ~GroupMoveOperations() = default;
    // Adds the move unless the animal is in that group at that date (False, message set).
    virtual bool AddGroupMove(const GroupMoveArray &move, dao::Recordset *animalMoves, bool rebuildChain,
                              QString &message) = 0;
    virtual void AmendGroupMove(std::int32_t gpmID, const GroupMoveArray &move, bool rebuildChain,
                                bool sameDateFlag) = 0;
    // True when the row exists; otherwise move holds the values of no move.
    virtual bool LoadGroupMove(std::int32_t gpmID, dao::Recordset *row, GroupMoveArray &move) = 0;
};

class GroupFeedOperations {
public:
    virtual ~GroupFeedOperations() = default;
    virtual void UpdateAnimalDays(std::int32_t number, bool season) = 0;
    virtual void UpdateAnimalDaysForAnimal(std::int32_t animal, vb::Dictionary<> *animals) = 0;
    // Ends the animal's running group feeds at the date.
    virtual void EndRunningFeeds(std::int32_t animal, const vb::Date &date, bool flag, vb::Dictionary<> *animals) = 0;
};

class StockValuationOperations {
public:
    virtual ~StockValuationOperations() = default;
    virtual vb::Variant SV_UpdateStockVal(std::int32_t item, const QString &reason, std::int32_t yearOrdinal) = 0;
    // Valuation periods (start, end) of an item between two dates.
    virtual std::vector<std::pair<vb::Date, vb::Date>> GetStockPeriods(std::int32_t item, const QString &startDate,
                                                                       const QString &endDate, bool firstOnly,
                                                                       std::int32_t animal, bool &flag) = 0;
};

// Installing replaces the former implementation (nullptr restores the default); the return is the former.
std::shared_ptr<GroupMoveOperations> installGroupMoveOperations(std::shared_ptr<GroupMoveOperations> operations);
std::shared_ptr<GroupFeedOperations> installGroupFeedOperations(std::shared_ptr<GroupFeedOperations> operations);
std::shared_ptr<StockValuationOperations>
installStockValuationOperations(std::shared_ptr<StockValuationOperations> operations);

// Error 438 with the member's name: no implementation of it is installed.
[[noreturn]] void raiseNotInstalled(const char *member);

// The installed implementation; error 438 with the member's name when there is none.
GroupMoveOperations &groupMoves(const char *member);
GroupFeedOperations &groupFeeds(const char *member);
StockValuationOperations &stockValuation(const char *member);

} // namespace herd
