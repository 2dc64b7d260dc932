// The Output through the real date dialog: the window asks with the parameter dialog, the user
// answers it with the mouse and keyboard, and the CSV is written for the date given.
#include "MainWindowFixture.h"

#include "appcore/TextHelpers.h"
#include "controls/frmGetParams.h"
#include "controls/ControlSupport.h"
#include "controls/DTPicker.h"
#include "controls/WindowHelpers.h"
#include "workspace/frmMain.h"

#include <QCalendarWidget>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

using workspace::frmMain;

namespace {

class frmMainOutputDialogTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        window = std::make_unique<frmMain>();
        dialogs->queueAnswer(herdDataset(QStringLiteral("Herd.QDF")));
        window->cmdLoad_Click();
        ASSERT_TRUE(window->isDataLoaded()) << messages->prompts().join('\n').toStdString();
    }
    void TearDown() override
    {
        window.reset();
        MainWindowFixture::TearDown();
    }

    // Clicks Output; `answer` works the date dialog once it is on screen. The Output lets the event
    // loop run before the dialog opens, so the dialog is waited for rather than assumed.
    void output(std::function<void(controls::frmGetParams &)> answer)
    {
        auto *poll = new QTimer(window.get());
        auto tries = std::make_shared<int>(0);
        QObject::connect(poll, &QTimer::timeout, [poll, answer, tries] {
            auto *dialog = qobject_cast<controls::frmGetParams *>(QApplication::activeModalWidget());
            if (!dialog && ++*tries < 200)
                return;
            poll->stop();
            poll->deleteLater();
            if (!dialog) {
                ADD_FAILURE() << "the date dialog did not open";
                return;
            }
            answer(*dialog);
        });
        poll->start(10);
        window->cmdOutput_Click();
    }

    // For an Output after another: the herd loaded again if the last one closed it, and the CSV
    // gone, so each Output writes its own; the save dialog is answered with its name.
    QString nextOutputFile()
    {
        if (!window->isDataLoaded()) {
            dialogs->queueAnswer(herdDataset(QStringLiteral("Herd.QDF")));
            window->cmdLoad_Click();
        }
        const QString csv = inputs.path(QStringLiteral("Rates.CSV"));
        QFile::remove(csv);
        dialogs->queueAnswer(csv);
        return csv;
    }
    // The first line of the CSV, or what the program said when there is none.
    QByteArray firstLine(const QString &csv) const
    {
        QFile file(csv);
        if (!file.open(QIODevice::ReadOnly))
            return "no file: " + messages->prompts().join('\n').toUtf8();
        return file.readLine();
    }

    std::unique_ptr<frmMain> window;
};

} // namespace

TEST_F(frmMainOutputDialogTest, ProceedWritesTheCsvForTheChosenDate)
{
    const QString csv = inputs.path(QStringLiteral("Rates.CSV"));
    dialogs->queueAnswer(csv);
    QString caption, label;
    QDate shown;
    int textWidth = 0, room = 0;
    output([&](controls::frmGetParams &d) {
        caption = d.windowTitle();
        label = d.lblParamOne->text();
        shown = d.dtpParamOne->date();
        // The whole date shows beside the drop-down arrow, in the box's own font.
        QLineEdit *edit = d.dtpParamOne->findChild<QLineEdit *>();
        textWidth = edit->fontMetrics().horizontalAdvance(QStringLiteral("30/03/2024"));
        room = edit->contentsRect().width() - edit->textMargins().left() - edit->textMargins().right() - 4;
        d.dtpParamOne->setFocus();
        d.dtpParamOne->setDate(QDate(2023, 12, 31));
        QTest::mouseClick(d.cmdCommit, Qt::LeftButton);
    });
    EXPECT_EQ(caption, QStringLiteral("Select Rates Export Date"));
    EXPECT_EQ(label, QStringLiteral("Export Date"));
    EXPECT_EQ(shown, QDate(2024, 3, 30)); // the data date of the loaded herd: its latest event
    EXPECT_LE(textWidth, room);
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << messages->prompts().join('\n').toStdString();
    EXPECT_TRUE(file.readLine().startsWith("Quarter Dates:,31/12/2023,"));
    EXPECT_FALSE(window->isDataLoaded());
}

TEST_F(frmMainOutputDialogTest, EscapeKeepsTheDatasetAndAsksForNoFile)
{
    const std::size_t requestsBefore = dialogs->requests().size();
    output([](controls::frmGetParams &d) {
        d.dtpParamOne->setFocus();
        QTest::keyClick(d.dtpParamOne, Qt::Key_Escape);
    });
    EXPECT_TRUE(window->isDataLoaded());
    EXPECT_TRUE(window->cmdOutput()->isEnabled());
    EXPECT_EQ(dialogs->requests().size(), requestsBefore);
}

// Where no help file is installed, F1 and the Help button of the date dialog say so, and the
// dialog stays open until it is answered.
TEST_F(frmMainOutputDialogTest, HelpWithoutAHelpFileSaysNoneIsInstalled)
{
    const QString helpFile = programFolder.path(QStringLiteral("Zarvo.chm"));
    app::SetAppHelpFile(helpFile); // as the start-up sets it
    messages->clear();
    bool openAfterHelp = false;
    output([&](controls::frmGetParams &d) {
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        d.dtpParamOne->setFocus();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        QTest::mouseClick(d.cmdHelp, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return messages->shown().size() >= 2; }, 1000));
        openAfterHelp = d.isVisible();
        d.dtpParamOne->setFocus();
        QTest::keyClick(d.dtpParamOne, Qt::Key_Escape);
    });
    const QString noHelp = controls::NoHelpInstalledText(helpFile);
    EXPECT_EQ(messages->prompts(), (QStringList{noHelp, noHelp}));
    EXPECT_TRUE(openAfterHelp);
    EXPECT_TRUE(window->isDataLoaded());
    app::SetAppHelpFile({});
}

// The Export Date typed as a farmer types it, each key as the keyboard sends it, then Enter (on to
// Proceed) and Enter (Proceed): the Output is written for the date typed.
TEST_F(frmMainOutputDialogTest, ADateTypedAsWrittenIsTheOutputsDate)
{
    struct Case { const char *typed; const char *quarter; };
    const Case cases[] = {
        {"31/12/2023", "Quarter Dates:,31/12/2023,"},
        {"1/3/2024", "Quarter Dates:,01/03/2024,"},
        {"01/03/2024", "Quarter Dates:,01/03/2024,"},
        {"15/4/2023", "Quarter Dates:,15/04/2023,"},
        {"31122023", "Quarter Dates:,31/12/2023,"},
        {"15/4/23", "Quarter Dates:,15/04/2023,"},
        {"311223", "Quarter Dates:,31/12/2023,"},
    };
    for (const Case &c : cases) {
        const QString csv = nextOutputFile();
        output([&](controls::frmGetParams &d) {
            d.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
            EXPECT_EQ(QApplication::focusWidget(), d.dtpParamOne) << c.typed;
            QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.typed));
            EXPECT_EQ(QApplication::focusWidget(), d.dtpParamOne) << c.typed;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == d.cmdCommit; }, 500)) << c.typed;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        const QByteArray line = firstLine(csv);
        EXPECT_TRUE(line.startsWith(c.quarter)) << c.typed << " wrote " << line.toStdString();
    }
}

// F4 and Alt+Down open the date's calendar and change nothing (Escape closes it, the dialog stays);
// Right moves one part, so the year typed after Right, Right is the year.
TEST_F(frmMainOutputDialogTest, CalendarKeysChangeNothingAndRightMovesOnePart)
{
    const QString csv = inputs.path(QStringLiteral("Rates.CSV"));
    dialogs->queueAnswer(csv);
    bool calendarOpened = true;
    output([&](controls::frmGetParams &d) {
        auto activate = [&d] {
            QTest::qWait(20); // a closed popup's activation arrives late offscreen
            d.activateWindow();
            QApplication::setActiveWindow(&d);
            return QTest::qWaitForWindowActive(&d);
        };
        ASSERT_TRUE(activate());
        for (const auto &[key, mods] : {std::pair{Qt::Key_F4, Qt::KeyboardModifiers(Qt::NoModifier)},
                                        std::pair{Qt::Key_Down, Qt::KeyboardModifiers(Qt::AltModifier)}}) {
            QTest::keyClick(QApplication::focusWidget(), key, mods);
            calendarOpened = calendarOpened && QTest::qWaitFor([&] { return d.dtpParamOne->calendarWidget()->isVisible(); }, 500);
            EXPECT_EQ(d.dtpParamOne->date(), QDate(2024, 3, 30));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !d.dtpParamOne->calendarWidget()->isVisible(); }, 500));
            EXPECT_TRUE(d.isVisible());
            ASSERT_TRUE(activate());
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2023"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == d.cmdCommit; }, 500));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    EXPECT_TRUE(calendarOpened);
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << messages->prompts().join('\n').toStdString();
    EXPECT_TRUE(file.readLine().startsWith("Quarter Dates:,30/03/2023,"));
}

// Alt+P presses Proceed while the focus is still in the date: a two-digit year is the year as
// read, and a year half typed keeps the dialog open, the focus in the date, until it is finished.
TEST_F(frmMainOutputDialogTest, ProceedByItsKeyTakesTheYearAsTyped)
{
    struct Case { const char *typed; const char *rest; const char *quarter; };
    const Case cases[] = {
        {"15/4/23", "", "Quarter Dates:,15/04/2023,"},
        {"15/4/202", "3", "Quarter Dates:,15/04/2023,"},
        {"15/4/2", "023", "Quarter Dates:,15/04/2023,"},
    };
    for (const Case &c : cases) {
        const QString csv = nextOutputFile();
        output([&](controls::frmGetParams &d) {
            d.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
            QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.typed));
            if (*c.rest) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
                QTest::qWait(200); // a button pressed by its key acts after a short press
                EXPECT_TRUE(d.isVisible()) << c.typed;
                EXPECT_EQ(QApplication::focusWidget(), d.dtpParamOne) << c.typed;
                QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.rest));
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
        });
        const QByteArray line = firstLine(csv);
        EXPECT_TRUE(line.startsWith(c.quarter)) << c.typed << " wrote " << line.toStdString();
    }
}

// An Export Date with a day or month that no date has, or a part left empty by Backspace or
// Delete, beeps on Enter, Enter and writes no Output: the dialog stays, the date as typed, and
// Escape then leaves the herd loaded.
TEST_F(frmMainOutputDialogTest, ADayOrMonthThatNoDateHasWritesNoOutput)
{
    struct Case { std::vector<Qt::Key> before; const char *typed; const char *shown; };
    const Case cases[] = {
        {{}, "31.13.2023", "31/13/2023"},
        {{}, "32.12.2023", "32/12/2023"},
        {{}, "00.03.2024", "00/03/2024"},
        {{Qt::Key_End, Qt::Key_Backspace}, "", "30/03/202"},
        {{Qt::Key_Delete}, "", "/03/2024"},
    };
    int beeps = 0;
    controls::setBeepHook([&beeps] { ++beeps; });
    for (const Case &c : cases) {
        const QString csv = nextOutputFile();
        bool refused = false;
        QString shown;
        output([&](controls::frmGetParams &d) {
            d.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
            for (Qt::Key key : c.before)
                QTest::keyClick(QApplication::focusWidget(), key);
            QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.typed));
            beeps = 0;
            for (int i = 0; i < 2; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                QTest::qWait(20); // the Tab that Enter sends arrives late
            }
            refused = d.isVisible() && QApplication::focusWidget() == d.dtpParamOne && beeps > 0;
            shown = d.dtpParamOne->text();
            if (d.isVisible())
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        EXPECT_TRUE(refused) << c.shown;
        EXPECT_EQ(shown.toStdString(), c.shown);
        EXPECT_FALSE(QFile::exists(csv)) << c.shown << " wrote " << firstLine(csv).toStdString();
    }
    controls::setBeepHook({});
}

