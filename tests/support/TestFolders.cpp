/*
 * Gives each test a temporary folder tree and points the environment's folder variables into it,
 * so that what one test writes does not reach the next. A listener makes the tree before the
 * test's fixture is built and deletes it after the fixture is gone. The listener and testFolder()
 * share one static holder.
 */
#include "support/TestFolders.h"

#include "dao/DataTemplate.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace testsupport {
namespace {

std::unique_ptr<QTemporaryDir> &currentFolder()
{
    static std::unique_ptr<QTemporaryDir> folder;
    return folder;
}

// With permissions given, mkdir makes a single level and fails if it exists; otherwise mkpath also
// makes parents and accepts an existing folder. A failure is recorded but the path is still
// returned.
QString madeFolder(const QString &path, QFile::Permissions permissions = {})
{
    const bool made = permissions ? QDir().mkdir(path, permissions) : QDir().mkpath(path);
    EXPECT_TRUE(made) << "cannot create " << path.toStdString();
    return path;
}

void setFolder(const char *variable, const QString &path) { qputenv(variable, QFile::encodeName(path)); }

class OwnFolders : public ::testing::EmptyTestEventListener {
public:
    // The temporary folder of the environment, read before the first test points it elsewhere.
    OwnFolders() : m_outerTemp(QDir::tempPath()), m_builtTemplate(builtDataTemplate()) {}

    void OnTestStart(const ::testing::TestInfo &) override
    {
        // Uses the temporary path saved at construction, because TMPDIR still names the previous
        // test's deleted folder.
        auto folder = std::make_unique<QTemporaryDir>(m_outerTemp + QStringLiteral("/jvr-test-XXXXXX"));
        EXPECT_TRUE(folder->isValid()) << "cannot create a folder for the test in " << m_outerTemp.toStdString();
        const QString root = folder->path();
        currentFolder() = std::move(folder);

        // Qt uses a runtime folder only when no one else may enter it.
        setFolder("XDG_RUNTIME_DIR", madeFolder(root + QStringLiteral("/runtime"),
                                                QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        setFolder("TMPDIR", madeFolder(root + QStringLiteral("/tmp")));
        setFolder("XDG_CONFIG_HOME", madeFolder(root + QStringLiteral("/config")));
        setFolder("XDG_CONFIG_DIRS", madeFolder(root + QStringLiteral("/machine-config")));
        setFolder("XDG_DATA_HOME", madeFolder(root + QStringLiteral("/data")));
        // Values inherited from the shell would otherwise reach the test; a SettingsSandbox sets
        // its own afterwards.
        qunsetenv("JVR_SETTINGS_DIR");
        qunsetenv("JVR_MACHINE_SETTINGS_DIR");

        const QString program = madeFolder(root + QStringLiteral("/program"));
        if (QFileInfo::exists(m_builtTemplate))
            QFile::copy(m_builtTemplate, program + QLatin1Char('/') + QString::fromLatin1(dao::kDataTemplateFileName));
        setFolder("JVR_PROGRAM_FOLDER", program);
    }

    void OnTestEnd(const ::testing::TestInfo &) override { currentFolder().reset(); }

private:
    QString m_outerTemp;
    QString m_builtTemplate;
};

} // namespace

// Call once, before the tests run; googletest takes ownership of the listener.
void giveEachTestItsOwnFolders()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new OwnFolders);
}

// Empty outside a running test.
QString testFolder() { return currentFolder() ? currentFolder()->path() : QString(); }

} // namespace testsupport
