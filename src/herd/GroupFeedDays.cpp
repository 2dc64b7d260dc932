/*
 * Works out how many animal days each group feed served and sets its daily quantity from them. A
 * changed movement enters through RecalculateFeedsOfAnimals, which collects the keys of the feeds
 * the animals' moves may touch and passes each key once to UpdateAnimalDays. That function reads
 * the GroupMove stays for the days, then writes UseLSSize and, where it differs, UseQtyPerDay back
 * to the Usage rows. The stays must therefore be up to date in GroupMove before a recalculation
 * starts.
 */
#include "herd/GroupFeedDays.h"

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "dao/RowReader.h"
#include "herd/GroupMoveRebuild.h"
#include "herd/UpdateAnimalDaysForAnimal.h"
#include "herd/UsageAmendments.h"
#include "vb/BlankValues.h"
#include "vb/Conversions.h"
#include "vb/Format.h"
#include "veyshared/Declarations.h"
#include "veyshared/UsageElements.h"
#include "veyshared/ProgramAccess.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <cmath>
#include <map>

namespace herd {

namespace {

// Picks the usage rows that belong to a group instead of an animal. The queries put it directly
// after WHERE and add their own conditions with AND.
const QString kGroupFeedRows = QStringLiteral(
    "UseType = 'U' AND UseLSID = 0 AND (UseLSIDType IS NULL OR UseLSIDType = '')");

using vey::access::db;

// Drops the time of day so that dates subtract as whole days; a null or empty date counts as day
// 0.
double day(const vb::Variant &date) { return date.isNull() || date.isEmpty() ? 0 : std::floor(date.toDate().serial); }
using vb::blank::real;

// Three decimals, halves away from zero, as "###0.000" gives them.
double threeDecimals(double value) { return vb::Val(vb::Format(value, QStringLiteral("###0.000"))); }

// The days animals spent in the group within the period, over all its live moves.
double animalDays(std::int32_t group, double start, double end)
{
    // Takes the stays that overlap the period: begun by its end, and either left on or after its
    // start or still open.
    dao::RowReader moves(db(),
                         QStringLiteral("SELECT GPMDate, GPMLDate FROM GroupMove WHERE GPMGroup = ? AND GPMSysDel = 0 "
                                        "AND GPMDate <= ? AND (GPMLDate >= ? OR GPMLDate = ?)"),
                         {group, vb::Date{end}, vb::Date{start}, stillInGroupDate()});
    const double open = stillInGroupDate().serial;
    double total = 0;
    while (moves.next()) {
        const double from = std::max(day(moves.value(0)), start);
        const double leave = day(moves.value(1));
        const double to = leave == open || leave > end ? end : leave;
        // Both end days count. For a period of days 10 to 19, an animal that came on day 8 and
        // left on day 12 adds 12 - 10 + 1 = 3. A feed of no days has its end one day before its
        // start, so a stay then adds 0.
        total += to - from + 1;
    }
    return total;
}

// Running totals of one item in one season. The first pass over the rows fills them; the second
// counts remaining and rowsLeft down as it hands out the quantity.
struct SeasonItem {
    double animalDays = 0;
    double quantity = 0;
    float remaining = 0;
    float rowsLeft = 0;
};

QString itemKey(const dao::Recordset &rows)
{
    return QStringLiteral("%1|%2").arg(real(rows.value("UseSeasonNo"))).arg(real(rows.value("UseDSID")));
}

} // namespace

void UpdateAnimalDays(std::int32_t number_, bool season)
{
    QString sql = QStringLiteral("SELECT * FROM Usage WHERE ") + kGroupFeedRows;
    dao::Params params;
    if (number_ != 0) {
        sql += season ? QStringLiteral(" AND UseSeasonNo = ?") : QStringLiteral(" AND UseID = ?");
        params.push_back(number_);
    }
    // The row with the highest daily quantity comes first within a season, and UseID settles ties,
    // so it is fixed which row comes last and takes the remainder.
    sql += season ? QStringLiteral(" ORDER BY UseSeasonNo, UseQtyPerDay DESC, UseID")
                  : QStringLiteral(" ORDER BY UseQtyPerDay DESC, UseID");
    dao::Recordset rows = db().openRecordset(sql, dao::RecordsetType::Dynaset, params);
    if (rows.eof())
        return;

    // Animal days once per season (or row) and group; per season item its totals.
    std::map<QString, double> daysByKey;
    std::map<QString, SeasonItem> items;
    std::vector<double> rowDays;
    // This pass must finish before any row is written: the shares need the item's full totals, and
    // the second pass overwrites the UseQtyPerDay values they are summed from.
    for (rows.moveFirst(); !rows.eof(); rows.moveNext()) {
        const double group = real(rows.value("UseAddInfo1"));
        const QString key = QStringLiteral("%1|%2").arg(real(rows.value(season ? "UseSeasonNo" : "UseID"))).arg(group);
        auto found = daysByKey.find(key);
        if (found == daysByKey.end()) {
            const double start = day(rows.value("UseDate"));
            const double end = start + real(rows.value("UseDays")) - 1;
            // The period comes from the first row met with this key; later rows with the same key
            // reuse the result without another query.
            found = daysByKey.emplace(key, animalDays(static_cast<std::int32_t>(group), start, end)).first;
        }
        rowDays.push_back(found->second);
        if (!season)
            continue;
        SeasonItem &item = items[itemKey(rows)];
        const double useDays = real(rows.value("UseDays"));
        item.animalDays += found->second;
        item.quantity += threeDecimals(useDays * real(rows.value("UseQtyPerDay")));
        // A row of no days cannot carry a daily quantity, so it is left out of the count that
        // decides which row is the last.
        if (useDays != 0) {
            item.remaining = static_cast<float>(item.quantity);
            item.rowsLeft += 1;
        }
    }

    const vey::PublicFunctions &pf = *vey::program().pf;
    std::size_t index = 0;
    // Walks the rows in the same order as the first pass, since rowDays is matched to them by
    // position.
    for (rows.moveFirst(); !rows.eof(); rows.moveNext(), ++index) {
        const double days = rowDays[index];
        const double useDays = real(rows.value("UseDays"));
        double quantity = 0;
        if (!season) {
            // The estimate is per head: 2 a head with 300 animal days over 10 feed days gives 2 *
            // 300 / 10 = 60 a day.
            if (useDays != 0)
                quantity = real(rows.value("UseQtyPerDayEst")) * days / useDays;
        } else if (useDays != 0) {
            SeasonItem &item = items[itemKey(rows)];
            if (item.rowsLeft != 1) {
                if (item.quantity != 0 && item.animalDays != 0) {
                    // The item's quantity per animal day, times the average number of animals in
                    // this row. With 100 in total and 400 animal days, a row of 300 animal days
                    // over 10 days gets 100 / 400 * 30 = 7.5 a day, which leaves 25.
                    quantity = item.quantity / item.animalDays * (days / useDays);
                    item.remaining = static_cast<float>(item.remaining - threeDecimals(useDays * quantity));
                    if (item.remaining < 0)
                        item.remaining = 0;
                }
            } else {
                // The last row takes what is left instead of its own share, so rounding
                // differences do not change the season's total. In the example above it gets 25 /
                // 10 = 2.5 a day.
                quantity = static_cast<double>(item.remaining) / useDays;
            }
            item.rowsLeft -= 1;
        }
        // A changed quantity goes through the usage amendment; when just the animal days can
        // differ, the row is edited directly.
        if (quantity != real(rows.value("UseQtyPerDay"))) {
            vey::ValueArray usage;
            pf.LoadUsageRecordToArray(rows, usage);
            usage[vey::UsageElement::UseQtyPerDay] = quantity;
            usage[vey::UsageElement::UseLSSize] = days;
            usageAmendments().AmendSimpleUsageRecord(usage, rows);
        } else {
            rows.edit();
            rows.setValue("UseLSSize", days);
            rows.update();
        }
    }
}

void FindGroupUsageNos(std::int32_t animal, vb::Dictionary<> &keys)
{
    struct Move {
        double date;
        double leave;
        std::int32_t group;
    };
    // The moves are read into memory first, because each window below also needs the stay that
    // follows.
    std::vector<Move> moves;
    {
        dao::RowReader reader(db(),
                              QStringLiteral("SELECT GPMDate, GPMLDate, GPMGroup FROM GroupMove WHERE GPMLSID = ? AND "
                                             "GPMSysDel = 0 ORDER BY GPMLSID, GPMDate, GPMPrimary, GPMID"),
                              {animal});
        while (reader.next())
            moves.push_back({day(reader.value(0)), day(reader.value(1)),
                             static_cast<std::int32_t>(real(reader.value(2)))});
    }
    const double open = stillInGroupDate().serial;
    const QString marker = vey::program().g->g_cnstFeedTypeHolder;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const Move &move = moves[i];
        // The window runs to the end of the following stay, not of this one.
        bool bounded = false;
        double windowEnd = 0;
        // The window stays open-ended when this stay or the next one is still open, or when there
        // is no next stay.
        if (move.leave != open && i + 1 < moves.size() && moves[i + 1].leave != open) {
            bounded = true;
            windowEnd = moves[i + 1].leave;
        }
        dao::RowReader feeds(db(),
                             QStringLiteral("SELECT UseID, UseSeasonNo, UseDate, UseDays, \"%1\" FROM Usage WHERE ")
                                     .arg(marker) +
                                 kGroupFeedRows + QStringLiteral(" AND UseAddInfo1 = ?"),
                             {move.group});
        while (feeds.next()) {
            const double start = day(feeds.value(2));
            const double last = start + real(feeds.value(3)) - 1;
            // The feed must start or end on or after the move's day. For a move on day 100, a feed
            // from day 90 over 10 days ends on day 99 and is passed over; over 11 days it reaches
            // day 100 and counts.
            const bool reaches = start >= move.date || last >= move.date;
            if (!reaches || (bounded && start > windowEnd))
                continue;
            // Marker 6 leads to a recalculation of the whole season, 4 and 5 to one of the single
            // row; other markers and null give no key.
            const double kind = feeds.isNull(4) ? -1 : vb::Val(feeds.value(4).toString());
            QString key;
            if (kind == 6)
                key = QStringLiteral("DR%1").arg(real(feeds.value(1)));
            else if (kind == 4 || kind == 5)
                key = QStringLiteral("DA%1").arg(real(feeds.value(0)));
            // Several stays, or several animals of one season, can lead to the same feed; the key
            // is kept once.
            if (!key.isEmpty() && !keys.exists(key))
                keys.add(key, 0);
        }
    }
}

namespace {

// The animals' moves can only touch group feeds the dataset holds: without one there is nothing
// to look for. Without the GroupMove or Usage table the moves are read all the same, and fail or
// pass as before.
bool noGroupFeedToTouch()
{
    if (!datasetHoldsGroupMoves(db()) || !datasetHoldsTable(db(), QStringLiteral("Usage")))
        return false;
    dao::RowReader any(db(), QStringLiteral("SELECT 1 FROM Usage WHERE ") + kGroupFeedRows + QStringLiteral(" LIMIT 1"));
    return !any.next();
}

} // namespace

void RecalculateFeedsOfAnimals(std::int32_t animal, const vb::Dictionary<> *animals)
{
    if ((animal != 0 || animals) && noGroupFeedToTouch())
        return;
    vb::Dictionary<> keys;
    if (animal != 0) {
        FindGroupUsageNos(animal, keys);
    } else if (animals) {
        for (const auto &entry : *animals)
            FindGroupUsageNos(entry.key.toLong(), keys);
    }
    for (const auto &entry : keys) {
        const QString key = entry.key.toString();
        // The two letters choose the mode and the rest is the number: "DR12" recalculates season
        // 12, "DA12" the row with UseID 12.
        UpdateAnimalDays(static_cast<std::int32_t>(vb::Val(key.mid(2))), key.startsWith(QLatin1String("DR")));
    }
}

namespace {
class FeedDaysFromMoves : public GroupFeedDays {
public:
    void UpdateAnimalDaysForAnimal(std::int32_t animal, const vb::Dictionary<> *animals) override
    {
        RecalculateFeedsOfAnimals(animal, animals);
    }
};
} // namespace

std::shared_ptr<GroupFeedDays> groupFeedDaysFromMoves() { return std::make_shared<FeedDaysFromMoves>(); }

} // namespace herd
