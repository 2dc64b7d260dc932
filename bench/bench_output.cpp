// Times the whole Output (the mastitis rates CSV of six quarters for the three lactation groups)
// on a generated 1,000-cow herd with ten years of history, beside one plain read of the same
// dataset's milk recordings, and prints how many such reads the Output costs.

#include "analysis/CalvingsByQuarter.h"
#include "analysis/MastitisRatesExport.h"
#include "GeneratedHerd.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "vb/DateFunctions.h"
#include "herdsim/HerdSimulator.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

namespace {

// The shared herd.
struct OutputHerd {
    bench::GeneratedHerd &herd = bench::herd();
    vb::Date end = herd.end;
    QString csv = herd.dir.filePath(QStringLiteral("Herd1000.CSV"));
    dao::Database &db() { return herd.db(); }
};

OutputHerd &herd()
{
    static OutputHerd generated;
    return generated;
}

const char *const kPlainRead = "BM_PlainMilkRecordingRead";
const char *const kOutput = "BM_Output";

// Every milk recording, every column read once.
void BM_PlainMilkRecordingRead(benchmark::State &state)
{
    dao::Database &db = herd().db();
    for (auto _ : state) {
        dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM MilkAn"), dao::RecordsetType::Snapshot);
        long cells = 0;
        for (; !rs.eof(); rs.moveNext()) {
            for (int f = 0; f < rs.fieldCount(); ++f)
                benchmark::DoNotOptimize(rs.value(f));
            ++cells;
        }
        state.counters["rows"] = static_cast<double>(cells);
    }
}
BENCHMARK(BM_PlainMilkRecordingRead)->Unit(benchmark::kMillisecond);

void BM_Output(benchmark::State &state)
{
    OutputHerd &h = herd();
    for (auto _ : state) {
        vb::Date end = h.end;
        QString type = QStringLiteral("B1");
        QString file = h.csv;
        if (!analysis::ExportMastitisRatesCSV(end, type, file, 6)) {
            state.SkipWithError("the export failed");
            break;
        }
    }
}
BENCHMARK(BM_Output)->Unit(benchmark::kMillisecond)->Iterations(3);

// The console report, followed by the Output's time as a multiple of the plain read's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                m_ms[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto read = m_ms.find(kPlainRead);
        const auto output = m_ms.find(kOutput);
        if (read == m_ms.end() || output == m_ms.end() || read->second <= 0)
            return;
        std::printf("Output %.1f ms, plain read of the milk recordings %.1f ms: ratio %.1f\n", output->second,
                    read->second, output->second / read->second);
    }

private:
    std::map<std::string, double> m_ms;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
