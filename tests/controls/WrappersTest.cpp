/*
 * Drives the control wrappers against real Qt widgets. A test usually builds a form, hands a
 * widget to its wrapper with setClient, sends keys or wheel events and reads the result back from
 * the widget. Some mistakes raise a VbError, while others are shown to the user and are read here
 * from the recorded messages. Keys reach a widget through Qt's focus and event handling, so forms
 * are shown and focus is set before typing. The last tests also cover a progress form and Alt key
 * chords.
 */
#include "GuiTestSupport.h"

#include "controls/DTPicker.h"
#include "controls/VeyCommand.h"
#include "controls/VeyDTPicker.h"
#include "controls/VeyTextBox.h"
#include "controls/modWndProc.h"
#include "controls/veyCheckBox.h"
#include "controls/veyCombo.h"
#include "dao/Recordset.h"
#include "vb/VbError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <functional>

using namespace controls;

namespace {
class Wrappers : public GuiTest {};
} // namespace

TEST_F(Wrappers, BindingErrorsCarryNumbersAndTexts)
{
    // The form is declared before the wrappers, so it and its child widgets are destroyed after
    // them. A wrapper therefore never outlives its client here; keep this order in new tests.
    QWidget form;
    auto *label = new QLabel(&form);
    label->setObjectName(QStringLiteral("lblX"));
    auto *button = new QPushButton(&form);
    button->setObjectName(QStringLiteral("cmdExit"));
    auto *picker = new DTPicker(&form);
    picker->setCheckBox(true);
    // A picker without a date has the right type and is still refused, which is how the test
    // reaches the second error number, -2147221502, instead of the one for a wrong type.
    picker->setValue(vb::Variant::null());
    VeyCommand cmd;
    VeyTextBox txt;
    VeyDTPicker dtp;
    veyCheckBox chk;
    veyCombo cbo;
    expectVbError([&] { cmd.setClient(label); }, -2147221503, "VeyCommand.Client", "Client property must be of type CommandButton.");
    expectVbError([&] { txt.setClient(label); }, -2147221503, "VeyTextBox.Client", "Client property must be of type TextBox.");
    expectVbError([&] { chk.setClient(label); }, -2147221503, "VeyCheckBox.Client", "Client property must be of type CheckBox.");
    expectVbError([&] { chk.setClientLabel(button); }, -2147221503, "VeyCheckBox.ClientLabel", "ClientLabel property must be of type Label.");
    expectVbError([&] { cbo.setClient(label); }, -2147221503, "VeyDBCombo.Client", "Client property must be of type ComboBox.");
    expectVbError([&] { dtp.setClient(label); }, -2147221503, "VeyDTPicker.Client", "Client property must be of type DTPicker.");
    expectVbError([&] { dtp.setClient(picker); }, -2147221502, "VeyDTPicker.Client", "veyDTPicker must have date set when created");
    // The button must be bound first, because the error text for a refused use contains its object
    // name, cmdExit.
    cmd.setClient(button);
    expectVbError([&] { cmd.setUse(QStringLiteral("EXIT")); }, -2147221502, "VeyCommand.Client", "Error Setting Use of cmdExit");
    // The refused use must not stick.
    EXPECT_TRUE(cmd.use().isEmpty());
    // Text that is not a known help code is still accepted and gives kind 2; blanks alone bring
    // the kind back to 0.
    cmd.setUse(QStringLiteral("help-ish"));
    EXPECT_EQ(cmd.helpKind(), 2);
    cmd.setUse(QStringLiteral("  "));
    EXPECT_EQ(cmd.helpKind(), 0);
}

TEST_F(Wrappers, CheckBoxDisabledGeometry)
{
    // In the first row 100 + 1770 - 200 puts the square at 1670, so the caption must end at 1585.
    // In the second the square stays at 300 and the caption starts at 300 + 285 = 585.
    // labelLeftOffset is read for the left-aligned row only.
    struct Case { bool rightAligned; int left, width; int disabledLeft; int labelLeftOffset; };
    // Right-aligned: the square moves to left + width - 200 and the caption ends 85 twips before it.
    // Left-aligned: the square stays and the caption starts 285 twips right of its left edge.
    for (const Case c : {Case{true, 100, 1770, 1670, 0}, Case{false, 300, 1500, 300, 285}}) {
        QWidget form;
        auto *box = new QCheckBox(QStringLiteral("Range"), &form);
        if (c.rightAligned)
            box->setLayoutDirection(Qt::RightToLeft);
        placeTw(box, c.left, 600, c.width, 195);
        auto *caption = new QLabel(&form);
        placeTw(caption, 0, 0, 600, 195);
        // Hidden at the start, so that the caption can become visible only through the disabling
        // below.
        caption->hide();
        veyCheckBox chk;
        chk.setClientLabel(caption);
        chk.setClient(box);
        // isVisible is true only when the parent is shown too, so the caption checks need the form
        // on screen.
        form.show();
        chk.setEnabled(false);
        EXPECT_EQ(twLeft(box), c.disabledLeft);
        EXPECT_EQ(twWidth(box), 200);
        EXPECT_TRUE(box->text().isEmpty());
        EXPECT_TRUE(caption->isVisible());
        EXPECT_EQ(caption->text(), QStringLiteral("Range"));
        if (c.rightAligned)
            EXPECT_EQ(twLeft(caption) + twWidth(caption) + 85, twLeft(box));
        else
            EXPECT_EQ(twLeft(caption), c.left + c.labelLeftOffset);
        // Disabling emptied the box's text and narrowed it to 200 twips, so the original caption
        // and geometry must have been kept somewhere to come back here.
        chk.setEnabled(true);
        EXPECT_EQ(twLeft(box), c.left);
        EXPECT_EQ(twWidth(box), c.width);
        EXPECT_EQ(box->text(), QStringLiteral("Range"));
        EXPECT_FALSE(caption->isVisible());
    }
}

TEST_F(Wrappers, CheckBoxKeys)
{
    QWidget form;
    auto *box = new QCheckBox(QStringLiteral("x"), &form);
    veyCheckBox chk;
    chk.setClient(box);
    form.show();
    box->setFocus();
    struct Step { char key; int value; };
    // The steps share one box, and each starts from the value the previous one left. Plus and
    // minus both toggle (0 to 1, 1 to 0, later 0 to 1), while y and n set a fixed value.
    for (const Step s : {Step{'+', 1}, Step{'+', 0}, Step{'y', 1}, Step{'n', 0}, Step{'-', 1}}) {
        QTest::keyClicks(box, QString(QLatin1Char(s.key)));
        EXPECT_EQ(veyCheckBox::value(box), s.value) << s.key;
    }
    // The value 2 is neither ticked nor unticked, and a toggle key must leave it alone.
    veyCheckBox::setValue(box, 2);
    QTest::keyClicks(box, QStringLiteral("+"));
    EXPECT_EQ(veyCheckBox::value(box), 2);
}

TEST_F(Wrappers, DatePickerOptionalKeys)
{
    QWidget form;
    auto *picker = new DTPicker(&form);
    picker->setCheckBox(true);
    // The date is set before setClient, which refuses a picker whose value is null.
    picker->setDate(QDate(2024, 5, 1));
    VeyDTPicker dtp;
    dtp.setClient(picker);
    form.show();
    picker->setFocus();
    picker->setDate(QDate(2024, 6, 2)); // the user picks a new date, then clears it
    QTest::keyClicks(picker, QStringLiteral("n"));
    EXPECT_TRUE(picker->value().isNull());
    // The date that comes back is the one shown just before clearing, 2 June, and not the 1 May
    // that was there when the picker was bound.
    QTest::keyClicks(picker, QStringLiteral("+"));
    EXPECT_EQ(picker->date(), QDate(2024, 6, 2));
    EXPECT_FALSE(picker->value().isNull());
    QTest::keyClicks(picker, QStringLiteral("-"));
    EXPECT_TRUE(picker->value().isNull());
    QTest::keyClicks(picker, QStringLiteral("y"));
    EXPECT_FALSE(picker->value().isNull());
    // An upper-case Y is pressed while a date is already set: it must keep the date, not toggle it
    // away.
    QTest::keyClicks(picker, QStringLiteral("Y"));
    EXPECT_FALSE(picker->value().isNull());

    // Hiding the contents keeps the picker's own format for later.
    picker->setFormat(0);
    // The second call finds the contents already hidden. It must not save the blank format over
    // the remembered 0, or the single call that shows them again would restore a blank picker.
    dtp.setHideContents(true);
    dtp.setHideContents(true);
    EXPECT_TRUE(picker->showsBlank());
    EXPECT_FALSE(picker->isEnabled());
    dtp.setHideContents(false);
    EXPECT_EQ(picker->format(), 0);
    EXPECT_TRUE(picker->isEnabled());
}

TEST_F(Wrappers, DatePickerWithoutTickBoxLetsKeysThrough)
{
    QWidget form;
    auto *picker = new DTPicker(&form);
    // setCheckBox is not called here, so the date is not optional and n must not clear it.
    picker->setDate(QDate(2024, 5, 1));
    VeyDTPicker dtp;
    dtp.setClient(picker);
    form.show();
    picker->setFocus();
    QTest::keyClicks(picker, QStringLiteral("n"));
    EXPECT_FALSE(picker->value().isNull());
}

TEST_F(Wrappers, TextBoxKeysStepAndMoveOn)
{
    QWidget form;
    auto *box = new QLineEdit(&form);
    box->setObjectName(QStringLiteral("txtAmount"));
    auto *next = new QLineEdit(&form);
    VeyTextBox txt;
    txt.setClient(box);
    // The use is set before the text, since it decides the format: under Q2 the text 1234.5 is
    // shown as 1,234.50.
    txt.setUse(QStringLiteral("Q2"));
    txt.setText(QStringLiteral("1234.5"));
    EXPECT_EQ(box->text(), QStringLiteral("1,234.50"));
    form.show();
    // Qt gives a widget keyboard focus only inside the active window, and the focusWidget check
    // below depends on that.
    QApplication::setActiveWindow(&form);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_PageUp);
    EXPECT_EQ(box->text(), QStringLiteral("1,234.51"));
    QTest::keyClicks(box, QStringLiteral("x"));
    // A refused character costs one beep and leaves the text as it was. The count runs on through
    // the test, so the next refusal makes it 2.
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(box->text(), QStringLiteral("1,234.51"));
    // "!" is typed with the 1 key, not Page Up: it is refused as a character and steps nothing.
    QTest::keyClicks(box, QStringLiteral("!"));
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(box->text(), QStringLiteral("1,234.51"));
    QTest::keyClick(box, Qt::Key_Return);
    // Runs the event loop for a moment, so that a focus change which is posted rather than made at
    // once has happened before the check.
    QTest::qWait(20);
    EXPECT_EQ(QApplication::focusWidget(), next);

    // Unlike VeyCommand above, a refused use is reported here in a message and raises nothing. The
    // earlier use, Q2, stays in force.
    txt.setUse(QStringLiteral("QX"));
    ASSERT_EQ(messages->prompts().size(), 1);
    EXPECT_EQ(messages->prompts().first(), QStringLiteral("Error Setting Use of txtAmount"));
    EXPECT_EQ(messages->shown().front().buttons, 16);
    EXPECT_EQ(txt.use(), QStringLiteral("Q2"));

    txt.setHideContents(true);
    // On the second call the box is already empty; saving its text again would lose the 1,234.51
    // that has to come back.
    txt.setHideContents(true);
    EXPECT_TRUE(box->text().isEmpty());
    txt.setHideContents(false);
    EXPECT_EQ(box->text(), QStringLiteral("1,234.51"));
}

TEST_F(Wrappers, ComboBindingWithExtraRows)
{
    auto rs = std::make_shared<dao::Recordset>(dao::Recordset::inMemory());
    rs->appendField(QStringLiteral("Code"), dao::ColumnKind::Text, 10);
    rs->appendField(QStringLiteral("Description"), dao::ColumnKind::Text, 50);
    // The stray blanks are deliberate: the list must show the descriptions trimmed.
    for (const char *d : {"  Milk  ", "Beef", "Calves "}) {
        rs->addNew();
        rs->setValue(QStringLiteral("Code"), vb::Variant(QString::fromUtf8(d).trimmed().left(1)));
        rs->setValue(QStringLiteral("Description"), vb::Variant(QString::fromUtf8(d)));
        rs->update();
    }
    struct Case { const char *first; const char *second; const char *field; QStringList rows; };
    // The second extra row appears only together with the first: NONE alone adds nothing. With a
    // lower-case field name or none at all the list stays empty, and even ALL is left out.
    const Case cases[] = {
        {"", "", "Description", {"Milk", "Beef", "Calves"}},
        {"ALL", "NONE", "Description", {"ALL", "NONE", "Milk", "Beef", "Calves"}},
        {"", "NONE", "Description", {"Milk", "Beef", "Calves"}},
        {"ALL", "", "description", {}},
        {"ALL", "", "", {}}, // no list field yet: the binding leaves the list empty
    };
    for (const Case &c : cases) {
        QComboBox combo;
        veyCombo cbo;
        cbo.setClient(&combo);
        cbo.setEXTRA_FIRST_ITEM(QString::fromUtf8(c.first));
        cbo.setEXTRA_SECOND_ITEM(QString::fromUtf8(c.second));
        cbo.setListField(QString::fromUtf8(c.field));
        // The recordset comes last, once the extra rows and the list field are in place for the
        // binding to use.
        cbo.setADORecordset(rs);
        QStringList rows;
        for (int i = 0; i < combo.count(); ++i)
            rows << combo.itemText(i);
        EXPECT_EQ(rows, c.rows) << c.first << "/" << c.second << "/" << c.field;
        // The cases share one recordset, so the binding has to leave it at position 0 after
        // reading through it.
        EXPECT_EQ(rs->absolutePosition(), 0);
    }
    QComboBox combo;
    veyCombo cbo;
    cbo.setClient(&combo);
    cbo.setEXTRA_FIRST_ITEM(QStringLiteral("ALL"));
    // Setting the same extra row again must not add it twice, hence the count of 1.
    cbo.setEXTRA_FIRST_ITEM(QStringLiteral("ALL"));
    EXPECT_EQ(combo.count(), 1);
    // A null recordset is reported in a message, not raised to the caller.
    cbo.setADORecordset(nullptr);
    ASSERT_EQ(messages->prompts().size(), 1);
    EXPECT_EQ(messages->prompts().first(),
              QStringLiteral("Error - -2147221503\r\rError Source - VeyCombo.Recordset (VeyCombo.Recordset - Recordset Object Invalid.)"));
    // The message names the list ParamOne, which is the object name without its cbo prefix.
    combo.setObjectName(QStringLiteral("cboParamOne"));
    cbo.DAORefresh();
    EXPECT_EQ(messages->prompts().last(),
              QStringLiteral("Error Copying Query Def\r\rParamOne list cannot be updated after F2/F3"));
}

TEST_F(Wrappers, OneWheelNotchScrollsThreeLines)
{
    QWidget form;
    auto *box = new QPlainTextEdit(&form);
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QString::number(i);
    box->setPlainText(lines.join(QLatin1Char('\n')));
    box->resize(200, 100);
    VeyTextBox txt;
    txt.setClient(box);
    // setClient has already hooked the wheel at this point, before any call to HookMouseWheel.
    EXPECT_TRUE(IsMouseWheelHooked(box));
    EXPECT_TRUE(HookMouseWheel(box)); // a second hook changes nothing
    form.show();
    QScrollBar *bar = box->verticalScrollBar();
    bar->setValue(50);
    struct Case { int delta; int expected; };
    // A delta of 120 is one notch: from 50, one notch down gives 53 and one notch up gives 47. A
    // delta of 240 scrolls by pages, and its -1 only marks that no exact value is expected.
    for (const Case c : {Case{-120, 53}, Case{120, 47}, Case{240, -1}}) {
        bar->setValue(50);
        // Read before the event is sent, because the page size may change while the box scrolls.
        const int page = bar->pageStep();
        const QPoint inside = box->viewport()->rect().center();
        QWheelEvent wheel(inside, box->viewport()->mapToGlobal(inside), QPoint(), QPoint(0, c.delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // The event goes to the viewport, where a scroll area receives its wheel events. sendEvent
        // returns after delivery, so the bar can be read straight away.
        QApplication::sendEvent(box->viewport(), &wheel);
        if (c.expected >= 0)
            EXPECT_EQ(bar->value(), c.expected) << c.delta;
        else // three pages up (a page is what the box shows, which its layout may settle as it moves)
            EXPECT_LE(bar->value(), std::max(0, 50 - 3 * page)) << c.delta;
    }
    // One call is enough to unhook, although the box was hooked twice.
    UnhookMouseWheel(box);
    EXPECT_FALSE(IsMouseWheelHooked(box));
}

#include "controls/frmCheckResetProg.h"
#include <QProgressBar>

TEST_F(Wrappers, CheckResetProgressForm)
{
    frmCheckResetProg form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("DataSet Check & Reset"));
    form.SetUpProgress(false, QString(), true, QString());
    EXPECT_EQ(form.lblAction->text(), QStringLiteral("Overall Progress"));
    // The first argument set to true brings up the apology, yet the caption is still updated.
    form.SetUpProgress(true, QString(), true, QStringLiteral("Checking Livestock"));
    EXPECT_EQ(messages->prompts(), QStringList{QStringLiteral("Sorry - I can't handle this!")});
    EXPECT_EQ(form.lblAction->text(), QStringLiteral("Checking Livestock"));
    form.InitialiseOverallProgress(10);
    // Each call adds 3 to the value, and the fourth would make 12, which is held at the maximum of
    // 10.
    for (int expected : {3, 6, 9, 10}) {
        form.UpdateProgress(0, 3);
        EXPECT_EQ(form.prgInvoices->value(), expected);
    }
    // 10 - 20 would be below zero, so the bar stops at 0.
    form.UpdateProgress(0, -20);
    EXPECT_EQ(form.prgInvoices->value(), 0);
}

TEST_F(Wrappers, CheckResetProgressFormStaysUpUntilItsCallerClosesIt)
{
    frmCheckResetProg form;
    form.show();
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    // close() returns true only if the form accepted it, so Escape is ignored while a close from
    // code goes through.
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.isVisible());
}

// Alt with a letter that is no access key types nothing; an access key still acts.
TEST_F(Wrappers, AnAltChordInABoxTypesNothing)
{
    for (const char *use : {"", "T", "R"}) {
        QWidget form;
        auto *box = new QLineEdit(&form);
        box->setObjectName(QStringLiteral("txtName"));
        auto *go = new QPushButton(QStringLiteral("&Go"), &form);
        go->move(0, 40);
        int clicks = 0;
        QObject::connect(go, &QPushButton::clicked, [&] { ++clicks; });
        VeyTextBox txt;
        txt.setClient(box);
        txt.setUse(QString::fromLatin1(use));
        form.show();
        QApplication::setActiveWindow(&form);
        box->setFocus();
        // Ordinary typing has to work first; otherwise unchanged text after the chords would prove
        // nothing.
        QTest::keyClicks(box, QStringLiteral("ve"));
        // No widget on the form has X as its access key, so neither chord may leave a letter in
        // the box, with or without Shift.
        QTest::keyClick(box, Qt::Key_X, Qt::AltModifier);
        QTest::keyClick(box, Qt::Key_X, Qt::AltModifier | Qt::ShiftModifier);
        EXPECT_EQ(box->text(), QStringLiteral("ve")) << use;
        QTest::keyClick(box, Qt::Key_G, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return clicks == 1; }, 1000)) << use; // an access key clicks after a moment
        EXPECT_EQ(box->text(), QStringLiteral("ve")) << use;
    }
}
