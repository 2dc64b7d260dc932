#pragma once

// What the Output and Load benchmarks share: generated herds of any size, the plain C reads they
// are measured against, wall-clock timing (best of a few runs: the machine may be busy), and
// the peak memory of a child process.

#include "dao/DataTemplate.h"
#include "vb/DateFunctions.h"
#include "herdsim/HerdSimulator.h"

#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sqlite3.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace bench {

// The last day of every generated herd's history, and the Output date.
inline vb::Date herdEnd()
{
    return vb::fromQDate(QDate(2024, 3, 31));
}

// The seed of every generated herd.
constexpr unsigned kHerdSeed = 11;

inline QString binFolder()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

inline QString templateFile()
{
    return QDir(binFolder()).filePath(QLatin1String(dao::kDataTemplateFileName));
}

// A writable copy of the data template at the path.
inline QString freshTemplateCopy(const QString &path)
{
    QFile::copy(templateFile(), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

// Herd sizes from JVR_BENCH_COWS ("100,1000"), else the given ones.
inline std::vector<int> herdSizes(std::vector<int> sizes)
{
    const QString asked = qEnvironmentVariable("JVR_BENCH_COWS");
    if (asked.isEmpty())
        return sizes;
    sizes.clear();
    for (const QString &part : asked.split(QLatin1Char(','), Qt::SkipEmptyParts))
        sizes.push_back(part.trimmed().toInt());
    return sizes;
}

// A ten-year herd of the size, written into the folder (made once per run).
inline QString writeHerd(const QString &folder, int cows)
{
    const QString path = QDir(folder).filePath(QStringLiteral("Herd%1.QDF").arg(cows));
    veyanimals::HerdSimulationSettings settings;
    settings.cows = cows;
    settings.years = 10;
    settings.seed = kHerdSeed;
    settings.endDate = herdEnd();
    veyanimals::writeSimulatedDataset(templateFile(), path, settings);
    return path;
}

// The number of turns a benchmark takes: JVR_BENCH_RUNS, else the benchmark's own default.
inline int runCount(int fallback)
{
    const int asked = qEnvironmentVariableIntValue("JVR_BENCH_RUNS");
    return asked > 0 ? asked : fallback;
}

// Milliseconds of the fastest of the runs.
inline double bestMs(int runs, const std::function<void()> &work)
{
    double best = 0;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        best = i == 0 ? ms : std::min(best, ms);
    }
    return best;
}

// One read of every column of every row of the query through the SQLite C API, on a connection
// of its own; the number of rows.
inline long plainRead(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    long rows = 0;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
            const int columns = sqlite3_column_count(statement);
            volatile double sink = 0;
            while (sqlite3_step(statement) == SQLITE_ROW) {
                for (int c = 0; c < columns; ++c) {
                    switch (sqlite3_column_type(statement, c)) {
                    case SQLITE_INTEGER: sink = sink + static_cast<double>(sqlite3_column_int64(statement, c)); break;
                    case SQLITE_FLOAT: sink = sink + sqlite3_column_double(statement, c); break;
                    case SQLITE_TEXT:
                    case SQLITE_BLOB:
                        sqlite3_column_text(statement, c);
                        sink = sink + sqlite3_column_bytes(statement, c);
                        break;
                    default: break;
                    }
                }
                ++rows;
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

// One VACUUM INTO of the file (the target is replaced).
inline void plainVacuumInto(const QString &path, const QString &target)
{
    QFile::remove(target);
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        const QByteArray sql = "VACUUM INTO '" + QFile::encodeName(target).replace('\'', "''") + "'";
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}

namespace detail {

// Spawns a program (output to /dev/null) and waits for it; its resource use in usage. False when
// it could not run or did not end with 0.
inline bool spawnAndWait(const std::vector<QByteArray> &texts, rusage &usage)
{
    std::vector<QByteArray> copies = texts;
    std::vector<char *> argv;
    for (QByteArray &text : copies)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return false;
    int status = 0;
    return wait4(child, &status, 0, &usage) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace detail

// A child's peak memory counts the memory of the process it was started from until it runs its
// program, so the program is started from a small relay process: this benchmark started again
// with "--peak-relay FILE PROGRAM ARGS...", which runs the program and writes its peak (kB) to
// FILE. Call first thing in main; true when this process was the relay.
inline bool runPeakRelay(int argc, char **argv, int &exitCode)
{
    if (argc < 4 || std::strcmp(argv[1], "--peak-relay") != 0)
        return false;
    std::vector<QByteArray> texts;
    for (int i = 3; i < argc; ++i)
        texts.emplace_back(argv[i]);
    rusage usage{};
    exitCode = 1;
    if (detail::spawnAndWait(texts, usage)) {
        if (std::FILE *out = std::fopen(argv[2], "w")) {
            std::fprintf(out, "%ld\n", usage.ru_maxrss);
            std::fclose(out);
            exitCode = 0;
        }
    }
    return true;
}

// Runs a program of the bin folder with its own program folder (holding the data template) and
// returns its peak resident memory in MB, or -1 when it failed.
inline double childPeakMb(const QString &program, const QStringList &arguments, const QString &programFolder)
{
    QFile::copy(templateFile(), QDir(programFolder).filePath(QLatin1String(dao::kDataTemplateFileName)));
    const QString peakFile = QDir(programFolder).filePath(QStringLiteral("peak.txt"));
    std::vector<QByteArray> texts{QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()),
                                  "--peak-relay", QFile::encodeName(peakFile),
                                  QFile::encodeName(QDir(binFolder()).filePath(program))};
    for (const QString &argument : arguments)
        texts.push_back(argument.toLocal8Bit());
    qputenv("JVR_PROGRAM_FOLDER", QFile::encodeName(programFolder));
    qputenv("JVR_SETTINGS_DIR", QFile::encodeName(QDir(programFolder).filePath(QStringLiteral("settings"))));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    rusage usage{};
    QFile peak(peakFile);
    if (!detail::spawnAndWait(texts, usage) || !peak.open(QIODevice::ReadOnly))
        return -1;
    return peak.readAll().trimmed().toDouble() / 1024.0; // kB on Linux
}

} // namespace bench
