#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QKeyEvent;

namespace controls {

// Key codes of the platform the forms were written for, as the key handlers see them.
namespace vk {
constexpr int Back = 8, Tab = 9, Return = 13, Escape = 27, Space = 32, PageUp = 33, PageDown = 34,
              End = 35, Home = 36, Left = 37, Up = 38, Right = 39, Down = 40, Delete = 46, F1 = 112;
// The number pad's digits (Numpad0 to Numpad0 + 9) and signs.
constexpr int Numpad0 = 96, Multiply = 106, Add = 107, Subtract = 109, Decimal = 110, Divide = 111;
// The punctuation keys, named by their unshifted character on a US keyboard.
constexpr int Semicolon = 186, Equal = 187, Comma = 188, Minus = 189, Period = 190, Slash = 191, Backquote = 192,
              BracketLeft = 219, Backslash = 220, BracketRight = 221, Quote = 222;
}
// Shift-state bits of a key-down.
namespace shift {
constexpr int Shift = 1, Ctrl = 2, Alt = 4;
}

// The code of the key pressed, not of the character it types: "(" is the 9 key, ";" its own key.
int vbKeyCode(const QKeyEvent *event);
int vbShiftState(const QKeyEvent *event);
// The character a key press types (0 when none): Enter 13, Escape 27, Backspace 8, Ctrl+C 3 ...
int vbCharCode(const QKeyEvent *event);

// Base of the wrappers: holds one control (its client) and receives that control's events beside
// the form that owns it. A key event is offered first as a key-down (key code by reference, 0
// discards it) and then, when it types a character, as a key-press (character code by reference,
// 0 discards it).
class ControlWrapper : public QObject {
    Q_OBJECT
public:
    explicit ControlWrapper(QObject *parent = nullptr) : QObject(parent) {}
    ~ControlWrapper() override;

protected:
    // Starts receiving the control's events; the wrapper lives no longer than its control.
    void attach(QWidget *control);
    QWidget *control() const { return m_control; }

    virtual void onGotFocus() {}
    virtual void onLostFocus() {}
    virtual void onKeyDown(int &keyCode, int shiftState) { Q_UNUSED(keyCode) Q_UNUSED(shiftState) }
    virtual void onKeyPress(int &charCode) { Q_UNUSED(charCode) }
    virtual void onMouseMove() {}
    // Any other event; return true to stop it.
    virtual bool onOtherEvent(QEvent *event) { Q_UNUSED(event) return false; }

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_control;
};

} // namespace controls
