#include "controls/ControlLinks.h"

#include "appcore/Messages.h"
#include "controls/WindowHelpers.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QTimer>

namespace controls::links {

namespace {

vey::Declarations *g() { return vey::program().g.get(); }

// Keys the start-up services do not send for us: the function keys.
bool sendFunctionKey(const QString &keys)
{
    static const QRegularExpression fKey(QStringLiteral("^\\{F([0-9]{1,2})\\}$"), QRegularExpression::CaseInsensitiveOption);
    const auto m = fKey.match(keys);
    if (!m.hasMatch())
        return false;
    const int key = Qt::Key_F1 + m.captured(1).toInt() - 1;
    QTimer::singleShot(0, qApp, [key] {
        if (QWidget *target = QApplication::focusWidget()) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
            QApplication::sendEvent(target, &release);
        }
    });
    return true;
}

} // namespace

long highlightColour() { return g() ? g()->colHighlightBackColour : 0x80FFFF; }

QString curFormat()
{
    // The currency format comes from the open dataset; until one is open, pounds and pence.
    const QString format = g() ? g()->strCurFormat : QString();
    return format.isEmpty() ? QStringLiteral("#,##0.00") : format;
}

QString progName() { return g() ? g()->g_strProgName : QString(); }

vb::Date today() { return g() ? g()->g_dtmToday : vb::Date{}; }

long scrollBarSize() { return g() ? g()->g_lngScrollBarSize : 0; }

bool introFormIsActive() { return g() && g()->g_blnIntroFormIsActive; }

void setResponse(const QString &answer)
{
    if (g())
        g()->g_strResponse = answer;
}

void setLastForm(const QString &formName)
{
    if (g())
        g()->strLastForm = formName;
}

void setExtraText(const QString &text)
{
    if (g())
        g()->g_strExtraText = text;
}

QString extraText() { return g() ? g()->g_strExtraText : QString(); }

// The dialog shows its caption as the caller gave it.
QString setTitle(const QString &caption) { return caption; }

void writeLogFile(int level, const QString &text)
{
    if (const auto &pf = vey::program().pf) {
        try {
            pf->WriteLogFile(level, text);
        } catch (...) {
            // A log line that cannot be written must not stop a form from closing.
        }
    }
}

bool doEscapeOrNot(int &keyCode, QWidget *activeControl)
{
    if (keyCode != Qt::Key_Escape && keyCode != 27)
        return false;
    // Escape in an open drop-down list closes the list, not the form.
    if (auto *combo = qobject_cast<QComboBox *>(activeControl))
        return !(combo->view() && combo->view()->isVisible());
    return true;
}

bool isEIDPrefixValid(QString &prefix, QString &message)
{
    // An electronic-identification prefix is the three-digit country code of the tags.
    prefix = prefix.trimmed();
    static const QRegularExpression digits(QStringLiteral("^[0-9]{3}$"));
    if (digits.match(prefix).hasMatch())
        return true;
    message = QStringLiteral("The EID prefix must be the three-digit country code of the tags.");
    return false;
}

long appMsgBox(const QString &prompt, long buttons, const QString &title, QObject *owner)
{
    return app::AppMsgBox(prompt, buttons, title, owner);
}

void sendKeysTo(const QString &keys)
{
    if (!sendFunctionKey(keys))
        SendKeysTo(keys, false);
}

void setParamLabel(QLabel *label, bool isError, const QString &text) { SetParamLabel(label, isError, text); }

void lockWindowRedraw(QWidget *window) { LockWindowRedraw(window); }

bool confirmBackupServiceChoice(const QString &text, QWidget *owner)
{
    return app::ConfirmBackupServiceChoice(text, owner);
}

bool redrawLocked() { return g() && g()->g_lngLockedWindow != 0; }

void reportHandlerError(const QString &where, const std::exception &error)
{
    QString prompt;
    if (const auto *vbError = dynamic_cast<const vb::VbError *>(&error))
        prompt = QStringLiteral("Error - ") + QString::number(vbError->number()) + QStringLiteral("\r\rError Source - ") +
                 where + QStringLiteral(" | ") + vbError->source() + QStringLiteral(" (") + vbError->description() +
                 QStringLiteral(")");
    else
        prompt = QStringLiteral("Error Source - ") + where + QStringLiteral(" (") + QString::fromUtf8(error.what()) +
                 QStringLiteral(")");
    try {
        appMsgBox(prompt, 16, QString());
    } catch (const std::exception &) {
        // With no message service left there is no one to tell.
    }
}

} // namespace controls::links
