#include "appcore/LockFiles.h"
#include "support/AnotherAccount.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Outcome = app::LockAttempt::Outcome;

// A lock file that holds no holder is taken over; one this account may not open (another account's,
// stood in by the open probe: the tests run as root, who may open any file) is left where it is,
// however old, and said to be another account's with the system's reason. Anything that is no
// plain file under the lock's name (a pipe, which would keep an open for reading waiting for good;
// a link, to a pipe or to a lock file) is refused at once, saying what it is, and stays.
TEST(LockFilesTest, OnlyALockReadWithoutAHolderIsTakenOver)
{
    enum class Kind { File, Pipe, LinkToPipe, LinkToLockFile };
    const struct {
        const char *name;
        Kind kind;
        QByteArray content;
        const char *openError; // nullptr: the file opens
        Outcome outcome;
        const char *why;
    } cases[] = {
        {"empty", Kind::File, "", nullptr, Outcome::Taken, ""},
        {"garbled", Kind::File, "\x01\x02not a holder\xff", nullptr, Outcome::Taken, ""},
        {"empty, not to be opened", Kind::File, "", "Permission denied", Outcome::HeldByOtherAccount, "Permission denied"},
        {"a pipe", Kind::Pipe, "", nullptr, Outcome::Damaged, "it is a pipe, not a plain file"},
        {"a link to a pipe", Kind::LinkToPipe, "", nullptr, Outcome::Damaged, "it is a link, and the program follows none there"},
        {"a link to an old empty lock file", Kind::LinkToLockFile, "", nullptr, Outcome::Damaged,
         "it is a link, and the program follows none there"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScratchDir dir;
        const QString path = dir.path(QStringLiteral("Spool.lock"));
        const QString pipe = dir.path(QStringLiteral("pipe"));
        const QString file = c.kind == Kind::File ? path : dir.path(QStringLiteral("elsewhere.lock"));
        if (c.kind == Kind::Pipe || c.kind == Kind::LinkToPipe)
            ASSERT_EQ(::mkfifo(QFile::encodeName(c.kind == Kind::Pipe ? path : pipe).constData(), 0666), 0);
        if (c.kind == Kind::LinkToPipe)
            ASSERT_TRUE(QFile::link(pipe, path));
        if (c.kind == Kind::File || c.kind == Kind::LinkToLockFile) {
            QFile made(file);
            ASSERT_TRUE(made.open(QIODevice::WriteOnly));
            made.write(c.content);
            made.flush(); // before the time is set back: a later flush would set it again
            // Long past the moment a copy takes to write its holder.
            made.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
        }
        if (c.kind == Kind::LinkToLockFile)
            ASSERT_TRUE(QFile::link(file, path));
        // In a process of its own, which a wait for good would leave to its alarm.
        const QByteArray answer = testsupport::runAsThisAccount([&] {
            ::alarm(10);
            QStringList asked;
            const auto previous = app::setLockFileOpenProbe([&](const QString &probed) {
                asked << probed;
                return c.openError ? QString::fromLatin1(c.openError) : QString();
            });
            app::LockAttempt attempt = app::TryLockFile(path);
            app::setLockFileOpenProbe(previous);
            const bool locked = attempt.lock && attempt.lock->isLocked();
            return QByteArray::number(static_cast<int>(attempt.outcome)) + '\n' + attempt.why.toUtf8() + '\n' +
                   (locked ? "locked" : "") + '\n' + asked.join(QLatin1Char(',')).toUtf8();
        });
        const QList<QByteArray> said = answer.split('\n');
        ASSERT_EQ(said.size(), 4) << answer.constData();
        EXPECT_EQ(said[0].toInt(), static_cast<int>(c.outcome)) << answer.constData();
        EXPECT_EQ(said[1], QByteArray(c.why));
        EXPECT_EQ(said[2] == "locked", c.outcome == Outcome::Taken);
        if (c.outcome == Outcome::Taken)
            continue;
        if (c.openError)
            EXPECT_EQ(said[3], path.toUtf8());
        // What stands there stays as it was.
        const QFileInfo kept(path);
        EXPECT_EQ(kept.isSymLink(), c.kind == Kind::LinkToPipe || c.kind == Kind::LinkToLockFile);
        if (c.kind == Kind::File || c.kind == Kind::LinkToLockFile) {
            QFile content(file);
            ASSERT_TRUE(content.open(QIODevice::ReadOnly)) << "the other account's lock stays";
            EXPECT_EQ(content.readAll(), c.content);
        }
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
