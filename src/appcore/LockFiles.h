#pragma once

#include "dao/PlainFiles.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

// Lock files that tell a running copy of the program from one that has gone. A lock is stale only
// when its holder has died, however long a copy has been running. A lock file read whole but
// holding no holder (empty or garbled: cut short by a power failure, or written by something else)
// would otherwise stand for good: it is taken over once it has stayed so for a short time
// (kUnreadableLockGraceMs), and a folder of that name is removed when empty. A lock file this
// account may not open is another account's (a copy run under a private umask makes its lock
// readable by its owner alone): it is never taken over. A lock whose holder is known to have
// stopped (on this computer, since it last started, its process gone) is removed even where this
// account may not write it (another account's copy that died): removing it asks only for the right
// to change its folder. A lock file is opened without following a link and without waiting (a pipe
// opened for reading waits for a writer), and only a plain file is taken for one: anything else of
// that name (a pipe, a link, a device) is refused as a damaged lock, saying what it is. The file
// holds its holder as Qt's QLockFile writes it, and is locked as QLockFile locks it, so either sees
// the other's lock.
namespace app {

// A lock file this process holds; the lock goes (and the file with it) when this goes.
class HeldLockFile {
public:
    HeldLockFile(int fd, int folderFd, QString path);
    ~HeldLockFile();
    HeldLockFile(const HeldLockFile &) = delete;
    HeldLockFile &operator=(const HeldLockFile &) = delete;

    bool isLocked() const { return bool(m_fd); }
    QString fileName() const { return m_path; }
    // Adds a line of the holder's own behind the holder's lines (readers pass over it).
    void note(const QByteArray &line);
    // Removes the file, then lets the lock go.
    void unlock();

private:
    dao::Descriptor m_fd;
    dao::Descriptor m_folder;
    QString m_path;
};

// What a lock file holds, read without following a link and without waiting; empty when it is no
// plain file or cannot be read.
QByteArray ReadLockFile(const QString &path);

inline constexpr int kUnreadableLockGraceMs = 2000;

struct LockAttempt {
    enum class Outcome {
        Taken,       // lock holds it
        HeldByOther,        // a running process holds it
        HeldByOtherAccount, // this account may not open the lock file (why says the system's reason)
        Damaged,            // the lock file holds no holder and cannot be taken over (why says why)
        LeftByStoppedCopy,  // its holder has stopped, and the lock file cannot be removed (why says why)
        NotMade,            // the lock file cannot be made (no right to write its folder, say)
    };
    Outcome outcome = Outcome::NotMade;
    std::unique_ptr<HeldLockFile> lock;
    QString why;
    QString holderComputer; // HeldByOther: the computer the holder runs on, when it is not this one
};

// Tries to take the lock file at path, without waiting for a running holder.
LockAttempt TryLockFile(const QString &path);

// Why the lock file cannot be opened for reading; empty when it can. Replaceable so that tests can
// stand in another account's lock where every file can be read.
using LockFileOpenProbe = std::function<QString(const QString &path)>;
LockFileOpenProbe setLockFileOpenProbe(LockFileOpenProbe probe);

} // namespace app
