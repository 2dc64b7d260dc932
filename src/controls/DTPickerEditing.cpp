#include "controls/DTPicker.h"

#include "controls/ControlSupport.h"
#include "vb/Conversions.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalBlocker>

#include <algorithm>
#include <utility>

// The date box's text as typed. While the user edits it, the text is the box's truth: keys change
// the text, and the date handed on is the one the whole text spells, read as the box is left (or
// its calendar opened). Up and Down step a date read from the parts shown.
namespace controls {

namespace {

struct DateParts {
    int day = 0;
    int month = 0;
    int year = 0;
};

const QRegularExpression &nonDigit()
{
    static const QRegularExpression pattern(QStringLiteral("[^0-9]"));
    return pattern;
}

// The day, month and year a text spells whole, in that order: one or two digits for the day and
// the month and two or four for the year, parted by ".", "/", "-" or a space. A year of two digits
// is read as every date the program reads one. None where the text spells none.
std::optional<DateParts> spelledParts(const QString &text)
{
    static const QRegularExpression written(
        QStringLiteral("^([0-9]{1,2})[./ -]([0-9]{1,2})[./ -]([0-9]{2}|[0-9]{4})$"));
    const QRegularExpressionMatch match = written.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return DateParts{match.captured(1).toInt(), match.captured(2).toInt(), vb::fullYear(match.captured(3))};
}

} // namespace

// The short date (day, month and year in digits) is typed as text; a format with names or a time
// is edited by the box itself.
bool DTPicker::typedAsText() const
{
    static const QRegularExpression digitsOnly(QStringLiteral("^d{1,2}[^a-zA-Z]M{1,2}[^a-zA-Z](yy|yyyy)$"));
    return digitsOnly.match(displayFormat()).hasMatch();
}

void DTPicker::editKey(QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = mods == Qt::NoModifier;
    const bool editable = !isReadOnly() && !value().isNull();
    const bool movedOn = std::exchange(m_movedOn, false);
    const Carry carry = std::exchange(m_carry, {});
    const QString text = event->text();
    event->accept();
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_AltGr ||
        key == Qt::Key_Meta) {
        m_movedOn = movedOn; // a key held for the next one ends nothing being typed
        m_carry = carry;
        QDateEdit::keyPressEvent(event);
    } else if (text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9') &&
               !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        if (editable)
            typeDigit(text.at(0), carry, movedOn);
    } else if (isPartSeparator(event)) {
        typeSeparator(carry);
    } else if ((key == Qt::Key_Left || key == Qt::Key_Right) && plain) {
        moveByKey(key == Qt::Key_Right, movedOn);
    } else if ((key == Qt::Key_Home || key == Qt::Key_End) && plain) {
        moveToEnd(key == Qt::Key_End);
    } else if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && plain) {
        if (editable)
            erase(key == Qt::Key_Backspace);
    } else if (event->matches(QKeySequence::Cut)) {
        if (editable)
            cut();
    } else {
        // Up and Down step through stepBy; Ctrl+A selects as the menu's Select All. A text the line
        // edit changes itself is taken as typed; one the box put back from its date is not shown.
        QDateEdit::keyPressEvent(event);
        if (!m_typed.isNull() && lineEdit()->text() != m_typed)
            showTyped(chosenPart());
    }
}

QString DTPicker::shownText() const { return m_typed.isNull() ? textFromDateTime(dateTime()) : m_typed; }

QStringList DTPicker::shownParts() const { return shownText().split(nonDigit()); }

// The part the cursor is in, or the selection starts in, on the text shown: Ctrl+A and the menu's
// Select All both choose the day.
int DTPicker::chosenPart() const
{
    const QLineEdit *edit = lineEdit();
    const int at = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    const QStringList parts = edit->text().split(nonDigit());
    int end = -1;
    for (int i = 0; i < parts.size(); ++i) {
        end += static_cast<int>(parts.at(i).size()) + 1;
        if (at <= end)
            return i;
    }
    return static_cast<int>(parts.size()) - 1;
}

// A digit goes into the part chosen, in place of its digits or after those being typed there. A
// day or month is full at two digits and the box moves on to the next part, so that a date typed
// with no separator (311225, 31122025) fills the parts in turn.
void DTPicker::typeDigit(QChar digit, Carry carry, bool movedOn)
{
    QStringList parts = shownParts();
    const int part = chosenPart();
    if (parts.size() != 3)
        return beep();
    if (m_typingPart != part) {
        if (!movedOn)
            carry = {}; // the digits go elsewhere than where the box moved on to
        m_typingPart = part;
        parts[part].clear();
    }
    parts[part] += digit;
    if (carry.from >= 0)
        carry.digits += digit;
    if (part < 2 && parts.at(part).size() >= 2) {
        if (carry.from < 0)
            carry = {part, parts, {}};
        m_typingPart = -1;
        showParts(parts, part + 1);
        m_movedOn = true;
    } else {
        showParts(parts, part);
    }
    m_carry = carry;
}

// A separator ends the part being typed and chooses the next; with nothing typed in the part (the
// box moved on by itself, or the user came there) it ends nothing. Digits typed on after the box
// moved on by itself are the end of the part it moved on from: `311.` is a day of three digits and
// `15.200.` a month of three, never 31 and a month 1 or 20 and a year 0.
void DTPicker::typeSeparator(const Carry &carry)
{
    if (!carry.digits.isEmpty() && !carry.wholeDate())
        return giveBack(carry);
    const int part = chosenPart();
    if (m_typingPart != part)
        return endTyping();
    if (part >= 2 || !finishPart())
        return beep(); // nothing after the year, or a part empty or half typed
    showTyped(part + 1);
}

void DTPicker::giveBack(const Carry &carry)
{
    QStringList parts = carry.parts;
    parts[carry.from] += carry.digits;
    endTyping();
    showParts(parts, carry.from + 1);
}

// Right just after the box moved on by itself stays on the part it moved to, as a separator does:
// a farmer who ends a full day with Right would otherwise skip the month.
void DTPicker::moveByKey(bool right, bool movedOn)
{
    const int part = chosenPart();
    if (!finishPart())
        return beep();
    showTyped(right && movedOn ? part : std::clamp(part + (right ? 1 : -1), 0, 2));
}

// Home and End move to the first and last part as Left and Right do, keeping what is typed; End
// leaves the cursor after the year, where Backspace erases its last digit.
void DTPicker::moveToEnd(bool end)
{
    if (!finishPart())
        return beep();
    showTyped(end ? 2 : 0);
    if (end)
        choosePart(2, true);
}

// Backspace and Delete erase the selection, or the digit before or after the cursor, inside one
// part; what is left of the part is typed there, and a part left empty or half typed (a year of
// three digits) is typed again before the box may be left. False for a format the box edits
// itself.
bool DTPicker::erase(bool back)
{
    if (!typedAsText())
        return false;
    const QLineEdit *edit = lineEdit();
    const QStringList parts = shownParts();
    int from = edit->selectionStart();
    int to = from + static_cast<int>(edit->selectedText().size());
    if (!edit->hasSelectedText()) {
        from = edit->cursorPosition() - (back ? 1 : 0);
        to = from + 1;
    }
    int part = -1, start = 0;
    for (int i = 0; i < parts.size() && part < 0; ++i) {
        if (from >= start && to <= start + parts.at(i).size())
            part = i;
        else
            start += static_cast<int>(parts.at(i).size()) + 1;
    }
    // A separator, two parts at once, or another part that cannot be ended.
    if (parts.size() != 3 || part < 0 || (part != m_typingPart && !finishPart())) {
        beep();
        return true;
    }
    QStringList erased = shownParts(); // the other part ended may show otherwise (a year of two digits)
    erased[part].remove(from - start, to - from);
    endTyping();
    m_typingPart = part;
    showParts(erased, part);
    return true;
}

// Cut copies the selection and erases it as Delete does.
void DTPicker::cut()
{
    QLineEdit *edit = lineEdit();
    if (!edit->hasSelectedText())
        return;
    edit->copy();
    if (!erase(false))
        edit->del();
}

// Ends the part being typed: a day or month of one digit shows with two, a year of two digits as
// every date the program reads it. False, and the part stays as typed, while a day or month is
// empty or a year has other than two or four digits.
bool DTPicker::finishPart()
{
    QStringList parts = shownParts();
    if (m_typingPart < 0 || m_typingPart >= parts.size())
        return true;
    QString &digits = parts[m_typingPart];
    if (m_typingPart == 2) {
        if (digits.size() != 2 && digits.size() != 4)
            return false;
        digits = QStringLiteral("%1").arg(vb::fullYear(digits), 4, 10, QLatin1Char('0'));
    } else if (digits.isEmpty()) {
        return false;
    } else if (digits.size() == 1) {
        digits.prepend(QLatin1Char('0'));
    }
    const int part = chosenPart();
    m_typingPart = -1;
    showParts(parts, part);
    return true;
}

// The text typed, read whole as the box is left or its calendar opened: the date it spells is the
// box's date. False, and the text stays as typed, while it spells none.
bool DTPicker::finishTyping()
{
    if (m_typed.isNull())
        return true;
    const Carry carry = std::exchange(m_carry, {});
    if (!carry.digits.isEmpty() && !carry.wholeDate())
        giveBack(carry);
    if (!finishPart())
        return false;
    const std::optional<QDate> read = spelledDate();
    if (!read)
        return false;
    const int part = chosenPart();
    endTyping();
    m_typed = QString();
    setDate(*read);
    showTyped(part);
    return true;
}

std::optional<QDate> DTPicker::spelledDate() const
{
    const std::optional<DateParts> parts = spelledParts(shownText());
    const QDate date = parts ? QDate(parts->year, parts->month, parts->day) : QDate();
    if (!date.isValid() || date < minimumDate() || date > maximumDate())
        return std::nullopt;
    return date;
}

void DTPicker::endTyping()
{
    m_movedOn = false;
    m_typingPart = -1;
    m_carry = {};
}

// Forgets what is typed; the date held shows.
void DTPicker::dropTyped()
{
    endTyping();
    m_typed = QString();
    showTyped(chosenPart());
}

// Shows the parts, joined by the format's separators, as typed.
void DTPicker::showParts(const QStringList &parts, int part)
{
    QString text = parts.at(0);
    int next = 1;
    for (QChar c : displayFormat()) {
        if (c != QLatin1Char('d') && c != QLatin1Char('M') && c != QLatin1Char('y') && next < parts.size())
            text += c + parts.at(next++);
    }
    m_typed = text;
    showTyped(part);
}

// Shows the text, as typed or the date's own, with the part chosen: the cursor at the end of the
// digits being typed, any other part selected whole.
void DTPicker::showTyped(int part)
{
    setTextQuietly(shownText());
    choosePart(part, part == m_typingPart);
}

void DTPicker::choosePart(int part, bool cursorAtEnd)
{
    QLineEdit *edit = lineEdit();
    const QStringList parts = edit->text().split(nonDigit());
    part = std::clamp(part, 0, static_cast<int>(parts.size()) - 1);
    int start = 0;
    for (int i = 0; i < part; ++i)
        start += static_cast<int>(parts.at(i).size()) + 1;
    const int length = static_cast<int>(parts.at(part).size());
    const QSignalBlocker quiet(edit); // the box is not told: it would choose its own part
    if (cursorAtEnd)
        edit->setCursorPosition(start + length);
    else
        edit->setSelection(start, length);
}

// A text the line edit changed itself (the X selection pasted with the middle button, a drop, an
// undo) is the text as typed from then on, read whole as any other.
void DTPicker::takeEdited()
{
    if (!typedAsText())
        return;
    endTyping();
    m_typed = lineEdit()->text();
}

// The box is not told of the text: its own check would put the date held back.
void DTPicker::setTextQuietly(const QString &text)
{
    QLineEdit *edit = lineEdit();
    if (edit->text() == text)
        return;
    const QValidator *check = edit->validator();
    const QSignalBlocker quiet(edit);
    edit->setValidator(nullptr);
    edit->setText(text);
    edit->setValidator(check);
}

// Up and Down step the part chosen from the parts as shown, a day the month cannot hold included:
// 31 typed in April, then Down, is 31/03. A step to a date that does not exist beeps and changes
// nothing rather than cut the day to the month reached, as does a step from a text that spells no
// parts (a part half typed).
void DTPicker::stepBy(int steps)
{
    if (!typedAsText()) {
        QDateEdit::stepBy(steps);
        return;
    }
    const int part = chosenPart();
    m_carry = {};
    if (isReadOnly() || value().isNull())
        return;
    std::optional<DateParts> shown = finishPart() ? spelledParts(shownText()) : std::nullopt;
    if (!shown)
        return beep();
    (part == 0 ? shown->day : part == 1 ? shown->month : shown->year) += steps;
    const QDate reached(shown->year, shown->month, shown->day);
    if (!reached.isValid() || reached < minimumDate() || reached > maximumDate())
        return beep();
    endTyping();
    m_typed = QString();
    setDate(reached);
    showTyped(part);
}

// Every step of a day, month or year is tried, so that one that makes no date beeps.
QAbstractSpinBox::StepEnabled DTPicker::stepEnabled() const
{
    if (typedAsText() && !isReadOnly() && !value().isNull())
        return StepUpEnabled | StepDownEnabled;
    return QDateEdit::stepEnabled();
}

// The box's own menu: its Paste takes a whole date as Ctrl+V does, its Cut and Delete erase as the
// Delete key does, and its Select All selects as Ctrl+A does; the line's own menu would put any text
// in the box. There is no Undo: the line's history holds texts, not dates.
void DTPicker::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    QLineEdit *edit = lineEdit();
    const bool editable = !isReadOnly() && !value().isNull();
    const bool selected = edit->hasSelectedText();
    QMenu menu;
    const auto add = [&menu](const QString &text, QKeySequence::StandardKey key, bool enabled) {
        const QString shortcut = QKeySequence(key).toString(QKeySequence::NativeText);
        QAction *action = menu.addAction(text + QLatin1Char('\t') + shortcut);
        action->setEnabled(enabled);
        return action;
    };
    QAction *cutting = add(QLineEdit::tr("Cu&t"), QKeySequence::Cut, editable && selected);
    QAction *copy = add(QLineEdit::tr("&Copy"), QKeySequence::Copy, selected);
    QAction *paste = add(QLineEdit::tr("&Paste"), QKeySequence::Paste,
                         editable && !QApplication::clipboard()->text().isEmpty());
    QAction *erased = menu.addAction(QLineEdit::tr("Delete"));
    erased->setEnabled(editable && selected);
    menu.addSeparator();
    QAction *all = add(QLineEdit::tr("Select All"), QKeySequence::SelectAll, !edit->text().isEmpty());
    menu.addSeparator();
    QAction *up = menu.addAction(tr("&Step up"));
    QAction *down = menu.addAction(tr("Step &down"));
    up->setEnabled(stepEnabled() & StepUpEnabled);
    down->setEnabled(stepEnabled() & StepDownEnabled);
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : mapToGlobal(rect().center());
    const QPointer<DTPicker> alive(this);
    const QAction *chosen = menu.exec(at);
    if (!alive || !chosen)
        return;
    if (chosen == copy)
        edit->copy();
    else if (chosen == cutting)
        cut();
    else if (chosen == paste)
        pasteDate();
    else if (chosen == erased && !erase(false))
        edit->del();
    else if (chosen == all)
        selectAll();
    else if (chosen == up || chosen == down)
        stepBy(chosen == up ? 1 : -1);
}

} // namespace controls
