#include "controls/DTPicker.h"

#include "controls/ControlSupport.h"
#include "controls/FocusValidation.h"
#include "vb/Conversions.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace controls {

namespace {
constexpr int kTickWidth = 18;
constexpr int kLineEditMargin = 2; // the line edit's own space either side of its text
constexpr int kSmallestPixelSize = 8;

QDate fromSerial(double serial) { return QDate(1899, 12, 30).addDays(static_cast<qint64>(serial)); }
double toSerial(const QDate &d) { return static_cast<double>(QDate(1899, 12, 30).daysTo(d)); }
} // namespace

DTPicker::DTPicker(QWidget *parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    applyFormat();
    connect(this, &QDateEdit::dateChanged, this, [this] { emit valueChanged(); });
    // A year left unfinished, or a day the month and year typed cannot hold, keeps the focus,
    // however the focus was taken (Tab, a click, a button's access key), so no button acts on
    // another date than the one shown.
    validation::addHandler(this, [this] {
        if (finishTyping())
            return true;
        beep();
        return false;
    });
    // What is typed is kept while another window has the focus, and shows again on return.
    validation::addLeaveHandler(this, [this] {
        const QWidget *now = QApplication::focusWidget();
        if (now && now->window() == window())
            dropTyped();
    });
}

vb::Variant DTPicker::value() const
{
    if (m_checkBoxOn && !m_tick->isChecked())
        return vb::Variant::null();
    return vb::Variant(vb::Date{toSerial(date())});
}

void DTPicker::setValue(const vb::Variant &v)
{
    if (v.isNull() || v.isEmpty()) {
        if (m_checkBoxOn)
            m_tick->setChecked(false);
        return;
    }
    if (m_checkBoxOn)
        m_tick->setChecked(true);
    setDate(fromSerial(v.toDate().serial));
}

void DTPicker::setCheckBox(bool on)
{
    m_checkBoxOn = on;
    if (on && !m_tick) {
        m_tick = new QCheckBox(this);
        m_tick->setObjectName(QStringLiteral("tick"));
        m_tick->setChecked(true);
        m_tick->setFocusPolicy(Qt::NoFocus);
        connect(m_tick, &QCheckBox::toggled, this, [this](bool ticked) {
            lineEdit()->setEnabled(ticked);
            emit valueChanged();
        });
    }
    if (m_tick) {
        m_tick->setVisible(on);
        lineEdit()->setTextMargins(on ? kTickWidth : 0, 0, 0, 0);
        m_tick->setGeometry(2, (height() - kTickWidth) / 2, kTickWidth, kTickWidth);
    }
}

void DTPicker::setFormat(int format)
{
    m_format = format;
    applyFormat();
}

void DTPicker::setCustomFormat(const QString &format)
{
    m_customFormat = format;
    applyFormat();
}

bool DTPicker::showsBlank() const { return m_format == 3 && m_customFormat.trimmed().isEmpty(); }

void DTPicker::applyFormat()
{
    switch (m_format) {
    case 0: setDisplayFormat(QStringLiteral("dddd, d MMMM yyyy")); break;
    case 2: setDisplayFormat(QStringLiteral("HH:mm:ss")); break;
    case 3:
        if (!showsBlank())
            setDisplayFormat(m_customFormat);
        break;
    default: setDisplayFormat(QStringLiteral("dd/MM/yyyy")); break;
    }
    // A blank custom format shows an empty field: the text is painted in no colour at all.
    QPalette pal = lineEdit()->palette();
    QColor text = palette().color(QPalette::Text);
    text.setAlpha(showsBlank() ? 0 : 255);
    pal.setColor(QPalette::Text, text);
    lineEdit()->setPalette(pal);
    fitTextToBox();
}

void DTPicker::fitTextToBox()
{
    // The forms give the box the width the date needs in their own small face; in a wider face the
    // drop-down arrow would hide the last digits, so the text is drawn smaller until it fits.
    QLineEdit *edit = lineEdit();
    const QMargins margins = edit->textMargins();
    const int room = edit->contentsRect().width() - margins.left() - margins.right() - 2 * kLineEditMargin;
    const QString widest = QLocale::c().toString(QDateTime(QDate(2000, 12, 28), QTime(23, 58, 58)), displayFormat());
    QFont face = font();
    if (face.pixelSize() <= 0)
        face.setPixelSize(QFontInfo(face).pixelSize());
    while (room > 0 && face.pixelSize() > kSmallestPixelSize && QFontMetrics(face).horizontalAdvance(widest) > room)
        face.setPixelSize(face.pixelSize() - 1);
    edit->setFont(face);
}

void DTPicker::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = mods == Qt::NoModifier;
    const bool editable = !isReadOnly() && !value().isNull();
    const bool movedOn = std::exchange(m_movedOn, false);
    event->accept();
    if (isCalendarKey(event)) {
        showCalendar();
    } else if ((key == Qt::Key_Left || key == Qt::Key_Right) && plain) {
        moveByKey(key == Qt::Key_Right, movedOn);
    } else if ((key == Qt::Key_Home || key == Qt::Key_End) && plain) {
        moveToEnd(key == Qt::Key_End);
    } else if (isPartSeparator(event)) {
        endPartBySeparator();
    } else if (event->text().size() == 1 && event->text().at(0).isDigit() &&
               !(mods & (Qt::ControlModifier | Qt::AltModifier)) && editable) {
        typeDigit(event);
    } else if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_AltGr ||
               key == Qt::Key_Meta) {
        m_movedOn = movedOn; // a key held for the next one ends nothing being typed
        QDateEdit::keyPressEvent(event);
    } else if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && plain && editable &&
               erase(key == Qt::Key_Backspace)) {
    } else if ((key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) &&
               plain) {
        QDateEdit::keyPressEvent(event); // steps through stepBy, which reads the parts as typed
    } else if (event->matches(QKeySequence::Paste)) {
        pasteDate();
    } else {
        dropTyped();
        QDateEdit::keyPressEvent(event);
    }
}

// Right just after the box moved on by itself stays on the part it moved to, as a separator does:
// a farmer who ends a full day with Right would otherwise skip the month.
void DTPicker::moveByKey(bool right, bool movedOn)
{
    if (!finishPart())
        return beep();
    keepTypedDay();
    if (!(right && movedOn))
        selectPart(currentSectionIndex() + (right ? 1 : -1));
}

// A separator ends the part being typed; with nothing typed in the part shown (the box moved on
// by itself, or the user came there) it ends nothing.
void DTPicker::endPartBySeparator()
{
    const int part = m_typingPart;
    if (part != currentSectionIndex()) {
        endTyping();
        return;
    }
    if (!finishPart())
        return beep();
    keepTypedDay();
    selectPart(part + 1);
}

void DTPicker::typeDigit(QKeyEvent *event)
{
    const int part = currentSectionIndex();
    if (m_typingPart != part) {
        m_typingPart = part;
        m_typed.clear();
    }
    m_typed += event->text();
    const Section section = sectionAt(part);
    if ((section == DaySection || section == MonthSection) && isNumberPart(section)) {
        typeDayOrMonth(section, part);
        return;
    }
    if (section == YearSection && displayFormat().contains(QLatin1String("yyyy"))) {
        typeYear();
        return;
    }
    // A part the box reads itself (a month name, ...) is read against the text of the date held.
    if (partsHeld()) {
        setTextQuietly(textFromDateTime(dateTime()));
        choosePart(part);
    }
    QDateEdit::keyPressEvent(event);
    // The box moves on by itself once a part is complete; a year is complete at four digits.
    if (currentSectionIndex() != part || (section == YearSection && m_typed.size() >= 4)) {
        endTyping();
        keepTypedDay();
        m_movedOn = currentSectionIndex() != part;
    }
}

// The box itself would cut a day to the month it shows as the digit is typed (31 becomes 30 in
// April), refuse it (31 in February) or keep only a digit of a day or month that no date has (32,
// 13), so the day and month are read here and held as typed (see holdParts). A part is complete at
// two digits, or when no further digit could follow (a day from 4, a month from 2), and the box
// moves on to the next part.
void DTPicker::typeDayOrMonth(Section section, int part)
{
    const int most = section == DaySection ? 31 : 12;
    const int typed = m_typed.toInt();
    if (section == DaySection)
        holdParts(typed, shownMonth(), date().year());
    else
        holdParts(shownDay(), typed, date().year());
    if (m_typed.size() >= 2 || typed * 10 > most) {
        selectPart(part + 1);
        m_movedOn = currentSectionIndex() != part;
    } else {
        showTyped(part); // the part stays chosen for its next digit
    }
}

bool DTPicker::isNumberPart(Section section) const
{
    const QString shown = sectionText(section);
    return !shown.isEmpty() && std::all_of(shown.begin(), shown.end(), [](QChar c) { return c.isDigit(); });
}

// The date of the parts shown. A day or month that makes no date is never taken as another: it
// stays shown as typed, the date holds the nearest day of the box's month meanwhile, and the box
// may not be left until the parts typed make a date (31 typed in April, then 03, is 31/03; a month
// 13 waits for a month typed again).
void DTPicker::holdParts(int day, int month, int year)
{
    const bool monthExists = month >= 1 && month <= 12;
    const int inMonth = monthExists ? month : date().month();
    const int last = QDate(year, inMonth, 1).daysInMonth();
    m_typedMonth = monthExists ? -1 : month;
    m_typedDay = day >= 1 && day <= last ? -1 : day;
    setDate(QDate(year, inMonth, std::clamp(day, 1, last)));
    showTyped();
}

int DTPicker::shownDay() const { return m_typedDay >= 0 ? m_typedDay : date().day(); }

int DTPicker::shownMonth() const { return m_typedMonth >= 0 ? m_typedMonth : date().month(); }

bool DTPicker::partsHeld() const { return m_typedDay >= 0 || m_typedMonth >= 0; }

// A day held back comes back once the month and year shown can hold it.
void DTPicker::keepTypedDay()
{
    if (partsHeld())
        holdParts(shownDay(), shownMonth(), date().year());
}

// A day or month part emptied by Backspace or Delete and not typed again.
bool DTPicker::partEmptied() const
{
    if (m_typingPart < 0 || m_typingPart >= sectionCount() || !m_typed.isEmpty())
        return false;
    const Section section = sectionAt(m_typingPart);
    return section == DaySection || section == MonthSection;
}

// Ends the part being typed as it is left: false, and the part stays as typed, while it is empty or
// a year half typed.
bool DTPicker::finishPart() { return finishTypedYear() && !partEmptied(); }

// The box would pad a year as it is typed ("2" shows as 0002) and refuse a first 0, so the year is
// read here: it shows as typed and is the date's year once it has four digits.
void DTPicker::typeYear()
{
    if (m_typed.size() < 4) {
        showTyped();
        return;
    }
    const QDate held = date();
    const int year = m_typed.toInt();
    const QDate first(year, held.month(), 1);
    endTyping();
    if (!first.isValid() || first.addMonths(1) <= minimumDate() || first > maximumDate()) {
        beep(); // a year the box cannot hold (0000) is typed again; the year held comes back
        showTyped();
        return;
    }
    setYear(year);
}

bool DTPicker::typingYear() const
{
    return m_typingPart >= 0 && m_typingPart < sectionCount() && sectionAt(m_typingPart) == YearSection &&
           m_typed.size() < 4 && displayFormat().contains(QLatin1String("yyyy"));
}

void DTPicker::setYear(int year) { holdParts(shownDay(), shownMonth(), year); }

// A year typed with fewer than four digits ends as the part is left. Two digits are the year as
// every date the program reads takes them; one or three (or none) are a year half typed, and no
// guess is made: false, and the year stays as typed.
bool DTPicker::finishTypedYear()
{
    if (!typingYear())
        return true;
    if (m_typed.size() != 2)
        return false;
    const int year = vb::fullYear(m_typed);
    endTyping();
    setYear(year);
    return true;
}

// What is typed, ended as the box is left: false while the parts shown make no date (a part empty
// or half typed, a day or month no date has, or a day the month and year cannot hold), and the box
// keeps the focus.
bool DTPicker::finishTyping()
{
    if (!finishPart())
        return false;
    keepTypedDay();
    return !partsHeld();
}

void DTPicker::endTyping()
{
    m_movedOn = false;
    m_typingPart = -1;
    m_typed.clear();
}

// Forgets what is typed; the date held shows.
void DTPicker::dropTyped()
{
    m_typedDay = m_typedMonth = -1;
    endTyping();
    showTyped();
}

// What a part shows in place of the box's own digits: a day or month held as typed, a part
// emptied, the digits of a year being typed; nothing (a null text) for the box's own.
QString DTPicker::shownPart(Section section, int width) const
{
    const bool typingHere = m_typingPart >= 0 && m_typingPart < sectionCount() && sectionAt(m_typingPart) == section;
    if (section == YearSection)
        return typingYear() ? m_typed : QString();
    if (typingHere && m_typed.isEmpty())
        return QStringLiteral(""); // empty, not null
    const int held = section == DaySection ? m_typedDay : m_typedMonth;
    return held < 0 ? QString() : QStringLiteral("%1").arg(held, width, 10, QLatin1Char('0'));
}

// The parts as typed: the date held, with what shownPart gives in place of its parts, and the part
// `part` chosen: selected whole, or the cursor at its end while digits are typed into it (and
// after End). The box chooses the part on its own text first, so that it knows the part chosen,
// and is not told of the text: its own check would put the date held back.
void DTPicker::showTyped(int part, bool cursorAtEnd)
{
    part = std::clamp(part, 0, std::max(0, sectionCount() - 1));
    QString shown = textFromDateTime(dateTime());
    setTextQuietly(shown);
    struct Replaced { int at; int length; QString text; };
    std::vector<Replaced> replaced;
    for (Section section : {DaySection, MonthSection, YearSection}) {
        const int at = partStart(section);
        int length = 0;
        while (at >= 0 && at + length < shown.size() && shown.at(at + length).isDigit())
            ++length;
        const QString text = at >= 0 ? shownPart(section, length) : QString();
        if (!text.isNull())
            replaced.push_back({at, length, text});
    }
    choosePart(part);
    QLineEdit *edit = lineEdit();
    int from = edit->selectionStart(), length = static_cast<int>(edit->selectedText().size());
    if (from < 0) {
        from = edit->cursorPosition();
        length = 0;
    }
    // The later parts first, so that the earlier ones' places stand; the part chosen moves with
    // the parts before it.
    std::sort(replaced.begin(), replaced.end(), [](const Replaced &a, const Replaced &b) { return a.at > b.at; });
    for (const Replaced &r : replaced) {
        shown.replace(r.at, r.length, r.text);
        if (r.at < from)
            from += static_cast<int>(r.text.size()) - r.length;
        else if (r.at == from)
            length = static_cast<int>(r.text.size());
    }
    setTextQuietly(shown);
    const bool typingHere = part == m_typingPart && (typingYear() || partEmptied());
    const QSignalBlocker quiet(edit);
    if (cursorAtEnd || typingHere)
        edit->setCursorPosition(from + length);
    else
        edit->setSelection(from, length);
}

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

// Where the digits of a part start in the text shown, as the box places its parts (a day of the
// week is no number part), or -1.
int DTPicker::partStart(Section section)
{
    QLineEdit *edit = lineEdit();
    const QString shown = edit->text();
    const int cursor = edit->cursorPosition();
    const QSignalBlocker quiet(edit); // the box is not moved: the cursor goes back where it was
    int start = -1;
    for (int i = 0; i < sectionCount() && start < 0; ++i) {
        if (sectionAt(i) != section)
            continue;
        setCurrentSectionIndex(i);
        const int at = edit->cursorPosition();
        if (at < shown.size() && shown.at(at).isDigit())
            start = at;
    }
    edit->setCursorPosition(cursor);
    return start;
}

void DTPicker::focusInEvent(QFocusEvent *event)
{
    QDateEdit::focusInEvent(event);
    // Back from a move refused, the parts show as typed, in the part left, to be finished.
    if (typingYear() || partsHeld() || partEmptied())
        showTyped(m_partLeft);
    else
        dropTyped();
}

void DTPicker::focusOutEvent(QFocusEvent *event)
{
    m_partLeft = currentSectionIndex();
    finishTyping(); // a move refused brings the focus back to what is typed
    QDateEdit::focusOutEvent(event);
}

// A press on the drop-down arrow opens the calendar on the date held, which Escape puts back.
void DTPicker::mousePressEvent(QMouseEvent *event)
{
    dropTyped();
    watchCalendar();
    m_openedOn = date();
    QDateEdit::mousePressEvent(event);
}

bool DTPicker::isCalendarKey(const QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return (key == Qt::Key_F4 && mods == Qt::NoModifier) ||
           (mods == Qt::AltModifier && (key == Qt::Key_Down || key == Qt::Key_Up));
}

// The separators a farmer types between the parts of a date, and any other the format shows.
bool DTPicker::isPartSeparator(const QKeyEvent *event) const
{
    const QString text = event->text();
    if (text.size() != 1 || text.at(0).isLetterOrNumber() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    static const QString typed = QStringLiteral(".- /");
    return typed.contains(text.at(0)) || displayFormat().contains(text.at(0));
}

void DTPicker::selectPart(int index)
{
    endTyping();
    showTyped(index);
}

// The box's own choice of a part, on the text it shows.
void DTPicker::choosePart(int index)
{
    if (sectionCount() > 0)
        setSelectedSection(sectionAt(std::clamp(index, 0, sectionCount() - 1)));
}

// A date pasted into a part is taken whole, read as every date the program reads; anything else
// beeps, and the date held stays.
void DTPicker::pasteDate()
{
    const std::optional<vb::Date> pasted = vb::dateFromText(QApplication::clipboard()->text());
    const bool whole = pasted && pasted->serial == std::floor(pasted->serial);
    const QDate wanted = whole ? fromSerial(pasted->serial) : QDate();
    if (!whole || wanted < minimumDate() || wanted > maximumDate() || isReadOnly() || value().isNull())
        return beep();
    const int part = currentSectionIndex();
    m_typedDay = m_typedMonth = -1;
    endTyping();
    setDate(wanted);
    selectPart(part);
}

void DTPicker::showCalendar()
{
    // The date box opens its calendar only for a press on its drop-down arrow, so the keys press
    // there.
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    const QPoint arrow = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this).center();
    QMouseEvent press(QEvent::MouseButtonPress, arrow, mapToGlobal(arrow), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    mousePressEvent(&press);
}

// The open calendar takes the keys itself (Alt+Down would move it a week), so the picker watches
// them there: the keys that open it close it, as on a combo, and Escape puts back the date it
// opened on, whatever the arrows moved to.
void DTPicker::watchCalendar()
{
    QCalendarWidget *calendar = calendarWidget();
    if (!calendar || calendar == m_watchedCalendar)
        return;
    m_watchedCalendar = calendar;
    calendar->installEventFilter(this);
    for (QWidget *inside : calendar->findChildren<QWidget *>())
        inside->installEventFilter(this);
}

bool DTPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && m_watchedCalendar && m_watchedCalendar->isVisible()) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        const bool escape = key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
        if (escape || isCalendarKey(key)) {
            m_watchedCalendar->window()->close();
            if (escape)
                setDate(m_openedOn);
            return true;
        }
    }
    return QDateEdit::eventFilter(watched, event);
}

void DTPicker::changeEvent(QEvent *event)
{
    QDateEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitTextToBox();
}

void DTPicker::resizeEvent(QResizeEvent *event)
{
    QDateEdit::resizeEvent(event);
    fitTextToBox();
    if (m_tick)
        m_tick->setGeometry(2, (height() - kTickWidth) / 2, kTickWidth, kTickWidth);
}

} // namespace controls
