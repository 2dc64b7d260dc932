#pragma once

#include <QString>
#include <functional>

class QColor;
class QObject;
class QWidget;

// Small helpers every wrapper shares: the type names that binding checks against, the colours of
// the common look, positions in twips, and the beep that refuses a key.
namespace controls {

// Error numbers of the wrapper set-up errors.
constexpr long kErrWrongType = -2147221503;  // 0x80040001
constexpr long kErrSetUp = -2147221502;      // 0x80040002

// Colours as the forms store them (&HBBGGRR, or a system colour with the top bit set).
constexpr long kColWindowBackground = static_cast<long>(0x80000005);
constexpr long kColButtonFace = static_cast<long>(0x8000000F);
constexpr long kColLightDisabled = 0xEFEFEF;
constexpr long kColRed = 0x0000FF;
constexpr long kColBlue = 0xFF0000;
constexpr long kColGreyText = static_cast<long>(0x80000011);

// The colour a stored colour value stands for on a widget.
QColor toQColor(const QWidget *widget, long colour);

// The run-time type name a bound control answers to: "CommandButton", "TextBox", "DTPicker",
// "CheckBox", "ComboBox", "Label", "PictureBox", "UpDown", "OptionButton", "Frame"; anything else
// gives its class name, and no object gives "Nothing".
QString typeName(const QObject *object);

// Throws vb::VbError(kErrWrongType, source, "<what> property must be of type <type>.") unless the
// object has the expected type name.
void checkType(const QObject *object, const QString &expected, const QString &source,
               const QString &what = QStringLiteral("Client"));

// Background colour of a control, kept as the stored colour value ("BackColor" property) and
// painted through the palette.
void setBackColour(QWidget *widget, long colour);
long backColour(const QWidget *widget);
// Text colour, likewise ("ForeColor").
void setForeColour(QWidget *widget, long colour);
long foreColour(const QWidget *widget);

// Positions and sizes in twips (15 twips to a pixel). The exact twips are kept on the widget so a
// place that is not a whole pixel reads back as it was set.
int toPixels(double twips);
void setTwLeft(QWidget *w, int twips);
void setTwTop(QWidget *w, int twips);
void setTwWidth(QWidget *w, int twips);
void setTwHeight(QWidget *w, int twips);
void placeTw(QWidget *w, int left, int top, int width, int height);
int twLeft(const QWidget *w);
int twTop(const QWidget *w);
int twWidth(const QWidget *w);
int twHeight(const QWidget *w);

// The system beep; tests may count beeps through a hook of their own.
void beep();
void setBeepHook(std::function<void()> hook);

} // namespace controls
