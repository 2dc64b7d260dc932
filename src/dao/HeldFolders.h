#pragma once

#include "dao/PlainFiles.h"

#include <QFile>
#include <QString>

#include <sys/types.h>

// A folder the program holds open (its working folder, Spool) is named through the descriptor it
// holds: "/proc/self/fd/<n>", and a file in it "/proc/self/fd/<n>/<name>". Whatever is done to the
// folder's own path meanwhile (the folder moved aside, a link put in its place), such a name leads
// into the folder held and nowhere else. A system without /proc/self/fd names the folder by its
// path instead; every step taken here on a file of a held folder (the engine's included) still goes
// through the descriptor held, so the name leads into the folder held all the same. The held folder
// remembers its path: a message names that, never the descriptor. The dataset engine keeps those
// names as they are (it would otherwise write them out as the folder's path at the time), opens a
// file there without following a link at its name and without waiting (a pipe put there would hold
// it for good), takes a plain file only (anything else is refused at once, and what was refused is
// told: RefusedOpen), and makes the files it creates there (a dataset, its journal) for this
// account alone. Outside the held folders the engine's opens go through the opener too: the dataset
// asked for as a name the user chose (its links followed, no pipe waited on), and what the engine
// keeps beside it (a journal, a WAL) or makes new without following a link, beside a dataset only a
// plain file of one name that this account, root or the dataset's owner made (dao/OtherAccounts; the
// owner as the descriptor the engine was handed for the dataset gives it).
namespace dao {

// A folder held open, remembered with the path it was opened at. Moves; closes itself.
class HeldFolder {
public:
    HeldFolder() = default;
    // Takes over the open folder's descriptor (a negative one holds nothing).
    HeldFolder(int fd, const QString &path);
    HeldFolder(HeldFolder &&other) noexcept;
    HeldFolder &operator=(HeldFolder &&other) noexcept;
    HeldFolder(const HeldFolder &) = delete;
    HeldFolder &operator=(const HeldFolder &) = delete;
    ~HeldFolder();

    int get() const { return m_fd.get(); }
    explicit operator bool() const { return bool(m_fd); }
    // How the folder is named: "/proc/self/fd/<n>", or its path where /proc/self/fd is missing.
    const QString &name() const { return m_name; }

private:
    void forget();

    Descriptor m_fd;
    QString m_name;
};

// The held folder a path lies in or names (its name as HeldFolder::name gives it); empty for any
// other path.
QString HeldFolderOf(const QString &path);

// True for a path that names a file in a held folder.
bool IsInHeldFolder(const char *path);

// A new descriptor of the held folder of that name (the caller closes it); -1 when none is held so.
int OpenHeldFolder(const QString &name);

// The text with every held folder's descriptor name put back as the path the user knows.
QString ShownHeldPaths(QString text);

// Opens a file for reading. One in a held folder is opened as the engine opens it there: a link at
// its name is not followed, and only a plain file is taken (a file put there by another account
// in the Load's place is never read for it). Empty when open; else why not.
QString OpenForReading(QFile &file, const QString &path);

// What the engine was last refused ("'<path>' is a pipe, not a plain file"), and forgotten with
// that; empty when nothing was.
QString TakeRefusedOpen();

// True while the name in the folder (a descriptor, or AT_FDCWD for a path) still stands for the
// open file: nothing was moved, removed or put in its place since it was opened.
bool StillNamed(int folder, const QByteArray &name, int fd);

// Makes the dataset engine keep to the rules above; done once, before its first file is opened.
void KeepEngineInHeldFolders();

// Names the folders held from now on by their paths, as on a system without /proc/self/fd (true),
// or as the system allows (false). For the tests that stand in for such a system.
void NameHeldFoldersByPath(bool byPath);

} // namespace dao
