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
    const bool movedOn = std::exchange(m_movedOn, false);
    event->accept();
    if (isCalendarKey(event)) {
        showCalendar();
    } else if ((key == Qt::Key_Left || key == Qt::Key_Right) && mods == Qt::NoModifier) {
        moveByKey(key == Qt::Key_Right, movedOn);
    } else if (isPartSeparator(event)) {
        endPartBySeparator();
    } else if (event->text().size() == 1 && event->text().at(0).isDigit() &&
               !(mods & (Qt::ControlModifier | Qt::AltModifier)) && !isReadOnly() && !value().isNull()) {
        typeDigit(event);
    } else if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_AltGr ||
               key == Qt::Key_Meta) {
        m_movedOn = movedOn; // a key held for the next one ends nothing being typed
        QDateEdit::keyPressEvent(event);
    } else if (key == Qt::Key_Backspace && mods == Qt::NoModifier && typingYear()) {
        m_typed.chop(1);
        showTyped();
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
    if (!finishTypedYear())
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
    if (!finishTypedYear())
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
    if (dayHeldBack()) {
        setTextQuietly(textFromDateTime(dateTime()));
        showPart(part);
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
// April) or refuse it (31 in February), so the day and month are read here and held as typed (see
// holdParts). A part is complete at two digits, or when no further digit could follow (a day from
// 4, a month from 2), and the box moves on to the next part.
void DTPicker::typeDayOrMonth(Section section, int part)
{
    const int most = section == DaySection ? 31 : 12;
    if (m_typed.toInt() > most)
        m_typed = m_typed.right(1); // a digit that cannot follow starts the part afresh
    const int typed = m_typed.toInt();
    if (typed > 0) {
        const QDate shown = date();
        if (section == DaySection)
            holdParts(typed, shown.month(), shown.year());
        else
            holdParts(shownDay(), typed, shown.year());
    }
    if (m_typed.size() >= 2 || typed * 10 > most) {
        selectPart(part + 1);
        m_movedOn = currentSectionIndex() != part;
    } else {
        setSelectedSection(section);
    }
}

bool DTPicker::isNumberPart(Section section) const
{
    const QString shown = sectionText(section);
    return !shown.isEmpty() && std::all_of(shown.begin(), shown.end(), [](QChar c) { return c.isDigit(); });
}

// The date of the parts shown. A day that the month and year cannot hold is never cut to the
// month's last day: it stays shown as typed, the date holds the last day meanwhile, and the box
// may not be left until a month or year typed can hold it (31 typed in April, then 03, is 31/03).
void DTPicker::holdParts(int day, int month, int year)
{
    const int last = QDate(year, month, 1).daysInMonth();
    m_typedDay = day > last ? day : 0;
    setDate(QDate(year, month, std::min(day, last)));
    showTyped();
}

int DTPicker::shownDay() const { return m_typedDay > 0 ? m_typedDay : date().day(); }

bool DTPicker::dayHeldBack() const { return m_typedDay > 0 && m_typedDay != date().day(); }

// A day held back comes back once the month and year shown can hold it.
void DTPicker::keepTypedDay()
{
    if (dayHeldBack())
        holdParts(m_typedDay, date().month(), date().year());
}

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
        setCurrentSection(YearSection);
        return;
    }
    setYear(year);
}

bool DTPicker::typingYear() const
{
    return m_typingPart >= 0 && m_typingPart < sectionCount() && sectionAt(m_typingPart) == YearSection &&
           m_typed.size() < 4 && displayFormat().contains(QLatin1String("yyyy"));
}

void DTPicker::setYear(int year) { holdParts(shownDay(), date().month(), year); }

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

// What is typed, ended as the box is left: false while the parts shown make no date (a year half
// typed, or a day the month and year cannot hold), and the box keeps the focus.
bool DTPicker::finishTyping()
{
    if (!finishTypedYear())
        return false;
    keepTypedDay();
    return !dayHeldBack();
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
    m_typedDay = 0;
    endTyping();
    showTyped();
}

// The parts as typed: the date held, with a day held back in place of its day and the digits of a
// year being typed in place of its year. The box is not told: its own check would put the date
// held back.
void DTPicker::showTyped()
{
    const QString held = textFromDateTime(dateTime());
    QString shown = held;
    int yearAt = -1;
    if (dayHeldBack() || typingYear()) {
        setTextQuietly(held); // the parts' places are the box's own, reckoned on the text it shows
        const int dayAt = dayHeldBack() ? partStart(DaySection) : -1;
        yearAt = typingYear() ? partStart(YearSection) : -1;
        // The later part first, so that the earlier one's place stands.
        for (int at : {std::max(dayAt, yearAt), std::min(dayAt, yearAt)}) {
            if (at >= 0 && at == dayAt)
                shown.replace(at, 2, QString::number(m_typedDay)); // held 28-30, typed 29-31
            else if (at >= 0)
                shown.replace(at, sectionText(YearSection).size(), m_typed);
        }
    }
    if (shown == lineEdit()->text())
        return;
    const int part = currentSectionIndex();
    if (yearAt >= 0)
        setCurrentSection(YearSection); // before the text: the box shows its own text as it moves
    setTextQuietly(shown);
    if (yearAt >= 0)
        lineEdit()->setCursorPosition(yearAt + m_typed.size());
    else
        showPart(part);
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
    if (typingYear() || dayHeldBack()) {
        showPart(m_partLeft);
        showTyped();
    } else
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
    showPart(index);
}

void DTPicker::showPart(int index)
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
    m_typedDay = 0;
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
