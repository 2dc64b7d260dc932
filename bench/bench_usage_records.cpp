// Writing imported events: CreateSimpleUsageRecord with the import's options and handed-in
// recordsets, against a raw bulk insert of the same rows, each in a transaction rolled back after
// the clock stops. Prints both times (the fastest of JVR_BENCH_RUNS turns, 9) and their ratio.
#include "BenchSupport.h"
#include "dao/DataTemplate.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "dao/Transaction.h"
#include "herd/UsageRecords.h"
#include "vb/DateFunctions.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

// 200 animals with 10 events each make 2,000 rows a turn.
constexpr int kAnimals = 200;
constexpr int kEventsPerAnimal = 10;

// Gives the animals the numbers 1000 to 1199, which eventOf uses again as UseLSID. Committed, so
// the herd outlasts the rollback that ends each turn.
void addHerd(dao::Database &db)
{
    dao::Transaction t(db);
    for (int i = 0; i < kAnimals; ++i)
        db.execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSGroup) VALUES (?, 'B1', ?, 5)"),
                   {std::int32_t(1000 + i), QStringLiteral("UK%1").arg(i)});
    t.commit();
}

// The events of the run: mastitis, lameness and, first for each cow, a calving.
herd::UsageRecordArray eventOf(int animal, int n)
{
    herd::UsageRecordArray usage(herd::UsageElement::UseChecked);
    // Event 0 takes item 1, the odd ones item 10 and the other even ones item 11: for each cow
    // one, five and four rows.
    const std::int32_t item = n == 0 ? 1 : (n % 2 ? 10 : 11);
    usage[herd::UsageElement::UseDSIDType] = QStringLiteral("ZZ");
    usage[herd::UsageElement::UseDSID] = item;
    usage[herd::UsageElement::UseLSIDType] = QStringLiteral("B1");
    usage[herd::UsageElement::UseLSID] = std::int32_t(1000 + animal);
    usage[herd::UsageElement::UseType] = QStringLiteral("U");
    usage[herd::UsageElement::UseSubType] = QString();
    // Days past the month's end carry over: n = 9 asks for 64 January 2024, which is 4 March.
    usage[herd::UsageElement::UseDate] = vb::DateSerial(2024, 1, 1 + n * 7);
    usage[herd::UsageElement::UseQtyPerDay] = 1.0;
    usage[herd::UsageElement::UseDays] = std::int32_t{1};
    usage[herd::UsageElement::UseDesc] = QStringLiteral("IMPORTED EVENT");
    usage[herd::UsageElement::UseNAID] = std::int32_t{1};
    usage[herd::UsageElement::UseLSSize] = 1.0;
    // Relies on the quarter elements having consecutive indexes; the first gets 1 and the others
    // 0.
    for (int q = herd::UsageElement::UseQuarterFL; q <= herd::UsageElement::UseQuarterBR; ++q)
        usage[q] = std::int16_t(q == herd::UsageElement::UseQuarterFL);
    usage[herd::UsageElement::UseChecked] = false;
    return usage;
}

// The clock covers opening the transaction and both recordsets as well as the rows. The elapsed
// time is worked out before the locals are destroyed, so the uncommitted transaction ends outside
// it.
double writeThroughRecordWriter(dao::Database &db)
{
    QElapsedTimer timer;
    timer.start();
    dao::Transaction t(db);
    // Asks for an id no row is expected to have: what is wanted is Usage's columns to write
    // through, not its rows.
    dao::Recordset usageRows = db.openRecordset(QStringLiteral("SELECT * FROM Usage WHERE UseID = -1"));
    // The left join keeps stock items whose type has no StockTypes row; their STAssetNom and STCC
    // come back null.
    dao::Recordset items = db.openRecordset(
        QStringLiteral("SELECT DSIDNo, DSFixed, DSDesc, DSStkFlag, DSTradNom, DSCost, DSChkInterval, DSVetChkInterval, "
                       "STAssetNom, STCC  FROM Deadstock Left Join StockTypes ON Deadstock.DSIDType = StockTypes.STType"),
        dao::RecordsetType::Snapshot);
    // The options are given the addresses of the two recordsets, so both have to stay open until
    // the last record is written.
    const herd::UsageWriteOptions options = herd::ImportEventUsageOptions(10, &usageRows, &items);
    for (int a = 0; a < kAnimals; ++a)
        for (int n = 0; n < kEventsPerAnimal; ++n) {
            std::int32_t id = 0;
            herd::CreateSimpleUsageRecord(eventOf(a, n), options, id);
        }
    // The rows are rolled back after the clock stops, so that every turn writes into the same table.
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Builds its rows with eventOf inside the timed part, as the other writer does, so that cost falls
// on both sides. UseStatus is a literal 2 in the SQL, because the event array is given no status;
// the other 17 values must keep the order of the column list.
double writeRaw(dao::Database &db)
{
    QElapsedTimer timer;
    timer.start();
    dao::Transaction t(db);
    for (int a = 0; a < kAnimals; ++a)
        for (int n = 0; n < kEventsPerAnimal; ++n) {
            const herd::UsageRecordArray u = eventOf(a, n);
            db.execute(
                QStringLiteral("INSERT INTO Usage (UseDSIDType, UseDSID, UseLSIDType, UseLSID, UseType, UseSubType, "
                               "UseDate, UseQtyPerDay, UseDays, UseDesc, UseNAID, UseLSSize, UseQuarterFL, "
                               "UseQuarterFR, UseQuarterBL, UseQuarterBR, UseChecked, UseStatus) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 2)"),
                {u[herd::UsageElement::UseDSIDType], u[herd::UsageElement::UseDSID], u[herd::UsageElement::UseLSIDType],
                 u[herd::UsageElement::UseLSID], u[herd::UsageElement::UseType], u[herd::UsageElement::UseSubType],
                 u[herd::UsageElement::UseDate], u[herd::UsageElement::UseQtyPerDay], u[herd::UsageElement::UseDays],
                 u[herd::UsageElement::UseDesc], u[herd::UsageElement::UseNAID], u[herd::UsageElement::UseLSSize],
                 u[herd::UsageElement::UseQuarterFL], u[herd::UsageElement::UseQuarterFR],
                 u[herd::UsageElement::UseQuarterBL], u[herd::UsageElement::UseQuarterBR],
                 u[herd::UsageElement::UseChecked]});
        }
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    vey::ScopedProgramObjects objects;
    vey::Declarations &g = *vey::program().g;
    // A fixed day keeps the run independent of the calendar; the latest event, 4 March 2024, lies
    // before it.
    g.g_dtmToday = vb::DateSerial(2024, 6, 1);
    QTemporaryDir dir;

    // Set as the program's own database, since CreateSimpleUsageRecord is handed no database by
    // its caller.
    g.DBDll = dao::Database::open(bench::freshTemplateCopy(dir.filePath(QStringLiteral("Writer.CDF"))));
    addHerd(*g.DBDll);
    const std::shared_ptr<dao::Database> writerDb = g.DBDll;
    // A second file with the same herd, so neither writer works in a table the other has touched.
    const std::shared_ptr<dao::Database> rawDb =
        dao::Database::open(bench::freshTemplateCopy(dir.filePath(QStringLiteral("Raw.CDF"))));
    addHerd(*rawDb);
    // The two take turns, so that a change in the machine's load between them does not reach
    // the ratio; the fastest of each counts.
    double writer = 0, raw = 0;
    const int turns = bench::runCount(9);
    for (int turn = 0; turn < turns; ++turn) {
        const double w = writeThroughRecordWriter(*writerDb);
        const double r = writeRaw(*rawDb);
        // The first turn sets the value outright: the starting 0 would otherwise win every
        // comparison.
        writer = turn == 0 ? w : std::min(writer, w);
        raw = turn == 0 ? r : std::min(raw, r);
    }
    // Closed explicitly while the folder still exists: dir is declared after objects and so is
    // removed first, when g.DBDll still refers to this database.
    writerDb->close();
    rawDb->close();

    const int rows = kAnimals * kEventsPerAnimal;
    std::printf("%d event rows, the fastest of %d turns\n", rows, turns);
    std::printf("CreateSimpleUsageRecord, import options: %9.1f ms (%.3f ms a row)\n", writer, writer / rows);
    std::printf("raw bulk insert:                         %9.1f ms (%.3f ms a row)\n", raw, raw / rows);
    // Times of 90 ms and 30 ms would print 3.0; a raw time of 0, as when no turn was run, prints
    // 0.0 instead of dividing by it.
    std::printf("ratio: %.1f\n", raw > 0 ? writer / raw : 0.0);
    return 0;
}
