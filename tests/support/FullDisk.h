#pragma once

// A full disk for the dataset engine, in this process: while one of these lives, a write of the
// engine that makes a file grow takes from the given room, and once the room is used up every such
// write is refused as a disk with no space left refuses it (SQLITE_FULL). Writes inside a file's
// size and reads go on as always. Every connection of the process goes through it, whenever it
// was opened.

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

} // namespace testsupport
