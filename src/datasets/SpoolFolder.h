#pragma once

#include <QString>
#include <QStringList>

namespace datasets {

// The working folder of the Load: "<writable program folder>/Spool".
QString SpoolFolder();

// Deletes every file of the spool folder, read-only ones included, and the unpacked JVR extract;
// other sub-folders are left alone. A missing folder is not an error.
void ClearSpoolFolder();

// Unpacks a dataset archive into the folder. Only plain files whose names stay in that folder are
// taken (no folder parts, no "..", no links); an archive holding anything else, or nothing, is
// refused before a single file is written. False when refused or unreadable; with overwrite False
// an existing file is not replaced (False).
// The full paths of the files written are added to written when given.
bool UnZipFile(const QString &archive, const QString &folder, bool overwrite, QStringList *written = nullptr);

// Makes a JVR extract readable: a data file ("*.DAT") is read where it is; a packed extract is
// unpacked into "<spool>/JVR" and its data file returned. False with the message to show when
// there is nothing to read.
bool ExtractJVRFile(const QString &file, QString &extractedFile, QString &message);

} // namespace datasets
