// The main window driven offscreen: start state, Load of dataset files, refusals, close rules,
// links and the progress lines of an import.
#include "MainWindowFixture.h"

#include "appcore/TextHelpers.h"
#include "controls/WindowHelpers.h"
#include "controls/frmGetParams.h"
#include "controls/veyCombo.h"
#include "dao/PlainFiles.h"
#include "dao/Recordset.h"
#include "import/CImportFile.h"
#include "import/ProgramStages.h"
#include "import/ImportRunData.h"
#include "support/TestSupport.h"
#include "support/ZipArchive.h"
#include "veyanimals/HerdObjects.h"
#include "vb/VbError.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/LogViewerService.h"
#include "datasets/LiveCowCount.h"
#include "datasets/SpoolFolder.h"
#include "workspace/frmMain.h"
#include "workspace/frmMainLinks.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using workspace::frmMain;

namespace {

using testsupport::writeZip;

// Common ground for the window tests: a fresh frmMain with nothing loaded, and a document opener
// that notes its targets. Derived fixtures add their own set-up after this one and undo it before
// this one is torn down.
class frmMainTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        window = std::make_unique<frmMain>();
        // Links are collected in opened and no browser is started. The opener found here is kept,
        // since the setting is shared by the whole test program.
        previousOpener = workspace::setDocumentOpener([this](const QString &target) { opened << target; });
    }
    void TearDown() override
    {
        // The opener captures this fixture, so the earlier one goes back before the fixture is
        // destroyed.
        workspace::setDocumentOpener(previousOpener);
        window.reset();
        MainWindowFixture::TearDown();
    }

    // Queues the file as the dialog's answer and then runs the Load handler directly. The Load is
    // finished when this returns, so a test can check its outcome on the next line. Because the
    // handler is called and no button pressed, the enabled state of the Load button plays no part.
    void load(const QString &file)
    {
        dialogs->queueAnswer(file);
        window->cmdLoad_Click();
    }

    std::unique_ptr<frmMain> window;
    workspace::DocumentOpener previousOpener;
    // Targets handed to the document opener, in the order they were asked for.
    QStringList opened;
};

TEST_F(frmMainTest, StartsReadyForAJVRLoad)
{
    EXPECT_EQ(window->cmdLoad()->text(), QStringLiteral("Load JVR"));
    EXPECT_EQ(window->lblProgName()->text(), QStringLiteral("JVR Mastitis Data Converter"));
    EXPECT_EQ(window->lblVerNo()->text(), QStringLiteral("Version 1.1.003"));
    EXPECT_TRUE(window->cmdLoad()->isEnabled());
    // Merge and Output both work on a loaded dataset, so neither is offered until a Load has
    // succeeded.
    EXPECT_FALSE(window->cmdMerge()->isEnabled());
    EXPECT_FALSE(window->cmdOutput()->isEnabled());
    EXPECT_TRUE(window->fraFarmDetail()->isHidden());
    EXPECT_TRUE(window->fraProcess()->isHidden());
    EXPECT_TRUE(window->cmdOptions()->isHidden());
    // The blank at the end belongs to the caption, and the comparison is exact.
    EXPECT_EQ(window->cmdMerge()->text(), QStringLiteral("Merge Mastitis Data "));
}

TEST_F(frmMainTest, HeadingStaysClearOfTheVersionLabelAndTheTitleBarIsBlank)
{
    QLabel *heading = window->lblProgName();
    // QFontInfo describes the font really in use, whereas QFont would repeat the family asked for.
    // A substituted face has other widths and would make the measurement below meaningless.
    const QFontInfo face(heading->font());
    if (face.family() != QStringLiteral("Calibri") && face.family() != QStringLiteral("Carlito"))
        GTEST_SKIP() << "neither Calibri nor Carlito is installed (scripts/setup.sh installs Carlito)";
    // The heading is centred in its label; its text must end before the version label's begins.
    const int textWidth = heading->fontMetrics().horizontalAdvance(heading->text());
    // Half the text width to the right of the label's centre. With a centre at 300 and a text 200
    // wide the text ends at 400, and the version label has to begin beyond that.
    const int textRight = heading->geometry().center().x() + textWidth / 2;
    EXPECT_LT(textRight, window->lblVerNo()->geometry().left()) << face.family().toStdString();
    EXPECT_TRUE(window->windowTitle().trimmed().isEmpty());
}

TEST_F(frmMainTest, LoadOfADatasetFileShowsTheFarmAndStampsControl)
{
    const QString qdf = herdDataset(QStringLiteral("Herd.QDF"));
    load(qdf);

    ASSERT_TRUE(messages->shown().empty()) << messages->prompts().join('\n').toStdString();
    ASSERT_TRUE(window->isDataLoaded());
    EXPECT_FALSE(window->cmdLoad()->isEnabled());
    EXPECT_TRUE(window->cmdMerge()->isEnabled());
    EXPECT_TRUE(window->cmdOutput()->isEnabled());
    EXPECT_FALSE(window->fraFarmDetail()->isHidden());
    // The type follows the file that was loaded: the window starts with 3, and a dataset file
    // turns it into 1001.
    EXPECT_EQ(window->importFileType(), 1001);

    // The dialog offered the family's dataset files beside the JVR files.
    ASSERT_EQ(dialogs->requests().size(), 1u);
    EXPECT_EQ(dialogs->requests()[0].title, QStringLiteral("Find JVR File"));
    EXPECT_EQ(dialogs->requests()[0].filter, QStringLiteral("JVR Files (JVR*.EXE/.DAT)|JVR*.EXE;*.DAT;*.QDZ;*.QDF"));

    const QString uid = window->dataSetUID();
    ASSERT_FALSE(uid.isEmpty());
    const QStringList lines = window->farmDetailLines();
    // The size is asserted before the lines are read by index, since indexing a shorter list would
    // end the test program.
    ASSERT_EQ(lines.size(), 8) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Smith & Sons"));
    EXPECT_EQ(lines[1], uid);
    EXPECT_EQ(lines[2], QStringLiteral("12/345/6789"));
    EXPECT_EQ(lines[3], QStringLiteral("John Smith"));
    EXPECT_EQ(lines[4], QStringLiteral("Hill Farm"));
    // The expected number is counted from the dataset the window has just opened, so the line is
    // tied to the data and not to a figure written into the test.
    EXPECT_EQ(lines[5], QStringLiteral("%1 live cows in herd").arg(datasets::CountLiveCowsInDataSet()));
    // The prefix alone is compared; the date after it comes from the herd's recordings.
    EXPECT_TRUE(lines[6].startsWith(QStringLiteral("Last Rec: "))) << lines[6].toStdString();
    EXPECT_EQ(lines[7], QStringLiteral("Last Action: ") + vb::toQDate(g().g_dtmToday).toString(QStringLiteral("dd/MM/yyyy")));
    // The data date is the herd's latest event, not the calendar day.
    EXPECT_LT(g().g_dtmToday.serial, vb::fromQDate(clock->today()).serial);

    // The CONTROL row is read through the connection the Load opened, so these are the values
    // stamped into the working dataset. The source location has to be the path the user chose, not
    // that of the copy in Spool.
    auto &db = *datasets::openDataset().db();
    dao::Recordset control = db.openRecordset(QStringLiteral("SELECT * FROM CONTROL"), dao::RecordsetType::Snapshot);
    EXPECT_EQ(control.value(QStringLiteral("CFYQDataSource")).toString(), QStringLiteral("1001"));
    EXPECT_EQ(control.value(QStringLiteral("CFYQUID")).toString(), uid);
    EXPECT_EQ(control.value(QStringLiteral("CFDataVerNo")).toString(), QStringLiteral("999999.1.0"));
    EXPECT_EQ(control.value(QStringLiteral("CFYQDataSourceLocation")).toString(), qdf);
    EXPECT_EQ(vb::toQDate(control.value(QStringLiteral("CFYQCreatedDate")).toDate()), QDate(2024, 5, 20));
    // Closed here so that no recordset is still reading the dataset when TearDown takes the window
    // away.
    control.close();
}

TEST_F(frmMainTest, LoadOfAnArchiveUnpacksItIntoSpool)
{
    const QString qdf = herdDataset(QStringLiteral("Inner.QDF"));
    const QString qdz = inputs.path(QStringLiteral("Herd.qdz"));
    // The member's name inside the archive differs from the name of the file packed, so nothing in
    // the Load can rest on Inner.QDF.
    writeZip(qdz, {{QStringLiteral("Herd.QDF"), qdf}});
    load(qdz);

    ASSERT_TRUE(window->isDataLoaded()) << messages->prompts().join('\n').toStdString();
    EXPECT_EQ(window->farmDetailLines().value(0), QStringLiteral("Smith & Sons"));
    EXPECT_EQ(window->farmDetailLines().size(), 8);
    // The unpacked copy became the working dataset.
    EXPECT_EQ(spoolFiles(), QStringList{window->dataSetName() + QStringLiteral(".CDF")});
}

TEST_F(frmMainTest, ArchiveLoadsTheDatasetItHoldsWhateverItsName)
{
    const QString qdf = herdDataset(QStringLiteral("Inner.QDF"));
    // A plain Load of the same dataset supplies the farm lines that each archive below has to
    // reproduce.
    load(qdf);
    ASSERT_TRUE(window->isDataLoaded()) << messages->prompts().join('\n').toStdString();
    const QStringList expected = window->farmDetailLines();
    // These two checks guard the comparison. With a herd counted as 0, an archive whose cows had
    // been lost would still show equal lines.
    ASSERT_TRUE(expected.value(5).endsWith(QStringLiteral(" live cows in herd")));
    ASSERT_NE(expected.value(5), QStringLiteral("0 live cows in herd"));

    // Every archive holds one dataset, whose name may agree with the archive's or not. The last
    // two rows aim at a clash: the member has the name Spool uses for the working dataset, with
    // another extension or with the same one.
    const struct {
        const char *archive;
        const char *member;
    } cases[] = {
        {"GOOD (1).QDZ", "GOOD.QDF"},  // renamed by a browser
        {"NONAME.QDZ", "SOMETHING.QDF"},
        {"Live.QDZ", "Live.QDF"},      // named like the working dataset
        {"Work.qdz", "Live.CDF"},      // the working dataset's very name
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.archive);
        // Unloaded explicitly, because the assignment on the next line builds the new window
        // before it destroys the old one. The file check at the end of the row expects Spool to
        // hold the new dataset alone.
        window->Form_Unload();
        window = std::make_unique<frmMain>();
        messages->clear();
        const QString qdz = inputs.path(QString::fromUtf8(c.archive));
        writeZip(qdz, {{QString::fromUtf8(c.member), qdf}});
        load(qdz);
        ASSERT_TRUE(window->isDataLoaded()) << messages->prompts().join('\n').toStdString();
        // The herd's own farm lines, its cows counted; the identifier differs from load to load.
        QStringList lines = window->farmDetailLines();
        ASSERT_EQ(lines.size(), expected.size());
        lines[1] = expected[1];
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(spoolFiles(), QStringList{window->dataSetName() + QStringLiteral(".CDF")});
    }
}

TEST_F(frmMainTest, ArchiveWithoutOneDatasetIsRefused)
{
    const QString dataset = datasetFile(QStringLiteral("x.QDF"));
    // Members are given by name, and each is packed from the same valid dataset. A refusal
    // therefore comes from the number and the names of the members, not from their content.
    const struct {
        const char *name;
        QStringList members;
        const char *reason;
    } cases[] = {
        {"no member", {}, "The archive Herd.QDZ holds no dataset"},
        {"only a journal", {QStringLiteral("Herd.QDF-journal")}, "The archive Herd.QDZ holds no dataset"},
        {"two datasets named otherwise", {QStringLiteral("A.QDF"), QStringLiteral("B.QDF")},
         "The archive Herd.QDZ holds 2 files and none is named like it"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString qdz = inputs.path(QStringLiteral("Herd.QDZ"));
        // The rows share one archive name, because the name is part of the expected message. The
        // previous row's file has to go first.
        QFile::remove(qdz);
        if (c.members.isEmpty()) {
            // An empty archive is its end-of-directory record alone.
            QFile empty(qdz);
            ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
            // Four bytes of signature and 18 zero bytes make the 22 bytes of that record, with no
            // entries and no archive comment.
            empty.write(QByteArray("PK\x05\x06") + QByteArray(18, '\0'));
        } else {
            QList<QPair<QString, QString>> members;
            for (const QString &member : c.members)
                members.append({member, dataset});
            writeZip(qdz, members);
        }
        messages->clear();
        load(qdz);
        EXPECT_FALSE(window->isDataLoaded());
        // The whole list is compared, so the refusal has to be a single message with no general
        // failure report after it.
        EXPECT_EQ(messages->prompts(), QStringList{QString::fromUtf8(c.reason) + QStringLiteral(": nothing of it can be loaded.")});
        EXPECT_TRUE(spoolFiles().isEmpty()) << spoolFiles().join(',').toStdString();
    }
}

TEST_F(frmMainTest, ArchiveTooLargeForTheDiskIsRefusedBeforeAByteIsWritten)
{
    const QString qdz = inputs.path(QStringLiteral("Herd.QDZ"));
    writeZip(qdz, {{QStringLiteral("Herd.QDF"), herdDataset(QStringLiteral("Inner.QDF"))}});
    // Pretends that 1000 bytes are free, less than the dataset in the archive needs. The real disk
    // isn't touched, and the probe replaced here is put back below.
    auto previous = datasets::setFreeSpaceProbe([](const QString &) { return qint64(1000); });
    // What Spool holds when the refusal is shown.
    struct Watch : vey::ScriptedMessageService {
        // Called at the moment a message is shown, while the Load is still under way.
        std::function<void()> onShow;
        // Runs the hook first and then answers as the scripted service does, so the prompt is
        // still recorded and can be checked afterwards.
        long show(const QString &prompt, long buttons, const QString &title, QObject *owner) override
        {
            onShow();
            return ScriptedMessageService::show(prompt, buttons, title, owner);
        }
    };
    auto watch = std::make_shared<Watch>();
    QStringList spoolWhenRefused;
    // Spool is looked at here because the Load empties it before it returns. A check made only
    // afterwards couldn't tell files that were unpacked and removed from files that were never
    // written.
    watch->onShow = [&] { spoolWhenRefused = spoolFiles(); };
    // From here on messages go to watch, so the checks read its prompts and not those of the
    // fixture's own service.
    vey::setMessageService(watch);
    load(qdz);
    // Put back before the checks, since a failing ASSERT leaves the test at once and would keep
    // the pretended free space for later tests.
    datasets::setFreeSpaceProbe(previous);

    EXPECT_FALSE(window->isDataLoaded());
    ASSERT_EQ(watch->prompts().size(), 1);
    EXPECT_TRUE(watch->prompts()[0].startsWith(QStringLiteral("The file Herd.QDZ could not be unpacked: its files need ")))
        << watch->prompts()[0].toStdString();
    // Only the new empty dataset was there when the refusal came; nothing of the archive.
    EXPECT_EQ(spoolWhenRefused, QStringList{QStringLiteral("Live.CDF")});
    EXPECT_TRUE(spoolFiles().isEmpty());
}

// A dataset with the journal of an interrupted transaction beside it loads rolled back, the user's
// files left as they were, where the journal is the dataset owner's or this account's. What else
// stands there is refused before anything is copied, naming the journal and its account: another
// account's journal or link (which would make its pages the working data), what is no plain file,
// a file with a second name, and one larger than any journal of the dataset. The journal is the
// one beside the file a link the user chose leads to. A dataset in write-ahead-log mode loads with
// the log's committed pages where the log and its index are taken as a journal is, and is refused
// naming them otherwise. Another account's files need root to make; without it those rows are
// left out.
TEST_F(frmMainTest, DatasetWithTheJournalOfAnInterruptedTransactionLoads)
{
    constexpr uid_t kNobody = 65534;
    // Giving a file to another account takes root, so this decides whether the rows with foreign
    // files can run.
    const bool root = ::geteuid() == 0;
    // A transaction cut short: the file holds half of it, the journal beside it the pages before.
    const QString qdf = herdDataset(QStringLiteral("Herd.QDF"));
    // The journal is kept under a name SQLite doesn't connect with a database, so that nothing
    // plays it back before a row puts it in place.
    const QString cutJournal = inputs.path(QStringLiteral("cut-journal"));
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(qdf).constData(), &db), SQLITE_OK);
        // The tiny page cache is what cuts the transaction short on disk. 20000 rows of 200 random
        // bytes, about 4 MB, don't fit in it, so SQLite has to write changed pages to the file
        // before the commit, after saving the old pages in the journal. With a large cache the
        // file could stay untouched and there would be nothing to roll back.
        ASSERT_EQ(sqlite3_exec(db,
                               "PRAGMA journal_mode=DELETE; PRAGMA cache_size=1; BEGIN; "
                               "UPDATE Customers SET NABusName = 'Half written'; "
                               "CREATE TABLE Filler(x); "
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                               "INSERT INTO Filler SELECT randomblob(200) FROM n;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db);
        ASSERT_TRUE(QFileInfo::exists(qdf + QStringLiteral("-journal")));
        // Both copies are made while the transaction is open. The rollback further down restores
        // the file and removes the journal, so afterwards the cut state would be gone.
        ASSERT_TRUE(QFile::copy(qdf, inputs.path(QStringLiteral("cut"))));
        ASSERT_TRUE(QFile::copy(qdf + QStringLiteral("-journal"), cutJournal));
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    // A dataset in write-ahead-log mode whose last transaction is committed to the log alone.
    const QString logged = herdDataset(QStringLiteral("Logged.QDF"));
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(logged).constData(), &db), SQLITE_OK);
        // With automatic checkpoints off, the committed change stays in the log and isn't moved
        // into the database file. A Load that overlooked the log would therefore show the old farm
        // name.
        ASSERT_EQ(sqlite3_exec(db,
                               "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                               "UPDATE Customers SET NABusName = 'Committed to the log';",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db);
        // Database, log and index are copied before the connection closes, because closing the
        // last connection moves the log into the database and deletes the two extra files.
        for (const char *suffix : {"", "-wal", "-shm"})
            ASSERT_TRUE(QFile::copy(logged + QLatin1String(suffix), inputs.path(QStringLiteral("logged") + QLatin1String(suffix))));
        sqlite3_close(db);
    }
    // What is put beside the dataset. Cut, Link and SecondName use the real journal, Pipe and
    // Folder are no files at all, Sparse is a file without journal content, and Log brings the
    // write-ahead log with its index.
    enum class Journal { Cut, Link, Pipe, Folder, SecondName, Sparse, Log };
    enum class Beside { Journal, Log, LogIndex }; // the file of another account, or judged
    // One row for each situation. In the texts, %2 becomes the name of the other account and %3
    // the size of the dataset. Some texts stop in the middle of the sentence, as at "(at most ",
    // because the message is compared by its beginning.
    const struct {
        const char *name;
        Journal journal;
        bool othersJournal; // the journal (or the link at its name, or the log file named) belongs to another account
        bool othersDataset; // the dataset belongs to another account
        const char *why;    // after "made by the account '<owner>', " (not said where it names the account); empty: loaded
        bool throughLink = false; // chosen through this account's link in another folder
        Beside beside = Beside::Journal;
    } cases[] = {
        {"this account's journal", Journal::Cut, false, false, ""},
        {"another account's dataset with that account's journal", Journal::Cut, true, true, ""},
        {"another account's journal beside this account's dataset", Journal::Cut, true, false,
         "belongs to another account, '%2', and the program plays no other account's journal back into a dataset"},
        {"another account's link to this account's journal", Journal::Link, true, false,
         "is a link that belongs to another account, '%2', and the program follows no such link"},
        {"a pipe", Journal::Pipe, false, false, "is a pipe, not a plain file"},
        {"a folder", Journal::Folder, false, false, "is a folder, not a plain file"},
        {"this account's journal with a second name", Journal::SecondName, false, false, "is another file's second name"},
        {"a sparse file of 1 GiB", Journal::Sparse, false, false,
         "is 1073741824 bytes, more than a journal of the dataset (%3 bytes) can hold (at most "},
        {"this account's journal, the dataset chosen through a link", Journal::Cut, false, false, "", true},
        {"another account's journal, the dataset chosen through a link", Journal::Cut, true, false,
         "belongs to another account, '%2', and the program plays no other account's journal back into a dataset", true},
        {"this account's write-ahead log and its index", Journal::Log, false, false, "", false, Beside::Log},
        {"the log chosen through a link", Journal::Log, false, false, "", true, Beside::Log},
        {"another account's index beside this account's log", Journal::Log, true, false,
         "belongs to another account, '%2', and the program plays no other account's write-ahead log's index back into "
         "a dataset",
         false, Beside::LogIndex},
        {"another account's log beside this account's dataset", Journal::Log, true, false,
         "belongs to another account, '%2', and the program plays no other account's write-ahead log back into a "
         "dataset",
         false, Beside::Log},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.othersJournal || c.othersDataset) && !root)
            continue; // another account's files cannot be made here
        // A folder for each row, so that a pipe, link or foreign file from one row can't stand
        // beside the dataset of the next.
        testsupport::ScratchDir folder;
        const QString copy = folder.path(QStringLiteral("Cut.QDF"));
        // The path of the one file the row is about. SQLite finds these files by appending the
        // suffix to the full database name, so for Cut.QDF they are Cut.QDF-journal, Cut.QDF-wal
        // and Cut.QDF-shm.
        const QString journal = copy + (c.beside == Beside::Journal ? QStringLiteral("-journal")
                                        : c.beside == Beside::Log   ? QStringLiteral("-wal")
                                                                    : QStringLiteral("-shm"));
        // The log rows start from the dataset in write-ahead-log mode and the others from the
        // half-written one, also where what stands beside it is no usable journal.
        ASSERT_TRUE(QFile::copy(inputs.path(c.journal == Journal::Log ? QStringLiteral("logged") : QStringLiteral("cut")), copy));
        switch (c.journal) {
        case Journal::Cut:
            ASSERT_TRUE(QFile::copy(cutJournal, journal));
            break;
        case Journal::Link:
            ASSERT_TRUE(QFile::copy(cutJournal, folder.path(QStringLiteral("elsewhere"))));
            // The target is a genuine journal, so the row is refused because of who owns the link
            // and not because of what the link leads to.
            ASSERT_TRUE(QFile::link(folder.path(QStringLiteral("elsewhere")), journal));
            break;
        case Journal::Pipe:
            // Opening a pipe for reading waits until someone writes to it. Load has to judge it by
            // its file type; a plain open would hang here.
            ASSERT_EQ(::mkfifo(QFile::encodeName(journal).constData(), 0666), 0);
            break;
        case Journal::Folder:
            ASSERT_TRUE(QDir().mkpath(journal));
            break;
        case Journal::SecondName:
            ASSERT_TRUE(QFile::copy(cutJournal, journal));
            // A hard link gives the journal a second directory entry, so its link count becomes 2.
            // The file is otherwise the same as in the row that loads.
            ASSERT_EQ(::link(QFile::encodeName(journal).constData(),
                             QFile::encodeName(folder.path(QStringLiteral("second"))).constData()),
                      0);
            break;
        case Journal::Sparse:
            // Stretches an empty file to 1 << 30 = 1073741824 bytes, the figure in the expected
            // message. The space is a hole, so hardly any disk is used.
            ASSERT_EQ(::truncate(QFile::encodeName(folder.write(QStringLiteral("Cut.QDF-journal"), {})).constData(),
                                 qint64(1) << 30),
                      0);
            break;
        case Journal::Log:
            // Log and index are both put in place, even in the rows that judge one of them, so the
            // owner is the single difference from the row that loads.
            for (const char *suffix : {"-wal", "-shm"})
                ASSERT_TRUE(QFile::copy(inputs.path(QStringLiteral("logged") + QLatin1String(suffix)), copy + QLatin1String(suffix)));
            break;
        }
        // lchown changes the link itself, where chown would follow it and give away the target. In
        // the log rows just the file named by journal changes hands, and its companion stays with
        // this account.
        if (c.othersJournal)
            ASSERT_EQ(::lchown(QFile::encodeName(journal).constData(), kNobody, kNobody), 0);
        if (c.othersDataset)
            ASSERT_EQ(::chown(QFile::encodeName(copy).constData(), kNobody, kNobody), 0);
        // The owner of the entry itself: lstat doesn't follow a link, matching the lchown above.
        const auto owner = [](const QString &path) {
            struct stat status {};
            ::lstat(QFile::encodeName(path).constData(), &status);
            return dao::AccountName(status.st_uid);
        };
        // Replaced by name and not with arg(), which fills the lowest marker present: a text
        // holding %3 but no %2 would get the wrong value.
        const QString why = QString::fromUtf8(c.why)
                                .replace(QLatin1String("%1"), owner(copy))
                                .replace(QLatin1String("%2"), dao::AccountName(kNobody))
                                .replace(QLatin1String("%3"), QString::number(QFileInfo(copy).size()));
        // Chosen through a link of this account's in a folder of its own, the dataset named elsewhere.
        testsupport::ScratchDir linkFolder;
        // The message names the file as chosen, while the journal is looked for beside the file
        // the link leads to. In the link rows the refusal therefore begins with "The file
        // Linked.QDF" and goes on to name Cut.QDF-journal or its like in the other folder.
        const QString chosen = c.throughLink ? linkFolder.path(QStringLiteral("Linked.QDF")) : copy;
        if (c.throughLink)
            ASSERT_TRUE(QFile::link(copy, chosen));
        const QString what = c.beside == Beside::Journal ? QStringLiteral("journal")
                             : c.beside == Beside::Log   ? QStringLiteral("write-ahead log")
                                                         : QStringLiteral("write-ahead log's index");
        // A refusal that names the account already does not say who made it again.
        const QString madeBy = why.startsWith(QLatin1String("belongs to another account"))
                                   ? QString()
                                   : QStringLiteral("made by the account '%1', ").arg(owner(journal));
        // The five values go in with one arg() call, which fills the markers in a single pass. A
        // percent sign inside a path or a reason can't be mistaken for a further marker.
        const QString refused = QStringLiteral("The file %1 cannot be loaded: the %2 beside it, '%3', %4%5")
                                    .arg(QFileInfo(chosen).fileName(), what, journal, madeBy, why);
        messages->clear();
        // Reset first, so that the old window is gone before the next one is built; the assignment
        // alone would build the new one first.
        window.reset(); // each row a Load of a window of its own
        window = std::make_unique<frmMain>();
        const QStringList spoolBefore = spoolFiles();
        load(chosen);
        if (why.isEmpty()) {
            EXPECT_TRUE(window->isDataLoaded()) << messages->prompts().join('\n').toStdString();
            // The farm name shows which pages were read. "Smith & Sons" means the journal was
            // played back, where the cut file alone could give "Half written"; the other name
            // exists in the log alone.
            EXPECT_EQ(window->farmDetailLines().value(0),
                      c.journal == Journal::Log ? QStringLiteral("Committed to the log") : QStringLiteral("Smith & Sons"));
        } else {
            EXPECT_FALSE(window->isDataLoaded());
            EXPECT_EQ(messages->prompts().size(), 1) << messages->prompts().join('\n').toStdString();
            // Compared by its beginning, because some reasons go on with figures the test doesn't
            // work out.
            EXPECT_TRUE(messages->prompts().value(0).startsWith(refused)) << messages->prompts().value(0).toStdString();
            // Equal to the listing before the Load, which shows that a refusal leaves no copy of
            // the dataset or its journal in Spool.
            EXPECT_EQ(spoolFiles(), spoolBefore);
        }
        // The user's file and what stands beside it are left as they were.
        EXPECT_TRUE(QFileInfo(journal).isSymLink() || QFileInfo::exists(journal));
        // The owner has to be unchanged as well. For the rows without a foreign journal the copy
        // named cut, made by this test, supplies the name of this account.
        EXPECT_EQ(owner(journal), c.othersJournal ? dao::AccountName(kNobody) : owner(inputs.path(QStringLiteral("cut"))));
    }
}

TEST_F(frmMainTest, MessagesNameTheFileTheUserChoseAndTheMissingTemplate)
{
    // 4096 bytes without a database header, so the file can be copied but not opened as a dataset.
    const QString damaged = inputs.write(QStringLiteral("Damaged.QDF"), QByteArray(4096, 'x'));
    load(damaged);
    ASSERT_EQ(messages->prompts().size(), 1);
    EXPECT_TRUE(messages->prompts()[0].contains(damaged)) << messages->prompts()[0].toStdString();
    // The Load works on a copy in Spool, but the user knows the file by the path chosen, so the
    // copy's path must not show in the message.
    EXPECT_FALSE(messages->prompts()[0].contains(QStringLiteral("Spool"))) << messages->prompts()[0].toStdString();

    // The Load needs this template to create its working dataset, so both rows fail whatever
    // dataset is chosen.
    const QString templateFile = programFolder.path(QString::fromLatin1(dao::kDataTemplateFileName));
    const struct {
        const char *name;
        QByteArray content; // empty: no template at all
    } cases[] = {{"missing", {}}, {"damaged", QByteArray("not a dataset")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The template is removed in both rows and written again for the damaged one, which keeps
        // the rows independent of each other.
        QFile::remove(templateFile);
        if (!c.content.isEmpty())
            programFolder.write(QString::fromLatin1(dao::kDataTemplateFileName), c.content);
        messages->clear();
        load(herdDataset(QStringLiteral("Herd.QDF")));
        EXPECT_FALSE(window->isDataLoaded());
        // Both rows expect the same text. The path in it tells the user where the template was
        // looked for.
        EXPECT_EQ(messages->prompts(),
                  QStringList{QStringLiteral("Sorry - can't create dataset for Live - the data template is missing or "
                                             "damaged.\r\n\r\nIt was looked for as '") +
                              templateFile + QStringLiteral("'.")});
        EXPECT_TRUE(spoolFiles().isEmpty());
    }
}

TEST_F(frmMainTest, UnreadableDatasetVersionIsSaidSo)
{
    // The dataset is sound except for its version, so the refusal can come from nothing but the
    // text 'abc'.
    const QString qdf = datasetFile(QStringLiteral("Odd.QDF"), QStringLiteral("UPDATE CONTROL SET CFDataVerNo = 'abc'"));
    load(qdf);
    // Equality with a list of one message also rules out a second, general failure message after
    // the error.
    EXPECT_EQ(messages->prompts(),
              QStringList{QStringLiteral("Error 34261 (The dataset's version (\"abc\") cannot be read.) in procedure "
                                         "ProcessImportData of Form frmMain")});
    EXPECT_FALSE(window->isDataLoaded());
    EXPECT_TRUE(spoolFiles().isEmpty());
}

TEST_F(frmMainTest, ArchiveMembersThatLeaveSpoolAreRefused)
{
    const QString dataset = datasetFile(QStringLiteral("x.QDF"));
    const struct {
        const char *member;
        const char *says; // after the member's name
    } cases[] = {{"../Escaped.QDF", ", which points outside the folder it would be unpacked into."},
                 {"sub/Herd.QDF", " in a folder of its own; only files at the top of an archive are taken."},
                 {"/tmp/Absolute.QDF", ", which points outside the folder it would be unpacked into."},
                 {"..\\Escaped.QDF", ", which points outside the folder it would be unpacked into."}};
    for (const auto &c : cases) {
        const QString qdz = inputs.path(QStringLiteral("Herd.QDZ"));
        // The first member is valid and named like the archive. It would load if it were alone, so
        // this shows that one bad member refuses the whole archive. The fourth row writes the way
        // out with a backslash, which has to count as a separator too.
        writeZip(qdz, {{QStringLiteral("Herd.QDF"), dataset}, {QString::fromLatin1(c.member), dataset}});
        messages->clear();
        load(qdz);

        EXPECT_FALSE(window->isDataLoaded()) << c.member;
        ASSERT_EQ(messages->shown().size(), 1u) << c.member;
        // The member at fault is named, and why.
        EXPECT_EQ(messages->shown()[0].prompt, QStringLiteral("The file Herd.QDZ could not be unpacked: it holds '") +
                                                   QString::fromLatin1(c.member) + QLatin1Char('\'') +
                                                   QString::fromLatin1(c.says));
        EXPECT_TRUE(spoolFiles().isEmpty()) << spoolFiles().join(',').toStdString();
        // Where "../Escaped.QDF" would have landed: one level above Spool is the program folder.
        EXPECT_FALSE(QFileInfo::exists(programFolder.path(QStringLiteral("Escaped.QDF"))));
        EXPECT_FALSE(QFileInfo::exists(programFolder.path(QStringLiteral("Spool/sub"))));
        // A failed Load keeps offering the dataset files.
        EXPECT_EQ(window->importFileType(), 3);
    }
}

// The refusal names the file chosen (an archive, not its member) and why: made by a newer version
// of the program.
TEST_F(frmMainTest, NewerDatasetIsRefusedAndLeavesSpoolEmpty)
{
    // 12.0.0 is higher than 11.4.051, the latest data version the message says can be read.
    const QString qdf = datasetFile(QStringLiteral("New.QDF"), QStringLiteral("UPDATE CONTROL SET CFDataVerNo = '12.0.0'"));
    const QString qdz = inputs.path(QStringLiteral("New.QDZ"));
    // The member has a name of its own, so a message that named it would differ from the one
    // expected for New.QDZ.
    writeZip(qdz, {{QStringLiteral("Inner.QDF"), qdf}});
    for (const QString &file : {qdf, qdz}) {
        SCOPED_TRACE(file.toStdString());
        messages->clear();
        load(file);

        ASSERT_EQ(messages->shown().size(), 1u);
        EXPECT_EQ(messages->shown()[0].prompt,
                  QStringLiteral("The file ") + QFileInfo(file).fileName() +
                      QStringLiteral(" cannot be loaded: it was made by a newer version of the program (its data "
                                     "version is 12.0.0; this version reads data up to 11.4.051).\r\nPlease update "
                                     "your version of JVR to PLQ Converter and try again."));
        EXPECT_EQ(messages->shown()[0].buttons, 48);
        EXPECT_TRUE(spoolFiles().isEmpty()) << spoolFiles().join(',').toStdString();
    }
    // Checked once after both files: neither refusal may leave the window half loaded or take the
    // Load button away.
    EXPECT_FALSE(window->isDataLoaded());
    EXPECT_TRUE(window->cmdLoad()->isEnabled());
    EXPECT_FALSE(window->cmdMerge()->isEnabled());
    EXPECT_EQ(window->importFileType(), 3);
}

TEST_F(frmMainTest, CancelledDialogChangesNothing)
{
    dialogs->queueCancel();
    window->cmdLoad_Click();
    EXPECT_TRUE(messages->shown().empty());
    EXPECT_FALSE(window->isDataLoaded());
    EXPECT_FALSE(window->isBusy());
    EXPECT_TRUE(window->cmdLoad()->isEnabled());
    EXPECT_FALSE(window->cmdMerge()->isEnabled());
    EXPECT_TRUE(spoolFiles().isEmpty());
    // The global flag has to be down again, or still, after a Load given up at the dialog, since
    // it outlives this one Load.
    EXPECT_FALSE(g().g_bSuppressMessages);
}

TEST_F(frmMainTest, AnInvalidJVRExtractIsRefusedAndTheLoadFails)
{
    const QString packed = inputs.path(QStringLiteral("JVR0001.EXE"));
    // The inner write does two jobs: it puts JVR0001.DAT on disk, which the loop loads first, and
    // returns its path for packing. The .EXE is an ordinary zip written by the test, so what is
    // exercised is unpacking, not running it.
    writeZip(packed, {{QStringLiteral("JVR0001.DAT"), inputs.write(QStringLiteral("JVR0001.DAT"), "header\n")}});
    for (const QString &file : {inputs.path(QStringLiteral("JVR0001.DAT")), packed}) {
        SCOPED_TRACE(file.toStdString());
        messages->clear();
        load(file);
        // Two messages in a fixed order: first why the file is refused, then that the import as a
        // whole has failed.
        ASSERT_EQ(messages->shown().size(), 2u);
        // The file chosen is named, not the member of the archive.
        EXPECT_EQ(messages->shown()[0].prompt,
                  QStringLiteral("The selected JVR file ") + QFileInfo(file).fileName() +
                      QStringLiteral(" is invalid for this import: it does not begin with the line \"JVREXTRACT,1\" "
                                     "of a JVR extract: its line 1 reads \"header\".\r\nPlease select another file "
                                     "and try again."));
        EXPECT_EQ(messages->shown()[0].buttons, 64);
        EXPECT_EQ(messages->shown()[0].title, QStringLiteral("JVR to PLQ Converter"));
        EXPECT_EQ(messages->shown()[1].prompt, QStringLiteral("Sorry - import of JVR data has failed."));
        EXPECT_EQ(messages->shown()[1].buttons, 16);
        // Nothing of the attempt stays, the unpacked extract included.
        EXPECT_TRUE(spoolFiles().isEmpty());
        // A packed extract is unpacked into a subfolder, which has to disappear together with the
        // files in it.
        EXPECT_FALSE(QFileInfo::exists(programFolder.path(QStringLiteral("Spool/JVR"))));
        EXPECT_FALSE(window->isDataLoaded());
    }
}

TEST_F(frmMainTest, CloseRules)
{
    using Mode = frmMain::UnloadMode;
    // Ready: closes without a question.
    EXPECT_FALSE(window->Form_QueryUnload(Mode::User));
    // With nothing loaded there is nothing to lose, so the close goes through without the
    // question.
    EXPECT_TRUE(messages->shown().empty());

    load(herdDataset(QStringLiteral("Herd.QDF")));
    ASSERT_TRUE(window->isDataLoaded());
    const QString question = QStringLiteral("Data has been loaded but the data file has not been output.\r\n"
                                            "Are you sure you want to exit the program before outputting the file?");
    messages->queueAnswer(vey::mb::AnsNo);
    // Form_QueryUnload returns true to stop a close. The No therefore gives true and the dataset
    // stays loaded; the Yes below gives false and the close may go on.
    EXPECT_TRUE(window->Form_QueryUnload(Mode::User));
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].prompt, question);
    EXPECT_EQ(messages->shown()[0].buttons, 292);
    EXPECT_TRUE(window->isDataLoaded());

    messages->queueAnswer(vey::mb::AnsYes);
    EXPECT_FALSE(window->Form_QueryUnload(Mode::Code));
    // Form_QueryUnload just decides. The clearing is done by Form_Unload, which closes the dataset
    // and empties Spool, so it has to be called here to see that result.
    window->Form_Unload();
    EXPECT_TRUE(spoolFiles().isEmpty());
    EXPECT_FALSE(datasets::openDataset().isSet());
}

TEST_F(frmMainTest, LinksOpenTheirPagesOnlyWhenIdle)
{
    window->imgCompany_Click(3);
    ASSERT_EQ(opened.size(), 1);
    // The expected page is worked out from the same link table the window uses, so the test fixes
    // which entry logo 3 leads to without repeating the address.
    EXPECT_EQ(opened[0], workspace::LogoPage(workspace::LoadMainWindowLinks(), QStringLiteral("ORLBPLQ")));

    messages->queueAnswer(vey::mb::AnsCancel);
    window->lblUpdateProgramLink_Click();
    EXPECT_EQ(opened.size(), 1); // Cancel opens nothing
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].title, QStringLiteral("Program Update Notes"));
    EXPECT_EQ(messages->shown()[0].buttons, 65);

    // Shown first, because a window that was never visible would pass the last check without
    // having closed.
    window->show();
    messages->queueAnswer(vey::mb::AnsOK);
    window->lblUpdateProgramLink_Click();
    ASSERT_EQ(opened.size(), 2);
    // The end of the target is compared, which leaves the server part to the link table.
    EXPECT_TRUE(opened[1].endsWith(QStringLiteral("/JVR_PLQ_Converter/JVR_PLQ_Converter_Update.exe")));
    EXPECT_FALSE(window->isVisible()); // closed itself through the normal close path
}

// F1 opens the help at its start, from whichever button has the focus; where no help file is
// installed the user is told so, and where the guide is.
TEST_F(frmMainTest, F1OpensTheHelpOrSaysNoneIsInstalled)
{
    // At this point it is a path and no more: the file doesn't exist until it is written further
    // down. The opener is asked nevertheless, and its answer decides whether a message follows.
    const QString helpFile = programFolder.path(QStringLiteral("Zarvo.chm"));
    app::SetAppHelpFile(helpFile);
    QList<std::int32_t> pages;
    // Returning true means the help was opened, so no message may follow. The one page noted is 0,
    // the start of the help.
    controls::SetHelpOpener([&](const QString &file, std::int32_t page) {
        EXPECT_EQ(file, helpFile);
        pages << page;
        return true;
    });
    window->show();
    window->cmdLoad()->setFocus();
    QTest::keyClick(window->cmdLoad(), Qt::Key_F1);
    EXPECT_EQ(pages, QList<std::int32_t>{0});
    EXPECT_TRUE(messages->shown().empty());

    // From here on nothing opens the help. With the file absent the user gets the text for help
    // that isn't installed; once the file exists, the same answer has to lead to the other text.
    controls::SetHelpOpener([](const QString &, std::int32_t) { return false; });
    QTest::keyClick(window.get(), Qt::Key_F1);
    EXPECT_EQ(messages->prompts(), QStringList{controls::NoHelpInstalledText(helpFile)});
    EXPECT_EQ(messages->shown()[0].buttons, 48);

    // A help file that nothing on the computer opens: the user learns that, and where the guide is.
    QFile chm(helpFile);
    // Creating the file is the one thing changed between the two messages, so the choice of text
    // must rest on whether the file exists.
    ASSERT_TRUE(chm.open(QIODevice::WriteOnly));
    chm.write("ITSF");
    chm.close();
    QTest::keyClick(window->cmdLoad(), Qt::Key_F1);
    ASSERT_EQ(messages->prompts().size(), 2);
    EXPECT_EQ(messages->prompts()[1], controls::HelpNotOpenedText(helpFile));
    EXPECT_TRUE(messages->prompts()[1].contains(QStringLiteral("docs/user-guide.md")));
    EXPECT_EQ(messages->shown()[1].buttons, 48);

    // A help file another account made, or may write, is never handed to the viewer: told once.
    const struct {
        const char *name;
        // Marks the row that needs root, because its file has to be given away.
        bool anotherAccount;
        uid_t owner;
        mode_t mode;
        // The reason as the message gives it; %1 stands for the name of the account running the
        // test.
        const char *why;
    } refused[] = {
        {"another account's", true, 65534, 0644, "it belongs to another account, 'nobody', and the program takes there only a "
                                           "file of this account's or root's"},
        {"one other accounts may write", false, ::geteuid(), 0666, "it belongs to '%1' but other accounts may write it (mode 0666), "
                                                            "and the program takes there only a file no other account may write"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        // Only root can give a file to another account (and run as 'nobody', 65534 is this account).
        if (c.anotherAccount && ::geteuid() != 0)
            continue;
        // The mode is written in octal, giving Planted-644.chm and Planted-666.chm. Each row thus
        // has a path of its own, and "told once" in one row can't silence the other.
        const QString planted = programFolder.write(QStringLiteral("Planted-%1.chm").arg(c.mode, 0, 8), "ITSF");
        // A group of -1 leaves the group as it is. In the second row the file is given to the
        // account that already owns it, which is allowed without root.
        ASSERT_EQ(::chown(QFile::encodeName(planted).constData(), c.owner, static_cast<gid_t>(-1)), 0);
        // Set explicitly because the mode a new file gets is cut down by the umask, which would
        // usually take away the write permission for others that the second row needs.
        ASSERT_EQ(::chmod(QFile::encodeName(planted).constData(), c.mode), 0);
        app::SetAppHelpFile(planted);
        // This local flag hides the fixture's list of the same name. It would turn true if the
        // file reached the help opener.
        bool opened = false;
        controls::SetHelpOpener([&](const QString &, std::int32_t) { return opened = true; });
        messages->clear();
        QTest::keyClick(window->cmdLoad(), Qt::Key_F1);
        // The second press must add nothing: the check below expects one message for two presses.
        QTest::keyClick(window->cmdLoad(), Qt::Key_F1);
        EXPECT_FALSE(opened);
        EXPECT_EQ(messages->prompts(),
                  QStringList{QStringLiteral("The file '%1' in the program folder is not opened: %2.")
                                  .arg(planted, QString::fromUtf8(c.why).replace(QLatin1String("%1"),
                                                                                 dao::AccountName(::geteuid())))});
    }
    // The help file is a program-wide setting and is cleared so that later tests don't inherit a
    // path from this one.
    app::SetAppHelpFile({});
}

// Enter as the keyboard sends it presses the window's default button, Load, when no button has the
// focus.
TEST_F(frmMainTest, EnterWithNoButtonFocusedPressesLoad)
{
    window->show();
    // Showing a window can give the focus to one of its buttons. Once it is active that focus can
    // be found and cleared, or Enter would press that button and not the default one.
    QApplication::setActiveWindow(window.get());
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    // Ends the Load at its dialog. The request recorded before the cancel is the proof that Load
    // was pressed.
    dialogs->queueCancel();
    QTest::sendKeyEvent(QTest::Click, window.get(), Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier);
    ASSERT_EQ(dialogs->requests().size(), 1u);
    EXPECT_EQ(dialogs->requests()[0].title, QStringLiteral("Find JVR File"));
}

TEST_F(frmMainTest, FarmDetailLines)
{
    for (int i = 0; i < 9; ++i)
        window->AddFarmDetail(QStringLiteral("line %1").arg(i), i == 0);
    EXPECT_EQ(window->lblFarmDetails(7)->text(), QStringLiteral("line 8")); // a ninth overwrites line 7

    window->AddFarmDetail(QStringLiteral("Name"), true);
    window->AddFarmDetail(QStringLiteral("   "));
    window->AddFarmDetail(QStringLiteral("\t")); // only blanks are trimmed: a tab keeps its line
    window->AddFarmDetail(QStringLiteral("Last Action: 01/01/2024"));
    // Four calls give three lines: the one of blanks is dropped and takes up no label. That puts
    // "Last Action" on label 2, where the next step looks for it.
    EXPECT_EQ(window->farmDetailLines(),
              (QStringList{QStringLiteral("Name"), QStringLiteral("\t"), QStringLiteral("Last Action: 01/01/2024")}));
    // SetLastAction finds the line that holds the last action and replaces it in place, adding no
    // second one.
    window->SetLastAction(QStringLiteral("Last Action: 02/02/2024"));
    EXPECT_EQ(window->lblFarmDetails(2)->text(), QStringLiteral("Last Action: 02/02/2024"));

    // Fills the eight labels with other lines. No last action is left to replace and no label is
    // free, so the text must be dropped and none of the farm's lines overwritten.
    for (int i = 0; i < 8; ++i)
        window->AddFarmDetail(QStringLiteral("x%1").arg(i), i == 0);
    window->SetLastAction(QStringLiteral("Last Action: 03/03/2024"));
    EXPECT_FALSE(window->farmDetailLines().contains(QStringLiteral("Last Action: 03/03/2024")));
}

TEST_F(frmMainTest, ImportEventsDriveTheProgressLines)
{
    import::CImportFile *importer = window->importer();
    QLabel *first = window->lblProgress(0);
    QLabel *second = window->lblProgress(1);

    // The start of a stage supplies the total; the updates bring just a count and a percentage. 12
    // of 250 is 4.8%, and both parts appear in the line.
    emit importer->AnimalsStarted(250);
    emit importer->AnimalsUpdated(12, 4.8f);
    EXPECT_EQ(first->text(), QStringLiteral("Creating Animal Records"));
    EXPECT_EQ(second->text(), QStringLiteral("12 of 250 (4.8%)"));

    emit importer->EventsStarted(40); // the second line stays until the stage's first update
    EXPECT_EQ(first->text(), QStringLiteral("Creating Event Records"));
    EXPECT_EQ(second->text(), QStringLiteral("12 of 250 (4.8%)"));
    // The total is the 40 from EventsStarted, not the earlier 250, and 25.0 is written without its
    // decimal as 25%.
    emit importer->GenealogyUpdated(10, 25.0f); // shown against the latest stage's total
    EXPECT_EQ(second->text(), QStringLiteral("10 of 40 (25%)"));

    // Where the section text has the marker /s, the number takes its place and the percent sign
    // after it stays. Without a marker the percentage is put at the end.
    const struct {
        const char *section;
        const char *expected;
    } checks[] = {{"Matching Animals /s% done", "Matching Animals 50% done"},
                  {"Matching Animals done", "Matching Animals done 50%"}};
    for (const auto &c : checks) {
        emit importer->PreImportCheckUpdated(1, QString::fromLatin1(c.section), 50.0f);
        EXPECT_EQ(first->text(), QStringLiteral("Checking File"));
        EXPECT_EQ(second->text(), QString::fromLatin1(c.expected));
    }
    emit importer->ReadingFile(11, QStringLiteral("Validating File"));
    EXPECT_EQ(first->text(), QStringLiteral("Reading File"));
    EXPECT_EQ(second->text(), QStringLiteral("Validating File"));
    // A fraction that isn't zero is kept: 12.5 is shown as 12.5%.
    emit importer->ReadingFileUpdated(5, QStringLiteral("Validating File"), 12.5f);
    EXPECT_EQ(second->text(), QStringLiteral("Validating File 12.5%"));
    emit importer->RecordingsStarted(3);
    EXPECT_EQ(first->text(), QStringLiteral("Adding Recordings"));
}

TEST_F(frmMainTest, StageReportsHeldBackAreShownBeforeTheLinesChange)
{
    import::CImportFile *importer = window->importer();
    QLabel *second = window->lblProgress(1);
    // Reports come far faster than they are drawn, so many are held back. The rows end a stage at
    // its total, in the middle and after one report; in each case the latest count has to be seen.
    const struct {
        const char *name;
        std::int32_t reported; // of 2000
        const char *shown;
    } cases[] = {{"the stage's last report", 2000, "2000 of 2000 (100%)"},
                 {"a stage ending early, on a step of the same percentage", 1500, "1500 of 2000 (75%)"},
                 {"its first report", 1, "1 of 2000 (0.1%)"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        emit importer->AnimalsStarted(2000);
        // One record is 0.05% of 2000, so neighbouring counts can share a percentage once it is
        // rounded to one decimal. The single report of the last row shows that rounding: 0.05%
        // appears as 0.1%.
        for (std::int32_t count = 1; count <= c.reported; ++count)
            emit importer->AnimalsUpdated(count, import::ProgressPercent(count, 2000));
        // The next stage is what brings out the held report. The second line must show it now,
        // because the old stage sends nothing more and the line stays until the new stage's first
        // update.
        emit importer->EventsStarted(10);
        EXPECT_EQ(second->text(), QString::fromLatin1(c.shown));
    }
}

TEST(StageReportPacerTest, ShowsFirstLastAndChangedPercentagesAndKeepsTheRest)
{
    workspace::StageReportPacer pacer(-1, -1); // no intervals: only the values decide
    // With a total of 10: count 1 is shown as the first, 2 is held at the same 0.1, 3 is shown
    // because the percentage changed, and 4 and 5 are held. Count 10 is shown although the
    // percentage is still 0.2, since it reaches the total.
    const struct {
        std::int32_t count;
        float percent;
        bool shown;
    } steps[] = {{1, 0.1f, true}, {2, 0.1f, false}, {3, 0.2f, true}, {4, 0.2f, false}, {5, 0.2f, false},
                 {10, 0.2f, true}};
    for (const auto &s : steps) {
        EXPECT_EQ(pacer.showNow({s.count, 10, s.percent}), s.shown) << s.count;
        const auto waiting = pacer.takeWaiting();
        // A report is either shown or waiting, not both. Showing one also leaves nothing older
        // behind that could later overwrite it.
        EXPECT_EQ(waiting.has_value(), !s.shown) << s.count;
        if (waiting)
            EXPECT_EQ(waiting->count, s.count);
    }
    // Leaves a report waiting on purpose, so that restart() has something to drop.
    EXPECT_FALSE(pacer.showNow({11, 10, 0.2f}));
    pacer.restart();
    EXPECT_FALSE(pacer.takeWaiting());
    // The percentage equals the last one before the restart. It is shown all the same, because a
    // restarted pacer treats the next report as its first.
    EXPECT_TRUE(pacer.showNow({1, 10, 0.2f}));
    // The window's events: the first time, then not again within the repaint interval.
    EXPECT_TRUE(pacer.repaintDue());
    EXPECT_FALSE(pacer.repaintDue());
}

} // namespace

namespace {

// For tests that script the data source dialog. The runner is a static setting of the window
// class, so it has to be cleared even when a test ends early, which is why that happens in
// TearDown.
class frmMainSourceTest : public MainWindowFixture {
protected:
    void TearDown() override
    {
        workspace::frmMain::setSourceDialogRunner({});
        MainWindowFixture::TearDown();
    }
};

TEST_F(frmMainSourceTest, SourceChoiceRenamesTheLoad)
{
    workspace::frmMain window;
    // Abandoned: nothing changes.
    workspace::frmMain::setSourceDialogRunner([](controls::frmGetParams &dialog) { dialog.cmdAbandon->click(); });
    // The choice was abandoned, so caption and type must both be as they were at the start.
    window.cmdOptions_Click();
    EXPECT_EQ(window.cmdLoad()->text(), QStringLiteral("Load JVR"));
    EXPECT_EQ(window.importFileType(), 3);

    // The family's dataset files: type 1001, captions from the source's short name.
    QString caption;
    // The runner takes the place of showing the dialog and waiting for the user. It gets the
    // dialog ready built and has to end it by clicking one of its buttons. The caption is copied
    // out because the dialog is in reach during this call only.
    workspace::frmMain::setSourceDialogRunner([&caption](controls::frmGetParams &dialog) {
        caption = dialog.windowTitle();
        // The user picks the entry in the focused list, then commits.
        dialog.show();
        // Made active so that the list can really take the focus, as it has when a user picks an
        // entry.
        QApplication::setActiveWindow(&dialog);
        dialog.cboParamOne->setFocus();
        dialog.veyGPcboParamOne->SetText(QStringLiteral("Veyro dataset or archive"));
        dialog.cmdCommit->click();
    });
    window.cmdOptions_Click();
    EXPECT_EQ(caption, QStringLiteral("Import File Data Source"));
    // One choice has to reach four places: the file type, the Load button, the heading and the
    // importer's tag. A source changed in some of them only would load one kind of file under the
    // name of another.
    EXPECT_EQ(window.importFileType(), 1001);
    EXPECT_EQ(window.cmdLoad()->text(), QStringLiteral("Load Veyro"));
    EXPECT_EQ(window.lblProgName()->text(), QStringLiteral("Veyro Mastitis Data Converter"));
    EXPECT_EQ(window.importer()->ImportTag(), QStringLiteral("Veyro"));
}

} // namespace

namespace {

// Runs real extracts through the import with a commit stage supplied by the test. The stages are
// program-wide, and a test's stage may refer to its local variables, so TearDown puts the
// program's own stages back.
class frmMainImportTest : public frmMainTest {
protected:
    void TearDown() override
    {
        import::setDefaultImportStages(import::programImportStages());
        frmMainTest::TearDown();
    }
    // The commit sequence as the test gives it; the end-of-run report does nothing.
    void commitWith(import::ImportStage commit)
    {
        import::setDefaultImportStages({{QStringLiteral("CommitSequence"), std::move(commit)},
                                        {QStringLiteral("EndOfRunReport"),
                                         [](import::CImportFile &, import::ImportRunData &) { return true; }}});
    }
    // Writes the sample extract into the input folder under a JVR name and returns its path.
    // EXPECT is used because ASSERT needs a function that returns nothing.
    QString extract()
    {
        QFile fixture(testsupport::dataPath(QStringLiteral("jvr/small.DAT")));
        EXPECT_TRUE(fixture.open(QIODevice::ReadOnly));
        return inputs.write(QStringLiteral("JVR0001.DAT"), fixture.readAll());
    }
};

TEST_F(frmMainImportTest, JVRExtractReachesTheCommitWithItsAnimals)
{
    QString runFile;
    QStringList lineNumbers;
    // The stage refers to local variables, which is possible because it runs inside load(), while
    // they still exist. By this point the file has been read and its animals are in the importer,
    // but nothing has been committed.
    commitWith([&](import::CImportFile &i, import::ImportRunData &) {
        runFile = i.ImportFile();
        EXPECT_EQ(i.Enterprise, QStringLiteral("B1"));
        EXPECT_TRUE(i.SuppressMessages);
        for (const veyanimals::CLivestock &cow : i.ImportAnimals()->Animals)
            lineNumbers << cow.MgtCode;
        // This commit writes no animals, so one entry is put here to go with the "1 live cow in
        // herd" expected below, in the singular.
        i.LiveCowIDs.insert(1, {});
        // Free pages for the Load to compact away.
        auto &db = *datasets::openDataset().db();
        // A table of 200000 bytes created and dropped leaves its pages on SQLite's list of free
        // pages. The freelist count of 0 checked below then shows that the Load compacted the
        // dataset after the commit.
        db.execute(QStringLiteral("CREATE TABLE Scratch AS SELECT zeroblob(200000) AS x"));
        db.execute(QStringLiteral("DROP TABLE Scratch"));
        return true;
    });
    const QString file = extract();
    load(file);

    ASSERT_TRUE(window->isDataLoaded()) << messages->prompts().join('\n').toStdString();
    // The importer reads the file the user chose, by its own path.
    EXPECT_EQ(runFile, file);
    EXPECT_EQ(lineNumbers, (QStringList{"1", "2"}));
    EXPECT_EQ(window->importFileType(), 3);
    const QStringList lines = window->farmDetailLines();
    EXPECT_EQ(lines.value(0), QStringLiteral("Brook, Top Farm"));
    EXPECT_EQ(lines.value(2), QStringLiteral("12/345/0001"));
    // Looked up anywhere in the list, since the lines in front of it depend on what the extract
    // gives for the farm.
    EXPECT_TRUE(lines.contains(QStringLiteral("1 live cow in herd")));
    auto &db = *datasets::openDataset().db();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT CFYQDataSource FROM CONTROL")).toString(), QStringLiteral("3"));
    // The stamp comes after the commit and holds the chosen extract, with source type 3 where a
    // dataset file gives 1001.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT CFYQDataSourceLocation FROM CONTROL")).toString(), file);
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA freelist_count")).toLong(), 0);
    EXPECT_EQ(spoolFiles(), QStringList{window->dataSetName() + QStringLiteral(".CDF")});
}

TEST_F(frmMainImportTest, WithoutACommitSequenceTheLoadReportsItAndKeepsNothing)
{
    import::setDefaultImportStages({});
    load(extract());
    ASSERT_EQ(messages->shown().size(), 1u) << messages->prompts().join('\n').toStdString();
    // The message has to name the stage that isn't there. The import can't be taken as done when
    // nothing could commit it, so the dataset created for it is removed as well.
    EXPECT_TRUE(messages->shown()[0].prompt.contains(QStringLiteral("CommitSequence is not part of this build")));
    EXPECT_FALSE(window->isDataLoaded());
    EXPECT_TRUE(spoolFiles().isEmpty());
}

TEST_F(frmMainImportTest, WhileAStepRunsLinksHelpAndUserClosesAreIgnored)
{
    // Filled inside the stage and checked after the Load, because the window is busy during the
    // stage and idle again by the time load() returns.
    bool refusedUserClose = false, allowedCodeClose = false;
    QString firstLine;
    window->show();
    // The commit stage is the moment when a step is surely running. Whatever a user could press in
    // the meantime is tried from here.
    commitWith([&](import::CImportFile &, import::ImportRunData &run) {
        window->imgCompany_Click(0);
        window->lblUpdateProgramLink_Click();
        QTest::keyClick(window.get(), Qt::Key_F1);
        // Load, the default button, is under the panel: Enter starts no second Load.
        QTest::sendKeyEvent(QTest::Click, window.get(), Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier);
        // True from Form_QueryUnload refuses the close, so the second call is negated to read as
        // allowed. The user has to wait for the step, while the program may still close its own
        // window.
        refusedUserClose = window->Form_QueryUnload(frmMain::UnloadMode::User);
        allowedCodeClose = !window->Form_QueryUnload(frmMain::UnloadMode::Code);
        firstLine = window->lblProgress(0)->text();
        // The run is made to fail, so that the test also sees that a Load with these interruptions
        // clears up as usual.
        run.result = false;
        return false;
    });
    load(extract());

    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(refusedUserClose);
    EXPECT_TRUE(allowedCodeClose);
    EXPECT_EQ(firstLine, QStringLiteral("Reading File"));
    // Only the failure itself was reported; nothing of the attempt stays in Spool.
    EXPECT_EQ(messages->prompts(), QStringList{QStringLiteral("Sorry - import of JVR data has failed.")});
    // The one request is that of the Load itself. A second would mean that Enter had pressed Load
    // again.
    EXPECT_EQ(dialogs->requests().size(), 1u);
    EXPECT_TRUE(spoolFiles().isEmpty());
    // The busy state has to end after a failure too, or links, help and closing would stay
    // blocked.
    EXPECT_FALSE(window->isBusy());
}

} // namespace

namespace {

TEST_F(frmMainImportTest, AStepThatEndsTheProgramLeavesNothingInSpool)
{
    // The stage ends the program by throwing, so the exception travels up through the running Load
    // and its clean-up has to happen on the way.
    commitWith([](import::CImportFile &, import::ImportRunData &) -> bool { throw vb::ProgramEnd(1); });
    window->show();
    dialogs->queueAnswer(extract());
    // Pressed through the button and not by load(), so that the exception meets the window's own
    // handling of a click. It must stop there: the window closes, and the test goes on to the
    // checks.
    window->cmdLoad()->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(spoolFiles().isEmpty());
    EXPECT_FALSE(datasets::openDataset().isSet());
}

} // namespace

namespace {

// A desktop with no program for the log's file type: the viewer opens nothing.
class NoLogViewer : public vey::LogViewerService {
public:
    // Notes the path and returns false, the answer that makes the program tell the user where the
    // file is.
    bool open(const QString &path) override
    {
        asked << path;
        return false;
    }
    QStringList asked;
};

// Uses the program's own import stages, so that lines are really rejected and the log really
// written; the viewer alone is replaced.
class frmMainNoViewerTest : public frmMainTest {
protected:
    void SetUp() override
    {
        frmMainTest::SetUp();
        import::setDefaultImportStages(import::programImportStages());
        // Set after the base SetUp, so that nothing done there can replace it. Service and fixture
        // share the object, which lets the test read what was asked.
        vey::setLogViewerService(viewer);
    }
    void TearDown() override
    {
        vey::setLogViewerService(std::make_shared<vey::RecordingLogViewer>());
        import::setDefaultImportStages(import::programImportStages());
        frmMainTest::TearDown();
    }
    std::shared_ptr<NoLogViewer> viewer = std::make_shared<NoLogViewer>();
};

// "Yes" to see the rejected lines where nothing opens them: the user is told so, and where they are.
TEST_F(frmMainNoViewerTest, YesToTheRejectedLinesSaysWhereTheyAreWhenNoViewerOpens)
{
    QFile fixture(testsupport::dataPath(QStringLiteral("jvr/small.DAT")));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = fixture.readAll().split('\n');
    // Index 3 is the fourth line of the file. Its tag repeats that of the line before, so this
    // animal is rejected. The \r is written out because splitting at \n leaves it on the lines.
    lines[3] = "A,UK100001,2,Buttercup,15/03/2020,F,FR,,\r"; // the ear tag of line 3 again
    // Answers are used in the order they are queued: OK for the first message, then Yes to the
    // question about the rejected lines.
    messages->queueAnswer(vey::mb::AnsOK);
    messages->queueAnswer(vey::mb::AnsYes);
    load(inputs.write(QStringLiteral("JVR0001.DAT"), lines.join('\n')));

    // A rejected line doesn't fail the Load; the rest of the extract is still taken in.
    ASSERT_TRUE(window->isDataLoaded()) << messages->prompts().join('\n').toStdString();
    const QString log = vey::FileAndPath::WritableFolder() + QStringLiteral("/ERROR/JVRImportError.LOG");
    // Asked once and with the full path. The message below names the same path, in the form the
    // user's system writes it.
    EXPECT_EQ(viewer->asked, QStringList{log});
    const QStringList prompts = messages->prompts();
    // The size is asserted first because the checks below read the prompts by index. The first is
    // the report answered with OK, and its text isn't compared here.
    ASSERT_EQ(prompts.size(), 3) << prompts.join('\n').toStdString();
    EXPECT_EQ(prompts[1], QStringLiteral("Do you wish to see the rejected lines?"));
    EXPECT_EQ(prompts[2], QStringLiteral("No program opened 'JVRImportError.LOG': this computer has no viewer for such "
                                         "files.\r\n\r\nThe file is at '") +
                              QDir::toNativeSeparators(log) + QStringLiteral("'; it can be opened in any text editor."));
    EXPECT_EQ(messages->shown()[2].buttons, vey::mb::Exclamation);
    // The message sends the user to this file, so it must still be there after the Load has
    // finished.
    EXPECT_TRUE(QFileInfo::exists(log));
}

} // namespace
