#include "DaoTestSupport.h"

#include "dao/ControlLock.h"
#include "support/TestSupport.h"

#include <QFile>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Answers in a child process whether it could take the lock (1) or was refused (0).
int tryInChild(const QString &dataset)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(dao::ControlLock::tryAcquire(dataset, "Child") ? 1 : 0);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ControlLock, SecondHolderIsRefusedInThisAndAnotherProcess)
{
    testsupport::ScratchDir dir;
    const QString dataset = dir.write("Live.CDF", "");
    {
        dao::ControlLock lock(dataset, "Livestock File Import");
        EXPECT_TRUE(lock.isHeld());
        QString heldBy;
        EXPECT_EQ(dao::ControlLock::tryAcquire(dataset, "Add Group Feeds", &heldBy), nullptr);
        EXPECT_EQ(heldBy, "Livestock File Import");
        EXPECT_EQ(dao::ControlLock::holder(dataset), "Livestock File Import");
        EXPECT_EQ(errorNumberOf([&] { dao::ControlLock second(dataset, "Calc Season Nos"); }), dao::err::TableLocked);
        EXPECT_EQ(tryInChild(dataset), 0);
    }
    // Released with the scope, also for the other process; the lock file goes with it.
    EXPECT_EQ(dao::ControlLock::holder(dataset), "");
    EXPECT_FALSE(QFile::exists(dao::ControlLock::lockFilePath(dataset)));
    EXPECT_EQ(tryInChild(dataset), 1);
    auto again = dao::ControlLock::tryAcquire(dataset, "Grazing Policy NR");
    ASSERT_NE(again, nullptr);
    again->release();
    EXPECT_FALSE(again->isHeld());
}

TEST(ControlLock, ADeadHolderLeavesTheLockFree)
{
    testsupport::ScratchDir dir;
    const QString dataset = dir.write("Live.CDF", "");
    const pid_t pid = fork();
    if (pid == 0) {
        auto lock = dao::ControlLock::tryAcquire(dataset, "Child");
        _exit(lock ? 0 : 1); // ends without releasing
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(dao::ControlLock::tryAcquire(dataset, "Parent"), nullptr);
}

} // namespace

namespace {

// What another account may put where the lock file of a dataset in a folder every account may
// write goes: a link to one of its files or to a pipe, a pipe, a second name of one of its files, a
// file of its own every account may write (only root can stand that in: the tests run as root). The
// lock is refused (never taken through it, never waited on) with an error that names the lock
// file and says what stands there, and the file stays as it was; a lock file made anew is this
// account's alone.
TEST(ControlLock, ALockFileThatIsNoPlainFileOfItsOwnIsNeverUsed)
{
    enum class Put { Nothing, LinkToAFile, LinkToAPipe, APipe, ASecondName, ItsOwnFile };
    const struct {
        const char *name;
        Put put;
        int answer;       // 1: taken, 2: refused with an error
        const char *says; // the error's reason, after the lock file's name
    } cases[] = {
        {"nothing there", Put::Nothing, 1, ""},
        {"a link to a file", Put::LinkToAFile, 2, "it is a link, and the program follows none there"},
        {"a link to a pipe", Put::LinkToAPipe, 2, "it is a link, and the program follows none there"},
        {"a pipe", Put::APipe, 2, "it is a pipe, not a plain file"},
        {"a second name of a file", Put::ASecondName, 2, "it is another file's second name"},
        {"a file of its own every account may write", Put::ItsOwnFile, 2,
         "it is a file of another account, 'nobody', and the program locks only a file of this account's"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.put == Put::ItsOwnFile && ::geteuid() != 0)
            continue;
        testsupport::ScratchDir dir;
        const QString dataset = dir.write("Live.CDF", "");
        const QString lock = dao::ControlLock::lockFilePath(dataset);
        const QString others = dir.write("others.txt", "another account's file\n");
        const QString pipe = dir.path("pipe");
        ASSERT_EQ(::mkfifo(QFile::encodeName(c.put == Put::APipe ? lock : pipe).constData(), 0666), 0);
        if (c.put == Put::LinkToAFile)
            ASSERT_TRUE(QFile::link(others, lock));
        if (c.put == Put::LinkToAPipe)
            ASSERT_TRUE(QFile::link(pipe, lock));
        if (c.put == Put::ASecondName)
            ASSERT_EQ(::link(QFile::encodeName(others).constData(), QFile::encodeName(lock).constData()), 0);
        if (c.put == Put::ItsOwnFile) {
            dir.write("Live.ctl", "");
            ASSERT_EQ(::chown(QFile::encodeName(lock).constData(), 65534, 65534), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(lock).constData(), 0666), 0);
        }
        int said[2];
        ASSERT_EQ(::pipe(said), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            ::alarm(10); // a wait for good ends here
            try {
                const auto held = dao::ControlLock::tryAcquire(dataset, "Import");
                struct stat made {};
                _exit(held && ::stat(QFile::encodeName(lock).constData(), &made) == 0 && (made.st_mode & 0777) == 0600 ? 1 : 0);
            } catch (const vb::VbError &e) {
                const QByteArray description = e.description().toUtf8();
                if (::write(said[1], description.constData(), static_cast<size_t>(description.size())) < 0)
                    _exit(3);
                _exit(2);
            }
        }
        ::close(said[1]);
        int status = 0;
        waitpid(pid, &status, 0);
        QByteArray description(4096, '\0');
        const ssize_t got = ::read(said[0], description.data(), static_cast<size_t>(description.size()));
        description.truncate(got > 0 ? got : 0);
        ::close(said[0]);
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.answer);
        if (c.answer == 2)
            EXPECT_EQ(QString::fromUtf8(description),
                      QStringLiteral("Cannot create the lock file '%1' (%2).").arg(lock, QLatin1String(c.says)));
        QFile kept(others);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("another account's file\n"));
        if (c.put == Put::ItsOwnFile)
            EXPECT_EQ(testsupport::fileBytes(lock), QByteArray());
    }
}

} // namespace
