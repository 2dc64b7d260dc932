// Times the milk recordings stage of a Load (1,000 cows, ten years of recordings, about 110,000
// rows into an empty MilkAn) against one run of prepared INSERTs of the same rows. Each
// iteration works inside a transaction that is rolled back, so every one starts from an empty table.

#include "BenchSupport.h"
#include "dao/Database.h"
#include "dao/PreparedStatement.h"
#include "dao/Transaction.h"
#include "import/CImportFile.h"
#include "import/ImportRunData.h"
#include "import/ProgramStages.h"
#include "veyanimals/HerdObjects.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kCows = 1000;
constexpr int kRecordings = 110; // monthly-ish over ten years

// Members are destroyed in reverse order, so the temporary folder goes last, after the importer
// and the program objects that hold the database opened inside it.
struct Fixture {
    QTemporaryDir dir;
    vey::ScopedProgramObjects programs;
    import::CImportFile importer;
    std::int32_t total = 0;

    Fixture()
    {
        const QString path = dir.filePath(QStringLiteral("Live.CDF"));
        QFile::copy(bench::templateFile(), path);
        // QFile::copy carries the template's permissions over, so a read-only template would give
        // a read-only copy; the owner's write bit is added before the database is opened.
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
        programs->g->DBDll = dao::Database::open(path);
        for (int cow = 1; cow <= kCows; ++cow) {
            const QString tag = QStringLiteral("UK%1").arg(cow);
            importer.ImportAnimals()->Animals.Create(tag, {}, tag, cow);
        }
        refill();
    }
    // The stage lets each animal's recordings go once written: every turn gets them afresh.
    void refill()
    {
        // Dates are day serials: cow 31's recording n = 2 falls 2 * 33 + 1 = 67 days after 1 April
        // 2014, on 7 June. The last possible offset is 109 * 33 + 29 = 3626 days, just inside ten
        // years.
        const double start = vb::fromQDate(QDate(2014, 4, 1)).serial;
        // Counted afresh, so repeated refills end at 110,000 instead of adding up.
        total = 0;
        for (veyanimals::CLivestock &animal : importer.ImportAnimals()->Animals) {
            const int cow = animal.LSIDNo;
            // Emptied first, because recordings still there from an earlier fill would otherwise
            // be doubled.
            animal.MilkRecordings.Recordings = {};
            for (int n = 0; n < kRecordings; ++n) {
                animal.MilkRecordings.Create(vb::Date{start + n * 33 + cow % 30}, 12.5 + n % 7, 11.0, -1, 4.1, 4.6,
                                             3.3, 80 + n % 200, QStringLiteral("S%1").arg(n));
                ++total;
            }
        }
    }
    dao::Database &db() { return *programs->g->DBDll; }
};

Fixture &fixture()
{
    // Built on the first call, which both benchmarks make ahead of their timed loop, and then
    // shared by them.
    static Fixture f;
    return f;
}

void CreateRecordingsStage(benchmark::State &state)
{
    Fixture &f = fixture();
    import::ImportRunData run;
    // Set once for all iterations, since each refill makes the same number of recordings.
    run.lngTotRecordings = f.total;
    for (auto _ : state) {
        state.PauseTiming();
        f.refill();
        state.ResumeTiming();
        // Opening the transaction and rolling it back are both on the clock, here and in
        // PreparedInserts, so the two times compare.
        dao::Transaction work(f.db());
        import::CreateRecordings(f.importer, run);
        benchmark::DoNotOptimize(f.importer.TotalRecordingsImported);
        work.rollback();
    }
}
BENCHMARK(CreateRecordingsStage)->Unit(benchmark::kMillisecond);

void PreparedInserts(benchmark::State &state)
{
    Fixture &f = fixture();
    // One refill is enough: the loop below only reads the recordings, though the other benchmark
    // may have used them up before.
    f.refill();
    for (auto _ : state) {
        dao::Transaction work(f.db());
        // Prepared anew in each iteration, so its preparation is part of the time measured.
        dao::PreparedStatement insert(f.db(), QStringLiteral("INSERT INTO MilkAn (MALSID, MADate, MAQty1, MAQty2, MAQty3, "
                                                             "MAFat, MAProtein, MALactose, MASampleID, MASCC, MABScan) "
                                                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"));
        for (const veyanimals::CLivestock &animal : f.importer.ImportAnimals()->Animals)
            for (const veyanimals::CRecording &rec : animal.MilkRecordings.Recordings)
                insert.execute({animal.LSIDNo, rec.RecordingDate, rec.Qty1, rec.Qty2, vb::Variant::null(), rec.Fat,
                                rec.Protein, rec.Lactose, rec.SampleID.text(), rec.CellCount});
        work.rollback();
    }
}
BENCHMARK(PreparedInserts)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
