// Group feeds: quantities per key, season numbers, markers across valuation periods, the lock
// and the all-or-nothing writing.
#include "HerdRecordsFixture.h"

#include "dao/ControlLock.h"
#include "herd/GroupFeeds.h"
#include "vb/Conversions.h"
#include "vb/VbError.h"

namespace {

// The valuation periods GetStockPeriods hands out: the feed's start to each listed end.
class PeriodFakes : public herdtest::FakeNeighbours {
public:
    // Must be in ascending order; left empty, no period is handed out.
    std::vector<vb::Date> periodEnds;
    // Each period begins the day after the one before it ends. From 01/11/2024 with ends
    // 31/12/2024 and 31/12/2025 the result is 1 November to 31 December 2024, then 1 January to 31
    // December 2025. The end argument is only written to the call list.
    std::vector<std::pair<vb::Date, vb::Date>> GetStockPeriods(std::int32_t item, const QString &start,
                                                               const QString &end, bool, std::int32_t,
                                                               bool &) override
    {
        calls << QStringLiteral("GetStockPeriods(%1,%2,%3)").arg(item).arg(start, end);
        std::vector<std::pair<vb::Date, vb::Date>> periods;
        vb::Date from = vb::CDate(vb::Variant(start));
        for (const vb::Date &to : periodEnds) {
            periods.emplace_back(from, to);
            from = vb::Date{to.serial + 1};
        }
        return periods;
    }
};

// One fake object serves both the group-feed and the stock valuation operations, so a single call
// list and a single failIn cover everything AddGroupFeed calls through them.
class GroupFeedsTest : public herdtest::HerdRecordsFixture {
protected:
    void SetUp() override
    {
        HerdRecordsFixture::SetUp();
        periods = std::make_shared<PeriodFakes>();
        // fakes and periods share one object, so a failure set or a call read through either is
        // the same.
        fakes = periods;
        herd::installGroupFeedOperations(periods);
        herd::installStockValuationOperations(periods);
        // A known starting number: the tests expect 7 on season rows, 8 in the counter after a
        // season feed, and still 7 when no number was used up.
        db().execute(QStringLiteral("UPDATE CONTROL SET CFNextGroupUsageNo = 7"));
        db().execute(QStringLiteral("INSERT INTO Deadstock (DSIDNo, DSIDType, DSStkFlag, DSDesc, DSFixed, DSTradNom, DSCost) "
                                    "VALUES (200, 'ZF', 0, 'SILAGE', '', 'E5100', 0)"));
    }
    // In season mode value is the quantity for all the days together; in the open feed below it
    // comes back unchanged as the estimate per day.
    herd::GroupFeedLine feed(double value, int days, int marker = 0) const
    {
        herd::GroupFeedLine line;
        line.item = 200;
        line.itemType = QStringLiteral("ZF");
        line.start = start;
        line.value = value;
        line.days = days;
        line.desc = QStringLiteral("SILAGE FEED");
        line.marker = marker;
        line.batch = QStringLiteral("B1");
        line.location = 3;
        return line;
    }
    // Key and item are the same number, so the group is found whichever of the two is read.
    static vb::Dictionary<> groupsOf(std::initializer_list<int> numbers)
    {
        vb::Dictionary<> groups;
        for (int n : numbers)
            groups.add(n, n);
        return groups;
    }
    struct Row {
        long group;
        double quantity, quantityEst;
        long days, season;
        QString marker;
    };
    // UseID order is the order of insertion, which the expected arrays of the tests rely on.
    static std::vector<Row> rows()
    {
        std::vector<Row> found;
        dao::Recordset rs = db().openRecordset(QStringLiteral("SELECT * FROM Usage ORDER BY UseID"),
                                               dao::RecordsetType::Snapshot);
        for (; !rs.eof(); rs.moveNext())
            found.push_back({rs.value(QStringLiteral("UseAddInfo1")).toLong(), rs.value(QStringLiteral("UseQtyPerDay")).toDouble(),
                             rs.value(QStringLiteral("UseQtyPerDayEst")).toDouble(), rs.value(QStringLiteral("UseDays")).toLong(),
                             rs.value(QStringLiteral("UseSeasonNo")).toLong(), rs.value(QStringLiteral("UseIDMark")).toString()});
        return found;
    }
    static long counter() { return db().scalar(QStringLiteral("SELECT CFNextGroupUsageNo FROM CONTROL")).toLong(); }

    std::shared_ptr<PeriodFakes> periods;
    const vb::Date start = vb::DateSerial(2024, 11, 1);
};

TEST_F(GroupFeedsTest, SeasonFeedsSumPerKeyAndOnlyTheFirstRowCarriesIt)
{
    herd::GroupFeedOptions options;
    options.noLock = true;
    options.season = true;
    // Two groups times two lines give four rows, both lines of group 5 before those of group 7.
    // The whole 30 over 5 days goes on the first row as 6.0 a day and the other three hold 0, so
    // the season total is not counted twice.
    herd::AddGroupFeed(groupsOf({5, 7}), {feed(10, 5, 1), feed(20, 5, 1)}, options);
    const std::vector<Row> made = rows();
    ASSERT_EQ(made.size(), 4u);
    const double quantities[] = {6.0, 0, 0, 0}; // (10 + 20) / 5 days, once
    const long groups[] = {5, 5, 7, 7};
    for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_DOUBLE_EQ(made[i].quantity, quantities[i]) << i;
        EXPECT_EQ(made[i].group, groups[i]) << i;
        EXPECT_EQ(made[i].days, 5) << i;
        EXPECT_EQ(made[i].season, 7) << i;
        EXPECT_EQ(made[i].marker, QStringLiteral("1")) << i;
    }
    EXPECT_EQ(counter(), 8);
    // The season is recounted once, not once for each of its four rows, and item 200 is valued
    // once although two lines feed it. A season feed asks for no valuation periods.
    EXPECT_EQ(periods->of("UpdateAnimalDays").size(), 1);
    EXPECT_EQ(periods->of("SV_UpdateStockVal"), QStringList{QStringLiteral("SV_UpdateStockVal(200,Usage)")});
    EXPECT_TRUE(periods->of("GetStockPeriods").isEmpty());
}

TEST_F(GroupFeedsTest, AnOpenFeedAcrossPeriodsIsMarkedFiveThenFour)
{
    // Both ends count: 1 November to 31 December is 30 + 31 = 61 days, 2025 has 365, and 1 January
    // to 1 March 2026 is 31 + 28 + 1 = 60. These replace the 30 days given in the line. Every row
    // but the last gets marker 5, the last gets 4.
    periods->periodEnds = {vb::DateSerial(2024, 12, 31), vb::DateSerial(2025, 12, 31), vb::DateSerial(2026, 3, 1)};
    herd::GroupFeedOptions options;
    options.noLock = true;
    herd::AddGroupFeed(groupsOf({5}), {feed(12, 30, 0)}, options);
    const std::vector<Row> made = rows();
    ASSERT_EQ(made.size(), 3u);
    const char *markers[] = {"5", "5", "4"};
    const double estimates[] = {12, 0, 0};
    const long days[] = {61, 365, 60};
    for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(made[i].marker, QString::fromLatin1(markers[i])) << i;
        EXPECT_DOUBLE_EQ(made[i].quantityEst, estimates[i]) << i;
        EXPECT_DOUBLE_EQ(made[i].quantity, 0) << i;
        EXPECT_EQ(made[i].days, days[i]) << i;
    }
    // The empty last argument shows that an open feed is asked for without an end date.
    EXPECT_EQ(periods->of("GetStockPeriods"), QStringList{QStringLiteral("GetStockPeriods(200,01/11/2024,)")});
    // Outside season mode each row is recounted by itself, hence three calls for three rows.
    EXPECT_EQ(periods->of("UpdateAnimalDays").size(), 3);
    EXPECT_EQ(counter(), 7); // a drawn number outside season mode is not used
}

// The cases stop at different points: before the lock is gained, on checking the line, and after
// rows have been written. Whichever it is, the table, the counter and the transaction depth must
// be as they were before the call.
TEST_F(GroupFeedsTest, RefusalsAndFailuresWriteNothingAndFreeTheLock)
{
    const QString path = db().path();
    const struct {
        const char *name;
        bool season;
        int days;
        bool heldElsewhere;
        const char *failIn;
        long number;
    } cases[] = {
        {"lock held elsewhere", true, 5, true, "", 3261},
        {"season feed of no days", true, 0, false, "", 2056},
        {"recount fails after the rows", true, 5, false, "UpdateAnimalDays", 3021},
        {"valuation fails", false, 5, false, "SV_UpdateStockVal", 3021},
    };
    // Needed only by the last case, the one that is not a season feed and so asks for periods.
    periods->periodEnds = {vb::DateSerial(2024, 12, 31)};
    for (const auto &c : cases) {
        periods->failIn = QString::fromLatin1(c.failIn);
        // Declared inside the loop so that the other holder's lock goes at the end of its case;
        // the next cases expect to find it free.
        std::unique_ptr<dao::ControlLock> other;
        if (c.heldElsewhere)
            other = dao::ControlLock::tryAcquire(path, QStringLiteral("Someone Else"));
        // noLock keeps its default here, unlike in the tests above, so that the lock takes part.
        herd::GroupFeedOptions options;
        options.season = c.season;
        try {
            herd::AddGroupFeed(groupsOf({5}), {feed(10, c.days)}, options);
            // Records the failure without leaving the test, so the checks on rows, counter and
            // lock below still run.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const vb::VbError &e) {
            EXPECT_EQ(e.number(), c.number) << c.name;
        }
        EXPECT_EQ(countOf("Usage"), 0) << c.name;
        // In the recount case the rows were already written when the failure came, so the counter
        // must go back together with them.
        EXPECT_EQ(counter(), 7) << c.name;
        // A lock held by someone else must stay theirs after the refusal, while one taken by the
        // call itself must be given back.
        EXPECT_EQ(dao::ControlLock::holder(path), c.heldElsewhere ? QStringLiteral("Someone Else") : QString()) << c.name;
        EXPECT_EQ(db().transactionDepth(), 0) << c.name;
    }
}

} // namespace
