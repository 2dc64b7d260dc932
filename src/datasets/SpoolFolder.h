#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

namespace datasets {

// The working folder of the Load: "<writable program folder>/Spool", which the accounts that may
// write the program folder share.
QString SpoolFolder();
// This account's own folder in Spool ("<Spool>/<user number>"), where its Load works: made by the
// Load for this account alone (no other account may enter it), so that nothing another account
// makes can stand at any name the Load opens there (the working dataset, its journal, its CONTROL
// lock, its compacted copy, the unpacked extract), and each account that shares the program folder
// works in a folder of its own.
QString AccountSpoolFolder();

// The Load works in Spool through the folder it holds open (HoldSpoolFolder, at its start): Spool is
// made where it is missing (as the program's other folders are, ShareFolderAccess), opened without
// following a link, and kept open; SpoolWorkingFolder then names this account's own folder in it
// through the folder held (dao/HeldFolders.h), so that every file the Load makes, opens, renames
// or removes there (the working dataset, its journal and lock, its copies, the unpacked extract)
// stays in that folder whatever is done to Spool's path meanwhile (moved aside, a link put in its
// place). The files it
// makes there are this account's alone. Spool (and the extract's folder in it) is worked in only
// where this account or root made it and, where other accounts may write it, it keeps each
// account's files (sticky; a Spool the program makes or shares is made so): asked of the folder
// held (vey::WhyNotTrusted), since another account's folder, or one any account may rename into,
// would let that account put its own dataset in the working dataset's place. In it, this account's
// own folder (AccountSpoolFolder) is made where missing and held the same way, taken only as a
// folder of this account's that no other account may enter (mode 0700, not a link). Empty when
// both are held; else the refusal to show, naming the folder (Spool, or what stands at this
// account's folder's name) and, where that is why, its account.
QString HoldSpoolFolder();
// This account's folder in Spool as the Load works in it: the folder held while it is, else
// AccountSpoolFolder().
QString SpoolWorkingFolder();
// The text with the held folders' names put back as the user knows them (Spool's path, and its JVR
// folder's): dao::ShownHeldPaths.
QString ShownSpoolText(QString text);

// Deletes this account's own folder in Spool with all it holds (the working dataset, the unpacked
// JVR extract), and the files this account may delete in Spool itself; other accounts' folders are
// left alone, and Spool itself goes once nothing is left in it (the next Load makes it again, for
// whichever account runs that Load). A missing folder is not an error; a Spool that another
// running copy holds (its lock) is left alone. The folder held is cleared
// through its descriptor and let go (moved aside meanwhile, it is emptied where it now is, and a link
// put at Spool's path goes as a link).
void ClearSpoolFolder();

// For a copy that has just taken the Spool lock: what a copy that has gone left in Spool (one that
// stopped without closing, or one of another account) is no running copy's, and is cleared where
// the folders allow: this account's own folder goes with all it holds (or whatever stands at its
// name, where this account may remove it); what other accounts left in their own folders stays,
// and is no concern of this account's Load. A Spool this account still cannot work in, or one
// HoldSpoolFolder would refuse for who made it or may write it, is removed when the program folder
// allows (emptied, it goes). Empty when the Load can go on; else the refusal to show, naming the
// folder (Spool, or what another account left at this account's folder's name), its account and
// what to remove.
QString TakeOverSpoolFolder();

// Unpacks a dataset archive into the folder. Only plain files whose names stay in that folder are
// taken (no folder parts, no "..", no links); an archive holding anything else (the reason names
// the member), or members whose
// declared sizes exceed the folder's free space, is refused before a single file is written (an
// archive without members writes nothing and is not refused). A member that runs past its declared
// size is stopped there and the archive refused. False when refused or unreadable (an archive cut
// short or spoilt, or a file that holds, behind the archive or in front of it, parts of another
// whose end is lost or cut short: "it is a damaged or incomplete archive: copy or download it
// again"); with
// overwrite False an existing file is not replaced (False).
// The full paths of the files written are added to written when given; reason, when given, says
// why, for a refusal for want of space, an archive that cannot be opened or a member that could
// not be written (the system's reason: a full disk names itself).
bool UnZipFile(const QString &archive, const QString &folder, bool overwrite, QStringList *written = nullptr,
               QString *reason = nullptr);

// The free space of a folder in bytes; replaceable so that tests can stand in a full disk.
using FreeSpaceProbe = std::function<qint64(const QString &folder)>;
FreeSpaceProbe setFreeSpaceProbe(FreeSpaceProbe probe);

// Removes the unpacked JVR extract ("<spool>/JVR") and lets go of the folder held for it.
void RemoveJVRExtract();

// The largest JVR extract (.DAT) the Load takes, packed or not. The simulator's herd of 10,000
// cows over ten years, itself several times any real herd, writes an extract of about 65 MB; this
// leaves room for twice that and still refuses, before a byte is unpacked, a file that would take
// gigabytes of memory to read (a packed member of blank lines unpacks to a thousand times its
// packed size, and the reader keeps eight bytes for each line besides the file's bytes).
inline constexpr qint64 kLargestJvrExtract = qint64(128) << 20;

// Makes a JVR extract readable: a data file is read where it is (any file that is no zip archive:
// its check tells whether it is an extract); a packed extract (a file that begins as a zip archive
// does, whatever its name, or another that opens as one and is not named "*.DAT", a program stub
// in front of the archive included, however its offsets count) is unpacked
// into "<spool>/JVR" (a .DAT in a folder of the archive included) and its data file returned,
// under the name of the file given, so that every later message names the file the user chose.
// False with the message to show, naming the file given and why: not found, larger than
// kLargestJvrExtract, a damaged or incomplete archive, an archive that cannot be unpacked for
// another reason (the member at fault named), none or more than one data file (those of archives
// joined one after the other counted together: only the last would be unpacked), an empty one.
bool ExtractJVRFile(const QString &file, QString &extractedFile, QString &message);

} // namespace datasets
