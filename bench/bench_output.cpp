// The Output (the mastitis rates CSV of six quarters for the three lactation groups) of generated
// ten-year herds of 100, 1,000 and 10,000 cows, beside one plain read of each herd's milk
// recordings through the SQLite C API (SELECT * FROM MilkAn, every column). Prints per herd the
// two times, their ratio and the Output's time per 1,000 cows, then the peak memory of the
// headless driver running Load and Output. JVR_BENCH_COWS="100,1000" picks other sizes,
// JVR_BENCH_RUNS the number of turns (5).

#include "BenchSupport.h"
#include "analysis/CalvingsByQuarter.h"
#include "analysis/MastitisRatesExport.h"
#include "dao/Database.h"
#include "dao/QueryIndexes.h"
#include "vb/Format.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"

#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

struct Figures {
    int cows = 0;
    long recordings = 0;
    double readMs = 0;
    double outputMs = 0;
    double peakMb = 0;
};

Figures measure(const QTemporaryDir &dir, int cows)
{
    Figures f;
    f.cows = cows;
    const QString herd = bench::writeHerd(dir.path(), cows);
    {
        vey::ScopedProgramObjects programs;
        programs->g->DBDll = dao::Database::open(herd);
        // As a Load does: all there already, dropped under JVR_BENCH_WITHOUT=query-indexes.
        dao::addQueryIndexes(*programs->g->DBDll);
        programs->g->g_strPCID = QStringLiteral("BENCH");
        programs->g->g_strProgName = QStringLiteral("JVR to PLQ Converter");
        const QString csv = dir.filePath(QStringLiteral("Herd%1.CSV").arg(cows));
        // The read and the Output take turns, so that a change in the machine's load between them
        // does not reach the ratio; the fastest of each counts.
        for (int run = 0; run < bench::runCount(5); ++run) {
            const double readMs = bench::bestMs(1, [&] { f.recordings = bench::plainRead(herd, "SELECT * FROM MilkAn"); });
            const double outputMs = bench::bestMs(1, [&] {
                vb::Date end = bench::herdEnd();
                QString type = QStringLiteral("B1");
                QString file = csv;
                if (!analysis::ExportMastitisRatesCSV(end, type, file, 6))
                    std::fprintf(stderr, "the Output of %d cows failed\n", cows);
            });
            f.readMs = run == 0 ? readMs : std::min(f.readMs, readMs);
            f.outputMs = run == 0 ? outputMs : std::min(f.outputMs, outputMs);
        }
        programs->g->DBDll->close();
    }
    QTemporaryDir programFolder;
    f.peakMb = bench::childPeakMb(QStringLiteral("jvrplq-drive"),
                                  {QStringLiteral("--load"), herd, QStringLiteral("--output-date"),
                                   vb::formatDate(bench::herdEnd(), QStringLiteral("dd/mm/yyyy")),
                                   QStringLiteral("--output"), dir.filePath(QStringLiteral("Driven.CSV"))},
                                  programFolder.path());
    QFile::remove(herd);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    int relayExit = 0;
    if (bench::runPeakRelay(argc, argv, relayExit))
        return relayExit;
    QTemporaryDir dir;
    std::printf("%8s %11s %12s %11s %7s %15s %20s\n", "cows", "recordings", "C read ms", "Output ms", "ratio",
                "Output ms/1000", "Load+Output peak MB");
    for (const int cows : bench::herdSizes({100, 1000, 10000})) {
        const Figures f = measure(dir, cows);
        std::printf("%8d %11ld %12.1f %11.1f %7.2f %15.1f %20.1f\n", f.cows, f.recordings, f.readMs, f.outputMs,
                    f.readMs > 0 ? f.outputMs / f.readMs : 0.0, f.outputMs * 1000.0 / f.cows, f.peakMb);
        std::fflush(stdout);
    }
    return 0;
}
