#include "controls/ControlWrapper.h"

#include <QKeyEvent>

namespace controls {

namespace {

// The key a punctuation character is typed with, as a US keyboard places it (and "£" and "¬" as a
// UK one does): a shifted character has the code of its unshifted key, the other keys the
// platform's codes for them. The characters' own codes would read as other keys ("!" as Page Up,
// "(" as Down, "}" as F14).
int punctuationKeyCode(int key)
{
    switch (key) {
    case Qt::Key_ParenRight: return '0';
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign:
    case Qt::Key_sterling: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return vk::Semicolon;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return vk::Equal;
    case Qt::Key_Comma:
    case Qt::Key_Less: return vk::Comma;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return vk::Minus;
    case Qt::Key_Period:
    case Qt::Key_Greater: return vk::Period;
    case Qt::Key_Slash:
    case Qt::Key_Question: return vk::Slash;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
    case Qt::Key_notsign: return vk::Backquote;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return vk::BracketLeft;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return vk::Backslash;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return vk::BracketRight;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return vk::Quote;
    default: return 0;
    }
}

// The number pad's digits and signs have keys of their own; 0 for any other key.
int keypadKeyCode(int key)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return vk::Numpad0 + (key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Asterisk: return vk::Multiply;
    case Qt::Key_Plus: return vk::Add;
    case Qt::Key_Minus: return vk::Subtract;
    case Qt::Key_Period:
    case Qt::Key_Comma: return vk::Decimal;
    case Qt::Key_Slash: return vk::Divide;
    default: return 0;
    }
}

} // namespace

int vbKeyCode(const QKeyEvent *event)
{
    const int key = event->key();
    if (event->modifiers() & Qt::KeypadModifier) {
        if (const int code = keypadKeyCode(key))
            return code;
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return key; // same codes as upper-case letters
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return vk::F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return vk::Back;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return vk::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vk::Return;
    case Qt::Key_Escape: return vk::Escape;
    case Qt::Key_Space: return vk::Space;
    case Qt::Key_PageUp: return vk::PageUp;
    case Qt::Key_PageDown: return vk::PageDown;
    case Qt::Key_End: return vk::End;
    case Qt::Key_Home: return vk::Home;
    case Qt::Key_Left: return vk::Left;
    case Qt::Key_Up: return vk::Up;
    case Qt::Key_Right: return vk::Right;
    case Qt::Key_Down: return vk::Down;
    case Qt::Key_Delete: return vk::Delete;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    default: return punctuationKeyCode(key);
    }
}

int vbShiftState(const QKeyEvent *event)
{
    int state = 0;
    auto mods = event->modifiers();
    // A modifier key's own key-down counts it as held and its key-up as let go, as the forms'
    // platform reports them; some window systems report the state from before the key instead.
    const Qt::KeyboardModifier own = event->key() == Qt::Key_Shift     ? Qt::ShiftModifier
                                     : event->key() == Qt::Key_Control ? Qt::ControlModifier
                                     : event->key() == Qt::Key_Alt     ? Qt::AltModifier
                                                                       : Qt::NoModifier;
    if (own != Qt::NoModifier)
        mods.setFlag(own, event->type() == QEvent::KeyPress);
    if (mods & Qt::ShiftModifier)
        state |= shift::Shift;
    if (mods & Qt::ControlModifier)
        state |= shift::Ctrl;
    if (mods & Qt::AltModifier)
        state |= shift::Alt;
    return state;
}

int vbCharCode(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Backspace: return 8;
    default: break;
    }
    const QString text = event->text();
    if (text.isEmpty())
        return 0;
    return text.at(0).unicode();
}

ControlWrapper::~ControlWrapper()
{
    if (m_control)
        m_control->removeEventFilter(this);
}

void ControlWrapper::attach(QWidget *control)
{
    if (m_control)
        m_control->removeEventFilter(this);
    m_control = control;
    control->installEventFilter(this);
}

bool ControlWrapper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_control.data())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn: onGotFocus(); break;
    case QEvent::FocusOut: onLostFocus(); break;
    case QEvent::MouseMove: onMouseMove(); break;
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        int keyCode = vbKeyCode(key);
        if (keyCode != 0) {
            onKeyDown(keyCode, vbShiftState(key));
            if (keyCode == 0)
                return true;
        }
        // Alt with a key that is no access key types nothing (Ctrl+Alt is AltGr on some keyboards,
        // which types as usual).
        const bool altChord = (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) == Qt::AltModifier;
        if (altChord)
            return !key->text().isEmpty() && key->text().at(0).isPrint();
        int charCode = vbCharCode(key);
        if (charCode != 0 && key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) {
            onKeyPress(charCode);
            if (charCode == 0)
                return true;
        }
        break;
    }
    default: return onOtherEvent(event);
    }
    return false;
}

} // namespace controls
