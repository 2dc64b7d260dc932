#include "veyshared/FileAndPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace vey {

namespace {
QString exportLocationsFile() { return FileAndPath::WritableFolder() + QStringLiteral("/ExportLocations.ini"); }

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

bool FileAndPath::checkBackupDir(const QString &folder) const
{
    if (folder.trimmed().isEmpty())
        return false;
    const QString path = QDir::isAbsolutePath(folder) ? folder : WritableFolder() + QLatin1Char('/') + folder;
    return MakeSharedFolder(path);
}

bool FileAndPath::MakeSharedFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        return false;
    ShareLikeItsFolder(path);
    return QFileInfo(path).isDir();
}

void FileAndPath::ShareLikeItsFolder(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const QByteArray folderName = QFile::encodeName(QFileInfo(path).absolutePath());
    struct stat folder {}, own {};
    if (::stat(folderName.constData(), &folder) != 0 || ::lstat(name.constData(), &own) != 0 ||
        own.st_uid != ::geteuid() || !(S_ISDIR(own.st_mode) || S_ISREG(own.st_mode)))
        return;
    if (own.st_gid != folder.st_gid && ::chown(name.constData(), static_cast<uid_t>(-1), folder.st_gid) != 0)
        return;
    const mode_t wanted = S_ISDIR(own.st_mode) ? (folder.st_mode & (S_ISGID | S_ISVTX | 0777)) | S_IRWXU
                                               : (folder.st_mode & 0666) | S_IRUSR | S_IWUSR;
    if ((own.st_mode & 07777) != wanted)
        ::chmod(name.constData(), wanted);
}

QString FileAndPath::GetDataExportLocation(const QString &key, bool useDefault) const
{
    QSettings store(exportLocationsFile(), QSettings::IniFormat);
    const QString folder = store.value(QStringLiteral("ExportLocations/") + key).toString();
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    if (!useDefault)
        return {};
    // A documents folder that does not exist would reach the file dialog as a file name.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() || !QFileInfo(documents).isDir() ? QDir::homePath() : documents;
}

void FileAndPath::WriteDataExportLocation(const QString &key, const QString &folder)
{
    QSettings store(exportLocationsFile(), QSettings::IniFormat);
    store.setValue(QStringLiteral("ExportLocations/") + key, withoutTrailingSeparator(folder));
    store.sync();
    // Kept beside the program for every account that runs it.
    ShareLikeItsFolder(store.fileName());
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
    if (QFileInfo(programFolder).isWritable())
        return programFolder;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    return data;
}

} // namespace vey
