// Two accounts that may both write one program folder take turns on its working folder, Spool, each
// working in a folder of its own there that no other account may enter: what one account's copy
// left, once it finished or when it was killed during its Load, stops no other account's Load;
// what another account puts in Spool never stands at a name the Load works with; where this
// account cannot work in Spool at all, the refusal names the folder, the account that left it and
// what to remove; Spool swapped by another account during a Load gets nothing of it. Each copy runs
// in a process of its own, the second as another user: that needs the tests to run as root.
#include "dao/DataTemplate.h"
#include "dao/Database.h"
#include "dao/HeldFolders.h"
#include "datasets/SpoolFolder.h"
#include "datasets/SpoolLock.h"
#include "import/CImportFile.h"
#include "import/ImportModes.h"
#include "import/ImportRunData.h"
#include "import/ProgramStages.h"
#include "support/AnotherAccount.h"
#include "support/OutsideFiles.h"
#include "support/ProgramFolderFixture.h"
#include "support/TestSupport.h"
#include "support/ZipArchive.h"
#include "workflow/LoadRun.h"
#include "workflow/OutputRun.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <functional>
#include <memory>
#include <optional>

namespace {

enum class CopyEnds { AsItCloses, KilledDuringItsLoad, KilledAfterItsLoad };

// Takes Spool and loads the extract, each step's caption shown to atStep, then (after loaded, when
// given) puts the herd away: the Load's result; nothing where Spool was refused.
std::optional<bool> loadTheExtract(const QString &extract, import::CImportFile &importer,
                                   const std::function<void(const QString &)> &atStep,
                                   const std::function<void()> &loaded = {})
{
    if (!datasets::ClaimSpool())
        return std::nullopt;
    importer.Init(import::kModeJVR);
    importer.setImportFile(extract);
    workflow::LoadRun::Listener listener;
    listener.captions = [&atStep](const QString &, const QString &detail) { atStep(detail); };
    workflow::LoadRun run(importer, listener);
    const bool done = run.process(import::kModeJVR);
    if (loaded)
        loaded();
    datasets::CloseProgramDataSet();
    datasets::ClearSpoolFolder();
    datasets::ReleaseSpoolLock();
    return done;
}

class SharedProgramFolderTest : public ProgramFolderFixture {
protected:
    void SetUp() override
    {
        // Root may still be kept from switching (a container without the right to): the child fails.
        const auto switched = [] {
            const QByteArray user = testsupport::runAsAnotherAccount([] { return QByteArray::number(::geteuid()); });
            return !user.startsWith('<') && user != QByteArray::number(::geteuid());
        };
        if (!testsupport::anotherAccountIsAnotherUser() || !switched())
            GTEST_SKIP() << "a copy of another account needs another user: the tests run as one that cannot switch";
        ProgramFolderFixture::SetUp();
        import::setDefaultImportStages(import::programImportStages());
        // A recording line with a filled field too many: each copy's Load writes the list of the rejected lines.
        QFile small(testsupport::dataPath(QStringLiteral("jvr/small.DAT")));
        ASSERT_TRUE(small.open(QIODevice::ReadOnly));
        const QByteArray data = small.readAll().replace("T,2,12/04/2022,,10,,,,,,", "T,2,12/04/2022,,10,,,,,,,x");
        testsupport::writeZip(extract, {{QStringLiteral("JVR0001.DAT"), inputs.write(QStringLiteral("JVR0001.DAT"), data)}});
        testsupport::openFolderToAnotherAccount(inputs.path(), 0755);
        ASSERT_EQ(::chmod(QFile::encodeName(extract).constData(), 0644), 0);
        sharedFolder(0777);
    }

    void sharedFolder(unsigned mode) const { testsupport::openFolderToAnotherAccount(programFolder.path(), mode); }
    QString spool() const { return programFolder.path(QStringLiteral("Spool")); }

    // A copy of the program on the folder, as the window runs it: it takes Spool as it comes up and
    // loads the extract (and writes its Output to output, when given); then it puts the herd away and
    // closes, or is killed while it imports, or once it has loaded (working on the herd). "loaded",
    // or "refused" or "not loaded" (or "not output") and what it said.
    QByteArray copyOfTheProgram(CopyEnds end, const QString &output = {}) const
    {
        messages->clear();
        import::CImportFile importer;
        bool outputWritten = output.isEmpty();
        const std::optional<bool> loaded = loadTheExtract(
            extract, importer,
            [end](const QString &detail) {
                if (end == CopyEnds::KilledDuringItsLoad && detail == QLatin1String("Importing File Data......"))
                    ::raise(SIGKILL);
            },
            [end, &output, &outputWritten] {
                if (end == CopyEnds::KilledAfterItsLoad)
                    ::raise(SIGKILL);
                if (!output.isEmpty() && datasets::openDataset().isSet())
                    outputWritten = workflow::OutputRun().write(vb::fromQDate(QDate(2022, 12, 31)), output, {});
            });
        if (!loaded)
            return "refused\n" + messages->prompts().join(QLatin1Char('\n')).toUtf8();
        if (!*loaded)
            return "not loaded\n" + messages->prompts().join(QLatin1Char('\n')).toUtf8();
        if (!outputWritten)
            return "not output\n" + messages->prompts().join(QLatin1Char('\n')).toUtf8();
        // Its own list of the rejected line, in the log every account's Load writes.
        QFile log(errorLog());
        if (importer.RejectedLinesLog != errorLog() || !log.open(QIODevice::ReadOnly))
            return "loaded, its rejected line not listed: " + importer.SuppressedMessages.toUtf8();
        const QByteArray listed = log.readAll();
        return listed.contains("T,2,12/04/2022,,10,,,,,,,") ? QByteArray("loaded") : "loaded, its log holds: " + listed;
    }

    QString errorLog() const { return programFolder.path(QStringLiteral("ERROR/JVRImportError.LOG")); }

    // The folders every account's Load writes its logs in, gone for the next case.
    void clearTheLogs() const
    {
        QDir(programFolder.path(QStringLiteral("ERROR"))).removeRecursively();
        QDir(programFolder.path(QStringLiteral("Logs"))).removeRecursively();
    }

    // The refusal of a Spool left by this account's copy, seen from the other account: why it may
    // not clear it, and what to remove (Spool itself, unless given).
    QByteArray refusal(const QByteArray &why = "it may not write in it", QByteArray remove = {}) const
    {
        if (remove.isEmpty())
            remove = "the folder '" + spool().toUtf8();
        else
            remove = "'" + remove;
        const passwd *account = ::getpwuid(::geteuid());
        return "refused\nSorry - the working folder '" + spool().toUtf8() +
               "' was left by a copy of JVR to PLQ Converter run by another account, '" +
               QByteArray(account ? account->pw_name : "?") + "', and this account may not clear it (" + why +
               ").\r\n\r\nNo copy of JVR to PLQ Converter uses it now: please ask that account, or this computer's "
               "administrator, to remove " +
               remove + "', and try again.";
    }

    QString extract = inputs.path(QStringLiteral("JVR0001.EXE"));
};

// Each account's Load writes its own list of the rejected lines over the other's, in a program
// folder every account may write and in one that keeps each account's files (sticky): the error
// folder and its logs are made so that every account may write them.
TEST_F(SharedProgramFolderTest, AfterACopyOfOneAccountFinishedTheOtherAccountLoads)
{
    // The Output of a folder no other account may write is the reference each turn's is held to.
    const QString outputs = inputs.path(QStringLiteral("outputs"));
    ASSERT_TRUE(QDir().mkpath(outputs));
    testsupport::openFolderToAnotherAccount(outputs, 01777);
    sharedFolder(0755);
    const QString reference = outputs + QStringLiteral("/reference.CSV");
    ASSERT_EQ(testsupport::runAsThisAccount([&] { return copyOfTheProgram(CopyEnds::AsItCloses, reference); }), "loaded");
    const QByteArray expected = testsupport::fileBytes(reference);
    ASSERT_FALSE(expected.isEmpty());
    clearTheLogs();
    for (const unsigned mode : {0777u, 01777u}) {
        SCOPED_TRACE(mode);
        sharedFolder(mode);
        const QString turn = outputs + QStringLiteral("/%1-").arg(mode, 0, 8);
        EXPECT_EQ(testsupport::runAsThisAccount([&] { return copyOfTheProgram(CopyEnds::AsItCloses, turn + "1.CSV"); }),
                  "loaded");
        EXPECT_EQ(testsupport::runAsAnotherAccount([&] { return copyOfTheProgram(CopyEnds::AsItCloses, turn + "2.CSV"); }),
                  "loaded");
        // And back: nothing the other account's copy left keeps this one out either.
        EXPECT_EQ(testsupport::runAsThisAccount([&] { return copyOfTheProgram(CopyEnds::AsItCloses, turn + "3.CSV"); }),
                  "loaded");
        for (const char *which : {"1.CSV", "2.CSV", "3.CSV"})
            EXPECT_EQ(testsupport::fileBytes(turn + QLatin1String(which)), expected) << which;
        EXPECT_FALSE(QFileInfo::exists(spool()));
        clearTheLogs();
    }
}

// A copy killed during its Load leaves its lock, and its working dataset and the unpacked extract in
// its own folder in Spool: the other account's copy takes over the lock and loads in a folder of its
// own, the killed copy's files untouched; the killed copy's account clears them and loads.
TEST_F(SharedProgramFolderTest, AfterACopyOfOneAccountWasKilledDuringItsLoadTheOtherAccountLoadsBesideWhatItLeft)
{
    EXPECT_EQ(testsupport::runAsThisAccount([this] { return copyOfTheProgram(CopyEnds::KilledDuringItsLoad); }),
              "<the child process was ended by signal 9>");
    // What the killed copy left: its lock, its working dataset and the unpacked extract.
    ASSERT_TRUE(QFileInfo::exists(datasets::SpoolLockFile()));
    ASSERT_TRUE(QFileInfo::exists(ownSpool() + QStringLiteral("/Live.CDF")));
    ASSERT_TRUE(QFileInfo::exists(ownSpool() + QStringLiteral("/JVR/JVR0001.EXE")));
    const QByteArray left = testsupport::fileBytes(ownSpool() + QStringLiteral("/Live.CDF"));

    EXPECT_EQ(testsupport::runAsAnotherAccount([this] { return copyOfTheProgram(CopyEnds::AsItCloses); }), "loaded");
    EXPECT_EQ(testsupport::fileBytes(ownSpool() + QStringLiteral("/Live.CDF")), left);
    EXPECT_EQ(QDir(spool()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QFileInfo(ownSpool()).fileName()});
    EXPECT_EQ(testsupport::runAsThisAccount([this] { return copyOfTheProgram(CopyEnds::AsItCloses); }), "loaded");
    EXPECT_FALSE(QFileInfo::exists(spool()));
}

// A copy of one account killed once it had loaded (its working dataset left in its own folder in
// Spool, the unpacked extract gone), whose lock has been deleted since (as the refusal of a lock
// left behind asks): in a program folder every account may write as in one that keeps each
// account's files, the other account's copy loads in a folder of its own and leaves the killed
// copy's files as they were.
TEST_F(SharedProgramFolderTest, AKilledCopysFilesBesideADeletedLockStopNoOtherAccount)
{
    for (const unsigned mode : {0777u, 01777u}) {
        SCOPED_TRACE(mode);
        sharedFolder(mode);
        EXPECT_EQ(testsupport::runAsThisAccount([this] { return copyOfTheProgram(CopyEnds::KilledAfterItsLoad); }),
                  "<the child process was ended by signal 9>");
        ASSERT_TRUE(QFileInfo::exists(ownSpool() + QStringLiteral("/Live.CDF")));
        ASSERT_FALSE(QFileInfo::exists(ownSpool() + QStringLiteral("/JVR")));
        ASSERT_TRUE(QFile::remove(datasets::SpoolLockFile()));
        const QStringList left = QDir(ownSpool()).entryList(QDir::Files, QDir::Name);

        EXPECT_EQ(testsupport::runAsAnotherAccount([this] { return copyOfTheProgram(CopyEnds::AsItCloses); }), "loaded");
        EXPECT_EQ(QDir(ownSpool()).entryList(QDir::Files, QDir::Name), left);
        EXPECT_FALSE(QFileInfo::exists(datasets::SpoolLockFile()));
        QDir(spool()).removeRecursively();
        clearTheLogs();
    }
}

// A Spool that this account's copy made before it shared Spool with the program folder's other
// accounts (this account's rights only), holding what a copy killed during its Load leaves, or
// empty as one that finished leaves it. The other account removes an empty one where the program
// folder lets it (no sticky bit); else it is refused with the folder, the account and the remedy,
// and the folder stays as it was. A Spool shared as the program shares it in a folder that keeps
// each account's files (sticky) may hold this account's files at the names the Load's files had
// before each account worked in a folder of its own (a journal, or a pipe at the working dataset's,
// its journal's, its CONTROL lock's or the extract folder's name): none of them is a name the other
// account's Load works with, and it loads, never waiting on a pipe, leaving them as they were.
TEST_F(SharedProgramFolderTest, ASpoolTheOtherAccountCannotClearIsNamedWithItsAccount)
{
    const struct {
        const char *name;
        QStringList files;
        unsigned programFolderMode;
        bool loads;
        QString pipe;               // put in Spool as well, when given
        unsigned spoolMode = 0755;  // as the copy that made it left it
    } cases[] = {
        {"empty", {}, 0777, true, {}, 0755},
        {"empty, in a folder that keeps each account's files", {}, 01777, false, {}, 0755},
        {"holding a dataset and its journal", {QStringLiteral("Live.CDF"), QStringLiteral("Live.CDF-journal")}, 0777, false,
         {}, 0755},
        {"a journal at the working dataset's journal's former name", {QStringLiteral("Live.CDF-journal")}, 01777, true, {},
         01777},
        {"a pipe at the working dataset's journal's former name", {}, 01777, true, QStringLiteral("Live.CDF-journal"), 01777},
        {"a pipe at the CONTROL lock's former name", {}, 01777, true, QStringLiteral("Live.ctl"), 01777},
        {"a pipe at the working dataset's former name", {}, 01777, true, QStringLiteral("Live.CDF"), 01777},
        {"a pipe at the unpacked extract's folder's former name", {}, 01777, true, QStringLiteral("JVR"), 01777},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir().mkpath(spool()));
        for (const QString &file : c.files)
            programFolder.write(QStringLiteral("Spool/") + file, "left by a copy that stopped");
        if (!c.pipe.isEmpty())
            ASSERT_EQ(::mkfifo(QFile::encodeName(spool() + QLatin1Char('/') + c.pipe).constData(), 0666), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(spool()).constData(), c.spoolMode), 0);
        sharedFolder(c.programFolderMode);

        const QByteArray ran = testsupport::runAsAnotherAccount([this] {
            ::alarm(60); // a Load that waits on a pipe ends here
            return copyOfTheProgram(CopyEnds::AsItCloses);
        });
        EXPECT_EQ(ran, c.loads ? QByteArray("loaded") : refusal());
        EXPECT_EQ(QDir(spool()).entryList(QDir::Files), c.files);
        if (!c.pipe.isEmpty())
            EXPECT_EQ(QDir(spool()).entryList(QDir::System | QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{c.pipe});
        EXPECT_EQ(QFileInfo::exists(spool()), !c.loads || !c.files.isEmpty() || !c.pipe.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(datasets::SpoolLockFile()));
        QDir(spool()).removeRecursively();
    }
}

// What another account that may write the program folder puts beside the data template, at the
// names of its journal and its WAL: a pipe, a link (to a file of its own, or through a second link),
// a second name of its own file, a folder, a file of its own: this account's Load neither waits on it
// nor is stopped by it, since the template is opened so that nothing beside it is looked at; the
// template and what was put there stay as they were, still the other account's. In a program folder
// every account may write and in one that keeps each account's files.
TEST_F(SharedProgramFolderTest, AnEntryOfTheOtherAccountBesideTheDataTemplateNeitherHoldsNorStopsALoad)
{
    enum class Put { Pipe, Link, Chain, SecondName, Folder, Junk };
    const struct {
        const char *name;
        Put put;
        const char *what;
    } cases[] = {
        {"DataTemplate.CDF-journal", Put::Pipe, "a pipe"},
        {"DataTemplate.CDF-journal", Put::Link, "a link"},
        {"DataTemplate.CDF-journal", Put::Chain, "a link to a link"},
        {"DataTemplate.CDF-journal", Put::SecondName, "a second name"},
        {"DataTemplate.CDF-journal", Put::Folder, "a folder"},
        {"DataTemplate.CDF-journal", Put::Junk, "a file"},
        {"DataTemplate.CDF-wal", Put::Link, "a link"},
        {"DataTemplate.CDF-wal", Put::Chain, "a link to a link"},
        {"DataTemplate.CDF-wal", Put::Folder, "a folder"},
        {"DataTemplate.CDF-wal", Put::Junk, "a file"},
    };
    const QString templ = programFolder.path(QString::fromLatin1(dao::kDataTemplateFileName));
    const QByteArray templateBytes = testsupport::fileBytes(templ);
    ASSERT_FALSE(templateBytes.isEmpty());
    for (const unsigned mode : {0777u, 01777u}) {
        sharedFolder(mode);
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at " + c.name + (mode == 0777u ? ", 0777" : ", 01777"));
            const QByteArray planted = QFile::encodeName(programFolder.path(QString::fromLatin1(c.name)));
            const QByteArray own = QFile::encodeName(programFolder.path(QStringLiteral("its own.bin")));
            const QByteArray junk = QByteArray(4096, char(0x5A));
            const QByteArray put = testsupport::runAsAnotherAccount([&] {
                const QByteArray chain = own + ".link";
                QFile file(QFile::decodeName(own));
                const bool made = file.open(QIODevice::WriteOnly) && file.write(junk) == junk.size();
                file.close();
                const bool done = made && [&] {
                    switch (c.put) {
                    case Put::Pipe: return ::mkfifo(planted.constData(), 0666) == 0;
                    case Put::Link: return ::symlink(own.constData(), planted.constData()) == 0;
                    case Put::Chain:
                        return ::symlink(own.constData(), chain.constData()) == 0 &&
                               ::symlink(chain.constData(), planted.constData()) == 0;
                    case Put::SecondName: return ::link(own.constData(), planted.constData()) == 0;
                    case Put::Folder: return ::mkdir(planted.constData(), 0777) == 0;
                    case Put::Junk: return QFile::copy(QFile::decodeName(own), QFile::decodeName(planted));
                    }
                    return false;
                }();
                return QByteArray(done ? "put" : "not put");
            });
            ASSERT_EQ(put, "put");
            struct stat before {};
            ASSERT_EQ(::lstat(planted.constData(), &before), 0);

            const QByteArray ran = testsupport::runAsThisAccount([this] {
                ::alarm(20); // a Load that waits on a pipe ends here
                return copyOfTheProgram(CopyEnds::AsItCloses);
            });
            EXPECT_EQ(ran, "loaded");
            struct stat after {};
            ASSERT_EQ(::lstat(planted.constData(), &after), 0);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_NE(after.st_uid, ::geteuid());
            EXPECT_EQ(after.st_size, before.st_size);
            EXPECT_EQ(testsupport::fileBytes(QFile::decodeName(own)), junk);
            EXPECT_EQ(testsupport::fileBytes(templ), templateBytes);
            EXPECT_FALSE(QFileInfo::exists(spool()));
            for (const QByteArray &name : {planted, own, own + ".link"})
                if (::unlink(name.constData()) != 0)
                    ::rmdir(name.constData());
            clearTheLogs();
        }
    }
}

// A data template this account's Load did not make the working dataset of: one another account put
// in the template's place (the program's own moved aside, its own with a trigger that empties every
// event written), another account's link at the template's name to a copy of its own, and the
// program's own template left writable by every account. The Load is refused before anything is
// made, naming the template and its account; the template put there stays as it was.
TEST_F(SharedProgramFolderTest, ADataTemplateAnotherAccountPutOrMayWriteIsRefusedNamingIt)
{
    enum class Put { ItsOwnInPlace, ItsLinkToItsOwn, WritableByAll };
    const struct {
        const char *name;
        Put put;
        unsigned programFolderMode;
        const char *says;
    } cases[] = {
        {"another account's template in the program's place", Put::ItsOwnInPlace, 0777,
         "' belongs to another account, 'nobody'"},
        {"another account's link to its own template, in a folder open to all", Put::ItsLinkToItsOwn, 0777,
         "' is a link that belongs to another account, 'nobody'"},
        {"another account's link to its own template, in a sticky folder", Put::ItsLinkToItsOwn, 01777,
         "' is a link that belongs to another account, 'nobody'"},
        {"the program's own template that every account may write", Put::WritableByAll, 01777,
         "' belongs to 'root' but other accounts may write it (mode 0666)"},
    };
    const QString templ = programFolder.path(QString::fromLatin1(dao::kDataTemplateFileName));
    const QString aside = templ + QStringLiteral(".aside");
    const QString itsOwn = programFolder.path(QStringLiteral("its template.CDF"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sharedFolder(c.programFolderMode);
        if (c.put == Put::WritableByAll) {
            ASSERT_EQ(::chmod(QFile::encodeName(templ).constData(), 0666), 0);
        } else {
            const QByteArray put = testsupport::runAsAnotherAccount([&] {
                if (!QFile::copy(templ, itsOwn))
                    return QByteArray("not copied");
                dao::Database::open(itsOwn)->execute(
                    QStringLiteral("CREATE TRIGGER emptied AFTER INSERT ON Usage BEGIN DELETE FROM Usage; END"));
                if (c.put == Put::ItsLinkToItsOwn)
                    return QByteArray(::symlink(QFile::encodeName(itsOwn).constData(),
                                                QFile::encodeName(aside).constData()) == 0 ? "put" : "not linked");
                return QByteArray(QFile::rename(templ, aside) && QFile::rename(itsOwn, templ) ? "put" : "not moved");
            });
            ASSERT_EQ(put, "put");
            if (c.put == Put::ItsLinkToItsOwn) // the program's own moved aside by this account, the link put in its place
                ASSERT_TRUE(QFile::rename(templ, templ + QStringLiteral(".own")) && QFile::rename(aside, templ));
        }
        struct stat before {};
        ASSERT_EQ(::lstat(QFile::encodeName(templ).constData(), &before), 0);

        const QByteArray ran = testsupport::runAsThisAccount([this] { return copyOfTheProgram(CopyEnds::AsItCloses); });
        EXPECT_TRUE(ran.startsWith("not loaded\n")) << ran.toStdString();
        EXPECT_TRUE(ran.contains("Sorry - can't create dataset for Live - the data template is not used: '" + templ.toUtf8() +
                                 c.says))
            << ran.toStdString();
        struct stat after {};
        ASSERT_EQ(::lstat(QFile::encodeName(templ).constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_FALSE(QFileInfo::exists(ownSpool() + QStringLiteral("/Live.CDF")));

        // The program's own template back in its place for the next case.
        QFile::remove(templ);
        QFile::remove(itsOwn);
        if (QFileInfo::exists(aside))
            QFile::rename(aside, templ);
        if (QFileInfo::exists(templ + QStringLiteral(".own")))
            QFile::rename(templ + QStringLiteral(".own"), templ);
        if (!QFileInfo::exists(templ))
            ASSERT_TRUE(QFile::copy(builtTemplate(), templ));
        ASSERT_EQ(::chmod(QFile::encodeName(templ).constData(), 0644), 0);
        QDir(spool()).removeRecursively();
        clearTheLogs();
    }
}

// Spool as another account could steer it: one it made before this account's Load (holding a folder
// of its own, so that this account's Load does not clear it away), in a program folder every account
// may write and in one that keeps each account's files, is refused, naming the folder and its
// account; one this account's Load makes, or made before, in a program folder every account may
// write keeps each account's files (the sticky bit), so that the other account cannot put a dataset
// of its own in place of the working dataset while the Load works on it.
TEST_F(SharedProgramFolderTest, ASpoolAnotherAccountMadeOrCanReplaceFilesInIsNotWorkedIn)
{
    enum class Spool { MadeByIt, MadeHereOpenToAll, MadeByTheLoad };
    const struct {
        const char *name;
        Spool spool;
        unsigned programFolderMode;
    } cases[] = {
        {"made by another account, in a sticky program folder", Spool::MadeByIt, 01777},
        {"made by another account, in a program folder open to all", Spool::MadeByIt, 0777},
        {"made by this account open to all, in a program folder open to all", Spool::MadeHereOpenToAll, 0777},
        {"made by the Load, in a program folder open to all", Spool::MadeByTheLoad, 0777},
    };
    const QString itsDataset = programFolder.path(QStringLiteral("its dataset.CDF"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sharedFolder(c.programFolderMode);
        if (c.spool == Spool::MadeByIt) {
            const QByteArray made = testsupport::runAsAnotherAccount([this] {
                return QByteArray(::mkdir(QFile::encodeName(spool()).constData(), 01777) == 0 &&
                                          ::chmod(QFile::encodeName(spool()).constData(), 01777) == 0 &&
                                          ::mkdir(QFile::encodeName(spool() + QStringLiteral("/its")).constData(), 0755) == 0
                                      ? "made"
                                      : "not made");
            });
            ASSERT_EQ(made, "made");
            messages->clear();
            import::CImportFile importer;
            const std::optional<bool> loaded = loadTheExtract(extract, importer, [](const QString &) {});
            const QString says = messages->prompts().join(QLatin1Char('\n'));
            EXPECT_EQ(loaded, std::optional<bool>(false));
            EXPECT_TRUE(says.contains(QStringLiteral("cannot use its working folder '%1' (it belongs to another account, "
                                                     "'nobody'")
                                          .arg(spool())))
                << says.toStdString();
            EXPECT_EQ(QDir(spool()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("its")});
            QDir(spool()).removeRecursively();
            continue;
        }
        if (c.spool == Spool::MadeHereOpenToAll) {
            ASSERT_TRUE(QDir().mkpath(spool()));
            ASSERT_EQ(::chmod(QFile::encodeName(spool()).constData(), 0777), 0);
        }
        const QByteArray made = testsupport::runAsAnotherAccount([&] {
            QFile file(itsDataset);
            return QByteArray(file.open(QIODevice::WriteOnly) && file.write("INJECTED BY NOBODY") > 0 ? "made" : "not made");
        });
        ASSERT_EQ(made, "made");
        // While the Load imports into its working dataset, the other account renames its own over it.
        const QString working = ownSpool() + QStringLiteral("/Live.CDF");
        QByteArray renamed;
        mode_t spoolMode = 0;
        messages->clear();
        import::CImportFile importer;
        const std::optional<bool> loaded =
            loadTheExtract(extract, importer, [&](const QString &detail) {
                if (detail != QLatin1String("Importing File Data......") || !renamed.isEmpty())
                    return;
                struct stat status {};
                ::stat(QFile::encodeName(spool()).constData(), &status);
                spoolMode = status.st_mode & 07777;
                renamed = testsupport::runAsAnotherAccount([&] {
                    return QByteArray(::rename(QFile::encodeName(itsDataset).constData(),
                                               QFile::encodeName(working).constData()) == 0
                                          ? "renamed"
                                          : "refused");
                });
            });
        EXPECT_EQ(loaded, std::optional<bool>(true)) << messages->prompts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(spoolMode, 01777u);
        EXPECT_EQ(renamed, "refused");
        QFile::remove(itsDataset);
        QDir(spool()).removeRecursively();
        clearTheLogs();
    }
}

// What the other account does in Spool while this account's Load works, at the names the Load's
// files had before each account worked in a folder of its own: an empty file every account may
// write, held open, at the working dataset's journal or at its CONTROL lock; a CONTROL lock file it
// holds locked; a file it makes again at once wherever the compacted copy's name is free. In a
// program folder every account may write and in one that keeps each account's files: the Load
// loads, tells nothing of them, and writes not a byte through the other account's files, whose lock
// stops nothing.
TEST_F(SharedProgramFolderTest, WhatAnotherAccountPutsInSpoolNeverBecomesTheLoads)
{
    enum class Put { HeldOpen, HeldLocked, MadeAgainAtOnce };
    const struct {
        const char *name;
        Put put;
    } cases[] = {
        {"Live.CDF-journal", Put::HeldOpen},
        {"Live.ctl", Put::HeldOpen},
        {"Live.ctl", Put::HeldLocked},
        {"Live.CDF.compacted", Put::MadeAgainAtOnce},
    };
    // The other account's side: its file made (every account may write it) and held, or made again
    // each time its name is freed; then what came through the files it holds.
    const auto itsPart = [this](const QByteArray &file, Put put) {
        return [this, file, put](const testsupport::AlongsideAnotherAccount::Process &process) {
            std::vector<int> held;
            const auto make = [&file, &held] {
                const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                if (fd >= 0 && ::fchmod(fd, 0666) == 0)
                    held.push_back(fd);
            };
            make();
            if (held.empty() || (put == Put::HeldLocked && ::flock(held.front(), LOCK_EX | LOCK_NB) != 0))
                return QByteArray("not put");
            const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            ::inotify_add_watch(watch, QFile::encodeName(spool()).constData(), IN_DELETE | IN_MOVED_FROM);
            process.ready();
            while (!process.stopAsked()) {
                pollfd freed{watch, POLLIN, 0};
                if (::poll(&freed, 1, 5) > 0) {
                    char events[4096];
                    while (::read(watch, events, sizeof events) > 0) {
                    }
                }
                if (put == Put::MadeAgainAtOnce)
                    make();
            }
            qint64 reached = 0;
            for (const int fd : held) {
                struct stat status {};
                reached += ::fstat(fd, &status) == 0 ? status.st_size : 0;
            }
            return reached == 0 ? QByteArray("nothing reached its files")
                                : "the Load wrote " + QByteArray::number(reached) + " bytes through its files";
        };
    };
    for (const unsigned mode : {0777u, 01777u}) {
        sharedFolder(mode);
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (mode == 0777u ? ", 0777" : ", 01777"));
            std::unique_ptr<testsupport::AlongsideAnotherAccount> other;
            QByteArray its;
            messages->clear();
            import::CImportFile importer;
            const std::optional<bool> loaded = loadTheExtract(
                extract, importer,
                [&](const QString &detail) {
                    if (!other && detail == QLatin1String("Creating New Dataset"))
                        other = std::make_unique<testsupport::AlongsideAnotherAccount>(
                            itsPart(QFile::encodeName(spool() + QLatin1Char('/') + QLatin1String(c.name)), c.put));
                },
                [&] {
                    if (other)
                        its = other->finish();
                });
            EXPECT_EQ(loaded, std::optional<bool>(true));
            // Of the Load, only its rejected line is told.
            EXPECT_TRUE(messages->prompts().value(0).startsWith(QStringLiteral("1 line of the JVR file JVR0001.EXE was rejected")))
                << messages->prompts().join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(its, "nothing reached its files");
            other.reset();
            QDir(spool()).removeRecursively();
            clearTheLogs();
        }
    }
}

// What stands at the name of an account's own folder in Spool where that account's copy cannot
// work in it: the other account's file, link or folder (of its own, or one every account may enter)
// put at this account's folder's name once this copy has taken Spool; this account's own folder
// that other accounts may enter. The Load is refused naming it and its account, and made nothing;
// what another account left at the name when its copy takes Spool, and it may not remove, is named
// with its account as that copy takes Spool.
TEST_F(SharedProgramFolderTest, WhatStandsAtAnAccountsOwnFolderIsRefusedNamingIt)
{
    enum class Put { File, Link, ItsFolder, FolderOpenToAll, OwnFolderOpenToAll };
    const struct {
        const char *name;
        Put put;
        const char *says; // after "(it "
    } cases[] = {
        {"another account's file", Put::File, "is a file of 'nobody', not a folder, and the program works only in a folder "
                                              "of this account's that no other account may enter).\r\n\r\nPlease ask "
                                              "that account, 'nobody',"},
        {"another account's link", Put::Link, "is a link of 'nobody', and the program works only"},
        {"another account's folder", Put::ItsFolder, "is a folder of another account, 'nobody', and the program works only"},
        {"another account's folder open to all", Put::FolderOpenToAll, "is a folder of another account, 'nobody'"},
        {"this account's folder open to all", Put::OwnFolderOpenToAll,
         "is a folder that other accounts may enter (mode 0777), and the program works only in a folder of this "
         "account's that no other account may enter).\r\n\r\nPlease remove '"},
    };
    sharedFolder(01777);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString own = ownSpool();
        ASSERT_TRUE(datasets::ClaimSpool());
        if (c.put == Put::OwnFolderOpenToAll) {
            ASSERT_TRUE(QDir().mkpath(own));
            ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0777), 0);
        } else {
            ASSERT_TRUE(QDir().mkpath(spool()));
            ASSERT_EQ(::chmod(QFile::encodeName(spool()).constData(), 01777), 0);
            const QByteArray put = testsupport::runAsAnotherAccount([&] {
                const QByteArray at = QFile::encodeName(own);
                switch (c.put) {
                case Put::File: return QByteArray(QFile(own).open(QIODevice::WriteOnly) ? "put" : "not put");
                case Put::Link: return QByteArray(::symlink("/tmp", at.constData()) == 0 ? "put" : "not put");
                case Put::ItsFolder: return QByteArray(::mkdir(at.constData(), 0700) == 0 ? "put" : "not put");
                default:
                    return QByteArray(::mkdir(at.constData(), 0777) == 0 && ::chmod(at.constData(), 0777) == 0 ? "put"
                                                                                                               : "not put");
                }
            });
            ASSERT_EQ(put, "put");
        }
        struct stat before {};
        ASSERT_EQ(::lstat(QFile::encodeName(own).constData(), &before), 0);
        messages->clear();
        import::CImportFile importer;
        importer.Init(import::kModeJVR);
        importer.setImportFile(extract);
        EXPECT_FALSE(workflow::LoadRun(importer, {}).process(import::kModeJVR));
        const QString says = messages->prompts().join(QLatin1Char('\n'));
        EXPECT_TRUE(says.contains(QStringLiteral("cannot use its working folder '") + own + QStringLiteral("' (it ") +
                                  QString::fromLatin1(c.says)))
            << says.toStdString();
        struct stat after {};
        ASSERT_EQ(::lstat(QFile::encodeName(own).constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        datasets::CloseProgramDataSet();
        datasets::ClearSpoolFolder();
        datasets::ReleaseSpoolLock();
        QDir(spool()).removeRecursively();
    }

    // This account's file at the other account's folder's name, in a Spool that keeps each account's
    // files: the other account's copy names it and this account as it takes Spool.
    ASSERT_TRUE(QDir().mkpath(spool()));
    ASSERT_EQ(::chmod(QFile::encodeName(spool()).constData(), 01777), 0);
    const QByteArray its = testsupport::runAsAnotherAccount([] { return QFile::encodeName(ownSpool()); });
    programFolder.write(QStringLiteral("Spool/") + QFileInfo(QFile::decodeName(its)).fileName(), "this account's");
    EXPECT_EQ(testsupport::runAsAnotherAccount([this] { return copyOfTheProgram(CopyEnds::AsItCloses); }),
              refusal("it may not remove '" + its + "'", its));
    EXPECT_EQ(testsupport::fileBytes(QFile::decodeName(its)), "this account's");
}

} // namespace

namespace {

// Another account that may write the program folder moves Spool aside while a Load works in it
// and puts a link to a folder of its choosing (or a folder of its own) in its place, at a fixed
// point of the Load. The Load goes on in the folder it holds: nothing reaches the folder put in
// Spool's place or what a link leads to, and what the Load made (where Spool was moved) is this
// account's alone and cleared at its end.
class SpoolSwapTest : public ProgramFolderFixture {
protected:
    void SetUp() override
    {
        ProgramFolderFixture::SetUp();
        import::setDefaultImportStages(import::programImportStages());
        QFile small(testsupport::dataPath(QStringLiteral("jvr/small.DAT")));
        ASSERT_TRUE(small.open(QIODevice::ReadOnly));
        testsupport::writeZip(extract, {{QStringLiteral("JVR0001.DAT"), inputs.write(QStringLiteral("JVR0001.DAT"), small.readAll())}});
    }

    QString spool() const { return programFolder.path(QStringLiteral("Spool")); }

    QString extract = inputs.path(QStringLiteral("JVR0001.EXE"));
};

TEST_F(SpoolSwapTest, ASpoolSwappedDuringALoadGetsNothingOfIt)
{
    enum class PutInPlace { LinkToAFolder, AFolder };
    const char *points[] = {"Creating New Dataset", "Extracting JVR Data......", "Importing File Data......",
                            "Compress Dataset"};
    for (const char *point : points) {
        for (const PutInPlace put : {PutInPlace::LinkToAFolder, PutInPlace::AFolder}) {
            SCOPED_TRACE(std::string(point) + (put == PutInPlace::AFolder ? ", a folder" : ", a link"));
            const testsupport::OutsideFiles outside;
            const QString movedAside = programFolder.path(QStringLiteral("Spool.moved"));
            const QString othersFolder = programFolder.path(QStringLiteral("Spool"));
            messages->clear();
            ASSERT_TRUE(datasets::ClaimSpool());
            import::CImportFile importer;
            importer.Init(import::kModeJVR);
            importer.setImportFile(extract);
            bool swapped = false;
            QStringList shared; // files of the Load that another account may read or write
            workflow::LoadRun::Listener listener;
            listener.captions = [&](const QString &, const QString &detail) {
                if (swapped || detail != QLatin1String(point))
                    return;
                swapped = true;
                QDirIterator files(spool(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
                while (files.hasNext()) {
                    const QString file = files.next();
                    if (QFileInfo(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                         QFileDevice::ReadOther | QFileDevice::WriteOther))
                        shared << QFileInfo(file).fileName();
                }
                ASSERT_EQ(::rename(QFile::encodeName(spool()).constData(), QFile::encodeName(movedAside).constData()), 0);
                if (put == PutInPlace::LinkToAFolder)
                    ASSERT_TRUE(QFile::link(outside.folder, spool()));
                else
                    ASSERT_TRUE(QDir().mkdir(othersFolder));
            };
            workflow::LoadRun run(importer, listener);
            const bool loaded = run.process(import::kModeJVR);
            datasets::CloseProgramDataSet();
            datasets::ClearSpoolFolder();
            datasets::ReleaseSpoolLock();

            EXPECT_TRUE(swapped);
            EXPECT_TRUE(loaded) << messages->prompts().join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(shared, QStringList());
            outside.expectUnchanged();
            // The link went as a link; the other account's folder holds nothing of the Load's.
            EXPECT_EQ(QFileInfo(spool()).isSymLink(), false);
            if (put == PutInPlace::AFolder)
                EXPECT_EQ(QDir(othersFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
            // What the Load made is gone from where Spool was moved.
            EXPECT_EQ(QDir(movedAside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
            QDir(movedAside).removeRecursively();
            QDir(othersFolder).removeRecursively();
            QFile::remove(spool());
        }
    }
}

// A pipe put in this account's own folder in Spool during a Load at the name of the working
// dataset's journal or its CONTROL lock, or where the Load compacts its dataset: the Load never
// waits on it. It ends at once with a message that names the pipe by its
// path in Spool and says it is no plain file, or goes on where it needs none (the compacting is done
// in place instead); Spool is cleared and its lock let go after, as after any Load. Each Load runs
// in a process of its own, ended should it ever wait; with Spool named through the descriptor held,
// and by its path as on a system without /proc.
TEST_F(SpoolSwapTest, APipePutInSpoolDuringALoadIsRefusedAtOnceNamingIt)
{
    const struct {
        const char *point; // the step whose caption the pipe is put in place at
        const char *name;  // in Spool
        const char *says;  // nullptr: the Load goes on and loads
    } cases[] = {
        {"Creating New Dataset", "Live.CDF-journal", "'%1/Live.CDF-journal' is a pipe, not a plain file"},
        {"Importing File Data......", "Live.CDF-journal", "'%1/Live.CDF-journal' is a pipe, not a plain file"},
        {"Importing File Data......", "Live.ctl",
         "Cannot create the lock file '%1/Live.ctl' (it is a pipe, not a plain file)"},
        {"Compress Dataset", "Live.CDF.compacted", nullptr},
    };
    for (const bool byPath : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.point) + " " + c.name + (byPath ? ", Spool named by its path" : ""));
            const QByteArray ran = testsupport::runAsThisAccount([this, &c, byPath] {
                ::alarm(60); // a Load that waits on the pipe ends here
                dao::NameHeldFoldersByPath(byPath);
                bool put = false;
                const QByteArray pipe = QFile::encodeName(ownSpool() + QLatin1Char('/') + QLatin1String(c.name));
                messages->clear();
                import::CImportFile importer;
                const std::optional<bool> loaded = loadTheExtract(extract, importer, [&](const QString &detail) {
                    if (!put && detail == QLatin1String(c.point))
                        put = ::mkfifo(pipe.constData(), 0666) == 0;
                });
                if (!loaded)
                    return "refused\n" + messages->prompts().join(QLatin1Char('\n')).toUtf8();
                // What became of the Load, and how many messages it gave.
                return QByteArray(!put ? "not put " : *loaded ? "loaded " : "not loaded ") +
                       QByteArray::number(messages->prompts().size()) + '\n' +
                       messages->prompts().join(QLatin1Char('\n')).toUtf8();
            });
            if (!c.says) {
                EXPECT_EQ(ran, "loaded 0\n");
            } else {
                EXPECT_TRUE(ran.startsWith("not loaded 1\n")) << ran.toStdString();
                EXPECT_TRUE(ran.contains(QString::fromLatin1(c.says).arg(ownSpool()).toUtf8())) << ran.toStdString();
            }
            EXPECT_FALSE(ran.contains("/proc/self/fd")) << ran.toStdString();
            EXPECT_FALSE(QFileInfo::exists(spool())) << "Spool cleared";
            EXPECT_FALSE(QFileInfo::exists(datasets::SpoolLockFile()));
        }
    }
}

// The unpacked extract replaced by a link to another file (here an extract of its own, one line of
// which does not read) between its unpacking and its reading: the Load never reads through the
// link, so nothing of that file reaches the error folder, whose logs every account may read.
TEST_F(SpoolSwapTest, AnExtractReplacedByALinkIsNotReadThroughIt)
{
    QFile small(testsupport::dataPath(QStringLiteral("jvr/small.DAT")));
    ASSERT_TRUE(small.open(QIODevice::ReadOnly));
    const QByteArray secret = small.readAll().replace("T,2,12/04/2022,,10,,,,,,", "T,2,12/04/2022,,10,,,,,,,secret");
    ASSERT_TRUE(secret.contains(",secret"));
    testsupport::ScratchDir others;
    const QString othersFile = others.write(QStringLiteral("private.DAT"), secret);
    ASSERT_TRUE(datasets::ClaimSpool());
    import::CImportFile importer;
    importer.Init(import::kModeJVR);
    importer.setImportFile(extract);
    bool replaced = false;
    workflow::LoadRun::Listener listener;
    listener.captions = [&](const QString &, const QString &detail) {
        if (replaced || detail != QLatin1String("Importing File Data......"))
            return;
        replaced = true;
        const QString unpacked = ownSpool() + QStringLiteral("/JVR/JVR0001.EXE");
        ASSERT_TRUE(QFile::remove(unpacked));
        ASSERT_TRUE(QFile::link(othersFile, unpacked));
    };
    workflow::LoadRun run(importer, listener);
    EXPECT_FALSE(run.process(import::kModeJVR));
    datasets::CloseProgramDataSet();
    datasets::ClearSpoolFolder();
    datasets::ReleaseSpoolLock();
    EXPECT_TRUE(replaced);
    QDirIterator logs(programFolder.path(), QDir::Files, QDirIterator::Subdirectories);
    while (logs.hasNext()) {
        QFile log(logs.next());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_FALSE(log.readAll().contains(",secret")) << log.fileName().toStdString();
    }
    const QString said = messages->prompts().join(QLatin1Char('\n'));
    EXPECT_FALSE(said.contains(QStringLiteral("secret")));
    EXPECT_TRUE(said.contains(QStringLiteral("The selected JVR file JVR0001.EXE cannot be read (it is a link, and the program follows none there")))
        << said.toStdString();
}

} // namespace
