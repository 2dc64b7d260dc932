// The shared pieces the program's logs rest on: plural nouns, log folders, CR LF text in code page 1252.
#include "support/TestSupport.h"

#include "veyshared/AnsiTextFile.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

class LogFilesTest : public ::testing::Test {
protected:
    void SetUp() override { qputenv("JVR_PROGRAM_FOLDER", scratch.path().toUtf8()); }
    void TearDown() override { qunsetenv("JVR_PROGRAM_FOLDER"); }

    testsupport::ScratchDir scratch;
    vey::ScopedProgramObjects program;
};

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

TEST_F(LogFilesTest, DoPluralFitsTheNounToTheCount)
{
    const struct {
        double count;
        const char *noun;
        bool nounOnly;
        const char *expected;
    } cases[] = {
        {1, "Event", true, "Event"},       {2, "Event", true, "Events"},     {0, "Action", true, "Actions"},
        {1.5, "line", true, "lines"},      {250, "line", true, "lines"},     {3, "Entry", true, "Entries"},
        {3, "Day", true, "Days"},          {2, "Batch", true, "Batches"},    {2, "Box", true, "Boxes"},
        {2, "ITEM", true, "ITEMS"},        {2, "live cow", true, "live cows"}, {2, "Lamb", true, "Lambs"},
        {2, "", true, ""},                 {2, "Event", false, "2 Events"},  {1, "Record", false, "1 Record"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(program->pf->DoPlural(c.count, QString::fromUtf8(c.noun), c.nounOnly), QString::fromUtf8(c.expected))
            << c.count << " " << c.noun;
}

TEST_F(LogFilesTest, CheckBackupDirMakesNamedAndFullFolders)
{
    const vey::FileAndPath &fp = *program->fp;
    EXPECT_TRUE(fp.checkBackupDir(QStringLiteral("Spool")));
    EXPECT_TRUE(QFileInfo(scratch.path(QStringLiteral("Spool"))).isDir());
    EXPECT_TRUE(fp.checkBackupDir(scratch.path(QStringLiteral("Import/Payroll"))));
    EXPECT_TRUE(QFileInfo(scratch.path(QStringLiteral("Import/Payroll"))).isDir());
    EXPECT_TRUE(fp.checkBackupDir(scratch.path(QStringLiteral("Import/Payroll")))); // already there

    scratch.write(QStringLiteral("Taken"), "a file where the folder should be");
    EXPECT_FALSE(fp.checkBackupDir(scratch.path(QStringLiteral("Taken"))));
    EXPECT_FALSE(fp.checkBackupDir(QStringLiteral("  ")));
}

TEST_F(LogFilesTest, AnsiTextFileWritesCodePage1252WithCrLf)
{
    const QString path = scratch.write(QStringLiteral("old.LOG"), "an older and longer content to be replaced");
    {
        vey::AnsiTextFile file(path);
        file.writeLine(QStringLiteral("Caf\u00e9 \u20ac5"));
        file.writeLine();
        file.writeLine(QStringLiteral("\u6f22 \U0001F404 end"));
        file.close();
    }
    EXPECT_EQ(contentOf(path), QByteArray("Caf\xe9 \x80" "5\r\n\r\n? ? end\r\n"));
}

TEST_F(LogFilesTest, AnsiTextFileThatCannotBeCreatedIsError75)
{
    QDir().mkpath(scratch.path(QStringLiteral("folder.LOG")));
    EXPECT_EQ(testsupport::errorNumberOf([&] { vey::AnsiTextFile file(scratch.path(QStringLiteral("folder.LOG"))); }),
              75);
    EXPECT_EQ(testsupport::errorNumberOf([&] { vey::AnsiTextFile file(scratch.path(QStringLiteral("none/a.LOG"))); }),
              75);
}

} // namespace
