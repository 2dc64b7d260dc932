// The headless driver run as a program, on a generated herd in a program folder of its own.
#include "DriveProcess.h"
#include "dao/DataTemplate.h"
#include "dao/Database.h"
#include "support/DepreciatingAsset.h"
#include "support/TestSupport.h"
#include "support/ZipArchive.h"
#include "vb/DateFunctions.h"
#include "herdsim/HerdSimulator.h"
#include "herdsim/HerdSimulatorJvr.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using drivetest::binFolder;

// Keeps two scratch folders apart: one is the driver's program folder, the other holds what a test
// feeds it and what it writes out. GoogleTest makes a new fixture object for each test, so nothing
// passes from one test to the next, but all runs within a test share the same program folder, its
// Spool and its settings.
class JvrPlqDriveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        templatePath = binFolder() + QLatin1Char('/') + QString::fromLatin1(dao::kDataTemplateFileName);
        // An ASSERT in SetUp keeps the test body from running, so a template that cannot be copied
        // shows as this one failure and not as a string of odd driver results.
        ASSERT_TRUE(QFile::copy(templatePath, programFolder.path(QString::fromLatin1(dao::kDataTemplateFileName))));
    }

    // Makes a small dataset, 25 cows over two years up to 31/03/2024, which is also the Output
    // date the tests use. The other settings keep their defaults, so two calls differ only in the
    // name of the file and of the farm.
    QString herd(const QString &name, const char *farmName) const
    {
        const QString path = inputs.path(name);
        veyanimals::HerdSimulationSettings settings;
        settings.cows = 25;
        settings.years = 2;
        settings.endDate = vb::fromQDate(QDate(2024, 3, 31));
        veyanimals::writeSimulatedDataset(templatePath, path, settings);
        auto db = dao::Database::open(path);
        // The '^' row is the one the driver's farm lines are read from: the name becomes the first
        // line and the holding the third. The name is bound as a parameter, so a farm name needs
        // no SQL quoting.
        db->execute(QStringLiteral("UPDATE Customers SET NABusName = ?, NAMAFFHold = '12/345/6789' WHERE NARecType = '^'"),
                    {QString::fromLatin1(farmName)});
        // Closed before the path is handed on: the driver is another process and must find the
        // changes in the file.
        db->close();
        return path;
    }

    // Runs the driver; its standard output in out, its error output in errors when given.
    int drive(const QStringList &arguments, QStringList &out, QStringList *errors = nullptr,
              const QStringList &launcher = {}) const
    {
        // Each call replaces what out and errors held. A driver that crashes gives -1, so a test
        // that expects 1 (a step failed) or 2 (a bad command line) also shows that the driver
        // ended by itself.
        return drivetest::drive(programFolder.path(), arguments, out, errors, launcher);
    }

    QStringList spoolFiles() const
    {
        // Folders count as well as files, so an unpacking folder left behind is seen too. A Spool
        // that does not exist gives an empty list as well: the result says that nothing is left
        // there, not that the folder was made.
        return QDir(programFolder.path(QStringLiteral("Spool"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    // A copy of the data template with SQL applied to it.
    QString dataset(const QString &name, const QString &sql) const
    {
        // The name must be new within the test, because QFile::copy does not replace a file that
        // is already there.
        const QString path = inputs.path(name);
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(QFile::copy(templatePath, path));
        QFile(path).setPermissions(QFile(path).permissions() | QFileDevice::WriteOwner);
        // The handle lasts only for this statement, so the test holds none when the driver opens
        // the file.
        dao::Database::open(path)->execute(sql);
        return path;
    }

    QString templatePath;
    // Passed to the driver as JVR_PROGRAM_FOLDER. The settings folder lies inside it, so the
    // driver neither reads nor changes the settings of the user who runs the tests.
    testsupport::ScratchDir programFolder;
    // Kept outside the program folder so that a check on Spool sees only what the driver put
    // there.
    testsupport::ScratchDir inputs;
};

// The farm lines come out in a fixed order, which the indexes below rely on. The name holds an
// ampersand, which Qt's labels treat as a shortcut mark, and it must be printed as it is stored.
TEST_F(JvrPlqDriveTest, LoadsADatasetAndReportsItsFarm)
{
    QStringList out;
    ASSERT_EQ(drive({QStringLiteral("--load"), herd(QStringLiteral("Herd.QDF"), "Smith & Sons")}, out), 0)
        << out.join('\n').toStdString();
    // Checked with ASSERT before the list is indexed, since reading past the end of a QStringList
    // is undefined.
    ASSERT_GE(out.size(), 6) << out.join('\n').toStdString();
    EXPECT_EQ(out[0], QStringLiteral("farm: Smith & Sons"));
    EXPECT_TRUE(out[1].startsWith(QStringLiteral("farm: Q")));
    EXPECT_EQ(out[2], QStringLiteral("farm: 12/345/6789"));
    EXPECT_TRUE(out.last().startsWith(QStringLiteral("farm: Last Action: "))) << out.last().toStdString();
    // The driver's close empties Spool.
    EXPECT_TRUE(QDir(programFolder.path(QStringLiteral("Spool"))).entryList(QDir::Files).isEmpty());
}

TEST_F(JvrPlqDriveTest, OutputWritesTheCsv)
{
    const QString csv = inputs.path(QStringLiteral("rates.csv"));
    QStringList out;
    ASSERT_EQ(drive({QStringLiteral("--load"), herd(QStringLiteral("Herd.QDF"), "Hill"), QStringLiteral("--output-date"),
                     QStringLiteral("31/03/2024"), QStringLiteral("--output"), csv},
                    out),
              0)
        << out.join('\n').toStdString();
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Only the first line is compared here, to show that the file was written for the date asked.
    // The figures themselves are held by the reference herd's test further down.
    EXPECT_TRUE(file.readLine().startsWith("Quarter Dates:,31/03/2024"));
}

// Runs one command line twice, with --progress and without. It loads an extract rather than a
// dataset, so the steps of an import are among those that may report.
TEST_F(JvrPlqDriveTest, ProgressGoesToStandardErrorWhenAsked)
{
    const QString csv = inputs.path(QStringLiteral("rates.csv"));
    const QString extract = inputs.path(QStringLiteral("JVR0001.DAT"));
    {
        // The herd's dataset serves only as the source of the extract. Its handle is closed and
        // gone at the end of this block, before the driver starts.
        auto db = dao::Database::open(herd(QStringLiteral("Herd.QDF"), "Hill"));
        veyanimals::writeSimulatedJvrExtract(*db, extract);
        db->close();
    }
    const QStringList arguments{QStringLiteral("--load"), extract, QStringLiteral("--output-date"),
                                QStringLiteral("31/03/2024"), QStringLiteral("--output"), csv};
    QStringList out, errors, quietOut, quietErrors;
    ASSERT_EQ(drive(arguments + QStringList{QStringLiteral("--progress")}, out, &errors), 0)
        << out.join('\n').toStdString();
    const QStringList progress = errors.filter(QRegularExpression(QStringLiteral("^progress: ")));
    // The list's contains compares whole lines, so this one must end right after the bar and the
    // space: a step that has begun and has no detail yet.
    EXPECT_TRUE(progress.contains(QStringLiteral("progress: Export Data CSV | "))) << errors.join('\n').toStdString();
    // Needs a title, the bar and somewhere after it a number with a percent sign, so a line such
    // as \"progress: Reading | 45%\" would do. Neither the title nor the number is fixed, as they
    // depend on how the work is cut up.
    EXPECT_FALSE(progress.filter(QRegularExpression(QStringLiteral("^progress: .+ \\| .*[0-9.]+%"))).isEmpty())
        << "a step's percentage: " << errors.join('\n').toStdString();
    // The same run without the option prints none, and its standard output is as long.
    ASSERT_EQ(drive(arguments, quietOut, &quietErrors), 0);
    EXPECT_TRUE(quietErrors.filter(QRegularExpression(QStringLiteral("^progress: "))).isEmpty())
        << quietErrors.join('\n').toStdString();
    // Progress belongs on the error output alone, so asking for it may neither add a line to the
    // standard output nor take one away.
    EXPECT_EQ(out.size(), quietOut.size());
}

// The Output of a larger generated herd, byte for byte as kept in tests/data: any change to the
// simulator, the Load or the figures that alters the file shows here.
TEST_F(JvrPlqDriveTest, OutputOfTheReferenceHerdIsUnchanged)
{
    // The size, the years, the seed and the end date belong to the kept file: changing one of them
    // gives another herd, and HerdsimOutput.CSV must then be made anew.
    const QString path = inputs.path(QStringLiteral("Reference.QDF"));
    veyanimals::HerdSimulationSettings settings;
    settings.cows = 300;
    settings.years = 6;
    settings.seed = 5;
    settings.endDate = vb::fromQDate(QDate(2024, 3, 31));
    veyanimals::writeSimulatedDataset(templatePath, path, settings);

    const QString csv = inputs.path(QStringLiteral("reference.csv"));
    QStringList out;
    ASSERT_EQ(drive({QStringLiteral("--load"), path, QStringLiteral("--output-date"), QStringLiteral("31/03/2024"),
                     QStringLiteral("--output"), csv},
                    out),
              0)
        << out.join('\n').toStdString();
    QFile written(csv);
    QFile golden(testsupport::dataPath(QStringLiteral("HerdsimOutput.CSV")));
    // Both files must open before they are compared: two that did not would each read as empty and
    // pass as equal.
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), golden.readAll());
}

TEST_F(JvrPlqDriveTest, FailuresAreReportedAsMessagesAndExitOne)
{
    // The version 12.0.0 is above the 11.4.051 named in the message already in its first number,
    // so the file counts as newer than the program.
    const QString newer = dataset(QStringLiteral("New.QDF"), QStringLiteral("UPDATE CONTROL SET CFDataVerNo = '12.0.0'"));

    QStringList out;
    EXPECT_EQ(drive({QStringLiteral("--load"), newer}, out), 1);
    ASSERT_EQ(out.size(), 1) << out.join('\n').toStdString();
    // The driver prints a line break inside a message as a backslash and an n. That keeps one
    // message on one output line, which is why the whole refusal is a list of size 1.
    EXPECT_EQ(out[0], QStringLiteral("message: JVR to PLQ Converter: The file New.QDF cannot be loaded: it was made by "
                                     "a newer version of the program (its data version is 12.0.0; this version reads "
                                     "data up to 11.4.051).\\nPlease update your version of JVR to PLQ Converter and "
                                     "try again."));

    // Exit code 2 stands for a command line that cannot be run, as against 1 for a step that was
    // tried and failed.
    EXPECT_EQ(drive({QStringLiteral("--output"), QStringLiteral("x.csv")}, out), 2); // no --load
}

// Loads two herds made with the same settings, one with automatic depreciation on and one with it
// off, and compares their Output. Depreciation must leave no mark on the figures.
TEST_F(JvrPlqDriveTest, DatasetWithAutomaticDepreciationLoadsAndOutputsAsWithout)
{
    QStringList csvs;
    for (const bool on : {true, false}) {
        const QString dataset = herd(on ? QStringLiteral("On.QDF") : QStringLiteral("Off.QDF"), "Hill");
        testsupport::addDepreciatingAsset(dataset, on);
        const QString csv = inputs.path(on ? QStringLiteral("on.csv") : QStringLiteral("off.csv"));
        QStringList out;
        // The day is fixed with --today, so the depreciation due does not depend on the date the
        // test happens to run.
        ASSERT_EQ(drive({QStringLiteral("--today"), QStringLiteral("20/05/2024"), QStringLiteral("--load"), dataset,
                         QStringLiteral("--output-date"), QStringLiteral("31/03/2024"), QStringLiteral("--output"), csv},
                        out),
                  0)
            << out.join('\n').toStdString();
        // Exit code 0 alone does not show this: a load may succeed and still print messages, as
        // one with rejected lines does.
        EXPECT_FALSE(out.join('\n').contains(QStringLiteral("message:"))) << out.join('\n').toStdString();
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        csvs << QString::fromUtf8(file.readAll());
    }
    // The first entry is the run with depreciation on, the second the one with it off.
    EXPECT_EQ(csvs[0], csvs[1]);
}

TEST_F(JvrPlqDriveTest, SecondCopyOnTheProgramFolderIsRefusedAndTouchesNothing)
{
    // The first copy (the window, or another driver) owns Spool and has its dataset there.
    programFolder.write(QStringLiteral("Spool/Live.CDF"), "the first copy's dataset");
    // The test itself plays the first copy by holding the lock file. The driver is a separate
    // process, so it meets the lock as it would meet that of another program.
    QLockFile firstCopy(programFolder.path(QStringLiteral("Spool.lock")));
    // A wait of 0 makes the lock succeed at once or not at all. Without the lock the runs below
    // would prove nothing, hence the ASSERT.
    ASSERT_TRUE(firstCopy.tryLock(0));
    const QString csv = inputs.path(QStringLiteral("rates.csv"));
    const QStringList arguments{QStringLiteral("--load"),  herd(QStringLiteral("Herd.QDF"), "Hill"),
                                QStringLiteral("--output-date"), QStringLiteral("31/03/2024"),
                                QStringLiteral("--output"), csv};
    QStringList out;
    // The refusal must come before anything is loaded: one message, exit code 1, and no farm lines
    // before it.
    EXPECT_EQ(drive(arguments, out), 1);
    ASSERT_EQ(out.size(), 1) << out.join('\n').toStdString();
    EXPECT_TRUE(out[0].startsWith(QStringLiteral("message: JVR to PLQ Converter: Another copy of JVR to PLQ Converter is "
                                                 "running from the folder '") +
                                  programFolder.path() + QStringLiteral("'")))
        << out[0].toStdString();
    // The planted file is still the only one in Spool. A driver that cleared Spool before it
    // looked at the lock would have taken away the first copy's working dataset.
    EXPECT_EQ(spoolFiles(), QStringList{QStringLiteral("Live.CDF")});
    EXPECT_FALSE(QFileInfo::exists(csv));

    // Once the first copy has ended, the second runs through and writes the whole file.
    firstCopy.unlock();
    // The same arguments are used again, so the lock is all that differs between the refused run
    // and this one.
    ASSERT_EQ(drive(arguments, out), 0) << out.join('\n').toStdString();
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readLine().startsWith("Quarter Dates:,31/03/2024"));
    // The planted Live.CDF is gone as well: a copy that owns the folder clears what an earlier one
    // left in Spool.
    EXPECT_TRUE(spoolFiles().isEmpty()) << spoolFiles().join(',').toStdString();
}

TEST_F(JvrPlqDriveTest, ImpossibleDatesAreNamedOnOneLine)
{
    // 2023 is no leap year and April has 30 days, so two of the values have the right form and
    // fail only against the calendar; \"abc\" fails already in its form.
    const struct {
        const char *option;
        const char *value;
    } cases[] = {{"--output-date", "29/02/2023"}, {"--output-date", "abc"}, {"--today", "31/04/2024"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        QStringList out, errors;
        // The file x.QDF does not exist. Exit code 2 instead of 1 therefore shows that the dates
        // are checked before the load is tried.
        EXPECT_EQ(drive({QStringLiteral("--load"), QStringLiteral("x.QDF"), QString::fromLatin1(c.option),
                         QString::fromLatin1(c.value), QStringLiteral("--output"), QStringLiteral("x.csv")},
                        out, &errors),
                  2);
        EXPECT_TRUE(out.isEmpty());
        // The driver's own lines; Qt may add warnings of the environment.
        EXPECT_EQ(errors.filter(QRegularExpression(QStringLiteral("^(jvrplq-drive|Usage|Options)"))), QStringList{QStringLiteral("jvrplq-drive: %1: \"%2\" is not a date (DD/MM/YYYY)")
                                          .arg(QString::fromLatin1(c.option), QString::fromLatin1(c.value))});
    }
}

TEST_F(JvrPlqDriveTest, DatasetVersionsThatCannotBeUsedLeaveSpoolEmpty)
{
    const struct {
        const char *name;
        // Set into the UPDATE as it stands, so a value may carry a further assignment. The second
        // case becomes SET CFDataVerNo = NULL, CFVerNo = NULL and empties both columns.
        const char *version; // SQL value
        const char *message;
    } cases[] = {
        {"not a version", "'abc'",
         "message: JVR to PLQ Converter: Error 34261 (The dataset's version (\"abc\") cannot be read.) in procedure "
         "ProcessImportData of Form frmMain"},
        // No version in either column: refused as one that cannot be read, and the program goes on.
        {"Null", "NULL, CFVerNo = NULL",
         "message: JVR to PLQ Converter: An error occured trying to load Data Set 'Null.QDF'\\n\\nError Number: "
         "34261\\n\\nError Description: The dataset's version cannot be read: it holds none."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The case's name becomes the file's name, and the second message quotes it as 'Null.QDF':
        // renaming that case means changing its message too.
        const QString qdf = dataset(QString::fromLatin1(c.name) + QStringLiteral(".QDF"),
                                    QStringLiteral("UPDATE CONTROL SET CFDataVerNo = %1").arg(QString::fromLatin1(c.version)));
        QStringList out;
        EXPECT_EQ(drive({QStringLiteral("--load"), qdf}, out), 1);
        ASSERT_FALSE(out.isEmpty());
        // Only the beginning is compared, so the program may add to a message without breaking the
        // test.
        EXPECT_TRUE(out[0].startsWith(QString::fromUtf8(c.message))) << out.join('\n').toStdString();
        EXPECT_TRUE(spoolFiles().isEmpty()) << spoolFiles().join(',').toStdString();
    }
}

// Covers the two ways a load can go wrong on the same fixture: one with some bad lines succeeds
// and leaves a log, while one cut short is refused as a whole.
TEST_F(JvrPlqDriveTest, ALoadPrintsItsRejectedLinesAndTheirLogOrItsRefusal)
{
    QFile fixture(testsupport::dataPath(QStringLiteral("jvr/small.DAT")));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray whole = fixture.readAll();
    QByteArray repeated = whole;
    // Gives the second animal the first one's tag, so that two A lines claim the same animal. The
    // new text is as long as the old, so nothing else in the file moves.
    repeated.replace("A,UK100002,", "A,UK100001,");
    const QString log = programFolder.path(QStringLiteral("ERROR/JVRImportError.LOG"));

    QStringList out;
    // Rejected lines do not make the step fail: the rest of the herd is loaded and the exit code
    // stays 0.
    ASSERT_EQ(drive({QStringLiteral("--load"), inputs.write(QStringLiteral("JVR0001.DAT"), repeated)}, out), 0)
        << out.join('\n').toStdString();
    ASSERT_GE(out.size(), 3) << out.join('\n').toStdString();
    EXPECT_EQ(out[0], QStringLiteral("message: Import JVR Data: 4 lines of the JVR file JVR0001.DAT were rejected; the "
                                     "rest of the herd was loaded. The rejected lines are listed in '") +
                          QDir::toNativeSeparators(log) + QStringLiteral("'."));
    EXPECT_EQ(out[1], QStringLiteral("message: JVR to PLQ Converter: Do you wish to see the rejected lines?"));
    // The log's path is printed on a line of its own right after the question, so a caller can
    // find the file without taking a message apart.
    EXPECT_EQ(out[2], QStringLiteral("log: ") + QDir::toNativeSeparators(log));
    EXPECT_TRUE(QFileInfo::exists(log));

    EXPECT_EQ(drive({QStringLiteral("--load"), inputs.write(QStringLiteral("JVR0002.DAT"), whole.left(whole.size() / 2))},
                    out),
              1);
    // Compared as a whole list: the reason first, then the general failure, and no log line, since
    // no lines were rejected one by one.
    EXPECT_EQ(out, (QStringList{QStringLiteral("message: JVR to PLQ Converter: The JVR file JVR0002.DAT cannot be "
                                               "loaded.\\nThe extract is incomplete: it ends at line 7 (\"C,1,10/03/20\") "
                                               "without its end record."),
                                QStringLiteral("message: JVR to PLQ Converter: Sorry - import of JVR data has failed.")}));
    EXPECT_TRUE(spoolFiles().isEmpty()) << spoolFiles().join(',').toStdString();
}

// A Merge that took nothing in is a step that did not happen: exit 1, the file named on the error
// output, and the program's message saying why.
TEST_F(JvrPlqDriveTest, MergesThatTakeNothingInAreNamedAndExitOne)
{
    const QString qdf = herd(QStringLiteral("Herd.QDF"), "Hill");
    // Builds UTF-16 text with the low byte first: the mark FF FE, then each character followed by
    // a zero byte, so that D becomes 44 00. The text itself is a good events file, which leaves
    // the encoding as the only fault.
    QByteArray utf16("\xFF\xFE");
    for (const char c : QByteArray("DATE,LINENO,EVENT\r\n01/03/2024,1,HEAT\r\n"))
        utf16 += QByteArray(1, c) + QByteArray(1, '\0');
    const QString unreadable = inputs.write(QStringLiteral("locked.csv"), "DATE,LINENO,EVENT\r\n");
    // All permissions are taken away. Root passes over them, so this case also needs the launcher
    // below to be a real refusal for a test run as root.
    QFile::setPermissions(unreadable, QFileDevice::Permissions());
    ASSERT_TRUE(QDir().mkpath(inputs.path(QStringLiteral("folder.csv"))));
    bool canLock = false;
    // Three outcomes: a plain user gets an empty launcher and the driver runs directly; root gets
    // setpriv, which drops the rights that override permissions; root without setpriv leaves
    // canLock false and the case is left out.
    const QStringList launcher = drivetest::launcherHeldToPermissions(canLock);
    // Each case has one fault of its own and a part of the message that names it. The same good
    // dataset is loaded before each, so the exit code of 1 comes from the Merge and not from the
    // Load.
    const struct {
        const char *name;
        QString path;
        const char *says; // in the program's message
    } cases[] = {
        {"an extract", inputs.write(QStringLiteral("JVR0001.DAT"), "V,1\r\nH,12/345/6789\r\n"), "The selected 'Events' file JVR0001.DAT is not valid!"},
        {"empty", inputs.write(QStringLiteral("empty.csv"), ""), "No header line naming DATE and LINENO"},
        {"UTF-16", inputs.write(QStringLiteral("utf16.csv"), utf16), "is UTF-16 text, an encoding the program does not read"},
        {"no EVENT column", inputs.write(QStringLiteral("noevent.csv"), "DATE,LINENO\r\n01/03/2024,1\r\n"),
         "The file has no EVENT column."},
        {"unreadable", unreadable, "cannot be read (Permission denied)"},
        {"missing", inputs.path(QStringLiteral("missing.csv")), "cannot be found - nothing was merged from it."},
        {"folder", inputs.path(QStringLiteral("folder.csv")), "is a folder, not an events file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The case is picked out by its name, so renaming it in the table means changing this line
        // as well, or it would run without the launcher.
        const bool locked = QLatin1String(c.name) == QLatin1String("unreadable");
        if (locked && !canLock)
            continue; // no way here to keep a file from being read
        QStringList out, errors;
        EXPECT_EQ(drive({QStringLiteral("--load"), qdf, QStringLiteral("--merge"), c.path}, out, &errors,
                        locked ? launcher : QStringList()),
                  1);
        // Only message lines are searched, so the text must come from the program's own message
        // and not from another line of the output.
        EXPECT_TRUE(out.filter(QStringLiteral("message:")).join('\n').contains(QLatin1String(c.says)))
            << out.join('\n').toStdString();
        // Must match a whole line. The path is given back as it was typed on the command line, so
        // with several --merge options a reader can tell which one failed.
        EXPECT_TRUE(errors.contains(QStringLiteral("jvrplq-drive: --merge %1: not merged").arg(c.path)))
            << errors.join('\n').toStdString();
        EXPECT_TRUE(spoolFiles().isEmpty()) << spoolFiles().join(',').toStdString();
    }
}

// An extract that is no text the program can read is refused with the reason.
TEST_F(JvrPlqDriveTest, AnExtractThatCannotBeReadIsRefusedWithTheReason)
{
    bool canLock = false;
    const QStringList launcher = drivetest::launcherHeldToPermissions(canLock);
    const QString locked = inputs.write(QStringLiteral("JVR0002.DAT"), "V,1\r\n");
    QFile::setPermissions(locked, QFileDevice::Permissions());
    // The dataset is built while the file can still be written; its permissions are taken away
    // only afterwards.
    const QString lockedDataset = herd(QStringLiteral("Locked.QDF"), "Hill");
    QFile::setPermissions(lockedDataset, QFileDevice::Permissions());
    // The first case is UTF-16 with the high byte first: the mark FE FF, then V, comma and 1, each
    // after a zero byte, which makes 8 bytes. The length is given because the text would otherwise
    // end at the first zero, and \\0001 is read as the octal escape \\000 followed by the digit 1.
    const struct {
        QString path;
        const char *says;
        bool locked;
    } cases[] = {
        {inputs.write(QStringLiteral("JVR0001.DAT"), QByteArray("\xFE\xFF\0V\0,\0001", 8)),
         "The selected JVR file JVR0001.DAT is UTF-16 text, an encoding the program does not read", false},
        {locked, "The selected JVR file JVR0002.DAT cannot be read (Permission denied).", true},
        {lockedDataset, "The file Locked.QDF cannot be loaded: it cannot be read (Permission denied).", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.says);
        if (c.locked && !canLock)
            continue; // no way here to keep a file from being read
        QStringList out, errors;
        // Only the locked files go through the launcher; the UTF-16 file is readable by anyone, so
        // its case runs even where no launcher can be had.
        EXPECT_EQ(drive({QStringLiteral("--load"), c.path}, out, &errors, c.locked ? launcher : QStringList()), 1);
        EXPECT_TRUE(out.join('\n').contains(QLatin1String(c.says))) << out.join('\n').toStdString();
        EXPECT_TRUE(errors.contains(QStringLiteral("jvrplq-drive: --load %1: not loaded").arg(c.path)))
            << errors.join('\n').toStdString();
        EXPECT_TRUE(spoolFiles().isEmpty()) << spoolFiles().join(',').toStdString();
    }
}

// Every file a farmer may pick by mistake is refused with its name and what is wrong with it; one
// whose only fault is its shape (blank lines, CR CR LF ends, a folder in its archive, another
// extension) is loaded.
TEST_F(JvrPlqDriveTest, ALoadNamesTheFileItRefusesAndWhy)
{
    // Holds the bytes of an extract that loads. The faulty files below are mostly made from it by
    // one change each, so a refusal can be put down to that change.
    QByteArray good;
    {
        auto db = dao::Database::open(herd(QStringLiteral("Herd.QDF"), "Hill"));
        veyanimals::writeSimulatedJvrExtract(*db, inputs.path(QStringLiteral("good")));
        db->close();
        QFile file(inputs.path(QStringLiteral("good")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        good = file.readAll();
    }
    // Everything before the first animal line: the search finds the line feed in front of \"A,\",
    // and the 1 added keeps that line feed in the header.
    const QByteArray header = good.left(good.indexOf("\nA,") + 1);
    QByteArray tabs = good;
    tabs.replace(',', '\t');
    QByteArray doubledEnds = good;
    // The line ends are first brought down to a bare LF. Putting CR CR LF in place of the LF alone
    // would turn an existing CR LF into CR CR CR LF.
    doubledEnds.replace("\r\n", "\n").replace("\n", "\r\r\n");
    QByteArray withoutHerdLine = good;
    // Removes from the start of the herd line to the end of the header. With a header of
    // \"V,1\\r\\nH,x\\r\\n\", 10 bytes long, the search gives 4, so 10 - 4 - 1 = 5 bytes go from
    // position 5 on, which is just the herd line.
    withoutHerdLine.remove(header.indexOf("\nH,") + 1, header.size() - header.indexOf("\nH,") - 1);
    const QString readme = inputs.write(QStringLiteral("readme.txt"), "hello");
    const QString extract = inputs.write(QStringLiteral("JVR0001.DAT"), good);
    // Packs one file under a member name chosen apart from its name on disk. That lets the same
    // extract stand in a folder of the archive, or under a path that leads out of it.
    const auto zipped = [this](const QString &name, const QString &member, const QString &file) {
        testsupport::writeZip(inputs.path(name), {{member, file}});
        return inputs.path(name);
    };
    // The bytes of a good archive are kept so that they can be written again under another name,
    // cut in half, or put one behind the other.
    QByteArray packed;
    {
        QFile file(zipped(QStringLiteral("JVRGOOD.EXE"), QStringLiteral("JVR0001.DAT"), extract));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        packed = file.readAll();
    }
    const QString huge = zipped(QStringLiteral("JVRHUGE.EXE"), QStringLiteral("JVR0001.DAT"), extract);
    // 0xF0000000 is 4,026,531,840 bytes, or 3840 MB, the figure the refusal names. The member
    // really holds the small extract, so the refusal must rest on the declared size, before
    // anything is unpacked.
    testsupport::declareFirstMemberSize(huge, 0xF0000000u);
    // A file of 200 MB that takes no room (a sparse file) stands for one of nothing but blank lines.
    const QString tooLarge = inputs.write(QStringLiteral("Huge.DAT"), header);
    // 200 shifted left by 20 is 200 MB in bytes, above the limit of 128 MB that the message names.
    // The file begins with a good header, so only its size speaks against it.
    ASSERT_TRUE(QFile::resize(tooLarge, qint64(200) << 20));
    const QString folder = inputs.path(QStringLiteral("Folder.DAT"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Opening a pipe that nobody writes to waits for a writer. The driver must therefore tell it
    // by its kind before it opens it, or the run would hang until the five minutes allowed in
    // drive are over.
    const QString fifo = inputs.path(QStringLiteral("Pipe.DAT"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A name in bytes that are no UTF-8 (from an old memory stick) reaches the program with
    // replacement characters, as a file dialog would give it.
    const QByteArray oddName = QFile::encodeName(inputs.path(QStringLiteral("JVR"))) + "\xE9.DAT";
    // Made with system calls because a QString cannot carry the lone byte E9 into a file name. If
    // open fails it returns -1, close then fails too, and the ASSERT catches both.
    ASSERT_EQ(::close(::open(oddName.constData(), O_CREAT | O_WRONLY, 0600)), 0);
    // The archive cases lean on a zip file's directory standing at its end: the first half of one
    // has none, and cutting 10 bytes off the second of two archives breaks the 22-byte record that
    // closes it. The zero byte is added as a character of its own, since within a literal it would
    // end the text; the message shows it as \\x00. That line is the third because the header holds
    // two.
    const struct {
        const char *name;
        QString path;
        const char *says; // in the one refusal; nothing: the file loads
    } cases[] = {
        {"empty", inputs.write(QStringLiteral("Empty.DAT"), ""),
         "The selected JVR file Empty.DAT is invalid for this import: it is empty."},
        {"tab-separated", inputs.write(QStringLiteral("Tabs.DAT"), tabs),
         "The selected JVR file Tabs.DAT is invalid for this import: its fields are separated by tabs, not commas"},
        {"no herd line", inputs.write(QStringLiteral("NoHerd.DAT"), withoutHerdLine),
         "The selected JVR file NoHerd.DAT is invalid for this import: its herd line is missing or short"},
        {"a blank line first", inputs.write(QStringLiteral("Blank.DAT"), "\r\n" + good), nullptr},
        {"CR CR LF", inputs.write(QStringLiteral("Doubled.DAT"), doubledEnds), nullptr},
        {"renamed", inputs.write(QStringLiteral("herd.txt"), good), nullptr},
        {"no extract in the archive", zipped(QStringLiteral("JVRNONE.EXE"), QStringLiteral("readme.txt"), readme),
         "The JVR file JVRNONE.EXE holds no JVR extract: there is no .DAT file in it (it holds readme.txt)."},
        {"the extract in a folder", zipped(QStringLiteral("JVRSUB.EXE"), QStringLiteral("JVR/JVR0001.DAT"), extract),
         nullptr},
        // An archive is told by its first bytes, whatever its name; what is wrong with it or its
        // extract is said of the file chosen.
        {"an archive renamed .DAT", inputs.write(QStringLiteral("JVRZIP.DAT"), packed), nullptr},
        {"the first half of an archive", inputs.write(QStringLiteral("JVRCUT.EXE"), packed.left(packed.size() / 2)),
         "The JVR file JVRCUT.EXE is a damaged or incomplete archive: copy or download it again."},
        {"the first half of an archive renamed .DAT",
         inputs.write(QStringLiteral("JVRCUT.DAT"), packed.left(packed.size() / 2)),
         "The JVR file JVRCUT.DAT is a damaged or incomplete archive: copy or download it again."},
        // The archive that ends the file is the one unpacked: one cut short behind the extract's
        // is no second extract, nor nothing.
        {"a second archive behind, cut by 10 bytes", inputs.write(QStringLiteral("JVRTWO.EXE"), packed + packed.chopped(10)),
         "The JVR file JVRTWO.EXE is a damaged or incomplete archive: copy or download it again."},
        {"an archive of an empty extract",
         zipped(QStringLiteral("JVREMPTY.EXE"), QStringLiteral("JVR0001.DAT"), inputs.write(QStringLiteral("nothing"), "")),
         "The JVR file JVREMPTY.EXE holds an empty extract: copy or download it again."},
        {"an archive of a tab-separated extract",
         zipped(QStringLiteral("JVRTABS.EXE"), QStringLiteral("JVR0001.DAT"), inputs.write(QStringLiteral("tabs"), tabs)),
         "The selected JVR file JVRTABS.EXE is invalid for this import: its fields are separated by tabs, not commas"},
        {"a member outside", zipped(QStringLiteral("JVROUT.EXE"), QStringLiteral("../JVR0001.DAT"), extract),
         "The JVR file JVROUT.EXE could not be extracted: it holds '../JVR0001.DAT', which points outside the "
         "folder it would be unpacked into."},
        {"a member far beyond any herd", huge,
         "The JVR file JVRHUGE.EXE could not be extracted: 'JVR0001.DAT' would unpack to 3840 MB, far more than any "
         "herd's extract (128 MB at most)."},
        {"a data file far beyond any herd", tooLarge,
         "The JVR file Huge.DAT is 200 MB, far more than any herd's extract (128 MB at most)."},
        {"missing", inputs.path(QStringLiteral("Missing.DAT")), "Missing.DAT' cannot be found - nothing was loaded."},
        {"folder", folder, "Folder.DAT' is a folder, not a JVR extract or a dataset file - nothing was loaded."},
        {"pipe", fifo, "Pipe.DAT' is not a plain file (a device or a pipe), not a JVR extract or a dataset file"},
        {"a name that is no UTF-8", QString::fromLocal8Bit(oddName),
         "\xEF\xBF\xBD.DAT' cannot be opened: its name holds characters the system cannot read"},
        {"a zero byte in a refused line",
         inputs.write(QStringLiteral("Zero.DAT"), header + "A,UK" + '\0' + "\x01,1,,99/99/2017,F,HO,,\r\nE,1\r\n"),
         "The first line refused is line 3 (\"A,UK\\x00\\x01,1,,99/99/2017,F,HO,,\"): "},
        {"no herd dataset", dataset(QStringLiteral("NoHerd.QDF"), QStringLiteral("DROP TABLE Customers")),
         "The file NoHerd.QDF cannot be loaded: it is not a herd dataset of this program, or it is damaged.\\n"
         "Please select another file and try again.\\n\\n(The file has no Customers table.)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList out, errors;
        // The answer is given up front, so a question the program puts gets \"no\" as its reply.
        EXPECT_EQ(drive({QStringLiteral("--load"), c.path, QStringLiteral("--answer"), QStringLiteral("no")}, out, &errors),
                  c.says ? 1 : 0);
        const QStringList shown = out.filter(QRegularExpression(QStringLiteral("^message: ")));
        if (!c.says) {
            // A file that is accepted must load without a word: a message here would mean that its
            // odd shape was taken for a fault.
            EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
            continue;
        }
        ASSERT_FALSE(shown.isEmpty());
        // The reason must be in the first message, as a general one about the failed import may
        // follow it. The text is read as UTF-8 because one case holds the replacement character,
        // bytes EF BF BD.
        EXPECT_TRUE(shown.first().contains(QString::fromUtf8(c.says))) << shown.join('\n').toStdString();
        EXPECT_TRUE(spoolFiles().isEmpty()) << spoolFiles().join(',').toStdString();
    }
    // A name the system cannot give as text is not one the scratch folder's clean-up can remove.
    ::unlink(oddName.constData());
}

// In a Merge of several files every summary and every refusal says which file it is about.
TEST_F(JvrPlqDriveTest, EachMergedFilesSummaryAndRefusalNamesIt)
{
    const QString extract = inputs.path(QStringLiteral("JVR0001.DAT"));
    const QString first = inputs.path(QStringLiteral("March.csv"));
    {
        // The extract and the events come from the same herd, so the events speak of animals that
        // the Load has just brought in.
        auto db = dao::Database::open(herd(QStringLiteral("Herd.QDF"), "Hill"));
        veyanimals::writeSimulatedJvrExtract(*db, extract);
        veyanimals::writeSimulatedEventsCsv(*db, first);
        db->close();
    }
    const QString refused = inputs.write(QStringLiteral("NoEvents.csv"), "DATE,LINENO\r\n01/03/2024,1\r\n");
    const QString second = inputs.path(QStringLiteral("April.csv"));
    // April is a byte for byte copy of March. The two summaries can then be told apart only by the
    // file name they give.
    ASSERT_TRUE(QFile::copy(first, second));
    QStringList out;
    // The refused file stands between the two good ones: the Merge after it must still run, while
    // the exit code of 1 keeps the failure in view.
    EXPECT_EQ(drive({QStringLiteral("--load"), extract, QStringLiteral("--merge"), first, QStringLiteral("--merge"), refused,
                     QStringLiteral("--merge"), second, QStringLiteral("--answer"), QStringLiteral("no")},
                    out),
              1);
    const QStringList shown = out.filter(QRegularExpression(QStringLiteral("^message: ")));
    const QStringList summaries = shown.filter(QStringLiteral("message: Import Event Data: "));
    ASSERT_EQ(summaries.size(), 2) << shown.join('\n').toStdString();
    EXPECT_TRUE(summaries[0].startsWith(QStringLiteral("message: Import Event Data: From March.csv: "))) << summaries[0].toStdString();
    EXPECT_TRUE(summaries[1].startsWith(QStringLiteral("message: Import Event Data: From April.csv: "))) << summaries[1].toStdString();
    // The refusal appears once, under the name of its own file, and so is not repeated for the
    // file merged after it.
    EXPECT_EQ(shown.filter(QStringLiteral("The selected 'Events' file NoEvents.csv is not valid!")).size(), 1)
        << shown.join('\n').toStdString();
}

// Steps after one that failed do not happen either, and each is named.
TEST_F(JvrPlqDriveTest, StepsAfterAFailedLoadAreNamed)
{
    const QString csv = inputs.path(QStringLiteral("rates.csv"));
    const QString missing = inputs.path(QStringLiteral("missing.QDF"));
    QStringList out, errors;
    // The events file is not made at all. The Merge is expected to report that nothing was loaded,
    // not that its file is missing, which shows that it was not tried.
    EXPECT_EQ(drive({QStringLiteral("--load"), missing, QStringLiteral("--merge"), QStringLiteral("events.csv"),
                     QStringLiteral("--output-date"), QStringLiteral("31/03/2024"), QStringLiteral("--output"), csv},
                    out, &errors),
              1);
    const QStringList own = errors.filter(QRegularExpression(QStringLiteral("^jvrplq-drive: ")));
    // The whole list is compared, so the order counts too: the step that failed comes first, then
    // those that depended on it, each with its reason. The filter keeps out warnings that Qt may
    // add.
    EXPECT_EQ(own, QStringList({QStringLiteral("jvrplq-drive: --load %1: not loaded").arg(missing),
                                QStringLiteral("jvrplq-drive: --merge events.csv: not merged (nothing was loaded)"),
                                QStringLiteral("jvrplq-drive: --output %1: not written (an earlier step failed)").arg(csv)}));
    EXPECT_FALSE(QFileInfo::exists(csv));
}

// A herd file's import run on the loaded dataset: what it said, and what it stored in the saved
// copy; a run the check refuses leaves the dataset as it was, and is named. A mode the option does
// not take is a bad command line.
TEST_F(JvrPlqDriveTest, AnImportRunOfAQuarnelFilePrintsWhatItSaid)
{
    const QString valid = inputs.write(QStringLiteral("herd.csv"), "HN9,Hill,1\r\n"
                                                                  "501,,11,10/03/2020,Daisy,,HO,01/01/2016,UK501,,,1,,,,,,,Market,,F,\r\n"
                                                                  "501,,43,01/05/2020,Heifer calf,,,,,,,,Easy\r\n"
                                                                  "501,,68,10/08/2020, early\r\n");
    // The same cow, but in her second line a 5 has been put in, which moves the event number 43
    // from the third field to the fourth. The check refuses the file for it.
    const QByteArray moved = "HN9,Hill,1\r\n501,,11,10/03/2020,Daisy,,HO,01/01/2016,UK501,,,1,,,,,,,Market,,F,\r\n"
                       "501,5,,43,01/05/2020,Heifer calf,,,,,,,,Easy\r\n";
    const QString refused = inputs.write(QStringLiteral("moved.csv"), moved);
    const QString copy = inputs.path(QStringLiteral("Saved.QDF"));
    const QString dataset = herd(QStringLiteral("Herd.QDF"), "Hill");
    // Opens the saved copy anew on each call, so it counts what the latest run has stored there.
    const auto animals = [&] { return dao::Database::open(copy)->scalar(QStringLiteral("SELECT Count(*) FROM Livestock WHERE LSEarTag = 'UK501'")).toLong(); };
    QStringList out, errors;
    // The option takes the mode, a colon and the file. The dataset on disk is only read: the
    // import works on the loaded one, and its result is seen in the copy.
    ASSERT_EQ(drive({QStringLiteral("--load"), dataset, QStringLiteral("--import"), QStringLiteral("1:") + valid,
                     QStringLiteral("--save-dataset"), copy},
                    out),
              0)
        << out.join('\n').toStdString();
    EXPECT_EQ(out.filter(QStringLiteral("import: ")).mid(0, 2),
              QStringList({QStringLiteral("import: 1 %1: imported").arg(valid),
                           QStringLiteral("import: noted: Line 4: 501,,68,10/08/2020, early - 10/08/2020, early reads as one "
                                          "value holding a comma, which no field of the file holds; the line is loaded as its "
                                          "commas split it")}))
        << out.join('\n').toStdString();
    EXPECT_EQ(animals(), 1);
    EXPECT_EQ(drive({QStringLiteral("--load"), dataset, QStringLiteral("--import"), QStringLiteral("20:") + refused,
                     QStringLiteral("--save-dataset"), copy},
                    out, &errors),
              1);
    EXPECT_EQ(out.filter(QStringLiteral("import: ")), QStringList{QStringLiteral("import: 20 %1: not imported").arg(refused)});
    EXPECT_EQ(out.filter(QStringLiteral("The selected Quarnel file is invalid for this import.")).size(), 1)
        << out.join('\n').toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("jvrplq-drive: --import 20:%1: not imported").arg(refused)));
    // The count falls from 1 to 0: the copy was written again although the import was refused, and
    // it holds the dataset as loaded, without the cow of the first run.
    EXPECT_EQ(animals(), 0);
    // The file is the good one from the first run, so the exit code of 2 can only be about the
    // mode.
    EXPECT_EQ(drive({QStringLiteral("--load"), dataset, QStringLiteral("--import"), QStringLiteral("3:") + valid}, out), 2);
    // An ICBF herd file runs in its own mode too: its cow with a lactation is stored.
    const QString icbf = inputs.write(QStringLiteral("icbf.csv"), "FIL,1.0,20240101\r\nAID,1001,IE1001,1,12,F,20180301,HO,,B,3,,,,,,,,\r\n"
                                                                 "LAC,1001,20230301,3,\r\n");
    EXPECT_EQ(drive({QStringLiteral("--load"), dataset, QStringLiteral("--import"), QStringLiteral("16:") + icbf,
                     QStringLiteral("--save-dataset"), copy},
                    out),
              0)
        << out.join('\n').toStdString();
    EXPECT_EQ(out.filter(QStringLiteral("import: ")), QStringList{QStringLiteral("import: 16 %1: imported").arg(icbf)});
    EXPECT_EQ(dao::Database::open(copy)->scalar(QStringLiteral("SELECT Count(*) FROM Livestock WHERE LSEarTag = 'IE1001'")).toLong(), 1);
    // A name that is no file is refused, named, as the Merge refuses one: the run is not even started.
    const struct {
        QString file;
        const char *problem;
    } noFile[] = {{inputs.path(QStringLiteral("missing.csv")), "cannot be found"},
                  {inputs.path(QString()), "is a folder, not a herd file"}};
    // The second case has an empty name, for which the scratch folder gives its own path, so the
    // driver is handed a folder that exists.
    for (const auto &c : noFile) {
        SCOPED_TRACE(c.problem);
        EXPECT_EQ(drive({QStringLiteral("--load"), dataset, QStringLiteral("--import"), QStringLiteral("1:") + c.file}, out, &errors),
                  1);
        EXPECT_EQ(out.filter(QStringLiteral("import: ")),
                  QStringList{QStringLiteral("import: 1 %1: not imported ('%1' %2)").arg(c.file, QString::fromLatin1(c.problem))})
            << out.join('\n').toStdString();
        EXPECT_TRUE(errors.contains(QStringLiteral("jvrplq-drive: --import 1:%1: not imported").arg(c.file)))
            << errors.join('\n').toStdString();
    }
}

// The copy of the working dataset loads again, and gives the same Output.
TEST_F(JvrPlqDriveTest, ASavedDatasetLoadsAgain)
{
    const QString copy = inputs.path(QStringLiteral("Saved.QDF"));
    QStringList csvs;
    // The list is built before the loop starts, so the herd is made once. The copy is only a name
    // at that point: its file is written by the first pass and loaded by the second.
    for (const QString &dataset : {herd(QStringLiteral("Herd.QDF"), "Hill"), copy}) {
        const QString csv = inputs.path(QFileInfo(dataset).baseName() + QStringLiteral(".csv"));
        QStringList arguments{QStringLiteral("--load"), dataset, QStringLiteral("--output-date"),
                              QStringLiteral("31/03/2024"), QStringLiteral("--output"), csv};
        // Only the first pass saves; the second would otherwise write over the file it has loaded.
        if (dataset != copy)
            arguments << QStringLiteral("--save-dataset") << copy;
        QStringList out;
        ASSERT_EQ(drive(arguments, out), 0) << out.join('\n').toStdString();
        EXPECT_TRUE(out.filter(QStringLiteral("message:")).isEmpty()) << out.join('\n').toStdString();
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        csvs << QString::fromLatin1(file.readAll());
    }
    // The first entry comes from the herd itself and the second from its saved copy, so a value
    // that is lost or changed in saving shows here if the Output uses it.
    EXPECT_EQ(csvs[0], csvs[1]);
}

// Automatic depreciation with no depreciation nominal refuses the Load with one message.
TEST_F(JvrPlqDriveTest, ABlankDepreciationNominalIsOneMessage)
{
    const QString dataset = herd(QStringLiteral("Herd.QDF"), "Hill");
    testsupport::addDepreciatingAsset(dataset, true);
    // The nominal is set to a single space, neither empty nor Null, and it must still count as
    // blank. This comes after the asset is added, so nothing stored by that step can replace it.
    dao::Database::open(dataset)->execute(QStringLiteral("UPDATE CONTROL SET CFDepNom = ' '"));
    QStringList out;
    EXPECT_EQ(drive({QStringLiteral("--today"), QStringLiteral("20/05/2024"), QStringLiteral("--load"), dataset}, out), 1);
    const QStringList shown = out.filter(QStringLiteral("message:"));
    // Exactly one message: the refusal may not be followed by a second, general one about the
    // failed load.
    ASSERT_EQ(shown.size(), 1) << out.join('\n').toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("55555"))) << shown[0].toStdString();
    EXPECT_TRUE(spoolFiles().isEmpty()) << spoolFiles().join(',').toStdString();
}

} // namespace
