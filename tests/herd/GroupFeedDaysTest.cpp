#include "FeedFixture.h"
#include "herd/GroupFeedDays.h"

// Everything of this file, apart from the other test sources compiled with it.
namespace group_feed_days_tests {

namespace {

using herdtest::day;

constexpr std::int32_t kA = 20, kB = 21;
const vb::Date S{44265}; // 10 March 2021: first day of the feeds' period
vb::Date plus(int days) { return vb::Date{S.serial + days}; }
const vb::Date kOpen{22282};

class GroupFeedDaysTest : public herdtest::FeedDataset {
public:
    // n animals in the group for the whole ten-day period from S.
    void herdIn(std::int32_t group, int animals, std::int32_t firstAnimal)
    {
        for (int i = 0; i < animals; ++i)
            groupMove(firstAnimal + i, plus(-20), group);
    }
    double perDay(std::int32_t id) { return usageField(id, QStringLiteral("UseQtyPerDay")).toDouble(); }
    double size(std::int32_t id) { return usageField(id, QStringLiteral("UseLSSize")).toDouble(); }
};

TEST_F(GroupFeedDaysTest, SeasonSharesFollowTheAnimalDays)
{
    const struct {
        const char *name;
        int animalsInA, animalsInB;
        double periodA, periodB; // quantity over the ten days after the recalculation
        double daysA, daysB;
    } cases[] = {
        {"30 and 10 animal days share 40.000", 3, 1, 30.0, 10.0, 30, 10},
        {"no animals: the last row takes the whole season", 0, 0, 0.0, 40.0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        db().execute(QStringLiteral("DELETE FROM Usage; DELETE FROM GroupMove"));
        herdIn(kA, c.animalsInA, 1);
        herdIn(kB, c.animalsInB, 10);
        // Stored 2.5 and 1.5 a day: the higher one comes first, so B's row is last.
        const std::int32_t a = groupFeed(kA, S, 10, 2.5, 7);
        const std::int32_t b = groupFeed(kB, S, 10, 1.5, 7);
        herd::UpdateAnimalDays(7, true);
        EXPECT_NEAR(perDay(a) * 10, c.periodA, 1e-6);
        EXPECT_NEAR(perDay(b) * 10, c.periodB, 1e-4);
        EXPECT_EQ(size(a), c.daysA);
        EXPECT_EQ(size(b), c.daysB);
    }
}

TEST_F(GroupFeedDaysTest, RowsWithoutDaysAndRowsThatKeepTheirQuantity)
{
    herdIn(kA, 2, 1);
    const std::int32_t zeroDays = groupFeed(kB, S, 0, 5, 8);
    const std::int32_t only = groupFeed(kA, S, 3, 1.2341, 8);
    const std::int32_t unchanged = groupFeed(kA, S, 10, 4, 9, 0, 60);
    herd::UpdateAnimalDays(8, true);
    herd::UpdateAnimalDays(9, true);
    EXPECT_EQ(perDay(zeroDays), 0);
    EXPECT_EQ(size(zeroDays), 0);
    // A lone row keeps its three-decimal quantity over the period, held in single precision.
    EXPECT_DOUBLE_EQ(perDay(only), static_cast<double>(3.702f) / 3);
    EXPECT_EQ(size(only), 6);
    EXPECT_EQ(perDay(unchanged), 4);
    EXPECT_EQ(size(unchanged), 20);
    EXPECT_EQ(std::count(amendments->amended.begin(), amendments->amended.end(), unchanged), 0)
        << "an unchanged quantity writes only the animal days";
}

TEST_F(GroupFeedDaysTest, AnimalDaysCountEachMoveInsideThePeriod)
{
    const struct {
        const char *name;
        vb::Date date, leave;
        bool sysDel;
        double days;
    } cases[] = {
        {"started before the period, open", plus(-5), kOpen, false, 10},
        {"started inside, left inside", plus(2), plus(4), false, 3},
        {"left after the period", plus(8), plus(30), false, 2},
        {"ended before the period", plus(-9), plus(-1), false, 0},
        {"started after the period", plus(10), kOpen, false, 0},
        {"system-deleted", plus(0), kOpen, true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        db().execute(QStringLiteral("DELETE FROM Usage; DELETE FROM GroupMove"));
        groupMove(1, c.date, kA, c.sysDel, c.leave);
        // Per head: 2 a head and day over the ten days.
        const std::int32_t row = groupFeed(kA, S, 10, 0, 0, 2, 50, QStringLiteral("4"));
        herd::UpdateAnimalDays(row, false);
        EXPECT_EQ(size(row), c.days);
        EXPECT_DOUBLE_EQ(perDay(row), 2 * c.days / 10);
    }
}

TEST_F(GroupFeedDaysTest, PerHeadRowIsTheQuantityTimesTheAverageHead)
{
    herdIn(kA, 5, 1);
    const std::int32_t row = groupFeed(kA, S, 10, 0, 0, 2, 50, QStringLiteral("5"));
    herd::UpdateAnimalDays(row, false);
    EXPECT_EQ(perDay(row), 10);
    EXPECT_EQ(size(row), 50);
}

TEST_F(GroupFeedDaysTest, AnAnimalsMovesFindTheFeedsTheyTouch)
{
    // Moves: A from S-20 to S+4, B from S+5 to S+9, A again from S+10, open.
    groupMove(1, plus(-20), kA, false, plus(4));
    groupMove(1, plus(5), kB, false, plus(9));
    groupMove(1, plus(10), kA);
    groupMove(1, plus(-20), kB, true); // system-deleted: touches nothing
    groupFeed(kA, plus(-30), 5, 1, 0, 1, 50, QStringLiteral("4")); // ended before the first stay
    const std::int32_t runningA = groupFeed(kA, plus(-25), 10, 1, 0, 1, 50, QStringLiteral("5"));
    groupFeed(kA, plus(0), 5, 1, 3); // season 3
    groupFeed(kA, plus(2), 5, 1, 3); // season 3 again
    groupFeed(kB, plus(-40), 5, 1, 4); // season 4, before any stay in B
    groupFeed(kB, plus(6), 5, 1, 5);
    // B's stay is followed by an open one, so its window has no end.
    const std::int32_t laterB = groupFeed(kB, plus(40), 5, 1, 0, 1, 50, QStringLiteral("4"));
    groupFeed(kA, plus(50), 5, 1, 6, 0, 50, QStringLiteral("1")); // other marker: never a key
    vb::Dictionary<> keys;
    herd::FindGroupUsageNos(1, keys);
    QStringList found;
    for (const auto &entry : keys)
        found << entry.key.toString();
    EXPECT_EQ(found, (QStringList{QStringLiteral("DA%1").arg(runningA), QStringLiteral("DR3"), QStringLiteral("DR5"),
                                  QStringLiteral("DA%1").arg(laterB)}));

    // The recalculation of an animal runs each key once; animal 0 without a set runs nothing.
    herd::RecalculateFeedsOfAnimals(0, nullptr);
    EXPECT_TRUE(usageField(runningA, QStringLiteral("UseLSSize")).isNull());
    herd::RecalculateFeedsOfAnimals(1, nullptr);
    EXPECT_EQ(size(runningA), 5); // S-20 .. S-16 of its period S-25 .. S-16
}

TEST_F(GroupFeedDaysTest, AFeedAddedAfterARunWithoutOneIsFound)
{
    groupMove(1, plus(-20), kA);
    herd::RecalculateFeedsOfAnimals(1, nullptr); // no group feed yet
    const std::int32_t running = groupFeed(kA, plus(-25), 10, 1, 0, 1, 50, QStringLiteral("5"));
    herd::RecalculateFeedsOfAnimals(1, nullptr);
    EXPECT_EQ(size(running), 5);

    // Without the moves' table the recalculation fails as it always did, feeds or none.
    db().execute(QStringLiteral("DELETE FROM Usage; DROP TABLE GroupMove"));
    EXPECT_THROW(herd::RecalculateFeedsOfAnimals(1, nullptr), vb::VbError);
}

TEST_F(GroupFeedDaysTest, AnAnimalWithoutMovesNeedsNoUsageTable)
{
    groupMove(1, plus(-20), kA);
    db().execute(QStringLiteral("DROP TABLE Usage"));
    EXPECT_NO_THROW(herd::RecalculateFeedsOfAnimals(2, nullptr));
}

} // namespace

} // namespace group_feed_days_tests
