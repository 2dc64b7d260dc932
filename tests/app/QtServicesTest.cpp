/*
 * Checks the Qt side of file dialogs and message boxes. Two tests call the static text conversions
 * directly; the third opens a real message box, clicks one of its buttons and compares the
 * returned answer and the text shown.
 */
#include "support/ScriptedProgramFixture.h"
#include "support/WidgetApplication.h"

#include "app/QtFileDialogService.h"
#include "app/QtMessageService.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

class QtServicesTest : public ScriptedProgramTest {};

TEST(QtFileDialogServiceTest, FilterPairsBecomeNameFilters)
{
    // The pattern list takes the place of the label's own bracketed text, with spaces for
    // semicolons; a label without brackets, such as All, gains them.
    EXPECT_EQ(app::QtFileDialogService::nameFilters(QStringLiteral("JVR Files (JVR*.EXE/.DAT)|JVR*.EXE;*.DAT;*.QDZ;*.QDF|All|*.*")),
              (QStringList{QStringLiteral("JVR Files (JVR*.EXE *.DAT *.QDZ *.QDF)"), QStringLiteral("All (*.*)")}));
    EXPECT_TRUE(app::QtFileDialogService::nameFilters(QString()).isEmpty());
}

TEST(QtMessageServiceTest, BreakMarkersBecomeLineBreaks)
{
    EXPECT_EQ(app::QtMessageService::displayText(QStringLiteral("one[BREAK]two[BREAK][BREAK]three")),
              QStringLiteral("one\ntwo\n\nthree"));
}

TEST_F(QtServicesTest, MessageBoxAnswersWithTheButtonClicked)
{
    ensureApplication();
    struct Case {
        long style;
        QMessageBox::StandardButton click;
        long answer;
    } cases[] = {
        {vey::mb::YesNo + vey::mb::Question, QMessageBox::No, vey::mb::AnsNo},
        {69, QMessageBox::Retry, vey::mb::AnsRetry},
        {vey::mb::OKOnly, QMessageBox::Ok, vey::mb::AnsOK},
        {vey::mb::YesNoCancel, QMessageBox::Cancel, vey::mb::AnsCancel},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.style);
        QString shownText;
        // show() does not return until the box is answered, so the click is queued first and runs
        // inside the box's own event loop.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shownText = box->text();
            box->button(c.click)->click();
        });
        app::QtMessageService service;
        EXPECT_EQ(service.show(QStringLiteral("a[BREAK]b"), c.style, QStringLiteral("Title"), nullptr), c.answer);
        EXPECT_EQ(shownText, QStringLiteral("a\nb"));
    }
}

} // namespace
