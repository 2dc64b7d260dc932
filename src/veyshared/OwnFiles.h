#pragma once

#include "dao/PlainFiles.h"
#include "vb/VbError.h"

#include <QByteArray>
#include <QString>

#include <limits>

// The program's own files and folders in its writable folder (Spool, ERROR, Logs, the settings it
// keeps there), which other accounts may be allowed to write: one of them may put a link where the
// program expects its own file or folder. Nothing here follows a link below the writable program
// folder (the way to that folder is walked as the opener walks a name the user chose, a link on it
// followed only where no other account could have put it: dao::OpenFolder). Each
// step works from the descriptor of the folder it has opened (openat, unlinkat, fstatat, fchmod),
// so a link put in place between a look and the step that acts is not followed either. A path
// outside the writable program folder (a log folder a caller named) is taken as it stands up to
// its last part, which no link may be, the way to it walked as the way to the writable folder is.
namespace vey {

// A file descriptor that closes itself.
using Descriptor = dao::Descriptor;

// What stands at a path, a link taken as a link (dao::StandingOf). A name in a held folder
// (dao/HeldFolders.h) is judged in the folder held, whatever its path leads to now.
using Standing = dao::Standing;
Standing WhatStandsAt(const QString &path);
// What stands at a name in an open folder (a descriptor), a link taken as a link.
Standing WhatStandsIn(int folder, const QString &name);

// Opens one of the program's folders, making it and the folders above it that are missing (each
// made one given the access of the folder it lies in, as the leaf is whether made or not:
// ShareFolderAccess). A link on the way is not followed: the folder is not opened, and why says
// which is a link. Invalid, with why, when it cannot be.
Descriptor MakeOwnFolder(const QString &path, QString &why);

// How a file of the program's own is written.
enum class OwnFileWrite {
    Replace, // emptied, or made
    Append,  // written on at its end, or made
};

// Opens the folder that holds one of the program's own files (no link below the writable program
// folder followed: a link on the way is refused, why naming it), and gives the file's name in it.
// Invalid, with why, when it cannot be opened.
Descriptor OpenFolderOfOwnFile(const QString &path, QString &name, QString &why);

// Why a link standing at one of the program's own files, or on the way to it, is not used.
QString LinkRefusal(const QString &shown);

// Opens one of the program's own files for writing without following a link, in place, so that
// a file another account made writable for every account can be written by this one in a folder
// that keeps each account's files (sticky: no one but its owner may remove or rename over it). A
// new file takes the access of its folder (ShareFolderAccess), and so does one of this account's.
// A file this account may not write is replaced by a new one where the folder allows, unless it is
// appended to (the lines of another account stay). Refused, with why, when a link stands there or
// on its way, when it is no plain file or has another name as well (a hard link), or with the
// system's reason ("Permission denied"). The folder must exist.
Descriptor OpenOwnFileForWriting(const QString &path, OwnFileWrite how, QString &why);

// Copies a file to a new file of the program's own made for this account alone (read and write for
// its owner only, whatever the original's rights): never through a link, never over what stands
// there already (the caller removes that first). False with why (the system's reason) when it
// cannot; nothing is left at target then.
bool CopyToNewPrivateFile(const QString &source, const QString &target, QString &why);
// The same from a file this account opened (a descriptor, read on from where it stands, and left
// open), of no more than most bytes: one that grows past them as it is read is not copied, why
// saying so ("it grows past ... bytes as it is copied").
bool CopyOpenFileToNewPrivateFile(int source, const QString &target, QString &why,
                                  qint64 most = std::numeric_limits<qint64>::max());

// Writes all the bytes to the open file, on through the system taking fewer at a time; False with
// why (the system's reason, such as "No space left on device") when it stops taking them.
bool WriteAllBytes(int fd, const QByteArray &bytes, QString &why);

// Writes the whole of a file of the program's own as OpenOwnFileForWriting opens it; False with
// why when it cannot.
bool WriteOwnFile(const QString &path, const QByteArray &bytes, QString &why);

// The bytes of a file of the program's own; empty when it is missing, cannot be read, holds more
// than any file of the program's (dao::kLargestWholeFile, refused before it is read), is no plain
// file, or a link stands there or on its way (what another account points at is no setting of the
// program's). why, when given, says why nothing was read: left empty for a file that is missing,
// else why as a whole clause ("it is a link, ...", "it is 42949672960 bytes, ...", "Permission denied").
// notWhole, when given, says whether a plain file stood there that could not be read whole (past
// the bound, or a read that failed): damage, where what stands there is not.
QByteArray ReadOwnFile(const QString &path, QString *why = nullptr, bool *notWhole = nullptr);

// Removes what stands at path as it stands: a link as a link (what it leads to stays), a file, a
// folder with all it holds (no link in it followed at any depth). True when nothing stands there
// afterwards; else why gives the system's reason for what stayed, when given.
bool RemoveOwn(const QString &path, QString *why = nullptr);

// Gives one of the program's own files (or a link, as it stands) the name to, in the same folder,
// through the folder's descriptor: no link on the way followed (OpenFolderOfOwnFile). With replace
// False a name that is taken refuses it, and taken (when given) says so. False with why when it
// cannot.
bool RenameOwn(const QString &from, const QString &to, bool replace, QString &why, bool *taken = nullptr);

// Removes what stands directly in the folder but its sub-folders: files, and links as links. A
// folder that is a link is left as it stands (nothing through it is touched).
void RemoveOwnFilesIn(const QString &folder);

// Gives one of this account's files of the program the write right of its owner, as a file copied
// from a read-only original needs; a link is left as it stands. False when it cannot.
bool AddOwnerWrite(const QString &path);
// Gives one of the program's files the rights (as chmod takes them), through no link.
bool SetOwnRights(const QString &path, unsigned mode);

// Gives what the descriptor holds (this account's file or folder) the access of the folder that
// holds it (FileAndPath::ShareLikeItsFolder); a folder other accounts may write is made sticky.
void ShareFolderAccess(int fd, int folderFd);

// The system's text for an error number ("Permission denied").
QString SystemReason(int error);

// Error 75 ("Path/File access error") of a file of the program's that cannot be written or
// removed, naming it and why.
vb::VbError FileAccessError(const QString &source, const QString &path, const QString &why);
// Error 76 ("Path not found") of a folder of the program's that cannot be made, naming it and why.
vb::VbError FolderNotFound(const QString &source, const QString &folder, const QString &why);

} // namespace vey
