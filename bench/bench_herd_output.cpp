// Times the Output's mastitis rates export (three lactation groups over six quarters) on a generated
// 1,000-cow, 10-year herd, against the yardstick of a plain read of the same herd's milk recordings.

#include "analysis/CalvingsByQuarter.h"
#include "analysis/MastitisRatesExport.h"
#include "dao/DataTemplate.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "vb/DateFunctions.h"
#include "veyanimals/HerdHistory.h"
#include "veyanimals/CZarvoVetAnimalLoad.h"
#include "veyanimals/HerdSimulator.h"
#include "veyshared/Declarations.h"
#include "veyshared/MessageService.h"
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
        analysis::g_cZarvoVetAnimalLoad() = std::make_shared<veyanimals::CZarvoVetAnimalLoad>();
    }
    dao::Database &db() { return *programs->g->DBDll; }
};

GeneratedHerd &herd()
{
    static GeneratedHerd generated;
    return generated;
}

// The yardstick: every milk recording of the herd read through a snapshot.
void BM_MilkRecordingsRead(benchmark::State &state)
{
    GeneratedHerd &h = herd();
    for (auto _ : state) {
        dao::Recordset rs = h.db().openRecordset(
            QStringLiteral("SELECT MALSID, MADate, MAQty1, MAQty2, MAQty3, MAFat, MAProtein, MASCC FROM MilkAn"),
            dao::RecordsetType::Snapshot);
        double total = 0;
        for (; !rs.eof(); rs.moveNext())
            total += rs.value(2).toDouble() + rs.value(7).toDouble();
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_MilkRecordingsRead)->Unit(benchmark::kMillisecond);

// The herd history read afresh, as after any change to the dataset.
void BM_HerdHistoryAfterChange(benchmark::State &state)
{
    GeneratedHerd &h = herd();
    for (auto _ : state) {
        state.PauseTiming();
        h.db().execute(QStringLiteral("UPDATE CONTROL SET CFYQUID = CFYQUID"));
        state.ResumeTiming();
        const veyanimals::HerdHistory history = veyanimals::loadHerdHistory(h.db(), QStringLiteral("B1"), QString());
        benchmark::DoNotOptimize(history.animals.size());
    }
}
BENCHMARK(BM_HerdHistoryAfterChange)->Unit(benchmark::kMillisecond);

// The whole export: its animal query, and per group the herd indices, the cure rates and the
// calvings.
void BM_MastitisRatesExport(benchmark::State &state)
{
    GeneratedHerd &h = herd();
    const QString file = h.dir.filePath(QStringLiteral("rates.csv"));
    for (auto _ : state) {
        vb::Date end = h.end;
        QString type = QStringLiteral("B1"), name = file;
        if (!analysis::ExportMastitisRatesCSV(end, type, name, 6)) {
            const auto *shown = dynamic_cast<vey::ScriptedMessageService *>(&vey::messageService());
            const QString why = shown && !shown->prompts().isEmpty() ? shown->prompts().last() : QString();
            state.SkipWithError(qPrintable(QStringLiteral("export failed: ") + why));
        }
    }
}
BENCHMARK(BM_MastitisRatesExport)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
