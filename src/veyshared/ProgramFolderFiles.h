#pragma once

#include "dao/PlainFiles.h"

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/stat.h>

// Files the program reads or runs at fixed names in its own folder (the bull list, the update
// message, the window's links, the updater): no user chose them, and a program folder shared by the
// computer's accounts may hold anything another account put there. Each is opened as one of the
// program's own files is: a plain file only, opened without waiting (another account's pipe there
// would hold the run), a link only where no other account could have put it there, and never read
// past a bound fit for that file (a 40 GB sparse file costs its maker no disk). Each (the bull list,
// whose breeds and names go into the dataset, as much as what steers the program) is taken only
// where this account or root made it and no other account may write it, asked of the very file opened: another
// account's updater would run as this account, root included. What is refused is told once per run,
// naming the file and why (the owner where that is why), and the run goes on as if no file stood
// there.
namespace vey {

// Why what stands in the program folder or a folder of its own (the status of the very file or
// folder opened) may not steer the program, as the words after "it": it is another account's (not
// this account's nor root's), or a file other accounts may write, or a folder other accounts may
// write that does not keep each account's files (no sticky bit: any of them could rename a file of
// its own over this account's). Empty when it may. The rule and its wording are the program's one
// owner rule's (dao::AnotherAccountsHand).
QString WhyNotTrusted(const struct stat &entry);

// The file of that name in the program folder, opened as these files are and judged (WhyNotTrusted)
// on the descriptor opened, so that what is judged is what is read. Not opened, with why, else:
// ENOENT and no why when nothing stands there. Nothing is told.
dao::OpenedFile OpenProgramFolderFile(const QString &name);

// A national bull list runs to some hundred thousand lines of under a hundred bytes each.
inline constexpr qint64 kLargestBullList = qint64(64) << 20;

// The file of that name in the program folder, read whole; nothing when none stands there or when
// what stands there is refused (told once).
std::optional<QByteArray> ReadProgramFolderFile(const QString &name, qint64 bound = dao::kLargestWholeFile);

// The program of that name in the program folder, opened to be started from this very descriptor
// (app::ShellProg's descriptor form), where this account or root made it and no other account may
// write it. Not opened, with why, else: the system's error number ENOENT and no why when nothing
// stands there; what is refused is told once, as a program not run.
dao::OpenedFile OpenProgramFolderProgram(const QString &name);

// Whether the file of that name in the program folder may be handed by its name to another program
// (the help file, which the desktop's viewer opens): true where nothing stands there, or where it is
// taken as the files above are; false where what stands there is refused, told once.
bool ProgramFolderFileMayBeShown(const QString &name);

} // namespace vey
