#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The switches other programs of the family and the updater start this program with:
// "/" name, optionally ":" value, separated by blanks or tabs; double quotes in a value keep
// blanks, tabs, "/" and ":" in it. Names are case-sensitive.
namespace app {

// One command-line text from the program's arguments (without the program itself). An argument
// that holds blanks or tabs, as a shell hands over "/AR:My Folder,Live.CDF", gets its value
// quoted so that it stays one switch.
QString CommandLineText(const QStringList &arguments);

// The command line ProcessCommandLine reads: set by main, else made from the application's
// arguments.
QString ProgramCommandLine();
void SetProgramCommandLine(const QString &text);

// Applies the switches of the command line to g. With a filter, only switches of that name are
// processed; with the filter "MB" or "AR" the switch's value is only returned split at "," in
// values (when it is not empty). dataSetPath receives the dataset path built by the last MB or AR
// switch processed; secondText is always emptied. False when a switch failed (its message has been
// shown or logged); the remaining switches are applied all the same. helpOwner is the window a
// help page asked for with PRC opens over.
bool ProcessCommandLine(const QString &commandLine, QString &dataSetPath, QString &secondText,
                        const QString &filter, QStringList &values, QWidget *helpOwner = nullptr);
bool ProcessCommandLine(QString &dataSetPath, QString &secondText, const QString &filter,
                        QStringList &values, QWidget *helpOwner = nullptr);

// A truth field: trimmed, not empty and, upper-cased, "TRUE", "1" or "-1".
bool IsTrueField(const QString &field);

} // namespace app
