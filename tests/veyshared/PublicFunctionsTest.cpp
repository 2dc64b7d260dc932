/*
 * Checks pf's helpers for versions, ranges, dates, year ordinals, messages and logs, and how a
 * library object finds the program's shared objects. The fixture's tests work on a pf taken from
 * their own set of program objects, and some set a value in g or on pf before the call that reads
 * it. The message service, the clock and the JVR_PROGRAM_FOLDER variable belong to the whole
 * process, so a test that replaces one must put it back before it ends.
 */
#include "support/TestSupport.h"

#include "vb/VbError.h"
#include "veyshared/Clock.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <QDate>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// A vb::Date holds days since 30 December 1899, with the time of day as the fraction. 1 January
// 1900 is therefore serial 2.
vb::Date day(int y, int m, int d) { return vb::Date{static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(y, m, d)))}; }

class PublicFunctionsTest : public ::testing::Test {
protected:
    vey::ScopedProgramObjects program;
    vey::PublicFunctions &pf = *program->pf;
};

TEST_F(PublicFunctionsTest, DataVersionPadsThreeParts)
{
    const std::pair<const char *, const char *> cases[] = {
        {"11.4.051", "000011.000004.000051"},
        {"5.0.0", "000005.000000.000000"},
        {"999999.1.0", "999999.000001.000000"},
        {"11.4", "000011.000004.000000"},
        {"11.4.51.7", "000011.000004.000051"},
        {"", "000000.000000.000000"},
    };
    for (const auto &[version, expected] : cases)
        EXPECT_EQ(pf.DataVersionAsString(QString::fromLatin1(version)), QString::fromLatin1(expected)) << version;
    EXPECT_LT(pf.DataVersionAsString(QStringLiteral("4.9.999")), pf.DataVersionAsString(QStringLiteral("5.0.0")));
    // Unpadded text would sort these the wrong way round, since "4" comes after "1"; padded,
    // 000004 comes before 000010.
    EXPECT_LT(pf.DataVersionAsString(QStringLiteral("11.4.051")), pf.DataVersionAsString(QStringLiteral("11.10.0")));
}

TEST_F(PublicFunctionsTest, ValueInRange)
{
    // Comparison is by number, not text: "07" satisfies >=1 although as text it sorts before "1".
    // Spaces around either number are ignored and a range without an operator means equality. An
    // empty or non-numeric value, or a range that cannot be read, is simply outside.
    struct Case {
        const char *range, *value;
        bool inside;
    } cases[] = {
        {">=1", " 1", true}, {">=1", "0", false}, {">=1", "07", true},
        {"> 1", "1", false}, {"> 1", "2", true},
        {"= 1", "01", true}, {"= 1", "2", false},
        {"<3", "2", true},   {"<>3", "3", false},  {"2", "2", true},
        {">=1", "", false},  {">=1", "xx", false}, {"between", "1", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pf.IsValueInRange(QString::fromLatin1(c.range), QString::fromLatin1(c.value)), c.inside)
            << c.range << " / " << c.value;
}

TEST_F(PublicFunctionsTest, DatesForSqlLiteralsAreMonthFirst)
{
    EXPECT_EQ(pf.DateToUSstr(day(2024, 3, 7)), QStringLiteral("03/07/2024"));
    // The added 0.75 is 18:00; the time must neither appear in the literal nor round the date up
    // to the next day.
    EXPECT_EQ(pf.DateToUSstr(vb::Date{day(1961, 1, 1).serial + 0.75}), QStringLiteral("01/01/1961"));
}

TEST_F(PublicFunctionsTest, NoNullGivesTextOrEmpty)
{
    EXPECT_EQ(pf.NoNull(vb::Variant::null()), QString());
    EXPECT_EQ(pf.NoNull(vb::Variant()), QString());
    EXPECT_EQ(pf.NoNull(vb::Variant(std::int32_t(42))), QStringLiteral("42"));
}

TEST_F(PublicFunctionsTest, YearOrdinalCountsFromThisYearEnd)
{
    // With the year ending on 31 March 2024, ordinal 0 runs from 1 April 2023 to that day
    // inclusive. 1 June 2021 lies in the year ending March 2022, hence -2, while 31 March 2021
    // closes the year before it, hence -3.
    program->g->g_dtmThisYE = day(2024, 3, 31);
    const std::pair<vb::Date, int> cases[] = {
        {day(2024, 3, 31), 0}, {day(2023, 4, 1), 0}, {day(2023, 3, 31), -1},
        {day(2021, 6, 1), -2}, {day(2021, 3, 31), -3}, {day(2024, 4, 1), 1}, {day(2025, 4, 1), 2},
    };
    for (const auto &[date, ordinal] : cases)
        EXPECT_EQ(pf.YearDateOrdinal(date), ordinal) << date.serial;
}

TEST_F(PublicFunctionsTest, PasswordComesFromTheSetting)
{
    pf.setDatasetPassword(QStringLiteral("s3cret"));
    EXPECT_EQ(pf.UnHash(QStringLiteral("anything")), QStringLiteral("s3cret"));
}

TEST_F(PublicFunctionsTest, MsgboxGoesThroughTheMessageService)
{
    auto messages = std::make_shared<vey::ScriptedMessageService>();
    vey::setMessageService(messages);
    // The answer has to be queued before Msgbox asks, because nobody is there to reply. The
    // [BREAK] mark reaches the service unchanged.
    messages->queueAnswer(vey::mb::AnsRetry);
    EXPECT_EQ(pf.Msgbox(QStringLiteral("x[BREAK]y"), 5, QStringLiteral("T"), nullptr), vey::mb::AnsRetry);
    EXPECT_EQ(messages->prompts(), QStringList{QStringLiteral("x[BREAK]y")});
    vey::setMessageService(std::make_shared<vey::ScriptedMessageService>());
}

TEST_F(PublicFunctionsTest, LogLinesAreAppendedInTheProgramFolder)
{
    testsupport::ScratchDir scratch;
    qputenv("JVR_PROGRAM_FOLDER", scratch.path().toUtf8());
    vey::setClock(std::make_shared<vey::FixedClock>(QDateTime(QDate(2024, 5, 1), QTime(9, 30, 0))));
    pf.WriteLogFile(1, QStringLiteral("Start"));
    pf.WriteLogFile(0, QStringLiteral("Again"));
    pf.MobileSyncLog(QStringLiteral("Checking"));
    // The folder and clock are put back before the first ASSERT, which would leave the test at
    // once on failure and let later tests run with the scratch folder and the fixed time.
    qunsetenv("JVR_PROGRAM_FOLDER");
    vey::setClock(std::make_shared<vey::SystemClock>());

    QFile log(scratch.path(QStringLiteral("Logs/Program.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Fields are separated by tabs and the date is day first. The MobileSyncLog line must not show
    // up here, as it goes to a log of its own.
    EXPECT_EQ(QString::fromUtf8(log.readAll()),
              QStringLiteral("01/05/2024 09:30:00\t1\tStart\n01/05/2024 09:30:00\t0\tAgain\n"));
    EXPECT_TRUE(QFile::exists(scratch.path(QStringLiteral("Logs/MobileSync.log"))));
}

TEST_F(PublicFunctionsTest, UnwritableLogIsError75)
{
    testsupport::ScratchDir scratch;
    // A plain file under the folder's name makes creating the folder impossible whatever rights
    // the test runs with.
    scratch.write(QStringLiteral("Logs"), "a file where the folder should be");
    qputenv("JVR_PROGRAM_FOLDER", scratch.path().toUtf8());
    try {
        pf.WriteLogFile(1, QStringLiteral("Start"));
        // ADD_FAILURE does not leave the test, so the variable is still unset below.
        ADD_FAILURE() << "no error raised";
    } catch (const vb::VbError &error) {
        EXPECT_EQ(error.number(), 75);
    }
    qunsetenv("JVR_PROGRAM_FOLDER");
}

TEST_F(PublicFunctionsTest, FileWrittenTimeHasAtBeforeTheTime)
{
    testsupport::ScratchDir scratch;
    const QString file = scratch.write(QStringLiteral("x.DAT"), "data");
    const QString text = pf.GetFileWrittenTime(file);
    // Taking out "at " turns "07/03/2024 at 09:30:00" into a text the format can parse. The actual
    // time depends on when the test runs, so only its shape is checked.
    const QDateTime read = QDateTime::fromString(QString(text).remove(QStringLiteral("at ")), QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    EXPECT_TRUE(text.contains(QStringLiteral(" at "))) << text.toStdString();
    EXPECT_TRUE(read.isValid()) << text.toStdString();
    EXPECT_EQ(pf.GetFileWrittenTime(scratch.path(QStringLiteral("missing"))), QString());
}

TEST(LibraryObjectTest, MembersUseTheProgramsObjectsUntilHandedOthers)
{
    vey::ScopedProgramObjects program;
    vey::PublicFunctions pf;
    EXPECT_EQ(&pf.g(), program->g.get());
    auto own = std::make_shared<vey::Declarations>();
    pf.Setg(own);
    EXPECT_EQ(&pf.g(), own.get());

    // While this empty set is the current one, an object that was handed nothing has nowhere to
    // get g from, and asking for it raises error 91, VB's object variable not set.
    vey::ScopedProgramObjects empty{vey::ProgramObjects{}};
    vey::PublicFunctions orphan;
    try {
        orphan.g();
        ADD_FAILURE() << "no error raised";
    } catch (const vb::VbError &error) {
        EXPECT_EQ(error.number(), 91);
    }
}

} // namespace
