// Times the herd summary ("HDSUM") and the clinical-mastitis contributions on a generated
// 1,000-cow herd with ten years of history.

#include "dao/DataTemplate.h"
#include "dao/Database.h"
#include "vb/DateFunctions.h"
#include "veyanimals/CAniReports.h"
#include "veyanimals/HerdSimulator.h"
#include "veyanimals/clsLWRSReports.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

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
    }
};

GeneratedHerd &herd()
{
    static GeneratedHerd generated;
    return generated;
}

void BM_HerdSummary(benchmark::State &state)
{
    GeneratedHerd &h = herd();
    veyanimals::clsLWRSReports reports;
    for (auto _ : state) {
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
        QString type = QStringLiteral("B1"), query, range = QStringLiteral(">=1");
        std::int16_t periods = 6;
        reports.GetMastitisContribution1(table, type, h.end, query, range, true, periods);
        benchmark::DoNotOptimize(table.rowCount());
    }
}
BENCHMARK(BM_MastitisContribution)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
