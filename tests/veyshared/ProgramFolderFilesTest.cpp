// A file at a fixed name in the program folder, read as one of the program's own: what is no plain
// file, a link another account could have put there, or a file past its bound is passed
// over as a missing one is, told once per run, never waited on or read; so is, where what steers the
// program is read, a file another account made or may write.
#include "support/TestSupport.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramFolderFiles.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(ProgramFolderFilesTest, WhatIsNoFileOfTheProgramsIsPassedOverAndToldOnce)
{
    enum class Put { Nothing, Sound, Pipe, Folder, Sparse, OwnLink, OthersLink, OthersFile, WritableByAll };
    const struct {
        const char *name;
        Put put;
        unsigned folderMode;
        QString says; // after "The file '<path>' in the program folder is passed over, as if it were missing: "
    } cases[] = {
        {"nothing", Put::Nothing, 0755, {}},
        {"a sound file", Put::Sound, 0755, {}},
        {"a pipe", Put::Pipe, 01777, QStringLiteral("it is a pipe, not a plain file")},
        {"a folder", Put::Folder, 0755, QStringLiteral("it is a folder, not a plain file")},
        {"40 GB, sparse", Put::Sparse, 01777,
         QStringLiteral("it is 42949672960 bytes, more than any file of the program's holds (64 MiB at most)")},
        {"this account's link to a sound file", Put::OwnLink, 0755, {}},
        {"this account's link in a folder every account may write", Put::OwnLink, 01777,
         QStringLiteral("it is a link that stands in a folder other accounts may write (mode 1777), where any of them "
                        "could have put it, and the program follows no such link")},
        {"another account's link in a folder every account may write", Put::OthersLink, 0777,
         QStringLiteral("it is a link that belongs to another account, '%1', and the program follows no such link")
             .arg(dao::AccountName(65534))},
        {"another account's file", Put::OthersFile, 01777,
         QStringLiteral("it belongs to another account, '%1', and the program takes there only a file of this account's "
                        "or root's")
             .arg(dao::AccountName(65534))},
        {"this account's file every account may write",
         Put::WritableByAll, 0755,
         QStringLiteral("it belongs to '%1' but other accounts may write it (mode 0666), and the program takes there "
                        "only a file no other account may write")
             .arg(dao::AccountName(::geteuid()))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.put == Put::OthersLink || c.put == Put::OthersFile) && ::geteuid() != 0)
            continue; // only root can give a link to another account
        const testsupport::ScratchDir folder; // each its own: what is refused is told once per run and file
        qputenv("JVR_PROGRAM_FOLDER", folder.path().toUtf8());
        auto messages = std::make_shared<vey::ScriptedMessageService>();
        vey::setMessageService(messages);
        const QString file = folder.path(QStringLiteral("SemenList.vey"));
        const QByteArray name = QFile::encodeName(file);
        const QByteArray sound = "JOHN,1,FH1,PED1\r\n";
        if (c.put == Put::Sound || c.put == Put::Sparse || c.put == Put::OthersFile || c.put == Put::WritableByAll)
            folder.write(QStringLiteral("SemenList.vey"), sound);
        if (c.put == Put::Sparse)
            ASSERT_EQ(::truncate(name.constData(), qint64(40) << 30), 0);
        if (c.put == Put::Pipe)
            ASSERT_EQ(::mkfifo(name.constData(), 0666), 0);
        if (c.put == Put::Folder)
            ASSERT_TRUE(QDir().mkpath(file));
        if (c.put == Put::OwnLink || c.put == Put::OthersLink)
            ASSERT_TRUE(QFile::link(folder.write(QStringLiteral("list.txt"), sound), file));
        if (c.put == Put::OthersLink || c.put == Put::OthersFile)
            ASSERT_EQ(::lchown(name.constData(), 65534, 65534), 0);
        if (c.put == Put::WritableByAll)
            ASSERT_EQ(::chmod(name.constData(), 0666), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), c.folderMode), 0);

        const bool read = c.says.isEmpty() && c.put != Put::Nothing;
        for (int run = 0; run < 2; ++run) {
            const std::optional<QByteArray> bytes =
                vey::ReadProgramFolderFile(QStringLiteral("SemenList.vey"), vey::kLargestBullList);
            EXPECT_EQ(bytes.has_value(), read);
            if (read)
                EXPECT_EQ(*bytes, sound);
        }
        if (c.says.isEmpty()) {
            EXPECT_EQ(messages->prompts(), QStringList());
        } else {
            EXPECT_EQ(messages->prompts(),
                      QStringList{QStringLiteral("The file '%1' in the program folder is passed over, as if it were "
                                                 "missing: %2.")
                                      .arg(file, c.says)});
        }
        ::chmod(QFile::encodeName(folder.path()).constData(), 0755);
        qunsetenv("JVR_PROGRAM_FOLDER");
    }
    vey::setMessageService(std::make_shared<vey::ScriptedMessageService>());
}

} // namespace
