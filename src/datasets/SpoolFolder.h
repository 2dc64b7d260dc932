#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace datasets {

// The working folder of the Load: "<writable program folder>/Spool".
QString SpoolFolder();

// Deletes every file of the spool folder, read-only ones included, and the unpacked JVR extract;
// other sub-folders are left alone. A missing folder is not an error; a Spool that another running
// copy holds (its lock) is left alone.
void ClearSpoolFolder();

// Unpacks a dataset archive into the folder. Only plain files whose names stay in that folder are
// taken (no folder parts, no "..", no links); an archive holding anything else, or members whose
// declared sizes exceed the folder's free space, is refused before a single file is written (an
// archive without members writes nothing and is not refused). A member that runs past its declared
// size is stopped there and the archive refused. False when refused or unreadable; with overwrite
// False an existing file is not replaced (False).
// The full paths of the files written are added to written when given; reason, when given, says
// why, for a refusal for want of space, an archive that cannot be opened or a member that could
// not be written (the system's reason: a full disk names itself).
bool UnZipFile(const QString &archive, const QString &folder, bool overwrite, QStringList *written = nullptr,
               QString *reason = nullptr);

// The free space of a folder in bytes; replaceable so that tests can stand in a full disk.
using FreeSpaceProbe = std::function<qint64(const QString &folder)>;
FreeSpaceProbe setFreeSpaceProbe(FreeSpaceProbe probe);

// Removes the unpacked JVR extract ("<spool>/JVR").
void RemoveJVRExtract();

// Makes a JVR extract readable: a data file ("*.DAT") is read where it is; a packed extract is
// unpacked into "<spool>/JVR" and its data file returned. False with the message to show when
// there is nothing to read, or more than one data file.
bool ExtractJVRFile(const QString &file, QString &extractedFile, QString &message);

} // namespace datasets
