// Ends of the program during its start-up leave Spool alone: it may hold the working dataset of a
// copy that is still running. Only an end after the main window is up empties it.

#include "MainWindowFixture.h"

#include "app/CommandLine.h"
#include "app/ProgramLock.h"
#include "app/ProgramRun.h"
#include "datasets/SpoolLock.h"

#include <QLockFile>
#include <QTimer>

namespace {

class ProgramEndTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        qputenv("JVR_SETTINGS_DIR", settings.path(QStringLiteral("user")).toUtf8());
        qputenv("JVR_MACHINE_SETTINGS_DIR", settings.path(QStringLiteral("machine")).toUtf8());
        // The running copy's working dataset.
        programFolder.write(QStringLiteral("Spool/Live.CDF"), "the other copy's dataset");
        hooks.IsF8Down = [] { return false; };
    }
    void TearDown() override
    {
        app::ReleaseProgramLock();
        app::SetProgramCommandLine(QString());
        qunsetenv("JVR_SETTINGS_DIR");
        qunsetenv("JVR_MACHINE_SETTINGS_DIR");
        MainWindowFixture::TearDown();
    }

    // A start that wrongly goes on into the event loop is ended by the watchdog with kRanOn.
    int run(const QString &commandLine, int watchdogMs = 5000)
    {
        app::SetProgramCommandLine(commandLine);
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(kRanOn); });
        watchdog.start(watchdogMs);
        return app::RunProgram(hooks);
    }
    static constexpr int kRanOn = 99;

    QString firstPrompt() const
    {
        return messages->shown().empty() ? QString() : messages->shown().front().prompt;
    }

    testsupport::ScratchDir settings;
    app::StartUpHooks hooks = app::ProgramStartUpHooks();
};

TEST_F(ProgramEndTest, EndsDuringStartUpLeaveSpoolAlone)
{
    struct Case {
        const char *name;
        const char *commandLine;
        std::function<void()> arrange;
        const char *promptStart;
    };
    QLockFile runningCopy(app::ProgramLockFile());
    // A copy of another user, or the headless driver, on the same program folder.
    QLockFile spoolOwner(datasets::SpoolLockFile());
    const Case cases[] = {
        {"second copy", "", [&] { ASSERT_TRUE(runningCopy.tryLock(0)); }, " is already running"},
        {"Spool owned by another copy", "", [&] { ASSERT_TRUE(spoolOwner.tryLock(0)); }, "Another copy of "},
        {"bad version switch", "/VER:0.0.1", [] {}, "Unable to Launch"},
        {"unwritable log", "",
         [this] {
             QDir(programFolder.path(QStringLiteral("Logs"))).removeRecursively();
             programFolder.write(QStringLiteral("Logs"), "a file where the log folder goes");
         },
         "You do not have permission"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        messages->clear();
        c.arrange();
        EXPECT_NE(run(QString::fromLatin1(c.commandLine)), kRanOn);
        EXPECT_TRUE(firstPrompt().contains(QString::fromLatin1(c.promptStart))) << firstPrompt().toStdString();
        EXPECT_EQ(spoolFiles(), QStringList{QStringLiteral("Live.CDF")});
        // Undo this case's arrangement.
        runningCopy.unlock();
        spoolOwner.unlock();
        QFile::remove(programFolder.path(QStringLiteral("Logs")));
        qputenv("JVR_SETTINGS_DIR", settings.path(QStringLiteral("user")).toUtf8());
        app::ReleaseProgramLock();
        g().g_strProgName = QStringLiteral("JVR to PLQ Converter");
    }
}

// Settings are a convenience: a settings folder that cannot be made (its parent is a plain file,
// which stops root as well as any user) is told once, by name, and the program starts.
TEST_F(ProgramEndTest, AnUnusableSettingsFolderIsToldOnceAndTheProgramStarts)
{
    settings.write(QStringLiteral("blocker"), "not a folder");
    qputenv("JVR_SETTINGS_DIR", settings.path(QStringLiteral("blocker/user")).toUtf8());
    qputenv("JVR_MACHINE_SETTINGS_DIR", settings.path(QStringLiteral("blocker/machine")).toUtf8());
    EXPECT_EQ(run(QString(), 300), kRanOn);
    ASSERT_EQ(messages->shown().size(), 1u) << firstPrompt().toStdString();
    EXPECT_TRUE(firstPrompt().startsWith(QStringLiteral("The settings file '") +
                                         settings.path(QStringLiteral("blocker/user/CurrentUser.ini")) +
                                         QStringLiteral("' cannot be written")))
        << firstPrompt().toStdString();
}

} // namespace
