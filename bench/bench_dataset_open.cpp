// A full dataset open as the Load runs it: create from the template, open with its checks and
// settings, close.
#include "dao/DataTemplate.h"
#include "dao/Database.h"
#include "veyshared/Clock.h"
#include "veyshared/Declarations.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"
#include "datasets/DataSetCreation.h"
#include "datasets/LoadDataSet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// Measures one complete cycle per turn: create a dataset in a Spool folder, load it, close it and
// delete it. The temporary program folder, its template copy and the program objects are set up
// once, outside the timed loop. The new dataset's name comes back from the create call and forms
// the path to load, so the order is fixed.
static void BM_LoadDataSet(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString templ = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QLatin1Char('/') +
                          QString::fromLatin1(dao::kDataTemplateFileName);
    QFile::copy(templ, dir.filePath(QString::fromLatin1(dao::kDataTemplateFileName)));
    QDir().mkpath(dir.filePath(QStringLiteral("Spool")));
    qputenv("JVR_PROGRAM_FOLDER", dir.path().toUtf8());
    vey::ScopedProgramObjects objects;
    vey::program().g->g_bSuppressMessages = true;
    for (auto _ : state) {
        QString name;
        bool refused = false, exists = false;
        datasets::CreateNewDataSet({QStringLiteral("Live"), true, false, QStringLiteral("Live"), dir.filePath(QStringLiteral("Spool"))},
                                    name, refused, exists);
        QString path = dir.filePath(QStringLiteral("Spool/") + name + QStringLiteral(".CDF"));
        datasets::DatasetObjects data;
        bool shown = false;
        if (!datasets::LoadDataSet(data, path, {}, shown))
            state.SkipWithError("the dataset did not open");
        // Runs even after a failed load. Closing comes before the removal, and the removal leaves
        // Spool without this dataset for the next turn; both count in the time.
        data.close();
        QFile::remove(path);
    }
}
BENCHMARK(BM_LoadDataSet)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
