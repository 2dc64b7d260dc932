// The main window's Load of a dataset file (working dataset made, file copied and compacted in
// place, opened, live cows counted, identifier taken, reopened, data date set) on generated
// ten-year herds of 1,000 and 10,000 cows, beside one VACUUM INTO of the same file through the
// SQLite C API: prints both times and their ratio. JVR_BENCH_COWS="1000" picks other sizes.

#include "WindowSetting.h"
#include "workspace/frmMain.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    bench::WindowSetting s;
    std::printf("%8s %10s %16s %10s %7s\n", "cows", "file MB", "VACUUM INTO ms", "Load ms", "ratio");
    for (const int cows : bench::herdSizes({1000, 10000})) {
        const QString herd = bench::writeHerd(s.inputs.path(), cows);
        const QString copy = s.inputs.filePath(QStringLiteral("copy.QDF"));
        const double vacuumMs = bench::bestMs(3, [&] { bench::plainVacuumInto(herd, copy); });
        bool loaded = true;
        const double loadMs = bench::bestMs(3, [&] {
            workspace::frmMain window;
            s.dialogs->queueAnswer(herd);
            window.cmdLoad_Click();
            loaded = loaded && window.isDataLoaded();
            window.Form_Unload();
        });
        if (!loaded)
            std::fprintf(stderr, "the Load of %d cows failed\n", cows);
        std::printf("%8d %10.1f %16.1f %10.1f %7.2f\n", cows, QFileInfo(herd).size() / 1048576.0, vacuumMs, loadMs,
                    vacuumMs > 0 ? loadMs / vacuumMs : 0.0);
        std::fflush(stdout);
        QFile::remove(herd);
        QFile::remove(copy);
    }
    return 0;
}
