/*
 * Keeps one replaceable implementation for each of the three operation interfaces and hands out
 * references to it. Each slot is filled with its default at first use, and installing swaps the
 * slot's content and returns what was there. A reference obtained earlier stays valid only while
 * something still owns that implementation, so it should not be held across an install.
 */
#include "herd/HerdNeighbours.h"

#include "accounts/StockPeriods.h"
#include "accounts/StockValuation.h"
#include "herd/GroupMoves.h"
#include "vb/VbError.h"

namespace herd {

namespace {

// The accounts' own valuation and stock periods.
class AccountsStockValuation : public StockValuationOperations {
public:
    // The accounts function's outcome is not passed on; callers get an empty Variant.
    vb::Variant SV_UpdateStockVal(std::int32_t item, const QString &reason, std::int32_t yearOrdinal) override
    {
        accounts::SV_UpdateStockVal(item, reason, yearOrdinal);
        return {};
    }
    std::vector<std::pair<vb::Date, vb::Date>> GetStockPeriods(std::int32_t item, const QString &startDate,
                                                               const QString &endDate, bool firstOnly,
                                                               std::int32_t animal, bool &flag) override
    {
        std::vector<std::pair<vb::Date, vb::Date>> periods;
        for (const accounts::StockPeriod &period : accounts::GetStockPeriods(item, startDate, endDate, firstOnly, animal, flag))
            periods.emplace_back(period.first, period.last);
        return periods;
    }
};

// The last branch takes every remaining type but compiles only for the stock valuation, so a
// further interface needs a branch of its own.
template <class T>
std::shared_ptr<T> defaultOperations()
{
    if constexpr (std::is_same_v<T, GroupMoveOperations>)
        return groupMovesOnDataset();
    else if constexpr (std::is_same_v<T, GroupFeedOperations>)
        return groupFeedsOnDataset();
    else
        return std::make_shared<AccountsStockValuation>();
}

template <class T>
std::shared_ptr<T> &slot()
{
    // One static exists per interface type. Building it on first use avoids depending on the
    // initialization order of other source files.
    static std::shared_ptr<T> installed = defaultOperations<T>();
    return installed;
}

template <class T>
T &installed(const char *member)
{
    // The raising function does not return, so the dereference below is reached only with an
    // implementation present.
    if (!slot<T>())
        raiseNotInstalled(member);
    return *slot<T>();
}

template <class T>
std::shared_ptr<T> install(std::shared_ptr<T> operations)
{
    if (!operations)
        operations = defaultOperations<T>();
    // After the swap the parameter holds the former implementation. A test can keep the returned
    // pointer and install it again to undo its change.
    std::swap(slot<T>(), operations);
    return operations;
}

} // namespace

std::shared_ptr<GroupMoveOperations> installGroupMoveOperations(std::shared_ptr<GroupMoveOperations> operations)
{
    return install(std::move(operations));
}

std::shared_ptr<GroupFeedOperations> installGroupFeedOperations(std::shared_ptr<GroupFeedOperations> operations)
{
    return install(std::move(operations));
}

std::shared_ptr<StockValuationOperations>
installStockValuationOperations(std::shared_ptr<StockValuationOperations> operations)
{
    return install(std::move(operations));
}

// 438 is Visual Basic's error for an object that does not support a property or method.
void raiseNotInstalled(const char *member)
{
    const QString name = QString::fromLatin1(member);
    throw vb::VbError(438, name, QStringLiteral("%1 is not available: no implementation is installed").arg(name));
}

GroupMoveOperations &groupMoves(const char *member) { return installed<GroupMoveOperations>(member); }
GroupFeedOperations &groupFeeds(const char *member) { return installed<GroupFeedOperations>(member); }
StockValuationOperations &stockValuation(const char *member) { return installed<StockValuationOperations>(member); }

} // namespace herd
