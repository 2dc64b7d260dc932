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
    // Only Tab and Shift+Tab leave the picker, as on the platform the forms were written for.
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
    // A date is typed as written: a separator ends the part being typed (day, month, year) and Left
    // and Right move one part at a time. F4 and Alt+Down (or Alt+Up) open the calendar.
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyFormat();
    void fitTextToBox();
    bool isPartSeparator(const QKeyEvent *event) const;
    void typeDigit(QKeyEvent *event);
    void typeDayOrMonth(Section section, int part);
    bool isNumberPart(Section section) const;
    void keepTypedDay();
    void typeYear();
    bool typingYear() const;
    void showTypedYear();
    void setYear(int year);
    bool finishTypedYear();
    void endTyping();
    void selectPart(int index);
    void showCalendar();

    // The part the user is typing digits into and the digits typed there; -1 when the part shown
    // was reached otherwise (the box moves on by itself once a part is full, and the separator
    // typed after it then ends nothing).
    int m_typingPart = -1;
    QString m_typed;
    int m_typedDay = 0; // the day last typed, kept while the month shown cannot hold it
    bool m_yearHeld = false; // the focus left with the year unfinished; the move is refused

    QCheckBox *m_tick = nullptr;
    bool m_checkBoxOn = false;
    int m_format = 1;
    QString m_customFormat;
};

} // namespace controls
