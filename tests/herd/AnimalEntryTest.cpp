/*
 * Exercises herd::AddAniPurchOrSale for animals that come onto the farm, by birth or purchase in
 * mode P and by appearance in mode A. A ready-made batch and call describe one entry; a test
 * changes a few elements, runs the call and reads back the Livestock, Movements, GroupMove and
 * Usage rows, along with the lines caught by the recording posting. Several tests are tables whose
 * cases run in a transaction that is rolled back, so new animal numbers start from 1000 again.
 * Global settings lie outside those transactions and have to be put back by hand.
 */
#include "AnimalBatchFixture.h"
#include "accounts/InvoiceLines.h"
#include "dao/Recordset.h"
#include "herd/MovementChain.h"
#include "herd/HerdNeighbours.h"
#include "herd/UsageRules.h"
#include "vb/Conversions.h"
#include "veyanimals/HerdHelpers.h"

#include <QRegularExpression>
#include <functional>
#include <tuple>

// Everything of this file, apart from the other test sources compiled with it.
namespace animal_entry_tests {

namespace {

using herdtest::day;
using herdtest::RecordingInvoicePosting;

// Serves as birth, entry and invoice date alike in the default entry; tests that must tell these
// apart override elements 13 and 35 or the dates of the call.
const vb::Date D{44265}; // 10 March 2021

// Entries as the import makes them: mode "P" with a batch of one animal of 45 elements.
class AnimalEntryTest : public herdtest::FeedDataset {
public:
    // The party named decides the wording of the line: kHome gives a birth and kMarket a purchase.
    // An animal bought back after a cull reads as a purchase even with kHome.
    static constexpr std::int32_t kHome = 1, kMarket = 10;
    void SetUp() override
    {
        FeedDataset::SetUp();
        posting = std::make_shared<RecordingInvoicePosting>();
        herd::installInvoicePosting(posting);
        g().g_lngHomeNAID = kHome;
        // Both counters are fixed so that tests can name the numbers: the first animal made gets
        // 1000, and a parent made on the way takes its number before the animal itself.
        db().execute(QStringLiteral("UPDATE CONTROL SET CFNextInv = 500, CFNextStockID = 1000"));
        db().execute(QStringLiteral("INSERT INTO StockTypes (STType, STName, STBNoFlag) VALUES ('S3', 'Store lambs', -1)"));
        // SexDesc supplies the word for head counts: Ewe becomes Ewes in "Birth of 5 TX Ewes".
        db().execute(QStringLiteral("INSERT INTO Sex (Sex, SexAT, SexReal, SexDesc) VALUES ('E', 'S', 'F', 'Ewe')"));
        // Type A and number 110 come back joined as A110 in element 5 of the posted line. The row
        // has to be part of the base dataset, as nothing here inserts it.
        g().g_rsCurrentNominal = std::make_shared<dao::Recordset>(db().openRecordset(
            QStringLiteral("SELECT * FROM NominalCodes WHERE NomType = 'A' AND NomNo = 110"), dao::RecordsetType::Snapshot));
        g().g_blnStatsUp = false;
    }
    void TearDown() override
    {
        // The posting and the recordset are globals that would otherwise reach into the next test;
        // the recordset also has to go before its database does.
        herd::installInvoicePosting(nullptr);
        g().g_rsCurrentNominal.reset();
        FeedDataset::TearDown();
    }
    // Describes one female of breed HO with no parent named. Element 3 is the ear tag, 12 the
    // group, 14 the sex, 15 the breed, 16 the head count, 30 the invoice line number and 35 the
    // entry date. Tests name parents by tag in 23 (dam), 24 (genetic dam) and 25 (sire).
    static herd::AnimalBatchArray entryBatch(const QString &tag, const QString &type = QStringLiteral("B1"),
                                             int elements = 45)
    {
        herd::AnimalBatchArray batch(elements, 1);
        // Skips what lies beyond the end of a shorter batch. The highest element set here is 37,
        // so the batch of 42 used for a refusal still receives them all.
        auto set = [&batch](int element, const vb::Variant &value) {
            if (batch.reaches(element))
                batch.at(element, 1) = value;
        };
        set(1, type);
        set(3, tag);
        set(9, 0);
        set(11, 0);
        set(12, 5);
        set(13, D);
        set(14, QStringLiteral("F"));
        set(15, QStringLiteral("HO"));
        set(16, 1);
        set(22, QStringLiteral("JVR Load Female"));
        set(29, 0);
        set(30, 500);
        set(35, D);
        set(37, 0);
        return batch;
    }
    herd::AnimalBatchCall entryCall(std::int32_t party = kHome) const
    {
        // The party fills both invNAID and sorDestNAID, while the farm that receives the animal is
        // holdingNAID. No recordsets are given, so the call has to open the invoice document
        // itself.
        herd::AnimalBatchCall call;
        call.invNAID = call.sorDestNAID = party;
        call.holdingNAID = kHome;
        call.invDate = call.moveDate = D;
        call.invRef = QStringLiteral("500");
        call.vatRate = QStringLiteral("VO");
        call.vatClaim = -2;
        call.invType = QStringLiteral("R");
        call.quiet = call.profitRec = call.noRecalc = call.noRecordingsUpdate = call.passport = true;
        return call;
    }
    vb::Variant ls(std::int32_t id, const char *column)
    {
        // The column name goes into the SQL text as it is, so pass literals; the id is bound.
        return db().scalar(QStringLiteral("SELECT %1 FROM Livestock WHERE LSIDNo = ?").arg(QString::fromLatin1(column)), {id});
    }
    QString lsText(std::int32_t id, const char *column)
    {
        // Null and an empty text both come back empty, so a comparison with an empty string cannot
        // tell them apart.
        const vb::Variant v = ls(id, column);
        return v.isNull() ? QString() : v.toString();
    }
    long count(const QString &sql, const dao::Params &params = {}) { return db().scalar(sql, params).toLong(); }
    std::shared_ptr<RecordingInvoicePosting> posting;
};

TEST_F(AnimalEntryTest, BirthMakesTheMissingDamTheLineTheGroupMoveAndTheMovement)
{
    herd::AnimalBatchArray batch = entryBatch(QStringLiteral("IE0002"));
    // Of the list 4,7 the first number is the one that reaches the single GroupMove row.
    batch.at(12, 1) = QStringLiteral("4,7");
    batch.at(23, 1) = QStringLiteral("IEDAM9");
    // Parents are dealt with before the animal: the unknown dam tag takes number 1000 and the calf
    // 1001, which is also the value returned.
    EXPECT_EQ(herd::AddAniPurchOrSale(batch, 1, QStringLiteral("P"), entryCall()), 1001);

    EXPECT_EQ(lsText(1000, "LSEarTag"), QStringLiteral("IEDAM9"));
    // R marks a reference animal. The dam is made with sex F and takes her type B1 from the calf.
    EXPECT_EQ(lsText(1000, "LSDeleteInd"), QStringLiteral("R"));
    EXPECT_EQ(lsText(1000, "LSSex"), QStringLiteral("F"));
    EXPECT_EQ(lsText(1000, "LSIDType"), QStringLiteral("B1"));
    EXPECT_EQ(lsText(1001, "LSEarTag"), QStringLiteral("IE0002"));
    EXPECT_EQ(ls(1001, "LSDamID").toLong(), 1000);
    EXPECT_EQ(ls(1001, "LSGenDamID").toLong(), 1000) << "the surrogate dam stands in for the genetic dam";
    EXPECT_EQ(ls(1001, "LSSireID").toLong(), 0);

    ASSERT_EQ(posting->lines.size(), 1u);
    const vey::ValueArray &line = posting->lines[0];
    // An entry has its line number in element 30 of the batch, where an exit has it in element 9.
    EXPECT_EQ(line[1].toLong(), 500);
    EXPECT_EQ(line[5].toString(), QStringLiteral("A110"));
    EXPECT_EQ(line[7].toString(), QStringLiteral("R"));
    EXPECT_EQ(line[8].toString(), QStringLiteral("Birth of IE0002"));
    EXPECT_EQ(line[12].toLong(), 1001);
    EXPECT_EQ(line[18].toLong(), 1);
    EXPECT_TRUE(line[19].isEmpty());
    EXPECT_EQ(line[26].toLong(), kHome);

    dao::Recordset moves = db().openRecordset(QStringLiteral("SELECT GPMGroup, GPMDate, GPMLDate, GPMOperator FROM GroupMove "
                                                             "WHERE GPMLSID = 1001"),
                                              dao::RecordsetType::Snapshot);
    ASSERT_EQ(moves.recordCount(), 1);
    EXPECT_EQ(moves.value(0).toLong(), 4);
    EXPECT_EQ(moves.value(1).toDate().serial, D.serial);
    // A new group row has no Null in GPMLDate; it carries 1 January 1961.
    EXPECT_EQ(moves.value(2).toDate().serial, day(1961, 1, 1).serial);
    EXPECT_EQ(moves.value(3).toLong(), kHome);

    dao::Recordset in = db().openRecordset(QStringLiteral("SELECT MoveDestination, MoveInvID, MoveType FROM Movements "
                                                          "WHERE MoveLSID = 1001"),
                                           dao::RecordsetType::Snapshot);
    ASSERT_EQ(in.recordCount(), 1);
    EXPECT_EQ(in.value(0).toLong(), kHome);
    EXPECT_EQ(in.value(1).toLong(), 500);
    EXPECT_EQ(in.value(2).toString(), QStringLiteral("M"));
    // The passport flag of the call asks for this row. A head-count type gets none even with the
    // flag set, as a later test shows.
    EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Usage WHERE UseLSID = 1001 AND UseType = 'S' AND UseSubType = 'P' "
                                   "AND UseDate = ?"),
                    {D}),
              1)
        << "the passport entry, dated at the birth";
    EXPECT_TRUE(g().g_blnStatsUp);
}

TEST_F(AnimalEntryTest, WithoutRecordsetsTheDocumentIsOpenedAndTheAccountsPostTheLine)
{
    // With the recorder gone the default posting writes to Invoice, so the stored row itself can
    // be read.
    herd::installInvoicePosting(nullptr);
    const std::int32_t id = herd::AddAniPurchOrSale(entryBatch(QStringLiteral("IE0002")), 1, QStringLiteral("P"), entryCall());
    dao::Recordset line = db().openRecordset(
        QStringLiteral("SELECT InvDesc, InvStkID, InvSorDestID, InvType, InvRef, InvDate FROM Invoice WHERE InvID = 500"),
        dao::RecordsetType::Snapshot);
    ASSERT_FALSE(line.eof());
    EXPECT_EQ(line.value(0).toString(), QStringLiteral("Birth of IE0002"));
    EXPECT_EQ(line.value(1).toLong(), id);
    EXPECT_EQ(line.value(2).toLong(), kHome);
    EXPECT_EQ(line.value(3).toString(), QStringLiteral("R"));
    EXPECT_EQ(line.value(4).toString(), QStringLiteral("500"));
    EXPECT_EQ(line.value(5).toDate().serial, D.serial);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT MoveInvID FROM Movements WHERE MoveLSID = ?"), {id}).toLong(), 500);
    // A second animal of the same document takes the next number.
    herd::AnimalBatchArray twin = entryBatch(QStringLiteral("IE0003"));
    // The line number moves on to 501 while both lines keep the reference 500, so the count by
    // InvRef finds two.
    twin.at(30, 1) = 501;
    herd::AddAniPurchOrSale(twin, 1, QStringLiteral("P"), entryCall());
    EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Invoice WHERE InvRef = '500'")), 2);
}

TEST_F(AnimalEntryTest, AnAnimalOnFileIsTakenBackOrRefused)
{
    const QString longTag = QStringLiteral("UK1234567890123456X"); // 19 characters
    // A mark of R, Y or X on the old row lets the animal in again under its number 700; an empty
    // mark means live and is refused. The passport entry is written for a new animal and for one
    // that was a reference until now, but not for one that comes back after a sale or cull.
    const struct {
        const char *name;
        QString tag, deleteInd; // an animal 700 on file with that mark; no tag: none on file
        std::int32_t party;
        std::int32_t result;       // 0: error 50560
        const char *description;   // "": no line
        long passports;
        const char *deleteIndAfter; // the row is live afterwards
    } cases[] = {
        {"new, long tag, bought", QString(), QString(), kMarket, 1001, "Purch of UK1234567890123456X", 1, ""},
        {"a reference animal made live", longTag, QStringLiteral("R"), kMarket, 700, "Purch of UK1234567890123456X", 1, ""},
        {"bought back after a sale", longTag, QStringLiteral("Y"), kMarket, 700, "Purch of UK1234567890123456X", 0, ""},
        {"bought back after a cull", longTag, QStringLiteral("X"), kHome, 700, "Purch of UK1234567890123456X", 0, ""},
        {"a live animal", longTag, QString(), kMarket, 0, "", 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the rows and the used numbers of the case, so that SIRE1 is made as 1000 again in
        // the next one and a new animal gets 1001.
        db().beginTrans();
        posting->lines.clear();
        // The batch carries longTag in each case; c.tag decides only whether animal 700 already
        // holds it.
        if (!c.tag.isEmpty()) {
            animal(700, QStringLiteral("B1"), day(2019, 1, 1), QStringLiteral("F"), c.deleteInd, c.tag);
            move(700, day(2019, 1, 1), QStringLiteral("M"), QString(), kHome, invoice(QStringLiteral("P"), kMarket));
        }
        herd::AnimalBatchArray batch = entryBatch(longTag);
        batch.at(13, 1) = day(2019, 1, 1);
        batch.at(25, 1) = QStringLiteral("SIRE1");
        try {
            // Also catches a live animal that is let in by mistake: the case expects 0, and the
            // number returned would differ.
            EXPECT_EQ(herd::AddAniPurchOrSale(batch, 1, QStringLiteral("P"), entryCall(c.party)), c.result);
            ASSERT_EQ(posting->lines.size(), 1u);
            EXPECT_EQ(posting->lines[0][8].toString(), QString::fromLatin1(c.description));
            EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Usage WHERE UseType = 'S' AND UseSubType = 'P'")),
                      c.passports);
            EXPECT_EQ(lsText(c.result, "LSDeleteInd"), QString::fromLatin1(c.deleteIndAfter));
            // Follows LSSireID to the parent's own row and compares the tag, so the sire's number
            // need not be known here.
            EXPECT_EQ(lsText(ls(c.result, "LSSireID").toLong(), "LSEarTag"), QStringLiteral("SIRE1"));
        } catch (const vb::VbError &e) {
            EXPECT_EQ(c.result, 0) << e.description().toStdString();
            EXPECT_EQ(e.number(), 50560);
            EXPECT_EQ(e.source(), QStringLiteral("Animal Batch Purchase"));
            // The refusal comes before the posting but after the sire was made, so his row is on
            // file until the caller rolls back.
            EXPECT_TRUE(posting->lines.empty());
            EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Livestock WHERE LSEarTag = 'SIRE1' AND LSDeleteInd = 'R'")), 1)
                << "the parents come first";
        }
        db().rollback();
    }
}

TEST_F(AnimalEntryTest, ParentsAreFoundOrMadeAsReferenceAnimals)
{
    // Two rows share one tag, so the tag does not point to a single animal; the dam is then left
    // at 0 and no third TWIN is linked.
    animal(600, QStringLiteral("B1"), {}, QStringLiteral("F"), QString(), QStringLiteral("TWIN"));
    animal(601, QStringLiteral("B1"), {}, QStringLiteral("F"), QString(), QStringLiteral("TWIN"));
    animal(602, QStringLiteral("B1"), {}, QStringLiteral("B"), QStringLiteral("R"), QStringLiteral("BULL1"));
    // Expected numbers are 0 for no link, 601 or 602 for animals on file and 1000 for one made by
    // the call. Element 9 gives the dam by number and wins over the tag in 23. For a sire made
    // here the last X of HOX is dropped, DEX stays whole, and a sireBreed in the call replaces the
    // breed taken from the batch.
    const struct {
        const char *name;
        std::function<void(herd::AnimalBatchArray &, herd::AnimalBatchCall &)> arrange;
        long dam, genDam, sire;
        const char *sireBreed; // of the sire made, "" when none is made
    } cases[] = {
        {"a tag on file twice links no parent", [](auto &b, auto &) { b.at(23, 1) = QStringLiteral("TWIN"); }, 0, 0, 0, ""},
        {"a known sire", [](auto &b, auto &) { b.at(25, 1) = QStringLiteral("BULL1"); }, 0, 0, 602, ""},
        {"an id given is kept", [](auto &b, auto &) { b.at(9, 1) = 601; b.at(23, 1) = QStringLiteral("NEWDAM"); }, 601, 601, 0, ""},
        {"a crossbred sire made of the breed",
         [](auto &b, auto &) { b.at(15, 1) = QStringLiteral("HOX"); b.at(25, 1) = QStringLiteral("NEWSIRE"); }, 0, 0, 1000, "HO"},
        {"DEX keeps its letter",
         [](auto &b, auto &) { b.at(15, 1) = QStringLiteral("DEX"); b.at(25, 1) = QStringLiteral("NEWSIRE"); }, 0, 0, 1000, "DEX"},
        {"a breed given is used",
         [](auto &b, auto &c) { b.at(15, 1) = QStringLiteral("HOX"); c.sireBreed = QStringLiteral("JEX"); b.at(25, 1) = QStringLiteral("NEWSIRE"); },
         0, 0, 1000, "JEX"},
        {"both dams", [](auto &b, auto &) { b.at(23, 1) = QStringLiteral("TWIN"); b.at(24, 1) = QStringLiteral("GENDAM"); }, 0, 1000, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        db().beginTrans();
        herd::AnimalBatchArray batch = entryBatch(QStringLiteral("CALF1"));
        herd::AnimalBatchCall call = entryCall();
        c.arrange(batch, call);
        const std::int32_t calf = herd::AddAniPurchOrSale(batch, 1, QStringLiteral("P"), call);
        EXPECT_EQ(ls(calf, "LSDamID").toLong(), c.dam);
        // Without a tag of her own the genetic dam follows the dam, so 601 appears twice. With
        // GENDAM in element 24 she becomes 1000, while the ambiguous TWIN still leaves the dam at
        // 0.
        EXPECT_EQ(ls(calf, "LSGenDamID").toLong(), c.genDam);
        EXPECT_EQ(ls(calf, "LSSireID").toLong(), c.sire);
        // The first character of an empty text is zero, so this holds just for the cases in which
        // the call makes the sire.
        if (*c.sireBreed) {
            EXPECT_EQ(lsText(c.sire, "LSBreed"), QString::fromLatin1(c.sireBreed));
            EXPECT_EQ(lsText(c.sire, "LSSex"), QStringLiteral("B"));
            EXPECT_EQ(lsText(c.sire, "LSDeleteInd"), QStringLiteral("R"));
        }
        db().rollback();
    }
}

TEST_F(AnimalEntryTest, DiaryTypesArriveAsHeadCounts)
{
    // S2 is kept by head count: the 5 of element 16 goes into element 18 of the line and into
    // MoveQty of one movement. The wording is built from count, breed and the plural of the sex.
    // Party 11 reads as a birth like kHome, so the wording does not hang on the home farm's number
    // alone.
    const struct {
        std::int32_t party;
        const char *description;
    } cases[] = {{kHome, "Birth of 5 TX Ewes"}, {11, "Birth of 5 TX Ewes"}, {kMarket, "Purch of 5 TX Ewes"}};
    std::int32_t row = 0;
    // The cases share the dataset without a rollback, because the second and third must find the
    // row that the first one made and return its number.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.party);
        posting->lines.clear();
        herd::AnimalBatchArray batch = entryBatch(QString(), QStringLiteral("S2"));
        batch.at(14, 1) = QStringLiteral("E");
        batch.at(15, 1) = QStringLiteral("TX");
        batch.at(16, 1) = 5;
        // A dam tag is given, yet the Livestock count of 1 below shows that no parent is made for
        // this type.
        batch.at(23, 1) = QStringLiteral("NODAM");
        batch.at(33, 1) = QStringLiteral("BLUE");
        const std::int32_t id = herd::AddAniPurchOrSale(batch, 1, QStringLiteral("P"), entryCall(c.party));
        if (row == 0)
            row = id;
        EXPECT_EQ(id, row) << "one row per type, sex and breed";
        ASSERT_EQ(posting->lines.size(), 1u);
        EXPECT_EQ(posting->lines[0][8].toString(), QString::fromLatin1(c.description));
        EXPECT_EQ(posting->lines[0][18].toLong(), 5);
    }
    // Element 33 ends up in MoveIDMark, and the three cases leave three movements of five head
    // each on the same row.
    EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Movements WHERE MoveLSID = ? AND MoveQty = 5 AND MoveIDMark = 'BLUE'"),
                    {row}),
              3);
    EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Livestock")), 1) << "no parent";
    EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM GroupMove")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Usage")), 0) << "no passport";
}

TEST_F(AnimalEntryTest, RefusalsLeaveTheDatasetAsItWasInsideTheCallersTransaction)
{
    // Animal 700 is live, and her entry is the one movement counted at the end of each case.
    animal(700, QStringLiteral("B1"), day(2019, 1, 1), QStringLiteral("F"), QString(), QStringLiteral("LIVE1"));
    move(700, day(2019, 1, 1), QStringLiteral("M"), QString(), kHome, invoice(QStringLiteral("P"), kMarket));
    const struct {
        const char *name;
        std::function<void(herd::AnimalBatchArray &, herd::AnimalBatchCall &, AnimalEntryTest &)> arrange;
        long number;
        // 1 for errors raised after the line was handed over, 0 for those raised before. The
        // recorder lives in memory, so its lines outlast the rollback and show how far the call
        // came.
        std::size_t linesPosted;
    } cases[] = {
        {"element 37 a Boolean", [](auto &b, auto &, auto &) { b.at(37, 1) = false; }, 51561, 1},
        {"line refused", [](auto &, auto &, auto &t) { t.posting->accept = false; }, 51559, 1},
        {"no holding", [](auto &, auto &c, auto &) { c.holdingNAID = 0; }, 51555, 1},
        {"on file and live", [](auto &b, auto &, auto &) { b.at(3, 1) = QStringLiteral("LIVE1"); }, 50560, 0},
        {"lower-case mode", [](auto &, auto &, auto &) {}, 33421, 0},
    };
    const long livestock = count(QStringLiteral("SELECT Count(*) FROM Livestock"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        posting->lines.clear();
        posting->accept = true;
        herd::AnimalBatchArray batch = entryBatch(QStringLiteral("NEW1"));
        // With an unknown dam named, a call that gets as far as the parents has already written a
        // row and used a stock number, so the checks after the rollback have something to prove.
        batch.at(23, 1) = QStringLiteral("NEWDAM");
        herd::AnimalBatchCall call = entryCall();
        // The fixture is passed as well, because one case has to make the posting refuse its line.
        c.arrange(batch, call, *this);
        db().beginTrans();
        try {
            // The mode is case-sensitive: a small p is refused with 33421, and it is that expected
            // number which selects the mode here.
            herd::AddAniPurchOrSale(batch, 1, c.number == 33421 ? QStringLiteral("p") : QStringLiteral("P"), call);
            ADD_FAILURE() << "no error";
        } catch (const vb::VbError &e) {
            EXPECT_EQ(e.number(), c.number);
        }
        db().rollback();
        EXPECT_EQ(posting->lines.size(), c.linesPosted);
        EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Livestock")), livestock);
        EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM GroupMove")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Movements")), 1);
        // The counter is kept in the database too, so numbers taken by a refused entry are free
        // again after the rollback.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT CFNextStockID FROM CONTROL")).toLong(), 1000);
        EXPECT_FALSE(g().g_blnStatsUp);
    }
}

// The import rebuilds an animal's movement chain once a stay of hers ends, not after each of its
// movements, and her exits do not walk her status rows: her rows must be those the rebuild after
// each movement leaves, with an exit on the day of her entry (which the rebuild orders by the
// chain's own columns) and a second stay after she is bought back.
TEST_F(AnimalEntryTest, AChainRebuiltOnceAStayEndsHoldsTheRowsOfARebuildAfterEachMovement)
{
    herd::installInvoicePosting(nullptr);
    // Turns each row into one text of all its columns, in rowid order, so that a difference in any
    // column shows. Null is written out to keep it apart from an empty text.
    const auto rows = [this](const char *table) {
        QStringList out;
        dao::Recordset rs = db().openRecordset(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QString::fromLatin1(table)),
                                               dao::RecordsetType::Snapshot);
        for (; !rs.eof(); rs.moveNext()) {
            QStringList row;
            for (int i = 0; i < rs.fieldCount(); ++i)
                row << (rs.value(i).isNull() ? QStringLiteral("Null") : rs.value(i).toString());
            out << row.join(QLatin1Char('|'));
        }
        return out;
    };
    // Element 9 is 0, so the exit names no invoice line number of its own. Element 23 repeats the
    // date that the call gets as moveDate.
    const auto exitOn = [](std::int32_t lsid, const char *kind, const vb::Date &date) {
        herd::AnimalBatchArray batch(26, 1);
        batch.at(1, 1) = lsid;
        batch.at(2, 1) = QString::fromLatin1(kind);
        batch.at(5, 1) = 0;
        batch.at(9, 1) = 0;
        batch.at(11, 1) = QStringLiteral("IE0002");
        batch.at(12, 1) = 1;
        batch.at(22, 1) = kMarket;
        batch.at(23, 1) = date;
        batch.at(24, 1) = static_cast<std::int32_t>(8);
        return batch;
    };
    const vb::Date month{D.serial + 30}, twoMonths{D.serial + 60};
    using Stays = std::vector<std::tuple<vb::Date, vb::Date, const char *>>;
    // Entry and cull on one day, then bought back and dead a month later.
    const Stays oneDayFirst{{D, D, "X"}, {month, twoMonths, "Z"}};
    // Culled and bought back on one day.
    const Stays backOnTheDaySheLeft{{D, month, "X"}, {month, twoMonths, "Z"}};
    // Plays the stays, each given as entry date, exit date and kind of exit, and hands back the
    // rows they leave. The rollback lets the second run begin with the same counters, without
    // which the numbers in the rows would differ. With importsWay the calls leave the chain alone
    // and one rebuild follows each exit.
    const auto twoStays = [&](const Stays &stays, bool importsWay) {
        db().beginTrans();
        std::int32_t lsid = 0;
        for (const auto &[entered, left, kind] : stays) {
            herd::AnimalBatchArray entry = entryBatch(QStringLiteral("IE0002"));
            entry.at(13, 1) = day(2019, 1, 1);
            entry.at(35, 1) = entered;
            herd::AnimalBatchCall call = entryCall(kMarket);
            call.invDate = call.moveDate = entered;
            // Set for both ways, so it cannot be the source of a difference between them.
            call.undoneWhole = true;
            call.chainLeftToCaller = importsWay;
            // The second stay finds her by her tag and takes her back, so both stays hang on one
            // animal.
            lsid = herd::AddAniPurchOrSale(entry, 1, QStringLiteral("P"), call);
            dao::Recordset lines, payments;
            accounts::OpenInvoiceDocument(lines, payments, 0, QStringLiteral("02/01/61"), QStringLiteral("XXX"),
                                          QStringLiteral("S"));
            // The same call goes on to the exit: chainLeftToCaller and the market as party stay as
            // they were set for the entry.
            call.invType = QStringLiteral("D");
            call.invDate = call.moveDate = left;
            call.holdingNAID = kHome;
            call.invoices = &lines;
            call.payments = &payments;
            call.arrivalKnown = importsWay;
            herd::AddAniPurchOrSale(exitOn(lsid, kind, left), 1, QStringLiteral("S"), call);
            // Has to come after the exit, since both calls before it were told to leave the chain
            // to their caller. Without it the chain would not be rebuilt at all in this run.
            if (importsWay)
                herd::UpdateMovementsNew(lsid, 0, QString());
        }
        // Movements must stay first in the list, because the chain check further down reads the
        // first four rows as movements.
        const QStringList all = rows("Movements") + rows("GroupMove") + rows("Livestock");
        db().rollback();
        return all;
    };
    // The run that rebuilds after each movement is the yardstick, and the import's way has to
    // match it row for row.
    const QStringList afterEach = twoStays(oneDayFirst, false);
    EXPECT_EQ(twoStays(oneDayFirst, true), afterEach);
    // The rows hold what the test is about: both stays, the first on one day.
    EXPECT_EQ(afterEach.filter(QRegularExpression(QStringLiteral("\\|(PE|XI|ZI)\\|"))).size(), 4);
    const QStringList backAfterEach = twoStays(backOnTheDaySheLeft, false);
    EXPECT_EQ(twoStays(backOnTheDaySheLeft, true), backAfterEach);
    // Both exits and both entries (the movement rows come first): on the day of the cull she
    // starts on the farm, so the chain takes her exit first and her return comes from the market.
    QStringList chain; // MoveIDType, MovePrevID, MoveLastType
    // A start of -3 keeps the last three columns, so the check depends on these staying at the end
    // of Movements. A missing row gives an empty text, which fails the comparison without a crash.
    for (int i = 0; i < 4; ++i)
        chain << backAfterEach.value(i).section(QLatin1Char('|'), -3);
    // The previous numbers run 0, 1, 2, 3: the cull follows the first entry, the return follows
    // the cull although both share a date, and the last exit follows the return.
    EXPECT_EQ(chain, (QStringList{"PE|0|", "XI|1|", "PE|2|P", "ZI|3|SM"}));
}

TEST_F(AnimalEntryTest, LastCalvingsAndClaimsOnRequest)
{
    // C for S3 and L for B1 write a last calving whose wording follows the type, Lambed or Calved.
    // Q stands for a claim, which of these two types B1 alone receives.
    const struct {
        const char *type, *code;
        const char *usageDesc; // "": none
        const char *claimSubType;
    } cases[] = {
        {"S3", "C", "Last Lambed", ""},
        {"B1", "L", "Last Calved", ""},
        {"S3", "Q", "", ""},
        {"B1", "Q", "", "Q"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + c.code);
        db().beginTrans();
        herd::AnimalBatchArray batch = entryBatch(QStringLiteral("NEW1"), QString::fromLatin1(c.type));
        batch.at(26, 1) = QString::fromLatin1(c.code);
        batch.at(27, 1) = day(2020, 5, 1);
        batch.at(28, 1) = QStringLiteral("Y");
        herd::AnimalBatchCall call = entryCall();
        // Passport entries are Usage rows of type S like the claims, so they are switched off
        // here.
        call.passport = false;
        const std::int32_t id = herd::AddAniPurchOrSale(batch, 1, QStringLiteral("P"), call);
        // Element 27 dates the row, and UseDSID 1 is the built-in calving item.
        EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Usage WHERE UseLSID = ? AND UseType = 'U' AND UseDesc = ? "
                                       "AND UseDate = ? AND UseDSID = 1"),
                        {id, QString::fromLatin1(c.usageDesc), day(2020, 5, 1)}),
                  *c.usageDesc ? 1 : 0);
        EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Usage WHERE UseLSID = ? AND UseType = 'S' AND UseSubType = ?"),
                        {id, QString::fromLatin1(c.claimSubType)}),
                  *c.claimSubType ? 1 : 0);
        db().rollback();
    }
}

TEST_F(AnimalEntryTest, TheOperatorOfTheMovement)
{
    // The operator is sought in this order: item 1 of the movement details, then the acting user
    // unless that is the home farm, then the first operator among the customers. With none of them
    // the field reads as 0.
    const struct {
        const char *name;
        vb::Variant detailsOperator; // Empty: no details
        std::int32_t effectiveUser;
        bool operatorCustomer;
        long expected;
    } cases[] = {
        {"details item 1", 12, 11, true, 12},
        {"details item 1 of 0: the acting user", 0, 11, true, 11},
        {"the acting user is the home farm: the first operator", vb::Variant(), kHome, true, 40},
        {"the first operator by name", vb::Variant(), 0, true, 41},
        {"no operator at all", vb::Variant(), 0, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        db().beginTrans();
        if (c.operatorCustomer)
            db().execute(QStringLiteral("INSERT INTO Customers (NAID, NARecType, NABusName) VALUES (40, 'O', 'A MILKER')"));
        // Sorted without regard to case, "a first milker" comes before "A MILKER" and 41 wins; in
        // a bytewise order the capital A of 40 would come first. Record type XO counts as an
        // operator just as O does.
        if (c.expected == 41)
            db().execute(QStringLiteral("INSERT INTO Customers (NAID, NARecType, NABusName) VALUES (41, 'XO', 'a first milker')"));
        g().g_lngEffectiveUserNAID = c.effectiveUser;
        herd::AnimalBatchCall call = entryCall();
        // An Empty value leaves the details out altogether, whereas 0 sends details whose operator
        // is 0; both end at the next choice in the order.
        if (!c.detailsOperator.isEmpty())
            call.moveDetails = vey::ValueArray{c.detailsOperator, QStringLiteral("HAULIER"), QStringLiteral("DOC1")};
        const std::int32_t id = herd::AddAniPurchOrSale(entryBatch(QStringLiteral("NEW1")), 1, QStringLiteral("P"), call);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT MoveOperator FROM Movements WHERE MoveLSID = ?"), {id}).toLong(),
                  c.expected);
        db().rollback();
    }
    // No rollback reaches this global, so it is put back by hand for the tests that follow.
    g().g_lngEffectiveUserNAID = 0;
}

TEST_F(AnimalEntryTest, TheCallersUsagesFollowTheAddedAnimal)
{
    // Built-in items: 1 calving ("B"), 3 weighing ("V"), 4 foster ("F"); a castration item "C".
    item(60, QStringLiteral("ZZ"), QStringLiteral("C"));
    // No animal is set in the usage, as she has no number yet. The call supplies it, which is why
    // the query below can find the rows by the new id.
    auto usage = [](std::int32_t item, const char *desc) {
        vey::ValueArray u(herd::UsageElement::UseLSSize);
        u[herd::UsageElement::UseDSIDType] = QStringLiteral("ZZ");
        u[herd::UsageElement::UseDSID] = item;
        u[herd::UsageElement::UseLSIDType] = QStringLiteral("B1");
        u[herd::UsageElement::UseType] = QStringLiteral("U");
        u[herd::UsageElement::UseDate] = D;
        u[herd::UsageElement::UseID] = D;
        u[herd::UsageElement::UseQtyPerDay] = 1;
        u[herd::UsageElement::UseDays] = 1;
        u[herd::UsageElement::UseDesc] = QString::fromLatin1(desc);
        return u;
    };
    herd::AnimalBatchCall call = entryCall();
    // The empty second slot is skipped and does not end the list: the two usages behind it are
    // written too, which makes three.
    call.usages = {{usage(4, "Fostered"), std::nullopt, usage(3, "Weighed"), usage(60, "Castrated")}};
    const std::int32_t id = herd::AddAniPurchOrSale(entryBatch(QStringLiteral("NEW1")), 1, QStringLiteral("P"), call);
    EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Usage WHERE UseLSID = ? AND UseType = 'U'"), {id}), 3);
    // The batch gave the sex as F; the castration usage has changed it to S on the animal's row.
    EXPECT_EQ(lsText(id, "LSSex"), QStringLiteral("S"));
}

TEST_F(AnimalEntryTest, AnEIDBatchGoesWithTheDiaryMovementAndRaisesTheScheduleFlag)
{
    herd::AnimalBatchArray batch = entryBatch(QString(), QStringLiteral("S2"));
    batch.at(14, 1) = QStringLiteral("E");
    batch.at(16, 1) = 3;
    // Element 44 carries the id of the EID batch, here for a movement of three head.
    batch.at(44, 1) = 77;
    g().g_blnSchUp = false;
    herd::AddAniPurchOrSale(batch, 1, QStringLiteral("P"), entryCall());
    EXPECT_TRUE(g().g_blnSchUp);
    // Without a batch id the flag stays as it was.
    g().g_blnSchUp = false;
    // The batch is otherwise unchanged, so element 44 alone makes the difference to the flag.
    batch.at(44, 1) = vb::Variant();
    herd::AddAniPurchOrSale(batch, 1, QStringLiteral("P"), entryCall());
    EXPECT_FALSE(g().g_blnSchUp);
}

TEST_F(AnimalEntryTest, TheCallersPurchaseObjectGivesTheReportGroup)
{
    auto prepared = std::make_shared<veyanimals::CAniPurchase>();
    prepared->LSRptGroup = QStringLiteral("PEN 3");
    // Keyed by the tag in capitals: uk77 in the batch still finds UK77. The call holds just a
    // pointer to the map, so the map has to live until the call returns.
    const QMap<QString, std::shared_ptr<veyanimals::CAniPurchase>> purchases{{QStringLiteral("UK77"), prepared}};
    herd::AnimalBatchCall call = entryCall(kMarket);
    call.aniPurchases = &purchases;
    EXPECT_EQ(lsText(herd::AddAniPurchOrSale(entryBatch(QStringLiteral("uk77")), 1, QStringLiteral("P"), call), "LSRptGroup"),
              QStringLiteral("PEN 3"));
    EXPECT_EQ(lsText(herd::AddAniPurchOrSale(entryBatch(QStringLiteral("UK78")), 1, QStringLiteral("P"), call), "LSRptGroup"),
              QString())
        << "a fresh purchase object has none";
}

// Mode "A": an animal without an ear tag appears on the farm.
TEST_F(AnimalEntryTest, AnUntaggedAnimalAppears)
{
    // Differs from the operator 12 in the details, so the check on MoveOperator shows which one is
    // used. Mode P would take the 12.
    g().g_lngEffectiveUserNAID = 11;
    // An element 43 that is Empty, 0 or not a number falls back to the holding of the call, while
    // 512 is taken as it stands. Element 35 dates the group row; when it is Empty the call's date
    // D is used.
    const struct {
        const char *name;
        vb::Variant element43, element35;
        long destination;
        vb::Date groupDate;
    } cases[] = {
        {"element 43 empty", vb::Variant(), vb::Variant(), kHome, D},
        {"element 43 of 0", 0, D, kHome, D},
        {"element 43 no number", QStringLiteral("FARM"), vb::Variant(), kHome, D},
        {"element 43 names the holding", 512, day(2021, 3, 1), 512, day(2021, 3, 1)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        db().beginTrans();
        herd::AnimalBatchArray batch = entryBatch(QStringLiteral("#"));
        batch.at(8, 1) = QStringLiteral("R");
        batch.at(43, 1) = c.element43;
        batch.at(35, 1) = c.element35;
        herd::AnimalBatchCall call = entryCall();
        call.moveDetails = vey::ValueArray{12, QStringLiteral("HAULIER"), QStringLiteral("DOC1")};
        const std::int32_t id = herd::AddAniPurchOrSale(batch, 1, QStringLiteral("A"), call);
        // No parent is named, so the animal itself takes the first free number.
        EXPECT_EQ(id, 1000);
        EXPECT_EQ(lsText(id, "LSDeleteInd"), QStringLiteral("N"));
        EXPECT_EQ(lsText(id, "LSEarTag"), QStringLiteral("#"));
        dao::Recordset in = db().openRecordset(
            QStringLiteral("SELECT MoveDestination, MoveType, MoveSubType, MoveOperator, MoveDocNo, MoveTrans FROM Movements "
                           "WHERE MoveLSID = ?"),
            dao::RecordsetType::Snapshot, {id});
        ASSERT_EQ(in.recordCount(), 1);
        EXPECT_EQ(in.value(0).toLong(), c.destination);
        // Type N and subtype A, joined to compare both at once.
        EXPECT_EQ(in.value(1).toString() + in.value(2).toString(), QStringLiteral("NA"));
        EXPECT_EQ(in.value(3).toLong(), 11) << "the acting user, not the details' operator";
        EXPECT_EQ(in.value(4).toString(), QStringLiteral("DOC1"));
        EXPECT_EQ(in.value(5).toString(), QStringLiteral("HAULIER"));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT GPMDate FROM GroupMove WHERE GPMLSID = ? AND GPMGroup = 5"), {id})
                      .toDate()
                      .serial,
                  c.groupDate.serial);
        EXPECT_TRUE(posting->lines.empty()) << "no invoice line";
        db().rollback();
    }
    g().g_lngEffectiveUserNAID = 0;
}

TEST_F(AnimalEntryTest, AppearancesThatAreRefused)
{
    // Mode A refuses a tag on file even when its holder is a reference animal, which mode P would
    // make live.
    animal(700, QStringLiteral("B1"), day(2019, 1, 1), QStringLiteral("F"), QStringLiteral("R"), QStringLiteral("ONFILE"));
    // The first three cases are refused before a row is written; a batch that ends at 42 raises VB
    // error 9, subscript out of range. Without a holding the animal and her group row already
    // exist when the error comes, which gives 2.
    const struct {
        const char *name;
        std::function<void(herd::AnimalBatchArray &, herd::AnimalBatchCall &)> arrange;
        int elements;
        long number;
        long rowsWritten; // Livestock and GroupMove rows left before the error
    } cases[] = {
        {"a diary type", [](auto &b, auto &) { b.at(1, 1) = QStringLiteral("S2"); }, 45, 324442, 0},
        {"the tag on file", [](auto &b, auto &) { b.at(3, 1) = QStringLiteral("ONFILE"); }, 45, 324443, 0},
        {"a batch short of element 43", [](auto &, auto &) {}, 42, 9, 0},
        {"no holding", [](auto &, auto &c) { c.holdingNAID = 0; }, 45, 51555, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        herd::AnimalBatchArray batch = entryBatch(QStringLiteral("NOTAG1"), QStringLiteral("B1"), c.elements);
        herd::AnimalBatchCall call = entryCall();
        c.arrange(batch, call);
        db().beginTrans();
        try {
            herd::AddAniPurchOrSale(batch, 1, QStringLiteral("A"), call);
            ADD_FAILURE() << "no error";
        } catch (const vb::VbError &e) {
            EXPECT_EQ(e.number(), c.number);
        }
        // Counted before the rollback, to show what the call itself leaves for its caller to undo.
        EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Livestock WHERE LSIDNo <> 700")) +
                      count(QStringLiteral("SELECT Count(*) FROM GroupMove")),
                  c.rowsWritten);
        db().rollback();
        // After the rollback animal 700 is the one row left.
        EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Livestock")), 1);
    }
}

} // namespace

} // namespace animal_entry_tests
