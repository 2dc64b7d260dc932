// The main window's Load of a JVR extract of a generated ten-year herd of 1,000 cows (dataset made,
// extract checked, read, checked against the herd and committed in one transaction), beside one
// transaction of prepared INSERTs, through the SQLite C API, of the same herd's rows into a copy
// of the data template: prints both times and their ratio. JVR_BENCH_COWS="100" picks other sizes.
// JVR_BENCH_RUNS the number of turns (3). A Load that fails prints its message in place of a time.

#include "WindowSetting.h"
#include "herdsim/HerdSimulatorJvr.h"
#include "dao/Database.h"
#include "datasets/StartUpConstants.h"
#include "workspace/frmMain.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>

namespace {

// The tables a Load of an extract writes.
const char *const kTables[] = {"Livestock", "Movements", "GroupMove", "Usage", "MilkAn", "Invoice", "Customers"};

QString extractOf(const QString &herd, const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("JVR0001.DAT"));
    const std::shared_ptr<dao::Database> db = dao::Database::open(herd);
    veyanimals::writeSimulatedJvrExtract(*db, path);
    db->close();
    return path;
}

bool exec(sqlite3 *db, const QByteArray &sql)
{
    return sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Copies each table's rows from the herd into the template copy through one prepared INSERT per
// table, all in one transaction; the number of rows.
long preparedInserts(const QString &herd, const QString &target)
{
    QFile::remove(target);
    QFile::copy(bench::templateFile(), target);
    QFile(target).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    sqlite3 *db = nullptr;
    long rows = 0;
    if (sqlite3_open(QFile::encodeName(target).constData(), &db) != SQLITE_OK)
        return -1;
    sqlite3_stmt *attach = nullptr;
    sqlite3_prepare_v2(db, "ATTACH DATABASE ? AS herd", -1, &attach, nullptr);
    const QByteArray herdName = QFile::encodeName(herd);
    sqlite3_bind_text(attach, 1, herdName.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_step(attach);
    sqlite3_finalize(attach);
    exec(db, "BEGIN");
    for (const char *table : kTables) {
        exec(db, QByteArray("DELETE FROM main.") + table);
        sqlite3_stmt *read = nullptr;
        sqlite3_prepare_v2(db, (QByteArray("SELECT * FROM herd.") + table).constData(), -1, &read, nullptr);
        const int columns = sqlite3_column_count(read);
        QByteArray insert = QByteArray("INSERT INTO main.") + table + " VALUES (";
        for (int c = 0; c < columns; ++c)
            insert += c == 0 ? "?" : ", ?";
        insert += ")";
        sqlite3_stmt *write = nullptr;
        sqlite3_prepare_v2(db, insert.constData(), -1, &write, nullptr);
        while (sqlite3_step(read) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c)
                sqlite3_bind_value(write, c + 1, sqlite3_column_value(read, c));
            sqlite3_step(write);
            sqlite3_reset(write);
            ++rows;
        }
        sqlite3_finalize(write);
        sqlite3_finalize(read);
    }
    exec(db, "COMMIT");
    sqlite3_close(db);
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    bench::WindowSetting s;
    // The constants the program sets at start-up (the absent-date markers among them), as its Loads see them.
    datasets::SetStartUpConstants();
    std::printf("%8s %10s %14s %10s %7s\n", "cows", "rows", "INSERTs ms", "Load ms", "ratio");
    for (const int cows : bench::herdSizes({1000})) {
        const QString herd = bench::writeHerd(s.inputs.path(), cows);
        const QString extract = extractOf(herd, s.inputs.path());
        const QString copy = s.inputs.filePath(QStringLiteral("inserts.CDF"));
        long rows = 0;
        double insertMs = 0, loadMs = 0;
        QString failure;
        // The INSERTs and the Load take turns, so that a change in the machine's load between them
        // does not reach the ratio; the fastest of each counts.
        for (int run = 0; run < bench::runCount(3); ++run) {
            const double inserts = bench::bestMs(1, [&] { rows = preparedInserts(herd, copy); });
            const double load = bench::bestMs(1, [&] {
                s.messages->clear();
                workspace::frmMain window;
                s.dialogs->queueAnswer(extract);
                window.cmdLoad_Click();
                if (!window.isDataLoaded())
                    failure = s.messages->prompts().join(QLatin1Char(' '));
                window.Form_Unload();
            });
            insertMs = run == 0 ? inserts : std::min(insertMs, inserts);
            loadMs = run == 0 ? load : std::min(loadMs, load);
        }
        if (!failure.isEmpty()) {
            std::printf("%8d %10ld %14.1f %10s %7s  the Load failed: %s\n", cows, rows, insertMs, "-", "-",
                        failure.toLocal8Bit().constData());
        } else {
            std::printf("%8d %10ld %14.1f %10.1f %7.2f\n", cows, rows, insertMs, loadMs,
                        insertMs > 0 ? loadMs / insertMs : 0.0);
        }
        std::fflush(stdout);
        QFile::remove(herd);
        QFile::remove(copy);
    }
    return 0;
}
