#pragma once

#include "vb/Variant.h"

#include <QDateEdit>

class QCheckBox;

namespace controls {

// The date-picker control: a date box with the picker's own members. With `CheckBox` on it shows
// a tick box at its left and may hold no date (Value Null) while still showing its last date.
// Format: 0 long date, 1 short date (dd/mm/yyyy, the default), 2 time, 3 the custom format.
class DTPicker : public QDateEdit {
    Q_OBJECT
public:
    explicit DTPicker(QWidget *parent = nullptr);

    vb::Variant value() const;          // a Date, or Null when the tick box is cleared
    void setValue(const vb::Variant &v); // a date sets and ticks; Null clears the tick

    bool checkBox() const { return m_checkBoxOn; }
    void setCheckBox(bool on);

    int format() const { return m_format; }
    void setFormat(int format);
    QString customFormat() const { return m_customFormat; }
    void setCustomFormat(const QString &format);
    // True while the custom format shows nothing (a blank custom format).
    bool showsBlank() const;

signals:
    // Raised whenever the value changes: a new date, or the tick set or cleared.
    void valueChanged();

protected:
    // Tab leaves the picker, as on the platform the forms were written for; the arrow keys move
    // between the day, month and year.
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyFormat();
    void fitTextToBox();

    QCheckBox *m_tick = nullptr;
    bool m_checkBoxOn = false;
    int m_format = 1;
    QString m_customFormat;
};

} // namespace controls
