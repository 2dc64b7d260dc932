// Times the dataset steps of every Load: a new dataset from the data template (a file copy),
// opening it, and compacting it.
#include "dao/DataTemplate.h"
#include "dao/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QString templatePath()
{
    // The template sits beside the executables (the program folder of a build).
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(dao::kDataTemplateFileName);
}

QString freshCopy(const QTemporaryDir &dir, int n)
{
    const QString path = dir.filePath(QStringLiteral("Live%1.CDF").arg(n));
    QFile::remove(path);
    QFile::copy(templatePath(), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

void BM_CreateFromTemplate(benchmark::State &state)
{
    QTemporaryDir dir;
    int n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(freshCopy(dir, n++ % 4));
}
BENCHMARK(BM_CreateFromTemplate);

void BM_OpenDataset(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = freshCopy(dir, 0);
    for (auto _ : state) {
        auto db = dao::Database::open(path);
        benchmark::DoNotOptimize(db->scalar(QStringLiteral("SELECT CFDataVerNo FROM CONTROL")));
    }
}
BENCHMARK(BM_OpenDataset);

void BM_CompactDataset(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = freshCopy(dir, 0);
    {
        // Some animals and milk recordings, so that compaction has pages to move.
        auto db = dao::Database::open(path);
        db->beginTrans();
        for (int i = 0; i < 2000; ++i) {
            db->execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag) VALUES (?, 'B1', ?)"),
                        {vb::Variant(std::int32_t(1000 + i)), vb::Variant(QStringLiteral("UK%1").arg(i))});
            db->execute(QStringLiteral("INSERT INTO MilkAn (MALSID, MADate, MAQty1) VALUES (?, '2024-01-01', 30.5)"),
                        {vb::Variant(std::int32_t(1000 + i))});
        }
        db->commitTrans();
    }
    for (auto _ : state)
        dao::Database::compactFile(path);
}
BENCHMARK(BM_CompactDataset);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!QFile::exists(templatePath())) {
        fprintf(stderr, "data template missing: %s\n", qPrintable(templatePath()));
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
