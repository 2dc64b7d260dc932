#include "veyshared/FileAndPath.h"

#include "veyshared/Declarations.h"
#include "veyshared/MessageService.h"
#include "veyshared/OwnFiles.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/SettingsFile.h"
#include "veyshared/WholeFileCopy.h"

#include "dao/PlainFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vey {

namespace {
QString exportLocationsFile() { return FileAndPath::WritableFolder() + QStringLiteral("/ExportLocations.ini"); }

// The remembered folders, read whole from the file itself through no link (a link another account
// put in the file's place leads nowhere), with the checks of every settings file. Nothing when the
// file cannot be read (told once): it is not written over this run either, so that the folders it
// remembers, another account's among them, are not lost.
std::optional<SettingsFile> readExportLocations()
{
    const QString file = exportLocationsFile();
    if (SettingsUnreadable(file))
        return std::nullopt;
    QString why;
    bool notWhole = false;
    const QByteArray content = ReadOwnFile(file, &why, &notWhole);
    // A file past the bound is damage, moved aside as a settings file's is and told once (the next
    // run finds it gone); one that cannot be moved is told why, and left as it is.
    SettingsReading reading = notWhole       ? SetAsideSettingsFile(file, why)
                              : why.isEmpty() ? ReadSettingsFile(file, content)
                                              : SettingsReading{};
    if (notWhole)
        why.clear(); // said by the setting aside, or by reading.why
    if (!why.isEmpty() || reading.outcome == SettingsReading::Outcome::Unusable) {
        CannotReadSettings(file, why.isEmpty() ? reading.why : why,
                           QStringLiteral("The file dialogs do not offer the folders remembered in it, and the folders "
                                          "used now are not remembered; it is left as it is."));
        return std::nullopt;
    }
    reading.settings.file = file;
    return std::move(reading.settings);
}

// Writes the remembered folders whole through a copy that takes the file's place once complete,
// through no link, so that a stop midway or a full disk leaves the folders remembered before. A file
// this account cannot replace whole (another account's, in a folder that keeps each account's
// files) is left as it is: written in place, a failure midway would empty it for every account.
// False with why when it cannot.
bool writeExportLocations(const QByteArray &text, QString &why)
{
    return WriteWholeOwnFile(exportLocationsFile(), text, why);
}

// A folder that cannot be remembered is only not offered next time (the step that chose it has
// done its work): the user is told why, once per run and file.
void cannotRemember(const QString &why)
{
    const QString file = exportLocationsFile();
    TellOnceOfSettings(file,
                       QStringLiteral("The folder just used cannot be remembered in '%1' (%2).\r\n\r\nThe file "
                                      "dialogs do not offer it next time.")
                           .arg(QDir::toNativeSeparators(file), why),
                       SettingsMark::NotRemembering);
}

QString withoutTrailingSeparator(QString path)
{
    while (path.size() > 1 && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))))
        path.chop(1);
    return path;
}
} // namespace

QString FileAndPath::AddDirSeperator(const QString &path) const
{
    if (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')))
        return path;
    return path + QLatin1Char('/');
}

bool FileAndPath::checkBackupDir(const QString &folder, QString *why) const
{
    if (folder.trimmed().isEmpty())
        return false;
    const QString path = QDir::isAbsolutePath(folder) ? folder : WritableFolder() + QLatin1Char('/') + folder;
    return MakeSharedFolder(path, why);
}

bool FileAndPath::MakeSharedFolder(const QString &path, QString *why)
{
    QString reason;
    if (MakeOwnFolder(path, reason))
        return true;
    if (why)
        *why = reason;
    return false;
}

void FileAndPath::ShareLikeItsFolder(const QString &path)
{
    const QFileInfo info(path);
    const Descriptor folder(::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return;
    const Descriptor own(::openat(folder.get(), QFile::encodeName(info.fileName()).constData(),
                                  O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (own)
        ShareFolderAccess(own.get(), folder.get());
}

QString FileAndPath::GetDataExportLocation(const QString &key, bool useDefault) const
{
    const std::optional<SettingsFile> locations = readExportLocations();
    const QString folder = locations ? locations->values.value(QStringLiteral("ExportLocations/") + key) : QString();
    // Asked in the folder that holds it, held open, never by its path (as a folder chosen is).
    struct stat status {};
    if (!folder.isEmpty() && dao::ChosenStatus(folder, status) && S_ISDIR(status.st_mode))
        return folder;
    if (!useDefault)
        return {};
    // A documents folder that does not exist would reach the file dialog as a file name.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() || !QFileInfo(documents).isDir() ? QDir::homePath() : documents;
}

void FileAndPath::WriteDataExportLocation(const QString &key, const QString &folder)
{
    std::optional<SettingsFile> locations = readExportLocations();
    if (!locations)
        return;
    locations->values.setValue(QStringLiteral("ExportLocations/") + key, withoutTrailingSeparator(folder));
    // Kept beside the program for every account that runs it.
    QString why;
    if (!KeepDamagedFileOnce(*locations, why) || !writeExportLocations(locations->values.text(), why))
        cannotRemember(why);
}

QString FileAndPath::ProgramFolder()
{
    // The folder is asked for whenever a library class is created, often per record: an
    // absolute setting is worked out once for as long as it stays the same.
    const QByteArray setting = qgetenv("JVR_PROGRAM_FOLDER");
    if (!setting.isEmpty()) {
        thread_local QByteArray lastSetting;
        thread_local QString lastFolder;
        if (setting == lastSetting)
            return lastFolder;
        const QString overridden = QString::fromLocal8Bit(setting);
        const QString folder = withoutTrailingSeparator(QDir::cleanPath(QDir(overridden).absolutePath()));
        if (QDir::isAbsolutePath(overridden)) {
            lastSetting = setting;
            lastFolder = folder;
        }
        return folder;
    }
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString FileAndPath::WritableFolder()
{
    const QString programFolder = ProgramFolder();
    if (dao::ChosenAccess(programFolder, W_OK))
        return programFolder;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    dao::OpenFolder(data, {true}); // made where missing, each folder in the one above it, held
    return data;
}

} // namespace vey
