/*
 * Turns a table of feeds into group usage rows, one per group, feed and valuation period, inside
 * one transaction under the dataset lock. Quantities are first summed by start day and item, then
 * placed on the rows as they are created. After that the animal days are recounted, which settles
 * the daily quantities, and the stock values are updated from the result. That order matters, as
 * each step reads what the one before has stored.
 */
#include "herd/GroupFeeds.h"

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "dao/Transaction.h"
#include "herd/HerdNeighbours.h"
#include "herd/UsageRecords.h"
#include "herd/UsageValues.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramAccess.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <algorithm>
#include <map>

namespace herd {

namespace {

constexpr long kLocked = 3261;
constexpr long kRefused = 2056;
// Feed markers: in a feed split over several periods the last row gets 4 and the rows before it
// get 5.
constexpr std::int32_t kFixedEnd = 5, kLastPeriod = 4;

using Periods = std::vector<std::pair<vb::Date, vb::Date>>;

using vey::access::pf;

// Releases the lock this call took, however the call ends.
class FeedsLock {
public:
    explicit FeedsLock(bool take)
    {
        if (!take)
            return;
        if (!pf().LockControl(QStringLiteral("Add Group Feeds"), QString()))
            throw vb::VbError(kLocked, QStringLiteral("AddGroupFeed"),
                              QStringLiteral("The dataset is locked by another user: no group feeds were added"));
        // Set after the lock is granted, so the destructor does not release a lock that this
        // object did not take.
        m_held = true;
    }
    ~FeedsLock()
    {
        if (m_held)
            pf().UnlockControl();
    }
    // A copy would release the same lock a second time.
    FeedsLock(const FeedsLock &) = delete;
    FeedsLock &operator=(const FeedsLock &) = delete;

private:
    bool m_held = false;
};

// The order of the two parts matters: AddGroupFeed splits the key again for the stock valuation,
// ordinal first and item second.
QString valueKey(const vb::Date &date, std::int32_t item)
{
    return QString::number(pf().YearDateOrdinal(date)) + QLatin1Char('|') + QString::number(item);
}

QString periodKey(const GroupFeedLine &line)
{
    return QString::number(vb::CLng(line.item)) + QLatin1Char('|') + QString::number(DayOf(vb::CDate(line.start)));
}

// The start day counts as a feed day: 30 days from day 100 end on day 129.
vb::Date lastDay(const GroupFeedLine &line) { return vb::Date{DayOf(vb::CDate(line.start)) + WholeOf(line.days) - 1}; }

// A season feed stays one period over its full length. Other feeds are cut by the stock valuation,
// which gets the last day for a feed with a fixed end and an empty end text otherwise.
Periods periodsOf(const GroupFeedLine &line, const GroupFeedOptions &options)
{
    const vb::Date start{DayOf(vb::CDate(line.start))};
    if (options.season)
        return {{start, lastDay(line)}};
    const bool fixedEnd = WholeOf(line.marker) == kFixedEnd || options.fixedLength;
    bool flag = false;
    return stockValuation("GetStockPeriods")
        .GetStockPeriods(vb::CLng(line.item), vb::Variant(start).toString(),
                         fixedEnd ? vb::Variant(lastDay(line)).toString() : QString(), false, 0, flag);
}

// The parts every row of the call shares, from the first feed.
UsageRecordArray sharedArray(const GroupFeedLine &first, const GroupFeedOptions &options, std::int32_t number)
{
    UsageRecordArray usage(UsageElement::UseChecked);
    // The empty animal type and animal number 0 mark the row as a group feed; the recount of
    // animal days selects its rows by them.
    usage[UsageElement::UseLSIDType] = QString();
    usage[UsageElement::UseLSID] = std::int32_t{0};
    usage[UsageElement::UseType] = QStringLiteral("U");
    usage[UsageElement::UseSubType] = QString();
    usage[UsageElement::UseDesc] = first.desc;
    usage[UsageElement::UseBatchNo] = first.batch;
    usage[UsageElement::UseStatus] = std::int32_t{2};
    if (options.season || options.fixedLength)
        usage[pf().GetFeedMarkerElement()] = first.marker;
    if (options.season)
        usage[UsageElement::UseSeasonNo] = number;
    return usage;
}

} // namespace

void AddGroupFeed(const vb::Dictionary<> &groups, const std::vector<GroupFeedLine> &feeds,
                  const GroupFeedOptions &options)
{
    // Checked before the lock and the transaction, so a refused call has nothing to undo.
    if (options.season)
        for (const GroupFeedLine &line : feeds)
            if (WholeOf(line.days) <= 0)
                throw vb::VbError(kRefused, QStringLiteral("AddGroupFeed"),
                                  QStringLiteral("Season feed of no days for item ") + TextOf(line.item));
    const auto &g = vey::program().g;
    if (!g || !g->DBDll || !g->DBDll->isOpen())
        throw vb::VbError(vb::err::ObjectNotSet, QStringLiteral("AddGroupFeed"), QStringLiteral("Object variable or With block variable not set"));
    // Declared before the transaction and so destroyed after it: the lock is still held while the
    // transaction ends.
    FeedsLock lock(!options.noLock);
    dao::Database &db = *g->DBDll;
    dao::Transaction together(db);
    const bool drawn = options.groupUsageNo == 0;
    // Read under the lock, taken here or held by the caller, and written back before that lock
    // goes, so that two users do not draw the same number.
    const std::int32_t number =
        drawn ? WholeOf(db.scalar(QStringLiteral("SELECT CFNextGroupUsageNo FROM CONTROL"))) : options.groupUsageNo;
    if (feeds.empty())
        return;

    std::map<QString, double> amounts; // year ordinal|item -> quantity of the feeds
    std::vector<QString> amountOrder;
    std::map<QString, Periods> periods; // item|start -> valuation periods
    for (const GroupFeedLine &line : feeds) {
        const QString key = valueKey(vb::CDate(line.start), vb::CLng(line.item));
        // Feeds of one item with the same day ordinal share one total: 40 and 60 give 100. Their
        // periods are taken from the first such line.
        if (amounts.count(key)) {
            amounts[key] += NumberOf(line.value);
            continue;
        }
        amounts[key] = NumberOf(line.value);
        amountOrder.push_back(key);
        if (!periods.count(periodKey(line)))
            periods[periodKey(line)] = periodsOf(line, options);
    }

    UsageRecordArray usage = sharedArray(feeds.front(), options, number);
    const int markerElement = pf().GetFeedMarkerElement();
    std::vector<std::int32_t> newRows;
    for (const auto &group : groups) {
        for (const GroupFeedLine &line : feeds) {
            const Periods &feedPeriods = periods[periodKey(line)];
            for (std::size_t p = 0; p < feedPeriods.size(); ++p) {
                const auto &[start, end] = feedPeriods[p];
                usage[UsageElement::UseDSIDType] = line.itemType;
                usage[UsageElement::UseDSID] = line.item;
                usage[UsageElement::UseDSLoc] = line.location;
                usage[UsageElement::UseAddInfo1] = group.key;
                usage[UsageElement::UseDate] = start;
                // Both end days count, and a period that ends before it starts gets 0 days instead
                // of a negative number.
                const std::int32_t days = std::max<std::int32_t>(0, static_cast<std::int32_t>(DayOf(end) - DayOf(start)) + 1);
                usage[UsageElement::UseDays] = days;
                usage[UsageElement::UseQtyPerDay] = 0.0;
                usage[UsageElement::UseQtyPerDayEst] = 0.0;
                const auto amount = amounts.find(valueKey(start, vb::CLng(line.item)));
                // The whole season quantity goes on the first matching row and the total is then
                // cleared, so it is not counted again for the next group. For 300 over 30 days the
                // first group gets 10 a day and the others 0, until UpdateAnimalDays shares the
                // 300 out by animal days.
                if (amount != amounts.end() && options.season) {
                    usage[UsageElement::UseQtyPerDay] = days > 0 ? amount->second / days : 0.0;
                    amount->second = 0;
                } else if (amount != amounts.end()) {
                    // The estimate is per head, so each group gets it in full; UpdateAnimalDays
                    // multiplies it by the animals present.
                    usage[UsageElement::UseQtyPerDayEst] = amount->second;
                }
                // A feed with a single period keeps the caller's marker. With three periods the
                // rows get 5, 5 and 4.
                if (!options.season && !options.fixedLength)
                    usage[markerElement] = feedPeriods.size() == 1 ? line.marker
                                           : p + 1 < feedPeriods.size() ? vb::Variant(kFixedEnd)
                                                                        : vb::Variant(kLastPeriod);
                UsageWriteOptions write;
                write.noStockValuation = true; // once per feed below
                std::int32_t id = 0;
                CreateSimpleUsageRecord(usage, write, id);
                newRows.push_back(id);
            }
        }
    }

    // Run after the last row is created, because a season's shares depend on the rows of all its
    // groups. Without a season each new row is worked out alone.
    if (options.season)
        groupFeeds("UpdateAnimalDays").UpdateAnimalDays(number, true);
    else
        for (const std::int32_t id : newRows)
            groupFeeds("UpdateAnimalDays").UpdateAnimalDays(id, false);
    // Comes after the recount, so the valuation sees the final daily quantities; each start day
    // and item is revalued once.
    for (const QString &key : amountOrder) {
        const QStringList parts = key.split(QLatin1Char('|'));
        stockValuation("SV_UpdateStockVal").SV_UpdateStockVal(parts[1].toInt(), QStringLiteral("Usage"), parts[0].toInt());
    }
    if (drawn && options.season) {
        // The next number is stored just when a season has used the drawn one. The open control
        // recordset is then read again so that it shows the new value.
        db.execute(QStringLiteral("UPDATE CONTROL SET CFNextGroupUsageNo = ?"), {number + 1});
        if (vey::program().g->g_rsControl && vey::program().g->g_rsControl->isOpen())
            vey::program().g->g_rsControl->requery();
    }
    together.commit();
}

} // namespace herd
