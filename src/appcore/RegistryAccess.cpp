#include "appcore/RegistryAccess.h"


#include "dao/PlainFiles.h"

#include "vb/Conversions.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/MessageService.h"
#include "veyshared/OwnFiles.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/SettingsFile.h"
#include "veyshared/WholeFileCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace app {

namespace {

const QString kModule = QStringLiteral("RegistryAccess");
// Registry keys exist even when they hold no value; an INI group does not. Every created key
// carries this entry so that it can be told apart from a key never made.
const QString kKeyMarker = QStringLiteral(".key");
const QString kShadowSuffix = QStringLiteral("\\HKLM");

enum class Target { ProgramKey, FamilyKey };

struct Route {
    std::int32_t hive;
    Target target;
    std::array<const char *, 9> names;
};

// Value names outside these lists are refused, so a typing error cannot scatter settings.
const std::array<Route, 3> kRoutes{{
    {HKEY_CURRENT_USER, Target::ProgramKey,
     {"DatasetLastUsed", "ResizeB", "ResizeR", "ResizeT", "ResizeL", "ResizeWindowState", "ACESCCount",
      "Autoload Data", "Multi_Dataset View"}},
    {HKEY_LOCAL_MACHINE, Target::ProgramKey,
     {"BackupLastIDA", "BackupLastIDB", "BackupNextSet", "BackupLastID", "BackupLastDate", "AULastChecked",
      "AUEnabled", "UUID", nullptr}},
    {HKEY_LOCAL_MACHINE, Target::FamilyKey,
     {"EmailLastGoodDevice", "EmailLastGoodPhoneNo", "EmailLastGoodMailHost", "EmailLastGoodPOP3Host",
      "BackupDrive", "Links_DefaultCom_Allflex_RS320_Stick", "Links_DefaultCom_Shearwell_SDL400_Stick",
      "Links_DefaultCom_Agrident_AWR_100", "Links_DefaultCom_TruTestXRS"}},
}};

// Values a new program key takes over from the family key on its first run.
const std::array<const char *, 5> kCopiedMachineValues{"BackupLastIDA", "BackupLastIDB", "BackupNextSet",
                                                         "BackupLastID", "BackupLastDate"};
const std::array<const char *, 6> kCopiedUserValues{"DatasetLastUsed", "ResizeB", "ResizeR",
                                                      "ResizeT", "ResizeL", "ResizeWindowState"};

QString envFolder(const char *name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

QString groupOf(const QString &key)
{
    QString group = key;
    group.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (group.startsWith(QLatin1Char('/')))
        group.remove(0, 1);
    while (group.endsWith(QLatin1Char('/')))
        group.chop(1);
    return group;
}

QString entryOf(const QString &group, const QString &valueName)
{
    return group.isEmpty() ? valueName : group + QLatin1Char('/') + valueName;
}

bool isUserFile(const QString &file) { return file == userSettingsFile(); }

// ---- A settings file that cannot be used ------------------------------------------------------
// Settings are a convenience: a file that cannot be read or written (left by a run under another
// account, a home folder that is no folder, a damaged file) never stops the program. It works from
// its defaults instead, and the user is told once per run and file, with the file's name.

void cannotRead(const QString &file, const QString &why)
{
    vey::CannotReadSettings(file, why,
                            QStringLiteral("%1 runs with its default settings, and changes to them (such as the window's "
                                           "place and the last dataset used) are not kept.")
                                .arg(vey::SettingsProgramName()));
}

// Told once per run and file too, apart from what its reading told: a damaged file whose save then
// fails is told both.
void cannotWrite(const QString &file, const QString &why)
{
    vey::TellOnceOfSettings(file,
                            QStringLiteral("The settings file '%1' cannot be written (%2).\r\n\r\n%3 runs on, but "
                                           "changes to its settings (such as the window's place and the last "
                                           "dataset used) are not kept.")
                                .arg(QDir::toNativeSeparators(file), why, vey::SettingsProgramName()),
                            vey::SettingsMark::Unwritable);
}

// The account's configuration folder. Built from an empty HOME it would be "//.config", at the top
// of the disk: the home folder the system keeps for the account stands in. Empty when there is none.
QString userConfigFolder()
{
    if (!qEnvironmentVariableIsEmpty("HOME") || !qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME"))
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *account = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &account) != 0 || !account || !account->pw_dir ||
        !QDir::isAbsolutePath(QFile::decodeName(account->pw_dir)))
        return {};
    return QDir::cleanPath(QFile::decodeName(account->pw_dir)) + QStringLiteral("/.config");
}

// Without a home folder there is no file to keep this user's settings in: told once, and the store
// works from its defaults.
void noUserSettingsFile()
{
    vey::MarkSettingsFile(QString(), vey::SettingsMark::Unwritable);
    vey::StopReadingSettings(QString(), QStringLiteral("No settings file can be kept for this account: it has no home folder "
                                                 "(HOME is empty, and the system names none).\r\n\r\n%1 runs with its "
                                                 "default settings, and changes to them (such as the window's place and "
                                                 "the last dataset used) are not kept.")
                                      .arg(vey::SettingsProgramName()));
}

// Why this user cannot create or change the file; empty when it can. Nothing is created to find out.
// An existing file is asked what its save asks (vey::WhyNotReplaceable: the save puts a copy in its
// place): one that cannot be replaced is not written, and its values go where a read-only file's go.
QString whyNotWritable(const QString &file)
{
    // Each name is asked in the folder that holds it, held open, never looked up again by its path.
    struct stat standing {}, entry {};
    const bool exists = dao::ChosenStatus(file, standing);
    if (exists || (dao::ChosenStatus(file, entry, false) && S_ISLNK(entry.st_mode))) {
        if (const QString refused = vey::WhyNotReplaceable(file); !refused.isEmpty())
            return QStringLiteral("it ") + refused;
        if (exists && !S_ISREG(standing.st_mode))
            return QStringLiteral("it ") + dao::WhatStandsThere(standing.st_mode);
        if (exists)
            return {};
    }
    QString folder = QFileInfo(file).absolutePath();
    struct stat above {};
    while (!dao::ChosenStatus(folder, above) && QFileInfo(folder).absolutePath() != folder)
        folder = QFileInfo(folder).absolutePath();
    if (!S_ISDIR(above.st_mode))
        return QStringLiteral("'%1' is a file, not a folder").arg(QDir::toNativeSeparators(folder));
    if (!dao::ChosenAccess(folder, W_OK))
        return QStringLiteral("the folder '%1': %2").arg(QDir::toNativeSeparators(folder), vey::SystemReason(errno));
    return {};
}

bool canWrite(const QString &file) { return whyNotWritable(file).isEmpty(); }

// A file's settings, read and changed in memory.
using FileSettings = vey::SettingsFile;
using Store = std::unique_ptr<FileSettings>;

// A copy of the file that a run stopped just before it took the file's place left beside it is
// cleared the first time the file is read in a run, not only at its next save (only what
// RemoveLeftSaveCopies can tell for such a copy: this account's, and written no more).
void clearLeftCopiesOnce(const QString &file)
{
    static QSet<QString> cleared;
    if (file.isEmpty() || cleared.contains(file))
        return;
    cleared.insert(file);
    vey::RemoveLeftSaveCopies(file, true);
}

// The file's settings to read; nothing when it holds none (missing, damaged, unreadable). A file the
// reading has to pass over parts of (damage, stray lines) keeps the settings that read, told once;
// one that holds none is damaged, and moved aside.
Store openForReading(const QString &file)
{
    if (file.isEmpty())
        noUserSettingsFile();
    if (vey::SettingsUnreadable(file))
        return nullptr;
    clearLeftCopiesOnce(file);
    // A link is followed only where no other account could have put it there, and a file larger
    // than any settings is refused before it is read: it is damage, not settings.
    const dao::OpenedFile raw = vey::OpenSettingsToRead(file);
    if (!raw) {
        if (raw.error == ENOENT && !raw.standing)
            return nullptr;
        cannotRead(file, raw.refusal());
        return nullptr;
    }
    QByteArray bytes;
    QString tooLarge;
    vey::SettingsReading reading = dao::ReadWhole(raw.fd.get(), bytes, tooLarge) ? vey::ReadSettingsFile(file, bytes)
                                                                                : vey::SetAsideSettingsFile(file, tooLarge);
    if (reading.outcome == vey::SettingsReading::Outcome::Unusable)
        cannotRead(file, reading.why);
    if (reading.outcome != vey::SettingsReading::Outcome::Read)
        return nullptr;
    return std::make_unique<FileSettings>(std::move(reading.settings));
}

// The user's settings are private; the machine's are readable by every user but changed only by
// their owner.
mode_t permissionsOf(const QString &file) { return isUserFile(file) ? 0600 : 0644; }

// Writes the file whole through a copy that takes its place once complete. A link at its name is
// followed, as the account (or the administrator, for the machine's) put it there in its own
// folder. The copy has the file's rights before any setting is written, so that no settings are
// ever readable by others, not even for a moment.
bool writeSettingsFile(const QString &file, const QByteArray &text, mode_t permissions, QString &why)
{
    vey::WholeFileCopy copy;
    if (!copy.open(file, vey::WholeFileCopy::Target::ChosenFile, why))
        return false;
    if (::fchmod(copy.device().handle(), permissions) != 0) {
        why = vey::SystemReason(errno);
        return false;
    }
    return vey::WriteAllBytes(copy.device().handle(), text, why) && copy.commit(why);
}

// The file's settings to change; nothing (after the one message) when it cannot be written. A
// damaged file is moved aside first, never written over.
Store openForWriting(const QString &file)
{
    if (file.isEmpty())
        noUserSettingsFile();
    if (vey::SettingsUnreadable(file) || vey::SettingsFileMarked(file, vey::SettingsMark::Unwritable))
        return nullptr;
    const QString why = whyNotWritable(file);
    if (!why.isEmpty()) {
        cannotWrite(file, why);
        return nullptr;
    }
    struct stat standing {};
    Store settings = dao::ChosenStatus(file, standing) ? openForReading(file) : nullptr;
    if (vey::SettingsUnreadable(file))
        return nullptr;
    if (!settings) {
        const QString folder = QFileInfo(file).absolutePath();
        if (!dao::ChosenStatus(folder, standing)) {
            // Each folder is made in the one above it, held open: a link put on the way meanwhile
            // is followed only where no other account could have put it there.
            const dao::LinkEnd made = dao::OpenFolder(folder, {true});
            if (!made.folder) {
                cannotWrite(file, QStringLiteral("its folder cannot be made (%1)").arg(made.why));
                return nullptr;
            }
            if (isUserFile(file))
                ::fchmod(made.folder.get(), S_IRWXU); // a user's settings are that user's alone
        }
        settings = std::make_unique<FileSettings>(FileSettings{file, false, {}});
    }
    return settings;
}

// Writes what was set, whole, in the file's place: a stop at any moment leaves the file as it was or
// as it is now. False with why when it cannot.
bool saveSettings(const FileSettings &settings, QString &why)
{
    return vey::KeepDamagedFileOnce(settings, why) &&
           writeSettingsFile(settings.file, settings.values.text(), permissionsOf(settings.file), why);
}

// Writes what was set; a failure is told once and the file left alone for the rest of the run.
void commitSettings(const FileSettings &settings)
{
    QString why;
    if (!saveSettings(settings, why)) {
        cannotWrite(settings.file, why);
        return;
    }
    vey::RemoveLeftSaveCopies(settings.file, true);
}

// Creates the key (and its parents) in the file where the file can be written.
void createKey(const QString &file, const QString &group)
{
    const Store settings = openForWriting(file);
    if (!settings)
        return;
    const QStringList parts = group.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path;
    bool created = false;
    for (const QString &part : parts) {
        path = path.isEmpty() ? part : path + QLatin1Char('/') + part;
        if (!settings->values.contains(entryOf(path, kKeyMarker))) {
            settings->values.setValue(entryOf(path, kKeyMarker), QStringLiteral("1"));
            created = true;
        }
    }
    if (created)
        commitSettings(*settings);
}

struct OpenedKey {
    QString file;
    QString group;
    // A shadow key reads what it lacks from the machine key it stands for.
    QString fallbackFile;
    QString fallbackGroup;
};

QString currentDataSet()
{
    const auto &g = vey::program().g;
    return g ? g->g_strCurrentDataSet : QString();
}

// The file and group that hold the key, the key created where the file can be written (a store
// that cannot be written is told once and read as it stands).
OpenedKey OpenKey(std::int32_t hive, bool perDataset, const QString &key)
{
    QString path = key.isEmpty() ? FamilyKey() : key;
    if (perDataset)
        path += QLatin1Char('\\') + currentDataSet();
    if (hive == HKEY_LOCAL_MACHINE) {
        const QString machine = machineSettingsFile();
        if (canWrite(machine)) {
            createKey(machine, groupOf(path));
            return {machine, groupOf(path), {}, {}};
        }
        const QString shadow = groupOf(path + kShadowSuffix);
        createKey(userSettingsFile(), shadow);
        return {userSettingsFile(), shadow, machine, groupOf(path)};
    }
    createKey(userSettingsFile(), groupOf(path));
    return {userSettingsFile(), groupOf(path), {}, {}};
}

// The value as stored; nothing when it cannot be read or was never written.
std::optional<QString> storedValue(const QString &valueName, std::int32_t hive, bool perDataset, const QString &key)
{
    const OpenedKey opened = OpenKey(hive, perDataset, key);
    const auto valueIn = [&valueName](const QString &file, const QString &group) -> std::optional<QString> {
        const Store settings = openForReading(file);
        const QString entry = entryOf(group, valueName);
        if (settings && settings->values.contains(entry))
            return settings->values.value(entry);
        return std::nullopt;
    };
    std::optional<QString> value = valueIn(opened.file, opened.group);
    if (!value && !opened.fallbackFile.isEmpty())
        value = valueIn(opened.fallbackFile, opened.fallbackGroup);
    return value;
}

// Values that cannot be read are empty, as values never written are.
QString GetKeyData(const QString &valueName, std::int32_t hive, bool perDataset, const QString &key)
{
    return storedValue(valueName, hive, perDataset, key).value_or(QString());
}

void SetKeyData(const QString &valueName, const QString &value, std::int32_t hive, bool perDataset,
                const QString &key, int type)
{
    try {
        QString stored;
        if (type == REG_SZ)
            stored = value;
        else if (type == REG_DWORD)
            stored = QString::number(static_cast<int>(vb::CLng(vb::Variant(value))));
        else
            return;
        const OpenedKey opened = OpenKey(hive, perDataset, key);
        const Store settings = openForWriting(opened.file);
        if (!settings)
            return;
        settings->values.setValue(entryOf(opened.group, valueName), stored);
        commitSettings(*settings);
    } catch (const vb::VbError &e) {
        throw e.chainedIntoDescription(kModule, QStringLiteral("SetKeyData"));
    }
}

void copyFamilyValuesOnce(const QString &programKey)
{
    if (programKey == FamilyKey())
        return;
    if (RegKeyExists(HKEY_CURRENT_USER, programKey + kShadowSuffix) || RegKeyExists(HKEY_LOCAL_MACHINE, programKey))
        return;
    // A value the program key holds already is the account's own (its last dataset, its window's
    // place, kept from a run on another computer whose machine settings are not here): kept.
    auto copy = [&](const char *name, std::int32_t hive) {
        if (storedValue(QString::fromLatin1(name), hive, false, programKey))
            return;
        bool perDataset = false;
        QString from = FamilyKey();
        const QString value = RegGetData(QString::fromLatin1(name), vb::Variant(hive), perDataset, from);
        QString to = programKey;
        RegSetData(QString::fromLatin1(name), value, vb::Variant(hive), perDataset, to, REG_SZ);
    };
    for (const char *name : kCopiedMachineValues)
        copy(name, HKEY_LOCAL_MACHINE);
    for (const char *name : kCopiedUserValues)
        copy(name, HKEY_CURRENT_USER);
}

} // namespace

QString userSettingsFile()
{
    QString folder = envFolder("JVR_SETTINGS_DIR");
    if (folder.isEmpty()) {
        folder = userConfigFolder();
        if (folder.isEmpty())
            return {};
        folder += QStringLiteral("/Veyro");
    }
    return folder + QStringLiteral("/CurrentUser.ini");
}

QString machineSettingsFile()
{
    QString folder = envFolder("JVR_MACHINE_SETTINGS_DIR");
    if (folder.isEmpty())
        folder = envFolder("JVR_SETTINGS_DIR");
    if (folder.isEmpty()) {
        const QStringList system = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
        folder = (system.size() > 1 ? system.last() : QStringLiteral("/etc/xdg")) + QStringLiteral("/Veyro");
    }
    return folder + QStringLiteral("/LocalMachine.ini");
}

QString FamilyKey() { return QStringLiteral("SOFTWARE\\Veyro\\Zarvo"); }

QString ProgramKey()
{
    const auto &g = vey::program().g;
    if (!g || g->g_strProgName.isEmpty())
        return FamilyKey();
    QString name = g->g_strProgName;
    name.remove(QStringLiteral("Veyro "));
    return QStringLiteral("SOFTWARE\\Veyro\\") + name;
}

QString KeepAlphaNum(const QString &text)
{
    QString kept;
    for (const QChar c : text.toUpper()) {
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            kept += c;
    }
    return kept;
}

std::int32_t ParseSection(const vb::Variant &hive)
{
    if (!hive.isString() && !hive.isNull() && !hive.isEmpty() && vb::IsNumeric(hive)) {
        const double number = hive.toDouble();
        if (number == HKEY_CURRENT_USER || number == 0x80000001u)
            return HKEY_CURRENT_USER;
        if (number == HKEY_LOCAL_MACHINE || number == 0x80000002u)
            return HKEY_LOCAL_MACHINE;
    } else if (hive.isString()) {
        const QString reduced = KeepAlphaNum(hive.stringValue());
        static const std::array<std::pair<const char *, std::int32_t>, 11> words{{
            {"USER", HKEY_CURRENT_USER},
            {"CURRENT", HKEY_CURRENT_USER},
            {"USR", HKEY_CURRENT_USER},
            {"CURRENTUSER", HKEY_CURRENT_USER},
            {"HKEYCURRENTUSER", HKEY_CURRENT_USER},
            {"HKCU", HKEY_CURRENT_USER},
            {"LOCAL", HKEY_LOCAL_MACHINE},
            {"MACHINE", HKEY_LOCAL_MACHINE},
            {"LOCALMACHINE", HKEY_LOCAL_MACHINE},
            {"HKEYLOCALMACHINE", HKEY_LOCAL_MACHINE},
            {"HKLM", HKEY_LOCAL_MACHINE},
        }};
        for (const auto &[word, number] : words) {
            if (reduced.contains(QLatin1String(word)))
                return number;
        }
    }
    throw vb::VbError(kRegistryError, QStringLiteral("ParseSection"), hive.toString() + QStringLiteral("Not Recognised"));
}

void ValidateKey(const QString &valueName, std::int32_t hive, bool perDataset, QString &key)
{
    const QString programKey = ProgramKey();
    key = FamilyKey();
    copyFamilyValuesOnce(programKey);
    if (!perDataset) {
        for (const Route &route : kRoutes) {
            if (route.hive != hive)
                continue;
            for (const char *name : route.names) {
                if (name && valueName == QLatin1String(name)) {
                    if (route.target == Target::ProgramKey)
                        key = programKey;
                    return;
                }
            }
        }
    }
    throw vb::VbError(kRegistryError, QStringLiteral("<3>") + kModule + QStringLiteral(": ValidateKey"),
                      QStringLiteral("Key not known: ") + valueName);
}

QString RegGetData(const QString &valueName, const vb::Variant &hive, bool &perDataset, QString &key)
{
    try {
        const std::int32_t hiveNumber = ParseSection(hive);
        if (key.isEmpty())
            ValidateKey(valueName, hiveNumber, perDataset, key);
        return GetKeyData(valueName, hiveNumber, perDataset, key);
    } catch (const vb::VbError &e) {
        throw e.chained(kModule, QStringLiteral("RegGetData"));
    }
}

QString RegGetData(const QString &valueName, const vb::Variant &hive)
{
    bool perDataset = false;
    QString key;
    return RegGetData(valueName, hive, perDataset, key);
}

void RegSetData(const QString &valueName, const QString &value, const vb::Variant &hive, bool &perDataset,
                QString &key, int type)
{
    try {
        const std::int32_t hiveNumber = ParseSection(hive);
        if (key.isEmpty())
            ValidateKey(valueName, hiveNumber, perDataset, key);
        SetKeyData(valueName, value, hiveNumber, perDataset, key, type);
    } catch (const vb::VbError &e) {
        throw e.chainedIntoDescription(kModule, QStringLiteral("RegSetData"));
    }
}

void RegSetData(const QString &valueName, const QString &value, const vb::Variant &hive, int type)
{
    bool perDataset = false;
    QString key;
    RegSetData(valueName, value, hive, perDataset, key, type);
}

bool RegKeyExists(std::int32_t hive, const QString &key)
{
    const Store settings = openForReading(hive == HKEY_LOCAL_MACHINE ? machineSettingsFile() : userSettingsFile());
    return settings && settings->values.contains(entryOf(groupOf(key), kKeyMarker));
}

void RegCreateSubKey(std::int32_t hive, const QString &key)
{
    // A plain creation: the caller tests for the key afterwards.
    createKey(hive == HKEY_LOCAL_MACHINE ? machineSettingsFile() : userSettingsFile(), groupOf(key));
}

} // namespace app
