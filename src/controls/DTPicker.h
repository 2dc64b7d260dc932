#pragma once

#include "vb/Variant.h"

#include <QDateEdit>
#include <QPointer>

class QCalendarWidget;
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

    // Up and Down (and the wheel) step the day, month or year chosen from the parts shown; a step
    // to a date that does not exist (31/03 down to February) beeps and changes nothing.
    void stepBy(int steps) override;

signals:
    // Raised whenever the value changes: a new date, or the tick set or cleared.
    void valueChanged();

protected:
    // Only Tab and Shift+Tab leave the picker, as on the platform the forms were written for.
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
    // A date is typed as written: a separator (the format's own, ".", "-", a space or "/") ends the
    // part being typed (day, month, year) and Left and Right move one part at a time. F4 and
    // Alt+Down (or Alt+Up) open the calendar and close it again; Escape closes it and puts back the
    // date it opened on. Ctrl+V, and Paste on the box's menu, take a whole date pasted. Backspace
    // and Delete erase digits of a part, which must then be typed again before the box is left.
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    StepEnabled stepEnabled() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyFormat();
    void fitTextToBox();
    static bool isCalendarKey(const QKeyEvent *event);
    bool isPartSeparator(const QKeyEvent *event) const;
    void moveByKey(bool right, bool movedOn);
    void endPartBySeparator();
    void typeDigit(QKeyEvent *event);
    void typeDayOrMonth(Section section, int part);
    bool isNumberPart(Section section) const;
    void holdParts(int day, int month, int year);
    int shownDay() const;
    int shownMonth() const;
    bool partsHeld() const;
    void keepTypedDay();
    bool partEmptied() const;
    bool finishPart();
    void moveToEnd(bool end);
    bool erase(bool back);
    bool stepsPart(Section section) const;
    void typeYear();
    bool typingYear() const;
    void setYear(int year);
    bool finishTypedYear();
    bool finishTyping();
    void endTyping();
    void dropTyped();
    void showTyped() { showTyped(currentSectionIndex()); }
    void showTyped(int part, bool cursorAtEnd = false);
    QString shownPart(Section section, int width) const;
    void setTextQuietly(const QString &text);
    int partStart(Section section);
    void selectPart(int index);
    void choosePart(int index);
    void pasteDate();
    void showCalendar();
    void watchCalendar();

    // The part the user is typing digits into and the digits typed there; -1 when the part shown
    // was reached otherwise (the separator typed then ends nothing).
    int m_typingPart = -1;
    QString m_typed;
    // The box moved on by itself (a part full): the next key, if Right, keeps the part it moved to.
    bool m_movedOn = false;
    // A day or month typed that makes no date with the other parts (day 0 or 32, day 31 in April,
    // month 0 or 13), shown as typed; -1 when none. The date holds the nearest day and the box's
    // month meanwhile, and the box may not be left.
    int m_typedDay = -1;
    int m_typedMonth = -1;
    int m_partLeft = 0; // the part the focus left from, shown again when the move is refused
    QDate m_openedOn; // the date the calendar opened on, put back by Escape
    QPointer<QCalendarWidget> m_watchedCalendar;

    QCheckBox *m_tick = nullptr;
    bool m_checkBoxOn = false;
    int m_format = 1;
    QString m_customFormat;
};

} // namespace controls
