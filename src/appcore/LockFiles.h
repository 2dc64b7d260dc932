#pragma once

#include <QString>
#include <memory>

class QLockFile;

// Lock files that tell a running copy of the program from one that has gone. A lock is stale only
// when its holder has died, however long a copy has been running. A lock file whose holder cannot
// be read at all (empty or garbled: cut short by a power failure, or written by something else)
// would otherwise stand for good: it is taken over once it has stayed unreadable for a short
// time (kUnreadableLockGraceMs), and a folder of that name is removed when empty.
namespace app {

inline constexpr int kUnreadableLockGraceMs = 2000;

struct LockAttempt {
    enum class Outcome {
        Taken,       // lock holds it
        HeldByOther, // a running process holds it
        Damaged,     // the lock file cannot be read and cannot be taken over (damage says why)
        NotMade,     // the lock file cannot be made (no right to write its folder, say)
    };
    Outcome outcome = Outcome::NotMade;
    std::unique_ptr<QLockFile> lock;
    QString damage;
};

// Tries to take the lock file at path, without waiting for a running holder.
LockAttempt TryLockFile(const QString &path);

} // namespace app
