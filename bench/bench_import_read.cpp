// Times the import run of a milk-recording extract up to the commit (set-up, check, what the
// dataset holds, the read) against a plain read of the same extract into the herd model, on the
// generated 1,000-cow herd with ten years of history. The run's figure over the plain read's is
// what the run adds.

#include "GeneratedHerd.h"
#include "import/CImportFile.h"
#include "import/ImportRunData.h"
#include "import/readers/JvrExtractReader.h"
#include "veyanimals/CHerdDetails.h"
#include "veyanimals/HerdObjects.h"
#include "herdsim/HerdSimulatorJvr.h"

#include <QFile>
#include <benchmark/benchmark.h>

namespace {

struct Extract {
    bench::GeneratedHerd herd;
    QByteArray text = veyanimals::simulatedJvrExtractText(herd.db());
    QString path = herd.dir.filePath(QStringLiteral("JVR0001.DAT"));
    QString fresh = herd.dir.filePath(QStringLiteral("Live.CDF"));

    Extract()
    {
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(text);
        out.close();
        // The Load reads into a fresh working dataset.
        const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
        QFile::copy(QFileInfo(exe).dir().filePath(QLatin1String(dao::kDataTemplateFileName)), fresh);
        QFile::setPermissions(fresh, QFile::permissions(fresh) | QFileDevice::WriteOwner);
        herd.db().close();
        herd.programs->g->DBDll = dao::Database::open(fresh);
    }
};

Extract &extract()
{
    static Extract e;
    return e;
}

void PlainRead(benchmark::State &state)
{
    const QByteArray &text = extract().text; // the herd is generated once, outside the timing
    for (auto _ : state) {
        veyanimals::CHerdDetails details;
        veyanimals::CAnimals animals;
        benchmark::DoNotOptimize(import::readers::JvrExtractReader::read(text, {details, animals, nullptr, std::nullopt}));
    }
}
BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond);

void RunToTheCommit(benchmark::State &state)
{
    import::setDefaultImportStages(
        {{QStringLiteral("CommitSequence"), [](import::CImportFile &, import::ImportRunData &) { return false; }}});
    const QString &path = extract().path;
    for (auto _ : state) {
        import::CImportFile importer;
        importer.Init(3);
        importer.setImportFile(path);
        bool quit = false;
        QString error;
        benchmark::DoNotOptimize(importer.ImportFileData(false, quit, nullptr, 1, error, false));
    }
    import::setDefaultImportStages({});
}
BENCHMARK(RunToTheCommit)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
