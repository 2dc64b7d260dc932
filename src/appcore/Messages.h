#pragma once

#include <QString>
#include <QStringList>

class QObject;

namespace vb {
class VbError;
}

namespace app {

// Every message of the program: shown through pf.Msgbox; returns the answer number. Without pf
// raises error 19000 ("MsgBox failure", "Error was: " + prompt).
long AppMsgBox(const QString &prompt, long buttons, const QString &title, QObject *owner = nullptr);

// AppMsgBox for reports that must reach the user even before (or without) pf: falls back to the
// message service itself. Used by the library checks and the fatal-error report.
long ShowMessageAlways(const QString &prompt, long buttons, const QString &title);

// Reports a database failure and ends the program (throws vb::ProgramEnd after the message):
//   0: the text, or "An Unknown Error Occured." when empty; 101: "No Record Matched";
//   3261: "A table you are trying to acess is locked by another user" (Retry/Cancel, program name
//   as title); any other: "Error: <n>", a blank line, "Error Source - <source> (<description>)".
// An object error 0x80040000 + n is shown as n.
[[noreturn]] void ShowFatalDBError(long number, const QString &text, const QString &source = {},
                                   const QString &description = {});
[[noreturn]] void ShowFatalDBError(const vb::VbError &error, const QString &text = {});

// Reports an error that no handler took, as the language runtime reports one ("Run-time error '<n>':",
// a blank line, the description; OK with the critical icon, the program's name as title). The caller
// then ends the program.
void ReportUnhandledError(const vb::VbError &error);

// The program's name for its messages: the one the start-up sets, else the one it ships with (a
// message can come before the start-up has set it).
QString ProgramName();

// The number an error is shown with: an object error 0x80040000 + n (n > 0) as n.
long ShownErrorNumber(long number);

// Starts a program detached, with its arguments as a list (never through a shell), and returns
// at once. When it cannot be started, shows the failure message and returns False.
bool ShellProg(const QString &program, const QStringList &arguments);
// The same for a program held open at a descriptor (-1: none stands there), shown by its path: the
// very file opened runs (app::StartDetached), none found at the name again.
bool ShellProg(int program, const QString &shown, const QStringList &arguments);

// The parameter dialog asks this before accepting an on-line backup choice; it never accepts.
bool ConfirmBackupServiceChoice(const QString &text, QObject *owner);

} // namespace app
