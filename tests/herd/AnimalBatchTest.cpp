/*
 * Drives herd::AddAniPurchOrSale through exits of one animal and checks what it leaves in the
 * database, in the invoice posting and in the global flag g_blnStatsUp. The fixture installs a
 * recording posting, opens the nominal code the line is booked to and puts animal 101 on the farm;
 * a test then adjusts a ready-made batch and call. Refused calls run inside a transaction that the
 * test itself rolls back. The last test swaps the recorder for the default posting and reads the
 * stored Invoice row.
 */
#include "AnimalBatchFixture.h"
#include "accounts/InvoiceLines.h"
#include "dao/Recordset.h"
#include "dao/Value.h"

#include <functional>

// Everything of this file, apart from the other test sources compiled with it.
namespace animal_batch_tests {

namespace {

using herdtest::day;
using herdtest::RecordingInvoicePosting;

// The entry made in SetUp is dated 2019, so a movement dated D is the one the test has made; the
// queries below find it by that date alone.
const vb::Date D{44265}; // 10 March 2021

class AnimalBatchTest : public herdtest::FeedDataset {
public:
    static constexpr std::int32_t kBuyer = 10, kHolding = 1, kSheepHolding = 1;
    void SetUp() override
    {
        FeedDataset::SetUp();
        posting = std::make_shared<RecordingInvoicePosting>();
        herd::installInvoicePosting(posting);
        db().execute(QStringLiteral("INSERT INTO NominalCodes (NomType, NomNo, NomStkType) VALUES ('A', 12, 'B1')"));
        // The posted line takes its nominal code from this recordset: type A and number 12 come
        // back joined as A12 in element 5.
        g().g_rsCurrentNominal = std::make_shared<dao::Recordset>(db().openRecordset(
            QStringLiteral("SELECT * FROM NominalCodes WHERE NomType = 'A' AND NomNo = 12"), dao::RecordsetType::Snapshot));
        animal(101, QStringLiteral("B1"), day(2018, 1, 1), QStringLiteral("F"), QString(), QStringLiteral("IE0001"));
        move(101, day(2019, 1, 1), QStringLiteral("M"), QString(), kHolding, invoice(QStringLiteral("P"), 12));
        g().g_blnStatsUp = false;
    }
    void TearDown() override
    {
        // A null posting brings back the default one, in which the accounts write the line, so the
        // recorder does not stay installed for the next test.
        herd::installInvoicePosting(nullptr);
        // The snapshot was opened on the dataset's database, so it is let go before the base tears
        // that down.
        g().g_rsCurrentNominal.reset();
        FeedDataset::TearDown();
    }
    // The import's exit of animal 101.
    static herd::AnimalBatchArray exitBatch(const vb::Variant &kind, int elements = 26)
    {
        // Indexed as (element, animal), both from 1. Elements 3 and 4 are the live and dead weight
        // given as text, 5 is the price, 6 becomes the batch number of the weight rows and 9 is
        // the invoice line number.
        herd::AnimalBatchArray batch(elements, 1);
        batch.at(1, 1) = 101;
        batch.at(2, 1) = kind;
        batch.at(3, 1) = QStringLiteral("550");
        batch.at(4, 1) = QStringLiteral("300");
        batch.at(5, 1) = 800;
        batch.at(6, 1) = QStringLiteral("R3");
        batch.at(9, 1) = 500;
        batch.at(11, 1) = QStringLiteral("IE0001");
        return batch;
    }
    herd::AnimalBatchCall importCall() const
    {
        herd::AnimalBatchCall call;
        call.invNAID = call.sorDestNAID = kBuyer;
        call.holdingNAID = kHolding;
        call.invDate = call.moveDate = D;
        call.invRef = QStringLiteral("17");
        call.vatRate = QStringLiteral("VO");
        call.vatClaim = -2;
        call.invType = QStringLiteral("D");
        call.quiet = call.profitRec = call.noRecalc = call.noRecordingsUpdate = true;
        return call;
    }
    long count(const char *table)
    {
        return db().scalar(QStringLiteral("SELECT Count(*) FROM %1").arg(QString::fromLatin1(table))).toLong();
    }
    std::shared_ptr<RecordingInvoicePosting> posting;
};

TEST_F(AnimalBatchTest, ExitPostsTheLineTheMovementAndTheSaleWeights)
{
    // Y and X have their own wording and pass into MoveSubType unchanged. Q is neither, and comes
    // out as a plain Exit with subtype A.
    const struct {
        const char *kind, *description, *subType;
    } cases[] = {{"Y", "Sale of IE0001", "Y"}, {"X", "Cull of IE0001", "X"}, {"Q", "Exit of IE0001", "A"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        // Removes the exit and weights of the case before but keeps the entry of 2019, so each
        // exit starts from the same animal on the farm.
        db().execute(QStringLiteral("DELETE FROM Usage; DELETE FROM Movements WHERE MoveDate = ?"), {D});
        posting->lines.clear();
        g().g_blnStatsUp = false;
        EXPECT_EQ(herd::AddAniPurchOrSale(exitBatch(QString::fromLatin1(c.kind)), 1, QStringLiteral("S"), importCall()), 0);
        ASSERT_EQ(posting->lines.size(), 1u);
        const vey::ValueArray &line = posting->lines[0];
        // Number 500 goes from element 9 of the batch to element 1 of the line; the recorder hands
        // it back as the new number, and it ends in MoveInvID.
        EXPECT_EQ(line[1].toLong(), 500);
        EXPECT_EQ(line[5].toString(), QStringLiteral("A12"));
        EXPECT_EQ(line[8].toString(), QString::fromLatin1(c.description));
        EXPECT_EQ(line[9].toDouble(), 800);
        EXPECT_EQ(line[12].toLong(), 101);
        EXPECT_EQ(line[17].toLong(), -2);
        EXPECT_EQ(line[18].toLong(), 1);
        EXPECT_TRUE(line[19].isEmpty()) << "a zero due date is not written";
        EXPECT_FALSE(posting->analyses[0].has_value());
        const vb::Variant moveId = db().scalar(QStringLiteral("SELECT MoveID FROM Movements WHERE MoveDate = ?"), {D});
        ASSERT_FALSE(moveId.isNull());
        EXPECT_EQ(moveText(moveId.toLong(), QStringLiteral("MoveType")), QStringLiteral("M"));
        EXPECT_EQ(moveText(moveId.toLong(), QStringLiteral("MoveSubType")), QString::fromLatin1(c.subType));
        EXPECT_EQ(moveField(moveId.toLong(), QStringLiteral("MoveInvID")).toLong(), 500);
        EXPECT_EQ(moveField(moveId.toLong(), QStringLiteral("MoveDestination")).toLong(), kBuyer);
        dao::Recordset weights = db().openRecordset(
            QStringLiteral("SELECT UseDesc, UseQtyPerDay, UseDSID, UseBatchNo, UseLSIDType FROM Usage ORDER BY UseDesc"),
            dao::RecordsetType::Snapshot);
        // One row for each weight, sorted by description, so the dead weight of 300 comes before
        // the live weight of 550.
        ASSERT_EQ(weights.recordCount(), 2);
        EXPECT_EQ(weights.value(0).toString(), QStringLiteral("Sale DWt"));
        EXPECT_EQ(weights.value(1).toDouble(), 300);
        weights.moveNext();
        EXPECT_EQ(weights.value(0).toString(), QStringLiteral("Sale LWt"));
        EXPECT_EQ(weights.value(1).toDouble(), 550);
        EXPECT_EQ(weights.value(2).toLong(), 3); // the built-in weighing item
        EXPECT_EQ(weights.value(3).toString(), QStringLiteral("R3"));
        EXPECT_EQ(weights.value(4).toString(), QStringLiteral("B1"));
        EXPECT_TRUE(posting->profitRecords.isEmpty()) << "invoice type D writes no profit record";
        EXPECT_TRUE(g().g_blnStatsUp);
    }
}

TEST_F(AnimalBatchTest, RefusedCallsWriteNothingBeyondWhatTheyReport)
{
    // Animal 600 is of the diary type S2, for which mode L is refused.
    db().execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSSex) VALUES (600, 'S2', '#600', 'F')"));
    const struct {
        const char *name;
        QString mode;
        std::function<void(herd::AnimalBatchArray &, herd::AnimalBatchCall &, AnimalBatchTest &)> arrange;
        long number;
        // Tells how far the call got: 0 when it was refused before the posting, 1 when the line
        // had already been handed over. The recorder keeps a line even when accept is false.
        std::size_t linesPosted;
    } cases[] = {
        {"lower-case mode", QStringLiteral("p"), [](auto &, auto &, auto &) {}, 33421, 0},
        {"empty mode", QString(), [](auto &, auto &, auto &) {}, 33421, 0},
        {"loss of a diary type", QStringLiteral("L"), [](auto &b, auto &, auto &) { b.at(1, 1) = 600; }, 324443, 0},
        {"element 24 a Boolean", QStringLiteral("S"), [](auto &b, auto &, auto &) { b.at(24, 1) = true; }, 51561, 1},
        {"no destination", QStringLiteral("S"), [](auto &, auto &c, auto &) { c.sorDestNAID = 0; }, 50555, 1},
        {"line refused", QStringLiteral("S"), [](auto &, auto &, auto &t) { t.posting->accept = false; }, 50559, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        posting->lines.clear();
        posting->accept = true;
        herd::AnimalBatchArray batch = exitBatch(QStringLiteral("Y"));
        herd::AnimalBatchCall call = importCall();
        c.arrange(batch, call, *this);
        const long movesBefore = count("Movements");
        // The import's way: one transaction around the call, rolled back on failure.
        db().beginTrans();
        try {
            herd::AddAniPurchOrSale(batch, 1, c.mode, call);
            // Does not leave the test, so the rollback below still runs.
            ADD_FAILURE() << "no error";
        } catch (const vb::VbError &e) {
            EXPECT_EQ(e.number(), c.number);
        }
        db().rollback();
        EXPECT_EQ(posting->lines.size(), c.linesPosted);
        EXPECT_EQ(count("Movements"), movesBefore);
        EXPECT_EQ(count("Usage"), 0);
        // The flag is a global in memory that no rollback lowers, so it must not have been raised
        // before the error.
        EXPECT_FALSE(g().g_blnStatsUp);
    }
}

TEST_F(AnimalBatchTest, LossOfAnUntaggedAnimalHasNoInvoiceLine)
{
    herd::AnimalBatchArray batch = exitBatch(QStringLiteral("Y"), 24);
    batch.at(4, 1) = QStringLiteral("heavy"); // letters: no dead weight
    EXPECT_EQ(herd::AddAniPurchOrSale(batch, 1, QStringLiteral("L"), importCall()), 0);
    EXPECT_TRUE(posting->lines.empty());
    const vb::Variant moveId = db().scalar(QStringLiteral("SELECT MoveID FROM Movements WHERE MoveDate = ?"), {D});
    ASSERT_FALSE(moveId.isNull());
    EXPECT_EQ(moveText(moveId.toLong(), QStringLiteral("MoveType")), QStringLiteral("N"));
    EXPECT_EQ(moveText(moveId.toLong(), QStringLiteral("MoveSubType")), QStringLiteral("S"));
    // With no line posted there is no invoice number to store, and the field is Null, not 0.
    EXPECT_TRUE(moveField(moveId.toLong(), QStringLiteral("MoveInvID")).isNull());
    // The one row is the live weight of 550; the text in element 4 gives no second one.
    EXPECT_EQ(count("Usage"), 1);
}

TEST_F(AnimalBatchTest, TheAccountsPostTheExitsLineByDefault)
{
    herd::installInvoicePosting(nullptr);
    // Matches the 500 that the batch carries in element 9, the number under which the line is
    // looked up below.
    db().execute(QStringLiteral("UPDATE CONTROL SET CFNextInv = 500"));
    // The import's empty document.
    dao::Recordset display, lines, payments;
    accounts::GetInvoiceLines(display, lines, payments, 0, QStringLiteral("02/01/61"), QStringLiteral("XXX"),
                              QStringLiteral("S"));
    herd::AnimalBatchCall call = importCall();
    call.invoices = &lines;
    call.payments = &payments;
    herd::AddAniPurchOrSale(exitBatch(QStringLiteral("Y")), 1, QStringLiteral("S"), call);
    dao::Recordset line = db().openRecordset(
        QStringLiteral("SELECT InvDesc, InvQty, InvNom, InvNet, InvVatClaim, InvPaidInd FROM Invoice WHERE InvID = 500"),
        dao::RecordsetType::Snapshot);
    ASSERT_FALSE(line.eof());
    EXPECT_EQ(line.value(0).toString(), QStringLiteral("Sale of IE0001"));
    EXPECT_EQ(line.value(1).toLong(), 1);
    EXPECT_EQ(line.value(2).toString(), QStringLiteral("A12"));
    // InvNet is held in the stored currency form and has to be converted before it can be compared
    // with 800.
    EXPECT_EQ(dao::currencyFromStored(line.value(3)).toDouble(), 800.0);
    EXPECT_EQ(line.value(4).toLong(), -2);
    EXPECT_EQ(line.value(5).toString(), QStringLiteral("N"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Count(*) FROM Movements WHERE MoveInvID = 500 AND MoveSubType = 'Y'")).toLong(),
              1);
}

} // namespace

} // namespace animal_batch_tests
