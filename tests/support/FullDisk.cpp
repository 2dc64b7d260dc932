#include "support/FullDisk.h"

#include <cerrno>
#include <optional>
#include <sqlite3.h>

namespace testsupport {

namespace {

// The layer's state: one disk for the whole process.
struct Disk {
    sqlite3_vfs *real = nullptr;
    sqlite3_vfs layer{};
    bool full = false; // while a FullDisk lives
    qint64 room = 0;
    int refused = 0;
    std::optional<FailingDisk::Fault> fault; // while a FailingDisk lives
    int error = 0;
    int failures = 0;
};

Disk &disk()
{
    static Disk d;
    return d;
}

// True when the failing disk fails this step: errno then holds its error.
bool fails(FailingDisk::Fault step)
{
    Disk &d = disk();
    if (d.fault != step)
        return false;
    ++d.failures;
    errno = d.error;
    return true;
}

// A file of the layer, the real file's own state right behind it.
struct LayerFile {
    sqlite3_file base;
    sqlite3_file *real;
};

sqlite3_file *realOf(sqlite3_file *file) { return reinterpret_cast<LayerFile *>(file)->real; }

int layerWrite(sqlite3_file *file, const void *data, int amount, sqlite3_int64 offset)
{
    sqlite3_file *real = realOf(file);
    Disk &d = disk();
    if (fails(FailingDisk::Fault::Writes))
        return SQLITE_IOERR_WRITE;
    if (d.full) {
        // Blocks a file already has can be written again; only growth needs room, as on a disk.
        sqlite3_int64 size = 0;
        if (real->pMethods->xFileSize(real, &size) != SQLITE_OK)
            size = 0;
        const sqlite3_int64 growth = offset + amount - size;
        if (growth > 0) {
            if (growth > d.room) {
                d.room = 0;
                ++d.refused;
                return SQLITE_FULL;
            }
            d.room -= growth;
        }
    }
    return real->pMethods->xWrite(real, data, amount, offset);
}

int layerClose(sqlite3_file *file) { return realOf(file)->pMethods->xClose(realOf(file)); }
int layerRead(sqlite3_file *file, void *data, int amount, sqlite3_int64 offset)
{
    return realOf(file)->pMethods->xRead(realOf(file), data, amount, offset);
}
int layerTruncate(sqlite3_file *file, sqlite3_int64 size) { return realOf(file)->pMethods->xTruncate(realOf(file), size); }
int layerSync(sqlite3_file *file, int flags)
{
    if (fails(FailingDisk::Fault::Syncs))
        return SQLITE_IOERR_FSYNC;
    return realOf(file)->pMethods->xSync(realOf(file), flags);
}
int layerFileSize(sqlite3_file *file, sqlite3_int64 *size) { return realOf(file)->pMethods->xFileSize(realOf(file), size); }
int layerLock(sqlite3_file *file, int level) { return realOf(file)->pMethods->xLock(realOf(file), level); }
int layerUnlock(sqlite3_file *file, int level) { return realOf(file)->pMethods->xUnlock(realOf(file), level); }
int layerCheckReservedLock(sqlite3_file *file, int *out)
{
    return realOf(file)->pMethods->xCheckReservedLock(realOf(file), out);
}
int layerFileControl(sqlite3_file *file, int op, void *arg)
{
    return realOf(file)->pMethods->xFileControl(realOf(file), op, arg);
}
int layerSectorSize(sqlite3_file *file) { return realOf(file)->pMethods->xSectorSize(realOf(file)); }
int layerDeviceCharacteristics(sqlite3_file *file)
{
    return realOf(file)->pMethods->xDeviceCharacteristics(realOf(file));
}
int layerShmMap(sqlite3_file *file, int page, int size, int extend, void volatile **out)
{
    return realOf(file)->pMethods->xShmMap(realOf(file), page, size, extend, out);
}
int layerShmLock(sqlite3_file *file, int offset, int n, int flags)
{
    return realOf(file)->pMethods->xShmLock(realOf(file), offset, n, flags);
}
void layerShmBarrier(sqlite3_file *file) { realOf(file)->pMethods->xShmBarrier(realOf(file)); }
int layerShmUnmap(sqlite3_file *file, int remove) { return realOf(file)->pMethods->xShmUnmap(realOf(file), remove); }
int layerFetch(sqlite3_file *file, sqlite3_int64 offset, int amount, void **out)
{
    return realOf(file)->pMethods->xFetch(realOf(file), offset, amount, out);
}
int layerUnfetch(sqlite3_file *file, sqlite3_int64 offset, void *data)
{
    return realOf(file)->pMethods->xUnfetch(realOf(file), offset, data);
}

const sqlite3_io_methods kLayerMethods = {
    3,          layerClose,       layerRead,      layerWrite,      layerTruncate,
    layerSync,  layerFileSize,    layerLock,      layerUnlock,     layerCheckReservedLock,
    layerFileControl, layerSectorSize, layerDeviceCharacteristics, layerShmMap, layerShmLock,
    layerShmBarrier, layerShmUnmap, layerFetch,  layerUnfetch,
};

int layerOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *layer = reinterpret_cast<LayerFile *>(file);
    if ((flags & SQLITE_OPEN_MAIN_JOURNAL) && fails(FailingDisk::Fault::JournalOpens)) {
        file->pMethods = nullptr;
        return SQLITE_CANTOPEN;
    }
    layer->real = reinterpret_cast<sqlite3_file *>(layer + 1);
    const int rc = disk().real->xOpen(disk().real, name, layer->real, flags, outFlags);
    file->pMethods = layer->real->pMethods ? &kLayerMethods : nullptr;
    return rc;
}

// Put in as the engine's default once; a FullDisk only switches it on and off.
void installLayer()
{
    Disk &d = disk();
    if (d.real)
        return;
    d.real = sqlite3_vfs_find(nullptr);
    d.layer = *d.real; // its own functions keep the real one's settings (path length, app data)
    d.layer.szOsFile = static_cast<int>(sizeof(LayerFile)) + d.real->szOsFile;
    d.layer.zName = "testsupport-fulldisk";
    d.layer.pNext = nullptr;
    d.layer.xOpen = layerOpen;
    sqlite3_vfs_register(&d.layer, 1);
}

// In place before the first connection of a program that uses a full disk, so that every
// connection goes through it, whenever it was opened.
[[maybe_unused]] const bool kInstalled = (installLayer(), true);

} // namespace

FullDisk::FullDisk(qint64 room)
{
    installLayer();
    disk().full = true;
    disk().room = room;
    disk().refused = 0;
}

FullDisk::~FullDisk() { disk().full = false; }

int FullDisk::refusedWrites() const { return disk().refused; }

FailingDisk::FailingDisk(Fault fault, int error)
{
    installLayer();
    disk().fault = fault;
    disk().error = error;
    disk().failures = 0;
}

FailingDisk::~FailingDisk() { disk().fault.reset(); }

int FailingDisk::failures() const { return disk().failures; }

} // namespace testsupport
