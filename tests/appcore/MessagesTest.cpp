/*
 * Checks how the program reports fatal errors, asks questions and starts other programs, by
 * reading back what a scripted message service recorded instead of showing message boxes. The
 * fixture supplies that recorder as messages and the program's objects as program; a test queues
 * an answer first where one matters, makes the call, then compares prompt, buttons and title.
 * Ending the program appears here as a thrown vb::ProgramEnd, so the test process lives on. Some
 * tests empty program->pf first, to pin what still works without it. The ShellProg tests touch the
 * real system: they write scripts, open descriptors and wait for a started process to leave its
 * result.
 */
#include "support/ScriptedProgramFixture.h"
#include "support/TestSupport.h"

#include "appcore/Messages.h"
#include "vb/VbError.h"
#include "veyshared/PublicFunctions.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class MessagesTest : public ScriptedProgramTest {};

// One call of ShowFatalDBError and its outcome: number, text, source and description are passed in
// that order, while prompt, buttons and title are what the single recorded message must hold.
struct FatalCase {
    const char *name;
    long number;
    QString text;
    QString source;
    QString description;
    QString prompt;
    long buttons;
    QString title;
};

TEST_F(MessagesTest, FatalDatabaseErrorShowsItsFormAndEndsTheProgram)
{
    const QString progName = QStringLiteral("JVR to PLQ Converter");
    const QString chain = QStringLiteral("<3>Animal_Functions: AmendLSRecord|<3> CreateLSRecord|DAO.Recordset");
    // Numbers based on 0x80040000 are shown without that base: -2147217900 is 0x80040E14, and
    // 0xE14 is 3604. -2147024891 is 0x80070005, which has another upper half, so it is shown
    // whole. The inner cast to 32 bits makes the 513 case negative (-2147220991); a 64-bit long
    // would otherwise hold 2147746305.
    const FatalCase cases[] = {
        {"unknown without text", 0, {}, {}, {}, QStringLiteral("An Unknown Error Occured."), 16, {}},
        {"unknown with text", 0, QStringLiteral("Import stopped"), {}, {}, QStringLiteral("Import stopped"), 16, {}},
        {"no record", 101, {}, {}, {}, QStringLiteral("No Record Matched"), 16, {}},
        {"table locked", 3261, {}, {}, {}, QStringLiteral("A table you are trying to acess is locked by another user"), 69, progName},
        {"duplicate key with chain", 3022, {}, chain, QStringLiteral("duplicate values"),
         QStringLiteral("Error: 3022\n\nError Source - ") + chain + QStringLiteral(" (duplicate values)"), 16, {}},
        {"object error", static_cast<long>(static_cast<std::int32_t>(0x80040000u + 513)), {}, QStringLiteral("CImportFile"),
         QStringLiteral("bad file"), QStringLiteral("Error: 513\n\nError Source - CImportFile (bad file)"), 16, {}},
        {"object error of the provider", -2147217900, {}, QStringLiteral("ADO"), QStringLiteral("syntax"),
         QStringLiteral("Error: 3604\n\nError Source - ADO (syntax)"), 16, {}},
        {"other negative number", -2147024891, {}, QStringLiteral("IO"), QStringLiteral("denied"),
         QStringLiteral("Error: -2147024891\n\nError Source - IO (denied)"), 16, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        messages->clear();
        messages->queueAnswer(vey::mb::AnsCancel);
        EXPECT_THROW(app::ShowFatalDBError(c.number, c.text, c.source, c.description), vb::ProgramEnd);
        // An ASSERT, because the lines below index the first message and would read past an empty
        // list.
        ASSERT_EQ(messages->shown().size(), 1u);
        EXPECT_EQ(messages->shown()[0].prompt, c.prompt);
        EXPECT_EQ(messages->shown()[0].buttons, c.buttons);
        EXPECT_EQ(messages->shown()[0].title, c.title);
    }
}

TEST_F(MessagesTest, FatalErrorTakesSourceAndDescriptionFromTheError)
{
    // Chaining puts the newer place in front of the older source, parted by "|", and leaves number
    // and description alone: "DAO" becomes "<3>RegistryAccess: RegGetData|DAO", still with "dup".
    const vb::VbError error = vb::VbError(3022, QStringLiteral("DAO"), QStringLiteral("dup")).chained(
        QStringLiteral("RegistryAccess"), QStringLiteral("RegGetData"));
    EXPECT_THROW(app::ShowFatalDBError(error), vb::ProgramEnd);
    EXPECT_EQ(messages->prompts().value(0), QStringLiteral("Error: 3022\n\nError Source - <3>RegistryAccess: RegGetData|DAO (dup)"));
}

TEST_F(MessagesTest, FatalErrorStillReportsWithoutTheSharedLibrary)
{
    // Unlike AppMsgBox, which raises 19000 in this state, the fatal report must still reach the
    // user before the program ends.
    program->pf.reset();
    EXPECT_THROW(app::ShowFatalDBError(101, {}), vb::ProgramEnd);
    EXPECT_EQ(messages->prompts(), QStringList{QStringLiteral("No Record Matched")});
}

TEST_F(MessagesTest, AppMsgBoxPassesThePromptUnchangedAndReturnsTheAnswer)
{
    messages->queueAnswer(vey::mb::AnsNo);
    // The "[BREAK]" mark must come through as typed; this call does not turn it into a line end.
    const long answer = app::AppMsgBox(QStringLiteral("Line one[BREAK]Line two"), 292, QString(), nullptr);
    EXPECT_EQ(answer, vey::mb::AnsNo);
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].prompt, QStringLiteral("Line one[BREAK]Line two"));
    EXPECT_EQ(messages->shown()[0].buttons, 292);
    EXPECT_EQ(messages->shown()[0].title, QString());
}

TEST_F(MessagesTest, AppMsgBoxWithoutTheSharedLibraryRaises19000)
{
    program->pf.reset();
    // Caught by hand rather than with EXPECT_THROW, since number, source and description are all
    // checked. The description carries the prompt, so the unshown text is not lost.
    try {
        app::AppMsgBox(QStringLiteral("Hello"), 0, QString());
        FAIL() << "no error raised";
    } catch (const vb::VbError &error) {
        EXPECT_EQ(error.number(), 19000);
        EXPECT_EQ(error.source(), QStringLiteral("MsgBox failure"));
        EXPECT_EQ(error.description(), QStringLiteral("Error was: Hello"));
    }
    EXPECT_TRUE(messages->shown().empty());
}

TEST_F(MessagesTest, ShellProgOfAMissingProgramReportsAndReturns)
{
    EXPECT_FALSE(app::ShellProg(QStringLiteral("/nonexistent/hoplin"), {QStringLiteral("42"), QStringLiteral("1.1.003")}));
    EXPECT_EQ(messages->prompts().value(0),
              QStringLiteral("<3> DummyMain: fp.ShellProg: CreateProcess Error - Cannot run the following Command:\n\n"
                             "/nonexistent/hoplin 42 1.1.003"));
}

// The program started from a descriptor is the file opened, whatever stands at its name by then; a
// file that is no program, or none at all, is reported as a program that cannot be started.
TEST_F(MessagesTest, ShellProgOfAnOpenProgramRunsTheFileOpenedNotTheName)
{
    const testsupport::ScratchDir folder;
    // The script writes its word and arguments to ran.tmp and only then renames it to ran.txt. A
    // rename within one folder is a single step, so whoever sees ran.txt finds it complete.
    const auto script = [&folder](const char *says) {
        return "#!/bin/sh\nprintf '%s %s\\n' " + QByteArray(says) + " \"$*\" > '" +
               QFile::encodeName(folder.path(QStringLiteral("ran.tmp"))) + "'\nmv '" +
               QFile::encodeName(folder.path(QStringLiteral("ran.tmp"))) + "' '" +
               QFile::encodeName(folder.path(QStringLiteral("ran.txt"))) + "'\n";
    };
    const QString updater = folder.write(QStringLiteral("hoplin"), script("opened"));
    const QString planted = folder.write(QStringLiteral("planted"), script("planted"));
    for (const QString &file : {updater, planted})
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0700), 0);
    // Opened before the rename below, so the descriptor stays with the "opened" script whatever
    // its name leads to later. It closes on exec, yet a "#!" script is opened again by its
    // interpreter, so this case also covers keeping the file reachable until then.
    const int opened = ::open(QFile::encodeName(updater).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(opened, 0);
    ASSERT_EQ(::rename(QFile::encodeName(planted).constData(), QFile::encodeName(updater).constData()), 0);

    EXPECT_TRUE(app::ShellProg(opened, updater, {QStringLiteral("42"), QStringLiteral("1.1.003")}));
    ::close(opened);
    QElapsedTimer waited;
    waited.start();
    // ShellProg may return before the script has finished, hence the wait of up to ten seconds; if
    // ran.txt never comes, the open below fails the test.
    while (!QFile::exists(folder.path(QStringLiteral("ran.txt"))) && waited.elapsed() < 10000)
        QThread::msleep(20);
    QFile ran(folder.path(QStringLiteral("ran.txt")));
    ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
    EXPECT_EQ(ran.readAll(), "opened 42 1.1.003\n");
    EXPECT_TRUE(messages->shown().empty());

    const QString notAProgram = folder.write(QStringLiteral("notes.txt"), "not a program\n");
    const int notes = ::open(QFile::encodeName(notAProgram).constData(), O_RDONLY | O_CLOEXEC);
    EXPECT_FALSE(app::ShellProg(notes, notAProgram, {QStringLiteral("42")}));
    ::close(notes);
    // A runnable script stands at updater's path, yet a descriptor of -1 must fail: the name
    // serves the message and is no fallback for starting.
    EXPECT_FALSE(app::ShellProg(-1, updater, {QStringLiteral("42")}));
    // The whole list is compared, so the successful start must have added no message and each
    // failure exactly one, in order.
    EXPECT_EQ(messages->prompts(),
              (QStringList{QStringLiteral("<3> DummyMain: fp.ShellProg: CreateProcess Error - Cannot run the following "
                                          "Command:\n\n") + notAProgram + QStringLiteral(" 42"),
                           QStringLiteral("<3> DummyMain: fp.ShellProg: CreateProcess Error - Cannot run the following "
                                          "Command:\n\n") + updater + QStringLiteral(" 42")}));
}

TEST_F(MessagesTest, BackupServiceChoiceIsNeverConfirmed)
{
    EXPECT_FALSE(app::ConfirmBackupServiceChoice(QStringLiteral("On-line backup"), nullptr));
}

} // namespace
