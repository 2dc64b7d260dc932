#include "support/AnotherAccount.h"
#include "support/TestSupport.h"

#include "veyshared/FileAndPath.h"
#include "veyshared/MessageService.h"
#include "veyshared/OwnFiles.h"
#include "veyshared/WholeFileCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(FileAndPathTest, DirSeparatorIsAddedOnce)
{
    vey::FileAndPath fp;
    EXPECT_EQ(fp.AddDirSeperator(QStringLiteral("/opt/jvr")), QStringLiteral("/opt/jvr/"));
    EXPECT_EQ(fp.AddDirSeperator(QStringLiteral("/opt/jvr/")), QStringLiteral("/opt/jvr/"));
    EXPECT_EQ(fp.AddDirSeperator(QStringLiteral("C:\\Zarvo\\")), QStringLiteral("C:\\Zarvo\\"));
}

TEST(FileAndPathTest, DefaultExportFolderIsAFolderThatExists)
{
    testsupport::ScratchDir scratch;
    qputenv("JVR_PROGRAM_FOLDER", scratch.path().toUtf8());
    const QByteArray home = qgetenv("HOME");
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", scratch.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", scratch.path(QStringLiteral(".config")).toUtf8());
    vey::FileAndPath fp;
    // No Documents folder: the home folder, not a "Documents" the dialog would take for a file name.
    EXPECT_EQ(fp.GetDataExportLocation(QStringLiteral("MastitisCSV"), true), QDir::homePath());
    QDir().mkpath(scratch.path(QStringLiteral("Documents")));
    EXPECT_EQ(fp.GetDataExportLocation(QStringLiteral("MastitisCSV"), true), scratch.path(QStringLiteral("Documents")));
    qputenv("HOME", home);
    config.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", config);
    qunsetenv("JVR_PROGRAM_FOLDER");
}

TEST(FileAndPathTest, ExportFoldersAreRememberedPerKey)
{
    testsupport::ScratchDir scratch;
    qputenv("JVR_PROGRAM_FOLDER", scratch.path().toUtf8());
    vey::FileAndPath fp;
    QDir().mkpath(scratch.path(QStringLiteral("out")));

    EXPECT_EQ(fp.GetDataExportLocation(QStringLiteral("MastitisCSV"), false), QString());
    EXPECT_FALSE(fp.GetDataExportLocation(QStringLiteral("MastitisCSV"), true).isEmpty());

    fp.WriteDataExportLocation(QStringLiteral("MastitisCSV"), scratch.path(QStringLiteral("out/")));
    EXPECT_EQ(fp.GetDataExportLocation(QStringLiteral("MastitisCSV"), true), scratch.path(QStringLiteral("out")));
    EXPECT_EQ(fp.GetDataExportLocation(QStringLiteral("MastitisCSVMerge"), false), QString());

    // A remembered folder that has gone counts as nothing remembered.
    QDir(scratch.path(QStringLiteral("out"))).removeRecursively();
    EXPECT_EQ(fp.GetDataExportLocation(QStringLiteral("MastitisCSV"), false), QString());
    EXPECT_EQ(vey::FileAndPath::ProgramFolder(), QDir(scratch.path()).absolutePath());
    qunsetenv("JVR_PROGRAM_FOLDER");
}

// The remembered folders are read from the file itself and saved whole, through a copy that takes
// the file's place once complete: a copy of the program that has the file open reads what stood
// before in full, never a file emptied to be written again, and no copy is left beside it. No
// other file is worked on in between: a temporary folder that is missing or that no one may write
// changes nothing. A save the disk cannot take (a full disk: here, a limit on the size of the files
// this process writes) leaves the file as it was, and is told with the file and the system's
// reason; the folder is only not offered next time.
TEST(FileAndPathTest, RememberedFoldersAreSavedWholeInTheFilesPlace)
{
    const testsupport::ScratchDir temporary;
    const QString in = temporary.path(QStringLiteral("in"));
    const QString out = temporary.path(QStringLiteral("out"));
    QDir().mkpath(in);
    QDir().mkpath(out);
    const QByteArray remembered = "[ExportLocations]\nMastitisCSVMerge=" + in.toUtf8() + "\n";
    QByteArray many = "[ExportLocations]\n";
    for (int i = 0; i < 20; ++i)
        many += "MastitisTag" + QByteArray::number(i) + "Load=" + in.toUtf8() + "\n";
    many += "MastitisCSVMerge=" + in.toUtf8() + "\n";
    const QString underAFile = temporary.write(QStringLiteral("blocker"), "not a folder") + QStringLiteral("/tmp");
    const QString readOnly = temporary.path(QStringLiteral("read-only"));
    ASSERT_TRUE(QDir().mkpath(readOnly));
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    const struct {
        const char *name;
        QByteArray before;    // null: no file yet
        QString tmpdir;       // empty: as it is
        qint64 fileSizeLimit; // 0: none
    } cases[] = {
        {"no file yet", QByteArray(), {}, 0},
        {"a file of remembered folders", remembered, {}, 0},
        {"no temporary folder", remembered, temporary.path(QStringLiteral("missing")), 0},
        {"a temporary folder under a plain file", remembered, underAFile, 0},
        {"a temporary folder this account may not write", remembered, readOnly, 0},
        {"a full disk", remembered, {}, 16},
        {"a full disk, no file yet", QByteArray(), {}, 16},
        {"a full disk part way through many folders", many, {}, many.size() / 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::ScratchDir scratch; // a program folder of its own: a failure is told once per run and file
        qputenv("JVR_PROGRAM_FOLDER", scratch.path().toUtf8());
        const QString file = scratch.path(QStringLiteral("ExportLocations.ini"));
        auto messages = std::make_shared<vey::ScriptedMessageService>();
        vey::setMessageService(messages);
        QFile earlier(file);
        if (!c.before.isNull()) {
            ASSERT_TRUE(earlier.open(QIODevice::ReadWrite));
            ASSERT_EQ(earlier.write(c.before), c.before.size());
            ASSERT_TRUE(earlier.flush());
        }
        const QByteArray tmpdir = qgetenv("TMPDIR");
        if (!c.tmpdir.isEmpty())
            qputenv("TMPDIR", QFile::encodeName(c.tmpdir));
        vey::FileAndPath fp;
        {
            std::optional<testsupport::FileSizeLimit> fullDisk;
            if (c.fileSizeLimit > 0)
                fullDisk.emplace(c.fileSizeLimit);
            fp.WriteDataExportLocation(QStringLiteral("MastitisCSV"), out);
        }
        const bool saved = c.fileSizeLimit == 0;
        EXPECT_EQ(fp.GetDataExportLocation(QStringLiteral("MastitisCSV"), false),
                  saved ? out : QString());
        if (!c.before.isNull())
            EXPECT_EQ(fp.GetDataExportLocation(QStringLiteral("MastitisCSVMerge"), false), in);
        tmpdir.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", tmpdir);
        if (!c.before.isNull()) {
            ASSERT_TRUE(earlier.seek(0));
            EXPECT_EQ(earlier.readAll(), c.before) << "what stood before was written over in place";
        }
        if (saved) {
            EXPECT_TRUE(messages->shown().empty()) << messages->prompts().join('\n').toStdString();
        } else {
            QFile standing(file);
            EXPECT_EQ(standing.open(QIODevice::ReadOnly) ? standing.readAll() : QByteArray(), c.before);
            EXPECT_EQ(QFileInfo::exists(file), !c.before.isNull()) << "no empty file made";
            EXPECT_EQ(messages->prompts(),
                      QStringList{QStringLiteral("The folder just used cannot be remembered in '%1' (File too large).\r\n"
                                                 "\r\nThe file dialogs do not offer it next time.").arg(file)});
        }
        EXPECT_EQ(QDir(scratch.path()).entryList({QStringLiteral("ExportLocations.ini?*")}, QDir::Files | QDir::Hidden),
                  QStringList());
        qunsetenv("JVR_PROGRAM_FOLDER");
    }
    vey::setMessageService(std::make_shared<vey::ScriptedMessageService>());
}

// The remembered folders are read with the checks of every settings file: a value whose quote is
// not closed on its line (which would take the lines after it into its value), or bytes that are no
// text, are passed over and told once with where they stand; the folders on the other lines are
// still offered, and the first save keeps the file as it stood beside it before it writes it
// without them. A file from which no folder reads is moved aside whole and starts afresh.
TEST(FileAndPathTest, RememberedFoldersAreReadPastTheirDamage)
{
    const testsupport::ScratchDir folders;
    const QByteArray in = folders.path(QStringLiteral("in")).toUtf8();
    const QString out = folders.path(QStringLiteral("out"));
    QDir().mkpath(QString::fromUtf8(in));
    QDir().mkpath(out);
    const QByteArray merge = "MastitisCSVMerge=" + in + "\n";
    const struct {
        const char *name;
        QByteArray before;
        QString says; // after "The settings file '<file>' "
        bool mergeOffered;
        qint64 sparse = 0; // the file made this long, its end holes that cost no disk
    } cases[] = {
        {"a quote left open", "[ExportLocations]\nMastitisCSV=\"" + out.toUtf8() + "\n" + merge,
         QStringLiteral("holds a value whose quote is not closed on its line (line 2: \"MastitisCSV=\"%1\"). It is "
                        "passed over").arg(out),
         true},
        // A folder typed by hand with a "\" at its end would take the next line into it.
        {"a folder ending in a backslash", "[ExportLocations]\nMastitisCSV=C:\\out\\\n" + merge,
         QStringLiteral("holds a line ending in \"\\\", which joins the next line to it (line 2: "
                        "\"MastitisCSV=C:\\out\\\"). It is passed over"),
         true},
        {"CR line ends, a remark before a quote left open",
         QByteArray("[ExportLocations]\n; typed by hand\nMastitisCSV=\"" + out.toUtf8() + "\n" + merge).replace('\n', '\r'),
         QStringLiteral("holds a value whose quote is not closed on its line (line 3: \"MastitisCSV=\"%1\"). It is "
                        "passed over").arg(out),
         true},
        {"zero bytes after the folders", "[ExportLocations]\n" + merge + QByteArray(1024, '\0'),
         QStringLiteral("is damaged from line 3 to its end (bytes that are no text"), true},
        {"zero bytes between the section and its folders", "[ExportLocations]\n" + QByteArray(64, '\0') + "\n" + merge,
         QStringLiteral("is damaged at line 2 (bytes that are no text"), true},
        {"nothing but zero bytes", QByteArray(1024, '\0'), QStringLiteral("is damaged and cannot be read"), false},
        {"40 GB, sparse", "[ExportLocations]\n" + merge,
         QStringLiteral("cannot be read: it is 42949672960 bytes, more than any file of the program's holds (4 MiB at "
                        "most).\r\n\r\n"),
         false, qint64(40) << 30},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::ScratchDir scratch;
        qputenv("JVR_PROGRAM_FOLDER", scratch.path().toUtf8());
        const QString file = scratch.write(QStringLiteral("ExportLocations.ini"), c.before);
        if (c.sparse)
            ASSERT_EQ(::truncate(QFile::encodeName(file).constData(), c.sparse), 0);
        auto messages = std::make_shared<vey::ScriptedMessageService>();
        vey::setMessageService(messages);
        vey::FileAndPath fp;
        EXPECT_EQ(fp.GetDataExportLocation(QStringLiteral("MastitisCSVMerge"), false),
                  c.mergeOffered ? QString::fromUtf8(in) : QString());
        EXPECT_EQ(fp.GetDataExportLocation(QStringLiteral("MastitisCSV"), false), QString());
        fp.WriteDataExportLocation(QStringLiteral("MastitisCSV"), out);
        EXPECT_EQ(fp.GetDataExportLocation(QStringLiteral("MastitisCSV"), false), out);
        EXPECT_EQ(fp.GetDataExportLocation(QStringLiteral("MastitisCSVMerge"), false),
                  c.mergeOffered ? QString::fromUtf8(in) : QString());

        ASSERT_EQ(messages->shown().size(), 1u) << messages->prompts().join('\n').toStdString();
        EXPECT_TRUE(messages->shown()[0].prompt.startsWith(QStringLiteral("The settings file '%1' %2").arg(file, c.says)))
            << messages->shown()[0].prompt.toStdString();
        const QStringList aside = QDir(scratch.path()).entryList({QStringLiteral("ExportLocations.ini.damaged-*")});
        ASSERT_EQ(aside.size(), 1) << aside.join(',').toStdString();
        QFile kept(scratch.path(aside.first()));
        if (c.sparse)
            EXPECT_EQ(kept.size(), c.sparse);
        else
            EXPECT_TRUE(kept.open(QIODevice::ReadOnly) && kept.readAll() == c.before);
        QFile saved(file);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray content = saved.readAll();
        EXPECT_FALSE(content.contains('\0') || content.contains("%00")) << content.toStdString();
        qunsetenv("JVR_PROGRAM_FOLDER");
    }
    vey::setMessageService(std::make_shared<vey::ScriptedMessageService>());
}

// A file of remembered folders this account may not read (another account's, private to it; a
// folder in its place) is no file of no folders: it is told once, naming it and why, and left as
// it stands; the folder just used is not remembered in it.
TEST(FileAndPathTest, RememberedFoldersThisAccountMayNotReadAreLeftAsTheyStand)
{
    const struct {
        const char *name;
        bool folder; // a folder in the file's place; else another account's private file
        const char *why;
    } cases[] = {
        {"another account's private file", false, "Permission denied"},
        {"a folder in its place", true, "it is a folder, not a plain file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::ScratchDir scratch;
        const QString file = scratch.path(QStringLiteral("ExportLocations.ini"));
        const QByteArray before = "[ExportLocations]\nMastitisCSVMerge=" + scratch.path().toUtf8() + "\n";
        if (c.folder) {
            ASSERT_TRUE(QDir().mkpath(file));
        } else {
            scratch.write(QStringLiteral("ExportLocations.ini"), before);
            // Root's own file stands in for another account's where the other account is another user.
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), testsupport::anotherAccountIsAnotherUser() ? 0600 : 0),
                      0);
        }
        testsupport::openFolderToAnotherAccount(scratch.path(), 0777);
        qputenv("JVR_PROGRAM_FOLDER", scratch.path().toUtf8());
        const QByteArray told = testsupport::runAsAnotherAccount([&scratch] {
            auto messages = std::make_shared<vey::ScriptedMessageService>();
            vey::setMessageService(messages);
            vey::FileAndPath fp;
            const QString offered = fp.GetDataExportLocation(QStringLiteral("MastitisCSVMerge"), false);
            fp.WriteDataExportLocation(QStringLiteral("MastitisCSV"), scratch.path());
            return (offered + QLatin1Char('|') + messages->prompts().join(QLatin1Char('|'))).toUtf8();
        });
        qunsetenv("JVR_PROGRAM_FOLDER");
        EXPECT_EQ(QString::fromUtf8(told),
                  QStringLiteral("|The settings file '%1' cannot be read (%2).\r\n\r\nThe file dialogs do not offer the "
                                 "folders remembered in it, and the folders used now are not remembered; it is left as "
                                 "it is.")
                      .arg(file, QLatin1String(c.why)));
        EXPECT_EQ(QFileInfo(file).isDir(), c.folder);
        if (!c.folder) {
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
            QFile standing(file);
            EXPECT_TRUE(standing.open(QIODevice::ReadOnly) && standing.readAll() == before);
        }
        EXPECT_EQ(QDir(scratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QStringLiteral("ExportLocations.ini")});
    }
}

// Another account's remembered folders, shared with every account, are saved by this one only
// whole, in the file's place: where the folder keeps each account's files (sticky) it cannot put a
// copy there, and the file is left as it is, byte for byte (written in place, a full disk or a kill
// midway would empty it for every account), the folder just used told once as not remembered.
// Where the folder lets it, the copy takes the file's place. Needs another user in full.
TEST(FileAndPathTest, AnotherAccountsRememberedFoldersAreReplacedWholeOrLeftAsTheyAre)
{
    if (!testsupport::anotherAccountIsAnotherUser())
        GTEST_SKIP() << "another account needs another user: the tests run as one that cannot switch";
    const struct {
        const char *name;
        unsigned folderMode;
        bool replaced;
    } cases[] = {
        {"a folder that keeps each account's files", 01777, false},
        {"a folder open to all", 0777, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::ScratchDir scratch;
        const QString out = scratch.path(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(out));
        const QString program = scratch.path(QStringLiteral("program"));
        const QByteArray before = "[ExportLocations]\nMastitisCSVMerge=" + out.toUtf8() + "\n";
        const QString file = scratch.write(QStringLiteral("program/ExportLocations.ini"), before);
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0666), 0);
        testsupport::openFolderToAnotherAccount(out, 0755);
        testsupport::openFolderToAnotherAccount(program, c.folderMode);
        qputenv("JVR_PROGRAM_FOLDER", program.toUtf8());
        const QByteArray said = testsupport::runAsAnotherAccount([&out] {
            auto messages = std::make_shared<vey::ScriptedMessageService>();
            vey::setMessageService(messages);
            vey::FileAndPath().WriteDataExportLocation(QStringLiteral("MastitisCSV"), out);
            return messages->prompts().join(QLatin1Char('\n')).toUtf8();
        });
        qunsetenv("JVR_PROGRAM_FOLDER");
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &status), 0);
        QFile standing(file);
        ASSERT_TRUE(standing.open(QIODevice::ReadOnly));
        if (c.replaced) {
            EXPECT_EQ(said, QByteArray());
            const QByteArray after = standing.readAll();
            EXPECT_TRUE(after.contains("\nMastitisCSV=" + out.toUtf8() + "\n")) << after.constData();
            EXPECT_TRUE(after.contains("\nMastitisCSVMerge=" + out.toUtf8() + "\n")) << after.constData();
            EXPECT_NE(status.st_uid, ::geteuid());
        } else {
            EXPECT_EQ(QString::fromUtf8(said),
                      QStringLiteral("The folder just used cannot be remembered in '%1' (it belongs to another account, "
                                     "'%2', in a folder where only its owner may replace it).\r\n\r\nThe file dialogs "
                                     "do not offer it next time.")
                          .arg(file, dao::AccountName(::geteuid())));
            EXPECT_EQ(standing.readAll(), before);
            EXPECT_EQ(status.st_uid, ::geteuid());
        }
        EXPECT_EQ(QDir(program).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                  QStringList{QStringLiteral("ExportLocations.ini")});
    }
}

// A file of the program's own read whole says why it gave nothing: nothing for a file that is not
// there, else what stands there or what is wrong with it. A pipe is not waited on, and a file past
// any the program keeps (a sparse one costs its maker no disk) is not read at all.
TEST(FileAndPathTest, AnOwnFileReadWholeSaysWhyItGaveNothing)
{
    const testsupport::ScratchDir scratch;
    qputenv("JVR_PROGRAM_FOLDER", scratch.path().toUtf8());
    const QString file = scratch.path(QStringLiteral("ExportLocations.ini"));
    enum class Put { Nothing, Folder, Link, Pipe, Sparse, Unreadable, Sound };
    const struct {
        const char *name;
        Put put;
        QString why;
    } cases[] = {
        {"nothing", Put::Nothing, {}},
        {"a folder", Put::Folder, QStringLiteral("it is a folder, not a plain file")},
        {"a link", Put::Link, QStringLiteral("it is a link, and the program follows none there")},
        {"a pipe", Put::Pipe, QStringLiteral("it is a pipe, not a plain file")},
        {"40 GB, sparse", Put::Sparse,
         QStringLiteral("it is 42949672960 bytes, more than any file of the program's holds (4 MiB at most)")},
        {"one this account may not read", Put::Unreadable, QStringLiteral("Permission denied")},
        {"a sound file", Put::Sound, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.put == Put::Unreadable && ::geteuid() == 0)
            continue; // root reads any file
        QDir(file).removeRecursively();
        QFile::remove(file);
        const QByteArray name = QFile::encodeName(file);
        if (c.put == Put::Folder)
            ASSERT_TRUE(QDir().mkpath(file));
        else if (c.put == Put::Link)
            ASSERT_TRUE(QFile::link(scratch.write(QStringLiteral("elsewhere"), "[ExportLocations]\n"), file));
        else if (c.put == Put::Pipe)
            ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);
        else if (c.put != Put::Nothing)
            scratch.write(QStringLiteral("ExportLocations.ini"), "[ExportLocations]\n");
        if (c.put == Put::Sparse)
            ASSERT_EQ(::truncate(name.constData(), qint64(40) << 30), 0);
        if (c.put == Put::Unreadable)
            ASSERT_EQ(::chmod(name.constData(), 0), 0);
        QString why = QStringLiteral("not said");
        const QByteArray bytes = vey::ReadOwnFile(file, &why);
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(bytes, c.put == Put::Sound ? QByteArray("[ExportLocations]\n") : QByteArray());
    }
    qunsetenv("JVR_PROGRAM_FOLDER");
}

} // namespace

// A copy that is to take a free name (Placing::New) and finds it taken when whole says what took it,
// naming the file; the name keeps what stands there, and no copy is left beside it under a name of
// its own.
TEST(FileAndPathTest, ACopyGivenAFreeNameNamesWhatTookItMeanwhile)
{
    const bool root = ::geteuid() == 0;
    const QString othersLink = QStringLiteral("is a link that belongs to another account, '%1', and the program "
                                              "follows no such link")
                                   .arg(dao::AccountName(65534));
    const struct {
        const char *name;
        const char *kind; // what takes the name meanwhile
        QString what;     // after "it "
        bool root = false;
    } cases[] = {
        {"a file", "file", QStringLiteral("is a file that another program made")},
        {"a pipe", "pipe", QStringLiteral("is a pipe, not a plain file")},
        {"another account's link", "link", othersLink, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.root && !root)
            continue; // a link of another account needs root to make
        testsupport::ScratchDir dir;
        const QString path = dir.path(QStringLiteral("saved.CDF"));
        const QByteArray name = QFile::encodeName(path);
        vey::WholeFileCopy copy;
        QString why;
        ASSERT_TRUE(copy.open(path, vey::WholeFileCopy::Target::ChosenFile, why)) << why.toStdString();
        EXPECT_FALSE(copy.replaces());
        ASSERT_TRUE(vey::WriteAllBytes(copy.device().handle(), "the whole copy", why));
        const QByteArray kind(c.kind);
        if (kind == "file")
            dir.write(QStringLiteral("saved.CDF"), "made meanwhile");
        else if (kind == "pipe")
            ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);
        else {
            ASSERT_EQ(::symlink(QFile::encodeName(dir.path(QStringLiteral("elsewhere"))).constData(), name.constData()), 0);
            ASSERT_EQ(::lchown(name.constData(), 65534, 65534), 0);
        }
        bool taken = false;
        EXPECT_FALSE(copy.commit(why, vey::WholeFileCopy::Placing::New, &taken));
        EXPECT_TRUE(taken);
        EXPECT_EQ(why, QStringLiteral("'%1' was taken while the copy was written: it %2").arg(path, c.what));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                  QStringList{QStringLiteral("saved.CDF")});
        EXPECT_FALSE(QFileInfo::exists(dir.path(QStringLiteral("elsewhere"))));
    }
}
