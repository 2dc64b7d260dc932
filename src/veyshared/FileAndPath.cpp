#include "veyshared/FileAndPath.h"

#include "veyshared/OwnFiles.h"
#include "veyshared/WholeFileCopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>

namespace vey {

namespace {
QString exportLocationsFile() { return FileAndPath::WritableFolder() + QStringLiteral("/ExportLocations.ini"); }

// A plain file of another account in a folder with the sticky bit.
bool isOthersInKeepingFolder(const QString &path)
{
    struct stat file {};
    struct stat folder {};
    return ::lstat(QFile::encodeName(path).constData(), &file) == 0 && S_ISREG(file.st_mode) &&
           file.st_uid != ::geteuid() &&
           ::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder) == 0 &&
           (folder.st_mode & S_ISVTX) != 0;
}

// A private copy of the remembered folders, read through no link, that the settings reader works
// on: a link another account put in the file's place leads nowhere, and the file is written back
// whole through a copy that takes its place once complete, through no link, so that a stop midway
// leaves the folders remembered before.
class ExportLocationsCopy {
public:
    ExportLocationsCopy()
    {
        QFile copy(path());
        if (copy.open(QIODevice::WriteOnly | QIODevice::Truncate))
            copy.write(ReadOwnFile(exportLocationsFile()));
        copy.close();
        m_store = std::make_unique<QSettings>(path(), QSettings::IniFormat);
    }
    QSettings &store() { return *m_store; }
    // Writes the copy back over the program's file; False when it cannot.
    bool writeBack()
    {
        m_store->sync();
        QFile copy(path());
        QString why;
        if (m_store->status() != QSettings::NoError || !copy.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = copy.readAll();
        if (WriteWholeOwnFile(exportLocationsFile(), text, why))
            return true;
        // Another account's file in a folder that keeps each account's files (sticky) cannot be
        // replaced by this account, only written in place where its owner shared it.
        return isOthersInKeepingFolder(exportLocationsFile()) && WriteOwnFile(exportLocationsFile(), text, why);
    }

private:
    QString path() const { return m_scratch.filePath(QStringLiteral("ExportLocations.ini")); }
    QTemporaryDir m_scratch;
    std::unique_ptr<QSettings> m_store;
};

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
    ExportLocationsCopy locations;
    const QString folder = locations.store().value(QStringLiteral("ExportLocations/") + key).toString();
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
    ExportLocationsCopy locations;
    locations.store().setValue(QStringLiteral("ExportLocations/") + key, withoutTrailingSeparator(folder));
    // Kept beside the program for every account that runs it. A folder that cannot be remembered
    // (the file is a link, or another account's that this one may not write) is only not offered
    // next time: the step that chose it has done its work.
    locations.writeBack();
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
