/*
 * Checks adding, amending, loading and deleting an animal's group moves by the rows left in
 * GroupMove and by the recorded feed-day recalculations. The tables of cases clear both, arrange
 * an earlier history, make one call and compare what remains. Stays are counted in whole days: a
 * move continues a stay when it falls on the day after its leave date, and whether a move is
 * merged or dropped often turns on that. The last test goes through the installed default
 * operations, with a purchase in place, and expects the earlier stay to be closed by the chain
 * rebuild.
 */
#include "FeedFixture.h"
#include "herd/GroupMoves.h"

#include <functional>

// Everything of this file, apart from the other test sources compiled with it.
namespace group_moves_tests {

namespace {

using herdtest::day;

// The two group numbers must match the StockLocGroup rows inserted in SetUp.
constexpr std::int32_t kDry = 20, kMilkers = 21, kCow = 1;
// Literal serials: a date worked out during static start-up would meet an unset epoch.
const vb::Date D{44265}; // 10 March 2021
// Shifts by whole days: plus(-1) is serial 44264, 9 March 2021.
vb::Date plus(int days) { return vb::Date{D.serial + days}; }
const vb::Date kOpen{22282}; // 1 January 1961, the open stay

// The part of a live move the tests compare; the defaulted equality lets whole lists be checked at
// once.
struct Row {
    vb::Date date;
    std::int32_t group;
    vb::Date leave;
    bool operator==(const Row &) const = default;
    // Found by GoogleTest through argument-dependent lookup, so that a failed comparison shows
    // serials and group instead of raw bytes.
    friend void PrintTo(const Row &row, std::ostream *out)
    {
        *out << "{" << row.date.serial << ", " << row.group << ", " << row.leave.serial << "}";
    }
};

class GroupMovesTest : public herdtest::FeedDataset {
public:
    void SetUp() override
    {
        FeedDataset::SetUp();
        // The descriptions matter: the refusal message names the group as Dry Cows.
        db().execute(QStringLiteral("INSERT INTO StockLocGroup (SLGNo, SLGType, SLGDesc, SLGDFalt) VALUES "
                                    "(20, 'B1', 'Dry Cows', 0), (21, 'B1', 'Milkers', 0)"));
        animal(kCow, QStringLiteral("B1"), day(2018, 1, 1));
    }
    // The order of the values is fixed, and the array is indexed from 1: entry 1 is the animal, 2
    // the date, 3 the leave date and 6 the group.
    herd::GroupMoveArray moveInto(std::int32_t group, vb::Date date, vb::Variant leave = kOpen, bool primary = false)
    {
        return {kCow, date, leave, primary, false, group, 1, QString()};
    }
    // Set-aside moves are left out. Moves of one date come in order of GPMID, which keeps the
    // result steady.
    std::vector<Row> rows()
    {
        std::vector<Row> found;
        dao::Recordset rs = db().openRecordset(
            QStringLiteral("SELECT GPMDate, GPMGroup, GPMLDate FROM GroupMove WHERE GPMSysDel = 0 ORDER BY GPMDate, GPMID"),
            dao::RecordsetType::Snapshot);
        for (; !rs.eof(); rs.moveNext())
            found.push_back({rs.value(0).toDate(), static_cast<std::int32_t>(rs.value(1).toLong()), rs.value(2).toDate()});
        return found;
    }
    // The recorded recalculations go too; otherwise an earlier case could make followUps look
    // true.
    void clear()
    {
        db().execute(QStringLiteral("DELETE FROM GroupMove"));
        feedDays->calls.clear();
    }
};

TEST_F(GroupMovesTest, AddKeepsMovesThatChangeNothingOut)
{
    const struct {
        const char *name;
        std::function<void(GroupMovesTest &)> arrange;
        bool added;
        const char *message;
        std::vector<Row> after;
        bool followUps;
    } cases[] = {
        {"first move of the animal", [](GroupMovesTest &) {}, true, "", {{D, kDry, kOpen}}, true},
        {"already in the group, open stay", [](GroupMovesTest &t) { t.groupMove(kCow, plus(-10), kDry); }, false,
         "Already In Group Dry Cows at this date - no record added.", {{plus(-10), kDry, kOpen}}, false},
        {"inside a closed stay in the group",
         [](GroupMovesTest &t) { t.groupMove(kCow, plus(-10), kDry, false, plus(5)); }, false,
         "Already In Group Dry Cows at this date - no record added.", {{plus(-10), kDry, plus(5)}}, false},
        {"the day after a closed stay in the group",
         [](GroupMovesTest &t) { t.groupMove(kCow, plus(-10), kDry, false, plus(-1)); }, true, "",
         {{plus(-10), kDry, plus(-1)}, {D, kDry, kOpen}}, true},
        {"same-date moves go, then nothing is needed",
         [](GroupMovesTest &t) {
             // Both moves of 10 March are deleted first, the live one and the set-aside one. The
             // open stay in kDry from 28 February then covers the date, so nothing is added and
             // the result is false. Rows were deleted all the same, so the follow-ups run.
             t.groupMove(kCow, plus(-10), kDry);
             t.groupMove(kCow, D, kMilkers);
             t.groupMove(kCow, D, kMilkers, true);
         },
         false, "", {{plus(-10), kDry, kOpen}}, true},
        {"the only move, on the same date, is replaced",
         [](GroupMovesTest &t) { t.groupMove(kCow, D, kMilkers, true); }, true, "", {{D, kDry, kOpen}}, true},
        {"a following move into the group that continues the stay is merged",
         [](GroupMovesTest &t) {
             // The next move starts on the day after the stay in kMilkers ends and leads into the
             // same group as the new one. It is removed and the new move takes over its leave
             // date, giving one stay from 10 to 30 March.
             t.groupMove(kCow, plus(-10), kMilkers, false, plus(4));
             t.groupMove(kCow, plus(5), kDry, false, plus(20));
         },
         true, "", {{plus(-10), kMilkers, plus(4)}, {D, kDry, plus(20)}}, true},
        {"a primary following move is never merged",
         [](GroupMovesTest &t) {
             // The same dates as above, but the following move is primary: it stays as it is, and
             // the new move keeps its open leave date.
             t.groupMove(kCow, plus(-10), kMilkers, false, plus(4));
             t.groupMove(kCow, plus(5), kDry, false, plus(20), true);
         },
         true, "", {{plus(-10), kMilkers, plus(4)}, {D, kDry, kOpen}, {plus(5), kDry, plus(20)}}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        c.arrange(*this);
        // Filled beforehand to prove that the call resets the message even when it has nothing to
        // say.
        QString message = QStringLiteral("stale");
        EXPECT_EQ(herd::AddGroupMove(moveInto(kDry, D), nullptr, false, message), c.added);
        EXPECT_EQ(message, QString::fromLatin1(c.message));
        EXPECT_EQ(rows(), c.after);
        EXPECT_EQ(!feedDays->calls.empty(), c.followUps);
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Count(*) FROM GroupMove WHERE GPMSysDel <> 0")).toLong(), 0);
}

TEST_F(GroupMovesTest, AddFillsAnEmptyLeaveDateAndHandsTheRecordsetBack)
{
    herd::GroupMoveArray move = moveInto(kDry, D);
    // Entry 3 is the leave date. Empty, it must be stored as 1 January 1961, the open stay, and
    // not as a null.
    move[3] = vb::Variant();
    dao::Recordset moves;
    QString message;
    EXPECT_TRUE(herd::AddGroupMove(move, &moves, false, message));
    // A caller that passes a recordset gets it back open.
    EXPECT_TRUE(moves.isOpen());
    EXPECT_EQ(rows(), (std::vector<Row>{{D, kDry, kOpen}}));
    EXPECT_EQ(feedDays->calls, std::vector<std::int32_t>{kCow});
}

// A move into the group the animal is already in adds nothing if it starts the day after that stay
// ends, so the amended row goes. A gap of one day, or the primary flag, keeps it.
TEST_F(GroupMovesTest, AmendDeletesOnlyMovesThatContinueTheStay)
{
    const struct {
        const char *name;
        vb::Date date;
        bool primary;
        std::vector<Row> after;
    } cases[] = {
        {"non-primary, the day after the stay in the group", plus(5), false, {{D, kDry, plus(4)}}},
        {"non-primary, later than that", plus(6), false, {{D, kDry, plus(4)}, {plus(6), kDry, kOpen}}},
        {"primary, the day after", plus(5), true, {{D, kDry, plus(4)}, {plus(5), kDry, kOpen}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        groupMove(kCow, D, kDry, false, plus(4));
        // Starts far off and in the other group, so that only the amendment brings it next to the
        // stay that ends on plus(4).
        const std::int32_t amended = groupMove(kCow, plus(30), kMilkers);
        herd::AmendGroupMove(amended, moveInto(kDry, c.date, kOpen, c.primary), false, false);
        EXPECT_EQ(rows(), c.after);
        // Feed days are recalculated even when the amendment ended in the row being deleted.
        EXPECT_FALSE(feedDays->calls.empty());
    }
}

TEST_F(GroupMovesTest, AmendHandlesTheOtherMovesOfTheDate)
{
    // With the flag set, the live move of the date is set aside and the one already aside is
    // deleted. Without it, only the first move found on the date is deleted and the other is left
    // alone. Either way three rows become two.
    for (const bool sysDelFlag : {true, false}) {
        SCOPED_TRACE(sysDelFlag ? "set aside" : "delete the first");
        clear();
        const std::int32_t amended = groupMove(kCow, plus(-3), kDry);
        const std::int32_t live = groupMove(kCow, D, kMilkers);
        const std::int32_t setAside = groupMove(kCow, D, kMilkers, true);
        herd::AmendGroupMove(amended, moveInto(kDry, D), false, sysDelFlag);
        const long remaining = db().scalar(QStringLiteral("SELECT Count(*) FROM GroupMove")).toLong();
        if (sysDelFlag) {
            EXPECT_TRUE(groupField(live, QStringLiteral("GPMSysDel")).toBool());
            // A null field is how a row that no longer exists shows itself here.
            EXPECT_TRUE(groupField(setAside, QStringLiteral("GPMSysDel")).isNull()) << "deleted";
            EXPECT_EQ(remaining, 2);
        } else {
            EXPECT_TRUE(groupField(live, QStringLiteral("GPMSysDel")).isNull()) << "deleted";
            EXPECT_TRUE(groupField(setAside, QStringLiteral("GPMSysDel")).toBool());
            EXPECT_EQ(remaining, 2);
        }
        // The amended row itself must survive both ways and carry its new date.
        EXPECT_EQ(groupField(amended, QStringLiteral("GPMDate")).toDate(), D);
    }
}

TEST_F(GroupMovesTest, AmendOfAMissingMoveFails)
{
    // No move has the id 999; amending it has to raise an error, whereas loading or deleting it
    // does not.
    EXPECT_THROW(herd::AmendGroupMove(999, moveInto(kDry, D, kOpen, true), false, false), vb::VbError);
}

TEST_F(GroupMovesTest, LoadAndDeleteOfMissingAndStoredMoves)
{
    const std::int32_t id = groupMove(kCow, D, kDry, false, plus(4));
    herd::GroupMoveArray move;
    dao::Recordset row;
    EXPECT_TRUE(herd::LoadGroupMove(id, &row, move));
    EXPECT_EQ(move[2].toDate(), D);
    EXPECT_EQ(move[3].toDate(), plus(4));
    EXPECT_EQ(move[6].toLong(), kDry);
    EXPECT_EQ(row.recordCount(), 1);

    EXPECT_FALSE(herd::LoadGroupMove(999, nullptr, move));
    // A failed load also overwrites what the earlier load put in the array: both dates become the
    // open-stay date and the rest zero, false or empty.
    EXPECT_EQ(move, (herd::GroupMoveArray{0, kOpen, kOpen, false, false, 0, 0, QString()}));

    // Deleting an id that is not there changes nothing and so must not set off a recalculation.
    herd::DeleteGroupMove(999, true);
    EXPECT_TRUE(feedDays->calls.empty());
    herd::DeleteGroupMove(id, false);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(feedDays->calls, std::vector<std::int32_t>{kCow});
}

TEST_F(GroupMovesTest, DefaultsReachTheDatasetAndRebuildTheChain)
{
    // The herd writers' default operations are this module's, and the rebuild closes the stays.
    move(kCow, day(2020, 1, 1), QStringLiteral("M"), QString(), 1, invoice(QStringLiteral("P"), 12));
    QString message;
    // The first move falls on the purchase date, inside the on-farm period; the rebuild sets aside
    // rows outside one. Adding the second move then closes the first on plus(-1), 9 March 2021,
    // the day before it.
    EXPECT_TRUE(herd::groupMoves("AddGroupMove").AddGroupMove(moveInto(kMilkers, day(2020, 1, 1)), nullptr, true, message));
    EXPECT_TRUE(herd::groupMoves("AddGroupMove").AddGroupMove(moveInto(kDry, D), nullptr, true, message));
    EXPECT_EQ(rows(), (std::vector<Row>{{day(2020, 1, 1), kMilkers, plus(-1)}, {D, kDry, kOpen}}));
}

} // namespace

} // namespace group_moves_tests
