// Opening usage rows for the writers and matching estimates with actuals.
#include "UsageChangesFixture.h"

#include "dao/ControlLock.h"
#include "dao/Transaction.h"
#include "herd/UsageRevisions.h"
#include "vb/VbError.h"

namespace {

using herdtest::StoredUsage;

// Runs the herd usage functions over rows in the Usage table and reads the table back to see what
// changed. An estimate is stored with status 1, no actual date and a quantity of 7; an actual has
// a date and keeps the default status, which reads back as 2. Both are placed by a day offset from
// the fixture's day and give back the UseID that later reads need.
class UsageRevisionsTest : public herdtest::UsageChangesFixture {
protected:
    std::int32_t estimate(int offset)
    {
        StoredUsage u;
        u.date = herdtest::absentDate();
        u.status = 1;
        u.estimate = plus(day, offset);
        u.quantityEst = 7;
        return store(u);
    }
    std::int32_t actual(int offset)
    {
        StoredUsage u;
        u.date = plus(day, offset);
        return store(u);
    }
};

// A match copies the estimate's day and quantity onto the actual, gives the actual status 3 and
// deletes the estimate row. In the first case the actual on +3 takes the estimate and the one on
// +10 stays at 2. In the second an actual is revised, and the estimate on -2 is used although +1
// is closer in days.
TEST_F(UsageRevisionsTest, AnEstimateMeetsTheNearestActualInItsWindow)
{
    const struct {
        const char *name;
        std::vector<int> estimates, actuals; // day offsets from the revised row's day
        bool reviseEstimate;                 // the revised row is the first estimate, else the first actual
        int mergedActual;                    // index into actuals of the row that takes status 3; -1 none
        int deletedEstimate;                 // index into estimates; -1 none
    } cases[] = {
        {"estimate, actuals on +3 and +10", {0}, {3, 10}, true, 0, 0},
        {"actual, estimates on -2 and +1", {-2, 1}, {0}, false, 0, 0},
        {"estimate and actual on one day", {0}, {0}, true, 0, 0},
        {"actual on the day of its only estimate", {0}, {0}, false, 0, 0},
        {"nothing within 14 days", {0}, {15, -15}, true, -1, -1},
    };
    for (const auto &c : cases) {
        // Rows that survive a case, such as the actual on +10, would otherwise be candidates for a
        // match in the next one.
        db().execute(QStringLiteral("DELETE FROM Usage"));
        std::vector<std::int32_t> estimates, actuals;
        for (int offset : c.estimates)
            estimates.push_back(estimate(offset));
        for (int offset : c.actuals)
            actuals.push_back(actual(offset));
        const std::int32_t revised = c.reviseEstimate ? estimates[0] : actuals[0];
        herd::ReviseUsageInWindow(revised, kCow, kMedicine, c.reviseEstimate ? plus(day, c.estimates[0]) : plus(day, c.actuals[0]),
                                  c.reviseEstimate ? 1 : 2);
        for (std::size_t i = 0; i < actuals.size(); ++i) {
            const bool merged = static_cast<int>(i) == c.mergedActual;
            EXPECT_EQ(field(actuals[i], "UseStatus").toLong(), merged ? 3 : 2) << c.name << " actual " << i;
            if (merged) {
                // deletedEstimate serves as an index here, so a case that names a mergedActual
                // must name a deletedEstimate too; -1 would become a huge unsigned index.
                EXPECT_EQ(field(actuals[i], "UseDateEst").toDate(), plus(day, c.estimates[static_cast<std::size_t>(c.deletedEstimate)]))
                    << c.name;
                EXPECT_EQ(field(actuals[i], "UseQtyPerDayEst").toDouble(), 7.0) << c.name;
            }
        }
        for (std::size_t i = 0; i < estimates.size(); ++i)
            EXPECT_EQ(rowsOf(QStringLiteral("UseID = ?"), {estimates[i]}), static_cast<int>(i) == c.deletedEstimate ? 0 : 1)
                << c.name << " estimate " << i;
    }
}

TEST_F(UsageRevisionsTest, OtherStatusesSearchNothing)
{
    // The actual two days later is within reach of a search under status 1, so an unchanged table
    // shows that the status alone stops the match.
    const std::int32_t est = estimate(0);
    actual(2);
    const QString before = usageTable();
    for (const int status : {0, 3, 4})
        herd::ReviseUsageInWindow(est, kCow, kMedicine, day, status);
    EXPECT_EQ(usageTable(), before);
}

// The latest row within the item's check interval decides the outcome. With checked rows on -3 and
// -1, the one on -1 is cleared and g_blnSchUp is set; if -1 is already unchecked, the mark on -3
// stays and so does the flag.
TEST_F(UsageRevisionsTest, OnlyTheLatestCheckedUsageInTheIntervalLosesItsMark)
{
    const struct {
        const char *name;
        std::int32_t item;
        std::vector<std::pair<int, bool>> rows; // day offset, checked
        std::vector<bool> after;
        bool scheduleFlagged;
    } cases[] = {
        {"latest checked", kMedicine, {{-3, true}, {-1, true}}, {true, false}, true},
        {"latest unchecked, an older one checked", kMedicine, {{-3, true}, {-1, false}}, {true, false}, false},
        {"checked row beyond the interval", kMedicine, {{-20, true}}, {true}, false},
        {"item without a check interval", kRevenue, {{-1, true}}, {true}, false},
    };
    for (const auto &c : cases) {
        db().execute(QStringLiteral("DELETE FROM Usage"));
        // The first case leaves this shared flag true, which would spoil the cases that expect
        // false.
        g().g_blnSchUp = false;
        std::vector<std::int32_t> ids;
        for (const auto &[offset, checked] : c.rows) {
            StoredUsage u;
            u.item = c.item;
            u.itemType = c.item == kRevenue ? "ZR" : "ZM";
            u.date = plus(day, offset);
            u.checked = checked;
            ids.push_back(store(u));
        }
        herd::ResetLastCheckedUsage(kCow, c.item, day, 0);
        for (std::size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(field(ids[i], "UseChecked").toBool(), c.after[i]) << c.name << " row " << i;
        EXPECT_EQ(g().g_blnSchUp, c.scheduleFlagged) << c.name;
    }
}

TEST_F(UsageRevisionsTest, LoadUsageRecordFindsRowsAndPairs)
{
    // Rows 119 to 121 share animal, date and operator, while 122 falls a day later and stays out
    // of the keyed search. From 120, plus reaches back to 119 and minus on to 121.
    db().execute(QStringLiteral("INSERT INTO Usage (UseID, UseLSID, UseDate, UseNAID, UseDSIDType) VALUES "
                                "(119, 500, '2024-05-01', 3, 'ZM'), (120, 500, '2024-05-01', 3, 'ZZ'), "
                                "(121, 500, '2024-05-01', 3, 'B1'), (122, 500, '2024-05-02', 3, 'ZZ')"));
    const struct {
        const char *name;
        bool byKey;
        const char *marker;
        std::vector<long> ids; // in the recordset's order
        long current;
    } cases[] = {
        {"plus", false, "+", {119, 120}, 119},
        {"minus", false, "-", {120, 121}, 120},
        {"one row", false, "", {120}, 120},
        {"animal, date and operator", true, "", {120, 121, 119}, 120},
    };
    for (const auto &c : cases) {
        dao::Recordset rs;
        ASSERT_TRUE(herd::LoadUsageRecord(rs, 120, c.byKey, QString::fromLatin1(c.marker))) << c.name;
        // The current row must be read before the walk below, which moves the cursor.
        EXPECT_EQ(rs.value(QStringLiteral("UseID")).toLong(), c.current) << c.name;
        EXPECT_TRUE(rs.isUpdatable()) << c.name;
        std::vector<long> ids;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            ids.push_back(rs.value(QStringLiteral("UseID")).toLong());
        EXPECT_EQ(ids, c.ids) << c.name;
    }
}

// Row 120 has no 119 beside it, so the plus pair finds one record instead of two; the load shows a
// message and throws vb::ProgramEnd.
TEST_F(UsageRevisionsTest, AMissingHalfEndsTheProgramWithTheCallersWorkUndone)
{
    db().execute(QStringLiteral("INSERT INTO Usage (UseID, UseLSID) VALUES (120, 500)"));
    const QString path = db().path();
    try {
        // The lock is declared before the transaction, so unwinding destroys the transaction first
        // and the lock last.
        dao::ControlLock lock(db(), QStringLiteral("Livestock File Import"));
        dao::Transaction work(db());
        db().execute(QStringLiteral("INSERT INTO Usage (UseID, UseLSID) VALUES (130, 500)"));
        dao::Recordset rs;
        herd::LoadUsageRecord(rs, 120, false, QStringLiteral("+"));
        FAIL() << "the program went on";
    } catch (const vb::ProgramEnd &) {
    }
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_TRUE(messages->shown()[0].prompt.contains(QLatin1String("21100"))) << messages->shown()[0].prompt.toStdString();
    EXPECT_TRUE(messages->shown()[0].prompt.contains(QLatin1String("Error Loading Ageing Movements - <> 2 Records Found")));
    EXPECT_EQ(db().transactionDepth(), 0);
    // The row left is 120, stored before the transaction began; 130 is undone.
    EXPECT_EQ(countOf("Usage"), 1);
    EXPECT_TRUE(dao::ControlLock::holder(path).isEmpty());
}

} // namespace
