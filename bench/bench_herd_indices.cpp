// Times the herd indices engine on a generated 1,000-cow herd with ten years of history: the
// multi-period call of the export for each lactation group, and the single-period call.

#include "analysis/HerdIndicesLibrary.h"
#include "dao/DataTemplate.h"
#include "dao/Database.h"
#include "dao/QueryDef.h"
#include "vb/DateFunctions.h"
#include "veyanimals/HerdSimulator.h"
#include "veyanimals/clsAniSelectSQL.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const QString kQuery = QStringLiteral("TEMP_CSV_EXPORT_ANI_QBENCH");

struct GeneratedHerd {
    QTemporaryDir dir;
    vey::ScopedProgramObjects programs;
    vb::Date end = vb::fromQDate(QDate(2024, 3, 31));

    GeneratedHerd()
    {
        const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
        const QString templ = QFileInfo(exe).dir().filePath(QLatin1String(dao::kDataTemplateFileName));
        const QString path = dir.filePath(QStringLiteral("Herd1000.QDF"));
        veyanimals::HerdSimulationSettings settings;
        settings.cows = 1000;
        settings.years = 10;
        settings.seed = 11;
        settings.endDate = end;
        veyanimals::writeSimulatedDataset(templ, path, settings);
        programs->g->DBDll = dao::Database::open(path);
        programs->g->g_strPCID = QStringLiteral("BENCH");
        veyanimals::clsAniSelectSQL select;
        select.Selection.LSIDType = QStringLiteral("B1");
        programs->g->DBDll->createQueryDef(kQuery, select.SQL());
    }
};

GeneratedHerd &herd()
{
    static GeneratedHerd generated;
    return generated;
}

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
        vb::Date start = vb::fromQDate(QDate(2023, 3, 31));
        double lact = 0, dry = 0;
        analysis::VariantTable results, herdIndices, costs, rates, months;
        std::int32_t startSlot = 0;
        analysis::CalculateHerdIndices(QStringLiteral("B1"), h.end, start, kQuery, &herdIndices, &costs, &rates,
                                       &months, lact, dry, vb::Currency{}, nullptr, 0, results, startSlot,
                                       QStringLiteral(">=1"));
        benchmark::DoNotOptimize(months.rows());
    }
}
BENCHMARK(BM_HerdIndicesSinglePeriod)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
