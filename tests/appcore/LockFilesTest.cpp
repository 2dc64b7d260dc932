#include "appcore/LockFiles.h"
#include "support/AnotherAccount.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using Outcome = app::LockAttempt::Outcome;

// A lock file that holds no holder is taken over; one this account may not open (another account's,
// stood in by the open probe: the tests run as root, who may open any file) is left where it is,
// however old, and said to be another account's with the system's reason.
TEST(LockFilesTest, OnlyALockReadWithoutAHolderIsTakenOver)
{
    const struct {
        const char *name;
        QByteArray content;
        const char *openError; // nullptr: the file opens
        Outcome outcome;
    } cases[] = {
        {"empty", "", nullptr, Outcome::Taken},
        {"garbled", "\x01\x02not a holder\xff", nullptr, Outcome::Taken},
        {"empty, not to be opened", "", "Permission denied", Outcome::HeldByOtherAccount},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScratchDir dir;
        const QString path = dir.path(QStringLiteral("Spool.lock"));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
            file.flush(); // before the time is set back: a later flush would set it again
            // Long past the moment a copy takes to write its holder.
            file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
        }
        QStringList asked;
        const auto previous = app::setLockFileOpenProbe([&](const QString &file) {
            asked << file;
            return c.openError ? QString::fromLatin1(c.openError) : QString();
        });
        app::LockAttempt attempt = app::TryLockFile(path);
        app::setLockFileOpenProbe(previous);

        EXPECT_EQ(attempt.outcome, c.outcome);
        if (c.outcome == Outcome::Taken) {
            ASSERT_NE(attempt.lock, nullptr);
            EXPECT_TRUE(attempt.lock->isLocked());
            continue;
        }
        EXPECT_EQ(attempt.lock, nullptr);
        EXPECT_EQ(attempt.why, QString::fromLatin1(c.openError));
        EXPECT_EQ(asked, QStringList{path});
        QFile kept(path);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << "the other account's lock stays";
        EXPECT_EQ(kept.readAll(), c.content);
    }
}

// A lock file of another account's copy (readable, not writable by this one) whose holder has
// stopped is removed where its folder allows, and the lock taken; where the folder does not (the
// sticky bit of a shared folder, or one that may not be changed), the attempt says the holder has
// stopped and why the file stays. A holder that runs, here or on another computer, keeps its lock
// (the computer named).
TEST(LockFilesTest, ALockLeftByAStoppedCopyOfAnotherAccountIsRemovedWhereItsFolderAllows)
{
    const qint64 stopped = testsupport::stoppedProcessId();
    const struct {
        const char *name;
        qint64 holder;
        const char *computer;   // empty: this one
        unsigned folderMode;    // as another user (the tests run as root), else as this account
        unsigned ownFolderMode; // as this account
        Outcome outcome;
    } cases[] = {
        {"stopped, in a shared folder", stopped, "", 0777, 0777, Outcome::Taken},
        {"stopped, in a folder that keeps others' files", stopped, "", 01777, 0555, Outcome::LeftByStoppedCopy},
        {"running", ::getpid(), "", 0777, 0777, Outcome::HeldByOther},
        {"on another computer", stopped, "milking-parlour-pc", 0777, 0777, Outcome::HeldByOther},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScratchDir dir;
        const QString folder = dir.path(QStringLiteral("shared"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/Spool.lock");
        testsupport::writeLeftLockFile(path, c.holder, QString::fromLatin1(c.computer));
        testsupport::openFolderToAnotherAccount(folder, testsupport::anotherAccountIsAnotherUser() ? c.folderMode
                                                                                                  : c.ownFolderMode);
        const QByteArray answer = testsupport::runAsAnotherAccount([&path] {
            const app::LockAttempt attempt = app::TryLockFile(path);
            return QByteArray::number(static_cast<int>(attempt.outcome)) + '\n' + attempt.why.toUtf8() + '\n' +
                   attempt.holderComputer.toUtf8();
        });
        testsupport::openFolderToAnotherAccount(folder, 0777); // for the scratch folder's removal
        const QList<QByteArray> said = answer.split('\n');
        ASSERT_EQ(said.size(), 3) << answer.constData();
        EXPECT_EQ(said[0].toInt(), static_cast<int>(c.outcome)) << answer.constData();
        EXPECT_EQ(said[1].isEmpty(), c.outcome != Outcome::LeftByStoppedCopy) << answer.constData();
        EXPECT_EQ(said[2], QByteArray(c.computer));
        // A lock taken was released as the other account's attempt ended; any other stays as it was.
        EXPECT_EQ(QFileInfo::exists(path), c.outcome != Outcome::Taken);
        if (c.outcome != Outcome::Taken) {
            QLockFile left(path);
            qint64 pid = 0;
            QString host, application;
            ASSERT_TRUE(left.getLockInfo(&pid, &host, &application));
            EXPECT_EQ(pid, c.holder);
        }
    }
}

} // namespace
