#include "appcore/LockFiles.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <gtest/gtest.h>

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

} // namespace
