/*
 * Feeds switch strings to ProcessCommandLine and checks what comes back through its out
 * parameters, what it stores in the sandbox's global declarations, and what it shows or logs. The
 * fixture owns the sandbox, and its run helper gathers the return value and the out parameters
 * into one struct. The globals outlive a call, so tests that check them over several rows reset
 * them before each row. The last two tests call functions that work on text alone and need no
 * sandbox.
 */
#include "app/CommandLine.h"
#include "support/StartUpSandbox.h"

#include "vb/DateFunctions.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>

using app::ProcessCommandLine;

namespace {

struct Parsed {
    bool ok = false;
    QString dataSetPath;
    // Starts filled so that an isEmpty check after the call proves that ProcessCommandLine itself
    // clears this parameter.
    QString secondText = QStringLiteral("not emptied");
    QStringList values;
};

class CommandLineTest : public ::testing::Test {
protected:
    // An empty filter lets the switches on the line take effect together; a switch name limits the
    // pass to that switch.
    Parsed run(const QString &commandLine, const QString &filter = {})
    {
        Parsed r;
        r.ok = ProcessCommandLine(commandLine, r.dataSetPath, r.secondText, filter, r.values);
        return r;
    }
    // A log that cannot be opened reads as empty text, so a missing log shows up as a failed
    // contains check in the test.
    QString readLog(const QString &name) const
    {
        QFile file(sandbox.programFolder(QStringLiteral("Logs/") + name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    ProgramSandbox sandbox;
};

} // namespace

TEST_F(CommandLineTest, PlainSwitchesSetTheirFlags)
{
    using Check = std::function<void(const vey::Declarations &)>;
    // The rows also fix parsing rules: switch letters are case-sensitive, so /g sets nothing; a
    // tab parts switches as a blank does; /R9J is not taken for /R; the later of two /H switches
    // wins. /H gives -1 with no value or one that is not a number, while /H:0 keeps its 0.
    struct Case {
        const char *commandLine;
        Check check;
    } cases[] = {
        {"/G /R", [](const auto &g) { EXPECT_TRUE(g.g_blnRunGreyMode && g.g_blnReLoad); }},
        {"/g", [](const auto &g) { EXPECT_FALSE(g.g_blnRunGreyMode); }},
        {"/U\t/DTO", [](const auto &g) { EXPECT_TRUE(g.g_blnUpdate && g.g_blnDTO); }},
        {"/H", [](const auto &g) { EXPECT_EQ(g.g_lngBackFromUpdate, -1); }},
        {"/H:5", [](const auto &g) { EXPECT_EQ(g.g_lngBackFromUpdate, 5); }},
        {"/H:0", [](const auto &g) { EXPECT_EQ(g.g_lngBackFromUpdate, 0); }},
        {"/H:soon", [](const auto &g) { EXPECT_EQ(g.g_lngBackFromUpdate, -1); }},
        {"/H:5 /H:7", [](const auto &g) { EXPECT_EQ(g.g_lngBackFromUpdate, 7); }},
        {"/YQBP", [](const auto &g) { EXPECT_TRUE(g.g_strAutoRunMode == "YQBP" && g.g_blnReLoad); }},
        {"/R9J:x /SUP:y /XYZ", [](const auto &g) { EXPECT_FALSE(g.g_blnReLoad || g.g_blnRunGreyMode); }},
        {"/VER:1.1.003", [](const auto &) {}},
        {"/UID:123,9", [](const auto &g) { EXPECT_TRUE(g.g_lngEffectiveUserNAID == 123 && !g.g_blnNoPwdRqd); }},
        {"ignored:G /G", [](const auto &g) { EXPECT_TRUE(g.g_blnRunGreyMode); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.commandLine);
        sandbox.g() = vey::Declarations{};
        sandbox.g().g_strProgName = QStringLiteral("JVR to PLQ Converter");
        sandbox.g().g_strProgVerNo = QStringLiteral("1.1.003");
        // Starts true so that the /UID row can see the switch turn it off.
        sandbox.g().g_blnNoPwdRqd = true;
        const Parsed r = run(QString::fromUtf8(c.commandLine));
        EXPECT_TRUE(r.ok);
        EXPECT_TRUE(r.dataSetPath.isEmpty());
        EXPECT_TRUE(r.secondText.isEmpty());
        c.check(sandbox.g());
    }
    // Messages are not cleared between rows, so this one check covers them all, the unreadable
    // number in /H:soon included.
    EXPECT_TRUE(sandbox.messages->shown().empty());
}

// Every row ends in /G, whose flag shows that a failed switch makes the call return false without
// stopping the switches after it. /VER without a value fails even when the program's own version
// is empty, so two empty versions do not count as a match.
TEST_F(CommandLineTest, FailedSwitchesShowTheirMessageAndParsingGoesOn)
{
    struct Case {
        const char *commandLine;
        QString message;
        const char *version = "1.1.003";
    } cases[] = {
        {"/VER:1.1.002 /G", QStringLiteral("Unable to Launch JVR to PLQ Converter due to incompatable versions!\n\n"
                                           "This version (1.1.003) has been called by version 1.1.002")},
        {"/VER /G", QStringLiteral("Unable to Launch JVR to PLQ Converter due to incompatable versions!\n\n"
                                   "This version (1.1.003) has been called by version ")},
        {"/VER /G", QStringLiteral("Unable to Launch JVR to PLQ Converter due to incompatable versions!\n\n"
                                   "This version () has been called by version "), ""},
        {"/UID:abc,1 /G", QStringLiteral("Unable to set UID to non numeric value - 'abc'")},
        {"/UID:,1 /G", QStringLiteral("Unable to set UID to non numeric value - ''")},
        {"/AR:\"/no such/folder\",Live.CDF /G",
         QStringLiteral("Unable to Load Selected Data From Other Location - /no such/folder/Live.CDF")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.commandLine);
        sandbox.messages->clear();
        // Cleared for each row, or the /G of the row before would satisfy the last check.
        sandbox.g().g_blnRunGreyMode = false;
        sandbox.g().g_strProgVerNo = QString::fromUtf8(c.version);
        EXPECT_FALSE(run(QString::fromUtf8(c.commandLine)).ok);
        ASSERT_EQ(sandbox.messages->shown().size(), 1u);
        EXPECT_EQ(sandbox.messages->shown()[0].prompt, c.message);
        EXPECT_EQ(sandbox.messages->shown()[0].buttons, 16);
        EXPECT_EQ(sandbox.messages->shown()[0].title, QStringLiteral("JVR to PLQ Converter"));
        EXPECT_TRUE(sandbox.g().g_blnRunGreyMode) << "later switches still apply";
    }
}

TEST_F(CommandLineTest, MobileRunFindsItsDatasetInTheProgramFolder)
{
    sandbox.folder().write(QStringLiteral("Live1.CDF"), "data");
    sandbox.g().g_strPCID = QStringLiteral("PC7");
    // The quoted blank in the folder field stands for the program folder, so the path resolves to
    // the file written above.
    const Parsed r = run(QStringLiteral("/MB:\" \",Live1.CDF,SYNC"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.dataSetPath, sandbox.programFolder(QStringLiteral("Live1.CDF")));
    EXPECT_TRUE(sandbox.g().g_bAutoRunMobile && sandbox.g().g_bSuppressMessages && sandbox.g().g_blnAutoRunDataSet);
    EXPECT_EQ(sandbox.g().g_strPCID, QStringLiteral("MOBPC7"));
    EXPECT_EQ(sandbox.g().g_strAutoRunMode, QStringLiteral("SYNC"));
    // The log keeps the folder field as it was passed, a single blank, not the folder it resolved
    // to.
    EXPECT_TRUE(readLog(QStringLiteral("Program.log")).contains(QStringLiteral("Setting AutoRun Params -  ,Live1.CDF,SYNC")));
}

TEST_F(CommandLineTest, MissingMobileDatasetIsLoggedNotShown)
{
    const Parsed r = run(QStringLiteral("/MB:<app.path>,Missing.CDF"));
    EXPECT_FALSE(r.ok);
    // The path is filled in even though the call fails, so a caller has to go by the return value
    // and not by the path.
    EXPECT_EQ(r.dataSetPath, sandbox.programFolder(QStringLiteral("Missing.CDF")));
    EXPECT_FALSE(sandbox.g().g_blnAutoRunDataSet);
    EXPECT_TRUE(readLog(QStringLiteral("MobileSync.log")).contains(QStringLiteral("Can't find the dataset!")));
    EXPECT_TRUE(sandbox.messages->shown().empty());
}

TEST_F(CommandLineTest, AutoRunTakesEveryField)
{
    sandbox.folder().write(QStringLiteral("My Data/Farm 1.CDF"), "data");
    // Dates are read day first, so 05-06-2021 is 5 June. The time stamp is rewritten for display:
    // hyphens become slashes, @ becomes "at" and + becomes a colon, as a bare slash or colon would
    // be taken as a separator. The folder placeholder is matched here in a different case from the
    // mobile test.
    const QString line = QStringLiteral("/AR:\"<App.PATH>/My Data\",\"Farm 1.CDF\",CD,true,05-06-2021,"
                                        "05-06-2021@14+30,-1,\"Home Farm\",\"Client A\",\"Job 9\" /G");
    const Parsed r = run(line);
    EXPECT_TRUE(r.ok);
    const vey::Declarations &g = sandbox.g();
    EXPECT_EQ(r.dataSetPath, sandbox.programFolder(QStringLiteral("My Data/Farm 1.CDF")));
    EXPECT_TRUE(g.g_blnAutoRunDataSet);
    EXPECT_FALSE(g.g_bAutoRunMobile);
    EXPECT_EQ(g.g_strAutoRunMode, QStringLiteral("CD"));
    EXPECT_TRUE(g.g_blnNoReloadOnClosedown);
    EXPECT_EQ(vb::toQDate(g.g_dtmTodayTemp), QDate(2021, 6, 5));
    EXPECT_EQ(g.g_strLastModifiedTimeTemp, QStringLiteral("05/06/2021 at 14:30"));
    EXPECT_TRUE(g.g_blnSplitLoad);
    EXPECT_EQ(g.g_strCurrentDataSetName, QStringLiteral("Home Farm"));
    EXPECT_EQ(g.g_strCDName, QStringLiteral("Client A"));
    EXPECT_EQ(g.g_strCDJobText, QStringLiteral("Job 9"));
    EXPECT_TRUE(g.g_blnRunGreyMode);
}

// A filtered pass for AR or MB only hands back the fields: the path stays empty and the seventh AR
// field, which turns on split loading in a full pass, does not do so here. /YQBP has no fields and
// still sets its mode.
TEST_F(CommandLineTest, FilteredPassesTouchOnlyTheirSwitch)
{
    const QString line = QStringLiteral("/G /AR:a,b,c,d,e,f,1 /MB:x,y /YQBP");
    struct Case {
        const char *filter;
        QStringList values;
        QString mode;
    } cases[] = {
        {"AR", {"a", "b", "c", "d", "e", "f", "1"}, QString()},
        {"MB", {"x", "y"}, QString()},
        {"YQBP", {}, QStringLiteral("YQBP")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.filter);
        sandbox.g() = vey::Declarations{};
        const Parsed r = run(line, QString::fromLatin1(c.filter));
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.values, c.values);
        EXPECT_TRUE(r.dataSetPath.isEmpty());
        EXPECT_EQ(sandbox.g().g_strAutoRunMode, c.mode);
        EXPECT_FALSE(sandbox.g().g_blnRunGreyMode || sandbox.g().g_blnSplitLoad || sandbox.g().g_bAutoRunMobile);
    }
    EXPECT_TRUE(sandbox.messages->shown().empty());
}

TEST_F(CommandLineTest, QuotesKeepSeparatorsInTheValue)
{
    // Unquoted separators inside a value are dropped and the pieces joined, so a/b:c gives abc. In
    // the row with the unclosed quote the comma still splits the fields, although the /G after it
    // becomes part of the second one.
    struct Case {
        const char *commandLine;
        QStringList values;
    } cases[] = {
        {"/AR:\"C:\\My Data\",x", {"C:\\My Data", "x"}},
        {"/AR:\"a/b:c\",d /G", {"a/b:c", "d"}},
        {"/AR:\"a b,c /G", {"a b", "c /G"}}, // an unclosed quote runs to the end
        {"/AR:a/b:c,d", {"abc", "d"}},       // unquoted "/" and ":" are separators
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.commandLine);
        EXPECT_EQ(run(QString::fromUtf8(c.commandLine), QStringLiteral("AR")).values, c.values);
    }
}

TEST(CommandLineText, ArgumentsStayOneSwitchEach)
{
    // Where a switch's value holds blanks, the quotes go after the colon and not round the whole
    // argument, so the switch itself stays readable. A value that already has quotes is not quoted
    // again, and words without a switch are quoted whole.
    struct Case {
        QStringList arguments;
        QString text;
    } cases[] = {
        {{"/G", "/R"}, "/G /R"},
        {{"/AR:/home/me/My Data,Live.CDF"}, "/AR:\"/home/me/My Data,Live.CDF\""},
        {{"/AR:\"quoted already\",x"}, "/AR:\"quoted already\",x"},
        {{"/H:5"}, "/H:5"},
        {{"loose words"}, "\"loose words\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(app::CommandLineText(c.arguments), c.text);
}

TEST(CommandLineFields, TruthFields)
{
    // Case and surrounding blanks do not matter, and both 1 and -1 count as true. The word yes
    // does not: it reads as false, just like an empty field.
    for (const char *yes : {"TRUE", " true ", "1", "-1"})
        EXPECT_TRUE(app::IsTrueField(QString::fromLatin1(yes))) << yes;
    for (const char *no : {"", "  ", "0", "yes", "false"})
        EXPECT_FALSE(app::IsTrueField(QString::fromLatin1(no))) << no;
}
