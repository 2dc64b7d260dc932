/*
 * Puts the program's messages in front of the user and starts other programs detached. Ordinary
 * messages go through pf, and reports that may come before pf exists fall back to the message
 * service. A fatal database error is worded by its number, shown, and then turned into a
 * vb::ProgramEnd exception that unwinds to the caller. A failed program start ends in a message
 * and a False result.
 */
#include "appcore/Messages.h"

#include "appcore/DetachedStart.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <QProcess>

#include <cstdint>

namespace app {

long AppMsgBox(const QString &prompt, long buttons, const QString &title, QObject *owner)
{
    const auto &pf = vey::program().pf;
    if (!pf)
        throw vb::VbError(19000, QStringLiteral("MsgBox failure"), QStringLiteral("Error was: ") + prompt);
    return pf->Msgbox(prompt, buttons, title, owner);
}

long ShowMessageAlways(const QString &prompt, long buttons, const QString &title)
{
    // Tested here first because AppMsgBox would raise error 19000 without pf, and the report
    // itself would be lost.
    if (vey::program().pf)
        return AppMsgBox(prompt, buttons, title, nullptr);
    return vey::messageService().show(prompt, buttons, title, nullptr);
}

void ReportUnhandledError(const vb::VbError &error)
{
    // The runtime's own report: it needs none of the program-wide objects, which may not exist yet.
    vey::messageService().show(QStringLiteral("Run-time error '%1':\n\n%2").arg(ShownErrorNumber(error.number())).arg(error.description()),
                               16, ProgramName(), nullptr);
}

// Copes with a missing g as well as an empty name, since ReportUnhandledError may ask before
// either is set.
QString ProgramName()
{
    const auto &g = vey::program().g;
    return g && !g->g_strProgName.isEmpty() ? g->g_strProgName : QStringLiteral("JVR to PLQ Converter");
}

long ShownErrorNumber(long number)
{
    // Narrowing to 32 bits makes a negative number and its unsigned form compare alike:
    // -2147217900 becomes 0x80040E14 and is shown as 3604. 0x80040000 itself stays unchanged.
    const auto bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(number));
    if (bits > 0x80040000u && bits <= 0x8004FFFFu)
        return static_cast<long>(bits - 0x80040000u);
    return number;
}

void ShowFatalDBError(long number, const QString &text, const QString &source, const QString &description)
{
    // Cases match the raw number, so an object error 0x80040000 + 3261 takes the default branch.
    switch (number) {
    case 0:
        ShowMessageAlways(text.isEmpty() ? QStringLiteral("An Unknown Error Occured.") : text, 16, QString());
        break;
    case 101:
        ShowMessageAlways(QStringLiteral("No Record Matched"), 16, QString());
        break;
    case 3261: {
        const auto &g = vey::program().g;
        ShowMessageAlways(QStringLiteral("A table you are trying to acess is locked by another user"), 69,
                          g ? g->g_strProgName : QString());
        break;
    }
    default:
        // Source and description are filled in one call, so a "%3" inside the source text is not
        // taken for a placeholder.
        ShowMessageAlways(QStringLiteral("Error: %1\n\nError Source - %2 (%3)")
                              .arg(ShownErrorNumber(number))
                              .arg(source, description),
                          16, QString());
        break;
    }
    // Reached whichever button was pressed; the function must not return, as it is declared
    // noreturn.
    throw vb::ProgramEnd();
}

void ShowFatalDBError(const vb::VbError &error, const QString &text)
{
    ShowFatalDBError(error.number(), text, error.source(), error.description());
}

namespace {

// Returns false so that both ShellProg forms can chain it behind ||, running it only after a
// failed start. Without pf, AppMsgBox throws instead.
bool cannotRun(const QString &program, const QStringList &arguments)
{
    const QString commandLine = QStringList(QStringList{program} + arguments).join(QLatin1Char(' '));
    AppMsgBox(QStringLiteral("<3> DummyMain: fp.ShellProg: CreateProcess Error - Cannot run the following Command:\n\n")
                  + commandLine,
              0, QString(), nullptr);
    return false;
}

} // namespace

bool ShellProg(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments) || cannotRun(program, arguments);
}

bool ShellProg(int program, const QString &shown, const QStringList &arguments)
{
    int error = 0;
    return StartDetached(program, shown, arguments, error) || cannotRun(shown, arguments);
}

bool ConfirmBackupServiceChoice(const QString &, QObject *) { return false; }

} // namespace app
