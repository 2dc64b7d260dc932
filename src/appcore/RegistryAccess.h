#pragma once

#include "vb/Variant.h"

#include <QString>
#include <cstdint>

// The settings store. Settings that outlive a run live in one INI file per scope (current user,
// local machine) laid out as the family's registry keys: a key path such as
// "SOFTWARE\Veyro\Zarvo" is a group of the file, a value name an entry in it.
//
// Files: $JVR_SETTINGS_DIR/CurrentUser.ini and $JVR_MACHINE_SETTINGS_DIR/LocalMachine.ini when those
// variables are set (the machine folder defaults to the user folder then); otherwise the user's
// configuration folder and the system's configuration folder, each in a "Veyro" sub-folder. With
// HOME empty the user's folder is found from the account's home folder as the system keeps it;
// without one the user's settings have no file (told once, as an unusable file is).
// The user's file is private to its owner. The machine file is written only when this user may
// write it; otherwise its values are kept in the user's file under the same key followed by
// "\HKLM" (the shadow key), and a value missing there is read from the machine file.
//
// Each file is read whole from the file itself and saved whole in its place (veyshared/IniSettings,
// veyshared/WholeFileCopy), with no other file worked on in between: a save the disk cannot take
// whole leaves the file as it was.
// Settings are a convenience and never stop the program: reading needs no write (a key is made on
// the way only where its file can be written), and a file that cannot be read or written is told
// once per run, by name (a failed save apart from what its reading told), after which the store
// works from its defaults (empty values, changes dropped). A file edited by hand or damaged keeps
// the settings that read, as every settings file of the program does (veyshared/SettingsFile.h):
// a byte-order mark before it is read past; a stray line (no setting, key or remark), a value whose
// quote is not closed on its line, and damage (bytes that are no text, such as the zero bytes a
// power failure leaves), are passed over, told once with the lines where they stand, and left out
// when the file is next written. A file from which no setting can be read (no text, or
// nothing but stray lines) is moved aside whole as "<file>.damaged-<time>" (with "-2", "-3", ...
// after it when that name is taken), kept for a look, and the store starts afresh; a file read past
// its damage is kept as it stood once for the same bytes, at the first save. A copy left beside a
// file by a run stopped while it saved is cleared when a run first reads the file. Only a value
// name outside the routing list, or a hive not recognised, is an error (2051).
namespace app {

// Hive numbers as the family's programs pass them (32-bit, so negative).
inline constexpr std::int32_t HKEY_CURRENT_USER = static_cast<std::int32_t>(0x80000001u);
inline constexpr std::int32_t HKEY_LOCAL_MACHINE = static_cast<std::int32_t>(0x80000002u);

// Value types.
inline constexpr int REG_SZ = 1;    // text
inline constexpr int REG_DWORD = 4; // 32-bit number

inline constexpr long kRegistryError = 2051;

// Reads a value; an empty text when it does not exist or cannot be read. With an empty key the
// routing list picks the key (and the key variable receives it); a name outside the list raises
// 2051.
QString RegGetData(const QString &valueName, const vb::Variant &hive, bool &perDataset, QString &key);
QString RegGetData(const QString &valueName, const vb::Variant &hive);

// Writes a value as text (type 1) or as a 32-bit number (type 4); other types write nothing.
void RegSetData(const QString &valueName, const QString &value, const vb::Variant &hive,
                bool &perDataset, QString &key, int type = REG_SZ);
void RegSetData(const QString &valueName, const QString &value, const vb::Variant &hive,
                int type = REG_SZ);

// Plain existence test and creation of a key; neither raises errors.
bool RegKeyExists(std::int32_t hive, const QString &key);
void RegCreateSubKey(std::int32_t hive, const QString &key);

// The inner steps, public for the callers that name keys themselves and for tests.
std::int32_t ParseSection(const vb::Variant &hive);
void ValidateKey(const QString &valueName, std::int32_t hive, bool perDataset, QString &key);
QString KeepAlphaNum(const QString &text);
QString FamilyKey();
QString ProgramKey();

// The files the store uses now (they follow the environment variables above); the user's is empty
// when the account has no home folder.
QString userSettingsFile();
QString machineSettingsFile();

} // namespace app
