#pragma once

#include "vb/Variant.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace dao {
class Database;
}

class QLabel;
class QWidget;

namespace app {

// Every occurrence of find replaced; compare 0 exact, 1 ignoring letter case. An empty text gives
// "", an empty find leaves the text as it is.
QString ReplaceText(const QString &text, const QString &find, const QString &replacement, int compare = 0);

// pf.NoNull of the value: "" for Null.
QString NoNullText(const vb::Variant &value);

// DAOFuncs.TempTableExists: True when the database (the open dataset when null) has the table.
bool TempTableExistsCheck(const QString &table, dao::Database *database = nullptr);

// pf.TransferSign of the two nominal codes, as a whole number: each half of a transfer carries it.
std::int32_t GetTransferSign(const QString &nominalA, const QString &nominalB);
// Stops (or, with null, restarts) the redrawing of one window; one window at a time, as the
// platform allowed. The locked state is kept in g.g_lngLockedWindow (non-zero while locked).
void LockWindowRedraw(QWidget *window);

// Sends keys to the focused widget: plain characters and the names in braces the input controls
// use ("{TAB}", "{HOME}", "{END}", "{ENTER}", "{ESC}", "{BS}", "{DEL}", "{LEFT}", "{RIGHT}",
// "{UP}", "{DOWN}"). With wait True the keys are handled before it returns.
void SendKeysTo(const QString &keys, bool wait);

// Red text for an error, blue otherwise; sets the text and shows the label.
void SetParamLabel(QLabel *label, bool isError, const QString &text);

// The application help file (the program folder's "Zarvo.chm" once start-up has set it).
QString AppHelpFile();
void SetAppHelpFile(const QString &path);

// Opens a page of the help file through the desktop's viewer; returns 0 and says so when it cannot.
// The opener is replaceable for tests (it gets the file and the page; True when it opened).
std::int32_t ShowHelpPage(QWidget *owner, std::int32_t page);
using HelpOpener = std::function<bool(const QString &helpFile, std::int32_t page)>;
void SetHelpOpener(HelpOpener opener);

// True when the folder lies on a network file system (or its drive cannot be found).
bool IsOnNetworkDrive(const QString &folder);

// The start-up step for help files on a network drive. The desktop viewer opens local and network
// files alike, so nothing has to be permitted: this only reports whether the program folder is on
// a network drive.
bool EnableNetworkHelp();

} // namespace app
