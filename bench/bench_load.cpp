// The main window's Load of a dataset file (working dataset made, file copied and compacted in
// place, opened, live cows counted, identifier taken, reopened, data date set) on generated
// ten-year herds of 1,000 and 10,000 cows, beside one VACUUM INTO of the same file through the
// SQLite C API: prints both times and their ratio. JVR_BENCH_COWS="1000" picks other sizes.

#include "BenchSupport.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileDialogService.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"
#include "workspace/frmMain.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

struct Setting {
    QTemporaryDir programFolder;
    QTemporaryDir inputs;
    vey::ScopedProgramObjects programs;
    std::shared_ptr<vey::ScriptedFileDialogService> dialogs = std::make_shared<vey::ScriptedFileDialogService>();
    std::shared_ptr<vey::ScriptedMessageService> messages = std::make_shared<vey::ScriptedMessageService>();

    Setting()
    {
        QFile::copy(bench::templateFile(), programFolder.filePath(QLatin1String(dao::kDataTemplateFileName)));
        qputenv("JVR_PROGRAM_FOLDER", programFolder.path().toUtf8());
        programs->g->g_strProgName = QStringLiteral("JVR to PLQ Converter");
        vey::setFileDialogService(dialogs);
        vey::setMessageService(messages);
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    Setting s;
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
