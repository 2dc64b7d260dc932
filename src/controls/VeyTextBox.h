#pragma once

#include "controls/ControlWrapper.h"

#include <QPointer>

#include <QAbstractSpinBox>

namespace controls {

// Wrapper of a text box (single-line QLineEdit, or a multi-line QPlainTextEdit): an input type
// (its Use code, see TextBoxRules.h) with display formatting on leaving, Page Up / Page Down
// stepping, filtered keys and validation before the focus leaves; selection on entry, hidden
// contents, forced capitals, the common focus and disabled look, and mouse-wheel scrolling.
// A form binds the box, sets Use, then puts the starting value through setText.
class VeyTextBox : public ControlWrapper {
    Q_OBJECT
public:
    explicit VeyTextBox(QObject *parent = nullptr) : ControlWrapper(parent) {}
    ~VeyTextBox() override;

    void setClient(QObject *control);
    void setUpDnBubby(QObject *upDown);
    void setUse(const QString &code);
    QString use() const { return m_use; }
    bool noNegative() const { return m_noNegative; }
    void setNoValidate(bool value) { m_noValidate = value; }
    void setCapsOnly(bool value);
    void setText(const QString &value);
    bool enabled() const;
    void setEnabled(bool enable);
    bool disableLite() const { return m_disableLite; }
    void setDisableLite(bool value) { m_disableLite = value; }
    bool noReturnTab() const { return m_noReturnTab; }
    void setNoReturnTab(bool value) { m_noReturnTab = value; }
    void setHideContents(bool hide);
    bool hiddenContents() const { return m_hidden; }
    void setStrNoSelPrefix(const QString &value) { m_noSelPrefix = value; }
    void setDontSelectOnFocus(bool value) { m_dontSelectOnFocus = value; }

    // The check that runs before the focus leaves the box; false (after a beep) keeps it there.
    bool validate();

    // The box's text and selection, whichever kind of box it is.
    QString boxText() const;
    void setBoxText(const QString &text);

protected:
    void onGotFocus() override;
    void onLostFocus() override;
    void onKeyDown(int &keyCode, int shiftState) override;
    void onKeyPress(int &charCode) override;

private:
    void FormatDisplayText();
    void selectRange(int start, int length);

    QPointer<QWidget> m_Text;
    QPointer<QAbstractSpinBox> m_UpDn;
    QString m_use;
    bool m_noNegative = false;
    bool m_noValidate = false;
    bool m_capsOnly = false;
    bool m_disableLite = false;
    bool m_noReturnTab = false;
    bool m_hidden = false;
    QString m_hiddenText;
    QString m_noSelPrefix;
    bool m_dontSelectOnFocus = false;
};

} // namespace controls
