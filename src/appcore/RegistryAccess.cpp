#include "appcore/RegistryAccess.h"

#include "vb/Conversions.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <array>
#include <unistd.h>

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

constexpr int kAccessDenied = 5;
constexpr int kInvalidData = 13;

QString systemText(int code)
{
    return code == kAccessDenied ? QStringLiteral("Access is denied.") : QStringLiteral("The data is invalid.");
}

int codeOf(QSettings::Status status)
{
    return status == QSettings::FormatError ? kInvalidData : kAccessDenied;
}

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

// Whether this user can create or change the file (creating its folder when missing).
bool canWrite(const QString &file)
{
    const QFileInfo info(file);
    if (info.exists())
        return info.isFile() && ::access(QFile::encodeName(file).constData(), W_OK) == 0;
    const QString folder = info.absolutePath();
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder))
            return false;
        if (isUserFile(file))
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

void applyPermissions(const QString &file)
{
    // The user's settings are private; the machine's are readable by every user but changed only
    // by their owner.
    QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner;
    if (!isUserFile(file))
        perms |= QFile::ReadGroup | QFile::ReadOther;
    QFile::setPermissions(file, perms);
}

// Creates the file with its permissions before anything is written, so no settings are ever
// readable by others, not even for a moment.
void prepareFile(const QString &file)
{
    if (QFileInfo::exists(file))
        return;
    QFile created(file);
    if (created.open(QIODevice::WriteOnly))
        created.close();
    applyPermissions(file);
}

[[noreturn]] void raiseStoreError(const QString &source, int code, const QString &separator)
{
    throw vb::VbError(kRegistryError, source, QString::number(code) + separator + systemText(code));
}

// Creates the key (and its parents) in the file; raises the store error on failure.
void createKey(const QString &file, const QString &group)
{
    if (!canWrite(file))
        raiseStoreError(QStringLiteral("RegCreateKey"), kAccessDenied, QString());
    prepareFile(file);
    QSettings settings(file, QSettings::IniFormat);
    const QStringList parts = group.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path;
    for (const QString &part : parts) {
        path = path.isEmpty() ? part : path + QLatin1Char('/') + part;
        if (!settings.contains(entryOf(path, kKeyMarker)))
            settings.setValue(entryOf(path, kKeyMarker), 1);
    }
    settings.sync();
    if (settings.status() != QSettings::NoError)
        raiseStoreError(QStringLiteral("RegCreateKey"), codeOf(settings.status()), QString());
    applyPermissions(file);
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

OpenedKey OpenKey(std::int32_t hive, bool perDataset, const QString &key)
{
    try {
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
    } catch (const vb::VbError &e) {
        throw e.chainedIntoDescription(kModule, QStringLiteral("OpenKey"));
    }
}

QString textOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

QString GetKeyData(const QString &valueName, std::int32_t hive, bool perDataset, const QString &key)
{
    try {
        const OpenedKey opened = OpenKey(hive, perDataset, key);
        QSettings settings(opened.file, QSettings::IniFormat);
        QVariant value = settings.value(entryOf(opened.group, valueName));
        if (settings.status() != QSettings::NoError)
            raiseStoreError(QStringLiteral("GetKeyData"), codeOf(settings.status()), QStringLiteral("|"));
        if (!value.isValid() && !opened.fallbackFile.isEmpty() && QFileInfo::exists(opened.fallbackFile)) {
            QSettings machine(opened.fallbackFile, QSettings::IniFormat);
            value = machine.value(entryOf(opened.fallbackGroup, valueName));
        }
        return value.isValid() ? textOf(value) : QString();
    } catch (const vb::VbError &e) {
        throw e.chainedIntoDescription(kModule, QStringLiteral("GetKeyData"));
    }
}

void SetKeyData(const QString &valueName, const QString &value, std::int32_t hive, bool perDataset,
                const QString &key, int type)
{
    try {
        const OpenedKey opened = OpenKey(hive, perDataset, key);
        QVariant stored;
        if (type == REG_SZ)
            stored = value;
        else if (type == REG_DWORD)
            stored = static_cast<int>(vb::CLng(vb::Variant(value)));
        else
            return;
        QSettings settings(opened.file, QSettings::IniFormat);
        settings.setValue(entryOf(opened.group, valueName), stored);
        settings.sync();
        if (settings.status() != QSettings::NoError)
            raiseStoreError(QStringLiteral("SetKeyData"), codeOf(settings.status()), QStringLiteral("|"));
        applyPermissions(opened.file);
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
    auto copy = [&](const char *name, std::int32_t hive) {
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
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Veyro");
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
    const QString file = hive == HKEY_LOCAL_MACHINE ? machineSettingsFile() : userSettingsFile();
    if (!QFileInfo::exists(file))
        return false;
    QSettings settings(file, QSettings::IniFormat);
    return settings.contains(entryOf(groupOf(key), kKeyMarker));
}

void RegCreateSubKey(std::int32_t hive, const QString &key)
{
    const QString file = hive == HKEY_LOCAL_MACHINE ? machineSettingsFile() : userSettingsFile();
    try {
        createKey(file, groupOf(key));
    } catch (const vb::VbError &) {
        // A plain creation: the caller tests for the key afterwards.
    }
}

} // namespace app
