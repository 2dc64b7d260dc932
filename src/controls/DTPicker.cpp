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
#include <QStyle>
#include <QStyleOptionComboBox>

#include <cmath>
#include <optional>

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
    // A date set (read from the text, stepped, picked on the calendar, pasted) is shown as the
    // box's own text, and what was typed is done with.
    connect(this, &QDateEdit::dateChanged, this, [this] {
        endTyping();
        m_typed = QString();
        emit valueChanged();
    });
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] { takeEdited(); });
    lineEdit()->installEventFilter(this);
    // A text that spells no date keeps the focus, however the focus was taken (Tab, a click, a
    // button's access key), so no button acts on another date than the one shown.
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
    if (isCalendarKey(event)) {
        event->accept();
        showCalendar();
    } else if (event->matches(QKeySequence::Paste)) {
        event->accept();
        pasteDate();
    } else if (typedAsText()) {
        editKey(event);
    } else {
        QDateEdit::keyPressEvent(event);
    }
}

void DTPicker::focusInEvent(QFocusEvent *event)
{
    QDateEdit::focusInEvent(event);
    // Back from a move refused (or from a menu), the text shows as typed, in the part left.
    if (!m_typed.isNull())
        showTyped(m_partLeft);
}

void DTPicker::focusOutEvent(QFocusEvent *event)
{
    if (event->reason() != Qt::PopupFocusReason)
        finishTyping(); // a move refused brings the focus back to what is typed
    m_partLeft = chosenPart();
    QDateEdit::focusOutEvent(event);
}

// A press on the drop-down arrow opens the calendar on the date the text spells, which Escape
// puts back; a text that spells no date beeps and stays as typed.
void DTPicker::mousePressEvent(QMouseEvent *event)
{
    if (!finishTyping()) {
        event->accept();
        return beep();
    }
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

// A date pasted into a part is taken whole, read as every date the program reads; anything else
// beeps, and the date held stays.
void DTPicker::pasteDate()
{
    const std::optional<vb::Date> pasted = vb::dateFromText(QApplication::clipboard()->text());
    const bool whole = pasted && pasted->serial == std::floor(pasted->serial);
    const QDate wanted = whole ? fromSerial(pasted->serial) : QDate();
    if (!whole || wanted < minimumDate() || wanted > maximumDate() || isReadOnly() || value().isNull())
        return beep();
    const int part = chosenPart();
    endTyping();
    m_typed = QString();
    setDate(wanted);
    showTyped(part);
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
    // A click in the text chooses a part: digits typed there are not typed on from the part the
    // box moved on from.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonPress) {
        m_movedOn = false;
        m_carry = {};
    }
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
