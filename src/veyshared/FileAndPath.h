#pragma once

#include "veyshared/LibraryObject.h"

#include <QString>
#include <QStringList>

namespace vey {

// The files a dataset needs: column 1 the dataset itself, then the datasets it depends on.
struct SupportingFilesList {
    QStringList folders; // each ending with a separator
    QStringList files;
};

// Files and paths of the shared library ("fp").
class FileAndPath : public LibraryObject {
public:
    // The path ending in one "/" (a path already ending in "/" or "\" is left alone).
    QString AddDirSeperator(const QString &path) const;

    // Makes the folder when it is missing (MakeSharedFolder); True when it exists afterwards. A bare
    // name ("Spool", "ERROR") is a folder of the writable program folder; a full path is taken as it
    // stands. Else why, when given, says why not.
    bool checkBackupDir(const QString &folder, QString *why = nullptr) const;

    // Makes a folder the program writes in (with the folders above it that are missing), and gives
    // it the access of the folder it lies in (ShareLikeItsFolder), also when it was there already:
    // two accounts that may both write the program folder take turns on what the program keeps
    // there. No link below the writable program folder is followed (veyshared/OwnFiles.h): a link
    // on the way is not made a folder of the program's. True when the folder exists afterwards;
    // else why, when given, says why not.
    static bool MakeSharedFolder(const QString &path, QString *why = nullptr);
    // Gives a file or folder of this account's the access of the folder it lies in: that folder's
    // group, its group's and others' rights (a file: to read and write; a folder: its sticky and
    // set-group bits too; a folder other accounts may write is sticky whatever its folder is, so
    // that none of them may rename a file of its own over another's there), its owner keeping
    // every right. Where this account may not give the
    // folder's group, the rights are given all the same, those of the folder's group as the
    // folder gives them to any account. A link is left as it stands, and so is what this account
    // does not own.
    static void ShareLikeItsFolder(const QString &path);

    // The folder remembered for a purpose key ("MastitisCSV", ...). With useDefault True a key
    // with nothing remembered, or whose folder no longer exists, gives the user's documents folder;
    // with False it gives "".
    QString GetDataExportLocation(const QString &key, bool useDefault) const;
    void WriteDataExportLocation(const QString &key, const QString &folder);

    // The program folder: JVR_PROGRAM_FOLDER when set (tests), else the executable's folder.
    // No trailing separator.
    static QString ProgramFolder();
    // Where the program writes its own files (logs, Spool, ERROR, remembered folders): the program
    // folder when it is writable, else the user's application data folder. No trailing separator.
    static QString WritableFolder();

    // --- Dataset files; FileAndPathDataset.cpp ----------------------------------------------------
    void GetSupportingFilesList(const QString &folder, const QString &fileName, SupportingFilesList &list) const;
    // Copies the dataset beside itself as "<name>_<data version>.bak" (a free name) and hands the
    // copy's full name back; False when no copy could be made.
    bool BackupData_With_VersionNo(QString &backupFile, const QString &datasetPath) const;
    // Puts a backup taken by BackupData_With_VersionNo back in place of the (closed) dataset.
    bool RestoreDataFromBackup(const QString &backupFile, const QString &datasetPath) const;
    // A short identifier of this computer, appended to temporary query and table names.
    QString GetUniquePCID() const;
};

} // namespace vey
