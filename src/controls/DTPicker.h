#pragma once

#include "vb/Variant.h"

#include <QDateEdit>
#include <QPointer>
#include <QStringList>

#include <optional>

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
    // date it opened on. Ctrl+V, and Paste on the box's menu, take a whole date pasted. Backspace,
    // Delete and Cut erase digits of a part, which must then be typed again before the box is left.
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
    // Digits typed on after the box moved on by itself from the full part `from` (a day or month
    // of two digits): `parts` are the parts as they were then, `digits` those typed since.
    struct Carry {
        int from = -1;
        QStringList parts;
        QString digits;
        // Six or eight digits typed with no separator from the day: a whole date as written.
        bool wholeDate() const { return from == 0 && (digits.size() == 4 || digits.size() == 6); }
    };

    void applyFormat();
    void fitTextToBox();
    static bool isCalendarKey(const QKeyEvent *event);
    bool isPartSeparator(const QKeyEvent *event) const;
    void pasteDate();
    void showCalendar();
    void watchCalendar();

    // Editing the text as typed (DTPickerEditing.cpp).
    bool typedAsText() const;
    void editKey(QKeyEvent *event);
    QString shownText() const;
    QStringList shownParts() const;
    int chosenPart() const;
    void typeDigit(QChar digit, Carry carry, bool movedOn);
    void typeSeparator(const Carry &carry);
    void giveBack(const Carry &carry);
    void moveByKey(bool right, bool movedOn);
    void moveToEnd(bool end);
    bool erase(bool back);
    void cut();
    bool finishPart();
    bool finishTyping();
    void endTyping();
    void dropTyped();
    void showParts(const QStringList &parts, int part);
    void showTyped(int part);
    void choosePart(int part, bool cursorAtEnd);
    void takeEdited();
    void setTextQuietly(const QString &text);
    std::optional<QDate> spelledDate() const;

    // The box's text as the user typed it, shown in place of the date's own text until it is read
    // whole (as the box is left, or the calendar opened) or a date is set; null while the box
    // shows its date.
    QString m_typed;
    // The part whose digits are being typed: a digit adds to them; in any other part the first
    // digit typed replaces the part's digits.
    int m_typingPart = -1;
    // The box moved on by itself (a part full): the next key, if Right, keeps the part it moved to.
    bool m_movedOn = false;
    Carry m_carry;
    int m_partLeft = 0; // the part the focus left from, shown again when the move is refused
    QDate m_openedOn; // the date the calendar opened on, put back by Escape
    QPointer<QCalendarWidget> m_watchedCalendar;

    QCheckBox *m_tick = nullptr;
    bool m_checkBoxOn = false;
    int m_format = 1;
    QString m_customFormat;
};

} // namespace controls
