#include "support/TestSupport.h"

#include "veyshared/FileAndPath.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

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

// The remembered folders are saved whole, through a copy that takes the file's place once
// complete: a copy of the program that has the file open reads what stood before in full, never a
// file emptied to be written again, and no copy is left beside it.
TEST(FileAndPathTest, RememberedFoldersAreSavedWholeInTheFilesPlace)
{
    testsupport::ScratchDir scratch;
    qputenv("JVR_PROGRAM_FOLDER", scratch.path().toUtf8());
    QDir().mkpath(scratch.path(QStringLiteral("in")));
    QDir().mkpath(scratch.path(QStringLiteral("out")));
    const QString file = scratch.path(QStringLiteral("ExportLocations.ini"));
    const struct {
        const char *name;
        QByteArray before; // null: no file yet
    } cases[] = {
        {"no file yet", QByteArray()},
        {"a file of remembered folders", "[ExportLocations]\nMastitisCSVMerge=" + scratch.path(QStringLiteral("in")).toUtf8() + "\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file);
        QFile earlier(file);
        if (!c.before.isNull()) {
            ASSERT_TRUE(earlier.open(QIODevice::ReadWrite));
            ASSERT_EQ(earlier.write(c.before), c.before.size());
            ASSERT_TRUE(earlier.flush());
        }
        vey::FileAndPath fp;
        fp.WriteDataExportLocation(QStringLiteral("MastitisCSV"), scratch.path(QStringLiteral("out")));
        EXPECT_EQ(fp.GetDataExportLocation(QStringLiteral("MastitisCSV"), false), scratch.path(QStringLiteral("out")));
        if (!c.before.isNull()) {
            EXPECT_EQ(fp.GetDataExportLocation(QStringLiteral("MastitisCSVMerge"), false), scratch.path(QStringLiteral("in")));
            ASSERT_TRUE(earlier.seek(0));
            EXPECT_EQ(earlier.readAll(), c.before) << "what stood before was written over in place";
        }
        EXPECT_EQ(QDir(scratch.path()).entryList({QStringLiteral("ExportLocations.ini?*")}, QDir::Files | QDir::Hidden),
                  QStringList());
    }
    qunsetenv("JVR_PROGRAM_FOLDER");
}

} // namespace
