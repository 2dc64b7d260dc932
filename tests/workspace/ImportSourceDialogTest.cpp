// The import-source question driven by the keyboard, as a user answers it.
#include "MainWindowFixture.h"

#include "controls/frmGetParams.h"
#include "workspace/frmMain.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

class ImportSourceKeys : public MainWindowFixture {
protected:
    void TearDown() override
    {
        workspace::frmMain::setSourceDialogRunner({});
        MainWindowFixture::TearDown();
    }
};

void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), key, mods);
    QTest::qWait(20); // the keys a handler sends arrive after it
}

// Down to the second source, then Enter: the focus goes on to Proceed, and a second Enter takes
// the source chosen; with the list open as with it closed.
TEST_F(ImportSourceKeys, DownThenEnterTwiceTakesTheSecondSource)
{
    for (const bool listOpen : {false, true}) {
        SCOPED_TRACE(listOpen);
        workspace::frmMain window;
        QWidget *focusAfterFirstEnter = nullptr;
        QWidget *abandon = nullptr;
        workspace::frmMain::setSourceDialogRunner([&](controls::frmGetParams &dialog) {
            abandon = dialog.cmdAbandon;
            QTimer::singleShot(0, &dialog, [&] {
                QTest::qWait(20);
                ASSERT_EQ(QApplication::focusWidget(), dialog.cboParamOne);
                if (listOpen) {
                    dialog.cboParamOne->showPopup();
                    QTest::qWait(20);
                    ASSERT_TRUE(dialog.cboParamOne->view()->isVisible());
                }
                press(Qt::Key_Down);
                press(Qt::Key_Return);
                focusAfterFirstEnter = QApplication::focusWidget();
                press(Qt::Key_Return);
                if (!QTest::qWaitFor([&] { return !dialog.isVisible(); }, 1000)) {
                    ADD_FAILURE() << "the dialog is still open";
                    dialog.done(QDialog::Rejected);
                }
            });
            dialog.exec();
        });
        window.cmdOptions_Click();
        EXPECT_NE(focusAfterFirstEnter, abandon);
        EXPECT_EQ(window.importFileType(), 1001);
        EXPECT_EQ(window.cmdLoad()->text(), QStringLiteral("Load Veyro"));
    }
}

} // namespace
