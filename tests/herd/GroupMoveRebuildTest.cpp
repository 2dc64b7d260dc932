// Group moves kept in line with the on-farm periods by the movement chain rebuild.
#include "HerdDataset.h"
#include "herd/MovementChain.h"

#include <functional>
#include <tuple>

// Everything of this file, apart from the other test sources compiled with it.
namespace group_move_rebuild_tests {

namespace {

using herdtest::day;

// A move to kHome with a purchase invoice brings the animal onto the farm; one to kMarket with a
// sales invoice takes it off.
constexpr std::int32_t kHome = 1, kMarket = 10, kDealer = 12;

// What one GroupMove row must look like after the rebuild. A leave date of 1 January 1961 means
// the stay is still open.
struct Row {
    std::int32_t id;
    bool primary;
    bool sysDel;
    vb::Date leave;
};

// Returned by a case's history once it has written its rows, since their ids are known only then.
struct Outcome {
    std::vector<Row> rows;
    std::int32_t group;   // LSGroup afterwards
    bool recalculated;    // feed days recalculated for the animal
};

class GroupMoveRebuildTest : public herdtest::HerdDataset {};

// Bought on 1/1/2020 (primary row), sold on 1/5, a row on 1/6, bought back on 1/8 and a row on
// the date given: the three rows.
std::tuple<std::int32_t, std::int32_t, std::int32_t> soldAndBoughtBack(GroupMoveRebuildTest &t, vb::Date lastRow)
{
    // Nothing is rebuilt here: the first row is still open although the sale follows it, and the
    // row of 1 June is live although the animal is away. Setting both right is left to the
    // rebuild. The ids come back in the order the rows were written.
    t.move(1, day(2020, 1, 1), "M", "", kHome, t.invoice("P", kDealer));
    const auto first = t.groupMove(1, day(2020, 1, 1), 5, false, day(1961, 1, 1), true);
    t.move(1, day(2020, 5, 1), "M", "Z", kMarket, t.invoice("S", kMarket));
    const auto between = t.groupMove(1, day(2020, 6, 1), 7);
    t.move(1, day(2020, 8, 1), "M", "", kHome, t.invoice("P", kMarket));
    return {first, between, t.groupMove(1, lastRow, 6)};
}

// Each case writes movements and group moves, runs one rebuild and compares flags, leave dates,
// the animal's group and whether feed days were recalculated.
TEST_F(GroupMoveRebuildTest, FlagsLeaveDatesAndCurrentGroup)
{
    const vb::Date still = day(1961, 1, 1);
    struct Case {
        const char *name;
        std::function<Outcome(GroupMoveRebuildTest &)> history;
    };
    const Case cases[] = {
        {"primary on the entry date, later row closes it",
         [still](GroupMoveRebuildTest &t) {
             // Neither row starts as primary. The one on the entry date gains the flag and ends on
             // 29 February, the day before the row of 1 March; 2020 is a leap year.
             t.move(1, day(2020, 1, 1), "M", "", kHome, t.invoice("P", kDealer));
             const auto a = t.groupMove(1, day(2020, 1, 1), 5);
             const auto b = t.groupMove(1, day(2020, 3, 1), 6);
             return Outcome{{{a, true, false, day(2020, 2, 29)}, {b, false, false, still}}, 6, true};
         }},
        {"rows already right change nothing",
         [still](GroupMoveRebuildTest &t) {
             // The same history with the flag and the leave date already in place, so nothing is
             // written and no feed days are recalculated.
             t.move(1, day(2020, 1, 1), "M", "", kHome, t.invoice("P", kDealer));
             const auto a = t.groupMove(1, day(2020, 1, 1), 5, false, day(2020, 2, 29), true);
             const auto b = t.groupMove(1, day(2020, 3, 1), 6);
             return Outcome{{{a, true, false, day(2020, 2, 29)}, {b, false, false, still}}, 6, false};
         }},
        {"a row before the first entry is set aside",
         [still](GroupMoveRebuildTest &t) {
             // One day before the purchase is enough to set the row aside. Its group 6 then has no
             // say, and the animal's group is the 5 of the live row.
             const auto early = t.groupMove(1, day(2019, 12, 31), 6);
             t.move(1, day(2020, 1, 1), "M", "", kHome, t.invoice("P", kDealer));
             const auto a = t.groupMove(1, day(2020, 1, 1), 5, false, still, true);
             return Outcome{{{early, false, true, still}, {a, true, false, still}}, 5, true};
         }},
        {"sold on a group-move date: the row stays live and ends that day",
         [still](GroupMoveRebuildTest &t) {
             // The row of 1 May begins and ends on the day of the sale, a stay of one day, while
             // the row before it ends on 30 April. The animal keeps group 6 although it has left.
             t.move(1, day(2020, 1, 1), "M", "", kHome, t.invoice("P", kDealer));
             const auto a = t.groupMove(1, day(2020, 1, 1), 5, false, still, true);
             const auto b = t.groupMove(1, day(2020, 5, 1), 6);
             t.move(1, day(2020, 5, 1), "M", "Y", kMarket, t.invoice("S", kMarket));
             return Outcome{{{a, true, false, day(2020, 4, 30)}, {b, false, false, day(2020, 5, 1)}}, 6, true};
         }},
        {"sold and bought back: the rows between are set aside",
         [still](GroupMoveRebuildTest &t) {
             // The first stay ends on the day of sale, 1 May. The row of 1 June falls while the
             // animal is away and is set aside; the row of 1 August is on the date of the second
             // entry and becomes primary.
             const auto [a, between, back] = soldAndBoughtBack(t, day(2020, 8, 1));
             return Outcome{{{a, true, false, day(2020, 5, 1)}, {between, false, true, still}, {back, true, false, still}},
                            6, true};
         }},
        {"bought back without a row on that date: the next row closes the one before the sale",
         [still](GroupMoveRebuildTest &t) {
             // The second entry is on 1 August but the row is on 1 September, so it does not
             // become primary. The first row then ends on 31 August, the day before that row, and
             // not on the day of sale.
             const auto [a, between, later] = soldAndBoughtBack(t, day(2020, 9, 1));
             return Outcome{{{a, true, false, day(2020, 8, 31)}, {between, false, true, still}, {later, false, false, still}},
                            6, true};
         }},
        {"an entry with a time of day sets aside the row of its date",
         [still](GroupMoveRebuildTest &t) {
             // The entry is at noon while the row's date is midnight of that day, so the row
             // counts as earlier than the entry. With no live row left the animal's group becomes
             // 0.
             vb::Date at = day(2020, 1, 1);
             at.serial += 0.5;
             t.move(1, at, "M", "", kHome, t.invoice("P", kDealer));
             const auto a = t.groupMove(1, day(2020, 1, 1), 5, false, still, true);
             return Outcome{{{a, false, true, still}}, 0, true};
         }},
        {"a set-aside row inside the stay comes back unless its date has a live row",
         [still](GroupMoveRebuildTest &t) {
             // The row of 1 February is live again and ends on 29 February. On 1 March a live row
             // already stands, so the set-aside one of that date stays aside; otherwise two rows
             // would claim the same day.
             t.move(1, day(2020, 1, 1), "M", "", kHome, t.invoice("P", kDealer));
             const auto a = t.groupMove(1, day(2020, 1, 1), 5, false, day(2020, 1, 31), true);
             const auto back = t.groupMove(1, day(2020, 2, 1), 6, true);
             const auto twin = t.groupMove(1, day(2020, 3, 1), 7);
             const auto twinAside = t.groupMove(1, day(2020, 3, 1), 8, true);
             return Outcome{{{a, true, false, day(2020, 1, 31)},
                             {back, false, false, day(2020, 2, 29)},
                             {twin, false, false, still},
                             {twinAside, false, true, still}},
                            7, true};
         }},
        {"an animal that only came on in a batch has no live row",
         [still](GroupMoveRebuildTest &t) {
             t.move(1, day(2020, 1, 1), "N", "A", kHome);
             const auto a = t.groupMove(1, day(2020, 1, 1), 5);
             return Outcome{{{a, false, true, still}}, 0, true};
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        animal(1, QStringLiteral("B1"), day(2019, 1, 1));
        // Emptied for each case, so that the calls compared below come from this case alone.
        feedDays->calls.clear();
        // Must run before the rebuild: it writes the history as well as returning the expected
        // outcome.
        const Outcome expected = c.history(*this);
        herd::UpdateMovementsNew(1, 0, QString());
        for (const Row &r : expected.rows) {
            SCOPED_TRACE("group move " + std::to_string(r.id));
            EXPECT_EQ(groupField(r.id, QStringLiteral("GPMPrimary")).toBool(), r.primary);
            EXPECT_EQ(groupField(r.id, QStringLiteral("GPMSysDel")).toBool(), r.sysDel);
            EXPECT_EQ(groupField(r.id, QStringLiteral("GPMLDate")).toDate(), r.leave);
        }
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT LSGroup FROM Livestock WHERE LSIDNo = 1")).toLong(), expected.group);
        // However many rows changed, the animal is recalculated exactly once.
        EXPECT_EQ(feedDays->calls, expected.recalculated ? std::vector<std::int32_t>{1} : std::vector<std::int32_t>{});
        // Every case uses animal 1 again, so its records and all its moves have to go before the
        // next one.
        db().execute(QStringLiteral("DELETE FROM Movements; DELETE FROM Livestock; DELETE FROM Invoice; DELETE FROM GroupMove"));
    }
}

// An exit written with a time of day closes the row on its day; a second rebuild finds nothing
// changed and recalculates no feed days.
TEST_F(GroupMoveRebuildTest, AnExitWithATimeOfDayIsRebuiltOnce)
{
    animal(1, QStringLiteral("B1"), day(2019, 1, 1));
    move(1, day(2020, 1, 1), "M", "", kHome, invoice("P", kDealer));
    const auto row = groupMove(1, day(2020, 1, 1), 5, false, day(1961, 1, 1), true);
    vb::Date sold = day(2020, 5, 1);
    // Half a day makes the sale 43952.5, noon of 1 May, while the leave date is expected as the
    // whole day 43952. Were the two compared without dropping the time, every rebuild would see a
    // difference and recalculate again.
    sold.serial += 0.5;
    move(1, sold, "M", "X", kMarket, invoice("S", kMarket));
    herd::UpdateMovementsNew(1, 0, QString());
    EXPECT_EQ(groupField(row, QStringLiteral("GPMLDate")).toDate(), day(2020, 5, 1));
    EXPECT_EQ(feedDays->calls, std::vector<std::int32_t>{1});
    feedDays->calls.clear();
    // Same data, second run: the leave date stays and the call list, emptied just before, must
    // remain empty.
    herd::UpdateMovementsNew(1, 0, QString());
    EXPECT_EQ(groupField(row, QStringLiteral("GPMLDate")).toDate(), day(2020, 5, 1));
    EXPECT_TRUE(feedDays->calls.empty());
}

TEST_F(GroupMoveRebuildTest, DatasetWithoutGroupMoveTable)
{
    // The rebuild has to manage without the table: the purchase still gets its type PE and no feed
    // days are recalculated. It is called with 0 in place of an animal number, and animal 1 is
    // still dealt with.
    db().execute(QStringLiteral("DROP TABLE GroupMove"));
    animal(1, QStringLiteral("B1"), day(2019, 1, 1));
    const auto in = move(1, day(2020, 1, 1), "M", "", kHome, invoice("P", kDealer));
    herd::UpdateMovementsNew(0, 0, QString());
    EXPECT_EQ(moveText(in, QStringLiteral("MoveIDType")), QStringLiteral("PE"));
    EXPECT_TRUE(feedDays->calls.empty());
}

} // namespace

} // namespace group_move_rebuild_tests
