/*
 * Checks that an animal's feeds are ended the day before an event, and that a diary animal's
 * Livestock row is found or created once. The feed tests store Usage rows at offsets from one
 * fixed date, end them, and read back the days and marker of what is left. The first works through
 * the fixture's recorded amendments, while the second takes those out and lets the usage writers
 * change the rows. The diary test walks one batch row through the missing, created, found and
 * duplicate states in turn, so its steps depend on their order.
 */
#include "FeedFixture.h"
#include "herd/HerdNeighbours.h"
#include "herd/AnimalBatch.h"
#include "herd/RunningFeeds.h"

// Everything of this file, apart from the other test sources compiled with it.
namespace running_feeds_tests {

namespace {

const vb::Date D{44265}; // 10 March 2021
vb::Date plus(int days) { return vb::Date{D.serial + days}; }

class RunningFeedsTest : public herdtest::FeedDataset {};

// Cut means that the row stays but its days are shortened so that it ends the day before the date.
enum class Outcome { Kept, Deleted, Cut };

// A feed that started n days before D must end up with n days: from D-10 it covers D-10 to D-1,
// which is 10 days.
TEST_F(RunningFeedsTest, FeedsEndTheDayBefore)
{
    // The sale and calving results differ in two cases. A calving leaves a feed that starts after
    // the date, and it leaves a running feed with marker 3. A feed from D-3 for 2 days ended on
    // D-2 and is not touched. Cutting an open feed also turns its marker from 0 to 1.
    const struct {
        const char *name;
        int start, days;
        const char *marker;
        Outcome sale, calving; // startedByDate False, True
        const char *markerAfter;
    } cases[] = {
        {"running, no end: cut to 10 days", -10, 0, "0", Outcome::Cut, Outcome::Cut, "1"},
        {"ended before the date", -3, 2, "1", Outcome::Kept, Outcome::Kept, "1"},
        {"running for a period", -3, 10, "1", Outcome::Cut, Outcome::Cut, "1"},
        {"starts on the date", 0, 5, "1", Outcome::Deleted, Outcome::Deleted, "1"},
        {"starts after the date", 4, 5, "1", Outcome::Deleted, Outcome::Kept, "1"},
        {"other marker running over the date", -2, 10, "3", Outcome::Cut, Outcome::Kept, "3"},
    };
    for (const bool startedByDate : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (startedByDate ? " (calving)" : " (sale)"));
            db().execute(QStringLiteral("DELETE FROM Usage"));
            // The Kept cases require an empty list, so amendments of earlier cases must not
            // linger.
            amendments->amended.clear();
            const std::int32_t feed = animalFeed(1, plus(c.start), c.days, QString::fromLatin1(c.marker));
            // The same feed for animal 2 must come through unchanged, whatever happens to that of
            // animal 1.
            const std::int32_t otherAnimal = animalFeed(2, plus(c.start), c.days, QString::fromLatin1(c.marker));
            herd::groupFeeds("EndRunningFeeds").EndRunningFeeds(1, D, startedByDate, nullptr);
            const Outcome expected = startedByDate ? c.calving : c.sale;
            switch (expected) {
            case Outcome::Deleted:
                EXPECT_TRUE(usageField(feed, QStringLiteral("UseID")).isNull());
                break;
            case Outcome::Kept:
                EXPECT_EQ(usageField(feed, QStringLiteral("UseDays")).toLong(), c.days);
                // A kept feed must not be amended at all, not even with the values it already has.
                EXPECT_TRUE(amendments->amended.empty());
                break;
            case Outcome::Cut:
                EXPECT_EQ(usageField(feed, QStringLiteral("UseDays")).toLong(), -c.start);
                EXPECT_EQ(usageField(feed, QStringLiteral("UseIDMark")).toString(), QString::fromLatin1(c.markerAfter));
                break;
            }
            EXPECT_EQ(usageField(otherAnimal, QStringLiteral("UseDays")).toLong(), c.days) << "another animal's feed";
        }
    }
}

TEST_F(RunningFeedsTest, TheUsageWritersEndTheFeedsByDefault)
{
    // Takes out the fixture's recording amendments, so the changes below are made by the default
    // writers.
    herd::installUsageAmendments(nullptr);
    item(50, QStringLiteral("ZG"), QString());
    const std::int32_t running = animalFeed(1, plus(-10), 0, QStringLiteral("0"));
    const std::int32_t later = animalFeed(1, D, 5, QStringLiteral("1"));
    herd::EndRunningFeeds(1, D, false);
    EXPECT_EQ(usageField(running, QStringLiteral("UseDays")).toLong(), 10);
    EXPECT_EQ(usageField(running, QStringLiteral("UseIDMark")).toString(), QStringLiteral("1"));
    EXPECT_TRUE(usageField(later, QStringLiteral("UseID")).isNull());
}

} // namespace

namespace {

// A lookup without create leaves the ID and the table alone. With create it inserts a row under
// the next stock number, and later lookups must find that row instead of adding another.
TEST_F(RunningFeedsTest, DiaryRowIsFoundOrMadeOnce)
{
    db().execute(QStringLiteral("UPDATE CONTROL SET CFNextStockID = 1000"));
    // Elements 1, 14 and 15 of the batch row are the type, sex and breed by which the Livestock
    // row is matched.
    herd::AnimalBatchArray batch(45, 1);
    batch.at(1, 1) = QStringLiteral("S2");
    batch.at(14, 1) = QStringLiteral("F");
    batch.at(15, 1) = QStringLiteral("LW");
    const auto livestockRows = [this] { return db().scalar(QStringLiteral("SELECT Count(*) FROM Livestock")).toLong(); };

    std::int32_t id = -1;
    EXPECT_FALSE(herd::CheckDiaryAniExists(batch, 1, id, false));
    EXPECT_EQ(id, -1);
    EXPECT_EQ(livestockRows(), 0);

    EXPECT_TRUE(herd::CheckDiaryAniExists(batch, 1, id, true));
    EXPECT_EQ(id, 1000);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT LSEarTag FROM Livestock WHERE LSIDNo = 1000")).toString(),
              QStringLiteral("#1000"));
    for (const bool create : {false, true}) {
        // Reset, so that the 1000 below must come from this call.
        id = -1;
        EXPECT_TRUE(herd::CheckDiaryAniExists(batch, 1, id, create));
        EXPECT_EQ(id, 1000);
        EXPECT_EQ(livestockRows(), 1);
    }

    // A second row of the same type, sex and breed makes the match ambiguous. That raises 33221
    // and must not add a third row.
    db().execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSSex, LSBreed) "
                                "VALUES (5, 'S2', '#5', 'F', 'LW')"));
    try {
        herd::CheckDiaryAniExists(batch, 1, id, true);
        FAIL() << "no error";
    } catch (const vb::VbError &e) {
        EXPECT_EQ(e.number(), 33221);
    }
    EXPECT_EQ(livestockRows(), 2);
}

} // namespace

} // namespace running_feeds_tests
