#include "appcore/RegistryAccess.h"
#include "support/AnotherAccount.h"
#include "support/StartUpSandbox.h"
#include "support/TestSupport.h"

#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/SettingsFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <iterator>
#include <optional>
#include <csignal>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pwd.h>
#include <thread>
#include <sys/prctl.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace app;

namespace {

const QString kProgramKey = QStringLiteral("SOFTWARE\\Veyro\\JVR to PLQ Converter");
const QString kFamilyKey = QStringLiteral("SOFTWARE\\Veyro\\Zarvo");

vey::ProgramObjects programWithName(const QString &name)
{
    vey::ProgramObjects objects;
    objects.g = std::make_shared<vey::Declarations>();
    objects.g->g_strProgName = name;
    return objects;
}

// A store of its own holding two settings of the user, DatasetLastUsed "Live4" and ResizeT "12",
// with messages of its own to read.
struct StoreOfTwoSettings {
    StoreOfTwoSettings()
    {
        vey::setMessageService(messages);
        RegSetData(QStringLiteral("DatasetLastUsed"), QStringLiteral("Live4"), vb::Variant(HKEY_CURRENT_USER));
        RegSetData(QStringLiteral("ResizeT"), QStringLiteral("12"), vb::Variant(HKEY_CURRENT_USER));
        file = userSettingsFile();
    }

    SettingsSandbox sandbox;
    std::shared_ptr<vey::ScriptedMessageService> messages = std::make_shared<vey::ScriptedMessageService>();
    QString file;
};

// The user's settings file written with one setting, DatasetLastUsed "Live4", then zeros bytes of
// zero (as a power failure leaves them); damaged holds the bytes written.
void writeDamagedUserSettings(qsizetype zeros, QByteArray &damaged)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(userSettingsFile()).path()));
    damaged = QByteArray("[SOFTWARE]\nVeyro\\JVR%20to%20PLQ%20Converter\\DatasetLastUsed=Live4\n") + QByteArray(zeros, '\0');
    QFile written(userSettingsFile());
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write(damaged);
}

class RegistryAccessTest : public ::testing::Test {
protected:
    SettingsSandbox sandbox;
    vey::ScopedProgramObjects program{programWithName(QStringLiteral("JVR to PLQ Converter"))};
};

} // namespace

TEST(RegistryHive, ParseSectionTakesNumbersAndNames)
{
    struct Case {
        vb::Variant hive;
        std::optional<std::int32_t> expected; // nullopt: refused
    } cases[] = {
        {vb::Variant(HKEY_CURRENT_USER), HKEY_CURRENT_USER},
        {vb::Variant(HKEY_LOCAL_MACHINE), HKEY_LOCAL_MACHINE},
        {vb::Variant(2147483650.0), HKEY_LOCAL_MACHINE},
        {vb::Variant("HKEY_LOCAL_MACHINE"), HKEY_LOCAL_MACHINE},
        {vb::Variant("hklm"), HKEY_LOCAL_MACHINE},
        {vb::Variant("HKEY_CURRENT_USER"), HKEY_CURRENT_USER},
        {vb::Variant("Current User"), HKEY_CURRENT_USER},
        {vb::Variant("hkcu"), HKEY_CURRENT_USER},
        {vb::Variant("HKCR"), std::nullopt},
        {vb::Variant(std::int32_t{5}), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hive.toString().toStdString());
        if (c.expected) {
            EXPECT_EQ(ParseSection(c.hive), *c.expected);
        } else {
            try {
                ParseSection(c.hive);
                ADD_FAILURE() << "accepted";
            } catch (const vb::VbError &e) {
                EXPECT_EQ(e.number(), kRegistryError);
                EXPECT_EQ(e.source(), QStringLiteral("ParseSection"));
                EXPECT_EQ(e.description(), c.hive.toString() + QStringLiteral("Not Recognised"));
            }
        }
    }
}

TEST(RegistryHive, KeepAlphaNumKeepsLettersAndDigitsUpperCased)
{
    EXPECT_EQ(KeepAlphaNum(QStringLiteral("hkey_Local machine-2")), QStringLiteral("HKEYLOCALMACHINE2"));
}

TEST_F(RegistryAccessTest, RoutingChoosesTheKeyOrRefusesTheName)
{
    struct Case {
        const char *name;
        std::int32_t hive;
        bool perDataset;
        std::optional<QString> key; // nullopt: refused
    } cases[] = {
        {"ResizeT", HKEY_CURRENT_USER, false, kProgramKey},
        {"DatasetLastUsed", HKEY_CURRENT_USER, false, kProgramKey},
        {"Autoload Data", HKEY_CURRENT_USER, false, kProgramKey},
        {"UUID", HKEY_LOCAL_MACHINE, false, kProgramKey},
        {"BackupLastDate", HKEY_LOCAL_MACHINE, false, kProgramKey},
        {"BackupDrive", HKEY_LOCAL_MACHINE, false, kFamilyKey},
        {"Links_DefaultCom_TruTestXRS", HKEY_LOCAL_MACHINE, false, kFamilyKey},
        {"ResizeT", HKEY_LOCAL_MACHINE, false, std::nullopt},   // right name, wrong hive
        {"BackupDrive", HKEY_CURRENT_USER, false, std::nullopt},
        {"resizet", HKEY_CURRENT_USER, false, std::nullopt},    // names are case-sensitive
        {"Unheard", HKEY_CURRENT_USER, false, std::nullopt},
        {"ResizeT", HKEY_CURRENT_USER, true, std::nullopt},     // per-dataset names are never routed
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bool perDataset = c.perDataset;
        QString key;
        if (c.key) {
            EXPECT_EQ(RegGetData(QString::fromLatin1(c.name), vb::Variant(c.hive), perDataset, key), QString());
            EXPECT_EQ(key, *c.key);
            EXPECT_TRUE(RegKeyExists(c.hive, key)) << "reading creates the key";
        } else {
            try {
                RegGetData(QString::fromLatin1(c.name), vb::Variant(c.hive), perDataset, key);
                ADD_FAILURE() << "accepted";
            } catch (const vb::VbError &e) {
                EXPECT_EQ(e.number(), kRegistryError);
                EXPECT_EQ(e.source(), QStringLiteral("<3>RegistryAccess: RegGetData|<3>RegistryAccess: ValidateKey"));
                EXPECT_EQ(e.description(), QStringLiteral("Key not known: ") + QString::fromLatin1(c.name));
            }
        }
    }
}

TEST_F(RegistryAccessTest, ValuesRoundTripAsTextAndNumbers)
{
    struct Case {
        const char *name;
        QString value;
        int type;
        QString readBack;
    } cases[] = {
        {"DatasetLastUsed", QStringLiteral("C:\\Data\\Live 1.CDF"), REG_SZ, QStringLiteral("C:\\Data\\Live 1.CDF")},
        {"ResizeT", QStringLiteral("12, 34"), REG_SZ, QStringLiteral("12, 34")},
        {"Autoload Data", QStringLiteral("Müller = \"x\""), REG_SZ, QStringLiteral("Müller = \"x\"")},
        {"ResizeL", QStringLiteral("42"), REG_DWORD, QStringLiteral("42")},
        {"ResizeB", QStringLiteral("-7"), REG_DWORD, QStringLiteral("-7")},
        {"ResizeR", QStringLiteral("9"), 3, QString()}, // other types write nothing
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RegSetData(QString::fromLatin1(c.name), c.value, vb::Variant(HKEY_CURRENT_USER), c.type);
        EXPECT_EQ(RegGetData(QString::fromLatin1(c.name), vb::Variant("HKCU")), c.readBack);
    }
}

TEST_F(RegistryAccessTest, NamedKeysAndPerDatasetKeysAreSeparate)
{
    program->g->g_strCurrentDataSet = QStringLiteral("Live1");
    bool perDataset = true;
    QString key = QStringLiteral("SOFTWARE\\Veyro\\Other");
    RegSetData(QStringLiteral("Anything"), QStringLiteral("per"), vb::Variant(HKEY_CURRENT_USER), perDataset, key);
    bool plain = false;
    QString sameKey = key;
    EXPECT_EQ(RegGetData(QStringLiteral("Anything"), vb::Variant(HKEY_CURRENT_USER), plain, sameKey), QString());
    EXPECT_EQ(RegGetData(QStringLiteral("Anything"), vb::Variant(HKEY_CURRENT_USER), perDataset, key), QStringLiteral("per"));
    EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\Veyro\\Other\\Live1")));
}

TEST_F(RegistryAccessTest, UserFileIsPrivateToItsOwner)
{
    RegSetData(QStringLiteral("DatasetLastUsed"), QStringLiteral("Live"), vb::Variant(HKEY_CURRENT_USER));
    EXPECT_EQ(QFileInfo(userSettingsFile()).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
    RegSetData(QStringLiteral("UUID"), QStringLiteral("abc"), vb::Variant(HKEY_LOCAL_MACHINE));
    const auto machinePerms = QFileInfo(machineSettingsFile()).permissions();
    EXPECT_FALSE(machinePerms & (QFile::WriteGroup | QFile::WriteOther)) << "nobody else may change it";
}

// A machine file this account may not replace keeps its values in the account's own file (the
// shadow key), both ways, with no message: one whose folder cannot be made, and another account's
// that every account may write, which a save would take from its owner (it stays as it was).
TEST_F(RegistryAccessTest, DeniedMachineScopeUsesTheShadowKeyBothWays)
{
    const QByteArray othersSettings = "[SOFTWARE]\nVeyro\\Zarvo\\.key=1\n";
    const struct {
        const char *name;
        bool othersFile; // else a folder that cannot be made
    } cases[] = {
        {"a folder that cannot be made", false},
        {"another account's file every account may write", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.othersFile && ::geteuid() != 0)
            continue; // a file of another account needs root to make
        SettingsSandbox own;
        auto messages = std::make_shared<vey::ScriptedMessageService>();
        vey::setMessageService(messages);
        const QString machine = machineSettingsFile();
        if (c.othersFile) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(machine).absolutePath()));
            QFile file(machine);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(othersSettings);
            file.close();
            ASSERT_EQ(::chown(QFile::encodeName(machine).constData(), 65534, 65534), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(machine).constData(), 0666), 0);
        } else {
            own.denyMachineScope();
        }
        RegSetData(QStringLiteral("UUID"), QStringLiteral("1234"), vb::Variant(HKEY_LOCAL_MACHINE));
        EXPECT_EQ(RegGetData(QStringLiteral("UUID"), vb::Variant("HKLM")), QStringLiteral("1234"));
        EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, kProgramKey + QStringLiteral("\\HKLM")));
        EXPECT_EQ(testsupport::fileBytes(machineSettingsFile()), c.othersFile ? othersSettings : QByteArray());
        if (c.othersFile)
            EXPECT_EQ(QFileInfo(machine).ownerId(), 65534u);
        EXPECT_TRUE(messages->shown().empty()) << messages->prompts().join('\n').toStdString();
    }
    vey::setMessageService(std::make_shared<vey::ScriptedMessageService>());
}

// A settings folder reached through another account's link standing for a folder, in a folder
// every account may write, is not read nor written through it: the link could lead the settings
// anywhere this account may write. Its values are not read, the refusal names the link and its
// owner, and the file where the link leads stays as it was. Links of another account need root.
TEST_F(RegistryAccessTest, SettingsThroughAnotherAccountsFolderLinkAreNeitherReadNorWritten)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a link of another account needs root to make";
    testsupport::ScratchDir scratch;
    const QByteArray machineFolder = qgetenv("JVR_MACHINE_SETTINGS_DIR");
    qputenv("JVR_MACHINE_SETTINGS_DIR", scratch.path(QStringLiteral("private")).toUtf8());
    RegSetData(QStringLiteral("UUID"), QStringLiteral("private"), vb::Variant(HKEY_LOCAL_MACHINE));
    ASSERT_EQ(RegGetData(QStringLiteral("UUID"), vb::Variant("HKLM")), QStringLiteral("private"));
    const QString kept = scratch.path(QStringLiteral("private/LocalMachine.ini"));
    const QByteArray before = testsupport::fileBytes(kept);
    ASSERT_FALSE(before.isEmpty());
    ASSERT_EQ(::chmod(QFile::encodeName(scratch.path(QStringLiteral("private"))).constData(), 0700), 0);
    ASSERT_TRUE(QDir().mkpath(scratch.path(QStringLiteral("shared"))));
    const QString link = scratch.path(QStringLiteral("shared/d"));
    ASSERT_TRUE(QFile::link(scratch.path(QStringLiteral("private")), link));
    ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(scratch.path(QStringLiteral("shared"))).constData(), 0777), 0);
    qputenv("JVR_MACHINE_SETTINGS_DIR", link.toUtf8());
    auto messages = std::make_shared<vey::ScriptedMessageService>();
    vey::setMessageService(messages);
    const QString read = RegGetData(QStringLiteral("UUID"), vb::Variant("HKLM"));
    RegSetData(QStringLiteral("UUID"), QStringLiteral("planted"), vb::Variant(HKEY_LOCAL_MACHINE));
    qputenv("JVR_MACHINE_SETTINGS_DIR", machineFolder);
    EXPECT_NE(read, QStringLiteral("private"));
    EXPECT_EQ(testsupport::fileBytes(kept), before);
    EXPECT_EQ(QDir(scratch.path(QStringLiteral("private"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              QStringList{QStringLiteral("LocalMachine.ini")});
    const QString said = messages->prompts().join(QLatin1Char('\n'));
    EXPECT_TRUE(said.contains(QStringLiteral("leads through '%1', a link that belongs to another account, 'nobody'").arg(link)))
        << said.toStdString();
    vey::setMessageService(std::make_shared<vey::ScriptedMessageService>());
}

// The settings folder is made one folder at a time, each in the one above it held open: another
// account's link made and removed in a loop on the way (shared/S -> a private folder) is never
// followed, whatever moment it stands there, and nothing is made where it leads.
TEST_F(RegistryAccessTest, ASettingsFolderMadeByPathNeverFollowsAnotherAccountsRacingLink)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a link of another account needs root to make";
    testsupport::ScratchDir scratch;
    const QString priv = scratch.path(QStringLiteral("private"));
    scratch.write(QStringLiteral("private/secret"), "root's alone\n");
    ASSERT_EQ(::chmod(QFile::encodeName(priv).constData(), 0700), 0);
    ASSERT_TRUE(QDir().mkpath(scratch.path(QStringLiteral("shared"))));
    testsupport::openFolderToAnotherAccount(scratch.path(QStringLiteral("shared")), 01777);
    const QByteArray link = QFile::encodeName(scratch.path(QStringLiteral("shared/S")));
    const QByteArray target = QFile::encodeName(priv);
    std::atomic<bool> stop{false};
    std::atomic<int> made{0};
    // The other account's thread makes its links as that account (the files' account of a thread
    // is its own), never for a moment as root's.
    std::thread other([&] {
        ::setfsgid(65534);
        ::setfsuid(65534);
        while (!stop) {
            if (::symlink(target.constData(), link.constData()) == 0) {
                ++made;
                ::unlink(link.constData());
            }
        }
    });
    auto messages = std::make_shared<vey::ScriptedMessageService>();
    vey::setMessageService(messages);
    for (int run = 0; run < 200; ++run) {
        EnvGuard settingsDir("JVR_SETTINGS_DIR", scratch.path(QStringLiteral("shared/S/sub%1").arg(run)));
        RegSetData(QStringLiteral("ResizeT"), QStringLiteral("12"), vb::Variant(HKEY_CURRENT_USER));
        // The folder made as a folder is taken down again, so that the link may stand there next.
        ::unlink(QFile::encodeName(scratch.path(QStringLiteral("shared/S/sub%1/CurrentUser.ini").arg(run))).constData());
        ::rmdir(QFile::encodeName(scratch.path(QStringLiteral("shared/S/sub%1").arg(run))).constData());
        ::rmdir(link.constData());
    }
    stop = true;
    other.join();
    vey::setMessageService(std::make_shared<vey::ScriptedMessageService>());
    EXPECT_GT(made, 0) << "the other account's link was never made";
    EXPECT_EQ(QDir(priv).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden),
              QStringList{QStringLiteral("secret")});
}

TEST_F(RegistryAccessTest, FamilyValuesAreCopiedToTheProgramKeyOnce)
{
    bool perDataset = false;
    for (const auto &[name, hive, value] : {std::tuple{"DatasetLastUsed", HKEY_CURRENT_USER, "Live7"},
                                             std::tuple{"ResizeWindowState", HKEY_CURRENT_USER, "2"},
                                             std::tuple{"BackupLastID", HKEY_LOCAL_MACHINE, "55"}}) {
        QString family = kFamilyKey;
        RegSetData(QString::fromLatin1(name), QString::fromLatin1(value), vb::Variant(hive), perDataset, family);
    }
    EXPECT_EQ(RegGetData(QStringLiteral("DatasetLastUsed"), vb::Variant(HKEY_CURRENT_USER)), QStringLiteral("Live7"));
    EXPECT_EQ(RegGetData(QStringLiteral("BackupLastID"), vb::Variant(HKEY_LOCAL_MACHINE)), QStringLiteral("55"));

    // A later change of the family key is not copied again.
    QString family = kFamilyKey;
    RegSetData(QStringLiteral("DatasetLastUsed"), QStringLiteral("Live9"), vb::Variant(HKEY_CURRENT_USER), perDataset, family);
    EXPECT_EQ(RegGetData(QStringLiteral("ResizeWindowState"), vb::Variant(HKEY_CURRENT_USER)), QStringLiteral("2"));
    EXPECT_EQ(RegGetData(QStringLiteral("DatasetLastUsed"), vb::Variant(HKEY_CURRENT_USER)), QStringLiteral("Live7"));
}

// An account's own settings outlive a first run on a computer with no settings of its own (the
// account's settings brought from another computer, or the machine's file gone): the values the
// program key holds are kept; only those it lacks are taken from the family key.
TEST_F(RegistryAccessTest, AFirstRunOnAComputerKeepsTheAccountsOwnSettings)
{
    const struct {
        const char *name;
        bool machineDenied; // the account may not write the machine's settings
    } cases[] = {
        {"no machine settings file", false},
        {"machine settings out of reach, no shadow key yet", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SettingsSandbox own;
        RegSetData(QStringLiteral("DatasetLastUsed"), QStringLiteral("Live4"), vb::Variant(HKEY_CURRENT_USER));
        RegSetData(QStringLiteral("ResizeT"), QStringLiteral("12"), vb::Variant(HKEY_CURRENT_USER));
        bool perDataset = false;
        QString family = kFamilyKey;
        RegSetData(QStringLiteral("ResizeL"), QStringLiteral("7"), vb::Variant(HKEY_CURRENT_USER), perDataset, family);
        {
            // What a computer new to the account holds: no machine key, no shadow key, and no value
            // taken from the family key yet.
            QSettings user(userSettingsFile(), QSettings::IniFormat);
            user.remove(QStringLiteral("SOFTWARE/Veyro/JVR to PLQ Converter/ResizeL"));
            user.remove(QStringLiteral("SOFTWARE/Veyro/JVR to PLQ Converter/HKLM"));
        }
        ASSERT_TRUE(!QFileInfo::exists(machineSettingsFile()) || QFile::remove(machineSettingsFile()));
        if (c.machineDenied)
            own.denyMachineScope();

        EXPECT_EQ(RegGetData(QStringLiteral("DatasetLastUsed"), vb::Variant(HKEY_CURRENT_USER)), QStringLiteral("Live4"));
        EXPECT_EQ(RegGetData(QStringLiteral("ResizeT"), vb::Variant(HKEY_CURRENT_USER)), QStringLiteral("12"));
        EXPECT_EQ(RegGetData(QStringLiteral("ResizeL"), vb::Variant(HKEY_CURRENT_USER)), QStringLiteral("7"));
    }
}

TEST(RegistryKeys, ProgramKeyFollowsTheProgramName)
{
    SettingsSandbox sandbox;
    {
        vey::ScopedProgramObjects none{vey::ProgramObjects{}};
        EXPECT_EQ(ProgramKey(), kFamilyKey);
    }
    vey::ScopedProgramObjects named{programWithName(QStringLiteral("Veyro Herd Tool"))};
    EXPECT_EQ(ProgramKey(), QStringLiteral("SOFTWARE\\Veyro\\Herd Tool"));
}

// A store that cannot be written (its folder's parent is a plain file, which stops root too) is
// read as empty and changes are dropped, with one message naming the file, never an error.
TEST_F(RegistryAccessTest, UnwritableStoreFallsBackToDefaultsWithOneMessage)
{
    auto messages = std::make_shared<vey::ScriptedMessageService>();
    vey::setMessageService(messages);
    sandbox.denyUserScope();
    sandbox.denyMachineScope();
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(RegGetData(QStringLiteral("ResizeT"), vb::Variant(HKEY_CURRENT_USER)), QString());
        RegSetData(QStringLiteral("ResizeT"), QStringLiteral("1"), vb::Variant(HKEY_CURRENT_USER));
        RegSetData(QStringLiteral("UUID"), QStringLiteral("1"), vb::Variant(HKEY_LOCAL_MACHINE));
        EXPECT_EQ(RegGetData(QStringLiteral("UUID"), vb::Variant(HKEY_LOCAL_MACHINE)), QString());
    }
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_TRUE(messages->shown()[0].prompt.startsWith(QStringLiteral("The settings file '") + userSettingsFile() +
                                                       QStringLiteral("' cannot be written (")))
        << messages->shown()[0].prompt.toStdString();
    // A name outside the list is still the caller's mistake.
    EXPECT_THROW(RegGetData(QStringLiteral("Unheard"), vb::Variant(HKEY_CURRENT_USER)), vb::VbError);
    vey::setMessageService(std::make_shared<vey::ScriptedMessageService>());
}

// A settings file that holds no settings (random bytes), or a folder in its place: the program
// runs on its defaults. A damaged file is moved aside and kept, never written over, and the store
// starts afresh; a folder is left alone. Each is told once, by name. An empty file is no settings
// yet, and no fault.
TEST_F(RegistryAccessTest, DamagedOrEmptySettingsFilesFallBackToDefaults)
{
    QByteArray noise;
    for (int i = 0; i < 4096; ++i)
        noise += static_cast<char>((i * 7919 + 13) % 251);
    const struct {
        const char *name;
        QByteArray content; // empty with folder: a folder in the file's place
        bool folder;
        const char *says; // empty: no message
        qint64 sparse = 0; // the file made that large, sparse (no settings file is ever near it)
    } cases[] = {
        {"random bytes", noise, false, "is damaged and cannot be read"},
        {"a folder", {}, true, "cannot be read (it is a folder, not a plain file)"},
        {"zero bytes", {}, false, ""},
        {"40 GB, sparse", {}, false,
         "cannot be read: it is 42949672960 bytes, more than any file of the program's holds (4 MiB at most)",
         qint64(40) << 30},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SettingsSandbox own;
        auto messages = std::make_shared<vey::ScriptedMessageService>();
        vey::setMessageService(messages);
        const QString file = userSettingsFile();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        if (c.folder) {
            ASSERT_TRUE(QDir().mkpath(file));
        } else {
            QFile written(file);
            ASSERT_TRUE(written.open(QIODevice::WriteOnly));
            written.write(c.content);
            if (c.sparse)
                ASSERT_TRUE(written.resize(c.sparse));
        }
        EXPECT_EQ(RegGetData(QStringLiteral("DatasetLastUsed"), vb::Variant(HKEY_CURRENT_USER)), QString());
        RegSetData(QStringLiteral("DatasetLastUsed"), QStringLiteral("Live3"), vb::Variant(HKEY_CURRENT_USER));
        if (QLatin1String(c.says).isEmpty()) {
            EXPECT_TRUE(messages->shown().empty());
        } else {
            ASSERT_EQ(messages->shown().size(), 1u);
            EXPECT_TRUE(messages->shown()[0].prompt.contains(QStringLiteral("'%1' %2").arg(file, QLatin1String(c.says))))
                << messages->shown()[0].prompt.toStdString();
        }
        const QStringList aside = QFileInfo(file).dir().entryList({QStringLiteral("CurrentUser.ini.damaged-*")});
        if (c.content.isEmpty() && !c.sparse) {
            EXPECT_TRUE(aside.isEmpty());
        } else {
            ASSERT_EQ(aside.size(), 1);
            QFile kept(QFileInfo(file).dir().filePath(aside.first()));
            if (c.sparse)
                EXPECT_EQ(kept.size(), c.sparse);
            else
                EXPECT_TRUE(kept.open(QIODevice::ReadOnly) && kept.readAll() == c.content);
            EXPECT_TRUE(messages->shown()[0].prompt.contains(kept.fileName()));
        }
        EXPECT_EQ(QFileInfo(file).isDir(), c.folder);
        // A fresh store keeps what is set from now on; the folder keeps nothing.
        EXPECT_EQ(RegGetData(QStringLiteral("DatasetLastUsed"), vb::Variant(HKEY_CURRENT_USER)),
                  c.folder ? QString() : QStringLiteral("Live3"));
    }
    vey::setMessageService(std::make_shared<vey::ScriptedMessageService>());
}

// Another account's machine settings file past any settings' size (40 GB, sparse: no disk used) is
// refused unread, and set aside where the folder lets this account; where the folder keeps each
// account's files (sticky) it stays as it was, and the refusal says it could not be moved, at once
// (never copied whole on the way). The run goes on with the defaults. Needs another user in full.
TEST_F(RegistryAccessTest, AnotherAccountsHugeSettingsFileIsRefusedUnread)
{
    if (!testsupport::anotherAccountIsAnotherUser())
        GTEST_SKIP() << "another account needs another user: the tests run as one that cannot switch";
    const qint64 huge = qint64(40) << 30;
    const struct {
        const char *name;
        unsigned folderMode;
        bool setAside;
    } cases[] = {
        {"a folder that keeps each account's files", 01777, false},
        {"a folder open to all", 0777, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SettingsSandbox own;
        const QString machine = machineSettingsFile();
        const QString folder = QFileInfo(machine).absolutePath();
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(userSettingsFile()).absolutePath()));
        QFile file(machine);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(huge));
        file.close();
        testsupport::openFolderToAnotherAccount(folder, c.folderMode);
        testsupport::openFolderToAnotherAccount(QFileInfo(userSettingsFile()).absolutePath(), 0777);
        const QByteArray said = testsupport::runAsAnotherAccount([] {
            auto messages = std::make_shared<vey::ScriptedMessageService>();
            vey::setMessageService(messages);
            const QString uuid = RegGetData(QStringLiteral("UUID"), vb::Variant(HKEY_LOCAL_MACHINE));
            return (uuid + QLatin1Char('\n') + messages->prompts().join(QLatin1Char('\n'))).toUtf8();
        });
        const QString refused = QStringLiteral("'%1' cannot be read").arg(machine);
        const QString tooLarge = QStringLiteral("it is 42949672960 bytes, more than any file of the program's holds (4 MiB at most)");
        EXPECT_TRUE(said.startsWith("\nThe settings file " + refused.toUtf8())) << said.constData();
        EXPECT_TRUE(said.contains(tooLarge.toUtf8())) << said.constData();
        const QStringList aside = QDir(folder).entryList({QStringLiteral("LocalMachine.ini.damaged-*")}, QDir::Files);
        EXPECT_EQ(aside.size(), c.setAside ? 1 : 0);
        if (!c.setAside) {
            EXPECT_TRUE(said.contains(", and could not be moved aside: Operation not permitted")) << said.constData();
            EXPECT_EQ(QFileInfo(machine).size(), huge);
        }
    }
}

// Settings are read from the file itself and saved whole in its place, with no other file worked on
// in between: a temporary folder that is missing, that no one may write or that is full changes
// nothing. A save the disk cannot take (a full disk: here, a limit on the size of the files this
// process writes) never takes the file's place, on a first run as after one, and is told once per
// file with the system's reason; the settings read go on being read.
TEST_F(RegistryAccessTest, ASaveTakesTheFilesPlaceWholeOrIsTold)
{
    enum class Temporary { AsItIs, Missing, UnderAFile, ReadOnly };
    const struct {
        const char *name;
        bool savedBefore; // settings saved before: DatasetLastUsed "Live4", UUID "u1"
        Temporary temporary;
        qint64 fileSizeLimit; // 0: none
        const char *says;     // after "cannot be written ("; empty: nothing said
    } cases[] = {
        {"no temporary folder", true, Temporary::Missing, 0, ""},
        {"no temporary folder on a first run", false, Temporary::Missing, 0, ""},
        {"a temporary folder under a plain file", true, Temporary::UnderAFile, 0, ""},
        {"a temporary folder this account may not write", true, Temporary::ReadOnly, 0, ""},
        {"a full disk", true, Temporary::AsItIs, 16, "File too large"},
        {"a full disk on a first run", false, Temporary::AsItIs, 16, "File too large"},
        {"a full disk after the first bytes", true, Temporary::AsItIs, 96, "File too large"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SettingsSandbox own;
        const testsupport::ScratchDir temporary;
        auto messages = std::make_shared<vey::ScriptedMessageService>();
        vey::setMessageService(messages);
        if (c.savedBefore) {
            RegSetData(QStringLiteral("DatasetLastUsed"), QStringLiteral("Live4"), vb::Variant(HKEY_CURRENT_USER));
            RegSetData(QStringLiteral("UUID"), QStringLiteral("u1"), vb::Variant(HKEY_LOCAL_MACHINE));
            ASSERT_TRUE(messages->shown().empty());
        }
        const QStringList files{userSettingsFile(), machineSettingsFile()};
        QList<QByteArray> before;
        for (const QString &file : files)
            before << testsupport::fileBytes(file);
        QString folder = temporary.path(QStringLiteral("tmp"));
        if (c.temporary == Temporary::UnderAFile)
            folder = temporary.write(QStringLiteral("blocker"), "not a folder") + QStringLiteral("/tmp");
        if (c.temporary == Temporary::ReadOnly) {
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        }
        EnvGuard tmpdir("TMPDIR", c.temporary == Temporary::AsItIs ? QDir::tempPath() : folder);
        {
            std::optional<testsupport::FileSizeLimit> fullDisk;
            if (c.fileSizeLimit > 0)
                fullDisk.emplace(c.fileSizeLimit);
            EXPECT_EQ(RegGetData(QStringLiteral("DatasetLastUsed"), vb::Variant(HKEY_CURRENT_USER)),
                      c.savedBefore ? QStringLiteral("Live4") : QString());
            RegSetData(QStringLiteral("ResizeL"), QStringLiteral("3"), vb::Variant(HKEY_CURRENT_USER));
            RegSetData(QStringLiteral("UUID"), QStringLiteral("u2"), vb::Variant(HKEY_LOCAL_MACHINE));
            EXPECT_EQ(RegGetData(QStringLiteral("DatasetLastUsed"), vb::Variant(HKEY_CURRENT_USER)),
                      c.savedBefore ? QStringLiteral("Live4") : QString());
        }
        const bool saved = QLatin1String(c.says).isEmpty();
        EXPECT_EQ(RegGetData(QStringLiteral("ResizeL"), vb::Variant(HKEY_CURRENT_USER)), saved ? QStringLiteral("3") : QString());
        EXPECT_EQ(RegGetData(QStringLiteral("UUID"), vb::Variant(HKEY_LOCAL_MACHINE)),
                  saved ? QStringLiteral("u2") : QLatin1String(c.savedBefore ? "u1" : ""));
        if (saved) {
            EXPECT_TRUE(messages->shown().empty()) << messages->prompts().join('\n').toStdString();
            continue;
        }
        for (int i = 0; i < files.size(); ++i) {
            SCOPED_TRACE(files[i].toStdString());
            EXPECT_EQ(testsupport::fileBytes(files[i]), before[i]) << "the file as it was";
            EXPECT_EQ(QFileInfo::exists(files[i]), c.savedBefore) << "no empty file made";
            EXPECT_EQ(messages->prompts().filter(QStringLiteral("The settings file '%1' cannot be written (%2)")
                                                     .arg(files[i], QLatin1String(c.says))).size(), 1)
                << messages->prompts().join('\n').toStdString();
        }
        EXPECT_EQ(messages->shown().size(), 2u) << messages->prompts().join('\n').toStdString();
        EXPECT_EQ(QDir(QFileInfo(files[0]).path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("jvrplq-copy")),
                  QStringList());
    }
    vey::setMessageService(std::make_shared<vey::ScriptedMessageService>());
}

// A damaged settings file whose save then fails (a full disk) is kept aside once, whatever the
// number of starts: the same damaged bytes are not kept again. Each start tells the damage and the
// failed save.
TEST_F(RegistryAccessTest, ADamagedFileWhoseSaveFailsIsKeptOnceAndTheFailureTold)
{
    const QString folder = QFileInfo(userSettingsFile()).path();
    QByteArray damaged;
    ASSERT_NO_FATAL_FAILURE(writeDamagedUserSettings(2, damaged));
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        // Each start is told anew: the store tells once per run and file, and the same folder named
        // another way stands for another run here.
        EnvGuard settingsDir("JVR_SETTINGS_DIR", folder + QStringLiteral("/.").repeated(start));
        auto messages = std::make_shared<vey::ScriptedMessageService>();
        vey::setMessageService(messages);
        {
            const testsupport::FileSizeLimit fullDisk(100); // the damaged copy fits; no save does
            EXPECT_EQ(RegGetData(QStringLiteral("DatasetLastUsed"), vb::Variant(HKEY_CURRENT_USER)), QStringLiteral("Live4"));
            RegSetData(QStringLiteral("Autoload Data"), QStringLiteral("1"), vb::Variant(HKEY_CURRENT_USER));
        }
        EXPECT_EQ(testsupport::fileBytes(userSettingsFile()), damaged);
        const QStringList prompts = messages->prompts();
        EXPECT_EQ(prompts.filter(QStringLiteral("CurrentUser.ini' is damaged from line 3 to its end")).size(), 1)
            << prompts.join('\n').toStdString();
        EXPECT_EQ(prompts.filter(QStringLiteral("CurrentUser.ini' cannot be written (File too large)")).size(), 1)
            << prompts.join('\n').toStdString();
        const QStringList aside = QDir(folder).entryList({QStringLiteral("CurrentUser.ini.damaged-*")});
        ASSERT_EQ(aside.size(), 1) << aside.join(',').toStdString();
        EXPECT_EQ(testsupport::fileBytes(QDir(folder).filePath(aside.first())), damaged);
    }
    vey::setMessageService(std::make_shared<vey::ScriptedMessageService>());
}

// A run ended while the damaged file's copy is written (here the system ends it as the copy passes
// the largest file it lets the run write) leaves no copy under a kept copy's name: the copy takes
// that name only once it is whole. The next start then keeps the damaged file whole, once.
TEST_F(RegistryAccessTest, ARunEndedWhileTheDamagedCopyIsWrittenLeavesNoKeptCopy)
{
    const QString folder = QFileInfo(userSettingsFile()).path();
    QByteArray damaged;
    ASSERT_NO_FATAL_FAILURE(writeDamagedUserSettings(8192, damaged));
    const pid_t run = ::fork();
    ASSERT_GE(run, 0);
    if (run == 0) {
        ::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        RegSetData(QStringLiteral("Autoload Data"), QStringLiteral("1"), vb::Variant(HKEY_CURRENT_USER));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(run, &status, 0), run);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    EXPECT_EQ(testsupport::fileBytes(userSettingsFile()), damaged);
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("CurrentUser.ini.damaged-*")}, QDir::Files | QDir::Hidden).isEmpty())
        << QDir(folder).entryList({QStringLiteral("CurrentUser.ini.damaged-*")}).join(',').toStdString();

    EnvGuard settingsDir("JVR_SETTINGS_DIR", folder + QStringLiteral("/.")); // the next start
    RegSetData(QStringLiteral("Autoload Data"), QStringLiteral("1"), vb::Variant(HKEY_CURRENT_USER));
    const QStringList aside = QDir(folder).entryList({QStringLiteral("CurrentUser.ini.damaged-*")});
    ASSERT_EQ(aside.size(), 1) << aside.join(',').toStdString();
    EXPECT_EQ(testsupport::fileBytes(QDir(folder).filePath(aside.first())), damaged);
    vey::setMessageService(std::make_shared<vey::ScriptedMessageService>());
}

namespace {

// Ends this process the moment it asks the system for the call, as a kill at that point would.
bool endAtSystemCall(long call)
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(call), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

} // namespace

// A run killed as it would give a copy a free name by a rename that replaces nothing (the damaged
// file's copy taking its kept name) leaves no copy under a name of the copy's own that no later run
// would clear: the copy takes its kept name in one step, never through a name of its own first, and
// the damaged file's copy is kept whole.
TEST_F(RegistryAccessTest, ARunKilledAfterKeepingTheDamagedCopyLeavesNoCopyOfItsOwn)
{
    const QString folder = QFileInfo(userSettingsFile()).path();
    QByteArray damaged;
    ASSERT_NO_FATAL_FAILURE(writeDamagedUserSettings(8192, damaged));
    const QByteArray ended = testsupport::runAsThisAccount([] {
        if (!endAtSystemCall(SYS_renameat2))
            return QByteArray("no filter");
        RegSetData(QStringLiteral("Autoload Data"), QStringLiteral("1"), vb::Variant(HKEY_CURRENT_USER));
        return QByteArray("saved");
    });
    ASSERT_TRUE(ended == "saved" || ended.startsWith("<the child process was ended by signal")) << ended.toStdString();
    if (ended != "saved")
        EXPECT_EQ(testsupport::fileBytes(userSettingsFile()), damaged);
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    EXPECT_TRUE(names.filter(QRegularExpression(QStringLiteral("damaged-.*jvrplq-copy"))).isEmpty())
        << names.join(',').toStdString();
    const QStringList aside = QDir(folder).entryList({QStringLiteral("CurrentUser.ini.damaged-*")});
    ASSERT_EQ(aside.size(), 1) << aside.join(',').toStdString();
    EXPECT_EQ(testsupport::fileBytes(QDir(folder).filePath(aside.first())), damaged);
}

// A settings file edited by hand: a byte-order mark before it is read past, and each stray line (one
// that holds no setting, no key and no remark) is passed over, said once with where it stands. The
// settings that read are kept, nothing is set aside, and the next save writes the file without them.
TEST_F(RegistryAccessTest, AStrayLineOrAByteOrderMarkKeepsTheSettingsThatRead)
{
    const struct {
        const char *name;
        QByteArray before;               // put before the file
        QList<QByteArray> lines;         // put in as its second line, and after it
        const char *says;                // empty: no message
    } cases[] = {
        {"a byte-order mark", "\xEF\xBB\xBF", {}, ""},
        {"a stray line", {}, {"Daisy's note"}, "holds a line that is no setting (line 2: \"Daisy's note\")"},
        {"a mark and two stray lines", "\xEF\xBB\xBF", {"# moved from the old computer", "Herd 17"},
         "holds 2 lines that are no setting (line 2: \"# moved from the old computer\"; line 3: \"Herd 17\"). They "
         "are passed over"},
        // A value with no name before its "=" names no setting either, alone or beside another.
        {"a value with no name", {}, {"=novalue"}, "holds a line that is no setting (line 2: \"=novalue\"). It is"},
        {"a value with no name and a stray line", {}, {"=novalue", "Herd 17"},
         "holds 2 lines that are no setting (line 2: \"=novalue\"; line 3: \"Herd 17\")."},
        // Nor does a line whose one "=" the reading takes as part of a name or a quoted text.
        {"a line whose '=' is quoted", {}, {"\"Herd=17\""},
         "holds a line that is no setting (line 2: \"\"Herd=17\"\"). It is passed over"},
        {"a name ending in a backslash", {}, {"Herd\\=17"},
         "holds a line that is no setting (line 2: \"Herd\\=17\"). It is passed over"},
        // A key's line left open takes none of the settings after it as its own.
        {"a key line left open", {}, {"[broken section"},
         "holds a line that is no setting (line 2: \"[broken section\"). It is passed over"},
        {"a key line left open, a mark before it", "\xEF\xBB\xBF", {"[broken section", "[another"},
         "holds 2 lines that are no setting (line 2: \"[broken section\"; line 3: \"[another\")"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const StoreOfTwoSettings store;
        const auto &messages = store.messages;
        const QString &file = store.file;
        {
            QFile edited(file);
            ASSERT_TRUE(edited.open(QIODevice::ReadOnly));
            QList<QByteArray> lines = edited.readAll().split('\n');
            edited.close();
            for (qsizetype i = 0; i < c.lines.size(); ++i)
                lines.insert(1 + i, c.lines[i]);
            ASSERT_TRUE(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
            edited.write(c.before + lines.join('\n'));
        }
        EXPECT_EQ(RegGetData(QStringLiteral("DatasetLastUsed"), vb::Variant(HKEY_CURRENT_USER)), QStringLiteral("Live4"));
        EXPECT_EQ(RegGetData(QStringLiteral("ResizeT"), vb::Variant(HKEY_CURRENT_USER)), QStringLiteral("12"));
        RegSetData(QStringLiteral("ResizeL"), QStringLiteral("3"), vb::Variant(HKEY_CURRENT_USER));
        EXPECT_EQ(RegGetData(QStringLiteral("ResizeL"), vb::Variant(HKEY_CURRENT_USER)), QStringLiteral("3"));
        EXPECT_EQ(RegGetData(QStringLiteral("DatasetLastUsed"), vb::Variant(HKEY_CURRENT_USER)), QStringLiteral("Live4"));

        if (QLatin1String(c.says).isEmpty()) {
            EXPECT_TRUE(messages->shown().empty()) << messages->shown()[0].prompt.toStdString();
        } else {
            ASSERT_EQ(messages->shown().size(), 1u);
            EXPECT_TRUE(messages->shown()[0].prompt.startsWith(
                QStringLiteral("The settings file '%1' %2").arg(file, QLatin1String(c.says))))
                << messages->shown()[0].prompt.toStdString();
        }
        EXPECT_TRUE(QFileInfo(file).dir().entryList({QStringLiteral("CurrentUser.ini.damaged-*")}).isEmpty());
        QFile saved(file);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray content = saved.readAll();
        EXPECT_FALSE(content.startsWith("\xEF\xBB\xBF"));
        for (const QByteArray &line : c.lines) {
            EXPECT_FALSE(content.contains(line + '\n')) << content.toStdString();
            EXPECT_FALSE(content.contains(QByteArray(line).replace(' ', "%20"))) << content.toStdString();
        }
        EXPECT_TRUE(content.contains("ResizeT=12")) << content.toStdString();
    }
    vey::setMessageService(std::make_shared<vey::ScriptedMessageService>());
}

// A settings file damaged after its good lines (a power failure leaves a run of zero bytes where
// its end was not written; a faulty disk leaves other bytes) or in the middle: its good lines are
// read, those after the damage too (under the key in force before it), the damage is passed over
// and said once with where it stands, and the next save writes the settings without the damage,
// the file as it stood kept beside it whole. A line that would take the lines after it into its
// value (a quote left open, a "\" at its end) is such damage, whichever way the file ends its lines
// (LF, CR LF, or CR alone as an old editor saves it), a remark before it or not.
TEST_F(RegistryAccessTest, ADamagedSettingsFileKeepsItsGoodLines)
{
    const QList<QByteArray> everyLineEnd = {"\n", "\r\n", "\r"};
    // Its first byte is no line end (a CR ends a line as a LF does): the damage starts on the line
    // right after the good ones.
    QByteArray binary;
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>((i * 7919 + 14) % 251);
    const QByteArray zeros(4096, '\0');
    // In what is said, %1 stands for the line after the good lines, %2 for the line of "ResizeT=12",
    // %3 for the line after %1, %4 for the line after "DatasetLastUsed=Live4", %5 for the one after %4.
    const struct {
        const char *name;
        std::function<QByteArray(const QByteArray &)> damage;
        const char *resizeT; // as read after the damage
        const char *resizeB; // as read after the damage
        const char *says;
        QList<QByteArray> saved;           // in the file saved after, besides the good lines
        QList<QByteArray> lineEnds = {"\n"}; // each file's line ends, in turn
    } cases[] = {
        {"zero bytes after the good lines", [&](const QByteArray &good) { return good + zeros; }, "12", "",
         "is damaged from line %1 to its end (bytes that are no text", {}},
        {"binary bytes after the good lines", [&](const QByteArray &good) { return good + binary; }, "12", "",
         "is damaged from line %1 to its end", {}},
        {"its last line cut short by zero bytes",
         [&](const QByteArray &good) { return good.left(good.indexOf("ResizeT=") + 5) + zeros; }, "", "",
         "is damaged from line %2 to its end", {}},
        // The settings after the damage are read on, under the key before it.
        {"zero bytes between two keys",
         [&](const QByteArray &good) {
             return good + QByteArray(64, '\0') + "\nResizeB=7\n[Elsewhere]\nResizeL=5\n";
         },
         "12", "", "is damaged at line %1 (bytes", {"\nResizeB=7\n", "[Elsewhere]\nResizeL=5\n"}},
        {"zero bytes between two settings",
         [&](const QByteArray &good) {
             const auto after = good.indexOf('\n', good.indexOf("DatasetLastUsed=Live4")) + 1;
             return QByteArray(good).insert(after, QByteArray(64, '\0') + "\n");
         },
         "12", "", "is damaged at line %4 (bytes", {}},
        {"zero bytes in place of lines between two settings",
         [&](const QByteArray &good) {
             const auto from = good.indexOf('\n', good.indexOf("DatasetLastUsed=Live4")) + 1;
             const auto to = good.lastIndexOf('\n', good.indexOf("ResizeT=12")) + 1;
             return QByteArray(good).replace(from, to - from, QByteArray(40, '\0') + "\n");
         },
         "12", "", "is damaged at line %4 (bytes", {}},
        // A quote not closed on its line would take every setting after it into its value.
        {"a value whose quote is not closed, before other settings",
         [&](const QByteArray &good) {
             const auto after = good.indexOf('\n', good.indexOf("DatasetLastUsed=Live4")) + 1;
             return QByteArray(good).insert(after, "Herd=\"17\n");
         },
         "12", "", "holds a value whose quote is not closed on its line (line %4: \"Herd=\"17\"). It is passed over", {},
         everyLineEnd},
        {"a remark, then a value whose quote is not closed",
         [&](const QByteArray &good) {
             const auto after = good.indexOf('\n', good.indexOf("DatasetLastUsed=Live4")) + 1;
             return QByteArray(good).insert(after, "; the herd, typed in by hand\nHerd=\"17\n");
         },
         "12", "", "holds a value whose quote is not closed on its line (line %5: \"Herd=\"17\"). It is passed over", {},
         everyLineEnd},
        // A folder typed with a "\" at its end would take the next line into it.
        {"a value ending in a backslash, before other settings",
         [&](const QByteArray &good) {
             const auto after = good.indexOf('\n', good.indexOf("DatasetLastUsed=Live4")) + 1;
             return QByteArray(good).insert(after, "; typed in by hand\nOut=C:\\out\\\n");
         },
         "12", "", "holds a line ending in \"\\\", which joins the next line to it (line %5: \"Out=C:\\out\\\"). It is "
                   "passed over", {}, everyLineEnd},
        {"two values ending in a backslash, and a quote left open",
         [&](const QByteArray &good) {
             const auto after = good.indexOf('\n', good.indexOf("DatasetLastUsed=Live4")) + 1;
             return QByteArray(good).insert(after, "Out=C:\\out\\\nHerd=\"17\nIn=\\\\server\\in\\\n");
         },
         "12", "", "holds a value whose quote is not closed on its line (line %5: \"Herd=\"17\"), and 2 lines ending in "
                   "\"\\\", which join the next line to each (line %4: \"Out=C:\\out\\\"; line %6: "
                   "\"In=\\\\server\\in\\\"). Both are passed over", {}, everyLineEnd},
        {"a quote left open, and zero bytes after it",
         [&](const QByteArray &good) { return good + "ResizeB=\"7\n" + zeros; }, "12", "",
         "is damaged from line %3 to its end (bytes that are no text, as a power failure or a faulty disk leaves "
         "them), and holds a value whose quote is not closed on its line (line %1: \"ResizeB=\"7\"). Both are passed "
         "over", {}},
        {"a stray line, and zero bytes after the good lines",
         [&](const QByteArray &good) { return QByteArray(good).insert(good.indexOf('\n') + 1, "Herd 17\n") + zeros; },
         "12", "", "is damaged from line %3 to its end (bytes that are no text, as a power failure or a faulty disk "
               "leaves them), and holds a line that is no setting (line 2: \"Herd 17\"). Both are passed over", {}},
    };
    for (const auto &c : cases) {
        for (const QByteArray &lineEnd : c.lineEnds) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(lineEnd == "\n" ? "LF" : lineEnd == "\r\n" ? "CR LF" : "CR");
            const StoreOfTwoSettings store;
            QString says = QLatin1String(c.says);
            QByteArray damaged;
            {
                QFile written(store.file);
                ASSERT_TRUE(written.open(QIODevice::ReadWrite));
                const QByteArray good = written.readAll();
                ASSERT_TRUE(good.endsWith('\n'));
                const auto after = static_cast<int>(good.count('\n')) + 1;
                const auto lineOf = [&good](const char *text) { return good.left(good.indexOf(text)).count('\n') + 1; };
                says.replace(QStringLiteral("%1"), QString::number(after))
                    .replace(QStringLiteral("%2"), QString::number(lineOf("ResizeT=12")))
                    .replace(QStringLiteral("%3"), QString::number(after + 1))
                    .replace(QStringLiteral("%4"), QString::number(lineOf("DatasetLastUsed=Live4") + 1))
                    .replace(QStringLiteral("%5"), QString::number(lineOf("DatasetLastUsed=Live4") + 2))
                    .replace(QStringLiteral("%6"), QString::number(lineOf("DatasetLastUsed=Live4") + 3));
                ASSERT_TRUE(written.resize(0));
                damaged = c.damage(good);
                if (lineEnd != "\n")
                    damaged.replace("\n", lineEnd);
                written.write(damaged);
            }
            EXPECT_EQ(RegGetData(QStringLiteral("DatasetLastUsed"), vb::Variant(HKEY_CURRENT_USER)), QStringLiteral("Live4"));
            EXPECT_EQ(RegGetData(QStringLiteral("ResizeT"), vb::Variant(HKEY_CURRENT_USER)), QLatin1String(c.resizeT));
            RegSetData(QStringLiteral("ResizeL"), QStringLiteral("3"), vb::Variant(HKEY_CURRENT_USER));
            EXPECT_EQ(RegGetData(QStringLiteral("ResizeL"), vb::Variant(HKEY_CURRENT_USER)), QStringLiteral("3"));
            EXPECT_EQ(RegGetData(QStringLiteral("ResizeB"), vb::Variant(HKEY_CURRENT_USER)), QLatin1String(c.resizeB));
            EXPECT_EQ(RegGetData(QStringLiteral("ResizeT"), vb::Variant(HKEY_CURRENT_USER)), QLatin1String(c.resizeT));

            ASSERT_EQ(store.messages->shown().size(), 1u);
            EXPECT_TRUE(store.messages->shown()[0].prompt.startsWith(
                QStringLiteral("The settings file '%1' %2").arg(store.file, says)))
                << store.messages->shown()[0].prompt.toStdString();
            EXPECT_TRUE(store.messages->shown()[0].prompt.contains(QStringLiteral(" passed over and the other settings are read")))
                << store.messages->shown()[0].prompt.toStdString();
            // The file as it stood is kept, whole, before the save leaves its damage out.
            const QStringList aside = QFileInfo(store.file).dir().entryList({QStringLiteral("CurrentUser.ini.damaged-*")});
            EXPECT_EQ(aside.size(), 1) << aside.join(',').toStdString();
            QFile kept(QFileInfo(store.file).dir().filePath(aside.value(0)));
            EXPECT_TRUE(kept.open(QIODevice::ReadOnly) && kept.readAll() == damaged);
            EXPECT_EQ(kept.permissions() & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
            QFile saved(store.file);
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            const QByteArray content = saved.readAll();
            EXPECT_FALSE(content.contains('\0')) << content.toStdString();
            EXPECT_FALSE(content.contains(binary.left(64)));
            EXPECT_TRUE(content.contains("DatasetLastUsed=Live4")) << content.toStdString();
            EXPECT_EQ(content.contains("ResizeT=12"), !QLatin1String(c.resizeT).isEmpty()) << content.toStdString();
            for (const QByteArray &setting : c.saved)
                EXPECT_TRUE(content.contains(setting)) << content.toStdString();
        }
    }
    vey::setMessageService(std::make_shared<vey::ScriptedMessageService>());
}

// The program's start asks the store for many values, each through the files that may hold them:
// each file's text is parsed once for as long as it stays the same.
TEST_F(RegistryAccessTest, EachSettingsTextIsParsedOnce)
{
    const StoreOfTwoSettings store;
    const int before = vey::SettingsTextsParsed();
    for (const char *name : {"DatasetLastUsed", "ResizeL", "ResizeT", "ResizeR", "ResizeB", "ResizeWindowState"})
        RegGetData(QString::fromLatin1(name), vb::Variant(HKEY_CURRENT_USER));
    EXPECT_EQ(RegGetData(QStringLiteral("ResizeT"), vb::Variant(HKEY_CURRENT_USER)), QStringLiteral("12"));
    EXPECT_LE(vey::SettingsTextsParsed() - before, 2) << "the user's file and the machine's, once each";
}

// A copy of the settings file left beside it by a copy of the program stopped just before the copy
// took the file's place ("CurrentUser.ini.jvrplq-copy-XXXXXX", the program's mark and six letters
// or digits) is cleared when a run first reads the file, and at the next save; what the program
// cannot tell for its own leftover is left alone: a copy that may be being written now, any other
// name (a copy the user made), a link (and what it leads to), another account's file
// (ACopyOfAnotherAccountBesideTheSettingsFileIsLeftAlone).
TEST_F(RegistryAccessTest, ACopyLeftBesideTheSettingsFileIsClearedWhenReadOrSaved)
{
    testsupport::ScratchDir outside;
    const QString target = outside.write(QStringLiteral("keep.txt"), "not the program's");
    enum class Kind { Plain, Link };
    const struct {
        const char *name;
        int minutesOld;
        Kind kind;
        bool cleared;
    } cases[] = {
        {"CurrentUser.ini.jvrplq-copy-qWeRtY", 60, Kind::Plain, true},
        {"CurrentUser.ini.jvrplq-copy-q1e4t7", 60, Kind::Plain, true},
        {"CurrentUser.ini.jvrplq-copy-aSdFgH", 1, Kind::Plain, false},   // a copy of the program may be writing it
        {"CurrentUser.ini.jvrplq-copy-aSdFg", 60, Kind::Plain, false},   // five letters
        {"CurrentUser.ini.jvrplq-copy-aSdFgHj", 60, Kind::Plain, false}, // seven letters
        {"CurrentUser.inix.jvrplq-copy-aSdFgH", 60, Kind::Plain, false}, // another file's
        {"CurrentUser.ini.backup", 60 * 48, Kind::Plain, false},         // the user's own copy
        {"CurrentUser.ini.qWeRtY", 60, Kind::Plain, false},              // no mark of the program's
        {"CurrentUser.ini.jvrplq-copy-zXcVbN", 60, Kind::Link, false},
        // A copy of the damaged file left as it was about to take its kept name.
        {"CurrentUser.ini.damaged-20240101-101010.jvrplq-copy-pLmKoI", 60, Kind::Plain, true},
        {"CurrentUser.ini.damaged-20240101-101010-2.jvrplq-copy-q1e4t7", 60, Kind::Plain, true},
        {"CurrentUser.ini.damaged-20240101-101010-2.jvrplq-copy-q1e4t8", 1, Kind::Plain, false},
        {"CurrentUser.ini.damaged-20240101-101010", 60, Kind::Plain, false}, // the kept copy itself
        {"CurrentUser.ini.damaged-old.jvrplq-copy-q1e4t7", 60, Kind::Plain, false}, // no time of the program's
    };
    for (const bool atASave : {true, false}) {
        SCOPED_TRACE(atASave ? "at the next save" : "when a run first reads the file");
        SettingsSandbox own;
        const QDir folder = QFileInfo(userSettingsFile()).dir();
        if (atASave) {
            RegSetData(QStringLiteral("DatasetLastUsed"), QStringLiteral("Live4"), vb::Variant(HKEY_CURRENT_USER));
        } else {
            // The file as an earlier run saved it; this run has not read it yet.
            ASSERT_TRUE(QDir().mkpath(folder.path()));
            QFile saved(userSettingsFile());
            ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
            saved.write("[SOFTWARE]\nVeyro\\JVR%20to%20PLQ%20Converter\\DatasetLastUsed=Live4\n");
        }
        for (const auto &c : cases) {
            const QString path = folder.filePath(QLatin1String(c.name));
            if (c.kind == Kind::Link) {
                ASSERT_TRUE(QFile::link(target, path));
                continue;
            }
            QFile left(path);
            ASSERT_TRUE(left.open(QIODevice::WriteOnly));
            left.write("[SOFTWARE]\n");
            ASSERT_TRUE(left.flush());
            ASSERT_TRUE(left.setFileTime(QDateTime::currentDateTime().addSecs(-60 * c.minutesOld),
                                         QFileDevice::FileModificationTime));
        }
        if (atASave)
            RegSetData(QStringLiteral("ResizeT"), QStringLiteral("12"), vb::Variant(HKEY_CURRENT_USER));
        else
            EXPECT_EQ(RegKeyExists(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\Veyro\\Elsewhere")), false);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            const QFileInfo left(folder.filePath(QLatin1String(c.name)));
            EXPECT_EQ(left.exists() || left.isSymLink(), !c.cleared);
        }
        QFile kept(target);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("not the program's"));
        EXPECT_EQ(RegGetData(QStringLiteral("DatasetLastUsed"), vb::Variant(HKEY_CURRENT_USER)), QStringLiteral("Live4"));
    }
}

// A copy beside the settings file that bears the program's mark but is another account's is no
// leftover of this account's program: it is left alone.
TEST_F(RegistryAccessTest, ACopyOfAnotherAccountBesideTheSettingsFileIsLeftAlone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another account";
    RegSetData(QStringLiteral("DatasetLastUsed"), QStringLiteral("Live4"), vb::Variant(HKEY_CURRENT_USER));
    const QString path = QFileInfo(userSettingsFile()).dir().filePath(QStringLiteral("CurrentUser.ini.jvrplq-copy-pOiUyT"));
    QFile left(path);
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write("[SOFTWARE]\n");
    ASSERT_TRUE(left.flush());
    ASSERT_TRUE(left.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    ASSERT_EQ(::fchown(left.handle(), 65534, 65534), 0);
    left.close();
    RegSetData(QStringLiteral("ResizeT"), QStringLiteral("12"), vb::Variant(HKEY_CURRENT_USER));
    EXPECT_TRUE(QFileInfo::exists(path));
}

// A file damaged again within the second its first copy was set aside (by another copy of the
// program, say) is set aside too, under a name of its own; both copies are kept whole.
TEST_F(RegistryAccessTest, DamagedFilesSetAsideInOneSecondEachKeepAName)
{
    auto messages = std::make_shared<vey::ScriptedMessageService>();
    vey::setMessageService(messages);
    const QString file = userSettingsFile();
    const QDir folder = QFileInfo(file).dir();
    ASSERT_TRUE(QDir().mkpath(folder.path()));
    // The names of this second and the next few are taken, so the test cannot pass by a second
    // going by.
    const QDateTime now = QDateTime::currentDateTime();
    for (int s = 0; s < 5; ++s) {
        QFile taken(file + QStringLiteral(".damaged-") + now.addSecs(s).toString(QStringLiteral("yyyyMMdd-hhmmss")));
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
        taken.write("set aside before");
    }
    QByteArray damaged;
    for (int i = 0; i < 4096; ++i)
        damaged += static_cast<char>((i * 7919 + 13) % 251);
    for (int round = 0; round < 2; ++round) {
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        written.write(damaged);
        written.close();
        EXPECT_EQ(RegGetData(QStringLiteral("DatasetLastUsed"), vb::Variant(HKEY_CURRENT_USER)), QString());
        // Moved aside, and the store started afresh.
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << "round " << round;
        EXPECT_NE(written.readAll(), damaged) << "round " << round;
    }
    const QStringList aside = folder.entryList({QStringLiteral("CurrentUser.ini.damaged-*-*-*")});
    ASSERT_EQ(aside.size(), 2) << aside.join(',').toStdString();
    for (const QString &name : aside) {
        QFile kept(folder.filePath(name));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), damaged);
    }
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_TRUE(messages->shown()[0].prompt.contains(QStringLiteral("is damaged and cannot be read")))
        << messages->shown()[0].prompt.toStdString();
    vey::setMessageService(std::make_shared<vey::ScriptedMessageService>());
}

// With HOME empty the user's file is not put at the top of the disk ("//.config/..."): the
// account's home folder as the system keeps it stands in.
TEST_F(RegistryAccessTest, AnEmptyHomeTakesTheAccountsHomeFolder)
{
    const passwd *account = ::getpwuid(::getuid());
    ASSERT_NE(account, nullptr);
    const QString home = QDir::cleanPath(QFile::decodeName(account->pw_dir));
    EnvGuard settingsDir("JVR_SETTINGS_DIR", QString());
    EnvGuard homeDir("HOME", QString());
    EnvGuard configHome("XDG_CONFIG_HOME", QString());
    EXPECT_EQ(userSettingsFile(), home + QStringLiteral("/.config/Veyro/CurrentUser.ini"));
}
