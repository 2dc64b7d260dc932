#include "app/ProgramLock.h"
#include "appcore/RegistryAccess.h"
#include "datasets/SpoolLock.h"
#include "support/TestFolders.h"

#include <QDir>
#include <QLockFile>
#include <gtest/gtest.h>

// A copy of the program running for the same user holds its lock in the user's runtime folder,
// its Spool in its own program folder and its settings in the user's: every test has all of these
// in a folder of its own, so the copy, another test or another test run never stops it.
TEST(TestFoldersTest, LocksSpoolAndSettingsLieInTheTestsOwnFolder)
{
    const QString own = testsupport::testFolder() + QLatin1Char('/');
    ASSERT_NE(own, QStringLiteral("/"));
    for (const QString &path : {app::ProgramLockFile(), datasets::SpoolLockFile(), app::userSettingsFile(),
                                app::machineSettingsFile(), QDir::tempPath()})
        EXPECT_TRUE(path.startsWith(own)) << path.toStdString();

    QLockFile programLock(app::ProgramLockFile());
    EXPECT_TRUE(programLock.tryLock(0));
}
