#pragma once

#include "vb/Variant.h"

#include <QString>

namespace dao {
class Database;
}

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

// The application help file (the program folder's "Zarvo.chm" once start-up has set it).
QString AppHelpFile();
void SetAppHelpFile(const QString &path);

// True when the folder lies on a network file system (or its drive cannot be found).
bool IsOnNetworkDrive(const QString &folder);

// The start-up step for help files on a network drive. The desktop viewer opens local and network
// files alike, so nothing has to be permitted: this only reports whether the program folder is on
// a network drive.
bool EnableNetworkHelp();

} // namespace app
