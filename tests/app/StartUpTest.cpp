/*
 * Runs the program's start in a sandbox, from the start-up form's loading to the main window or an
 * early end. Hooks stand in for the outer steps and note their order, while messages, settings and
 * the program folder are read back from the sandbox. The program lock stays with the test process
 * after a start, so tests that start repeatedly give it up where the next start needs it free.
 * Other copies are played by a QLockFile or a forked process, and the update tests add a shell
 * script as updater.
 */
#include "app/CommandLine.h"
#include "app/PendingUpdate.h"
#include "app/ProgramLock.h"
#include "appcore/LockFiles.h"
#include "appcore/RegistryAccess.h"
#include "dao/PlainFiles.h"
#include "app/StartUp.h"
#include "app/frmDummyMain.h"
#include "app/frmMenus.h"
#include "support/WidgetApplication.h"
#include "support/AnotherAccount.h"
#include "support/StartUpSandbox.h"

#include "vb/VbError.h"
#include "veyshared/PublicFunctions.h"
#include "veyshared/SettingsFile.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QLockFile>
#include <QPointer>
#include <QSysInfo>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Begins with the full stop because it completes two different sentences: the plain one below, and
// the one that ends with the running copy's folder in quotes.
const QString kOneCopyEach = QStringLiteral(
    ".\r\n\r\nOnly one copy of it runs at a time for each account on this computer, whatever its folder: please use "
    "that copy, or close it and start this one again.");
// A running copy whose lock does not say where it was started from.
const QString kAlreadyRunning = QStringLiteral("JVR to PLQ Converter is already running") + kOneCopyEach;

// Another copy of the program, started from a folder of its own, in a process of its own that holds
// the program's lock until the object goes.
class RunningCopy {
public:
    // The child takes the lock and reports 'y' or 'n' through the first pipe, then blocks on the
    // second. The constructor waits for that report, so the answer of holdsTheLock() is settled
    // before the test goes on.
    explicit RunningCopy(const QString &programFolder)
    {
        int ready[2], end[2];
        if (::pipe(ready) != 0 || ::pipe(end) != 0)
            return;
        m_pid = ::fork();
        // The child must close its copy of the second pipe's write end. Left open, it would keep
        // the read below from ever seeing the end of the pipe, and the destructor would wait for
        // the child for good.
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(end[1]);
            // Set in the child alone, so the test's own environment keeps its program folder.
            qputenv("JVR_PROGRAM_FOLDER", programFolder.toUtf8());
            const char held = app::AcquireProgramLock() ? 'y' : 'n';
            // The child leaves through _exit, which runs no destructors, so the copied fixture
            // does not clean up the sandbox that the parent still uses.
            char ended = 0;
            if (::write(ready[1], &held, 1) == 1)
                static_cast<void>(::read(end[0], &ended, 1)); // until the test closes its end
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(end[0]);
        m_end = end[1];
        char held = 0;
        m_held = m_pid > 0 && ::read(ready[0], &held, 1) == 1 && held == 'y';
        ::close(ready[0]);
    }
    // Closing the write end wakes the child. Waiting for it to end matters too: a start made
    // straight afterwards would otherwise still meet its lock.
    ~RunningCopy()
    {
        ::close(m_end);
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
    }
    RunningCopy(const RunningCopy &) = delete;
    RunningCopy &operator=(const RunningCopy &) = delete;

    bool holdsTheLock() const { return m_held; }

private:
    // Stays -1 when a pipe or the fork fails; m_held is then false and the test's assertion stops
    // there.
    pid_t m_pid = -1;
    int m_end = -1;
    bool m_held = false;
};

// Base of the start tests. A test adjusts hooks, f8Down or scrollBarTwips, calls start(), then
// compares steps, the values kept from the form and the sandbox's messages.
class StartUpTest : public ::testing::Test {
protected:
    StartUpTest()
    {
        ensureApplication();
        hooks.InitialiseDLLs = [this](bool skip) { steps << (skip ? "InitialiseDLLs(skip)" : "InitialiseDLLs"); };
        // Supplies the name and version that the expected messages and updater arguments contain.
        // A test that needs the lock file's path before any start sets the name itself.
        hooks.SetProgramDetails = [this] {
            steps << "SetProgramDetails";
            sandbox.g().g_strProgName = QStringLiteral("JVR to PLQ Converter");
            sandbox.g().g_strProgVerNo = QStringLiteral("1.1.003");
        };
        hooks.SetStartUpConstants = [this] { steps << "SetStartUpConstants"; };
        hooks.ShowMainWindow = [this] { steps << "ShowMainWindow"; };
        hooks.IsF8Down = [this] { return f8Down; };
        hooks.ScrollBarWidthTwips = [this] { return scrollBarTwips; };
        // For tests that call the start-up code without start(), so that no switch remains from an
        // earlier test.
        app::SetProgramCommandLine(QString());
    }
    // The lock outlives the fixture because the process holds it; without this the next test would
    // begin with it taken.
    ~StartUpTest() override { app::ReleaseProgramLock(); }

    // Runs the start-up and the event loop turn that opens the main window; False when the
    // program ended instead.
    bool start(const QString &commandLine = {})
    {
        app::SetProgramCommandLine(commandLine);
        // Once the main window is up the form deletes itself, which the QPointer shows. When the
        // program ends during loading, nothing else deletes it, so the catch block does.
        auto *form = new app::frmDummyMain(hooks);
        QPointer<app::frmDummyMain> guard(form);
        try {
            form->Form_Load();
        } catch (const vb::ProgramEnd &) {
            delete form;
            return false;
        }
        // Copied now because the form is gone once the events below have run.
        visibleAfterLoad = form->isVisible();
        geometryAfterLoad = form->geometry();
        captionAfterLoad = form->windowTitle();
        infoAfterLoad = form->lblInfo()->text();
        // processEvents() alone leaves deferred deletions waiting when no event loop is running,
        // so they are sent by hand. Five rounds give chained events room, and a form that never
        // closes fails the check below instead of hanging the test.
        for (int i = 0; i < 5 && guard; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_FALSE(guard) << "the start-up window closes once the main window is up";
        return true;
    }

    QString setting(const char *name)
    {
        return app::RegGetData(QString::fromLatin1(name), vb::Variant(app::HKEY_CURRENT_USER));
    }
    void store(const char *name, const QString &value)
    {
        app::RegSetData(QString::fromLatin1(name), value, vb::Variant(app::HKEY_CURRENT_USER));
    }
    // Gives an empty text both for an empty file and for one that is missing or cannot be opened.
    QString readProgramFile(const QString &relative)
    {
        QFile file(sandbox.programFolder(relative));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    ProgramSandbox sandbox;
    testsupport::ScratchDir runtime;
    // Takes its value from runtime, so it must stay declared after it.
    EnvGuard runtimeDir{"XDG_RUNTIME_DIR", runtime.path()};
    app::StartUpHooks hooks;
    // The names of the recorded hooks in the order they ran. The F8 and scroll bar hooks only
    // answer and leave no entry.
    QStringList steps;
    bool f8Down = false;
    // Below the cap of 270, so an ordinary start keeps it unchanged.
    int scrollBarTwips = 255;
    bool visibleAfterLoad = false;
    QRect geometryAfterLoad;
    QString captionAfterLoad, infoAfterLoad;
};

} // namespace

TEST_F(StartUpTest, StepsRunInOrderAndOpenTheMainWindow)
{
    ASSERT_TRUE(start(QStringLiteral("/G")));
    // The whole list is compared, so a step that is repeated, missing or out of place fails, as
    // does an InitialiseDLLs call with its skip flag set.
    EXPECT_EQ(steps, (QStringList{"InitialiseDLLs", "SetProgramDetails", "SetStartUpConstants", "ShowMainWindow"}));
    EXPECT_FALSE(visibleAfterLoad) << "only a split load shows the start-up window";
    EXPECT_EQ(captionAfterLoad, QStringLiteral("JVR to PLQ Converter"));
    EXPECT_EQ(sandbox.g().g_lngScrollBarSize, 255);
    EXPECT_TRUE(sandbox.g().g_strCurrentDataSet.isEmpty());
    EXPECT_TRUE(readProgramFile(QStringLiteral("Logs/Program.log")).contains(QStringLiteral("\tStart")));
    EXPECT_TRUE(app::Menus().isVisible()) << "the G switch puts up the grey backdrop";
    EXPECT_FALSE(app::Menus().isEnabled());
    // The backdrop is not part of the fixture and would stay on the screen after this test.
    app::Menus().hide();
    EXPECT_TRUE(sandbox.messages->shown().empty());
}

TEST_F(StartUpTest, WideScrollBarsAreCappedWithoutAWordAtStart)
{
    // 300 is over the cap of 270. The start stores 270 silently, whereas the later direct check
    // with 300 stores the same value and shows a message; 240 is under the cap and is taken as it
    // is.
    scrollBarTwips = 300;
    ASSERT_TRUE(start(QStringLiteral("/YQBP")));
    EXPECT_EQ(sandbox.g().g_lngScrollBarSize, 270);
    EXPECT_EQ(captionAfterLoad, QStringLiteral("YQ BP Loading..."));
    EXPECT_TRUE(sandbox.messages->shown().empty());

    app::CheckScrollBarSize(300); // a later settings change says why
    ASSERT_EQ(sandbox.messages->shown().size(), 1u);
    EXPECT_TRUE(sandbox.messages->shown()[0].prompt.startsWith(
        QStringLiteral("JVR to PLQ Converter will not display some controls correctly at the selected scrollbar width.\r\r")));
    EXPECT_EQ(sandbox.g().g_lngScrollBarSize, 270);
    app::CheckScrollBarSize(240);
    EXPECT_EQ(sandbox.g().g_lngScrollBarSize, 240);
}

TEST_F(StartUpTest, MinimisedWindowStateIsRewrittenAsNormal)
{
    store("ResizeWindowState", QStringLiteral("1"));
    ASSERT_TRUE(start());
    // Read from the settings, not from the window: the stored 1 itself must be replaced, or the
    // next start would find it again.
    EXPECT_EQ(setting("ResizeWindowState"), QStringLiteral("0"));
}

// The start reads the window's place and state and the last dataset, each value through the files
// that may hold it: each settings file is parsed once.
TEST_F(StartUpTest, TheStartParsesEachSettingsFileOnce)
{
    store("ResizeL", QStringLiteral("40"));
    store("DatasetLastUsed", QStringLiteral("Live4"));
    // Adds a read through the settings in the middle of the start, so the count below covers
    // values asked for at different moments.
    hooks.SetStartUpConstants = [this] { steps << setting("DatasetLastUsed"); };
    // The counter runs on for the whole process, so only the difference across this start tells
    // anything.
    const int before = vey::SettingsTextsParsed();
    ASSERT_TRUE(start());
    EXPECT_EQ(steps.value(2), QStringLiteral("Live4"));
    EXPECT_LE(vey::SettingsTextsParsed() - before, 2) << "the user's settings file and the machine's, once each";
}

TEST_F(StartUpTest, SavedPlacementIsAppliedOnlyForASplitLoad)
{
    sandbox.folder().write(QStringLiteral("Live.CDF"), "data");
    store("ResizeL", QStringLiteral("40"));
    store("ResizeT", QStringLiteral("30"));
    store("ResizeR", QStringLiteral("540"));
    store("ResizeB", QStringLiteral("430"));
    // The seventh field between commas asks for the split load: TRUE turns it on, while 0 or a
    // missing field leaves it off.
    struct Case {
        const char *commandLine;
        bool splitLoad;
    } cases[] = {
        {"/AR:,Live.CDF,,,,,TRUE", true},
        {"/AR:,Live.CDF,,,,,0", false},
        {"/AR:,Live.CDF", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.commandLine);
        steps.clear();
        ASSERT_TRUE(start(QString::fromLatin1(c.commandLine)));
        EXPECT_EQ(visibleAfterLoad, c.splitLoad);
        // The settings hold edges, not sizes: 540 - 40 gives the width 500 and 430 - 30 the height
        // 400.
        EXPECT_EQ(geometryAfterLoad == QRect(40, 30, 500, 400), c.splitLoad);
        EXPECT_EQ(infoAfterLoad == QStringLiteral("Loading Zarvo.....Please Wait"), c.splitLoad);
        EXPECT_TRUE(steps.contains(QStringLiteral("ShowMainWindow")));
        app::ReleaseProgramLock();
    }
}

TEST_F(StartUpTest, SecondCopyIsRefusedUnlessReloadedOrBackFromUpdate)
{
    sandbox.g().g_strProgName = QStringLiteral("JVR to PLQ Converter");
    // Held through all the cases below. QLockFile refuses a second holder within one process too,
    // so no other process is needed here.
    QLockFile firstCopy(app::ProgramLockFile());
    ASSERT_TRUE(firstCopy.tryLock(0));
    // The switch H lets the copy in when it stands alone or with 5, but H:0 is refused like a
    // start without switches.
    struct Case {
        const char *commandLine;
        bool refused;
    } cases[] = {
        {"", true}, {"/H:0", true}, {"/G", true}, {"/R", false}, {"/YQBP", false}, {"/H", false}, {"/H:5", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.commandLine);
        // A start leaves its values in the shared declarations; each case begins from fresh ones,
        // as a new process would.
        sandbox.g() = vey::Declarations{};
        sandbox.messages->clear();
        steps.clear();
        EXPECT_EQ(start(QString::fromLatin1(c.commandLine)), !c.refused);
        EXPECT_EQ(steps.contains(QStringLiteral("ShowMainWindow")), !c.refused);
        if (c.refused) {
            ASSERT_EQ(sandbox.messages->shown().size(), 1u);
            EXPECT_EQ(sandbox.messages->shown()[0].prompt, kAlreadyRunning);
            EXPECT_EQ(sandbox.messages->shown()[0].buttons, 16);
            EXPECT_EQ(sandbox.messages->shown()[0].title, QStringLiteral("JVR to PLQ Converter"));
        } else {
            EXPECT_TRUE(sandbox.messages->shown().empty());
        }
    }
    firstCopy.unlock();
    sandbox.g() = vey::Declarations{};
    EXPECT_TRUE(start()) << "the copy may start once the first has ended";
    // This process now holds the lock itself, which must not count as another copy.
    EXPECT_FALSE(app::ProgramLockHeldByOther());
}

// One copy runs for each account, whatever its folder: the refusal names the folder the running
// copy was started from, which its lock notes, and says how to go on.
TEST_F(StartUpTest, ASecondCopyIsToldWhereTheRunningOneWasStartedFrom)
{
    sandbox.g().g_strProgName = QStringLiteral("JVR to PLQ Converter");
    testsupport::ScratchDir elsewhere;
    {
        // A process of its own is needed because the lock has to note a folder other than this
        // test's. The inner block ends that copy before the second start.
        const RunningCopy running(elsewhere.path());
        ASSERT_TRUE(running.holdsTheLock());
        EXPECT_FALSE(start());
        ASSERT_EQ(sandbox.messages->shown().size(), 1u);
        EXPECT_EQ(sandbox.messages->shown()[0].prompt,
                  QStringLiteral("JVR to PLQ Converter is already running, started from the folder '") +
                      elsewhere.path() + QLatin1Char('\'') + kOneCopyEach);
    }
    sandbox.messages->clear();
    sandbox.g() = vey::Declarations{};
    EXPECT_TRUE(start()) << "the copy may start once the first has ended";
}

TEST_F(StartUpTest, CopiesLetInBesideAnotherStillHoldALock)
{
    sandbox.g().g_strProgName = QStringLiteral("JVR to PLQ Converter");
    const QFileInfo programLock(app::ProgramLockFile());
    // Counts the lock files beside the program's that somebody holds. The pattern asks for a
    // further part between the base name and .lock, so the file named by the base name alone is
    // left out.
    const auto sideLocksHeld = [&] {
        int held = 0;
        const QStringList sides = programLock.dir().entryList({programLock.completeBaseName() + QStringLiteral(".*.lock")});
        for (const QString &side : sides) {
            QLockFile probe(programLock.dir().filePath(side));
            // With 0, age alone never makes a lock stale, so the probe cannot take over a held one
            // for being old.
            probe.setStaleLockTime(0);
            // LockFailedError means that another holder has it; a file that cannot be opened for
            // other reasons is not counted. A probe that does get the lock drops it at the end of
            // the round.
            if (!probe.tryLock(0) && probe.error() == QLockFile::LockFailedError)
                ++held;
        }
        return held;
    };
    for (const char *commandLine : {"/R", "/YQBP", "/H"}) {
        SCOPED_TRACE(commandLine);
        QLockFile firstCopy(app::ProgramLockFile());
        ASSERT_TRUE(firstCopy.tryLock(0));
        sandbox.g() = vey::Declarations{};
        ASSERT_TRUE(start(QString::fromLatin1(commandLine)));
        firstCopy.unlock(); // the first copy ends; this one runs on, and a later start must see it
        EXPECT_EQ(sideLocksHeld(), 1);
        app::ReleaseProgramLock();
        EXPECT_EQ(sideLocksHeld(), 0);
    }

    // Seen from a copy holding the program's lock: a copy beside it stops the update hand-over.
    ASSERT_TRUE(app::AcquireProgramLock());
    // Made by hand in the same name pattern, with 4242 where a copy's own part of the name would
    // stand.
    QLockFile besideCopy(programLock.dir().filePath(programLock.completeBaseName() + QStringLiteral(".4242.lock")));
    ASSERT_TRUE(besideCopy.tryLock(0));
    bool mobileLink = true;
    EXPECT_TRUE(app::ProgramLockHeldByOther());
    EXPECT_FALSE(app::DeleteLockFiles(0, mobileLink));
    besideCopy.unlock();
    EXPECT_TRUE(app::DeleteLockFiles(0, mobileLink));
}

TEST_F(StartUpTest, ProgramCarriesItsIcon)
{
    ASSERT_TRUE(start());
    EXPECT_FALSE(app::Menus().windowIcon().isNull());
    // Equal cache keys mean that both windows share the same icon data, not merely that each has
    // some icon.
    EXPECT_EQ(QApplication::windowIcon().cacheKey(), app::Menus().windowIcon().cacheKey());
}

TEST_F(StartUpTest, UnhandledStartUpErrorIsReportedAsTheRuntimeDoes)
{
    // Thrown from a hook in the middle of the start, where no step handles it. The number and
    // description must both reach the message, and the error must come out as ProgramEnd.
    hooks.SetStartUpConstants = [] { throw vb::VbError(2051, QStringLiteral("RegGetData"), QStringLiteral("Key not known: X")); };
    app::SetProgramCommandLine(QString());
    // Called without start(), which would catch ProgramEnd and turn it into false.
    EXPECT_THROW(app::StartUp(hooks), vb::ProgramEnd);
    ASSERT_EQ(sandbox.messages->shown().size(), 1u);
    EXPECT_EQ(sandbox.messages->shown()[0].prompt, QStringLiteral("Run-time error '2051':\n\nKey not known: X"));
    EXPECT_EQ(sandbox.messages->shown()[0].buttons, 16);
    EXPECT_EQ(sandbox.messages->shown()[0].title, QStringLiteral("JVR to PLQ Converter"));
}

TEST_F(StartUpTest, BadCommandLineEndsTheProgramAfterItsMessage)
{
    EXPECT_FALSE(start(QStringLiteral("/VER:1.0.000")));
    ASSERT_EQ(sandbox.messages->shown().size(), 1u);
    EXPECT_TRUE(sandbox.messages->shown()[0].prompt.startsWith(QStringLiteral("Unable to Launch JVR to PLQ Converter")));
    EXPECT_FALSE(steps.contains(QStringLiteral("ShowMainWindow")));
}

TEST_F(StartUpTest, UnwritableLogEndsTheProgramWithTheWriteAccessMessage)
{
    // A plain file of that name stops the folder from being made even for root, whom permission
    // bits would not hold back.
    sandbox.folder().write(QStringLiteral("Logs"), "a file where the log folder should be");
    EXPECT_FALSE(start());
    ASSERT_EQ(sandbox.messages->shown().size(), 1u);
    EXPECT_EQ(sandbox.messages->shown()[0].prompt,
              QStringLiteral("You do not have permission  to write on this drive\nPlease contact your system administrator"));
    EXPECT_EQ(sandbox.messages->shown()[0].title, QStringLiteral("JVR to PLQ Converter - Write Access Error"));
}

TEST(PendingUpdateMessage, LastNoUpdateLineDecides)
{
    // Of True followed by False the later wins, so the update is not held back. -1 counts as true
    // and 0 as false, and neither letter case nor a space after the colon matters.
    struct Case {
        const char *text;
        bool heldBack;
    } cases[] = {
        {"", false},
        {"NOUPDATE:True", true},
        {"noupdate: true\r\n", true},
        {"NOUPDATE:True\nNOUPDATE:False", false},
        {"NOUPDATE:False\nother line\nNOUPDATE:-1", true},
        {"NOUPDATE:True\nNOUPDATE:maybe", true}, // no truth value: the earlier line stands
        {" NOUPDATE:True", false},              // the line must begin with it
        {"Version 1.1.004\nNOUPDATE:0", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(app::UpdateHeldBack(QString::fromLatin1(c.text)), c.heldBack) << c.text;
}

// Puts a working updater into the program folder before each test, so a missing record means that
// it was not started, not that there was none to start.
class PendingUpdateTest : public StartUpTest {
protected:
    PendingUpdateTest()
    {
        writeUpdater(QStringLiteral("hoplin"));
    }
    // A stand-in updater that records its arguments, one a line, in the program folder (named in it:
    // a program started from its descriptor knows no folder of its own).
    QString writeUpdater(const QString &name)
    {
        const QByteArray record = QFile::encodeName(sandbox.programFolder(QStringLiteral("updater-args")));
        // The arguments go to a .tmp file that is then renamed to .txt. A reader that waits for
        // the .txt name therefore never sees a half-written list.
        const QString updater = sandbox.folder().write(name, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record +
                                                                 ".tmp'\nmv '" + record + ".tmp' '" + record + ".txt'\n");
        QFile::setPermissions(updater, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return updater;
    }
    // The updater runs on its own after the start has ended, so its record is awaited for up to 10
    // seconds. After that the list is empty and the comparison fails.
    QStringList updaterArguments()
    {
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(sandbox.programFolder(QStringLiteral("updater-args.txt"))) && waited.elapsed() < 10000)
            QThread::msleep(20);
        return readProgramFile(QStringLiteral("updater-args.txt")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

TEST_F(PendingUpdateTest, PendingUpdateStartsTheUpdaterAndEndsTheProgram)
{
    // The second line cancels the first, so the update is pending, not held back.
    sandbox.folder().write(QStringLiteral("Zarvo.pig.message"), "NOUPDATE:True\nNOUPDATE:False\n");
    EXPECT_FALSE(start());
    // The updater is given the process id, the version set by the hook and the name of the running
    // program, here the test program.
    EXPECT_EQ(updaterArguments(), (QStringList{QString::number(QCoreApplication::applicationPid()),
                                               QStringLiteral("1.1.003"), QStringLiteral("tests_app")}));
    EXPECT_FALSE(steps.contains(QStringLiteral("SetStartUpConstants")));
}

TEST_F(PendingUpdateTest, HeldBackOrSkippedUpdatesLetTheStartGoOn)
{
    // Three ways to go on: no message, a message that holds the update back, and a pending update
    // with F8 down. The empty text holds nothing back, so in the last case F8 alone makes the
    // difference.
    struct Case {
        const char *message; // nullptr: no message file
        bool f8;
    } cases[] = {{nullptr, false}, {"NOUPDATE:True", false}, {"", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message ? c.message : "(no file)");
        QFile::remove(sandbox.programFolder(QStringLiteral("Zarvo.pig.message")));
        if (c.message)
            sandbox.folder().write(QStringLiteral("Zarvo.pig.message"), c.message);
        f8Down = c.f8;
        EXPECT_TRUE(start());
        app::ReleaseProgramLock();
    }
    EXPECT_FALSE(QFile::exists(sandbox.programFolder(QStringLiteral("updater-args.txt"))));
}

// A pipe or a 40 GB sparse file at the update message's name, or at the updater's, in a program
// folder other accounts may write; another account's message, updater or link there, or one of
// root's that other accounts may write: the start never waits on it, reads it nor runs it, tells it
// once, naming it (and its owner where that is why), and goes on as with no update pending. Each
// start runs in a process of its own, ended should it ever wait.
TEST_F(PendingUpdateTest, AnUpdateMessageThatIsNoFileOfTheProgramsIsPassedOverAndTold)
{
    // What is wrong with the file under test: its kind, its size, its owner, its mode, or the
    // owner of a link that leads to it.
    enum class Put { Pipe, Sparse, OthersFile, WritableByAll, OthersLink };
    const QString message = QStringLiteral("Zarvo.pig.message"), updater = QStringLiteral("hoplin");
    const QString nobody = dao::AccountName(65534);
    const QString passedOver = QStringLiteral("The file '%1' in the program folder is passed over, as if it were missing: ");
    const QString notRun = QStringLiteral("The program '%1' in the program folder is not run, and the run goes on without it: ");
    const QString othersFile = QStringLiteral("it belongs to another account, '%1', and the program takes there only a "
                                              "file of this account's or root's").arg(nobody);
    const struct {
        const char *what;
        QString name; // where it is put
        Put put;
        QString told; // the told text, the file's path as %1
        bool asRoot;  // only root can give a file to another account
    } cases[] = {
        {"a pipe", message, Put::Pipe, passedOver + QStringLiteral("it is a pipe, not a plain file"), false},
        {"40 GB, sparse", message, Put::Sparse,
         passedOver + QStringLiteral("it is 42949672960 bytes, more than any file of the program's holds (1 MiB at most)"), false},
        {"another account's message", message, Put::OthersFile, passedOver + othersFile, true},
        {"a message every account may write", message, Put::WritableByAll,
         passedOver + QStringLiteral("it belongs to '%1' but other accounts may write it (mode 0666), and the program "
                                     "takes there only a file no other account may write")
                          .arg(dao::AccountName(::geteuid())),
         false},
        {"a pipe at the updater's name", updater, Put::Pipe, notRun + QStringLiteral("it is a pipe, not a plain file"), false},
        {"another account's updater", updater, Put::OthersFile, notRun + othersFile, true},
        {"an updater every account may write", updater, Put::WritableByAll,
         notRun + QStringLiteral("it belongs to '%1' but other accounts may write it (mode 0777), and the program "
                                 "takes there only a file no other account may write")
                      .arg(dao::AccountName(::geteuid())),
         false},
        {"another account's link at the updater's name", updater, Put::OthersLink,
         notRun + QStringLiteral("it is a link that belongs to another account, '%1', and the program follows no "
                                 "such link").arg(nobody),
         true},
    };
    const QByteArray folder = QFile::encodeName(sandbox.programFolder());
    // Open to all accounts with the sticky bit, as /tmp is, so that other accounts could really
    // have put these files there.
    ASSERT_EQ(::chmod(folder.constData(), 01777), 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asRoot && ::geteuid() != 0)
            continue;
        QFile::remove(sandbox.programFolder(message));
        QFile::remove(sandbox.programFolder(updater));
        const QString file = sandbox.programFolder(c.name);
        const QByteArray name = QFile::encodeName(file);
        if (c.name != message)
            sandbox.folder().write(message, ""); // an update is pending
        // Message cases get a working updater, which would leave its record if the message were
        // wrongly accepted. Updater cases need the file only where its owner or mode is changed
        // next; for the pipe and the link the name must stay free.
        if (c.name != updater || c.put == Put::OthersFile || c.put == Put::WritableByAll)
            writeUpdater(updater);
        // The file that is stretched, given away or opened to all below. A pipe is left out
        // because mkfifo fails on a name already in use.
        if (c.name == message && c.put != Put::Pipe)
            sandbox.folder().write(message, "");
        if (c.put == Put::Pipe)
            ASSERT_EQ(::mkfifo(name.constData(), 0666), 0);
        // 40 shifted by 30 bits is 42949672960, the size in the expected text. Truncating upwards
        // sets the length without filling the disk.
        if (c.put == Put::Sparse)
            ASSERT_EQ(::truncate(name.constData(), qint64(40) << 30), 0);
        if (c.put == Put::WritableByAll)
            ASSERT_EQ(::chmod(name.constData(), c.name == updater ? 0777 : 0666), 0);
        // The link leads to an updater that this account owns, so the link's own owner is the one
        // thing left to object to.
        if (c.put == Put::OthersLink)
            ASSERT_TRUE(QFile::link(writeUpdater(QStringLiteral("root's updater")), file));
        // lchown changes the link itself; chown would follow it and give away the updater behind
        // it.
        if (c.put == Put::OthersFile || c.put == Put::OthersLink)
            ASSERT_EQ(::lchown(name.constData(), 65534, 65534), 0);
        const QByteArray ran = testsupport::runAsThisAccount([this] {
            ::alarm(60); // a start that waits on the pipe ends here
            QByteArray started;
            // Two starts, yet the comparison below expects the text once: the second start must
            // not tell it again.
            for (int run = 0; run < 2; ++run) {
                started += start() ? "started\n" : "ended\n";
                app::ReleaseProgramLock();
            }
            return started + sandbox.messages->prompts().filter(QStringLiteral("in the program folder")).join('\n').toUtf8();
        });
        EXPECT_EQ(ran, "started\nstarted\n" + c.told.arg(file).toUtf8() + '.');
        QFile::remove(file);
        QFile::remove(sandbox.programFolder(QStringLiteral("root's updater")));
    }
    ::chmod(folder.constData(), 0700);
    QThread::msleep(200); // an updater wrongly started has written by now
    EXPECT_FALSE(QFile::exists(sandbox.programFolder(QStringLiteral("updater-args.txt"))));
}

TEST_F(PendingUpdateTest, AnotherRunningCopyPostponesTheUpdate)
{
    sandbox.folder().write(QStringLiteral("Zarvo.pig.message"), "");
    sandbox.g().g_strProgName = QStringLiteral("JVR to PLQ Converter");
    QLockFile otherCopy(app::ProgramLockFile());
    ASSERT_TRUE(otherCopy.tryLock(0));
    EXPECT_FALSE(start()); // told why, then refused as a second copy
    // The update's message comes first and the refusal second, so the update is looked at before
    // the second copy is turned away.
    ASSERT_EQ(sandbox.messages->shown().size(), 2u);
    EXPECT_EQ(sandbox.messages->shown()[0].prompt,
              QStringLiteral("The Program Update procedure could not be completed because another instance of the program is "
                             "running on the network.\nThe Program Update will be again performed when the program is restarted"));
    EXPECT_EQ(sandbox.messages->shown()[1].prompt, kAlreadyRunning);
    EXPECT_FALSE(QFile::exists(sandbox.programFolder(QStringLiteral("updater-args.txt"))));
}

TEST_F(StartUpTest, LockOfACopyThatDiedDoesNotBlock)
{
    sandbox.g().g_strProgName = QStringLiteral("JVR to PLQ Converter");
    // What a killed copy leaves behind: its process id, name and host, with nobody holding it.
    QFile stale(app::ProgramLockFile());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // The process id lies far above those Linux hands out, so no live process has it. The host
    // must be this computer's, since QLockFile can look up a process only on its own machine.
    stale.write("2147483600\ntests_app\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    stale.close();
    EXPECT_FALSE(app::ProgramLockHeldByOther());
    EXPECT_TRUE(app::AcquireProgramLock());
}

// What a power cut or another program may leave: a lock file without a holder that can be read,
// or a folder of that name. None keeps the program from starting; a folder that cannot be removed
// is left alone, and the copy shows itself through a lock of its own beside it.
TEST_F(StartUpTest, ADamagedProgramLockDoesNotBlock)
{
    sandbox.g().g_strProgName = QStringLiteral("JVR to PLQ Converter");
    const QString lock = app::ProgramLockFile();
    const struct {
        const char *name;
        const char *content; // nullptr: a folder holding a file
    } cases[] = {{"empty", ""}, {"garbled", "\x01\x02not a holder\xff"}, {"a folder", nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.content) {
            QFile file(lock);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
            file.flush(); // before the time is set back: a later flush would set it again
            // Without a readable holder a lock can be judged only by its age. One hour is well
            // past QLockFile's default stale time of 30 seconds.
            file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
        } else {
            ASSERT_TRUE(QDir().mkpath(lock));
            // With a file inside, a plain removal of the folder fails, which forces the way round
            // it.
            QFile inside(lock + QStringLiteral("/note.txt"));
            ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
        }
        EXPECT_FALSE(app::ProgramLockHeldByOther());
        EXPECT_TRUE(start()) << (sandbox.messages->shown().empty() ? std::string()
                                                                   : sandbox.messages->shown()[0].prompt.toStdString());
        app::ReleaseProgramLock();
        if (!c.content) {
            // The start has succeeded without emptying the folder, whose content could be
            // somebody's data.
            EXPECT_TRUE(QFileInfo::exists(lock + QStringLiteral("/note.txt")));
            QDir(lock).removeRecursively();
        }
        QFile::remove(lock);
    }
}

// A program lock this account may not open (stood in by the open probe: the tests run as root) is
// another account's running copy: never taken over, and an update waits for it.
TEST_F(StartUpTest, AProgramLockOfAnotherAccountCountsAsRunning)
{
    sandbox.g().g_strProgName = QStringLiteral("JVR to PLQ Converter");
    const QString lock = app::ProgramLockFile();
    {
        QFile file(lock);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Empty and an hour old, like the damaged locks that do not block a start, so the probe's
        // answer alone makes this one count as held.
        file.flush();
        file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    }
    // The probe answers with an error text, or an empty one for a file that opens. It stays set
    // beyond this test, so the previous one is put back below.
    const auto previous = app::setLockFileOpenProbe(
        [&lock](const QString &path) { return path == lock ? QStringLiteral("Permission denied") : QString(); });
    bool mobileLink = true;
    EXPECT_TRUE(app::ProgramLockHeldByOther());
    EXPECT_FALSE(app::DeleteLockFiles(0, mobileLink));
    app::setLockFileOpenProbe(previous);
    // Counting it as running must also leave the file in place.
    EXPECT_TRUE(QFileInfo::exists(lock));
    QFile::remove(lock);
}

TEST_F(StartUpTest, LowScreenResolutionIsReported)
{
    // Either side can be too small: 1024 x 599 is reported for its height, while exactly 800 x 600
    // is enough.
    struct Case {
        QSize screen;
        bool low;
    } cases[] = {{{640, 480}, true}, {{1024, 599}, true}, {{800, 600}, false}, {{1920, 1080}, false}};
    for (const auto &c : cases) {
        sandbox.messages->clear();
        app::CheckScreenResolution(c.screen);
        ASSERT_EQ(sandbox.messages->shown().size(), c.low ? 1u : 0u);
        if (c.low) {
            EXPECT_EQ(sandbox.messages->shown()[0].prompt,
                      QStringLiteral("JVR to PLQ Converter will not run properly at this resolution\r\r"
                                     "Please increase your resolution to at least 800 x 600 pixels."));
        }
    }
}
