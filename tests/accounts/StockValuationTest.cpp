// Stock valuation: what is handed to the valuation class, in which order and when; and the
// valuation class's own FIFO and average arithmetic.
#include "AccountsFixture.h"

#include "accounts/StockItems.h"
#include "accounts/StockValuation.h"
#include "appcore/LibraryClassRegistry.h"
#include "vb/VbError.h"
#include "veyaccounts/CValuation.h"

namespace {

using accountstest::day;

// Records the valuation calls instead of valuing.
class RecordingValuation : public veyaccounts::CValuation {
public:
    // The registry creates the valuation object, so a test never holds it and reads its calls here
    // instead. One list serves every instance and outlives each test, so it has to be cleared
    // between tests and cases.
    static QStringList &calls()
    {
        static QStringList log;
        return log;
    }
    // Notes item, stock type and year, adding YE when a year-end argument is given: item 507 of
    // type ZM for year -1 reads "FIFO 507 ZM -1 YE". The other arguments are neither noted nor
    // changed.
    vb::Variant DoFIFOVal(std::int32_t &item, QString &stockType, vb::Currency &, const vb::Variant &, const vb::Variant &,
                          const vb::Variant &, std::int32_t &year, const vb::Variant &, const vb::Variant &yearEnd,
                          bool &) override
    {
        calls() << QStringLiteral("FIFO %1 %2 %3%4").arg(item).arg(stockType).arg(year).arg(
                       yearEnd.isEmpty() ? QString() : QStringLiteral(" YE"));
        return {};
    }
    void UpdateAverageVal(std::int32_t &item, QString &, QString &, bool &, bool &, vb::Currency &) override
    {
        calls() << QStringLiteral("AVG %1").arg(item);
    }
};

class StockValuationTest : public accountstest::AccountsFixture {
protected:
    void SetUp() override
    {
        AccountsFixture::SetUp();
        // The previous host is kept so that TearDown can put it back; otherwise later tests would
        // still get this registry, with any recorder added to it.
        previousHost = app::setLibraryClassHost(registry);
        RecordingValuation::calls().clear();
    }
    void TearDown() override
    {
        app::setLibraryClassHost(previousHost);
        AccountsFixture::TearDown();
    }
    void useRecordingValuation()
    {
        // Has to happen before the call under test, which looks the class up by these two names.
        // Tests that skip it get the valuation class the program registers.
        registry->add(QStringLiteral("VeyAccounts.dll"), QStringLiteral("CValuation"),
                      [] { return std::make_shared<RecordingValuation>(); });
    }
    std::shared_ptr<app::LibraryClassRegistry> registry = app::createProgramLibraryClasses();
    std::shared_ptr<app::LibraryClassHost> previousHost;
};

TEST_F(StockValuationTest, ReasonAndYearDecideTheValuationCalls)
{
    useRecordingValuation();
    // Year -2 is valued as -2 and then -1, year -1 only as itself, and a positive year such as 2
    // as 0. The average comes last, where it is due: for STOCKVALUATION at -2 a 2025 date brings
    // it and a 2026 date does not, while for INVOICE at 0 even a 2027 date does not.
    const struct {
        const char *reason;
        std::int32_t year;
        vb::Date averageDate; // its year ordinal decides when the average is due
        const char *calls;
    } cases[] = {
        {"STOCKVALUATION", -2, day(2025, 6, 1), "FIFO 507 ZM -2|FIFO 507 ZM -1|AVG 507"},
        {"STOCKVALUATION", -2, day(2026, 6, 1), "FIFO 507 ZM -2|FIFO 507 ZM -1"},
        {"StockValuation", 0, day(2027, 6, 1), "FIFO 507 ZM 0|AVG 507"},
        {"INVOICE", 0, day(2027, 6, 1), "FIFO 507 ZM 0"},
        {"Usage", 2, day(2026, 6, 1), "FIFO 507 ZM 0|AVG 507"},
        {"usage", -1, day(2026, 6, 1), "FIFO 507 ZM -1"},
        {"ASV", 0, day(2025, 6, 1), "FIFO 507 ZM 0"},
        {"YEAREND", -1, day(2025, 6, 1), "FIFO 507 ZM -1 YE|AVG 507"},
        {"Restock", 0, day(2026, 6, 1), "FIFO 507 ZM 0|AVG 507"},
    };
    addItem(507, QStringLiteral("ZM"));
    for (const auto &c : cases) {
        db().execute(QStringLiteral("UPDATE Deadstock SET DSAvPDate = ? WHERE DSIDNo = 507"), {c.averageDate});
        // Emptied just before the call, so the joined text holds this case's calls alone, in the
        // order they were made.
        RecordingValuation::calls().clear();
        accounts::SV_UpdateStockVal(507, QString::fromLatin1(c.reason), c.year);
        EXPECT_EQ(RecordingValuation::calls().join(QLatin1Char('|')), QString::fromLatin1(c.calls))
            << c.reason << " " << c.year;
    }
}

TEST_F(StockValuationTest, EarlierYearIsBalancedWithTheYearAfterIt)
{
    useRecordingValuation();
    addItem(507, QStringLiteral("ZM"));
    addInvoiceLine(1, 507, QStringLiteral("P"), day(2024, 5, 1), 1, 4);
    addInvoiceLine(2, 507, QStringLiteral("P"), day(2025, 5, 1), 1, 3);
    // The recorder values nothing, so both stock-take rows come from SV_UpdateStockVal itself. The
    // 4 bought in 2024 give -4 and the 3 bought in 2025 give -3, not -7, since the first row has
    // already cleared the 4.
    accounts::SV_UpdateStockVal(507, QStringLiteral("STOCKVALUATION"), -2);
    dao::Recordset rs = db().openRecordset(QStringLiteral("SELECT STKDate, STKQtyGain FROM StockTake ORDER BY STKDate"));
    ASSERT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.value(0).toDate(), day(2024, 12, 31));
    EXPECT_EQ(rs.value(1).toDouble(), -4);
    rs.moveNext();
    EXPECT_EQ(rs.value(0).toDate(), day(2025, 12, 31));
    EXPECT_EQ(rs.value(1).toDouble(), -3);
}

TEST_F(StockValuationTest, MissingUnstockedAndDuplicatedItems)
{
    useRecordingValuation();
    addItem(508, QStringLiteral("ZM"), false);
    accounts::SV_UpdateStockVal(508, QStringLiteral("USAGE"), 0);
    accounts::SV_UpdateStockVal(999, QStringLiteral("USAGE"), 0);
    EXPECT_TRUE(RecordingValuation::calls().isEmpty());

    // CREATE TABLE AS SELECT copies rows but no primary key, so the same DSIDNo can be inserted
    // twice. Item 508 is still unstocked and was passed over quietly above, so the error shows
    // that duplicates are noticed first.
    db().execute(QStringLiteral("ALTER TABLE Deadstock RENAME TO DeadstockKept; "
                                "CREATE TABLE Deadstock AS SELECT * FROM DeadstockKept WHERE DSIDNo = 508; "
                                "INSERT INTO Deadstock SELECT * FROM DeadstockKept WHERE DSIDNo = 508"));
    try {
        accounts::SV_UpdateStockVal(508, QStringLiteral("USAGE"), 0);
        ADD_FAILURE();
    } catch (const vb::VbError &error) {
        EXPECT_EQ(error.number(), 4839);
        EXPECT_EQ(error.source(), QStringLiteral("StockValuation: SV_UpdateStockVal"));
        EXPECT_EQ(error.description(), QStringLiteral("DSIDNo: 508 has 2 records in table2"));
    }
    EXPECT_TRUE(RecordingValuation::calls().isEmpty());
}

// The worked examples of docs/stock-valuation.md.
TEST_F(StockValuationTest, FifoAndAverageOfTheWorkedExamples)
{
    addItem(509, QStringLiteral("ZM"), true, day(2026, 1, 1), 1.5);
    addInvoiceLine(1, 509, QStringLiteral("P"), day(2026, 1, 10), 1, 10, 20);
    addInvoiceLine(2, 509, QStringLiteral("P"), day(2026, 2, 10), 1, 10, 30);
    addUsage(509, day(2026, 3, 1), 1, 12);
    // The 12 used take the whole first lot and 2 of the second, leaving 8 at 3.00, or 24. The
    // average covers both lots regardless of usage: 50 for 20 units is 2.5.
    accounts::SV_UpdateStockVal(509, QStringLiteral("INVOICE"), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT SVQty FROM StockValuation WHERE SVDSID = 509")), 8);
    EXPECT_EQ(number(QStringLiteral("SELECT SVFIFOValue FROM StockValuation WHERE SVDSID = 509")), 24.0);
    EXPECT_EQ(number(QStringLiteral("SELECT DSCost FROM Deadstock WHERE DSIDNo = 509")), 2.5);

    // More counted than ever bought: the units beyond the purchases at the item's ASV.
    addItem(510, QStringLiteral("ZM"), true, day(2026, 1, 1), 1.5);
    addInvoiceLine(3, 510, QStringLiteral("P"), day(2026, 1, 10), 1, 5, 10);
    addStockTake(510, day(2026, 2, 1), 1, 8);
    // Five units bought at 2.00 and three more at 1.50 make 14.5.
    accounts::SV_UpdateStockVal(510, QStringLiteral("YEAREND"), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT SVFIFOValue FROM StockValuation WHERE SVDSID = 510")), 14.5);
    // The year-end run also writes the closing quantity and value to the item, dated the first day
    // of the next year.
    dao::Recordset item = db().openRecordset(QStringLiteral("SELECT DSYSDate, DSYSStkQty, DSYSStkValue FROM Deadstock "
                                                            "WHERE DSIDNo = 510"));
    EXPECT_EQ(item.value(0).toDate(), day(2027, 1, 1));
    EXPECT_EQ(item.value(1).toDouble(), 8);
    EXPECT_EQ(item.value(2).toDouble(), 14.5);

    // A return to the supplier takes its units back from the lot it came from, the latest.
    addItem(511, QStringLiteral("ZM"), true, day(2026, 1, 1), 1.5);
    addInvoiceLine(4, 511, QStringLiteral("P"), day(2026, 1, 10), 1, 10, 10);
    addInvoiceLine(5, 511, QStringLiteral("P"), day(2026, 2, 10), 1, 10, 30);
    addInvoiceLine(6, 511, QStringLiteral("p"), day(2026, 2, 20), 1, -4, -12);
    // Ten units at 1.00 and six left at 3.00 make 28; taking the four from the first lot would
    // give 36.
    accounts::SV_UpdateStockVal(511, QStringLiteral("INVOICE"), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT SVQty FROM StockValuation WHERE SVDSID = 511")), 16);
    EXPECT_EQ(number(QStringLiteral("SELECT SVFIFOValue FROM StockValuation WHERE SVDSID = 511")), 28.0);
}

TEST_F(StockValuationTest, NewItemWithoutDateTakesTheAveragePriceDateOfTheYear)
{
    accounts::DSItemArray values(33);
    values[0] = QStringLiteral("ZM");
    // The last of the 33 elements is an empty text, yet the item must still be stored with a date.
    values[32] = QString();
    const std::int32_t id = accounts::AddNewDSItem(values);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT DSAvPDate FROM Deadstock WHERE DSIDNo = ?"), {id}).toDate(),
              day(2026, 1, 1));
}

} // namespace
