#include "import/ImportLogFiles.h"

#include "import/CImportFile.h"
#include "vb/VbError.h"
#include "veyshared/Clock.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/LogViewerService.h"
#include "veyshared/ProgramObjects.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace import {

namespace {

const QString kLogExtension = QStringLiteral(".LOG");

const vey::FileAndPath &fp() { return *vey::program().fp; }

QString dataSetName()
{
    const auto &g = vey::program().g;
    return g ? g->g_strCurrentDataSetName : QString();
}

void settleLogFolder(CImportFile &importer, const QString &defaultFolder)
{
    if (importer.ErrorLogDirectory.isEmpty() || !QFileInfo(importer.ErrorLogDirectory).isDir())
        importer.ErrorLogDirectory = vey::FileAndPath::WritableFolder() + QLatin1Char('/') + defaultFolder;
    if (!fp().checkBackupDir(importer.ErrorLogDirectory))
        throw vb::VbError(76, QStringLiteral("OpenImportLogFile"),
                          QStringLiteral("Path not found: ") + importer.ErrorLogDirectory);
}

void deleteOldLogs(const QString &folder)
{
    const QFileInfoList logs = QDir(folder).entryInfoList({QStringLiteral("*.LOG")}, QDir::Files | QDir::Hidden,
                                                           QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &log : logs) {
        if (!QFile::remove(log.absoluteFilePath()))
            throw vb::VbError(75, QStringLiteral("OpenImportLogFile"),
                              QStringLiteral("Path/File access error: ") + log.absoluteFilePath());
    }
}

} // namespace

QString LogHeaderTime() { return vey::clock().now().toString(QStringLiteral("dd/MM/yyyy @ HH:mm")); }

std::unique_ptr<vey::AnsiTextFile> OpenImportLogFile(CImportFile &importer, const QString &defaultFolder,
                                                     const QString &middlePart)
{
    settleLogFolder(importer, defaultFolder);
    if (importer.ErrorLogFileName().isEmpty())
        importer.setErrorLogFileName(dataSetName() + QLatin1Char('_') + middlePart +
                                     vey::clock().now().toString(QStringLiteral("yyyyMMddHHmm")));
    deleteOldLogs(importer.ErrorLogDirectory);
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
    if (!dicRejectedEvents || dicRejectedEvents->count() == 0)
        return;
    const auto file = OpenImportLogFile(importer, QStringLiteral("Import/Payroll"),
                                        QStringLiteral("_EmployeeHoursImport_"));
    file->writeLine(QStringLiteral("Log file for import of Employee Hours to ") + dataSetName() +
                    QStringLiteral(" on ") + LogHeaderTime());
    file->writeLine();
    WriteLineMessages(*file, *dicRejectedEvents);
    file->close();

    if (importer.SuppressMessages)
        importer.SuppressedMessages += QStringLiteral("|Error Log created: '") + file->path() + QLatin1Char('\'');
    else
        vey::logViewerService().open(file->path());
}

} // namespace import
