// The animal matching of a Merge: the generated 1,000-cow, ten-year herd's events file (one file
// animal per line) matched to that herd, with its mastitis events attached to its cows so that
// every line is also checked for a duplicate. Beside it, one plain read through the SQLite C API
// of the herd rows the matching draws on (animals, entry and exit movements, calvings and
// drying off). Prints both times and their ratio, for the first half of the file and for the
// whole: a matching that stays linear keeps the time per line.

#include "../tests/import/AnimalMatchingSupport.h"
#include "BenchSupport.h"
#include "GeneratedHerd.h"
#include "herdsim/HerdSimulatorJvr.h"
#include "import/ImportRunData.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

namespace {

// The events file cut to its first lines.
QString firstLines(const QString &csv, qsizetype lines)
{
    const QStringList all = csv.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    return all.mid(0, lines + 1).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

struct Result {
    double ms = 0;
    int lines = 0;
    int matched = 0;
};

// One Merge run up to the commit, where the file animals are made (not timed) and matched (timed).
Result matchOnce(const QString &csvPath, const QString &csv)
{
    Result result;
    import::CImportFile importer;
    importer.Init(10);
    importer.AdvancedAnimalMatching = true;
    importer.setImportFile(csvPath);
    importer.setStage(QStringLiteral("ValidUsageImportFile"), [](import::CImportFile &, import::ImportRunData &r) {
        r.stockItemList = QStringLiteral("10");
        return true;
    });
    importer.setStage(QStringLiteral("ImportEventsCSVData"), [](import::CImportFile &, import::ImportRunData &) { return true; });
    importer.setStage(QStringLiteral("CommitSequence"), [&](import::CImportFile &i, import::ImportRunData &) {
        importtest::fileAnimalsFromEvents(i, csv);
        importtest::MatchingRun matching(i);
        result.ms = bench::bestMs(1, [&] { import::matchAnimals(matching.run); });
        for (const veyanimals::CLivestock &animal : i.ImportAnimals()->Animals) {
            ++result.lines;
            result.matched += animal.LSIDNo > 0;
        }
        return false;
    });
    bool quit = false;
    QString error;
    importer.ImportFileData(false, quit, nullptr, 1, error, false);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    bench::GeneratedHerd &herd = bench::herd();
    const QString csv = QString::fromUtf8(veyanimals::simulatedEventsCsvText(herd.db()));
    const qsizetype total = csv.count(QStringLiteral("\r\n")) - 1;
    const QString path = herd.dir.filePath(QStringLiteral("events.csv"));
    const double plainMs = bench::bestMs(3, [&] {
        bench::plainRead(herd.path, "SELECT * FROM Livestock");
        bench::plainRead(herd.path, "SELECT * FROM Movements WHERE MoveType = 'M'");
        bench::plainRead(herd.path, "SELECT * FROM Usage WHERE UseDSID IN (1, 2)");
    });
    std::printf("%8s %8s %14s %12s %7s %13s\n", "lines", "matched", "plain read ms", "matching ms", "ratio",
                "ms per 1000");
    for (const qsizetype lines : {total / 2, total}) {
        const QString part = firstLines(csv, lines);
        QFile out(path);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(part.toUtf8());
        out.close();
        Result best;
        for (int run = 0; run < 3; ++run) {
            const Result r = matchOnce(path, part);
            if (run == 0 || r.ms < best.ms)
                best = r;
        }
        std::printf("%8d %8d %14.1f %12.1f %7.2f %13.2f\n", best.lines, best.matched, plainMs, best.ms,
                    plainMs > 0 ? best.ms / plainMs : 0.0, best.lines > 0 ? best.ms * 1000.0 / best.lines : 0.0);
        std::fflush(stdout);
    }
    return 0;
}
