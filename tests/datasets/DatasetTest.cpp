// Creating, opening, checking and converting datasets, on copies of the data template.
#include "dao/ControlLock.h"
#include "dao/DataTemplate.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "support/TestSupport.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"
#include "veyshared/Clock.h"
#include "veyshared/DataDefinition.h"
#include "veyshared/Declarations.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"
#include "datasets/DataSetCreation.h"
#include "datasets/DatasetVersion.h"
#include "datasets/LoadDataSet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace datasets;

namespace {

// Runs dataset creation, loading, version checks and conversion on copies of the built data
// template, which is looked up beside the test binary. The fixture gives each test a scratch
// program folder, scripted messages, a clock set to 20 May 2024 and a conversion definition that
// records its steps. A test usually makes a file with makeDataset, altering it by SQL, then calls
// load and reads the outcome from the globals, the messages shown or the file itself. Loops close
// the loaded dataset before the next case. conversionFollowUps() lies outside the fixture, so
// tests that set it also reset it.
QString builtTemplate()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QLatin1Char('/') +
           QString::fromLatin1(dao::kDataTemplateFileName);
}

// Records the steps it is asked to run; fails the one named in failAt.
class RecordingDefinition : public vey::DataDefinition {
public:
    QStringList ran;
    QString failAt;
    // Steps that are not told to fail go on to the real definition, so a conversion in these tests
    // does change the file. The failing step returns false with the error filled in and does none
    // of its work.
    bool RunStep(const QString &name, bool *option, std::optional<vey::DataDefinitionError> &error) override
    {
        // Recorded before the failure check, so the list also holds the step that failed.
        ran << name;
        if (name == failAt) {
            error = vey::DataDefinitionError{4242, QStringLiteral("Step"), QStringLiteral("step failed")};
            return false;
        }
        return DataDefinition::RunStep(name, option, error);
    }
};

class DatasetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stops here with the path in the message, since a missing template would otherwise show
        // up as failures in every test that makes a dataset.
        ASSERT_TRUE(QFileInfo::exists(builtTemplate())) << builtTemplate().toStdString();
        // The scratch folder stands in for the program folder, so creation finds the template copy
        // made below and not the built one.
        qputenv("JVR_PROGRAM_FOLDER", dir.path().toUtf8());
        QFile::copy(builtTemplate(), dir.path(QString::fromLatin1(dao::kDataTemplateFileName)));
        QDir().mkpath(dir.path(QStringLiteral("Spool")));
        messages = std::make_shared<vey::ScriptedMessageService>();
        vey::setMessageService(messages);
        // Datasets that are not demonstration data take their working date from this clock, so the
        // expected 20 May 2024 does not depend on the day of the run.
        clock = std::make_shared<vey::FixedClock>(QDateTime(QDate(2024, 5, 20), QTime(10, 0)));
        vey::setClock(clock);
        // The refusal of a dataset with a LabJobs table quotes this name in its prompt.
        g().g_strProgName = QStringLiteral("JVR to PLQ Converter");
        g().c_DataDefinition = definition;
    }
    void TearDown() override
    {
        // Done while the scratch folder and the program's globals still exist; both go with the
        // fixture's members afterwards.
        closeDataset();
        // The clock and the environment variable belong to the whole process and would otherwise
        // carry over into later tests.
        vey::setClock(std::make_shared<vey::SystemClock>());
        qunsetenv("JVR_PROGRAM_FOLDER");
    }

    static vey::Declarations &g() { return *vey::program().g; }

    // A new dataset in Spool, with SQL applied to it before it is opened.
    QString makeDataset(const QString &sql = {})
    {
        // Creation returns the bare name, without folder or extension. It is Live in an empty
        // Spool and Live1 while Live.CDF is still there, so a test that counts on the name Live
        // removes its file after each case.
        QString name;
        bool refused = false, exists = false;
        CreateNewDataSetArgs args{QStringLiteral("Live"), true, false, QStringLiteral("Live"), dir.path(QStringLiteral("Spool"))};
        EXPECT_TRUE(CreateNewDataSet(args, name, refused, exists));
        const QString path = dir.path(QStringLiteral("Spool/") + name + QStringLiteral(".CDF"));
        if (!sql.isEmpty()) {
            // Closed again before returning, so that load meets a finished file with no other
            // connection on it.
            auto db = dao::Database::open(path);
            db->execute(sql);
            db->close();
        }
        return path;
    }

    bool load(QString path, LoadDataSetOptions options = {})
    {
        // Cleared first, so the flag tells about this load and not an earlier one in the same
        // test.
        shown = false;
        return LoadDataSet(objects, path, options, shown);
    }

    void closeDataset()
    {
        objects.close();
    }

    // Reads the file through a connection of its own, which shows what was stored and not what the
    // load put into the globals. The column name is pasted into the text because SQL has no
    // parameters for names.
    static QString controlValue(const QString &path, const QString &column)
    {
        auto db = dao::Database::open(path);
        return db->scalar(QStringLiteral("SELECT %1 FROM CONTROL").arg(column)).toString();
    }

    // Members are destroyed in reverse order, so the dataset objects go first, then the scratch
    // folder, and the program's globals last.
    vey::ScopedProgramObjects programObjects;
    testsupport::ScratchDir dir;
    std::shared_ptr<vey::ScriptedMessageService> messages;
    std::shared_ptr<vey::FixedClock> clock;
    std::shared_ptr<RecordingDefinition> definition = std::make_shared<RecordingDefinition>();
    DatasetObjects objects;
    bool shown = false;
};

TEST_F(DatasetTest, NextNameFollowsTheHighestNumberInUse)
{
    // The next number is one above the highest in use, and gaps stay open: Live and Live3 give
    // Live4, and Live2 alone gives Live3. A name with the prefix but no number counts as 0, so
    // Live.CDF or LiveOld.CDF leads to Live1. Other9.CDF lacks the prefix and has no say.
    const struct {
        QStringList present;
        const char *expected;
    } cases[] = {
        {{}, "Live"},
        {{"Live.CDF"}, "Live1"},
        {{"Live.CDF", "Live3.CDF"}, "Live4"},
        {{"Live2.CDF"}, "Live3"},
        {{"LiveOld.CDF"}, "Live1"},
        {{"Live.CDF", "Other9.CDF"}, "Live1"},
    };
    for (const auto &c : cases) {
        testsupport::ScratchDir folder;
        for (const QString &file : c.present)
            folder.write(file, "x");
        EXPECT_EQ(NextDataSetName(folder.path(), QStringLiteral("Live")), QLatin1String(c.expected))
            << c.present.join(',').toStdString();
    }
}

TEST_F(DatasetTest, CreationCopiesTheTemplateUnderTheNextName)
{
    EXPECT_TRUE(makeDataset().endsWith(QLatin1String("Spool/Live.CDF")));
    // The first call left Live.CDF in Spool, so the second has to move on to the next name.
    EXPECT_TRUE(makeDataset().endsWith(QLatin1String("Spool/Live1.CDF")));
}

TEST_F(DatasetTest, TemplateBelowVersionFiveOrWithoutVersionColumnIsRefused)
{
    // Versions compare by number: 11.4.051 passes the limit of 5 although its text sorts before
    // "5", and 4.9.99 fails. The last case drops CFVerNo and changes only the letter case of
    // CFDataVerNo, which is enough for a refusal.
    const struct {
        const char *sql;
        bool usable;
    } cases[] = {
        {"UPDATE CONTROL SET CFDataVerNo = '11.4.051'", true},
        {"UPDATE CONTROL SET CFDataVerNo = '5.0.0'", true},
        {"UPDATE CONTROL SET CFDataVerNo = '4.9.99'", false},
        {"ALTER TABLE CONTROL DROP COLUMN CFVerNo; ALTER TABLE CONTROL RENAME COLUMN CFDataVerNo TO cfdataverno", false},
    };
    const QString templ = dir.path(QString::fromLatin1(dao::kDataTemplateFileName));
    for (const auto &c : cases) {
        // QFile::copy does not overwrite, so the copy altered by the previous case has to go
        // first.
        QFile::remove(templ);
        QFile::copy(builtTemplate(), templ);
        // A copy takes over the permissions of its source; with a read-only template the SQL below
        // could not be applied.
        QFile::setPermissions(templ, QFile::permissions(templ) | QFileDevice::WriteOwner);
        auto db = dao::Database::open(templ);
        db->execute(QString::fromLatin1(c.sql));
        db->close();
        EXPECT_EQ(DataTemplateUsable(), c.usable) << c.sql;
        QString name;
        bool refused = false, exists = false;
        // Creation must agree with the check: it fails exactly where the template is not usable.
        EXPECT_EQ(CreateNewDataSet({QStringLiteral("Live"), true, false, QStringLiteral("Live"), dir.path(QStringLiteral("Spool"))},
                                   name, refused, exists),
                  c.usable);
    }
    // A refused template is reported by the return value alone, without a message to the user.
    EXPECT_TRUE(messages->shown().empty());
}

TEST_F(DatasetTest, TemplateDatasetOpensAndSetsTheProgramFromItsControlRow)
{
    // Both year ends are given fixed dates here so that the checks below can tell them apart in
    // the globals.
    const QString path = makeDataset(QStringLiteral("UPDATE CONTROL SET CFThisYE = '2024-03-31', CFLastYE = '2023-03-31'"));
    ASSERT_TRUE(load(path)) << messages->prompts().join('\n').toStdString();
    EXPECT_TRUE(objects.isSet());
    EXPECT_EQ(g().g_strCurrentDataSet, QStringLiteral("Live"));
    EXPECT_EQ(g().g_strDataVerNo, QStringLiteral("11.4.051"));
    EXPECT_EQ(vb::toQDate(g().g_dtmToday), QDate(2024, 5, 20));
    EXPECT_EQ(vb::toQDate(g().g_dtmThisYE), QDate(2024, 3, 31));
    EXPECT_EQ(vb::toQDate(g().g_dtmLastYE), QDate(2023, 3, 31));
    EXPECT_EQ(g().g_strHomeNABusName, QStringLiteral("HOME FARM"));
    EXPECT_EQ(g().strCurFormat, QStringLiteral("#,###,##0.00"));
    EXPECT_TRUE(definition->ran.isEmpty()); // current version: no conversion
    EXPECT_TRUE(messages->shown().empty());
}

TEST_F(DatasetTest, DemonstrationDataTakesItsWorkingDateFromTheYearEnd)
{
    // None of these dates comes from the clock. In the last case the sign-on date gives the day
    // and month: 15 February 2000 with a year end of 31 March 2004 becomes 15 February 2005, the
    // first 15 February after that year end.
    const struct {
        const char *sql;
        QDate today;
    } cases[] = {
        {"UPDATE CONTROL SET CFDemoDataNoIs012IsYes = 1, CFLastYE = '2001-03-31'", QDate(2001, 5, 1)},
        {"UPDATE CONTROL SET CFDemoDataNoIs012IsYes = 1, CFLastYE = '2003-03-31'", QDate(2003, 9, 6)},
        {"UPDATE CONTROL SET CFDemoDataNoIs012IsYes = 2, CFLastYE = '2004-03-31', CFDemoSignOn = '2000-02-15'",
         QDate(2005, 2, 15)},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(load(makeDataset(QString::fromLatin1(c.sql)))) << c.sql;
        EXPECT_EQ(vb::toQDate(g().g_dtmToday), c.today) << c.sql;
        closeDataset();
    }
}

TEST_F(DatasetTest, NullMarksReadAsBlank)
{
    // Datasets of other programs of the family leave these fields Null; each loads as with a blank.
    const char *cases[] = {
        "UPDATE Customers SET NAOrganic = NULL WHERE NARecType = '^'",
        "UPDATE Customers SET NACountryCode = NULL WHERE NARecType = '^'",
        "UPDATE Customers SET NABusName = NULL WHERE NARecType = '^'",
        "UPDATE CONTROL SET CFDataVerNo = NULL", // the version comes from CFVerNo
        "UPDATE CONTROL SET CFDemoDataNoIs012IsYes = NULL",
        "UPDATE CONTROL SET CFArchive = NULL",
        "UPDATE CONTROL SET CFBMParams = NULL",
    };
    for (const char *sql : cases) {
        SCOPED_TRACE(sql);
        ASSERT_TRUE(load(makeDataset(QString::fromLatin1(sql)))) << messages->prompts().join('\n').toStdString();
        // The same flags are expected whichever column was Null, so a Null in one must not disturb
        // the settings read from the others.
        EXPECT_FALSE(g().g_bOrganic);
        EXPECT_FALSE(g().g_blnDemo);
        EXPECT_FALSE(g().g_blnReportingOnly);
        EXPECT_TRUE(g().g_blnAutoMarkPassports);
        EXPECT_TRUE(messages->shown().empty());
        closeDataset();
    }
}

TEST_F(DatasetTest, BusinessNameWithApostropheOpens)
{
    // The doubled apostrophes are SQL's way of writing one, so the stored name is O'Brien's Farm.
    // It stands in both tables, and an unescaped use of it in a statement during the load would
    // end the string early.
    const QString path = makeDataset(QStringLiteral(
        "UPDATE CONTROL SET CFBusinessName = 'O''Brien''s Farm'; UPDATE Customers SET NABusName = 'O''Brien''s Farm' WHERE NAID = 1"));
    ASSERT_TRUE(load(path)) << messages->prompts().join('\n').toStdString();
    EXPECT_EQ(g().strCompName, QStringLiteral("O'Brien's Farm"));
    EXPECT_EQ(g().g_strHomeNABusName, QStringLiteral("O'Brien's Farm"));
}

TEST_F(DatasetTest, MissingFileAndLockFail)
{
    const QString path = dir.path(QStringLiteral("Spool/Live7.CDF"));
    EXPECT_FALSE(load(path));
    // Tells the caller that the user has already seen a message for this failure.
    EXPECT_TRUE(shown);
    // Fatal on failure, because the next lines index the first message.
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].prompt, QStringLiteral("Can't find '") + path + QStringLiteral("' - LoadDataSet Failed!"));
    EXPECT_EQ(messages->shown()[0].buttons, 16);
    EXPECT_FALSE(objects.isSet());
}

TEST_F(DatasetTest, BackupLockIsWaitedForFifteenSecondsThenRefused)
{
    const QString path = dir.path(QStringLiteral("Spool/Live.CDF"));
    // The lock has the dataset's base name and the ending .lck. Live.CDF itself is never made
    // here, yet the prompt expected is the one about the backup, so the lock has to be looked at
    // before the file is missed.
    dir.write(QStringLiteral("Spool/Live.lck"), "backup");
    const QDateTime start = clock->now();
    QStringList statuses;
    LoadDataSetOptions options;
    options.status = [&](const QString &text) { statuses << text; };
    EXPECT_FALSE(load(path, options));
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].prompt,
              QStringLiteral("It appears that '") + path + QStringLiteral("' is currently being backed up - please try again shortly!"));
    EXPECT_EQ(messages->shown()[0].buttons, 48);
    // Both times come from the clock installed by the fixture. The wait must pass 15 seconds but
    // end within one more, so a pause between two looks may not be longer than that.
    EXPECT_GT(start.msecsTo(clock->now()), 15000);
    EXPECT_LT(start.msecsTo(clock->now()), 16000); // paused between looks, not spun
    EXPECT_TRUE(statuses.contains(QStringLiteral("Waiting for backup of Live.CDF to end....")));
}

TEST_F(DatasetTest, RefusalsAndErrorsCloseWhatWasOpened)
{
    // Each case spoils one thing the load depends on and expects exactly one message. Two home
    // addresses are refused like none at all. 99999999999999 is what a finished conversion leaves
    // in CFVerNo; found in CFDataVerNo it means a conversion that did not finish. 11.4.052 is one
    // above the program's own version and counts as too new.
    const struct {
        const char *sql;
        const char *prompt;
    } cases[] = {
        {"CREATE TABLE LabJobs (LJID LONG)", "Sorry - you cannot run data called '%1' in JVR to PLQ Converter - LoadDataSet Failed!"},
        {"DELETE FROM Customers WHERE NAID = 1",
         "An error occured trying to load Data Set 'Live'\r\n\r\nError Number: 34260\r\n\r\nError Description: Unable to Locate Home Address"},
        {"INSERT INTO Customers (NAID, NARecType, NABusName) VALUES (9, 'O^', 'SECOND HOME')",
         "An error occured trying to load Data Set 'Live'\r\n\r\nError Number: 34260\r\n\r\nError Description: Unable to Locate Home Address"},
        {"DELETE FROM StockLocGroup WHERE SLGDesc = 'LEDGER'",
         "An error occured trying to load Data Set 'Live'\r\n\r\nError Number: 10231\r\n\r\nError Description: No NR group for Ledger"},
        {"UPDATE CONTROL SET CFDataVerNo = '99999999999999'",
         "An error occured trying to load Data Set 'Live'\r\n\r\nError Number: 34260\r\n\r\nError Description: This data has only "
         "been partially converted and cannot be loaded.\rPlease contact Veyro."},
        {"UPDATE CONTROL SET CFDataVerNo = '999999.1.0'",
         "An error occured trying to load Data Set 'Live'\r\n\r\nError Number: 34261\r\n\r\nError Description: This data is "
         "corrupt and cannot be loaded."},
        {"UPDATE CONTROL SET CFDataVerNo = '11.4.052'", "Old Program Version - Cannot open the selected Data!"},
        // No version in either column: nothing to convert from, refused as unreadable.
        {"UPDATE CONTROL SET CFDataVerNo = NULL, CFVerNo = NULL",
         "An error occured trying to load Data Set 'Live'\r\n\r\nError Number: 34261\r\n\r\nError Description: The "
         "dataset's version cannot be read: it holds none."},
        // A Null CFDataVerNo cannot be read: the older column's version counts.
        {"UPDATE CONTROL SET CFDataVerNo = NULL, CFVerNo = '11.4.052'", "Old Program Version - Cannot open the selected Data!"},
    };
    for (const auto &c : cases) {
        const QString path = makeDataset(QString::fromLatin1(c.sql));
        messages->clear();
        EXPECT_FALSE(load(path)) << c.sql;
        ASSERT_EQ(messages->shown().size(), 1u) << c.sql;
        QString expected = QString::fromLatin1(c.prompt);
        // Only the first prompt holds a marker for the path; the others are left unchanged by
        // this.
        expected.replace(QStringLiteral("%1"), path);
        EXPECT_EQ(messages->shown()[0].prompt, expected) << c.sql;
        EXPECT_FALSE(objects.isSet()) << c.sql;
        // The load must let go of both its database and its connection, whichever step refused.
        EXPECT_FALSE(objects.cn()) << c.sql;
        // Frees the name, so the next case is called Live again, as the expected prompts say.
        QFile::remove(path);
    }
}

TEST_F(DatasetTest, OlderDatasetsRunExactlyTheStepsAboveTheirVersion)
{
    int eidChecks = 0;
    // The hook holds a reference to a local variable, so it is emptied again before the test ends.
    conversionFollowUps().checkEIDRecords = [&] { ++eidChecks; };
    // A step is named after the version it leads to, and the steps above the dataset's version run
    // in order up to CheckVerNo11p4p051. From 11.3.051 that is the last step alone; from 11.3.050
    // it is CheckVerNo11p3p051 and then the last, so 2.
    const struct {
        const char *version;
        int steps;
        const char *first;
    } cases[] = {
        {"11.3.051", 1, "CheckVerNo11p4p051"},
        {"11.3.050", 2, "CheckVerNo11p3p051"},
        {"10.3.50", 13, "CheckVerNo10p3p051"},
        {"10.0.49", 16, "CheckVerNo10p0p050"},
    };
    for (const auto &c : cases) {
        definition->ran.clear();
        eidChecks = 0;
        const QString path = makeDataset(QStringLiteral("UPDATE CONTROL SET CFDataVerNo = '%1', CFVerNo = '%1'").arg(c.version));
        ASSERT_TRUE(load(path)) << c.version << messages->prompts().join('\n').toStdString();
        EXPECT_EQ(definition->ran.size(), c.steps) << c.version;
        EXPECT_EQ(definition->ran.value(0), QLatin1String(c.first)) << c.version;
        EXPECT_EQ(definition->ran.value(definition->ran.size() - 1), QStringLiteral("CheckVerNo11p4p051"));
        // The EID check runs once for a conversion, not once for each step: 16 steps still give 1.
        // The single step from 11.3.051 does not ask for it.
        EXPECT_EQ(eidChecks, c.steps >= 2 ? 1 : 0) << c.version;
        closeDataset();
        EXPECT_EQ(controlValue(path, QStringLiteral("CFDataVerNo")), QStringLiteral("11.4.051"));
        // After a conversion the older column no longer holds a usable version; CFDataVerNo is the
        // one to read.
        EXPECT_EQ(controlValue(path, QStringLiteral("CFVerNo")), QStringLiteral("99999999999999"));
        // The backup made before the conversion is removed once it has succeeded.
        EXPECT_EQ(QDir(dir.path(QStringLiteral("Spool"))).entryList({QStringLiteral("*.bak")}, QDir::Files).size(), 0);
    }
    conversionFollowUps() = {};
}

// Whatever stands at the name the backup before a conversion would take (a file, a link, dangling or
// not, another account's where the tests run as root) takes it: the backup goes to the next name,
// and what stood there, and where a link leads, stay as they were.
TEST_F(DatasetTest, AnEntryAtTheBackupNameIsPassedOver)
{
    const struct {
        const char *name;
        bool link;
        bool dangling;
        const char *leadsTo = "elsewhere/backup.bak";
    } cases[] = {
        {"a file", false, false},
        {"a link to a file", true, false},
        {"a dangling link", true, true},
        {"a dangling link into no folder", true, true, "nowhere/backup.bak"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = makeDataset(QStringLiteral("UPDATE CONTROL SET CFDataVerNo = '11.3.051', CFVerNo = '11.3.051'"));
        // The backup name is built from the dataset's name and its version before the conversion,
        // so this is the first name it would try.
        const QString taken = dir.path(QStringLiteral("Spool/Live_11.3.051.bak"));
        const QString leadsTo = dir.path(QString::fromLatin1(c.leadsTo));
        ASSERT_TRUE(QDir().mkpath(dir.path(QStringLiteral("elsewhere"))));
        if (!c.dangling)
            dir.write(QStringLiteral("elsewhere/backup.bak"), "not a backup\n");
        if (c.link) {
            ASSERT_TRUE(QFile::link(leadsTo, taken));
            // lchown changes the owner of the link itself, not of the file it leads to, and needs
            // root to give it to another account.
            if (::geteuid() == 0)
                ASSERT_EQ(::lchown(QFile::encodeName(taken).constData(), 65534, 65534), 0);
        } else {
            dir.write(QStringLiteral("Spool/Live_11.3.051.bak"), "not a backup\n");
        }
        messages->clear();
        ASSERT_TRUE(load(path)) << messages->prompts().join('\n').toStdString();
        EXPECT_EQ(controlValue(path, QStringLiteral("CFDataVerNo")), QStringLiteral("11.4.051"));
        closeDataset();
        EXPECT_EQ(QFileInfo(taken).isSymLink(), c.link);
        // exists() follows links, so for a dangling link this is false unless the conversion wrote
        // through it and made the file. In the plain file case leadsTo was written above and is
        // simply still there.
        EXPECT_EQ(QFileInfo::exists(leadsTo), !c.dangling) << "made where the link leads";
        QFile kept(c.link ? leadsTo : taken);
        if (!c.dangling) {
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), QByteArray("not a backup\n"));
        }
        // The backup went to this second name, and like an ordinary one it is gone after a
        // successful conversion.
        EXPECT_FALSE(QFileInfo::exists(dir.path(QStringLiteral("Spool/Live_11.3.051_1.bak")))) << "the backup left";
        QFile::remove(taken);
        QFile::remove(leadsTo);
        // Without this the next dataset would be Live1, and the entry placed at Live_11.3.051.bak
        // would no longer be in its way.
        QFile::remove(path);
    }
}

TEST_F(DatasetTest, ConversionChecksTheEIDsItself)
{
    // With no hook set, the conversion has to do the EID check on its own. It starts at 11.3.050
    // because the step to 11.3.051 is then among those run.
    conversionFollowUps() = {};
    const QString path = makeDataset(QStringLiteral("UPDATE CONTROL SET CFDataVerNo = '11.3.050', CFVerNo = '11.3.050'"));
    ASSERT_TRUE(load(path)) << messages->prompts().join('\n').toStdString();
    EXPECT_TRUE(definition->ran.contains(QStringLiteral("CheckVerNo11p3p051")));
    closeDataset();
    EXPECT_EQ(controlValue(path, QStringLiteral("CFDataVerNo")), QStringLiteral("11.4.051"));
}

TEST_F(DatasetTest, FailedConversionPutsTheDatasetBackAndEndsTheProgram)
{
    // The first case fails at a step in the middle, after earlier ones have already run on the
    // file. The second names no failing step: 9.7.11 itself cannot be converted, and the prompt
    // shows each part padded to six digits, 9 as 000009.
    const struct {
        const char *version;
        const char *failAt;
        const char *promptStart;
    } cases[] = {
        {"10.9.1", "CheckVerNo11p3p050", "An Error occurred whilst converting your data.[BREAK][BREAK]Your data has been restored"},
        {"9.7.11", "", "Can't Convert Data Version - 000009.000007.000011\r\n\r\nPlease send data to Veyro for Conversion."
                       "[BREAK][BREAK]Your data has been restored to pre-convert position."},
    };
    // An empty function keeps the EID check out of this test.
    conversionFollowUps().checkEIDRecords = [] {};
    for (const auto &c : cases) {
        definition->failAt = QString::fromLatin1(c.failAt);
        const QString path = makeDataset(QStringLiteral("UPDATE CONTROL SET CFDataVerNo = '%1'").arg(c.version));
        messages->clear();
        // A failed conversion does not return false like a refused load; it ends the program,
        // which arrives here as an exception.
        EXPECT_THROW(load(path), vb::ProgramEnd) << c.version;
        ASSERT_EQ(messages->shown().size(), 1u);
        EXPECT_TRUE(messages->shown()[0].prompt.startsWith(QLatin1String(c.promptStart)))
            << messages->shown()[0].prompt.toStdString();
        // The old version is back in the file, so the steps that had succeeded before the failure
        // were undone as well.
        EXPECT_EQ(controlValue(path, QStringLiteral("CFDataVerNo")), QLatin1String(c.version));
        closeDataset();
        QFile::remove(path);
    }
    conversionFollowUps() = {};
}

TEST_F(DatasetTest, NewerVersionIsReportedForAClosedFile)
{
    // 999999.1.0 counts as newer here, although loading such a dataset reports it as corrupt.
    const struct {
        const char *version;
        bool newer;
    } cases[] = {{"11.4.051", false}, {"11.4.052", true}, {"999999.1.0", true}, {"10.0.1", false}};
    for (const auto &c : cases) {
        const QString path = makeDataset(QStringLiteral("UPDATE CONTROL SET CFDataVerNo = '%1'").arg(c.version));
        EXPECT_EQ(DataVersionIsNewer(path), c.newer) << c.version;
        QFile::remove(path);
    }
    // Where CFDataVerNo is Null or blank, CFVerNo holds the version; neither holding one is not newer.
    const struct {
        const char *sql;
        bool newer;
    } older[] = {{"UPDATE CONTROL SET CFDataVerNo = NULL, CFVerNo = '11.4.052'", true},
                 {"UPDATE CONTROL SET CFDataVerNo = ' ', CFVerNo = '11.4.052'", true},
                 {"UPDATE CONTROL SET CFDataVerNo = NULL, CFVerNo = '11.4.051'", false},
                 {"UPDATE CONTROL SET CFDataVerNo = NULL, CFVerNo = NULL", false}};
    for (const auto &c : older) {
        const QString path = makeDataset(QString::fromLatin1(c.sql));
        EXPECT_EQ(DataVersionIsNewer(path), c.newer) << c.sql;
        QFile::remove(path);
    }
}

TEST_F(DatasetTest, SecondHolderOfTheControlLockIsRefused)
{
    ASSERT_TRUE(load(makeDataset()));
    vey::PublicFunctions &pf = *vey::program().pf;
    {
        // Stands for another program holding the lock; it is released when the block ends, and
        // only then can LockControl succeed.
        dao::ControlLock other(objects.db()->path(), QStringLiteral("Livestock File Import"));
        EXPECT_FALSE(pf.LockControl(QStringLiteral("Calc Season Nos")));
    }
    EXPECT_TRUE(pf.LockControl(QStringLiteral("Calc Season Nos")));
    // The lock does not nest: a second request is refused even from the same program, and the
    // first reason stays on record as the holder.
    EXPECT_FALSE(pf.LockControl(QStringLiteral("Add Group Feeds")));
    EXPECT_EQ(dao::ControlLock::holder(objects.db()->path()), QStringLiteral("Calc Season Nos"));
    pf.UnlockControl();
    EXPECT_TRUE(dao::ControlLock::holder(objects.db()->path()).isEmpty());
}

} // namespace
