// Invoice lines with payments, the document check, line posting and profit records.
#include "AccountsFixture.h"

#include "accounts/InvoiceChecker.h"
#include "accounts/InvoiceLinePosting.h"
#include "accounts/InvoiceLines.h"
#include "accounts/ProfitRecords.h"
#include "dao/Transaction.h"
#include "vb/VbError.h"

#include <QStringList>

// Everything of this file, apart from the other test sources compiled with it.
namespace invoice_posting_tests {

namespace {

using accountstest::day;

vb::Currency money(double value) { return vb::Currency::fromDouble(value); }

// The static helpers write rows straight to the tables with SQL, so a test can prepare any state
// without relying on the posting code it checks. Defaults agree with each other: addLine() stores
// account 5, 1 February 2026 and reference R1, which is the document open() asks for.
class InvoiceTest : public accountstest::AccountsFixture {
protected:
    void SetUp() override
    {
        // The base set-up runs first because the two statements after it already work on g() and
        // db().
        AccountsFixture::SetUp();
        g().g_dtmPOTranDate = day(1961, 1, 1);
        // A known counter makes the numbers predictable: the first line posted gets 500 and leaves
        // 501 behind.
        db().execute(QStringLiteral("UPDATE CONTROL SET CFNextInv = 500"));
    }
    // InvPaidInd, InvDesc and InvNom are left out of the insert on purpose of the tests that watch
    // the check fill them. The due date is fixed at 1 March 2026, so a changed due date can be
    // told from an untouched one.
    static void addLine(std::int32_t id, const QString &type, double net, double vat = 0,
                        const QString &ref = QStringLiteral("R1"), std::int32_t naid = 5, vb::Date date = day(2026, 2, 1))
    {
        db().execute(QStringLiteral("INSERT INTO Invoice (InvID, InvNAID, InvDate, InvRef, InvType, InvNet, InvVAT, "
                                    "InvDueDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                     {id, naid, date, ref, type, money(net), money(vat), day(2026, 3, 1)});
    }
    // PayID is not given, so the database numbers the payments in the order of the calls. The
    // shared default reference CHQ makes two payments of one document look like parts of a single
    // split payment.
    static void addPayment(std::int32_t invId, double amount, const QString &ref = QStringLiteral("CHQ"))
    {
        db().execute(QStringLiteral("INSERT INTO Payments (PayInvID, PayNom, PayDate, PayAmnt, PayRef, PayBRec) "
                                    "VALUES (?, 'B1200', '2026-02-01', ?, ?, 0)"),
                     {invId, money(amount), ref});
    }
    // The three recordsets belong to one document and are filled by one call; posting and checking
    // take lines and payments from the same instance.
    struct Document {
        dao::Recordset display, lines, payments;
    };
    // The date goes in as day-first text: 01/02/2026 is the 1 February 2026 that addLine() stores
    // by default. With another date or account in addLine() the lines would not be part of this
    // document.
    static Document open(const QString &ref = QStringLiteral("R1"), const QString &types = QStringLiteral("PS"))
    {
        Document d;
        accounts::GetInvoiceLines(d.display, d.lines, d.payments, 5, QStringLiteral("01/02/2026"), ref, types);
        return d;
    }
    // Flattens a query into one string for comparison: cells are joined by a space and rows by a
    // bar, as in "1 50|2 5". No rows give an empty string, and an empty field leaves just its
    // separators, so "20  x" has an empty middle cell. Queries that may return several rows need
    // ORDER BY if the order is to be relied on.
    static QString rows(const QString &sql)
    {
        dao::Recordset rs = db().openRecordset(sql, dao::RecordsetType::Snapshot);
        QStringList out;
        for (; !rs.eof(); rs.moveNext()) {
            QStringList cells;
            for (int i = 0; i < rs.fieldCount(); ++i)
                cells << pf().NoNull(rs.value(i));
            out << cells.join(QLatin1Char(' '));
        }
        return out.join(QLatin1Char('|'));
    }
};

// --- Lines of a document ------------------------------------------------------------------------

TEST_F(InvoiceTest, TypeLettersSelectTheLinesAndWrongLettersOpenNothing)
{
    addLine(1, QStringLiteral("P"), 10);
    addLine(2, QStringLiteral("S"), 10);
    addLine(3, QStringLiteral("R"), 10);
    addLine(4, QStringLiteral("O"), 10);
    const struct {
        const char *types;
        const char *ids;
    } cases[] = {{"P", "1,2"}, {"", "1,2"}, {"SP", "1,2"}, {"PSR", "1,2,3"}, {"SO", "2,4"}, {"  ", ""}};
    for (const auto &c : cases) {
        Document d = open(QStringLiteral("R1"), QString::fromLatin1(c.types));
        QStringList ids;
        // The walk starts from the first line wherever the recordset was left. The count is tested
        // before moving because the case of blanks has no row to move to.
        if (d.lines.recordCount() > 0)
            d.lines.moveFirst();
        for (; !d.lines.eof(); d.lines.moveNext())
            ids << d.lines.value(QStringLiteral("InvID")).toString();
        EXPECT_EQ(ids.join(QLatin1Char(',')), QString::fromLatin1(c.ids)) << c.types;
    }
    // The small p shows that case matters, and PX that one wrong letter spoils the whole text even
    // after a good one.
    for (const char *bad : {"X", "p", "PX"}) {
        Document d;
        try {
            accounts::GetInvoiceLines(d.display, d.lines, d.payments, 5, QStringLiteral("01/02/2026"),
                                      QStringLiteral("R1"), QString::fromLatin1(bad));
            // Reached only if the call did not throw, which would otherwise pass unnoticed.
            ADD_FAILURE() << bad;
        } catch (const vb::VbError &e) {
            EXPECT_EQ(e.number(), 234233);
            EXPECT_EQ(e.description(), QStringLiteral("Invalid Type"));
        }
        // The letters must be refused before the lines are opened, so the caller is not left with
        // a half-filled document.
        EXPECT_FALSE(d.lines.isOpen());
    }
}

TEST_F(InvoiceTest, DummyDocumentGivesEmptyRecordsetsReadyForNewRows)
{
    addLine(1, QStringLiteral("P"), 10);
    Document d;
    EXPECT_TRUE(accounts::GetInvoiceLines(d.display, d.lines, d.payments, 0, QStringLiteral("02/01/61"),
                                          QStringLiteral("XXX"), QStringLiteral("P")));
    EXPECT_EQ(d.display.recordCount(), 0);
    EXPECT_EQ(d.lines.recordCount(), 0);
    EXPECT_EQ(d.payments.recordCount(), 0);
    EXPECT_TRUE(d.lines.isUpdatable());
    EXPECT_TRUE(d.payments.isUpdatable());
}

TEST_F(InvoiceTest, DisplayMarksTheLargestPaymentAndFindsAQuotedReference)
{
    // The apostrophes would end an SQL text literal early if the reference were pasted into the
    // query unescaped.
    const QString ref = QStringLiteral("O'Neill's");
    addLine(1, QStringLiteral("S"), 100, 0, ref);
    addLine(2, QStringLiteral("P"), 300, 0, ref);
    addLine(3, QStringLiteral("S"), 5, 0, ref);
    addPayment(1, 100, QStringLiteral("SMALL"));
    addPayment(1, 20, QStringLiteral("SMALLER"));
    // The largest payment is negative, so it can win only when sizes are compared without their
    // sign: 250 against 100.
    addPayment(2, -250, QStringLiteral("BIG"));
    // This line belongs to account 77 and names account 5 just in InvSorDestID. It is expected in
    // the display but not among the editable lines, which is why the count below is 3 while four
    // rows are shown.
    db().execute(QStringLiteral("INSERT INTO Invoice (InvID, InvNAID, InvSorDestID, InvDate, InvRef, InvType, InvPRCreated) "
                                "VALUES (9, 77, 5, '2026-02-01', ?, 'S', 'P')"),
                 {ref});
    Document d = open(ref);
    EXPECT_EQ(d.lines.recordCount(), 3);
    EXPECT_EQ(d.payments.recordCount(), 3);
    QStringList shown;
    for (; !d.display.eof(); d.display.moveNext())
        shown << QStringLiteral("%1:%2:%3:%4")
                     .arg(d.display.value(QStringLiteral("InvID")).toLong())
                     .arg(pf().NoNull(d.display.value(QStringLiteral("NoPayments"))))
                     .arg(pf().NoNull(dao::currencyFromStored(d.display.value(QStringLiteral("TotPay")))))
                     .arg(pf().NoNull(d.display.value(QStringLiteral("Main PayRef"))));
    EXPECT_EQ(shown.join(QLatin1Char(' ')), QStringLiteral("1:2:120: 2:1:-250:BIG 3::: 9:::"));
}

// --- Document check ----------------------------------------------------------------------------

TEST_F(InvoiceTest, PaidIndicatorAndDueDateFollowThePayments)
{
    // The line is worth 100 + 20 VAT = 120. Nothing paid gives N, 100 gives P, 150 gives O, and
    // 120 gives F, whether paid at once or as 70 + 50. Only F moves the due date to 1 January
    // 1961; part payment and overpayment keep the stored one.
    const struct {
        std::vector<double> payments;
        const char *indicator;
        vb::Date due;
    } cases[] = {
        {{}, "N", day(2026, 3, 1)},
        {{120}, "F", day(1961, 1, 1)},
        {{100}, "P", day(2026, 3, 1)},
        {{150}, "O", day(2026, 3, 1)},
        {{70, 50}, "F", day(1961, 1, 1)},
    };
    for (const auto &c : cases) {
        db().execute(QStringLiteral("DELETE FROM Invoice; DELETE FROM Payments"));
        addLine(1, QStringLiteral("S"), 100, 20);
        for (double p : c.payments)
            addPayment(1, p);
        Document d = open();
        // With an empty date the check leaves the due date of a line that is not fully paid alone;
        // the test of split payments passes a date and finds it in the lines.
        accounts::InvoiceChecker(d.lines, d.payments, vb::Date{}, QString());
        EXPECT_EQ(rows(QStringLiteral("SELECT InvPaidInd FROM Invoice")), QString::fromLatin1(c.indicator));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT InvDueDate FROM Invoice")).toDate(), c.due) << c.indicator;
    }
}

// The stored N is already the right answer for an unpaid line, so a check that skipped lines with
// an unchanged indicator would leave InvDesc and InvNom null. Both must come back as not null,
// shown as 0.
TEST_F(InvoiceTest, LineThatAlreadyHoldsItsIndicatorStillGetsItsEmptyFieldsFilled)
{
    addLine(1, QStringLiteral("S"), 100, 20);
    db().execute(QStringLiteral("UPDATE Invoice SET InvPaidInd = 'N'"));
    Document d = open();
    accounts::InvoiceChecker(d.lines, d.payments, vb::Date{}, QString());
    EXPECT_EQ(rows(QStringLiteral("SELECT InvPaidInd, InvDesc IS NULL, InvNom IS NULL FROM Invoice")), QStringLiteral("N 0 0"));
}

TEST_F(InvoiceTest, SplitPaymentsMergeAndOthersStayLinkedToTheFirstLineOfTheType)
{
    addLine(1, QStringLiteral("S"), 100);
    addLine(2, QStringLiteral("S"), 100);
    addPayment(1, 30);
    addPayment(2, 20);
    addPayment(2, 5, QStringLiteral("OTHER"));
    // PayID may not start at 1, so the expected numbers are counted from the first one. The second
    // payment, first + 1, is the one merged away, which leaves first and first + 2.
    const auto first = db().scalar(QStringLiteral("SELECT min(PayID) FROM Payments")).toLong();
    Document d = open();
    accounts::InvoiceChecker(d.lines, d.payments, day(2026, 4, 30), QStringLiteral("X"));
    EXPECT_EQ(rows(QStringLiteral("SELECT PayID, PayInvID, PayAmnt, PayRef, PayPRCreated FROM Payments ORDER BY PayID")),
              QStringLiteral("%1 1 50 CHQ X|%2 1 5 OTHER X").arg(first).arg(first + 2));
    EXPECT_EQ(rows(QStringLiteral("SELECT InvPaidInd, InvDueDate FROM Invoice")),
              QStringLiteral("P 30/04/2026|P 30/04/2026"));
}

TEST_F(InvoiceTest, MixedDocumentChangesSignAndType)
{
    addLine(1, QStringLiteral("S"), 100);
    addLine(2, QStringLiteral("P"), 150);
    addPayment(2, 50);
    Document d = open();
    accounts::InvoiceChecker(d.lines, d.payments, vb::Date{}, QString());
    EXPECT_EQ(rows(QStringLiteral("SELECT PayInvID, PayAmnt FROM Payments")), QStringLiteral("2 50"));
    EXPECT_EQ(rows(QStringLiteral("SELECT InvPaidInd FROM Invoice")), QStringLiteral("F|F"));
}

TEST_F(InvoiceTest, LinesOfOtherDocumentsOrStrayPaymentsStopBeforeAnyChange)
{
    const struct {
        const char *otherRef;
        std::int32_t strayPaymentLine;
        const char *error;
    } cases[] = {{"R2", 1, "4351"}, {"R1", 99, "4352"}};
    for (const auto &c : cases) {
        db().execute(QStringLiteral("DELETE FROM Invoice; DELETE FROM Payments"));
        addLine(1, QStringLiteral("S"), 100);
        addLine(2, QStringLiteral("S"), 100, 0, QString::fromLatin1(c.otherRef));
        addPayment(1, 30);
        addPayment(c.strayPaymentLine, 20);
        // The recordsets are opened over the whole tables, not through open(), because selecting
        // by document would filter out the very rows that should cause the error.
        dao::Recordset lines = db().openRecordset(QStringLiteral("SELECT * FROM Invoice ORDER BY InvID"));
        dao::Recordset payments = db().openRecordset(QStringLiteral("SELECT * FROM Payments"));
        // All columns of both tables are captured, so any write made before the check stops would
        // show in the comparison.
        const QString before = rows(QStringLiteral("SELECT * FROM Invoice")) + rows(QStringLiteral("SELECT * FROM Payments"));
        messages->clear();
        EXPECT_THROW(accounts::InvoiceChecker(lines, payments, vb::Date{}, QString()), vb::ProgramEnd);
        EXPECT_EQ(rows(QStringLiteral("SELECT * FROM Invoice")) + rows(QStringLiteral("SELECT * FROM Payments")), before);
        // An ASSERT is used because front() on an empty list would be undefined; it ends the test
        // before that call.
        ASSERT_EQ(messages->shown().size(), 1u);
        EXPECT_TRUE(messages->shown().front().prompt.contains(QString::fromLatin1(c.error))) << c.error;
    }
}

// --- Line posting --------------------------------------------------------------------------------

accounts::InvoiceLineArray saleLine(std::int32_t proposed = 0)
{
    // The array is filled by position, counted from 1; other tests reach the same elements through
    // the names in accounts::inv. Account, date and reference match what open() selects, so a
    // posted line falls into the opened document. Positions not set here, such as the batch at 14
    // and the payment amount at 23, keep their initial state.
    accounts::InvoiceLineArray line(accounts::inv::Size);
    line[1] = proposed;
    line[2] = std::int32_t(5);
    line[3] = day(2026, 2, 1);
    line[4] = QStringLiteral("R1");
    line[5] = QStringLiteral("R4010");
    line[7] = QStringLiteral("S");
    line[8] = QStringLiteral("Sale of UK123");
    line[9] = money(100);
    line[10] = money(20);
    line[11] = QStringLiteral("V1");
    line[12] = std::int32_t(0);
    line[17] = std::int32_t(0);
    line[18] = 1.0;
    line[19] = day(2026, 3, 1);
    line[20] = QStringLiteral("N");
    // NP as the payment nominal means that no payment row is written. A test that wants one puts a
    // nominal such as B1200 here and an amount at 23.
    line[21] = QStringLiteral("NP");
    return line;
}

TEST_F(InvoiceTest, LineTakesTheCounterAndTellsWhenItMovedOn)
{
    // The line gets 500 from the counter whatever was proposed. A matching proposal stays silent,
    // 0 brings the message, and 7 would bring it too but for the suppress flag.
    const struct {
        std::int32_t proposed;
        bool suppress;
        bool message;
    } cases[] = {{500, false, false}, {0, false, true}, {7, true, false}};
    for (const auto &c : cases) {
        db().execute(QStringLiteral("DELETE FROM Invoice; UPDATE CONTROL SET CFNextInv = 500"));
        messages->clear();
        Document d = open();
        accounts::InvoiceLineArray line = saleLine(c.proposed);
        std::int32_t given = 0;
        EXPECT_TRUE(accounts::AddNewInvoiceLine(line, d.lines, d.payments, c.suppress, given, nullptr, QString(),
                                                false, QString()));
        // The number comes back twice, through the output argument and in element 1 of the
        // caller's array. The counter then stands at 501 both in CONTROL and in the copy kept in
        // g().
        EXPECT_EQ(given, 500);
        EXPECT_EQ(line[1].toLong(), 500);
        EXPECT_EQ(number(QStringLiteral("SELECT CFNextInv FROM CONTROL")), 501);
        EXPECT_EQ(g().g_lngNextACCHash, 501);
        EXPECT_EQ(messages->prompts(),
                  c.message ? QStringList{QStringLiteral("Another user has saved data - Your Invoice has been updated to #No 500")}
                            : QStringList{});
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT InvID, InvPaidInd, InvVAT FROM Invoice")), QStringLiteral("500 N 20"));
}

// A line alone in its document is written with the indicator the check gives it; the check's
// outcome must be the same whether the line is alone, beside another or paid, and a line posted
// without the check keeps the caller's indicator.
TEST_F(InvoiceTest, PaidIndicatorOfALineAloneBesideOthersOrPaid)
{
    const struct {
        const char *name;
        double net, vat;
        bool besideAnother, paid, noCheck;
        const char *stored; // InvID, InvPaidInd, InvDueDate of every line
    } cases[] = {
        {"alone", 100, 20, false, false, false, "500 N 01/03/2026"},
        {"alone and of no value", 0, 0, false, false, false, "500 F 01/01/1961"},
        {"alone and not checked", 100, 20, false, false, true, "500 X 01/03/2026"},
        {"beside another", 100, 20, true, false, false, "400 N 01/03/2026|500 N 01/03/2026"},
        {"alone and paid in full", 100, 20, false, true, false, "500 F 01/01/1961"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        db().execute(QStringLiteral("DELETE FROM Invoice; DELETE FROM Payments; UPDATE CONTROL SET CFNextInv = 500"));
        if (c.besideAnother)
            addLine(400, QStringLiteral("S"), 30);
        Document d = open();
        accounts::InvoiceLineArray line = saleLine(500);
        line[accounts::inv::InvNet] = money(c.net);
        line[accounts::inv::InvVAT] = money(c.vat);
        // X is not an indicator the check gives in these tests, so finding it stored proves that
        // the check was skipped, and finding anything else proves that it ran.
        line[accounts::inv::InvPaidInd] = QStringLiteral("X");
        // The amount is net plus VAT, 100 + 20 = 120, so the line is settled exactly and must
        // become F.
        if (c.paid) {
            line[accounts::inv::PayNom] = QStringLiteral("B1200");
            line[accounts::inv::PayDate] = day(2026, 2, 1);
            line[accounts::inv::PayAmnt] = money(c.net + c.vat);
            line[accounts::inv::PayRef] = QStringLiteral("CHQ");
            line[accounts::inv::PayBRec] = std::int32_t(0);
        }
        std::int32_t given = 0;
        accounts::AddNewInvoiceLine(line, d.lines, d.payments, true, given, nullptr, QString(), c.noCheck, QString());
        EXPECT_EQ(rows(QStringLiteral("SELECT InvID, InvPaidInd, InvDueDate FROM Invoice ORDER BY InvID")),
                  QString::fromLatin1(c.stored));
        // The open recordset must show the same indicator as the table. The expected one is the
        // second word from the end: "500 N 01/03/2026" gives N, and with two rows it is still that
        // of the last line.
        d.lines.moveLast();
        EXPECT_EQ(d.lines[QStringLiteral("InvPaidInd")].toString(), QString::fromLatin1(c.stored).section(QLatin1Char(' '), -2, -2));
    }
}

// With a control recordset open in g(), the new counter must be visible in that recordset as well
// as in the table. A change made in the table alone would leave the program reading the old number
// 500.
TEST_F(InvoiceTest, CounterMovesOnInTheProgramsControlRowWhenOneIsOpen)
{
    db().execute(QStringLiteral("DELETE FROM Invoice; UPDATE CONTROL SET CFNextInv = 500"));
    // Opened after the counter is set, so that the recordset starts out holding 500.
    g().g_rsControl = std::make_shared<dao::Recordset>(db().openRecordset(QStringLiteral("SELECT * FROM CONTROL")));
    Document d = open();
    accounts::InvoiceLineArray line = saleLine(500);
    std::int32_t given = 0;
    EXPECT_TRUE(accounts::AddNewInvoiceLine(line, d.lines, d.payments, true, given, nullptr, QString(), false, QString()));
    EXPECT_EQ(given, 500);
    EXPECT_EQ(g().g_rsControl->value(QStringLiteral("CFNextInv")).toLong(), 501);
    EXPECT_EQ(number(QStringLiteral("SELECT CFNextInv FROM CONTROL")), 501);
    EXPECT_EQ(g().g_lngNextACCHash, 501);
    // The recordset is released here so that g() does not keep a control row open after the test.
    g().g_rsControl.reset();
}

TEST_F(InvoiceTest, LineRowsFollowRateCutsAndPaymentNominal)
{
    // With rate VX the VAT of 20 is not stored as VAT: InvVAT becomes 0 and the 20 goes into the
    // batch field. In the second case the batch is cut to 15 characters and the description to 50.
    // A payment is written for B1200 but not for an empty nominal or for NP, even with blanks
    // around it.
    const struct {
        const char *rate, *batch, *payNom, *desc;
        const char *invoice, *payments;
    } cases[] = {
        {"VX", "", "B1200", "short", "0 20 short", "500 120"},
        {"V1", "BATCH-NUMBER-1234567", " NP ", "A description far longer than the fifty characters allowed",
         "20 BATCH-NUMBER-12 A description far longer than the fifty characters", ""},
        {"V1", "", "", "x", "20  x", ""},
    };
    for (const auto &c : cases) {
        db().execute(QStringLiteral("DELETE FROM Invoice; DELETE FROM Payments; UPDATE CONTROL SET CFNextInv = 500"));
        Document d = open();
        accounts::InvoiceLineArray line = saleLine(500);
        line[11] = QString::fromLatin1(c.rate);
        line[14] = QString::fromLatin1(c.batch);
        line[8] = QString::fromLatin1(c.desc);
        line[21] = QString::fromLatin1(c.payNom);
        // The amount is set in every case, so where no payment row appears the nominal is the
        // reason.
        line[23] = money(120);
        std::int32_t given = 0;
        accounts::AddNewInvoiceLine(line, d.lines, d.payments, true, given, nullptr, QString(), false, QString());
        EXPECT_EQ(rows(QStringLiteral("SELECT InvVAT, InvBatchNo, InvDesc FROM Invoice")), QString::fromLatin1(c.invoice));
        EXPECT_EQ(rows(QStringLiteral("SELECT PayInvID, PayAmnt FROM Payments")), QString::fromLatin1(c.payments));
    }
}

TEST_F(InvoiceTest, RefusedLinesWriteNothingAndEndTheProgram)
{
    // Type Q is refused with a claim of 0. VX is refused when a batch is given, as the VAT would
    // need that same field. The third line is good in itself but comes with a payments recordset
    // that was never opened.
    const struct {
        const char *type, *rate, *batch;
        std::int32_t claim;
        bool withPayments;
        const char *shown;
    } cases[] = {
        {"Q", "V1", "", 0, true, "Error: 10021"},
        {"S", "VX", "B7", 0, true, "Error: 8002"},
        {"S", "V1", "", 0, false, "Error: 8001"},
    };
    for (const auto &c : cases) {
        messages->clear();
        Document d = open();
        dao::Recordset none;
        accounts::InvoiceLineArray line = saleLine(500);
        line[7] = QString::fromLatin1(c.type);
        line[11] = QString::fromLatin1(c.rate);
        line[14] = QString::fromLatin1(c.batch);
        line[17] = c.claim;
        std::int32_t given = 0;
        EXPECT_THROW(accounts::AddNewInvoiceLine(line, d.lines, c.withPayments ? d.payments : none, true, given, nullptr,
                                                 QString(), false, QString()),
                     vb::ProgramEnd);
        // A refusal must come before both writes: no line is stored and the counter still stands
        // at 500, so no invoice number is used up.
        EXPECT_EQ(number(QStringLiteral("SELECT Count(*) FROM Invoice")), 0) << c.shown;
        EXPECT_EQ(number(QStringLiteral("SELECT CFNextInv FROM CONTROL")), 500);
        ASSERT_EQ(messages->shown().size(), 1u);
        EXPECT_TRUE(messages->shown().front().prompt.startsWith(QString::fromLatin1(c.shown)))
            << messages->shown().front().prompt.toStdString();
    }
    // A claim below 0 lets a "Q" line through.
    Document d = open(QStringLiteral("R1"), QStringLiteral("Q"));
    accounts::InvoiceLineArray line = saleLine(500);
    line[7] = QStringLiteral("Q");
    line[17] = std::int32_t(-1);
    std::int32_t given = 0;
    EXPECT_TRUE(accounts::AddNewInvoiceLine(line, d.lines, d.payments, true, given, nullptr, QString(), false, QString()));
}

// The first line posts without error and the second is refused, yet neither may remain. The
// exception leaves the block before commit(), so the caller's transaction is rolled back and takes
// the good line and the counter's step with it.
TEST_F(InvoiceTest, PostingErrorInsideACallersTransactionLeavesTheDatasetAsItWas)
{
    const QString before = rows(QStringLiteral("SELECT * FROM Invoice")) + rows(QStringLiteral("SELECT CFNextInv FROM CONTROL"));
    try {
        // Declared before the document, so on unwinding the recordsets are destroyed first and the
        // transaction last.
        dao::Transaction caller(db());
        Document d = open();
        accounts::InvoiceLineArray good = saleLine(500);
        std::int32_t given = 0;
        accounts::AddNewInvoiceLine(good, d.lines, d.payments, true, given, nullptr, QString(), false, QString());
        accounts::InvoiceLineArray bad = saleLine(501);
        bad[7] = QStringLiteral("Q");
        accounts::AddNewInvoiceLine(bad, d.lines, d.payments, true, given, nullptr, QString(), false, QString());
        caller.commit();
        // Reached only if the Q line was accepted, in which case the commit has already gone
        // through.
        ADD_FAILURE();
    } catch (const vb::ProgramEnd &) {
    }
    EXPECT_EQ(db().transactionDepth(), 0);
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM Invoice")) + rows(QStringLiteral("SELECT CFNextInv FROM CONTROL")), before);
}

TEST_F(InvoiceTest, AnalysisRowIsAddedAmendedOrDeleted)
{
    // Five zeros add a row of zeros when there is none but delete a row that exists. Other values
    // overwrite the existing row, so its 9 becomes 1.5.
    const struct {
        std::vector<double> values;
        const char *before, *after;
    } cases[] = {
        {{0, 0, 0, 0, 0}, "", "500 0 0 0 0 0"},
        {{0, 0, 0, 0, 0}, "1", ""},
        {{1.5, 2, 0, 0, 0.5}, "1", "500 1.5 2 0 0 0.5"},
    };
    for (const auto &c : cases) {
        db().execute(QStringLiteral("DELETE FROM InvoiceAn"));
        if (*c.before)
            db().execute(QStringLiteral("INSERT INTO InvoiceAn (IAInvID, IACur1) VALUES (500, 9)"));
        accounts::InvoiceAnalysisArray values(5);
        // The analysis array counts from 1 while the vector counts from 0. Elements 1 to 4 end up
        // in IACur1 to IACur4 and element 5 in IASng1.
        for (int i = 0; i < 5; ++i)
            values[i + 1] = c.values[static_cast<size_t>(i)];
        EXPECT_TRUE(accounts::AOAIAL(500, values));
        EXPECT_EQ(rows(QStringLiteral("SELECT IAInvID, IACur1, IACur2, IACur3, IACur4, IASng1 FROM InvoiceAn")),
                  QString::fromLatin1(c.after));
    }
}

TEST_F(InvoiceTest, StockItemLinesGetProfitRecordsByTypeAndQuantity)
{
    addItem(70, QStringLiteral("ZM"));
    addItem(80, QStringLiteral("ZR"));
    giveLocations(QStringLiteral("ZM"), 1);
    giveLocations(QStringLiteral("ZR"), 1);
    // Ties each stock type to the nominal its cases use: E5220 to ZM and R4020 to ZR.
    db().execute(QStringLiteral("INSERT INTO NominalCodes (NomType, NomNo, NomStkType) VALUES ('E', 5220, 'ZM'), "
                                "('R', 4020, 'ZR')"));
    // For E5220 on ZM, a purchase of 5 and a sale of 0 leave no profit record, while a purchase of
    // -2 or a sale of 3 does. For R4020 on ZR both the purchase and the sale of 0 leave one. The
    // purchase of 5 puts its nominal in UseAssetNom; the other records put theirs in UseNegAsset.
    const struct {
        const char *nominal, *type;
        std::int32_t item;
        double qty;
        const char *profit;
    } cases[] = {
        {"E5220", "P", 70, 5, ""},
        {"E5220", "P", 70, -2, "P ZM 70 -2 5220  E5220"},
        {"E5220", "S", 70, 0, ""},
        {"E5220", "S", 70, 3, "S ZM 70 3 5220  E5220"},
        {"R4020", "P", 80, 5, "P ZR 80 5 5220 R4020 "},
        {"R4020", "S", 80, 0, "S ZR 80 0 5220  R4020"},
    };
    for (const auto &c : cases) {
        db().execute(QStringLiteral("DELETE FROM Usage; DELETE FROM Invoice"));
        Document d = open();
        // The counter is not reset between rounds, so from the second round on the line gets a
        // higher number than the proposed 500. The suppressed message and the absence of the line
        // number from the expected rows keep this from mattering.
        accounts::InvoiceLineArray line = saleLine(500);
        line[5] = QString::fromLatin1(c.nominal);
        line[7] = QString::fromLatin1(c.type);
        line[12] = c.item;
        line[18] = c.qty;
        std::int32_t given = 0;
        accounts::AddNewInvoiceLine(line, d.lines, d.payments, true, given, nullptr, QString(), false, QString());
        // The two trading columns are joined, so the comparison holds whichever of them was
        // filled.
        EXPECT_EQ(rows(QStringLiteral("SELECT UseSubType, UseDSIDType, UseDSID, UseQtyPerDay, UseTradNom || UseNegTrad, "
                                      "UseAssetNom, UseNegAsset FROM Usage WHERE UseType = 'P'")),
                  QString::fromLatin1(c.profit))
            << c.nominal << c.type << c.qty;
    }
}

TEST_F(InvoiceTest, AssetLineOfThisYearRecalculatesDepreciationAndWarns)
{
    db().execute(QStringLiteral("INSERT INTO NominalCodes (NomType, NomNo, NomDepType, NomDepRate) VALUES "
                                "('A', 120, 'SL', 4), ('E', 6000, '', 0); "
                                "UPDATE CONTROL SET CFDepMonthly = -1, CFDepNom = 'E6000'"));
    db().execute(QStringLiteral("INSERT INTO Invoice (InvID, InvDate, InvNom, InvType, InvNet, InvQty) "
                                "VALUES (1, '2025-01-05', 'A120', 'P', ?, 1)"),
                 {money(9000)});
    g().g_blnAutoDepreciate = true;
    // The two lines differ only in date, so the date alone decides whether the warning appears.
    // The purchase of 9000 stored above gives the asset nominal an earlier balance.
    const struct {
        vb::Date date;
        bool recalculated;
    } cases[] = {{day(2025, 6, 1), false}, {day(2026, 2, 1), true}};
    for (const auto &c : cases) {
        messages->clear();
        Document d = open(QStringLiteral("R1"), QStringLiteral("P"));
        accounts::InvoiceLineArray line = saleLine(0);
        line[3] = c.date;
        line[5] = QStringLiteral("A120");
        line[7] = QStringLiteral("P");
        std::int32_t given = 0;
        accounts::AddNewInvoiceLine(line, d.lines, d.payments, true, given, nullptr, QString(), true, QString());
        // The prompts are filtered by the start of the warning, so other messages shown while
        // posting do not disturb the result.
        const bool warned = !messages->prompts().filter(QStringLiteral("WARNING - Zarvo can no longer")).isEmpty();
        EXPECT_EQ(warned, c.recalculated);
    }
}

// --- Profit records ---------------------------------------------------------------------------------

class ProfitTest : public InvoiceTest {
protected:
    void SetUp() override
    {
        InvoiceTest::SetUp();
        // S300 for stock type F1 is the nominal that addStockLine() and lineOf() use by default.
        db().execute(QStringLiteral("INSERT INTO NominalCodes (NomType, NomNo, NomStkType) VALUES ('S', 300, 'F1')"));
    }
    // LSDamID links a field to the one it was divided from; 0 means that it has no ancestor.
    static void addField(std::int32_t id, double area, std::int32_t dam = 0)
    {
        db().execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSIACSArea, LSDamID) "
                                    "VALUES (?, 'F1', ?, ?, ?)"),
                     {id, QStringLiteral("FIELD %1").arg(id), area, dam});
    }
    static void addStockLine(std::int32_t id, std::int32_t stock, const QString &type, vb::Date date, double net,
                             const QString &nominal = QStringLiteral("S300"))
    {
        db().execute(QStringLiteral("INSERT INTO Invoice (InvID, InvStkID, InvType, InvDate, InvNet, InvNom, InvQty) "
                                    "VALUES (?, ?, ?, ?, ?, ?, 1)"),
                     {id, stock, type, date, money(net), nominal});
    }
    // Builds in memory the line that addStockLine() stores, so both must be given the same number,
    // stock and type. The net amount is not set here, which means that the values the tests expect
    // can come only from the stored row.
    static accounts::InvoiceLineArray lineOf(std::int32_t id, std::int32_t stock, const QString &type, vb::Date date,
                                             const QString &nominal = QStringLiteral("S300"))
    {
        accounts::InvoiceLineArray line(accounts::inv::Size);
        line[1] = id;
        line[3] = date;
        line[5] = nominal;
        line[7] = type;
        line[12] = stock;
        line[13] = QString();
        line[18] = 1.0;
        return line;
    }
    // Expects a single profit record for the stock, as the query has no order and one figure is
    // returned.
    static double profitValue(std::int32_t stock)
    {
        return number(QStringLiteral("SELECT UseValue FROM Usage WHERE UseType = 'P' AND UseLSID = ?"), {stock});
    }
};

TEST_F(ProfitTest, FieldSaleSharesTheAncestorsCostByArea)
{
    // The value is cost minus sale, so a gain is negative. Selling 4 of 10 takes 400 of the 1000
    // paid for the ancestor: 400 - 700 = -300. An ancestor of area 0 gives no share, hence -700.
    // With 4 sold out of 3 the share stops at the full cost: 1000 - 700 = 300.
    const struct {
        double ancestorArea, soldArea;
        double value;
    } cases[] = {{10, 4, -300}, {0, 4, -700}, {3, 4, 300}};
    for (const auto &c : cases) {
        db().execute(QStringLiteral("DELETE FROM Livestock; DELETE FROM Invoice; DELETE FROM Usage"));
        addField(1, c.ancestorArea);
        addField(2, c.soldArea, 1);
        addStockLine(10, 1, QStringLiteral("P"), day(2026, 1, 10), 1000);
        addStockLine(11, 2, QStringLiteral("S"), day(2026, 2, 1), 700);
        accounts::AAPRofitRec(0, lineOf(11, 2, QStringLiteral("S"), day(2026, 2, 1)), QStringLiteral("F1"),
                              QStringLiteral("R4010"), true);
        EXPECT_EQ(profitValue(2), c.value) << c.ancestorArea;
        // UseLSSize holds the number of the invoice line, here 11, and not a size. The other
        // profit tests rely on this to tie a record to its sale.
        EXPECT_EQ(rows(QStringLiteral("SELECT UseLSIDType, UseLSID, UseSubType, UseLSSize, UseNegAsset, UseNegTrad "
                                      "FROM Usage")),
                  QStringLiteral("F1 2 S 11 S300 R4010"));
    }
}

// Here the sale's profit record exists before the purchase is handled. The purchase must add no
// record of its own but revalue that of the following sale: 600 - 900 = -300.
TEST_F(ProfitTest, AnimalPurchaseValuesTheNextSaleThroughTheMovements)
{
    db().execute(QStringLiteral("INSERT INTO NominalCodes (NomType, NomNo, NomStkType) VALUES ('S', 400, 'B2')"));
    db().execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag) VALUES (3, 'B2', 'UK3')"));
    addStockLine(21, 3, QStringLiteral("S"), day(2026, 5, 1), 900, QStringLiteral("S400"));
    addStockLine(20, 3, QStringLiteral("P"), day(2026, 1, 1), 600, QStringLiteral("S400"));
    // The movements carry the invoice lines in MoveInvID, which is how the purchase on 1 January
    // is followed to the sale on 1 May.
    db().execute(QStringLiteral("INSERT INTO Movements (MoveLSID, MoveDate, MoveType, MoveInvID) VALUES "
                                "(3, '2026-01-01', 'M', 20), (3, '2026-05-01', 'M', 21)"));
    // The 21 in UseLSSize points to the sale line. The value starts at 0, so -300 can only come
    // from the call.
    db().execute(QStringLiteral("INSERT INTO Usage (UseLSID, UseType, UseLSSize, UseValue) VALUES (3, 'P', 21, 0)"));
    accounts::AAPRofitRec(0, lineOf(20, 3, QStringLiteral("P"), day(2026, 1, 1), QStringLiteral("S400")),
                          QStringLiteral("B2"), QStringLiteral("R4010"), true);
    EXPECT_EQ(number(QStringLiteral("SELECT Count(*) FROM Usage")), 1);
    EXPECT_EQ(profitValue(3), -300);
}

TEST_F(ProfitTest, OwnErrorsNameTheRoutine)
{
    addField(2, 4);
    addStockLine(11, 2, QStringLiteral("S"), day(2026, 2, 1), 700);
    // Stock number 0 is refused by AAPRofitRec itself. The last case also calls AAPRofitRec, but
    // for a field with a sale and neither a purchase nor an ancestor; the error arises in
    // ULSProfit and must keep that name as its source on the way out.
    const struct {
        std::function<void()> call;
        long number;
        const char *source;
    } cases[] = {
        {[] { accounts::AAPRofitRec(0, lineOf(11, 0, QStringLiteral("S"), day(2026, 2, 1)), QStringLiteral("F1"),
                                    QStringLiteral("R4010"), true); },
         44301, "AAPRofitRec"},
        {[] { accounts::ULSProfit(0, 0, true); }, 22423, "ULSProfit"},
        {[] { accounts::AAPRofitRec(0, lineOf(11, 2, QStringLiteral("S"), day(2026, 2, 1)), QStringLiteral("F1"),
                                    QStringLiteral("R4010"), true); },
         22424, "ULSProfit"},
    };
    for (const auto &c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.number;
        } catch (const vb::VbError &e) {
            EXPECT_EQ(e.number(), c.number);
            EXPECT_EQ(e.source(), QString::fromLatin1(c.source));
        }
    }
}

// Both calls amend record 40 and differ only in the date of the line passed in, while the stored
// line stays in 2025. That date therefore decides: for 2025 the nominal and cost centre fields
// stay as they were, for 2026 they are replaced.
TEST_F(ProfitTest, AmendingAClosedYearsRecordKeepsItsNominals)
{
    addField(2, 4);
    addStockLine(11, 2, QStringLiteral("S"), day(2025, 6, 1), 700);
    db().execute(QStringLiteral("INSERT INTO Usage (UseID, UseLSID, UseType, UseSubType, UseLSSize, UseNegTrad, UseNegCC) "
                                "VALUES (40, 2, 'P', 'S', 11, 'R1', 'CC1')"));
    accounts::AAPRofitRec(40, lineOf(11, 2, QStringLiteral("S"), day(2025, 6, 1)), QStringLiteral("Z"),
                          QStringLiteral("E9"), false, QStringLiteral("CC2"));
    EXPECT_EQ(rows(QStringLiteral("SELECT UseNegTrad, UseNegCC, UseTradNom, UseCCNo FROM Usage")), QStringLiteral("R1 CC1  "));
    accounts::AAPRofitRec(40, lineOf(11, 2, QStringLiteral("S"), day(2026, 6, 1)), QStringLiteral("Z"),
                          QStringLiteral("E9"), false, QStringLiteral("CC2"));
    // E9 goes to UseTradNom and CC2 to UseCCNo, and the former R1 and CC1 on the opposite side are
    // cleared, so the record does not carry both sides at once.
    EXPECT_EQ(rows(QStringLiteral("SELECT UseNegTrad, UseNegCC, UseTradNom, UseCCNo FROM Usage")), QStringLiteral("  E9 CC2"));
}

} // namespace

} // namespace invoice_posting_tests
