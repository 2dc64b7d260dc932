#include "support/TestSupport.h"

#include "veyshared/FileAndPath.h"

#include <QDir>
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

} // namespace
