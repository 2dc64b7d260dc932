/*
 * Exercises the small text and window helpers: replacing text, turning null into empty text,
 * colouring a label, opening the help, sending keys and freezing redraw. Except for the
 * replacement table, the tests run on a fixture derived from ScriptedProgramTest, whose message
 * record shows what the user would have seen. Tests that make widgets call ensureApplication
 * first. The help opener stays installed between calls, so the fixture replaces it after each
 * test.
 */
#include "support/ScriptedProgramFixture.h"
#include "support/WidgetApplication.h"

#include "appcore/TextHelpers.h"
#include "controls/WindowHelpers.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

namespace {

class WindowTextHelpersTest : public ScriptedProgramTest {
protected:
    ~WindowTextHelpersTest() override
    {
        // An opener set by a test can capture that test's locals by reference. Replacing it here
        // keeps a later help call from running a callable whose locals are gone.
        controls::SetHelpOpener([](const QString &, std::int32_t) { return false; });
    }
};

TEST(ReplaceTextTest, ReplacesEveryOccurrence)
{
    // compare 0 matches exact case and 1 ignores it: "<App.PATH>" finds "<app.path>" only with 1.
    // An empty find text leaves the text as it was, and an empty replacement deletes each match.
    struct Case {
        const char *text, *find, *replacement;
        int compare;
        const char *expected;
    } cases[] = {
        {"a-b-c", "-", "/", 0, "a/b/c"},
        {"<app.path>\\x", "<App.PATH>", "/opt", 1, "/opt\\x"},
        {"<app.path>\\x", "<App.PATH>", "/opt", 0, "<app.path>\\x"},
        {"B,D,S", ",", "", 0, "BDS"},
        {"", "-", "/", 0, ""},
        {"abc", "", "/", 0, "abc"},
        {"--", "-", "+", 0, "++"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(app::ReplaceText(QString::fromLatin1(c.text), QString::fromLatin1(c.find),
                                   QString::fromLatin1(c.replacement), c.compare),
                  QString::fromLatin1(c.expected));
    }
}

TEST_F(WindowTextHelpersTest, NoNullTextGivesEmptyForNull)
{
    // QString compares a null and an empty string as equal, so this asks for no characters, not
    // for a null QString.
    EXPECT_EQ(app::NoNullText(vb::Variant::null()), QString());
    EXPECT_EQ(app::NoNullText(vb::Variant(QStringLiteral("Y"))), QStringLiteral("Y"));
}

TEST_F(WindowTextHelpersTest, ParamLabelIsRedForErrorsBlueOtherwiseAndShown)
{
    ensureApplication();
    for (const bool isError : {true, false}) {
        QLabel label;
        // Hidden on purpose, so that the last check proves SetParamLabel itself shows the label.
        label.setVisible(false);
        controls::SetParamLabel(&label, isError, QStringLiteral("Export Date"));
        EXPECT_EQ(label.palette().color(QPalette::WindowText), isError ? QColor(255, 0, 0) : QColor(0, 0, 255));
        EXPECT_EQ(label.text(), QStringLiteral("Export Date"));
        EXPECT_FALSE(label.isHidden());
    }
}

TEST_F(WindowTextHelpersTest, HelpPageThatCannotBeOpenedIsReported)
{
    testsupport::ScratchDir scratch;
    const QString helpFile = scratch.path() + QStringLiteral("/Zarvo.chm");
    QFile installed(helpFile);
    // An empty file is enough: it only has to exist, so that the failure is reported as "could not
    // be opened" and not as "was not found".
    ASSERT_TRUE(installed.open(QIODevice::WriteOnly));
    installed.close();
    std::int32_t askedPage = 0;
    app::SetAppHelpFile(helpFile);
    controls::SetHelpOpener([&](const QString &, std::int32_t page) { askedPage = page; return false; });
    EXPECT_EQ(controls::ShowHelpPage(nullptr, 1200), 0);
    EXPECT_EQ(askedPage, 1200);
    ASSERT_EQ(messages->shown().size(), 1u);
    // The viewer gets the file alone, so it failed to open the file, not to find a page in it.
    EXPECT_EQ(messages->shown()[0].prompt, QStringLiteral("Sorry - the help file '%1' could not be opened: no program "
                                                          "on this computer opened it. The program's guide is "
                                                          "docs/user-guide.md, in the folder of its sources.")
                                               .arg(QDir::toNativeSeparators(helpFile)));
    EXPECT_EQ(messages->shown()[0].buttons, 48);
    EXPECT_EQ(messages->shown()[0].title, QStringLiteral("JVR to PLQ Converter"));

    // No help file at all: the message says that none is installed, and where it was looked for.
    QFile::remove(helpFile);
    EXPECT_EQ(controls::ShowHelpPage(nullptr, 1200), 0);
    ASSERT_EQ(messages->shown().size(), 2u);
    EXPECT_EQ(messages->shown()[1].prompt, QStringLiteral("Sorry - no help is installed with this program: the help "
                                                          "file '%1' was not found. The program's guide is "
                                                          "docs/user-guide.md, in the folder of its sources.")
                                               .arg(QDir::toNativeSeparators(helpFile)));

    // The file is still gone here, yet the call succeeds: the result follows the opener's answer,
    // and the missing file only decides which message a failure gets.
    controls::SetHelpOpener([](const QString &, std::int32_t) { return true; });
    EXPECT_NE(controls::ShowHelpPage(nullptr, 5), 0);
    EXPECT_EQ(messages->shown().size(), 2u);
}

TEST_F(WindowTextHelpersTest, LocalFolderNeedsNoNetworkHelp)
{
    testsupport::ScratchDir scratch;
    EXPECT_FALSE(app::IsOnNetworkDrive(scratch.path()));
}

TEST_F(WindowTextHelpersTest, KeysReachTheFocusedWidget)
{
    ensureApplication();
    QLineEdit edit;
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    QApplication::processEvents();
    // Focus depends on the platform's window activation, so without it the test is skipped, not
    // failed.
    if (QApplication::focusWidget() != &edit)
        GTEST_SKIP() << "the platform gives no focus";
    // "ab" is typed, {HOME} moves the cursor to the start and "c" goes in before them, giving
    // "cab". No events are processed afterwards, so the keys must have arrived when the call
    // returns.
    controls::SendKeysTo(QStringLiteral("ab{HOME}c"), true);
    EXPECT_EQ(edit.text(), QStringLiteral("cab"));
}

TEST_F(WindowTextHelpersTest, RedrawLockIsKeptOnOneWindow)
{
    ensureApplication();
    QWidget first, second;
    controls::LockWindowRedraw(&first);
    EXPECT_FALSE(first.updatesEnabled());
    EXPECT_NE(program->g->g_lngLockedWindow, 0);
    // One lock exists at a time: locking the second window must release the first, or the first
    // would stay frozen. A null window releases the lock and sets the stored handle back to 0.
    controls::LockWindowRedraw(&second);
    EXPECT_TRUE(first.updatesEnabled());
    EXPECT_FALSE(second.updatesEnabled());
    controls::LockWindowRedraw(nullptr);
    EXPECT_TRUE(second.updatesEnabled());
    EXPECT_EQ(program->g->g_lngLockedWindow, 0);
}

} // namespace
