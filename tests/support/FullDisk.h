#pragma once

// A full disk for the dataset engine, in this process: while one of these lives, a write of the
// engine that makes a file grow takes from the given room, and once the room is used up every such
// write is refused as a disk with no space left refuses it (SQLITE_FULL). Writes inside a file's
// size and reads go on as always. Every connection of the process goes through it, whenever it
// was opened. A FailingDisk fails the engine in other ways a disk does, through the same layer.

#include <QtGlobal>

namespace testsupport {

class FullDisk {
public:
    // Room for that many more bytes of writes; 0 fills the disk at once.
    explicit FullDisk(qint64 room = 0);
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    // How many writes were refused so far.
    int refusedWrites() const;
};

// A disk that fails the dataset engine while one of these lives, each failure with the system's
// error given (as the engine finds it in errno): every write that reaches a file (a failing disk:
// EIO), every flush of a file to the disk, or every opening of a journal (the file a write
// transaction makes beside the dataset: ENOSPC on a disk out of inodes, EMFILE, ...).
class FailingDisk {
public:
    enum class Fault { Writes, Syncs, JournalOpens };
    explicit FailingDisk(Fault fault, int error);
    ~FailingDisk();
    FailingDisk(const FailingDisk &) = delete;
    FailingDisk &operator=(const FailingDisk &) = delete;

    // How many times the engine met the fault so far.
    int failures() const;
};

} // namespace testsupport
