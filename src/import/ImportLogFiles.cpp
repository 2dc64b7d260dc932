/*
 * Settles where an import's log goes, clears earlier logs of the same kind, writes the log, and
 * shows it or notes its path. Folder and name live on the importer object, so opening a log
 * changes that object, and the log's path is built from it. Opening keeps a fixed order of folder,
 * name, deletion and new file, because a log created before the deletion would itself match and be
 * removed.
 */
#include "import/ImportLogFiles.h"

#include "dao/PlainFiles.h"
#include "import/CImportFile.h"
#include "vb/VbError.h"
#include "veyshared/Clock.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/LogViewerService.h"
#include "veyshared/OwnFiles.h"
#include "veyshared/ProgramObjects.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace import {

namespace {

const QString kLogExtension = QStringLiteral(".LOG");

const vey::FileAndPath &fp() { return *vey::program().fp; }

// Empty when there is no globals object; a built log name then starts with the underscore.
QString dataSetName()
{
    const auto &g = vey::program().g;
    return g ? g->g_strCurrentDataSetName : QString();
}

void settleLogFolder(CImportFile &importer, const QString &defaultFolder)
{
    // Asked in the folder that holds it, held open, never by its path (as a folder chosen is).
    struct stat status {};
    // The status is looked at only after the lookup succeeded. An empty, missing or non-folder
    // choice falls back to the default under the writable folder, and the importer keeps that new
    // value.
    if (importer.ErrorLogDirectory.isEmpty() || !dao::ChosenStatus(importer.ErrorLogDirectory, status) ||
        !S_ISDIR(status.st_mode))
        importer.ErrorLogDirectory = vey::FileAndPath::WritableFolder() + QLatin1Char('/') + defaultFolder;
    QString why;
    if (!fp().checkBackupDir(importer.ErrorLogDirectory, &why))
        throw vey::FolderNotFound(QStringLiteral("OpenImportLogFile"), importer.ErrorLogDirectory, why);
}

// Earlier logs of the same kind go: those whose name starts as the built name does up to its
// stamp (a caller-set name: that one file). Other logs of the folder stay. Names are compared as
// text, so a dataset name with wildcard characters matches only itself.
void deleteEarlierLogs(const QString &folder, const QString &prefix, bool wholeName)
{
    const QFileInfoList logs = QDir(folder).entryInfoList({QLatin1Char('*') + kLogExtension}, QDir::Files | QDir::Hidden,
                                                           QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &log : logs) {
        const QString name = log.fileName();
        const QString stem = name.left(name.size() - kLogExtension.size());
        // The built prefix includes the underscore after the dataset name, so a log of Farm2 is
        // not taken for one of Farm. Case is ignored in both tests.
        const bool sameKind = wholeName ? stem.compare(prefix, Qt::CaseInsensitive) == 0
                                        : stem.startsWith(prefix, Qt::CaseInsensitive);
        if (!sameKind)
            continue;
        QString why;
        // The first file that cannot be removed ends the opening with an error; those removed
        // before it stay gone.
        if (!vey::RemoveOwn(log.absoluteFilePath(), &why))
            throw vey::FileAccessError(QStringLiteral("OpenImportLogFile"), log.absoluteFilePath(), why);
    }
}

} // namespace

QString LogHeaderTime() { return vey::clock().now().toString(QStringLiteral("dd/MM/yyyy @ HH:mm")); }

std::unique_ptr<vey::AnsiTextFile> OpenImportLogFile(CImportFile &importer, const QString &defaultFolder,
                                                     const QString &middlePart)
{
    settleLogFolder(importer, defaultFolder);
    const bool callerSetName = !importer.ErrorLogFileName().isEmpty();
    if (!callerSetName) {
        // The name is first set without its stamp, so that reading it back gives the cleaned
        // prefix that the files on disk carry. The full name then stays on the importer, so a
        // second call takes the other branch and replaces that same file unless the name is
        // cleared in between.
        importer.setErrorLogFileName(dataSetName() + QLatin1Char('_') + middlePart);
        const QString prefix = importer.ErrorLogFileName(); // as the setter cleaned it
        importer.setErrorLogFileName(prefix + vey::clock().now().toString(QStringLiteral("yyyyMMddHHmm")));
        deleteEarlierLogs(importer.ErrorLogDirectory, prefix, false);
    } else {
        deleteEarlierLogs(importer.ErrorLogDirectory, importer.ErrorLogFileName(), true);
    }
    return std::make_unique<vey::AnsiTextFile>(ImportLogPath(importer));
}

QString ImportLogPath(const CImportFile &importer)
{
    return fp().AddDirSeperator(importer.ErrorLogDirectory) + importer.ErrorLogFileName() + kLogExtension;
}

void WriteLineMessages(vey::AnsiTextFile &file, const RejectedEvents &entries, bool (*skipKey)(const vb::Variant &))
{
    for (const auto &entry : entries) {
        if (skipKey && skipKey(entry.key))
            continue;
        const double key = entry.key.toDouble();
        if (key < 1) {
            if (key == 0)
                file.writeLine();
            file.writeLine(rejectedEventAs<QString>(entry.item));
            continue;
        }
        const QStringList &messages = rejectedEventAs<QStringList>(entry.item);
        if (messages.isEmpty())
            continue;
        file.writeLine();
        file.writeLine(QStringLiteral("Line ") + entry.key.toString());
        for (const QString &message : messages)
            file.writeLine(QStringLiteral("    ") + message);
    }
}

void WriteEmployeeHoursLog(CImportFile &importer, const RejectedEvents *dicRejectedEvents)
{
    // Returning before the log is opened also keeps the earlier logs when there is nothing to
    // report.
    if (!dicRejectedEvents || dicRejectedEvents->count() == 0)
        return;
    const auto file = OpenImportLogFile(importer, QStringLiteral("Import/Payroll"),
                                        QStringLiteral("_EmployeeHoursImport_"));
    file->writeLine(QStringLiteral("Log file for import of Employee Hours to ") + dataSetName() +
                    QStringLiteral(" on ") + LogHeaderTime());
    file->writeLine();
    WriteLineMessages(*file, *dicRejectedEvents);
    // Closed before the path is handed on, so that the viewer does not open a log still being
    // written.
    file->close();

    if (importer.SuppressMessages)
        importer.SuppressedMessages += QStringLiteral("|Error Log created: '") + file->path() + QLatin1Char('\'');
    else
        vey::showLog(file->path());
}

} // namespace import
