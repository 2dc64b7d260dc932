#include "DaoTestSupport.h"

#include "dao/ControlLock.h"
#include "support/TestSupport.h"

#include <QFile>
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
