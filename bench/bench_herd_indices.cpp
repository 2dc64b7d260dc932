// Times the herd indices engine on a generated 1,000-cow herd with ten years of history: the
// multi-period call of the export for each lactation group, and the single-period call.

#include "analysis/HerdIndicesLibrary.h"
#include "GeneratedHerd.h"
#include "dao/Database.h"
#include "dao/QueryDef.h"
#include "vb/DateFunctions.h"
#include "herdsim/HerdSimulator.h"
#include "veyanimals/clsAniSelectSQL.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Runs CalculateHerdIndices in its two forms against one generated herd ending 31/03/2024. The
// engine receives the animal query by this name, so herd() must have created it before either
// benchmark calls the engine. Both fetch the herd ahead of their timed loops, which keeps its
// generation out of the figures.
const QString kQuery = QStringLiteral("TEMP_CSV_EXPORT_ANI_QBENCH");

// The shared herd with the animal query the engine reads, made once.
bench::GeneratedHerd &herd()
{
    // The static initialiser runs once, however often the benchmarks are entered, so the query is
    // not created a second time under the same name.
    static bench::GeneratedHerd &generated = [] () -> bench::GeneratedHerd & {
        bench::GeneratedHerd &h = bench::herd();
        veyanimals::clsAniSelectSQL select;
        select.Selection.LSIDType = QStringLiteral("B1");
        h.db().createQueryDef(kQuery, select.SQL());
        return h;
    }();
    return generated;
}
using bench::GeneratedHerd;

// Indexed by the benchmark argument, so DenseRange(0, 2) below must cover exactly these entries;
// argument 2 selects "= 1".
const char *const kGroups[] = {">=1", "> 1", "= 1"};

void BM_HerdIndicesSixQuarters(benchmark::State &state)
{
    GeneratedHerd &h = herd();
    const QString range = QString::fromLatin1(kGroups[state.range(0)]);
    for (auto _ : state) {
        vb::Date start;
        double lact = 0, dry = 0;
        analysis::VariantTable results;
        std::int32_t startSlot = 0;
        // Six periods go to results; the four separate tables are passed as null.
        analysis::CalculateHerdIndices(QStringLiteral("B1"), h.end, start, kQuery, nullptr, nullptr, nullptr, nullptr,
                                       lact, dry, vb::Currency{}, nullptr, 6, results, startSlot, range);
        benchmark::DoNotOptimize(results.rows());
    }
    state.SetLabel(range.toStdString());
}
BENCHMARK(BM_HerdIndicesSixQuarters)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_HerdIndicesSinglePeriod(benchmark::State &state)
{
    GeneratedHerd &h = herd();
    for (auto _ : state) {
        // Set again on each turn, so every call covers 31/03/2023 to 31/03/2024.
        vb::Date start = vb::fromQDate(QDate(2023, 3, 31));
        double lact = 0, dry = 0;
        analysis::VariantTable results, herdIndices, costs, rates, months;
        std::int32_t startSlot = 0;
        // Here the period count is 0 and the four tables are supplied instead.
        analysis::CalculateHerdIndices(QStringLiteral("B1"), h.end, start, kQuery, &herdIndices, &costs, &rates,
                                       &months, lact, dry, vb::Currency{}, nullptr, 0, results, startSlot,
                                       QStringLiteral(">=1"));
        benchmark::DoNotOptimize(months.rows());
    }
}
BENCHMARK(BM_HerdIndicesSinglePeriod)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
