#pragma once

#include "controls/ControlWrapper.h"

class QPushButton;

namespace controls {

// Wrapper of a command button: bold and underlined with the highlight colour while focused, Enter
// presses it as Space does, help buttons that send F1, and menu buttons that take the focus under
// the mouse. The form's default button also takes an Enter that no control of the form took.
class VeyCommand : public ControlWrapper {
    Q_OBJECT
public:
    explicit VeyCommand(QObject *parent = nullptr) : ControlWrapper(parent) {}

    // "MENU", "HELP", "HELP-ISH" (any case, may be combined); empty for a plain button.
    void setUse(const QString &value);
    QString use() const { return m_use; }
    int helpKind() const { return m_helpKind; }

    void setClient(QObject *control);
    void setEnabled(bool enable);
    // Makes the button its form's default button (after setClient).
    void setDefault(bool isDefault);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void onGotFocus() override;
    void onLostFocus() override;
    void onKeyDown(int &keyCode, int shiftState) override;
    void onMouseMove() override;

private:
    void click();
    void showUnfocusedLook();

    QPushButton *m_Command = nullptr;
    QPointer<QWidget> m_defaultOf; // the form whose default button this is
    QString m_use;
    int m_helpKind = 0;
    bool m_boldWhenBound = false;
};

} // namespace controls
