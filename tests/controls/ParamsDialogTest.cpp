/*
 * Drives a modal question dialog with simulated keys and clicks and checks its layout, its
 * refusals and the answers it leaves in the globals g_vntParamOne to g_vntParamFour. A test fills
 * a GetParamsSetUp and hands it to frmGetParamsSetUpParams, then either looks at the widgets
 * directly or lets runDialog act inside the modal loop. The globals outlive a dialog, so a marker
 * or Empty is put in g_vntParamOne beforehand to show up an answer that was not written. Focus
 * changes and some clicks arrive through the event queue, hence the short waits before checks.
 */
#include "GuiTestSupport.h"

#include "controls/DTPicker.h"
#include "controls/frmGetParams.h"
#include "controls/veyCombo.h"
#include "dao/Recordset.h"
#include "vb/DateFunctions.h"
#include "veyshared/Clock.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <functional>

using namespace controls;

namespace {

// The Output command's question for the export end date.
GetParamsSetUp exportDateSetUp(const vb::Date &today)
{
    GetParamsSetUp a;
    a.strFormCaption = QStringLiteral("Select Rates Export Date");
    a.strParamOneIn = QStringLiteral("Export Date");
    // The default travels as text and the dialog reads it back into a date, so tests that leave
    // the date alone also check that the day survives this round trip.
    a.strParamOneDefaultIn = vb::Variant(today).toString();
    // 1 captions the commit button "&Proceed" and 0 captions it "&Commit"; the caption's letter is
    // also what makes Alt+P work in the tests below.
    a.lngCommit0Proceed1 = 1;
    // "D" puts the date picker in the place of the text box.
    a.strParamOneBoxTypeIn = QStringLiteral("D");
    return a;
}

// Runs the dialog modally; `act` drives it once it is on screen.
vb::Variant runDialog(const GetParamsSetUp &a, std::function<void(frmGetParams &)> act)
{
    frmGetParams dialog;
    dialog.frmGetParamsSetUpParams(a);
    // A zero timer fires once exec() below runs the event loop, which is how `act` gets to work
    // while this function is blocked. The lambda holds references to this frame's variables; they
    // stay valid because exec() returns only after the dialog has closed. The wait inside gives
    // the dialog time to appear and take the focus.
    QTimer::singleShot(0, &dialog, [&] {
        QTest::qWait(20);
        act(dialog);
        // A dialog that its keys or clicks failed to close is a failure, not a hang.
        if (!QTest::qWaitFor([&] { return !dialog.isVisible(); }, 1000)) {
            ADD_FAILURE() << "the dialog is still open";
            // Without this exec() would not return and the whole test run would stop here.
            dialog.done(QDialog::Rejected);
        }
    });
    dialog.exec();
    // The answer comes from the global, not from exec()'s result, so a dialog that writes nothing
    // hands back whatever the caller had put there before.
    return g_vntParamOne;
}

// Fixes the working date at 15 March 2024 and marks the first answer, so that default dates and
// unwritten answers can be told apart from real ones.
class ParamsDialog : public GuiTest {
protected:
    void SetUp() override
    {
        // The base must run first: it makes the program objects that vey::program() gives access
        // to below.
        GuiTest::SetUp();
        // A date's serial is its count of days from 30 December 1899, so 15 March 2024 is 45366.
        // The expected serials in the tests are worked out in the same way.
        today = vb::Date{static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(2024, 3, 15)))};
        vey::program().g->g_dtmToday = today;
        // Neither a Date nor Empty, so it cannot pass for the answer of a committed or of an
        // abandoned dialog.
        g_vntParamOne = QStringLiteral("left over");
    }
    vb::Date today;
};

} // namespace

TEST_F(ParamsDialog, OutputDateDialogLayout)
{
    frmGetParams dialog;
    dialog.frmGetParamsSetUpParams(exportDateSetUp(today));
    // Child widgets count as visible only once their window is shown, so the isVisible() checks
    // need this call; show() does not block as exec() would.
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select Rates Export Date"));
    EXPECT_EQ(dialog.lblParamOne->text(), QStringLiteral("Export Date"));
    EXPECT_EQ(twTop(dialog.lblParamOne), 300);
    EXPECT_EQ(twLeft(dialog.lblParamOne), 120);
    EXPECT_TRUE(dialog.dtpParamOne->isVisible());
    // The picker sits 60 twips higher than its label at 300.
    EXPECT_EQ(twTop(dialog.dtpParamOne), 240);
    EXPECT_EQ(twLeft(dialog.dtpParamOne), 1680);
    EXPECT_EQ(twWidth(dialog.dtpParamOne), 1335);
    EXPECT_EQ(dialog.dtpParamOne->date(), QDate(2024, 3, 15));
    // A box type of "D" leaves the text box hidden, and with no second or third parameter given
    // their rows stay hidden too.
    EXPECT_FALSE(dialog.txtParamOne->isVisible());
    EXPECT_FALSE(dialog.txtParamTwo->isVisible());
    EXPECT_FALSE(dialog.lblParamTwo->isVisible());
    EXPECT_FALSE(dialog.chkParamThree->isVisible());
    EXPECT_EQ(dialog.cmdCommit->text(), QStringLiteral("&Proceed"));
    EXPECT_EQ(dialog.cmdAbandon->text(), QStringLiteral("&Abandon"));
    EXPECT_EQ(dialog.cmdHelp->text(), QStringLiteral("F1  Help"));
    struct Place { QWidget *w; int left, top, width, height; };
    // Positions are compared in twips. 1583 and 3008 are not multiples of 15, so a whole-pixel
    // position times 15 could not give them; the tw functions have to return the exact twips.
    for (const Place &p : {Place{dialog.cmdCommit, 180, 1830, 1275, 315}, Place{dialog.cmdAbandon, 1583, 1830, 1275, 315},
                           Place{dialog.cmdHelp, 3008, 1830, 1275, 315}}) {
        EXPECT_EQ(twLeft(p.w), p.left) << p.w->objectName().toStdString();
        EXPECT_EQ(twTop(p.w), p.top) << p.w->objectName().toStdString();
        EXPECT_EQ(twWidth(p.w), p.width) << p.w->objectName().toStdString();
        EXPECT_EQ(twHeight(p.w), p.height) << p.w->objectName().toStdString();
    }
    // At 15 twips to the pixel, 4440 / 15 = 296 and 2265 / 15 = 151.
    EXPECT_EQ(dialog.size(), QSize(296, 151)); // 4440 x 2265 twips
}

TEST_F(ParamsDialog, ProceedGivesTheChosenDate)
{
    const vb::Variant result = runDialog(exportDateSetUp(today), [](frmGetParams &d) {
        d.dtpParamOne->setFocus();
        d.dtpParamOne->setDate(QDate(2024, 1, 31));
        QTest::mouseClick(d.cmdCommit, Qt::LeftButton);
    });
    // An assertion rather than an expectation, so the test stops here instead of reading a date
    // out of the "left over" text.
    ASSERT_EQ(result.type(), vb::VarType::Date);
    // 31 January 2024 is 44 days before the default of 45366, so the serial wanted is 45322.
    EXPECT_EQ(result.toDate().serial, QDate(1899, 12, 30).daysTo(QDate(2024, 1, 31)));
}

TEST_F(ParamsDialog, EnterOnThePickerMovesOnAndAltPProceeds)
{
    const vb::Variant result = runDialog(exportDateSetUp(today), [](frmGetParams &d) {
        d.dtpParamOne->setFocus();
        QTest::keyClick(d.dtpParamOne, Qt::Key_Return);
        // Enter on the picker is turned into a Tab that arrives through the event queue, so the
        // focus has not moved until events have been handled.
        QTest::qWait(20);
        EXPECT_NE(QApplication::focusWidget(), d.dtpParamOne);
        // The key goes to the dialog itself, as the mnemonic has to work wherever the focus is.
        // The date was not touched, so the answer must be the default.
        QTest::keyClick(&d, Qt::Key_P, Qt::AltModifier);
    });
    EXPECT_EQ(result.type(), vb::VarType::Date);
    EXPECT_EQ(result.toDate().serial, today.serial);
}

TEST_F(ParamsDialog, EnterPressesTheFocusedButtonAndMnemonicsStillWork)
{
    // The target is looked up at each call, so the second Enter of a row goes to the control that
    // the first one moved to.
    auto pressEnter = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); };
    // `answered` tells whether the keys should commit, leaving a Date, or abandon, leaving Empty.
    struct Case { const char *keys; std::function<void(frmGetParams &)> act; bool answered; };
    const Case cases[] = {
        {"Enter, Enter", [&](frmGetParams &d) {
             d.dtpParamOne->setFocus();
             pressEnter();
             QTest::qWait(20);
             // The first Enter must only move on to the commit button; if it also pressed it, the
             // dialog would be gone before the second.
             EXPECT_EQ(QApplication::focusWidget(), d.cmdCommit);
             pressEnter();
         }, true},
        {"Enter on Abandon", [&](frmGetParams &d) {
             d.cmdAbandon->setFocus();
             pressEnter();
         }, false},
        {"keypad Enter on Proceed", [](frmGetParams &d) {
             d.cmdCommit->setFocus();
             // The keypad's Enter has its own key code, Key_Enter, so a handler that knows only
             // Key_Return would miss it.
             QTest::keyClick(d.cmdCommit, Qt::Key_Enter, Qt::KeypadModifier);
         }, true},
        {"Space on Proceed", [](frmGetParams &d) {
             d.cmdCommit->setFocus();
             QTest::keyClick(d.cmdCommit, Qt::Key_Space);
         }, true},
        {"Alt+A", [](frmGetParams &d) {
             d.dtpParamOne->setFocus();
             QTest::keyClick(&d, Qt::Key_A, Qt::AltModifier);
         }, false},
        {"Alt+P", [](frmGetParams &d) {
             d.dtpParamOne->setFocus();
             QTest::keyClick(&d, Qt::Key_P, Qt::AltModifier);
         }, true},
    };
    for (const Case &c : cases) {
        // Put back for each row, or the date answered in one row could pass as the answer of the
        // next.
        g_vntParamOne = QStringLiteral("left over");
        const vb::Variant result = runDialog(exportDateSetUp(today), c.act);
        if (c.answered) {
            ASSERT_EQ(result.type(), vb::VarType::Date) << c.keys;
            EXPECT_EQ(result.toDate().serial, today.serial) << c.keys;
        } else {
            // Abandoning has to write Empty; leaving the global alone would keep the marker and
            // fail here.
            EXPECT_TRUE(result.isEmpty()) << c.keys;
        }
    }
}

// An Export Date typed that does not exist writes no Output: Proceed, Alt+P and Enter each beep
// and leave the date as typed in the box, to be mended; the date mended is the one given. A day or
// month that no date has (or a day or month with a digit too many), and a part that Backspace or
// Delete left empty or half, are refused so.
TEST_F(ParamsDialog, AnExportDateThatDoesNotExistIsNotProceeded)
{
    // The keys before the text, the text, what the box shows, then the key (none for
    // Qt::Key_unknown) and text that mend it.
    struct Typed { std::vector<Qt::Key> before; const char *typed; const char *shown; Qt::Key back; const char *mended;
                   QDate wanted; };
    // Dots are typed and slashes shown. In the first row 31.4.2025 shows as 31/04/2025; Left steps
    // back from the year to the month, and "3" replaces it, giving 31 March 2025. Home goes to the
    // day instead. Where `back` is Key_unknown the cursor is already in the damaged part:
    // Backspace leaves the year as 202, and "3" completes it to 2023.
    const Typed dates[] = {
        {{}, "31.4.2025", "31/04/2025", Qt::Key_Left, "3", QDate(2025, 3, 31)},
        {{}, "31.13.2025", "31/13/2025", Qt::Key_Left, "12", QDate(2025, 12, 31)},
        {{}, "32.12.2025", "32/12/2025", Qt::Key_Home, "2", QDate(2025, 12, 2)},
        {{}, "00.04.2026", "00/04/2026", Qt::Key_Home, "30", QDate(2026, 4, 30)},
        {{Qt::Key_End, Qt::Key_Backspace}, "", "15/03/202", Qt::Key_unknown, "3", QDate(2023, 3, 15)},
        {{Qt::Key_Delete}, "", "/03/2024", Qt::Key_unknown, "9", QDate(2024, 3, 9)},
        // A day or month with a digit too many is refused as typed, never read as another date.
        {{}, "311.12.2025", "311/12/2025", Qt::Key_Home, "31", QDate(2025, 12, 31)},
        {{}, "99.12.2025", "99/12/2025", Qt::Key_Home, "9", QDate(2025, 12, 9)},
        {{}, "15.200.2025", "15/200/2025", Qt::Key_Left, "2", QDate(2025, 2, 15)},
    };
    struct Case { const char *keys; std::function<void(frmGetParams &)> proceed; };
    const Case cases[] = {
        {"click on Proceed", [](frmGetParams &d) { QTest::mouseClick(d.cmdCommit, Qt::LeftButton); }},
        {"Alt+P", [](frmGetParams &d) { QTest::keyClick(&d, Qt::Key_P, Qt::AltModifier); }},
        {"Enter, Enter", [](frmGetParams &) {
             // Each Enter goes where the focus is; a dialog closed by the first leaves none.
             for (int i = 0; i < 2; ++i) {
                 if (QWidget *focus = QApplication::focusWidget())
                     QTest::keyClick(focus, Qt::Key_Return);
                 QTest::qWait(20); // the Tab that Enter sends arrives late
             }
         }},
    };
    // Nine dates by three ways to proceed make 27 runs, each with a new dialog.
    for (const Typed &t : dates) {
        for (const Case &c : cases) {
            g_vntParamOne = QStringLiteral("left over");
            const vb::Variant result = runDialog(exportDateSetUp(today), [&](frmGetParams &d) {
                d.dtpParamOne->setFocus();
                for (Qt::Key key : t.before)
                    QTest::keyClick(d.dtpParamOne, key);
                QTest::keyClicks(d.dtpParamOne, QString::fromLatin1(t.typed));
                // Cleared after the typing, so that only a beep caused by the attempt to proceed
                // counts below.
                beeps = 0;
                c.proceed(d);
                // Alt+P clicks late.
                EXPECT_TRUE(QTest::qWaitFor([&] { return beeps > 0; }, 500)) << t.shown << ", " << c.keys;
                EXPECT_TRUE(d.isVisible()) << t.shown << ", " << c.keys;
                // The focus must be back on the picker, since the mending keys carry on from where
                // the typing stopped.
                EXPECT_EQ(QApplication::focusWidget(), d.dtpParamOne) << t.shown << ", " << c.keys;
                EXPECT_EQ(d.dtpParamOne->text().toStdString(), t.shown) << c.keys;
                if (t.back != Qt::Key_unknown)
                    QTest::keyClick(d.dtpParamOne, t.back);
                QTest::keyClicks(d.dtpParamOne, QString::fromLatin1(t.mended));
                // The same way that was refused must now succeed; if it does not, runDialog
                // reports the dialog as still open.
                c.proceed(d);
            });
            ASSERT_EQ(result.type(), vb::VarType::Date) << t.shown << ", " << c.keys;
            // The marker was set before the run and the refused attempt must not commit, so this
            // date can only come from the second attempt.
            EXPECT_EQ(result.toDate().serial, QDate(1899, 12, 30).daysTo(t.wanted)) << t.shown << ", " << c.keys;
        }
    }
}

TEST_F(ParamsDialog, BoxChecksSeeTheTypedTextAndCapitalsFollowTheRange)
{
    // An Empty limit stands for "not given" in the table and is turned into nullopt by `given`
    // below.
    const vb::Variant none;
    struct Case {
        int box;
        const char *use;
        vb::Variant min, max; // Empty: not given
        const char *textFmt;
        const char *typed;
        const char *shown; // the box's text once Tab was pressed
        const char *report; // the *INVALID* label; empty when hidden
        // Whether Tab gets out of the box: a refused text keeps the focus and beeps once, an
        // accepted one lets it go silently.
        bool left;
    };
    const auto i = [](int n) { return vb::Variant(std::int32_t(n)); };
    // The range is checked on the text as typed, before rounding: 10.04 is over 10 though one
    // decimal would make it 10.0, and 0.6 is under 1 though it would round to 1, while 9.96 passes
    // and is then shown as 10.0. Capitals differ by box: a refused "abc" stays as typed in box two
    // but is already "ABC" in box one. Text that is no number is refused without a label.
    const Case cases[] = {
        {2, "T", none, none, ">", "abc", "ABC", "", true},
        {2, "", i(1), i(10), ">", "abc", "abc", "", false},
        {2, "", i(1), i(10), ">", "7", "7", "", true},
        {2, "Q1", i(1), i(10), "", "10.04", "10.04", "Max = 10", false},
        {2, "Q1", i(1), i(10), "", "9.96", "10.0", "", true},
        {2, "Q", i(1), i(10), "", "10.4", "10", "", true}, // a whole-number box two keeps no range
        {1, "Q", i(1), i(10), "", "10.4", "10.4", "Max = 10", false},
        {1, "Q", i(1), i(10), "", "9.6", "10", "", true},
        {1, "Q", i(1), i(10), "", "0.6", "0.6", "Min = 1", false},
        {1, "", i(1), i(10), ">", "abc", "ABC", "", false},
    };
    for (const Case &c : cases) {
        GetParamsSetUp a;
        a.strFormCaption = QStringLiteral("Checks");
        a.strParamOneIn = QStringLiteral("One");
        a.strParamOneBoxTypeIn = QStringLiteral("Text");
        const auto given = [](const vb::Variant &v) { return v.isEmpty() ? std::nullopt : std::optional(v); };
        if (c.box == 1) {
            a.strParamOneFormatIn = QString::fromUtf8(c.use);
            a.vntParamOneMinIn = given(c.min);
            a.vntParamOneMaxIn = given(c.max);
            a.strParamOneTextFmt = QString::fromUtf8(c.textFmt);
        } else {
            // To test box two, box one gets a plain text format and no limits, so that it has no
            // part in the result. Giving vntParamTwoIn brings the second row into use.
            a.strParamOneFormatIn = QStringLiteral("T");
            a.vntParamTwoIn = vb::Variant(QStringLiteral("Two"));
            a.strParamTwoFormatIn = QString::fromUtf8(c.use);
            a.vntParamTwoMinIn = given(c.min);
            a.vntParamTwoMaxIn = given(c.max);
            a.strParamTwoTextFmt = QString::fromUtf8(c.textFmt);
        }
        const std::string name = std::to_string(c.box) + " " + c.use + " " + c.typed;
        // The count runs on across rows of the loop, and each row expects exactly 0 or 1.
        beeps = 0;
        runDialog(a, [&](frmGetParams &d) {
            QLineEdit *box = c.box == 1 ? d.txtParamOne : d.txtParamTwo;
            QLabel *report = c.box == 1 ? d.lblInvalidParamOne : d.lblInvalidParamTwo;
            box->setFocus();
            QTest::keyClicks(box, QString::fromUtf8(c.typed));
            // Leaving the box is what sets off the check and the tidying, so nothing is expected
            // of the text before this key.
            QTest::keyClick(box, Qt::Key_Tab);
            EXPECT_EQ(box->text(), QString::fromUtf8(c.shown)) << name;
            EXPECT_EQ(QApplication::focusWidget() != box, c.left) << name;
            EXPECT_EQ(beeps, c.left ? 0 : 1) << name;
            // isVisibleTo asks whether the label itself is shown within the dialog, apart from the
            // dialog's own state.
            EXPECT_EQ(report->isVisibleTo(&d), *c.report != 0) << name;
            if (*c.report) {
                EXPECT_EQ(report->text(), QString::fromUtf8(c.report)) << name;
            }
            // Abandon must work even while the box holds a refused text; otherwise the rows with
            // `left` false could not close the dialog.
            QTest::mouseClick(d.cmdAbandon, Qt::LeftButton);
        });
    }
}

TEST_F(ParamsDialog, AbandonEscapeAndCloseBoxGiveEmpty)
{
    // The button, Escape pressed in the picker and the window's close box must all end in the same
    // way.
    const std::function<void(frmGetParams &)> ways[] = {
        [](frmGetParams &d) { QTest::mouseClick(d.cmdAbandon, Qt::LeftButton); },
        [](frmGetParams &d) {
            d.dtpParamOne->setFocus();
            QTest::keyClick(d.dtpParamOne, Qt::Key_Escape);
        },
        [](frmGetParams &d) { d.close(); },
    };
    for (const auto &way : ways) {
        g_vntParamOne = QStringLiteral("left over");
        // The dialog asks for no fourth value here, so abandoning it must empty the first answer
        // without touching this one.
        g_vntParamFour = QStringLiteral("kept");
        EXPECT_TRUE(runDialog(exportDateSetUp(today), way).isEmpty());
        EXPECT_EQ(g_vntParamFour.toString(), QStringLiteral("kept"));
    }
}

TEST_F(ParamsDialog, CloseBoxRefusedWhileAbandonIsDisabled)
{
    frmGetParams dialog;
    dialog.frmGetParamsSetUpParams(exportDateSetUp(today));
    dialog.show();
    // Closing the window counts as abandoning, so with that button disabled close() is refused and
    // returns false.
    dialog.cmdAbandon->setEnabled(false);
    EXPECT_FALSE(dialog.close());
    EXPECT_TRUE(dialog.isVisible());
    // A refused close must not write an answer either, so the fixture's marker is still there.
    EXPECT_EQ(g_vntParamOne.toString(), QStringLiteral("left over"));
}

TEST_F(ParamsDialog, DateDefaultRule)
{
    struct Case { QString text; QDate shown; };
    // Text is read day first, so 01/02/2023 is 1 February. A bare number is taken as a day serial:
    // 45000 is 15 March 2023. Empty or unreadable text falls back to the working date set by the
    // fixture.
    const Case cases[] = {
        {QStringLiteral("01/02/2023"), QDate(2023, 2, 1)},
        {QStringLiteral("45000"), QDate(1899, 12, 30).addDays(45000)},
        {QStringLiteral(""), QDate(2024, 3, 15)},
        {QStringLiteral("not a date"), QDate(2024, 3, 15)},
    };
    for (const Case &c : cases) {
        GetParamsSetUp a = exportDateSetUp(today);
        a.strParamOneDefaultIn = c.text;
        frmGetParams dialog;
        // Set-up alone fills the picker, so the dialog need not be shown.
        dialog.frmGetParamsSetUpParams(a);
        EXPECT_EQ(dialog.dtpParamOne->date(), c.shown) << c.text.toStdString();
    }
}

TEST_F(ParamsDialog, TextBoxRangeRefusesAndKeepsTheFocus)
{
    GetParamsSetUp a;
    a.strFormCaption = QStringLiteral("Range");
    a.strParamOneIn = QStringLiteral("Number");
    a.strParamOneBoxTypeIn = QStringLiteral("Text");
    a.strParamOneFormatIn = QStringLiteral("N");
    a.vntParamOneMinIn = vb::Variant(std::int32_t(1));
    a.vntParamOneMaxIn = vb::Variant(std::int32_t(10));
    const vb::Variant result = runDialog(a, [this](frmGetParams &d) {
        d.txtParamOne->setFocus();
        // 11 is over the maximum of 10, so the click on the commit button must be refused, with
        // the focus sent back to this box.
        QTest::keyClicks(d.txtParamOne, QStringLiteral("11"));
        QTest::mouseClick(d.cmdCommit, Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.lblInvalidParamOne->isVisible());
        EXPECT_EQ(d.lblInvalidParamOne->text(), QStringLiteral("Max = 10"));
        EXPECT_EQ(QApplication::focusWidget(), d.txtParamOne);
        EXPECT_EQ(beeps, 1);
        // Any edit hides the label, before the text is checked again: what is left here is "1".
        QTest::keyClick(d.txtParamOne, Qt::Key_Backspace);
        EXPECT_FALSE(d.lblInvalidParamOne->isVisible());
        // This empties the box, so that the "0" typed next stands alone and falls below the
        // minimum of 1.
        QTest::keyClick(d.txtParamOne, Qt::Key_Backspace);
        QTest::keyClicks(d.txtParamOne, QStringLiteral("0"));
        QTest::mouseClick(d.cmdCommit, Qt::LeftButton);
        EXPECT_EQ(d.lblInvalidParamOne->text(), QStringLiteral("Min = 1"));
        QTest::keyClick(d.txtParamOne, Qt::Key_Backspace);
        // The spaces are dropped from the answer, which is "5".
        QTest::keyClicks(d.txtParamOne, QStringLiteral(" 5 "));
        QTest::mouseClick(d.cmdCommit, Qt::LeftButton);
    });
    EXPECT_EQ(result.toString(), QStringLiteral("5"));
}

TEST_F(ParamsDialog, BlankTextBoxAndAllowedBlank)
{
    GetParamsSetUp a;
    a.strFormCaption = QStringLiteral("Name");
    a.strParamOneIn = QStringLiteral("Name");
    a.strParamOneBoxTypeIn = QStringLiteral("Text");
    a.strParamOneFormatIn = QStringLiteral("T");
    // For a "T" box the maximum is a length in characters, not a value.
    a.vntParamOneMaxIn = vb::Variant(std::int32_t(20));
    a.blnAllowBlankParamOne = true;
    const vb::Variant result = runDialog(a, [](frmGetParams &d) { QTest::mouseClick(d.cmdCommit, Qt::LeftButton); });
    // A blank that was committed is an empty string, which sets it apart from the Empty of an
    // abandoned dialog.
    EXPECT_TRUE(result.isString());
    EXPECT_EQ(result.toString(), QString());
}

TEST_F(ParamsDialog, ParameterThreeRowsAndResults)
{
    GetParamsSetUp a;
    a.strFormCaption = QStringLiteral("Three");
    a.strParamOneIn = QStringLiteral("One");
    a.strParamOneBoxTypeIn = QStringLiteral("Text");
    a.strParamOneDefaultIn = QStringLiteral("a");
    a.vntParamTwoIn = vb::Variant(QStringLiteral("Two"));
    a.strParamTwoFormatIn = QStringLiteral("T");
    a.strParamTwoDefaultIn = QStringLiteral("b");
    a.strParamThreeIn = QStringLiteral("Tick|Note");
    // "KT" gives the third parameter both a tick box and a text box; their results go to
    // g_vntParamThree and g_vntParamFour.
    a.strParamThreeBoxTypeIn = QStringLiteral("KT");
    a.strParamThreeDefaultIn = QStringLiteral(" 12 ");
    // This dialog is set up but not run: set-up already places the controls, so the rows can be
    // measured without showing it. The tick box is at 990, the text box below it at 1320.
    frmGetParams probe;
    probe.frmGetParamsSetUpParams(a);
    EXPECT_EQ(twTop(probe.chkParamThree), 990);
    EXPECT_EQ(twTop(probe.lblParamThree), 1380);
    EXPECT_EQ(twTop(probe.txtParamThree), 1320);
    runDialog(a, [](frmGetParams &d) {
        d.chkParamThree->setChecked(true);
        QTest::mouseClick(d.cmdCommit, Qt::LeftButton);
    });
    EXPECT_EQ(g_vntParamOne.toString(), QStringLiteral("a"));
    EXPECT_EQ(g_vntParamTwo.toString(), QStringLiteral("b"));
    EXPECT_EQ(g_vntParamThree.toInt(), 1);
    // The note keeps its outer spaces, unlike the ranged number box, where " 5 " is answered as
    // "5".
    EXPECT_EQ(g_vntParamFour.toString(), QStringLiteral(" 12 "));
}

TEST_F(ParamsDialog, ModeEmcheckAnswers)
{
    GetParamsSetUp a;
    a.strFormCaption = QStringLiteral("Check");
    a.strParamOneIn = QStringLiteral("Sure?");
    a.strParamOneBoxTypeIn = QStringLiteral("K");
    a.strModeIn = QStringLiteral("EMCHECK");
    runDialog(a, [](frmGetParams &d) { QTest::mouseClick(d.cmdCommit, Qt::LeftButton); });
    // In this mode the second answer tells which button was pressed, 6 for the commit button and 7
    // for Abandon, while the first holds the tick box's state, 0 as it was left unticked.
    EXPECT_EQ(g_vntParamTwo.toLong(), 6);
    EXPECT_EQ(g_vntParamOne.toInt(), 0);
    runDialog(a, [](frmGetParams &d) { QTest::mouseClick(d.cmdAbandon, Qt::LeftButton); });
    // The first run left 6 here, so 7 proves that Abandon writes its own code and does not just
    // keep the old value.
    EXPECT_EQ(g_vntParamTwo.toLong(), 7);
    EXPECT_TRUE(g_vntParamOne.isEmpty());
    EXPECT_TRUE(g_vntParamThree.isEmpty());
}

TEST_F(ParamsDialog, CaptionTableAndCommitCaption)
{
    struct Case { const char *caption; const char *label; int helpIn; int topic; const char *title; };
    // With no help topic passed in, the dialog picks one from the caption: the same label gives
    // 100 under "Recording Date" and 38 under "Other". A topic that is passed in wins, as 5 does
    // in the last row. "OLBS1" also changes the title shown.
    const Case cases[] = {
        {"Recording Date", "Enter SYSTEM Password", 0, 100, "Recording Date"},
        {"Other", "Enter SYSTEM Password", 0, 38, "Other"},
        {"Delete Zarvo Dataset", "x", 0, 1093, "Delete Zarvo Dataset"},
        {"OLBS1", "", 0, 17, "Backups"},
        {"Recording Date", "x", 5, 5, "Recording Date"},
    };
    for (const Case &c : cases) {
        GetParamsSetUp a;
        a.strFormCaption = QString::fromUtf8(c.caption);
        a.strParamOneIn = QString::fromUtf8(c.label);
        a.strParamOneBoxTypeIn = QStringLiteral("Text");
        // Every row passes this mode, so the "OLBS1" read back further down must have been set by
        // the dialog from its caption.
        a.strModeIn = QStringLiteral("ZGGD");
        a.lngHelpContextIDIn = c.helpIn;
        a.lngCommit0Proceed1 = 0;
        frmGetParams d;
        d.frmGetParamsSetUpParams(a);
        EXPECT_EQ(d.helpContextId(), c.topic) << c.caption;
        EXPECT_EQ(d.windowTitle(), QString::fromUtf8(c.title)) << c.caption;
        // This caption replaces the button's text as well, although 0 was passed, which gives
        // "&Commit" in the other rows.
        if (QString::fromUtf8(c.caption) == QLatin1String("OLBS1")) {
            EXPECT_EQ(d.mode(), QStringLiteral("OLBS1"));
            EXPECT_EQ(d.cmdCommit->text(), QStringLiteral("&More Detail"));
        } else {
            EXPECT_EQ(d.cmdCommit->text(), QStringLiteral("&Commit"));
        }
    }
}

TEST_F(ParamsDialog, MaxDateOverrideWithCtrlO)
{
    const vb::Variant result = runDialog(exportDateSetUp(today), [](frmGetParams &d) {
        d.dtpParamOne->setFocus();
        QTest::keyClick(d.dtpParamOne, Qt::Key_O, Qt::ControlModifier);
        EXPECT_TRUE(d.isVisible()); // not allowed unless the caller asks for it
        // Opens the shortcut for parameter one after set-up; the same key was ignored just before.
        d.setMaxDateOverrideOne(true);
        // With Shift held as well the keys are a different combination and must do nothing.
        QTest::keyClick(d.dtpParamOne, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(d.isVisible());
        QTest::keyClick(d.dtpParamOne, Qt::Key_O, Qt::ControlModifier);
    });
    // The override is answered as a text in place of a date, so a caller has to look for it before
    // reading the answer as one.
    EXPECT_EQ(result.toString(), QStringLiteral("MAXDATEOVERRIDE"));
}

TEST_F(ParamsDialog, TextMaximumBecomesTheLengthLimitAndZeroMeansNone)
{
    struct Case { int maximum; int lengthOne; int lengthTwo; };
    // 32767 is QLineEdit's own default limit, so a maximum of 0 has to leave it alone. Passing 0
    // on as the limit would let no character in, which typing "abc" below would show.
    const Case cases[] = {{20, 20, 20}, {0, 32767, 32767}};
    for (const Case &c : cases) {
        GetParamsSetUp a;
        a.strFormCaption = QStringLiteral("Names");
        a.strParamOneIn = QStringLiteral("First");
        a.strParamOneBoxTypeIn = QStringLiteral("Text");
        a.strParamOneFormatIn = QStringLiteral("T");
        a.vntParamOneMaxIn = vb::Variant(std::int32_t(c.maximum));
        a.vntParamTwoIn = vb::Variant(QStringLiteral("Second"));
        a.strParamTwoFormatIn = QStringLiteral("T");
        a.vntParamTwoMaxIn = vb::Variant(std::int32_t(c.maximum));
        frmGetParams d;
        d.frmGetParamsSetUpParams(a);
        EXPECT_EQ(d.txtParamOne->maxLength(), c.lengthOne) << c.maximum;
        EXPECT_EQ(d.txtParamTwo->maxLength(), c.lengthTwo) << c.maximum;
        d.txtParamOne->setFocus();
        QTest::keyClicks(d.txtParamOne, QStringLiteral("abc"));
        EXPECT_EQ(d.txtParamOne->text(), QStringLiteral("abc")) << c.maximum;
    }
}

TEST_F(ParamsDialog, ReminderPageCountsCalendarDaysSinceTheLastBackup)
{
    // The working date (15 March) lags the calendar; the count runs to the calendar date.
    vey::setClock(std::make_shared<vey::FixedClock>(QDateTime(QDate(2024, 3, 20), QTime(9, 0))));
    GetParamsSetUp a;
    a.strFormCaption = QStringLiteral("OLB");
    a.strParamOneDefaultIn = QStringLiteral("15/03/2024");
    a.strParamOneBoxTypeIn = QStringLiteral("Text");
    frmGetParams d;
    d.frmGetParamsSetUpParams(a);
    // The clock is shared by the whole program, so the real one goes back as soon as set-up has
    // built the page, before any check and before another test can see the fixed date.
    vey::setClock(std::make_shared<vey::SystemClock>());
    const QString rtf = d.rtfReason->property("TextRTF").toString();
    // From 15 to 20 March is 5 days; counting to the working date of 15 March would give 0. The
    // year passed in with four digits is shown with two.
    EXPECT_TRUE(rtf.contains(QStringLiteral("since 15/03/24 (5 days ago)"))) << rtf.toStdString();
}

TEST_F(ParamsDialog, AltPTidiesTheBoxAsAClickOnProceedDoes)
{
    const vb::Variant none;
    struct Case {
        const char *use;
        vb::Variant min, max;
        const char *typed;
        const char *answer;
    };
    // "Q" rounds to a whole number, so 9.6 becomes 10, still within the range. "Q2" keeps two
    // decimals and groups the thousands, so 1234.5 becomes 1,234.50.
    const Case cases[] = {
        {"Q", vb::Variant(std::int32_t(1)), vb::Variant(std::int32_t(10)), "9.6", "10"},
        {"Q2", none, none, "1234.5", "1,234.50"},
    };
    for (const Case &c : cases) {
        // Each amount is committed by click and by key, and both must give the tidied text rather
        // than the text as typed.
        for (const bool byKey : {false, true}) {
            GetParamsSetUp a;
            a.strFormCaption = QStringLiteral("Amount");
            a.strParamOneIn = QStringLiteral("One");
            a.strParamOneBoxTypeIn = QStringLiteral("Text");
            a.strParamOneFormatIn = QString::fromUtf8(c.use);
            a.vntParamOneMinIn = c.min.isEmpty() ? std::nullopt : std::optional(c.min);
            a.vntParamOneMaxIn = c.max.isEmpty() ? std::nullopt : std::optional(c.max);
            // Cleared for each run, or the equal answer from the click would hide an Alt+P that
            // wrote nothing.
            g_vntParamOne = vb::Variant();
            const vb::Variant result = runDialog(a, [&](frmGetParams &d) {
                d.txtParamOne->setFocus();
                QTest::keyClicks(d.txtParamOne, QString::fromUtf8(c.typed));
                if (byKey)
                    QTest::keyClick(&d, Qt::Key_P, Qt::AltModifier);
                else
                    QTest::mouseClick(d.cmdCommit, Qt::LeftButton);
            });
            EXPECT_EQ(result.toString(), QString::fromUtf8(c.answer)) << c.typed << (byKey ? " Alt+P" : " click");
        }
    }
}

// The import source question, answered from the keyboard: the list opened with F4 or with
// Alt+Down, one row down, Enter to move on to the commit button, Enter to commit.
TEST_F(ParamsDialog, ASourceChosenFromTheListOpenedByKeys)
{
    GetParamsSetUp a;
    a.strFormCaption = QStringLiteral("Import File Data Source");
    a.strParamOneIn = QStringLiteral("Source");
    a.lngCommit0Proceed1 = 0;
    a.strParamOneBoxTypeIn = QStringLiteral("Combo");
    // The list shows one field and answers with another: the user sees the description, the code
    // is what comes back.
    a.strParamOneCodeField = QStringLiteral("Code");
    a.strParamOneDescField = QStringLiteral("Description");
    a.strParamThreeBoxTypeIn = QStringLiteral("K");
    auto sources = std::make_shared<dao::Recordset>(dao::Recordset::inMemory());
    sources->appendField(QStringLiteral("Code"), dao::ColumnKind::Text, 10);
    sources->appendField(QStringLiteral("Description"), dao::ColumnKind::Text, 50);
    const char *const rows[][2] = {{"1001", "Veyro herd file"}, {"1002", "Milk recording extract"},
                                   {"1003", "Registry herd file"}};
    for (const auto &row : rows) {
        sources->addNew();
        sources->setValue(QStringLiteral("Code"), vb::Variant(QString::fromUtf8(row[0])));
        sources->setValue(QStringLiteral("Description"), vb::Variant(QString::fromUtf8(row[1])));
        sources->update();
    }
    // A key's press goes to the focused control and, once the key has opened the list, its
    // release to the list.
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Kept from before the press, because the press may move the focus; it still serves as the
        // target for the release if no widget has the focus afterwards.
        QWidget *target = QApplication::focusWidget();
        QTest::keyPress(target, key, mods);
        QApplication::processEvents();
        QWidget *after = QApplication::focusWidget();
        QTest::keyRelease(after ? after : target, key, mods);
        QTest::qWait(20); // the keys a handler sends arrive after it
    };
    struct Case {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    };
    for (const Case &c : {Case{"F4", Qt::Key_F4, Qt::NoModifier}, Case{"Alt+Down", Qt::Key_Down, Qt::AltModifier}}) {
        SCOPED_TRACE(c.name);
        g_vntParamOne = vb::Variant();
        frmGetParams dialog;
        dialog.frmGetParamsSetUpParams(a);
        // The list gets its records after set-up and before the dialog runs. runDialog has no
        // place for this step, so the test brings its own timer and exec().
        dialog.veyGPcboParamOne->setADORecordset(sources);
        dialog.veyGPcboParamOne->setListField(QStringLiteral("Description"));
        // Both cases share one recordset, so it is moved to its first record each time, whatever
        // position it was left in. Its description then selects row 0, from which one Down reaches
        // row 1.
        sources->moveFirst();
        dialog.veyGPcboParamOne->SetText(sources->value(QStringLiteral("Description")).toString());
        QTimer::singleShot(0, &dialog, [&] {
            QTest::qWait(20);
            ASSERT_EQ(QApplication::focusWidget(), dialog.cboParamOne);
            press(c.key, c.mods);
            EXPECT_TRUE(dialog.cboParamOne->view()->isVisible());
            EXPECT_EQ(dialog.cboParamOne->currentIndex(), 0);
            press(Qt::Key_Down);
            // This Enter only takes the row, closes the list and moves on; the next one presses
            // the button.
            press(Qt::Key_Return);
            EXPECT_EQ(QApplication::focusWidget(), dialog.cmdCommit);
            press(Qt::Key_Return);
            if (!QTest::qWaitFor([&] { return !dialog.isVisible(); }, 1000)) {
                ADD_FAILURE() << "the dialog is still open";
                dialog.done(QDialog::Rejected);
            }
        });
        dialog.exec();
        // The code of the second record, not its description, which shows that Down moved one row
        // and that the choice was mapped to the code field.
        EXPECT_EQ(g_vntParamOne.toString(), QStringLiteral("1002"));
    }
}
