#pragma once

#include "controls/ControlWrapper.h"

#include <QPointer>

class QCheckBox;
class QLabel;

namespace controls {

// Wrapper of a check box: + - Y N set the tick, Enter moves on, and with a caption label bound a
// disabled box shrinks to its square while the label shows the caption in readable text.
// Alignment 1 (square right of the caption) is a check box with a right-to-left layout.
class veyCheckBox : public ControlWrapper {
    Q_OBJECT
public:
    explicit veyCheckBox(QObject *parent = nullptr) : ControlWrapper(parent) {}

    void setClientLabel(QObject *label);
    void setClient(QObject *control);
    void setEnabled(bool enable);
    bool enabled() const;
    void SetLabelValues(const QString &caption, int left, int width);

    int disabledLeft() const { return m_disabledLeft; }

    // Check-box value: 0 unchecked, 1 checked, 2 greyed.
    static int value(const QCheckBox *box);
    static void setValue(QCheckBox *box, int value);
    static int alignment(const QCheckBox *box);

protected:
    void onKeyDown(int &keyCode, int shiftState) override;
    void onKeyPress(int &charCode) override;

private:
    QCheckBox *m_CheckBox = nullptr;
    QPointer<QLabel> m_label;
    QString m_savedCaption;
    int m_savedLeft = 0;
    int m_savedWidth = 0;
    int m_disabledLeft = 0;
};

} // namespace controls
