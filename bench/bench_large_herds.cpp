// Large herds: the main window's Merge of a generated ten-year herd's mastitis events after a
// Load of its JVR extract, at 1,000 and 10,000 cows, as time per event line; and the headless
// driver's peak memory for the JVR Load alone (per cow) and for Load, Merge and Output, of the
// extract as herdsim writes it and of the same extract with every milking written whole (each
// milk weight rounded to its nearest kg here: a whole number followed by another is the form a
// number cut at a decimal comma takes, so the extract's reader must read such test days without
// keeping anything of them). Each figure of the extract as written is printed beside the one
// measured before the herd look-ups were indexed and the extract's records made compact (one
// core, the same herds):
//
//   cows     Merge ms per event line   JVR Load peak KB per cow   Load+Merge+Output peak MB
//   1,000    about 1.0 (3.2 s)         about 230                  230
//   10,000   about 11 (6 min)          about 200                  1,980
//
// The Merge of 10,000 cows should take at most twelve times the Merge of 1,000 (it read every
// animal for every line before). The herds (seed 11) are written by herdsim, run beside this
// program. Each size is Loaded and Merged in a window of its own, in rounds that take every size
// once, and its fastest Merge is shown: this machine's speed can change by half for minutes at a
// time, and rounds let such a spell meet every size alike. JVR_BENCH_COWS="1000,10000" picks other
// sizes, JVR_BENCH_RUNS the number of rounds (3). A step that fails prints its messages in place
// of a time.

#include "WindowSetting.h"
#include "datasets/StartUpConstants.h"
#include "vb/Format.h"
#include "workspace/frmMain.h"

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct Before {
    int cows;
    double mergeMsPerLine, loadKbPerCow, wholeRunMb;
};
const Before kBefore[] = {{1000, 1.0, 230, 230}, {10000, 11.0, 200, 1980}};

struct HerdFiles {
    QString extract, events;
    QString wholeWeights; // the extract with every milking written whole
    qsizetype eventLines = 0;
};

// The extract with each test day's three milkings rounded to whole kg ("11.3" written "11"),
// every other field as written; its path, empty when the extract cannot be read or written.
QString withWholeWeights(const QString &extract, const QString &folder)
{
    QFile in(extract);
    const QString path = QDir(folder).filePath(QStringLiteral("JVR0002.DAT"));
    QFile out(path);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return {};
    constexpr int kFirstMilking = 3, kMilkings = 3;
    while (!in.atEnd()) {
        QByteArray line = in.readLine();
        if (line.startsWith("T,")) {
            const bool crlf = line.endsWith("\r\n");
            QList<QByteArray> fields = line.trimmed().split(',');
            for (int at = kFirstMilking; at < kFirstMilking + kMilkings && at < fields.size(); ++at)
                if (!fields[at].isEmpty())
                    fields[at] = QByteArray::number(std::lround(fields[at].toDouble()));
            line = fields.join(',') + (crlf ? "\r\n" : "\n");
        }
        out.write(line);
    }
    return path;
}

// The herd's extract and events file, written by herdsim in a process of its own, so that this
// process holds only what the window's Loads and Merges leave, as the program would.
HerdFiles writeFiles(int cows, const QString &folder)
{
    HerdFiles files;
    files.extract = QDir(folder).filePath(QStringLiteral("JVR0001.DAT"));
    files.events = QDir(folder).filePath(QStringLiteral("events.csv"));
    const QString end = vb::formatDate(bench::herdEnd(), QStringLiteral("dd/mm/yyyy"));
    std::vector<QByteArray> arguments{QFile::encodeName(QDir(bench::binFolder()).filePath(QStringLiteral("herdsim")))};
    for (const QString &argument :
         {QStringLiteral("--cows"), QString::number(cows), QStringLiteral("--years"), QStringLiteral("10"),
          QStringLiteral("--seed"), QString::number(bench::kHerdSeed), QStringLiteral("--end"), end,
          QStringLiteral("--out"), QDir(folder).filePath(QStringLiteral("Herd%1.QDF").arg(cows)),
          QStringLiteral("--template"), bench::templateFile(), QStringLiteral("--jvr"), files.extract,
          QStringLiteral("--events"), files.events})
        arguments.push_back(QFile::encodeName(argument));
    rusage usage{};
    if (!bench::detail::spawnAndWait(arguments, usage))
        return files; // no lines: reported as a failed step
    QFile events(files.events);
    if (events.open(QIODevice::ReadOnly))
        files.eventLines = std::max<qsizetype>(0, events.readAll().count('\n') - 1); // the header is no event
    files.wholeWeights = withWholeWeights(files.extract, folder);
    return files;
}

// The Merge's time in ms, after a Load of the extract; -1 (and the messages in failure) when a step failed.
double mergeMs(bench::WindowSetting &s, const HerdFiles &files, QString &failure)
{
    s.messages->clear();
    workspace::frmMain window;
    s.dialogs->queueAnswer(files.extract);
    window.cmdLoad_Click();
    if (!window.isDataLoaded()) {
        failure = s.messages->prompts().join(QLatin1Char(' '));
        window.Form_Unload();
        return -1;
    }
    s.dialogs->queueAnswer(files.events);
    const int before = window.mergedFiles();
    const double ms = bench::bestMs(1, [&] { window.cmdMerge_Click(); });
    if (window.mergedFiles() != before + 1)
        failure = s.messages->prompts().join(QLatin1Char(' '));
    window.Form_Unload();
    return failure.isEmpty() ? ms : -1;
}

double drivePeakMb(const QStringList &arguments)
{
    QTemporaryDir programFolder;
    return bench::childPeakMb(QStringLiteral("jvrplq-drive"), arguments, programFolder.path());
}

// A size's herd files, in a folder of its own, and its fastest Merge so far (-1: none yet).
struct Size {
    int cows = 0;
    QTemporaryDir folder;
    HerdFiles files;
    QString failure;
    double merge = -1;
};

std::vector<std::unique_ptr<Size>> writeSizes()
{
    std::vector<std::unique_ptr<Size>> sizes;
    for (const int cows : bench::herdSizes({1000, 10000})) {
        auto size = std::make_unique<Size>();
        size->cows = cows;
        size->files = writeFiles(cows, size->folder.path());
        if (size->files.eventLines <= 0)
            size->failure = QStringLiteral("herdsim wrote no events");
        sizes.push_back(std::move(size));
    }
    return sizes;
}

// Every size once a round, each Merge after a Load in a fresh window and program-wide objects.
void mergeInRounds(const std::vector<std::unique_ptr<Size>> &sizes)
{
    for (int round = 0; round < bench::runCount(3); ++round) {
        for (const auto &size : sizes) {
            if (!size->failure.isEmpty())
                continue;
            bench::WindowSetting s;
            datasets::SetStartUpConstants(); // on the program-wide objects the setting made
            const double ms = mergeMs(s, size->files, size->failure);
            if (ms >= 0)
                size->merge = size->merge < 0 ? ms : std::min(size->merge, ms);
        }
    }
}

// The size's row: its fastest Merge beside the driver's peaks, and its time against the first size's.
void printSize(const Size &size, double &firstMerge)
{
    const int cows = size.cows;
    const HerdFiles &files = size.files;
    const QString date = vb::formatDate(bench::herdEnd(), QStringLiteral("dd/mm/yyyy"));
    const auto wholeRun = [&](const QString &extract) {
        return drivePeakMb({QStringLiteral("--load"), extract, QStringLiteral("--merge"), files.events,
                            QStringLiteral("--output-date"), date, QStringLiteral("--output"),
                            size.folder.filePath(QStringLiteral("Driven.CSV"))});
    };
    const double loadPeak = drivePeakMb({QStringLiteral("--load"), files.extract});
    const double wholePeak = wholeRun(files.extract);
    const double wholeWeightsLoadPeak = drivePeakMb({QStringLiteral("--load"), files.wholeWeights});
    const double wholeWeightsPeak = wholeRun(files.wholeWeights);
    const auto before = std::find_if(std::begin(kBefore), std::end(kBefore), [cows](const Before &b) { return b.cows == cows; });
    const auto was = [&](double Before::*figure) {
        return before == std::end(kBefore) ? QStringLiteral("-") : QString::number(before->*figure);
    };
    if (!size.failure.isEmpty()) {
        std::printf("%8d %8lld  the Load or Merge failed: %s\n", cows, static_cast<long long>(files.eventLines),
                    size.failure.toLocal8Bit().constData());
    } else {
        std::printf("%8d %8lld %10.0f %14.3f %10s %16.1f %10s %18.1f %10s\n", cows,
                    static_cast<long long>(files.eventLines), size.merge,
                    files.eventLines > 0 ? size.merge / static_cast<double>(files.eventLines) : 0.0,
                    qPrintable(was(&Before::mergeMsPerLine)), loadPeak * 1024.0 / cows,
                    qPrintable(was(&Before::loadKbPerCow)), wholePeak, qPrintable(was(&Before::wholeRunMb)));
        std::printf("%8s every milking written whole: Load peak %.1f MB, whole run peak %.1f MB\n", "",
                    wholeWeightsLoadPeak, wholeWeightsPeak);
        if (firstMerge > 0)
            std::printf("%8s Merge time %.1f times the first size's\n", "", size.merge / firstMerge);
        else
            firstMerge = size.merge;
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    int relayExit = 0;
    if (bench::runPeakRelay(argc, argv, relayExit))
        return relayExit;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::printf("%8s %8s %10s %14s %10s %16s %10s %18s %10s\n", "cows", "lines", "Merge ms", "ms per line", "before",
                "Load KB per cow", "before", "whole run peak MB", "before");
    std::vector<std::unique_ptr<Size>> sizes = writeSizes();
    mergeInRounds(sizes);
    double firstMerge = 0;
    for (const auto &size : sizes)
        printSize(*size, firstMerge);
    return 0;
}
