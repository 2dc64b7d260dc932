// Location balances of a stocked item: day order, stock-take gains and the closing of past years.
#include "AccountsFixture.h"

#include "accounts/StockBalancing.h"
#include "vb/VbError.h"

namespace {

using accountstest::day;

// Runs the location balancing of one stocked item against rows built by the fixture's helpers,
// then checks the returned balances and what was written back to StockTake. Opening takes, invoice
// lines and usages are merged in date order, and a later take resets its location's balance and
// records the gain. Balancing a past year also adds year-end takes, so calling it changes the data
// that later calls read. The last tests cover bad rows, an item with no locations, and the query
// that feeds the balancing.
class StockBalancingTest : public accountstest::AccountsFixture {
protected:
    void SetUp() override
    {
        // The base set-up must come first, because the two helper calls below write to the
        // database it prepares.
        AccountsFixture::SetUp();
        giveLocations(QStringLiteral("ZM"), 3);
        addItem(kItem, QStringLiteral("ZM"));
    }
    static std::vector<double> balance(std::int32_t year, bool update = true)
    {
        // The third option decides whether recalculated gains are written back to the stock takes;
        // callers here leave it on unless they test that switch.
        return accounts::SV_BalanceLocationStock(kItem, year, {std::nullopt, std::nullopt, update});
    }
    static constexpr std::int32_t kItem = 500;
};

TEST_F(StockBalancingTest, MovementsFollowTheOpeningTakeInDayOrder)
{
    // Dated on the last day of the previous year, this take supplies the starting 10 for location
    // 2.
    addStockTake(kItem, day(2025, 12, 31), 2, 10);              // the opening take of the year
    addInvoiceLine(1, kItem, QStringLiteral("P"), day(2026, 2, 1), 2, 5);
    addUsage(kItem, day(2026, 2, 3), 2, 2);
    addInvoiceLine(2, kItem, QStringLiteral("X"), day(2026, 2, 4), 2, 50);   // no stock movement
    addInvoiceLine(3, kItem, QStringLiteral("S"), day(2026, 2, 4), 0, 50);   // location 0
    db().execute(QStringLiteral("INSERT INTO Usage (UseDSID, UseType, UseDate, UseDSLoc, UseQtyPerDay, UseDays) "
                                "VALUES (?, 'P', ?, 2, 7, 1)"), {kItem, day(2026, 2, 5)}); // not a usage
    addUsage(kItem, day(2026, 2, 6), 2, 1, 1, QStringLiteral("F1"), 1);      // field usage not yet done
    addUsage(kItem, day(2026, 2, 6), 3, 1, 1, QStringLiteral("F1"), 2);      // done: counts
    // The opening take already includes that day's movements, so subtracting these 9 would count
    // them twice.
    addUsage(kItem, day(2025, 12, 31), 2, 9);                                // on the opening date: not counted
    addInvoiceLine(4, kItem, QStringLiteral("p"), day(2026, 2, 7), 3, 4);    // types in any case
    addInvoiceLine(5, kItem, QStringLiteral("d"), day(2026, 2, 8), 3, 1);
    // Element 0 is location 1. Location 2 gives 10 + 5 - 2 = 13; location 3 starts from nothing
    // and gives -1 + 4 - 1 = 2.
    EXPECT_EQ(balance(0), (std::vector<double>{0, 13, 2}));
}

TEST_F(StockBalancingTest, StockTakeGainsCountTheDaysMovementsAndTheTakeBefore)
{
    addStockTake(kItem, day(2026, 4, 1), 1, 20);
    addUsage(kItem, day(2026, 4, 1), 1, 3);       // same day: applied before the take
    addStockTake(kItem, day(2026, 6, 1), 1, 15.5);
    // Inserted after the June take but dated before it, so the result depends on sorting by date
    // and not on the order of insertion.
    addUsage(kItem, day(2026, 5, 1), 1, 1.2344);
    EXPECT_EQ(balance(0), (std::vector<double>{15.5, 0, 0}));
    const std::vector<double> gains = [] {
        std::vector<double> found;
        // Ordered by date so that the gains line up with the expected pair.
        dao::Recordset rs = db().openRecordset(QStringLiteral("SELECT STKQtyGain FROM StockTake ORDER BY STKDate"));
        for (; !rs.eof(); rs.moveNext())
            found.push_back(rs.value(0).toDouble());
        return found;
    }();
    // 20 - (-3); then 15.5 - (20 - 1.2344), kept to three decimals.
    EXPECT_EQ(gains, (std::vector<double>{23, -3.266}));

    // A recognisable wrong value in both rows: if the next call wrote gains back, the sum would no
    // longer be 2 x 99 = 198.
    db().execute(QStringLiteral("UPDATE StockTake SET STKQtyGain = 99"));
    balance(0, false);
    EXPECT_EQ(number(QStringLiteral("SELECT Sum(STKQtyGain) FROM StockTake")), 198); // not rewritten
}

TEST_F(StockBalancingTest, PastYearIsClosedOnceWithYearEndTakes)
{
    addInvoiceLine(1, kItem, QStringLiteral("P"), day(2025, 3, 1), 1, 4);
    addInvoiceLine(2, kItem, QStringLiteral("S"), day(2025, 3, 2), 2, 2);
    addInvoiceLine(3, kItem, QStringLiteral("P"), day(2025, 3, 3), 3, 6);
    addStockTake(kItem, day(2025, 6, 1), 3, 6);   // counted: not closed
    // Closing brings an uncounted location to zero with a take on the last day of the year.
    // Location 1 holds 4, so its gain is -4; location 2 stands at -2, so its gain is 2. Location 3
    // keeps its 6 because it has a take within the year.
    balance(-1);
    dao::Recordset rs = db().openRecordset(
        QStringLiteral("SELECT STKDSLoc, STKDate, STKQtySeen, STKQtyGain, STKYERec, STKDSIDType, STKTradNom "
                       "FROM StockTake WHERE STKYERec <> 0 ORDER BY STKDSLoc"));
    // An assertion that stops the test, since the loop below reads two rows without checking for
    // the end.
    ASSERT_EQ(rs.recordCount(), 2);
    const struct {
        int location;
        double gain;
    } expected[] = {{1, -4}, {2, 2}};
    for (const auto &e : expected) {
        EXPECT_EQ(rs.value(0).toLong(), e.location);
        EXPECT_EQ(rs.value(1).toDate(), day(2025, 12, 31));
        EXPECT_EQ(rs.value(2).toDouble(), 0);
        EXPECT_EQ(rs.value(3).toDouble(), e.gain);
        EXPECT_TRUE(rs.value(4).toBool());
        EXPECT_EQ(rs.value(5).toString(), QStringLiteral("ZM"));
        EXPECT_EQ(rs.value(6).toString(), QStringLiteral("5220"));
        rs.moveNext();
    }
    // Running the past year again must add nothing: the count stays at the one take entered by the
    // test plus two year-end takes.
    balance(-1);
    balance(0); // the current year never closes
    EXPECT_EQ(number(QStringLiteral("SELECT Count(*) FROM StockTake")), 3);
}

TEST_F(StockBalancingTest, UsageOfARevenueItemRaisesStock)
{
    giveLocations(QStringLiteral("ZR"), 1);
    addItem(kItem + 1, QStringLiteral("ZR"));
    // Quantity per day times days, 2 x 3 = 6, is added here, whereas the same kind of row for a ZM
    // item is subtracted.
    addUsage(kItem + 1, day(2026, 2, 1), 1, 2, 3);
    EXPECT_EQ(accounts::SV_BalanceLocationStock(kItem + 1, 0), (std::vector<double>{6}));
}

TEST_F(StockBalancingTest, BadRowsRaiseClearErrors)
{
    // Location 4 lies beyond the item's three locations and raises 9, subscript out of range. A
    // null quantity raises 94, invalid use of Null.
    const struct {
        const char *sql;
        long number;
    } cases[] = {
        {"INSERT INTO Usage (UseDSID, UseType, UseDate, UseDSLoc, UseQtyPerDay, UseDays) VALUES (500, 'U', '2026-02-01', 4, 1, 1)", 9},
        {"INSERT INTO Usage (UseDSID, UseType, UseDate, UseDSLoc, UseQtyPerDay, UseDays) VALUES (500, 'U', '2026-02-01', 1, NULL, 1)", 94},
    };
    for (const auto &c : cases) {
        // Clears the previous case's bad row, which would otherwise raise its own error again.
        db().execute(QStringLiteral("DELETE FROM Usage"));
        db().execute(QString::fromLatin1(c.sql));
        try {
            balance(0);
            // Reached when no error was raised, which would otherwise let the case pass silently.
            ADD_FAILURE() << c.sql;
        } catch (const vb::VbError &error) {
            EXPECT_EQ(error.number(), c.number);
            // The message must name the item, so that a user can find the bad row.
            EXPECT_TRUE(error.description().contains(QStringLiteral("500"))) << error.description().toStdString();
        }
    }
}

TEST_F(StockBalancingTest, ItemWithoutLocationsEndsTheProgramAfterTheMessage)
{
    db().execute(QStringLiteral("INSERT INTO StockTypes (STType, STName, STStkFlag) VALUES ('ZX', 'Other', -1)"));
    addItem(kItem + 2, QStringLiteral("ZX"));
    // The end of the program arrives as an exception, which lets the test go on to inspect the
    // message shown beforehand.
    EXPECT_THROW(accounts::SV_BalanceLocationStock(kItem + 2, 0), vb::ProgramEnd);
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].prompt, QStringLiteral("There are no locations for stocked item 'ITEM 502' (#502).\r\n"
                                                          "Please contact Veyro for assistance."));
    EXPECT_EQ(messages->shown()[0].buttons, 16);
}

TEST_F(StockBalancingTest, QueryWithoutOrdersTableAndForOneLocation)
{
    // Location 0 asks for all locations; a location number narrows the query, as below.
    const accounts::StockQtyQuery all = accounts::BuildStockQtySQL(kItem, 0, 0);
    EXPECT_TRUE(all.sql.contains(QStringLiteral("Orders")));
    // The query text must follow the tables that exist at the time of each call, so building it
    // again after the drop has to leave Orders out.
    db().execute(QStringLiteral("DROP TABLE Orders"));
    addInvoiceLine(1, kItem, QStringLiteral("P"), day(2026, 2, 1), 2, 5);
    addInvoiceLine(2, kItem, QStringLiteral("P"), day(2026, 2, 1), 1, 5);
    const accounts::StockQtyQuery one = accounts::BuildStockQtySQL(kItem, 2, 0);
    EXPECT_FALSE(one.sql.contains(QStringLiteral("Orders")));
    // The text and its parameters belong together and must be passed on as a pair.
    dao::Recordset rs = db().openRecordset(one.sql, dao::RecordsetType::Snapshot, one.params);
    // The purchase at location 1 falls out, leaving the one at location 2.
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.value(QStringLiteral("Sorter")).toString(), QStringLiteral("B"));
    EXPECT_EQ(rs.value(QStringLiteral("Type")).toString(), QStringLiteral("P"));
}

} // namespace
