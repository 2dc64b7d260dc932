#include "controls/DTPicker.h"

#include "controls/ControlSupport.h"
#include "controls/FocusValidation.h"
#include "vb/Conversions.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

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
    // A year left unfinished keeps the focus, however the focus was taken (Tab, a click, a
    // button's access key), so no button acts on the date held before.
    validation::addHandler(this, [this] {
        if (!m_yearHeld)
            return true;
        beep();
        return false;
    });
    validation::addLeaveHandler(this, [this] {
        m_yearHeld = false;
        endTyping();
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
    event->accept();
    if ((key == Qt::Key_F4 && mods == Qt::NoModifier) ||
        (mods == Qt::AltModifier && (key == Qt::Key_Down || key == Qt::Key_Up))) {
        showCalendar();
    } else if ((key == Qt::Key_Left || key == Qt::Key_Right) && mods == Qt::NoModifier) {
        if (!finishTypedYear())
            return beep();
        keepTypedDay();
        selectPart(currentSectionIndex() + (key == Qt::Key_Right ? 1 : -1));
    } else if (isPartSeparator(event)) {
        if (m_typingPart == currentSectionIndex()) {
            if (!finishTypedYear())
                return beep();
            keepTypedDay();
            selectPart(m_typingPart + 1);
        }
        endTyping();
    } else if (event->text().size() == 1 && event->text().at(0).isDigit() &&
               !(mods & (Qt::ControlModifier | Qt::AltModifier)) && !isReadOnly() && !value().isNull()) {
        typeDigit(event);
    } else if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_AltGr ||
               key == Qt::Key_Meta) {
        QDateEdit::keyPressEvent(event); // a key held for the next one ends nothing being typed
    } else if (key == Qt::Key_Backspace && mods == Qt::NoModifier && typingYear()) {
        m_typed.chop(1);
        showTypedYear();
    } else {
        m_typedDay = 0;
        endTyping();
        QDateEdit::keyPressEvent(event);
    }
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
    QDateEdit::keyPressEvent(event);
    // The box moves on by itself once a part is complete; a year is complete at four digits.
    if (currentSectionIndex() != part || (section == YearSection && m_typed.size() >= 4)) {
        keepTypedDay();
        endTyping();
    }
}

// The box itself would cut a day to the month it shows as the digit is typed (31 becomes 30 in
// April) or refuse it (31 in February), so the day and month are read here: the date shown is the
// one typed so far, its day cut to the month, and the day typed comes back once a month can hold
// it. A part is complete at two digits, or when no further digit could follow (a day from 4, a
// month from 2), and the next part is chosen.
void DTPicker::typeDayOrMonth(Section section, int part)
{
    const int most = section == DaySection ? 31 : 12;
    if (m_typed.toInt() > most)
        m_typed = m_typed.right(1); // a digit that cannot follow starts the part afresh
    const int typed = m_typed.toInt();
    if (section == DaySection)
        m_typedDay = typed;
    const QDate shown = date();
    const int month = section == MonthSection ? typed : shown.month();
    const int day = section == DaySection ? typed : (m_typedDay > 0 ? m_typedDay : shown.day());
    if (typed > 0) {
        const int last = QDate(shown.year(), month, 1).daysInMonth();
        setDate(QDate(shown.year(), month, std::min(day, last)));
    }
    if (m_typed.size() >= 2 || typed * 10 > most)
        selectPart(part + 1);
    else
        setSelectedSection(section);
}

bool DTPicker::isNumberPart(Section section) const
{
    const QString shown = sectionText(section);
    return !shown.isEmpty() && std::all_of(shown.begin(), shown.end(), [](QChar c) { return c.isDigit(); });
}

// Once a part is complete, or the focus leaves, a typed day that was cut to its month comes back
// when the month and year now shown can hold it.
void DTPicker::keepTypedDay()
{
    if (m_typedDay <= 0 || date().day() == m_typedDay)
        return;
    QString shown = text();
    int pos = 0;
    if (validate(shown, pos) != QValidator::Acceptable)
        return;
    const QDate typed(date().year(), date().month(), m_typedDay);
    if (typed.isValid())
        setDate(typed);
}

// The box would pad a year as it is typed ("2" shows as 0002) and refuse a first 0, so the year is
// read here: it shows as typed and is the date's year once it has four digits.
void DTPicker::typeYear()
{
    if (m_typed.size() < 4) {
        showTypedYear();
        return;
    }
    const QDate held = date();
    const int year = m_typed.toInt();
    const QDate first(year, held.month(), 1);
    endTyping();
    if (!first.isValid() || first.addMonths(1) <= minimumDate() || first > maximumDate()) {
        beep(); // a year the box cannot hold (0000) is typed again; the year held comes back
        setDate(held);
        lineEdit()->setText(textFromDateTime(dateTime()));
        setCurrentSection(YearSection);
        return;
    }
    setYear(year);
}

bool DTPicker::typingYear() const
{
    return m_typingPart >= 0 && m_typingPart < sectionCount() && sectionAt(m_typingPart) == YearSection &&
           m_typed.size() < 4;
}

// The year typed so far in place of the year held. The box is not told: its own check would put
// the year held back.
void DTPicker::showTypedYear()
{
    QString shown = textFromDateTime(dateTime());
    const QString held = date().toString(QStringLiteral("yyyy"));
    const int at = shown.lastIndexOf(held);
    if (at < 0)
        return;
    shown.replace(at, held.size(), m_typed);
    setCurrentSection(YearSection);
    QLineEdit *edit = lineEdit();
    {
        const QValidator *check = edit->validator();
        const QSignalBlocker quiet(edit);
        edit->setValidator(nullptr);
        edit->setText(shown);
        edit->setValidator(check);
    }
    edit->setCursorPosition(at + m_typed.size());
}

void DTPicker::setYear(int year)
{
    const QDate held = date();
    const int day = m_typedDay > 0 ? m_typedDay : held.day();
    const QDate wanted(year, held.month(), std::min(day, QDate(year, held.month(), 1).daysInMonth()));
    setDate(wanted);
    m_typedDay = 0;
}

// A year typed with fewer than four digits ends as the part is left. Two digits are the year as
// every date the program reads takes them; one or three (or none) are a year half typed, and no
// guess is made: false, and the year stays as typed.
bool DTPicker::finishTypedYear()
{
    if (!typingYear())
        return true;
    if (m_typed.size() != 2)
        return false;
    setYear(vb::fullYear(m_typed));
    endTyping();
    return true;
}

void DTPicker::endTyping()
{
    m_typingPart = -1;
    m_typed.clear();
}

void DTPicker::focusInEvent(QFocusEvent *event)
{
    QDateEdit::focusInEvent(event);
    if (m_yearHeld) { // back from a move refused for an unfinished year: the year as typed
        m_yearHeld = false;
        showTypedYear();
        return;
    }
    m_typedDay = 0;
    endTyping();
}

void DTPicker::focusOutEvent(QFocusEvent *event)
{
    m_yearHeld = !finishTypedYear();
    QDateEdit::focusOutEvent(event);
    keepTypedDay();
}

void DTPicker::mousePressEvent(QMouseEvent *event)
{
    m_typedDay = 0;
    endTyping();
    QDateEdit::mousePressEvent(event);
}

bool DTPicker::isPartSeparator(const QKeyEvent *event) const
{
    const QString text = event->text();
    if (text.size() != 1 || text.at(0).isLetterOrNumber() || text.at(0).isSpace() ||
        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    return displayFormat().contains(text.at(0));
}

void DTPicker::selectPart(int index)
{
    endTyping();
    if (sectionCount() > 0)
        setSelectedSection(sectionAt(std::clamp(index, 0, sectionCount() - 1)));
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
