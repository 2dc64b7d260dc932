/*
 * Connects a single-line or multi-line edit to the use-code rules: keys are filtered or stepped as
 * they arrive, and the text is checked and then formatted when the box is left. The client must be
 * set before anything else, since setters such as the one for the enabled state use the box
 * without a check. Reading and writing go through one pair of helpers that hide which kind of edit
 * it is. Hiding moves the text into a saved copy, and showing puts it back.
 */
#include "controls/VeyTextBox.h"

#include "controls/ControlLinks.h"
#include "controls/ControlSupport.h"
#include "controls/FocusValidation.h"
#include "controls/TextBoxRules.h"
#include "controls/modWndProc.h"
#include "vb/VbError.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>

namespace controls {

VeyTextBox::~VeyTextBox()
{
    // Pairs with the hook placed in setClient; with no box there is nothing to unhook.
    if (m_Text)
        UnhookMouseWheel(m_Text);
}

void VeyTextBox::setClient(QObject *control)
{
    checkType(control, QStringLiteral("TextBox"), QStringLiteral("VeyTextBox.Client"));
    m_Text = static_cast<QWidget *>(control);
    attach(m_Text);
    HookMouseWheel(m_Text);
    // The box can outlive its wrapper (a window closed after the wrapper went): its handlers then
    // have nothing to check or tidy.
    const QPointer<VeyTextBox> self(this);
    validation::addHandler(m_Text, [self] { return !self || self->validate(); });
    // The display format follows the checks, which see the text as typed (a rounded "10.4" must
    // not pass a maximum of 10 as "10"), and is not applied while a refused box keeps the focus.
    validation::addLeaveHandler(m_Text, [self] {
        if (self)
            self->FormatDisplayText();
    });
    if (auto *line = qobject_cast<QLineEdit *>(m_Text.data()))
        connect(line, &QLineEdit::textEdited, this, [this, line](const QString &text) {
            // Forced capitals apply to typed and pasted text alike.
            if (m_capsOnly && text != text.toUpper()) {
                // setText moves the caret to the end, so its place is put back, or typing in the
                // middle of a text would jump. It does not emit textEdited, so this handler is not
                // entered again.
                const int pos = line->cursorPosition();
                line->setText(text.toUpper());
                line->setCursorPosition(pos);
            }
        });
}

void VeyTextBox::setUpDnBubby(QObject *upDown)
{
    if (typeName(upDown) != QLatin1String("UpDown"))
        throw vb::VbError(kErrSetUp, QStringLiteral("VeyTextBox.UpDnBuddy"),
                          QStringLiteral("UpDnBuddy property must be of type UpDown."));
    m_UpDn = static_cast<QAbstractSpinBox *>(upDown);
    // The width comes first because the left edge is worked out from it. The spinner ends 30 twips
    // inside the box: with a box at 100, 1500 wide, and a spinner 255 wide, its left edge is 1315.
    setTwWidth(m_UpDn, static_cast<int>(links::scrollBarSize()));
    setTwLeft(m_UpDn, twLeft(m_Text) + twWidth(m_Text) - (twWidth(m_UpDn) + 30));
}

void VeyTextBox::setUse(const QString &code)
{
    const textrules::UseParse parsed = textrules::parseUse(code);
    // The flag is only switched on here, so a later code without a plus does not allow negatives
    // again.
    if (parsed.noNegative)
        m_noNegative = true;
    if (!parsed.accepted) {
        links::appMsgBox(QStringLiteral("Error Setting Use of ") + m_Text->objectName(), 16, links::progName());
        return;
    }
    m_use = parsed.stored;
}

void VeyTextBox::setCapsOnly(bool value)
{
    m_capsOnly = m_capsOnly || value; // once on, the box keeps its capitals
}

QString VeyTextBox::boxText() const
{
    if (auto *line = qobject_cast<QLineEdit *>(m_Text.data()))
        return line->text();
    if (auto *multi = qobject_cast<QPlainTextEdit *>(m_Text.data()))
        return multi->toPlainText();
    return {};
}

void VeyTextBox::setBoxText(const QString &text)
{
    // Writing the same text again would still move the caret and clear the undo history.
    if (boxText() == text)
        return;
    if (auto *line = qobject_cast<QLineEdit *>(m_Text.data()))
        line->setText(text);
    else if (auto *multi = qobject_cast<QPlainTextEdit *>(m_Text.data()))
        multi->setPlainText(text);
}

void VeyTextBox::selectRange(int start, int length)
{
    if (auto *line = qobject_cast<QLineEdit *>(m_Text.data())) {
        line->setSelection(start, length);
    } else if (auto *multi = qobject_cast<QPlainTextEdit *>(m_Text.data())) {
        QTextCursor c = multi->textCursor();
        // The first call sets the anchor and the second drags the selection's end away from it.
        c.setPosition(start);
        c.setPosition(start + length, QTextCursor::KeepAnchor);
        multi->setTextCursor(c);
    }
}

void VeyTextBox::setText(const QString &value)
{
    setBoxText(value);
    FormatDisplayText();
    // Dropping the saved copy makes a later show keep this text instead of bringing back the older
    // one.
    m_hidden = false;
    m_hiddenText.clear();
}

bool VeyTextBox::enabled() const { return m_Text->isEnabled(); }

void VeyTextBox::setEnabled(bool enable)
{
    if (enable) {
        m_Text->setEnabled(true);
        setBackColour(m_Text, kColWindowBackground);
        return;
    }
    if (m_disableLite) {
        setBackColour(m_Text, kColLightDisabled);
        QFont f = m_Text->font();
        f.setBold(true);
        m_Text->setFont(f);
    } else {
        setBackColour(m_Text, kColButtonFace);
    }
    m_Text->setEnabled(false);
}

void VeyTextBox::setHideContents(bool hide)
{
    if (hide) {
        // A second hide must not save again: the box is empty by then, and the real text would be
        // lost.
        if (!m_hidden) {
            m_hiddenText = boxText();
            m_hidden = true;
            setBoxText(QString());
        }
        setEnabled(false);
    } else {
        if (m_hidden) {
            setBoxText(m_hiddenText);
            m_hidden = false;
            m_hiddenText.clear();
        }
        setEnabled(true);
    }
}

void VeyTextBox::onGotFocus()
{
    // The flag turns off the highlight colour as well as the selection.
    if (m_dontSelectOnFocus)
        return;
    setBackColour(m_Text, links::highlightColour());
    // This one box gets the highlight, but its caret and selection are left as they are.
    if (m_Text->objectName() == QLatin1String("txtCalfEarTag"))
        return;
    // A box holding just its prefix gets the caret behind it, so typing adds to it; any other text
    // is selected whole, so typing replaces it.
    const QString text = boxText();
    // Selecting on entry must outlast the platform's own caret placement after a click.
    if (text == m_noSelPrefix)
        selectRange(static_cast<int>(text.size()), 0);
    else
        selectRange(0, static_cast<int>(text.size()));
}

void VeyTextBox::onLostFocus()
{
    // Disabling a focused box also takes its focus away, so the enabled state is asked here;
    // otherwise the box would get the colour of a usable one.
    setBackColour(m_Text, m_Text->isEnabled() ? kColWindowBackground : kColButtonFace);
}

void VeyTextBox::FormatDisplayText()
{
    setBoxText(textrules::formatDisplay(m_use, boxText(), links::curFormat()));
}

void VeyTextBox::onKeyDown(int &keyCode, int)
{
    if (keyCode == vk::Return) {
        // The key code is left as it is, so the box can handle Enter itself.
        if (m_noReturnTab)
            return;
        links::sendKeysTo(QStringLiteral("{Tab}"));
        keyCode = 0;
        return;
    }
    if (keyCode != vk::PageUp && keyCode != vk::PageDown)
        return;
    const textrules::Step s =
        textrules::step(m_use, m_noNegative, boxText(), keyCode == vk::PageUp, links::curFormat());
    // The three results are independent: a refused negative changes the text and beeps, while an R
    // box changes its text and still lets the key go on.
    if (s.changed)
        setBoxText(s.text);
    if (s.beep)
        beep();
    if (s.swallowKey)
        keyCode = 0;
}

void VeyTextBox::onKeyPress(int &charCode)
{
    const textrules::KeyVerdict v = textrules::filterKey(m_use, m_noNegative, m_noReturnTab, charCode);
    // The beep is a separate answer because some characters, such as Escape, are dropped silently.
    if (v.beep)
        beep();
    charCode = v.charCode;
}

bool VeyTextBox::validate()
{
    // The handler set in setClient passes this result on; false keeps the focus in the box, and
    // the beep tells the user why nothing moved.
    if (textrules::validate(m_use, m_noValidate, boxText()))
        return true;
    beep();
    return false;
}

} // namespace controls
