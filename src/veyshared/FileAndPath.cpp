#include "veyshared/FileAndPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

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
    return QDir().mkpath(path) && QFileInfo(path).isDir();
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
