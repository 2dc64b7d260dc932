// Times the herd summary ("HDSUM") and the clinical-mastitis contributions on a generated
// 1,000-cow herd with ten years of history.

#include "GeneratedHerd.h"
#include "dao/Database.h"
#include "vb/DateFunctions.h"
#include "veyanimals/CAniReports.h"
#include "veyanimals/HerdHistory.h"
#include "herdsim/HerdSimulator.h"
#include "veyanimals/clsLWRSReports.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using bench::GeneratedHerd;
using bench::herd;

// The herd is fetched and the report object made before the loop, so neither set-up counts in the
// time per iteration.
void BM_HerdSummary(benchmark::State &state)
{
    GeneratedHerd &h = herd();
    veyanimals::clsLWRSReports reports;
    for (auto _ : state) {
        // Both collections start empty in every iteration, so no run adds to the rows of the one
        // before; making and destroying them is part of the time.
        veyanimals::AnimalDictionary animals;
        veyanimals::AnimalFieldIndex fields;
        QString type = QStringLiteral("B1"), query, range = QStringLiteral(">=1");
        std::int32_t recSlots = 20, prevRecs = 0;
        reports.GetLWRSIndices1(QStringLiteral("HDSUM"), h.end, type, query, range, 21, recSlots, prevRecs,
                                animals, fields);
        benchmark::DoNotOptimize(animals.count());
    }
}
BENCHMARK(BM_HerdSummary)->Unit(benchmark::kMillisecond);

void BM_MastitisContribution(benchmark::State &state)
{
    GeneratedHerd &h = herd();
    veyanimals::CAniReports reports;
    for (auto _ : state) {
        veyanimals::ContributionTable table;
        // Set again in every iteration, so that each call gets the same arguments even if the one
        // before changed its variables.
        QString type = QStringLiteral("B1"), query, range = QStringLiteral(">=1");
        std::int16_t periods = 6;
        reports.GetMastitisContribution1(table, type, h.end, query, range, true, periods);
        benchmark::DoNotOptimize(table.rowCount());
    }
}
BENCHMARK(BM_MastitisContribution)->Unit(benchmark::kMillisecond);

// The herd history read afresh, as after any change to the dataset.
void BM_HerdHistoryAfterChange(benchmark::State &state)
{
    GeneratedHerd &h = herd();
    for (auto _ : state) {
        state.PauseTiming();
        // Assigning the column to itself keeps the stored values, so every iteration reads the
        // same herd, yet it is still a write to the dataset. The clock is stopped around it, which
        // leaves only the load in the figure.
        h.db().execute(QStringLiteral("UPDATE CONTROL SET CFYQUID = CFYQUID"));
        state.ResumeTiming();
        const veyanimals::HerdHistory history = veyanimals::loadHerdHistory(h.db(), QStringLiteral("B1"), QString());
        // Using the size keeps the compiler from discarding the result as unused.
        benchmark::DoNotOptimize(history.animals.size());
    }
}
BENCHMARK(BM_HerdHistoryAfterChange)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
