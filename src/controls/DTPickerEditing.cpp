#include "controls/DTPicker.h"

#include "controls/ControlSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>

// The date box's editing keys beside typing: Up and Down, Home and End, Backspace and Delete, and
// its own menu.
namespace controls {

// Up and Down step the part chosen from the parts as shown, a day or month held included: 31
// typed in April, then Down, is 31/03. A step to a date that does not exist beeps and changes
// nothing rather than cut the day to the month reached, as does a step from a part half typed.
void DTPicker::stepBy(int steps)
{
    const int part = currentSectionIndex();
    const Section section = currentSection();
    if (!stepsPart(section)) {
        dropTyped();
        QDateEdit::stepBy(steps);
        return;
    }
    if (!finishPart())
        return beep();
    int day = shownDay(), month = shownMonth(), year = date().year();
    (section == DaySection ? day : section == MonthSection ? month : year) += steps;
    const QDate reached = QDate(year, month, 1).isValid() ? QDate(year, month, day) : QDate();
    if (!reached.isValid() || reached < minimumDate() || reached > maximumDate())
        return beep();
    m_typedDay = m_typedMonth = -1;
    endTyping();
    setDate(reached);
    showTyped(part);
}

// Every step of a day, month or year is tried, so that one that makes no date beeps.
QAbstractSpinBox::StepEnabled DTPicker::stepEnabled() const
{
    if (stepsPart(currentSection()))
        return StepUpEnabled | StepDownEnabled;
    return QDateEdit::stepEnabled();
}

bool DTPicker::stepsPart(Section section) const
{
    return (section == DaySection || section == MonthSection || section == YearSection) && !isReadOnly() &&
           !value().isNull();
}

// Home and End move to the first and last part as Left and Right do, keeping what is typed; End
// leaves the cursor after the year, where Backspace erases its last digit.
void DTPicker::moveToEnd(bool end)
{
    if (!finishPart())
        return beep();
    keepTypedDay();
    endTyping();
    showTyped(end ? sectionCount() - 1 : 0, end);
}

// Backspace and Delete erase the selection, or the digit before or after the cursor, inside one
// part; what is left of the part is typed there, and a part left empty or half typed (a year of
// three digits) is typed again before the box may be left, never filled back from the date held.
// False for a format with names, which the box edits itself.
bool DTPicker::erase(bool back)
{
    QLineEdit *edit = lineEdit();
    static const QRegularExpression nonDigit(QStringLiteral("\\D"));
    const QStringList runs = edit->text().split(nonDigit);
    if (runs.size() != sectionCount())
        return false;
    int from = edit->selectionStart();
    int to = from + static_cast<int>(edit->selectedText().size());
    if (!edit->hasSelectedText()) {
        from = edit->cursorPosition() - (back ? 1 : 0);
        to = from + 1;
    }
    int part = -1, start = 0;
    for (int i = 0; i < runs.size() && part < 0; ++i) {
        if (from >= start && to <= start + runs.at(i).size())
            part = i;
        else
            start += static_cast<int>(runs.at(i).size()) + 1;
    }
    if (part < 0 || (part != m_typingPart && !finishPart())) {
        beep(); // a separator, two parts at once, or another part unfinished
        return true;
    }
    if (part != m_typingPart && m_typingPart >= 0) {
        endTyping(); // the other part, finished, may show otherwise now (a year of two digits)
        return erase(back);
    }
    const Section section = sectionAt(part);
    if (section == YearSection && !displayFormat().contains(QLatin1String("yyyy")))
        return false; // a two-digit year the box reads itself
    QString digits = runs.at(part);
    digits.remove(from - start, to - from);
    endTyping();
    m_typingPart = part;
    m_typed = digits;
    if (section == DaySection)
        m_typedDay = -1;
    else if (section == MonthSection)
        m_typedMonth = -1;
    if (digits.isEmpty() || section == YearSection)
        showTyped(part, true);
    else if (section == DaySection)
        holdParts(digits.toInt(), shownMonth(), date().year());
    else
        holdParts(shownDay(), digits.toInt(), date().year());
    return true;
}

// The box's own menu: its Paste takes a whole date as Ctrl+V does, and its Cut and Delete erase as
// the Delete key does; the line's own menu would put any text in the box. There is no Undo: the
// line's history holds texts, not dates.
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
    QAction *cut = add(QLineEdit::tr("Cu&t"), QKeySequence::Cut, editable && selected);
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
    if (chosen == cut || chosen == copy)
        edit->copy();
    if (chosen == paste)
        pasteDate();
    else if ((chosen == cut || chosen == erased) && !erase(false))
        edit->del();
    else if (chosen == all)
        edit->selectAll();
    else if (chosen == up || chosen == down)
        stepBy(chosen == up ? 1 : -1);
}

} // namespace controls
