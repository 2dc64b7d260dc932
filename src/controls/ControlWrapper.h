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
}
// Shift-state bits of a key-down.
namespace shift {
constexpr int Shift = 1, Ctrl = 2, Alt = 4;
}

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
