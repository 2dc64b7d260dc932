#include "controls/DTPicker.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QLocale>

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
