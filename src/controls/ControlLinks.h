#pragma once

#include "vb/Variant.h"

#include <QString>
#include <exception>

class QLabel;
class QObject;
class QWidget;

// What the input controls use of the program-wide objects and the start-up services, gathered in
// one place so the wrappers and the dialog read them by one name each time (never cached).
namespace controls::links {

long highlightColour();   // g.colHighlightBackColour
QString curFormat();      // g.strCurFormat
QString progName();       // g.g_strProgName
vb::Date today();         // g.g_dtmToday
long scrollBarSize();     // g.g_lngScrollBarSize (twips)
bool introFormIsActive(); // g.g_blnIntroFormIsActive
void setResponse(const QString &answer);   // g.g_strResponse
void setLastForm(const QString &formName); // g.strLastForm
void setExtraText(const QString &text);    // g.g_strExtraText
QString extraText();

QString setTitle(const QString &caption); // pf.SetTitle
void writeLogFile(int level, const QString &text); // pf.WriteLogFile
// pf.DoEscapeOrNot: True when the key-down is to act as Escape for the active control.
bool doEscapeOrNot(int &keyCode, QWidget *activeControl);
// pf.IsEIDPrefixValid: may rewrite the prefix; on False the message says why.
bool isEIDPrefixValid(QString &prefix, QString &message);

long appMsgBox(const QString &prompt, long buttons, const QString &title, QObject *owner = nullptr);
// Keystrokes in key-string notation ("{Tab}", "{F1}") delivered to the focused widget after the
// calling handler has returned, as if typed.
void sendKeysTo(const QString &keys);
void setParamLabel(QLabel *label, bool isError, const QString &text);
void lockWindowRedraw(QWidget *window); // nullptr releases the lock
bool confirmBackupServiceChoice(const QString &text, QWidget *owner);

bool redrawLocked(); // g.g_lngLockedWindow is not 0
// An error inside an event handler of a control: shown to the user, so that it never ends the
// program. Where names the handler ("veyCombo.KeyDown").
void reportHandlerError(const QString &where, const std::exception &error);

} // namespace controls::links
