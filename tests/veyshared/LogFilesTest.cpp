// The shared pieces the program's logs rest on: plural nouns, log folders, CR LF text in code page 1252.
#include "support/OutsideFiles.h"
#include "support/TestSupport.h"

#include "veyshared/AnsiTextFile.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"
#include "vb/VbError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Checks log-related helpers by writing real files in a scratch folder and reading back the bytes,
// the folders made or the error raised. The fixture names that folder as the program folder
// through an environment variable, so a bare name such as "Spool" lands in it. Members are built
// before SetUp runs, so the variable is not yet set by the fixture while the program objects are
// constructed. Those objects are declared after the folder and are therefore destroyed before it.
class LogFilesTest : public ::testing::Test {
protected:
    void SetUp() override { qputenv("JVR_PROGRAM_FOLDER", scratch.path().toUtf8()); }
    // The variable belongs to the whole process, so it is cleared here to keep a later test from
    // inheriting this test's folder.
    void TearDown() override { qunsetenv("JVR_PROGRAM_FOLDER"); }

    testsupport::ScratchDir scratch;
    vey::ScopedProgramObjects program;
};

// Reads without text mode, so CR LF pairs reach the comparison as they stand on disk. A failed
// open is recorded with EXPECT because ASSERT cannot be used in a function that returns a value.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

TEST_F(LogFilesTest, DoPluralFitsTheNounToTheCount)
{
    // A count of exactly 1 keeps the singular; 0 and 1.5 take the plural. "Entry" becomes
    // "Entries" but "Day", with a vowel before the y, becomes "Days", and an all-capitals noun
    // gets a capital S. With nounOnly false the count goes in front, as in "2 Events".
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
    // Neither "Import" nor "Payroll" exists yet, so the missing parent has to be made as well.
    EXPECT_TRUE(fp.checkBackupDir(scratch.path(QStringLiteral("Import/Payroll"))));
    EXPECT_TRUE(QFileInfo(scratch.path(QStringLiteral("Import/Payroll"))).isDir());
    EXPECT_TRUE(fp.checkBackupDir(scratch.path(QStringLiteral("Import/Payroll")))); // already there

    scratch.write(QStringLiteral("Taken"), "a file where the folder should be");
    EXPECT_FALSE(fp.checkBackupDir(scratch.path(QStringLiteral("Taken"))));
    EXPECT_FALSE(fp.checkBackupDir(QStringLiteral("  ")));
}

TEST_F(LogFilesTest, AnsiTextFileWritesCodePage1252WithCrLf)
{
    // The old content is 42 bytes and the new text 20, so a file that was not truncated on opening
    // would show 22 leftover bytes.
    const QString path = scratch.write(QStringLiteral("old.LOG"), "an older and longer content to be replaced");
    {
        vey::AnsiTextFile file(path);
        file.writeLine(QStringLiteral("Caf\u00e9 \u20ac5"));
        file.writeLine();
        // The second character is a surrogate pair in a QString, yet it must give one "?" rather
        // than two.
        file.writeLine(QStringLiteral("\u6f22 \U0001F404 end"));
        file.close();
    }
    // The literal is split after \x80 because a hex escape would otherwise take in the digit 5
    // that follows.
    EXPECT_EQ(contentOf(path), QByteArray("Caf\xe9 \x80" "5\r\n\r\n? ? end\r\n"));
}

TEST_F(LogFilesTest, AnsiTextFileThatCannotBeCreatedIsError75)
{
    QDir().mkpath(scratch.path(QStringLiteral("folder.LOG")));
    EXPECT_EQ(testsupport::errorNumberOf([&] { vey::AnsiTextFile file(scratch.path(QStringLiteral("folder.LOG"))); }),
              75);
    // The parent folder "none" is missing: the file class does not create it, and raises the same
    // error as for a folder standing at the file's name.
    EXPECT_EQ(testsupport::errorNumberOf([&] { vey::AnsiTextFile file(scratch.path(QStringLiteral("none/a.LOG"))); }),
              75);
}

// The program's own files in its folder are written through no link another account may have put
// in their place or on their way: the log, the remembered folders and the error logs are refused
// (the error names the file and says why) or left unwritten, and what the link leads to stays as
// it was, byte for byte and mode for mode.
TEST_F(LogFilesTest, TheProgramsOwnFilesAreWrittenThroughNoLink)
{
    vey::ProgramObjects &p = *program;
    // Turns an outcome into text that can be compared: number, space and description for a
    // VbError, or an empty string when nothing was thrown.
    const auto errorOf = [](const std::function<void()> &write) {
        try {
            write();
        } catch (const vb::VbError &error) {
            return QString::number(error.number()) + QLatin1Char(' ') + error.description();
        }
        return QString();
    };
    // Checks the folder before opening the log, so a linked folder ends in error 76 while a linked
    // file in a real folder gets as far as error 75.
    const auto errorLog = [&] {
        const QString folder = scratch.path(QStringLiteral("ERROR"));
        if (!p.fp->checkBackupDir(folder))
            throw vb::VbError(76, QStringLiteral("test"), QStringLiteral("Path not found: ") + folder);
        vey::AnsiTextFile log(folder + QStringLiteral("/JVRImportError.LOG"));
        log.writeLine(QStringLiteral("Rejected Lines:"));
    };
    const auto linked = [this](const QString &name) {
        return QStringLiteral("'%1' is a link, and the program follows none there")
            .arg(scratch.path(name));
    };
    // In the error 75 texts the first path is the file being written and the bracketed one is the
    // link, so they differ when "Logs" itself is the link.
    const struct {
        const char *name;
        QString link;
        bool toFolder;
        std::function<void()> write;
        QString error; // empty: none raised
    } cases[] = {
        {"an error log", QStringLiteral("ERROR/JVRImportError.LOG"), false, errorLog,
         QStringLiteral("75 Path/File access error: %1 (%2)")
             .arg(scratch.path(QStringLiteral("ERROR/JVRImportError.LOG")), linked(QStringLiteral("ERROR/JVRImportError.LOG")))},
        {"the folder of the error logs", QStringLiteral("ERROR"), true, errorLog,
         QStringLiteral("76 Path not found: ") + scratch.path(QStringLiteral("ERROR"))},
        {"the program's log", QStringLiteral("Logs/Program.log"), false,
         [&p] { p.pf->WriteLogFile(1, QStringLiteral("Start")); },
         QStringLiteral("75 Path/File access error: %1 (%2)")
             .arg(scratch.path(QStringLiteral("Logs/Program.log")), linked(QStringLiteral("Logs/Program.log")))},
        {"the folder of the program's log", QStringLiteral("Logs"), true,
         [&p] { p.pf->WriteLogFile(1, QStringLiteral("Start")); },
         QStringLiteral("75 Path/File access error: %1 (%2)")
             .arg(scratch.path(QStringLiteral("Logs/Program.log")), linked(QStringLiteral("Logs")))},
        {"the remembered folders", QStringLiteral("ExportLocations.ini"), false,
         [&p, this] { p.fp->WriteDataExportLocation(QStringLiteral("MastitisCSV"), scratch.path()); }, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::OutsideFiles outside;
        // An earlier case can leave a real folder where this one needs a link, as with "ERROR",
        // and QFile::link fails on a name already taken.
        QDir(scratch.path(QStringLiteral("ERROR"))).removeRecursively();
        QDir(scratch.path(QStringLiteral("Logs"))).removeRecursively();
        // Makes just the folder that holds the link: "ERROR" for the log inside it, the scratch
        // folder itself when "ERROR" is the link.
        QDir().mkpath(QFileInfo(scratch.path(c.link)).path());
        ASSERT_TRUE(QFile::link(c.toFolder ? outside.folder : outside.file, scratch.path(c.link)));

        EXPECT_EQ(errorOf(c.write), c.error);
        outside.expectUnchanged();
        // The link must still be there, which shows that the write did not replace it with a file
        // of its own.
        EXPECT_TRUE(QFileInfo(scratch.path(c.link)).isSymLink());
        // Removes the link itself, not its target, so the name is free for the next case.
        QFile::remove(scratch.path(c.link));
    }
}

} // namespace
