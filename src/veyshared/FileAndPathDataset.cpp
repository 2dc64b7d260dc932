// The fp members that deal with dataset files.
#include "veyshared/FileAndPath.h"

#include "dao/Database.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/OwnFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSysInfo>
#include <QFile>
#include <QFileInfo>

namespace vey {

void FileAndPath::GetSupportingFilesList(const QString &folder, const QString &fileName,
                                         SupportingFilesList &list) const
{
    // Datasets of this program stand alone: the list holds the dataset itself and nothing more.
    list.folders = {AddDirSeperator(folder)};
    list.files = {fileName};
}

bool FileAndPath::BackupData_With_VersionNo(QString &backupFile, const QString &datasetPath) const
{
    // The dataset and the names beside it are judged as they stand in its folder (the folder held,
    // for a dataset in one: WhatStandsAt), as the copy is made there.
    if (WhatStandsAt(datasetPath) == Standing::Nothing)
        return false;
    const QFileInfo info(datasetPath);
    const QString version = g().g_strDataVerNo.isEmpty() ? QStringLiteral("0") : g().g_strDataVerNo;
    QString target = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('_') +
                     version + QStringLiteral(".bak");
    // Whatever stands at a name takes it, a link too (dangling or not: another account's in a shared
    // folder is no backup of this one's, and would lead the copy where it points).
    for (int n = 1; WhatStandsAt(target) != Standing::Nothing; ++n)
        target = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('_') + version +
                 QLatin1Char('_') + QString::number(n) + QStringLiteral(".bak");
    try {
        // An open dataset is copied through its own connection so the copy is consistent.
        const auto &db = g().DBDll;
        if (db && db->isOpen() && QFileInfo(db->path()) == info)
            db->compactInto(target);
        else if (!QFile::copy(datasetPath, target))
            return false;
    } catch (const vb::VbError &) {
        RemoveOwn(target);
        return false;
    }
    backupFile = target;
    return true;
}

bool FileAndPath::RestoreDataFromBackup(const QString &backupFile, const QString &datasetPath) const
{
    if (backupFile.isEmpty() || !QFileInfo::exists(backupFile))
        return false;
    const QString staging = datasetPath + QStringLiteral(".restore");
    RemoveOwn(staging);
    if (!QFile::copy(backupFile, staging))
        return false;
    RemoveOwn(datasetPath + QStringLiteral("-journal"));
    RemoveOwn(datasetPath + QStringLiteral("-wal"));
    RemoveOwn(datasetPath + QStringLiteral("-shm"));
    if (!RemoveOwn(datasetPath)) {
        RemoveOwn(staging);
        return false;
    }
    QString why;
    return RenameOwn(staging, datasetPath, false, why);
}

QString FileAndPath::GetUniquePCID() const
{
    QByteArray id = QSysInfo::machineUniqueId();
    if (id.isEmpty())
        id = QSysInfo::machineHostName().toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(id, QCryptographicHash::Sha1).toHex().left(8)).toUpper();
}

} // namespace vey
