// Depreciation figures, transfers and the automatic depreciation that posts them.
#include "AccountsFixture.h"

#include "accounts/AutoDepreciation.h"
#include "accounts/DepreciationFigures.h"
#include "accounts/Transfers.h"
#include "vb/VbError.h"
#include "datasets/DatasetSettings.h"

// Everything of this file, apart from the other test sources compiled with it.
namespace depreciation_tests {

namespace {

using accountstest::day;

// Shortens the many amounts below.
vb::Currency money(double value) { return vb::Currency::fromDouble(value); }

// Feeds figures straight to the calculation, so it needs program objects and a message service but
// no database.
TEST(CalcDepreciationTest, YearlyChargeSplitOverThePeriods)
{
    vey::ScopedProgramObjects objects;
    auto messages = std::make_shared<vey::ScriptedMessageService>();
    vey::setMessageService(messages);
    // The rows cover both methods and their edges. A rate of 0 or no periods gives no charge. An
    // unknown type passes silently while there is no value to depreciate, but the lower-case rb
    // with a value of 10000 brings a message, so the type must match in case.
    const struct {
        const char *type;
        float rate;
        // With straight line and an opening value, last year's charge of 2250 carries on. In the
        // row with 2250.5 left, exactly that remainder is charged: 11 times 187 is 2057, and the
        // last period takes 193.5.
        double opening, additions, lastYear, noDepClosing;
        std::int32_t periods;
        // The yearly charge is split into whole amounts, cut down, and the last period takes the
        // rest. For RB at 25 on 10000 the year is 2500: 2500 / 12 gives 208, and 2500 - 11 * 208
        // leaves 212. For SL at 4 on 9000 the year is 2250, giving 187 and 193. For 3 at 25 the
        // 0.75 comes to no charge.
        double perPeriod, lastPeriod;
        // True in one row: a straight-line asset with both an opening value and additions in the
        // year gets no figure, and the caller is told so.
        bool notCalculated;
        bool message;
    } cases[] = {
        {"RB", 25, 0, 0, 0, 10000, 12, 208, 212, false, false},
        {"SL", 4, 0, 0, 0, 9000, 12, 187, 193, false, false},
        {"SL", 4, 9000, 0, 2250, 6750, 12, 187, 193, false, false},
        {"SL", 4, 9000, 0, 2250, 2250.5, 12, 187, 193.5, false, false},
        {"SL", 4, 9000, 100, 2250, 6750, 12, 0, 0, true, false},
        {"RB", 25, 0, 0, 0, 3, 12, 0, 0, false, false},
        {"RB", 0, 0, 0, 0, 10000, 12, 0, 0, false, false},
        {"XX", 25, 0, 0, 0, 0, 12, 0, 0, false, false},
        {"rb", 25, 0, 0, 0, 10000, 12, 0, 0, false, true},
        {"RB", 25, 0, 0, 0, 10000, 0, 0, 0, false, false},
    };
    for (const auto &c : cases) {
        // Cleared for each row, so the count below belongs to that row alone.
        messages->clear();
        accounts::AssetFigures figures;
        figures.depType = QString::fromLatin1(c.type);
        figures.rate = c.rate;
        figures.opening = money(c.opening);
        figures.additions = money(c.additions);
        figures.lyDepreciation = money(c.lastYear);
        figures.noDepClosing = money(c.noDepClosing);
        const accounts::DepreciationCharge charge = accounts::CalcDepreciation(c.periods, figures);
        EXPECT_EQ(charge.perPeriod.toDouble(), c.perPeriod) << c.type << " " << c.noDepClosing;
        EXPECT_EQ(charge.lastPeriod.toDouble(), c.lastPeriod) << c.type << " " << c.noDepClosing;
        EXPECT_EQ(charge.notCalculated, c.notCalculated) << c.type;
        EXPECT_EQ(messages->shown().size(), c.message ? 1u : 0u) << c.type;
    }
}

// Adds a small chart of nominals to the open database: A120 on straight line, A130 on reducing
// balance, A140 with type NO, and E6000 as the nominal that receives the depreciation.
class DepreciationTest : public accountstest::AccountsFixture {
protected:
    void SetUp() override
    {
        // The base opens the database that the inserts below write to.
        AccountsFixture::SetUp();
        db().execute(QStringLiteral("INSERT INTO NominalCodes (NomType, NomNo, NomDepType, NomDepRate) VALUES "
                                    "('A', 120, 'SL', 4), ('A', 130, 'RB', 25), ('A', 140, 'NO', 10), ('B', 1200, '', 0), "
                                    "('C', 1210, '', 0), ('E', 6000, '', 0); "
                                    "UPDATE CONTROL SET CFDepMonthly = -1, CFDepNom = 'E6000', CFNextInv = 1000"));
        // The one purchase is 9000 on A120, which at rate 4 makes 2250 a year, the figure behind
        // the 187 and 193 in the tests below. A130 has no purchase and so depreciates by 0. New
        // transfers are numbered from 1000.
        db().execute(QStringLiteral("INSERT INTO Invoice (InvID, InvDate, InvNom, InvType, InvNet, InvQty) "
                                    "VALUES (1, '2026-01-05', 'A120', 'P', ?, 1)"),
                     {money(9000)});
    }
    // Writes a nominal's depreciation transfers as one string, so a test compares all of them at
    // once. Each row gives type and number, day/month and amount, as in F1000 31/1 187, joined by
    // a bar.
    static QString pairs(const QString &nominal = QStringLiteral("A120"))
    {
        dao::Recordset rs = accounts::OpenDepreciationTransfers(nominal);
        QStringList texts;
        for (; !rs.eof(); rs.moveNext())
            texts << QStringLiteral("%1%2 %3 %4")
                         .arg(rs.value(QStringLiteral("InvType")).toString())
                         .arg(rs.value(QStringLiteral("InvID")).toLong())
                         .arg(vb::toQDate(rs.value(QStringLiteral("InvDate")).toDate()).toString(QStringLiteral("d/M")))
                         .arg(rs.value(QStringLiteral("InvNet")).toDouble());
        return texts.join(QLatin1Char('|'));
    }
    // An empty nominal runs all that have a depreciation type. The list of nominals that could not
    // be calculated is dropped, as these tests look at the posted rows.
    static void run(vb::Date runDate, const QString &nominal = {})
    {
        QString notCalculated;
        accounts::AutoDepreciation(nominal, true, runDate, notCalculated);
    }
    static void addOldPair(std::int32_t invId, vb::Date date, double amount)
    {
        // The pair takes invId for the F half on the asset and invId + 1 for the T half on E6000,
        // so callers must step their numbers by 2. The AutoDep reference is what marks the rows as
        // automatic depreciation in the queries below.
        for (int half = 0; half < 2; ++half)
            db().execute(QStringLiteral("INSERT INTO Invoice (InvID, InvDate, InvRef, InvNom, InvType, InvNet, InvVatClaim, "
                                        "InvPRCreated) VALUES (?, ?, 'AutoDep', ?, ?, ?, -5, 'L')"),
                         {invId + half, date, half ? QStringLiteral("E6000") : QStringLiteral("A120"),
                          half ? QStringLiteral("T") : QStringLiteral("F"), money(amount)});
    }
};

// Two nominals are listed out of six: type NO and the blank types are left out. The purchase of 5
// January falls after the last year end, so its 9000 counts as an addition and the opening value
// is 0.
TEST_F(DepreciationTest, AssetListHoldsTheYearsFiguresOfNominalsWithADepreciationType)
{
    dao::Recordset all = accounts::OpenAssetDepreciationRS(QString());
    ASSERT_EQ(all.recordCount(), 2);
    EXPECT_EQ(all.value(QStringLiteral("Code")).toString(), QStringLiteral("A120"));
    EXPECT_EQ(all.value(QStringLiteral("Opening")).toDouble(), 0);
    EXPECT_EQ(all.value(QStringLiteral("Additions")).toDouble(), 9000);
    EXPECT_EQ(all.value(QStringLiteral("NoDepClosing")).toDouble(), 9000);
    all.moveNext();
    EXPECT_EQ(all.value(QStringLiteral("Code")).toString(), QStringLiteral("A130"));
    EXPECT_EQ(accounts::OpenAssetDepreciationRS(QStringLiteral("A130")).recordCount(), 1);
}

TEST_F(DepreciationTest, TransfersAreNumberedPairsWithTheirPayments)
{
    // The array is read by position: 0 is the number, 4 the nominal the money leaves, 6 the one it
    // reaches, and 9 the amount.
    accounts::TransferArray transfer{std::int32_t(1000), 0, day(2026, 2, 1), QStringLiteral("REF"), QStringLiteral("B1200"),
                                     QStringLiteral("CHQ1"), QStringLiteral("C1210"), QStringLiteral("CHQ2"),
                                     QStringLiteral("Cash drawn"), money(50)};
    accounts::TransferIds ids;
    // Filled with a value no payment has, so the comparisons below prove that both ids were
    // written.
    ids.fromPayId = ids.toPayId = -7;
    EXPECT_TRUE(accounts::AddNewTransfer(transfer, true, false, ids, QStringLiteral("X"), false));
    EXPECT_EQ(ids.invId, 1000);
    // A transfer uses two numbers, 1000 and 1001, one for each half; the in-memory counter must
    // move along with the stored one.
    EXPECT_EQ(number(QStringLiteral("SELECT CFNextInv FROM CONTROL")), 1002);
    EXPECT_EQ(g().g_lngNextACCHash, 1002);
    dao::Recordset pay = db().openRecordset(QStringLiteral("SELECT PayInvID, PayRef, PayBRec, PayAmnt, PayID FROM Payments ORDER BY PayInvID"));
    ASSERT_EQ(pay.recordCount(), 2);
    EXPECT_EQ(pay.value(1).toString(), QStringLiteral("CHQ1"));
    EXPECT_EQ(pay.value(2).toLong(), 0);
    EXPECT_EQ(pay.value(4).toLong(), ids.fromPayId);
    pay.moveNext();
    EXPECT_EQ(pay.value(0).toLong(), 1001);
    // The second payment is stored as P0 although CHQ2 was passed in; the first keeps its CHQ1.
    EXPECT_EQ(pay.value(1).toString(), QStringLiteral("P0"));
    EXPECT_EQ(pay.value(2).toLong(), 1);
    EXPECT_EQ(pay.value(4).toLong(), ids.toPayId);
    EXPECT_TRUE(messages->shown().empty());

    // A number that moved on is taken over, with the message; no payments for other nominals.
    transfer[0] = std::int32_t(5);
    transfer[4] = QStringLiteral("E6000");
    transfer[6] = QStringLiteral("A140");
    // Reset, so that the 0 checked below shows that no payment was made this time.
    ids = {};
    EXPECT_TRUE(accounts::AddNewTransfer(transfer, false, false, ids, QStringLiteral("X"), false));
    EXPECT_EQ(transfer[0].toLong(), 1002);
    EXPECT_EQ(ids.fromPayId, 0);
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].prompt, QStringLiteral("Another user has saved data - Your Transfer has been updated to #No 1002"));
    EXPECT_EQ(number(QStringLiteral("SELECT InvVatClaim FROM Invoice WHERE InvID = 1003")), 0);
}

// The same damage is met in two ways, depending on the third argument: with true the call just
// returns false, with false it shows a message and ends the program.
TEST_F(DepreciationTest, DamagedInvoiceFileStopsTheTransferWithNothingWritten)
{
    db().execute(QStringLiteral("INSERT INTO Invoice (InvID, InvNom) VALUES (0, 'X')"));
    accounts::TransferArray transfer{std::int32_t(1000), 0, day(2026, 2, 1), QStringLiteral("REF"), QStringLiteral("B1200"),
                                     QString(), QStringLiteral("C1210"), QString(), QStringLiteral("D"), money(5)};
    accounts::TransferIds ids;
    EXPECT_FALSE(accounts::AddNewTransfer(transfer, false, true, ids, QStringLiteral("X"), false));
    EXPECT_THROW(accounts::AddNewTransfer(transfer, false, false, ids, QStringLiteral("X"), false), vb::ProgramEnd);
    // One message for two calls: the first call stayed silent.
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_TRUE(messages->shown()[0].prompt.contains(QStringLiteral("20050")));
    // The two rows are the fixture's purchase and the damaged one.
    EXPECT_EQ(number(QStringLiteral("SELECT Count(*) FROM Invoice")), 2);
    EXPECT_EQ(number(QStringLiteral("SELECT CFNextInv FROM CONTROL")), 1000);

    // The to half fails after the from half and its payment were written: none of them stays.
    db().execute(QStringLiteral("DELETE FROM Invoice WHERE InvID = 0; INSERT INTO Invoice (InvID, InvNom) VALUES (1001, 'X')"));
    EXPECT_FALSE(accounts::AddNewTransfer(transfer, false, true, ids, QStringLiteral("X"), false));
    EXPECT_EQ(number(QStringLiteral("SELECT Count(*) FROM Invoice WHERE InvID = 1000")), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT Count(*) FROM Payments")), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT CFNextInv FROM CONTROL")), 1000);
    // Depth 0 shows that the failed transfer did not leave a transaction open behind it.
    EXPECT_EQ(db().transactionDepth(), 0);
}

// A run on 15 March covers three periods. The five old pairs are reused in number order, the first
// three for January to March at 187 each, while the two left over are moved to April and May and
// set to 0.
TEST_F(DepreciationTest, MonthlyRunKeepsOldPairsInStep)
{
    // Numbers 100 to 109, all with the same wrong date and amount, so every correct value
    // afterwards comes from the run.
    for (int k = 0; k < 5; ++k)
        addOldPair(100 + 2 * k, day(2026, 6, 30), 50);
    addOldPair(200, day(2027, 1, 31), 50); // after the year end and unmatched
    db().execute(QStringLiteral("INSERT INTO Payments (PayInvID, PayAmnt) VALUES (200, 0), (201, 0)"));
    run(day(2026, 3, 15));
    EXPECT_EQ(pairs(), QStringLiteral("F100 31/1 187|T101 31/1 187|F102 28/2 187|T103 28/2 187|F104 31/3 187|"
                                      "T105 31/3 187|F106 30/4 0|T107 30/4 0|F108 31/5 0|T109 31/5 0"));
    // The pair dated after the year end is deleted together with its payments instead of being
    // reused.
    EXPECT_EQ(number(QStringLiteral("SELECT Count(*) FROM Invoice WHERE InvID IN (200, 201)")), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT Count(*) FROM Payments")), 0);

    // A130 has nothing to depreciate: its three transfers carry 0.
    EXPECT_EQ(pairs(QStringLiteral("A130")), QStringLiteral("F1000 31/1 0|T1001 31/1 0|F1002 28/2 0|T1003 28/2 0|"
                                                            "F1004 31/3 0|T1005 31/3 0"));
    const QString before = pairs();
    // A second run on the same date must change nothing.
    run(day(2026, 3, 15));
    EXPECT_EQ(pairs(), before);
    // 17 is the purchase, the ten rows of the old A120 pairs and the six new rows of A130.
    EXPECT_EQ(number(QStringLiteral("SELECT Count(*) FROM Invoice")), 17);
}

// Twelve periods add up to the exact yearly charge, 11 * 187 + 193 = 2250, with the rounding
// difference in December.
TEST_F(DepreciationTest, YearEndRunAddsUpToTheYearlyCharge)
{
    run(day(2026, 12, 15), QStringLiteral("A120"));
    EXPECT_EQ(number(QStringLiteral("SELECT Count(*) FROM Invoice WHERE InvRef = 'AutoDep' AND InvType = 'F'")), 12);
    // The sum comes back as the stored whole number, which holds currency in ten-thousandths, so
    // it is divided by 10000; the single InvNet below is read as an amount already.
    EXPECT_EQ(number(QStringLiteral("SELECT Sum(InvNet) FROM Invoice WHERE InvRef = 'AutoDep' AND InvType = 'F'")) / 10000,
              2250);
    EXPECT_EQ(number(QStringLiteral("SELECT InvNet FROM Invoice WHERE InvRef = 'AutoDep' AND InvDate = '2026-12-31' "
                                    "AND InvType = 'T'")),
              193);
    // Twelve transfers of two numbers each lead from 1000 to 1024.
    EXPECT_EQ(number(QStringLiteral("SELECT CFNextInv FROM CONTROL")), 1024);
}

// With the monthly setting off, one pair per nominal carries the charge for the year so far and is
// rewritten on each run.
TEST_F(DepreciationTest, CumulativeRunKeepsOneTransferPerNominal)
{
    db().execute(QStringLiteral("UPDATE CONTROL SET CFDepMonthly = 0"));
    // The cases build on each other without a reset, so the unchanged numbers 1000 and 1001 prove
    // the pair is amended in place. March gives 3 * 187 = 561, December the full 2250. A run date
    // before the year began still charges the first period.
    const struct {
        vb::Date runDate;
        const char *expected;
    } cases[] = {
        {day(2025, 12, 20), "F1000 31/1 187|T1001 31/1 187"},
        {day(2026, 3, 15), "F1000 31/3 561|T1001 31/3 561"},
        {day(2026, 12, 15), "F1000 31/12 2250|T1001 31/12 2250"},
    };
    for (const auto &c : cases) {
        run(c.runDate, QStringLiteral("A120"));
        EXPECT_EQ(pairs(), QString::fromLatin1(c.expected));
    }
}

// A nominal made of spaces counts as blank. The error depends on there being something to
// depreciate: once the asset nominals are gone, the same setting raises nothing.
TEST_F(DepreciationTest, BlankDepreciationNominalRaises55555)
{
    db().execute(QStringLiteral("UPDATE CONTROL SET CFDepNom = '  '"));
    EXPECT_EQ(testsupport::errorNumberOf([] { run(day(2026, 3, 15)); }), 55555);
    db().execute(QStringLiteral("DELETE FROM NominalCodes WHERE NomType = 'A'"));
    EXPECT_EQ(testsupport::errorNumberOf([] { run(day(2026, 3, 15)); }), 0);
}

} // namespace

namespace {

// The dataset's opening runs the depreciation under its lock, in one transaction.
class DatasetOpeningDepreciationTest : public DepreciationTest {};

// The first opening succeeds and posts the rows; the second is made to fail, to show that its
// writes are rolled back and the lock is given up.
TEST_F(DatasetOpeningDepreciationTest, FailedRunLeavesTheDatasetAsItWasAndTheLockFree)
{
    g().g_blnAutoDepreciate = true;
    datasets::SetFieldPriceDates(day(2026, 3, 15), 0, 0);
    // Two nominals, three months and two halves make 12 rows.
    EXPECT_EQ(number(QStringLiteral("SELECT Count(*) FROM Invoice WHERE InvRef = 'AutoDep'")), 12);
    EXPECT_FALSE(pf().HoldsControlLock());

    // The monthly totals are emptied too, so a row found there afterwards could only come from the
    // failed run.
    db().execute(QStringLiteral("DELETE FROM Invoice WHERE InvRef = 'AutoDep'; DELETE FROM NomTotsMonthly; "
                                "UPDATE CONTROL SET CFDepNom = ''"));
    EXPECT_EQ(testsupport::errorNumberOf([] { datasets::SetFieldPriceDates(day(2026, 3, 15), 0, 0); }), 55555);
    EXPECT_EQ(number(QStringLiteral("SELECT Count(*) FROM NomTotsMonthly")), 0);
    EXPECT_FALSE(pf().HoldsControlLock());
    EXPECT_EQ(db().transactionDepth(), 0);
}

} // namespace

namespace {

class TransferDepreciationHookTest : public DepreciationTest {
protected:
    // Counts the rows booked on the nominal itself; the halves on E6000 are not included.
    static std::int32_t autoDepRows(const char *nominal)
    {
        return static_cast<std::int32_t>(number(QStringLiteral("SELECT Count(*) FROM Invoice WHERE InvRef = 'AutoDep' "
                                                               "AND InvNom = ?"),
                                                {QString::fromLatin1(nominal)}));
    }
};

// Whether a transfer into an asset brings new depreciation rows depends on its date and the
// asset's method: one dated last year does so for straight line but not for reducing balance, one
// dated this year does so for reducing balance too.
TEST_F(TransferDepreciationHookTest, TransferToAnAssetRecalculatesItsDepreciation)
{
    g().g_blnAutoDepreciate = true;
    const struct {
        vb::Date date;
        const char *to;
        bool recalculated;
    } cases[] = {
        {day(2025, 6, 1), "A130", false}, // last year, reducing balance
        {day(2025, 6, 1), "A120", true},  // last year, straight line
        {day(2026, 2, 1), "A130", true},
    };
    for (const auto &c : cases) {
        // Rows from the case before would otherwise be counted as a recalculation here.
        db().execute(QStringLiteral("DELETE FROM Invoice WHERE InvRef = 'AutoDep'"));
        accounts::TransferArray transfer{std::int32_t(0), 0, c.date, QStringLiteral("MOVE"), QStringLiteral("E6000"),
                                         QString(), QString::fromLatin1(c.to), QString(), QStringLiteral("D"), money(100)};
        accounts::TransferIds ids;
        EXPECT_TRUE(accounts::AddNewTransfer(transfer, false, true, ids, QStringLiteral("X"), false));
        // Only the presence of rows matters, since their number depends on the periods covered.
        EXPECT_EQ(autoDepRows(c.to) > 0, c.recalculated) << c.to;
    }
}

} // namespace

} // namespace depreciation_tests
