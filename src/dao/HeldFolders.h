#pragma once

#include <QFile>
#include <QString>

// A folder the program holds open (its working folder, Spool) is named through the descriptor it
// holds: "/proc/self/fd/<n>", and a file in it "/proc/self/fd/<n>/<name>". Whatever is done to the
// folder's own path meanwhile (the folder moved aside, a link put in its place), such a name leads
// into the folder held and nowhere else. The dataset engine keeps those names as they are (it would
// otherwise write them out as the folder's path at the time), opens a file there without following
// a link at its name (one put there is refused, never written through), and makes the files it
// creates there (a dataset, its journal) for this account alone.
namespace dao {

// The name of the folder held by the descriptor.
QString HeldFolderPath(int folderFd);

// The held folder a path lies in or names ("/proc/self/fd/<n>"); empty for any other path.
QString HeldFolderOf(const QString &path);

// True for a path that names a file in a folder held so ("/proc/self/fd/<n>/<name>").
bool IsInHeldFolder(const char *path);

// Opens a file for reading. One in a held folder is opened as the engine opens it there: a link at
// its name is not followed, and only a plain file is taken (a file put there by another account
// in the Load's place is never read for it). Empty when open; else why not.
QString OpenForReading(QFile &file, const QString &path);

// True while the name in the folder (a descriptor, or AT_FDCWD for a path) still stands for the
// open file: nothing was moved, removed or put in its place since it was opened.
bool StillNamed(int folder, const QByteArray &name, int fd);

// Makes the dataset engine keep to the rules above; done once, before its first file is opened.
void KeepEngineInHeldFolders();

} // namespace dao
