// Times the main window's Load of a dataset file (working dataset made, file put in place, opened,
// live cows counted, identifier taken, compacted, reopened, data date set) on a generated
// 1,000-cow herd with ten years of history, beside a plain copy of the same file.

#include "dao/DataTemplate.h"
#include "vb/DateFunctions.h"
#include "herdsim/HerdSimulator.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileDialogService.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"
#include "workspace/frmMain.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

struct Setting {
    QTemporaryDir programFolder;
    QTemporaryDir inputs;
    vey::ScopedProgramObjects programs;
    std::shared_ptr<vey::ScriptedFileDialogService> dialogs = std::make_shared<vey::ScriptedFileDialogService>();
    std::shared_ptr<vey::ScriptedMessageService> messages = std::make_shared<vey::ScriptedMessageService>();
    QString herd;

    Setting()
    {
        const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
        const QString templ = QFileInfo(exe).dir().filePath(QLatin1String(dao::kDataTemplateFileName));
        QFile::copy(templ, programFolder.filePath(QLatin1String(dao::kDataTemplateFileName)));
        qputenv("JVR_PROGRAM_FOLDER", programFolder.path().toUtf8());
        herd = inputs.filePath(QStringLiteral("Herd1000.QDF"));
        veyanimals::HerdSimulationSettings settings;
        settings.cows = 1000;
        settings.years = 10;
        settings.seed = 11;
        settings.endDate = vb::fromQDate(QDate(2024, 3, 31));
        veyanimals::writeSimulatedDataset(templ, herd, settings);
        programs->g->g_strProgName = QStringLiteral("JVR to PLQ Converter");
        vey::setFileDialogService(dialogs);
        vey::setMessageService(messages);
    }
};

Setting &setting()
{
    static Setting s;
    return s;
}

void BM_PlainCopy(benchmark::State &state)
{
    Setting &s = setting();
    const QString copy = s.inputs.filePath(QStringLiteral("copy.QDF"));
    for (auto _ : state) {
        QFile::remove(copy);
        benchmark::DoNotOptimize(QFile::copy(s.herd, copy));
    }
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);

void BM_LoadDatasetFile(benchmark::State &state)
{
    Setting &s = setting();
    for (auto _ : state) {
        workspace::frmMain window;
        s.dialogs->queueAnswer(s.herd);
        window.cmdLoad_Click();
        if (!window.isDataLoaded())
            state.SkipWithError("the Load failed");
        state.PauseTiming();
        window.Form_Unload();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadDatasetFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
