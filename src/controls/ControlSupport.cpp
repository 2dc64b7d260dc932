/*
 * Lets Qt widgets be handled by control type names, colour numbers and twips. The colour and
 * geometry setters keep the caller's number in a dynamic property of the widget and then apply its
 * Qt equivalent, because the conversion to a palette colour or to pixels can lose it. The getters
 * answer from that property, so the widget itself carries the state. The beep hook is the one
 * thing held for the whole process.
 */
#include "controls/ControlSupport.h"

#include "controls/DTPicker.h"
#include "vb/VbError.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVariant>
#include <cmath>

namespace controls {

QString typeName(const QObject *object)
{
    if (!object)
        return QStringLiteral("Nothing");
    // Most specific first: the picker is a spin box, a label is a frame.
    if (qobject_cast<const DTPicker *>(object))
        return QStringLiteral("DTPicker");
    if (qobject_cast<const QPushButton *>(object))
        return QStringLiteral("CommandButton");
    if (qobject_cast<const QCheckBox *>(object))
        return QStringLiteral("CheckBox");
    if (qobject_cast<const QRadioButton *>(object))
        return QStringLiteral("OptionButton");
    if (qobject_cast<const QLineEdit *>(object) || qobject_cast<const QPlainTextEdit *>(object))
        return QStringLiteral("TextBox");
    if (qobject_cast<const QComboBox *>(object))
        return QStringLiteral("ComboBox");
    if (qobject_cast<const QLabel *>(object))
        return QStringLiteral("Label");
    if (qobject_cast<const QGroupBox *>(object))
        return QStringLiteral("Frame");
    if (qobject_cast<const QAbstractSpinBox *>(object))
        return QStringLiteral("UpDown");
    // A plain text edit descends from QFrame as a label does, so this test has to stay below both.
    if (qobject_cast<const QFrame *>(object))
        return QStringLiteral("PictureBox");
    return QString::fromLatin1(object->metaObject()->className());
}

void checkType(const QObject *object, const QString &expected, const QString &source, const QString &what)
{
    // The exact name decides: a null object counts as "Nothing", and a DTPicker is refused where
    // "UpDown" is expected although it is a spin box.
    if (typeName(object) != expected)
        throw vb::VbError(kErrWrongType, source,
                          what + QStringLiteral(" property must be of type ") + expected + QLatin1Char('.'));
}

namespace {

QColor systemColour(const QWidget *widget, long colour)
{
    // The application's palette for this kind of widget is asked, not the widget's own, which
    // setBackColour may already have overwritten.
    const QPalette pal = widget ? QApplication::palette(widget) : QApplication::palette();
    if (colour == kColButtonFace)
        return pal.color(QPalette::Button);
    if (colour == kColGreyText)
        return pal.color(QPalette::Disabled, QPalette::Text);
    return pal.color(QPalette::Base);
}

} // namespace

QColor toQColor(const QWidget *widget, long colour)
{
    if (colour & 0x80000000L)
        return systemColour(widget, colour);
    // Red sits in the low byte: 0x80FFFF gives red 255, green 255 and blue 128.
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

namespace {

std::function<void()> &beepHook()
{
    static std::function<void()> hook;
    return hook;
}

void setTw(QWidget *w, const char *name, int twips)
{
    w->setProperty(name, twips);
}

// The stored twips count only while they still round to the present pixels. A width set to 1000
// becomes 67 pixels and reads back as 1000, not 1005; once a layout makes it 80 pixels, the result
// is 1200.
int readTw(const QWidget *w, const char *name, int pixels)
{
    const QVariant stored = w->property(name);
    if (stored.isValid() && toPixels(stored.toInt()) == pixels)
        return stored.toInt();
    return pixels * 15;
}

} // namespace

void setBackColour(QWidget *widget, long colour)
{
    // A system colour is resolved once, at this call; the number is kept so that backColour can
    // return it unchanged.
    widget->setProperty("BackColor", static_cast<qlonglong>(colour));
    QPalette pal = widget->palette();
    const QColor c = toQColor(widget, colour);
    pal.setColor(QPalette::Base, c);
    pal.setColor(QPalette::Button, c);
    pal.setColor(QPalette::Window, c);
    widget->setPalette(pal);
}

long backColour(const QWidget *widget)
{
    const QVariant stored = widget->property("BackColor");
    return stored.isValid() ? static_cast<long>(stored.toLongLong()) : kColWindowBackground;
}

void setForeColour(QWidget *widget, long colour)
{
    widget->setProperty("ForeColor", static_cast<qlonglong>(colour));
    QPalette pal = widget->palette();
    const QColor c = toQColor(widget, colour);
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::Text, c);
    pal.setColor(QPalette::ButtonText, c);
    widget->setPalette(pal);
}

long foreColour(const QWidget *widget)
{
    const QVariant stored = widget->property("ForeColor");
    // Without a stored number the answer is 0, black, whatever the palette shows.
    return stored.isValid() ? static_cast<long>(stored.toLongLong()) : 0;
}

// Rounds to the nearest pixel, halves away from zero: 22 twips give 1, 23 give 2.
int toPixels(double twips) { return static_cast<int>(std::lround(twips / 15.0)); }

void setTwLeft(QWidget *w, int twips)
{
    setTw(w, "twLeft", twips);
    w->move(toPixels(twips), w->y());
}

void setTwTop(QWidget *w, int twips)
{
    setTw(w, "twTop", twips);
    w->move(w->x(), toPixels(twips));
}

void setTwWidth(QWidget *w, int twips)
{
    setTw(w, "twWidth", twips);
    w->resize(toPixels(twips), w->height());
}

void setTwHeight(QWidget *w, int twips)
{
    setTw(w, "twHeight", twips);
    w->resize(w->width(), toPixels(twips));
}

void placeTw(QWidget *w, int left, int top, int width, int height)
{
    // All four are stored before the single geometry change, so that a handler run by it already
    // reads the exact twips.
    setTw(w, "twLeft", left);
    setTw(w, "twTop", top);
    setTw(w, "twWidth", width);
    setTw(w, "twHeight", height);
    w->setGeometry(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

int twLeft(const QWidget *w) { return readTw(w, "twLeft", w->x()); }
int twTop(const QWidget *w) { return readTw(w, "twTop", w->y()); }
int twWidth(const QWidget *w) { return readTw(w, "twWidth", w->width()); }
int twHeight(const QWidget *w) { return readTw(w, "twHeight", w->height()); }

void beep()
{
    if (beepHook())
        beepHook()();
    else
        QApplication::beep();
}

// An empty function brings back the application's own beep.
void setBeepHook(std::function<void()> hook) { beepHook() = std::move(hook); }

} // namespace controls
