// The batch routine as the Load calls it: 1,000 entries (mode "P"), then 1,000 exits (mode "S"),
// each with the accounts' invoice line, against a raw insert of the same rows. Prints both times
// and their ratio.
#include "accounts/InvoiceLines.h"
#include "BenchSupport.h"
#include "dao/DataTemplate.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "dao/Transaction.h"
#include "herd/AnimalBatch.h"
#include "vb/DateFunctions.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Times AddAniPurchOrSale over 1,000 entries and 1,000 exits and compares it with plain SQL
// inserts of matching rows. Each side works on its own new template copy, and each timer covers a
// single transaction including its commit. The batch side runs through the shared program objects:
// importCall draws an invoice number, the call reaches the open document by pointer, and the entry
// pass keeps the ids that the exit pass needs. Dates, tags, weights and prices agree on both
// sides, so a change to one side has to be made to the other.
constexpr int kAnimals = 1000;
// kMarket must equal the NAID that openDataset inserts; rawInsert repeats both values as the
// literals 1 and 10 in its SQL.
constexpr std::int32_t kHome = 1, kMarket = 10;

// The market row goes in before either timer starts, so both datasets have the customer the
// invoices refer to and neither time includes its cost.
void openDataset(vey::Declarations &g, const QString &path)
{
    g.DBDll = dao::Database::open(path);
    g.DBDll->execute(QStringLiteral("INSERT INTO Customers (NAID, NARecType, NABusName) VALUES (10, 'B', 'MARKET')"));
}

// DateSerial carries surplus days into later months: i = 40 asks for 41 January and gets 10
// February. The dates repeat after 300 animals, so i = 299 gives 27 October 2023 and i = 300 is
// back at 1 January.
vb::Date entryDate(int i) { return vb::DateSerial(2023, 1, 1 + i % 300); }
// Falls 365 days after the same animal's entry, so an exit cannot precede it. The latest, 26
// October 2024, is still before the g_dtmToday set in main.
vb::Date exitDate(int i) { return vb::DateSerial(2024, 1, 1 + i % 300); }
// Runs from UK100000 to UK100999, unique and of equal length; the exit pass rebuilds an animal's
// tag from the same i.
QString tagOf(int i) { return QStringLiteral("UK%1").arg(100000 + i); }

// The import's empty document of a type, opened afresh for each animal.
struct EmptyDocument {
    explicit EmptyDocument(const QString &type)
    {
        accounts::GetInvoiceLines(display, lines, payments, 0, QStringLiteral("02/01/61"), QStringLiteral("XXX"), type);
    }
    // A batch call points at lines and payments, so the document must outlive the call; both loops
    // declare it first for that reason.
    dao::Recordset display, lines, payments;
};

herd::AnimalBatchCall importCall(EmptyDocument &doc, const vb::Date &date, bool entry)
{
    // Must come before invRef is set: invRef here, and the batch slot filled after this returns,
    // both read g_lngNextACCHash and have to carry the same number.
    vey::program().pf->GetNextACCHash();
    herd::AnimalBatchCall call;
    call.invNAID = call.sorDestNAID = kMarket;
    call.holdingNAID = kHome;
    call.invDate = call.moveDate = date;
    call.invRef = QString::number(vey::program().g->g_lngNextACCHash);
    call.vatRate = QStringLiteral("VO");
    call.vatClaim = -2;
    call.invType = entry ? QStringLiteral("R") : QStringLiteral("D");
    call.invoices = &doc.lines;
    call.payments = &doc.payments;
    call.quiet = call.profitRec = call.noRecalc = call.noRecordingsUpdate = call.passport = true;
    return call;
}

double throughBatchRoutine(vey::Declarations &g)
{
    QElapsedTimer timer;
    timer.start();
    // One transaction spans both loops, as in rawInsert, so the ratio does not compare many
    // commits with one.
    dao::Transaction t(*g.DBDll);
    std::vector<std::int32_t> ids;
    for (int i = 0; i < kAnimals; ++i) {
        EmptyDocument doc(QStringLiteral("P"));
        const herd::AnimalBatchCall call = importCall(doc, entryDate(i), true);
        // One column for one animal, with slots counted from 1; the exit layout below is a
        // different one, so slot numbers do not carry over between modes.
        herd::AnimalBatchArray batch(45, 1);
        batch.at(1, 1) = QStringLiteral("B1");
        batch.at(3, 1) = tagOf(i);
        batch.at(12, 1) = 5;
        batch.at(13, 1) = vb::DateSerial(2022, 6, 1);
        batch.at(14, 1) = QStringLiteral("F");
        batch.at(15, 1) = QStringLiteral("HO");
        batch.at(16, 1) = 1;
        batch.at(29, 1) = 500.0;
        batch.at(30, 1) = g.g_lngNextACCHash;
        batch.at(35, 1) = entryDate(i);
        batch.at(37, 1) = 0;
        // Ids are stored in the order of i, which lets the exit pass find the animal by index.
        ids.push_back(herd::AddAniPurchOrSale(batch, 1, QStringLiteral("P"), call));
    }
    for (int i = 0; i < kAnimals; ++i) {
        EmptyDocument doc(QStringLiteral("S"));
        const herd::AnimalBatchCall call = importCall(doc, exitDate(i), false);
        herd::AnimalBatchArray batch(26, 1);
        batch.at(1, 1) = ids[static_cast<std::size_t>(i)];
        batch.at(2, 1) = QStringLiteral("Y");
        // Live weight 550, dead weight 300 and price 800 are the values rawInsert writes for the
        // sale.
        batch.at(3, 1) = 550.0;
        batch.at(4, 1) = 300.0;
        batch.at(5, 1) = 800.0;
        batch.at(9, 1) = g.g_lngNextACCHash;
        batch.at(10, 1) = 0;
        batch.at(11, 1) = tagOf(i);
        batch.at(12, 1) = 1;
        batch.at(24, 1) = 8;
        herd::AddAniPurchOrSale(batch, 1, QStringLiteral("S"), call);
    }
    // Committed before the clock is read, so the cost of writing to disk counts.
    t.commit();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The same rows: the animal, its two invoice lines, two movements, the group move, the passport
// entry and the two sale weights.
double rawInsert(dao::Database &db)
{
    QElapsedTimer timer;
    timer.start();
    dao::Transaction t(db);
    for (int i = 0; i < kAnimals; ++i) {
        // Fixed ids spare the raw side any lookup. Invoice numbers interleave without clashing: i
        // = 0 takes 1 and 2, i = 999 takes 1999 and 2000, and the movements refer to them.
        const std::int32_t id = 1000 + i, in = 2 * i + 1, out = 2 * i + 2;
        db.execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSGroup, LSDOB, LSSex, LSBreed, "
                                  "LSSize) VALUES (?, 'B1', ?, 5, ?, 'F', 'HO', 1)"),
                   {id, tagOf(i), vb::DateSerial(2022, 6, 1)});
        db.execute(QStringLiteral("INSERT INTO Invoice (InvID, InvNAID, InvDate, InvRef, InvNom, InvType, InvDesc, InvNet, "
                                  "InvStkID, InvQty, InvSorDestID) VALUES (?, 10, ?, ?, 'A110', 'R', ?, 500, ?, 1, 10), "
                                  "(?, 10, ?, ?, 'A110', 'D', ?, 800, ?, 1, 10)"),
                   {in, entryDate(i), QString::number(in), QStringLiteral("Purchase of ") + tagOf(i), id, out, exitDate(i),
                    QString::number(out), QStringLiteral("Sale of ") + tagOf(i), id});
        db.execute(QStringLiteral("INSERT INTO Movements (MoveLSID, MoveDate, MoveType, MoveSubType, MoveDestination, "
                                  "MoveInvID) VALUES (?, ?, 'M', 'A', 1, ?), (?, ?, 'M', 'Y', 10, ?)"),
                   {id, entryDate(i), in, id, exitDate(i), out});
        db.execute(QStringLiteral("INSERT INTO GroupMove (GPMLSID, GPMDate, GPMLDate, GPMPrimary, GPMSysDel, GPMGroup, "
                                  "GPMOperator) VALUES (?, ?, ?, -1, 0, 5, 1)"),
                   {id, entryDate(i), vb::DateSerial(1961, 1, 1)});
        db.execute(QStringLiteral("INSERT INTO Usage (UseLSIDType, UseLSID, UseType, UseSubType, UseDate, UseStatus) "
                                  "VALUES ('B1', ?, 'S', 'P', ?, 2)"),
                   {id, vb::DateSerial(2022, 6, 1)});
        // The last of six statements, bringing the total to nine rows an animal, or 9,000 rows in
        // all.
        db.execute(QStringLiteral("INSERT INTO Usage (UseDSIDType, UseDSID, UseLSIDType, UseLSID, UseType, UseSubType, "
                                  "UseDate, UseQtyPerDay, UseDesc, UseStatus) VALUES "
                                  "('ZZ', 3, 'B1', ?, 'U', 'L', ?, 550, 'Sale LWt', 2), "
                                  "('ZZ', 3, 'B1', ?, 'U', 'D', ?, 300, 'Sale DWt', 2)"),
                   {id, exitDate(i), id, exitDate(i)});
    }
    t.commit();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    vey::ScopedProgramObjects objects;
    vey::Declarations &g = *vey::program().g;
    g.g_dtmToday = vb::DateSerial(2024, 12, 1);
    g.g_lngHomeNAID = kHome;
    g.g_cnstValidAniLSTypes = QStringLiteral("B,S,G,P,D");
    QTemporaryDir dir;

    openDataset(g, bench::freshTemplateCopy(dir.filePath(QStringLiteral("Batch.CDF"))));
    // The snapshot is read from the dataset just opened, so this has to follow openDataset; it is
    // prepared outside the timing.
    g.g_rsCurrentNominal = std::make_shared<dao::Recordset>(g.DBDll->openRecordset(
        QStringLiteral("SELECT * FROM NominalCodes WHERE NomType = 'A' AND NomNo = 110"), dao::RecordsetType::Snapshot));
    const double batch = throughBatchRoutine(g);
    // Released before the close because the recordset was opened on this database.
    g.g_rsCurrentNominal.reset();
    g.DBDll->close();

    openDataset(g, bench::freshTemplateCopy(dir.filePath(QStringLiteral("Raw.CDF"))));
    const double raw = rawInsert(*g.DBDll);
    g.DBDll->close();

    std::printf("%d entries, then %d exits\n", kAnimals, kAnimals);
    // The time per animal covers its entry and its exit together: 2,000 ms in total prints as
    // 2.000 ms an animal.
    std::printf("AddAniPurchOrSale, import arguments: %9.1f ms (%.3f ms an animal)\n", batch, batch / kAnimals);
    std::printf("raw insert of the same rows:         %9.1f ms (%.3f ms an animal)\n", raw, raw / kAnimals);
    std::printf("ratio: %.1f\n", raw > 0 ? batch / raw : 0.0);
    return 0;
}
