#include "appcore/LockFiles.h"

#include "dao/HeldFolders.h"

#include <algorithm>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace app {

namespace {

// Enough tries to outlast a holder that releases and takes its lock again meanwhile.
constexpr int kLockTries = 100;
constexpr int kLockPollMs = 50;

LockFileOpenProbe &openProbe()
{
    static LockFileOpenProbe probe;
    return probe;
}

// Who holds a lock, as its file says: the holder's process, computer, and the computer's identity
// and start (boot) as the holder saw them.
struct LockHolder {
    qint64 pid = 0;
    QString computer;
    QByteArray computerId;
    QByteArray bootId;
};

LockHolder holderIn(const QByteArray &content)
{
    const QList<QByteArray> lines = content.split('\n');
    const auto line = [&lines](int i) { return i < lines.size() ? lines[i].trimmed() : QByteArray(); };
    LockHolder holder;
    holder.pid = line(0).toLongLong();
    holder.computer = QString::fromUtf8(line(2));
    holder.computerId = line(3);
    holder.bootId = line(4);
    return holder;
}

bool onThisComputer(const LockHolder &holder)
{
    return holder.computer.isEmpty() || holder.computer == QSysInfo::machineHostName() ||
           (!holder.computerId.isEmpty() && holder.computerId == QSysInfo::machineUniqueId());
}

// Known to have stopped: on this computer, and started before it last started, or its process is
// gone. A process of another account that runs is seen as running.
bool hasStopped(const LockHolder &holder)
{
    if (!onThisComputer(holder) || holder.pid <= 0)
        return false;
    if (!holder.bootId.isEmpty() && holder.bootId != QSysInfo::bootUniqueId())
        return true;
    return ::kill(static_cast<pid_t>(holder.pid), 0) != 0 && errno == ESRCH;
}

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The holder's lines as QLockFile writes them: process, program, computer, its identity, its start.
QByteArray holderLines()
{
    const QString program = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).fileName();
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n' + program.toUtf8() + '\n' +
           QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n' +
           QSysInfo::bootUniqueId() + '\n';
}

// The system's locks on an open lock file, both kinds QLockFile takes.
bool lockOpened(int fd, bool exclusive)
{
    if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
        return false;
    struct flock whole {};
    whole.l_type = exclusive ? F_WRLCK : F_RDLCK;
    whole.l_whence = SEEK_SET;
    ::fcntl(fd, F_SETLK, &whole); // for a folder shared over the network; the first lock decides
    return true;
}


// What a lock file holds: a few lines; a larger file holds no holder that can be read.
QByteArray readWhole(int fd)
{
    QByteArray content;
    QString why;
    return dao::ReadWhole(fd, content, why, 1 << 16) ? content : QByteArray();
}

// An existing lock file opened for reading as the one opener opens it. error keeps the system's
// error number, what what stands there when it is no plain file (standing, its kind).
dao::Descriptor openExisting(int folder, const QByteArray &name, int &error, QString &what, mode_t &standing)
{
    dao::OpenedFile opened = dao::OpenPlainFile(folder, name, {});
    error = opened.error;
    standing = opened.standing;
    if (opened.standing)
        what = opened.refusal();
    return std::move(opened.fd);
}

// The name of a lock file in its folder, and that folder opened.
struct LockPlace {
    dao::Descriptor folder;
    QByteArray name;
    QString path;
};

// Takes the lock when no file stands there: made new, never through a link, holder written first.
// The descriptor, or -1 with errno.
int makeLockFile(const LockPlace &place)
{
    dao::OpenedFile made = dao::OpenPlainFile(place.folder.get(), place.name, {O_RDWR | O_CREAT | O_EXCL, 0666});
    if (!made) {
        errno = made.error;
        return -1;
    }
    const int fd = made.fd.get();
    const QByteArray holder = holderLines();
    if (::write(fd, holder.constData(), static_cast<size_t>(holder.size())) != holder.size() || !lockOpened(fd, true)) {
        const int error = errno;
        ::unlinkat(place.folder.get(), place.name.constData(), 0);
        errno = error;
        return -1;
    }
    return made.fd.release();
}

enum class Next { TryAgain, Answered };

// Judges a lock file that stands there, opened as it stands: held by a running copy (here or on
// another computer), left by one that stopped (removed where the folder allows), or without a
// holder (taken over once old enough, where it may be removed).
Next judgeExisting(const LockPlace &place, int fd, const QElapsedTimer &waited, LockAttempt &attempt)
{
    const QByteArray content = readWhole(fd);
    const LockHolder holder = holderIn(content);
    if (holder.pid > 0) {
        if (!hasStopped(holder) || !lockOpened(fd, true)) {
            attempt.outcome = LockAttempt::Outcome::HeldByOther;
            if (!onThisComputer(holder))
                attempt.holderComputer = holder.computer;
            return Next::Answered;
        }
        if (!dao::StillNamed(place.folder.get(), place.name, fd))
            return Next::TryAgain; // replaced or removed meanwhile
        // Removing it asks only for the right to change its folder.
        if (::unlinkat(place.folder.get(), place.name.constData(), 0) == 0 || errno == ENOENT)
            return Next::TryAgain;
        attempt.outcome = LockAttempt::Outcome::LeftByStoppedCopy;
        attempt.why = systemError(errno);
        return Next::Answered;
    }
    // Nobody can be read as its holder. Only what was read and found to be no lock may be taken
    // over: a lock this account may not open is another account's, whose copy may well be running.
    if (openProbe()) {
        if (const QString why = openProbe()(place.path); !why.isEmpty()) {
            attempt.outcome = LockAttempt::Outcome::HeldByOtherAccount;
            attempt.why = why;
            return Next::Answered;
        }
    }
    // A copy that has only just made its lock file writes its holder at once: give it a moment.
    struct stat opened {};
    const qint64 ageMs = ::fstat(fd, &opened) == 0 ? std::max<qint64>(0, QDateTime::currentMSecsSinceEpoch() -
                                                                          qint64(opened.st_mtime) * 1000)
                                                    : 0;
    if (ageMs < kUnreadableLockGraceMs && waited.elapsed() < kUnreadableLockGraceMs) {
        QThread::msleep(kLockPollMs);
        return Next::TryAgain;
    }
    if (!dao::StillNamed(place.folder.get(), place.name, fd))
        return Next::TryAgain;
    if (::unlinkat(place.folder.get(), place.name.constData(), 0) == 0 || errno == ENOENT)
        return Next::TryAgain;
    attempt.outcome = LockAttempt::Outcome::Damaged;
    attempt.why = QStringLiteral("its holder cannot be read, and it cannot be removed (%1)").arg(systemError(errno));
    return Next::Answered;
}

// One try at the lock.
Next tryOnce(const LockPlace &place, const QElapsedTimer &waited, LockAttempt &attempt)
{
    if (const int made = makeLockFile(place); made >= 0) {
        attempt.outcome = LockAttempt::Outcome::Taken;
        attempt.lock = std::make_unique<HeldLockFile>(made, ::dup(place.folder.get()), place.path);
        return Next::Answered;
    }
    if (errno != EEXIST) {
        attempt.outcome = LockAttempt::Outcome::NotMade;
        attempt.why = systemError(errno);
        return Next::Answered;
    }
    int error = 0;
    QString what;
    mode_t standing = 0;
    const dao::Descriptor fd = openExisting(place.folder.get(), place.name, error, what, standing);
    if (!fd) {
        if (S_ISDIR(standing) && ::unlinkat(place.folder.get(), place.name.constData(), AT_REMOVEDIR) == 0)
            return Next::TryAgain; // an empty folder of that name is no one's
        if (!what.isEmpty()) {
            attempt.outcome = LockAttempt::Outcome::Damaged;
            attempt.why = what;
            return Next::Answered;
        }
        if (error == ENOENT)
            return Next::TryAgain; // released meanwhile
        attempt.outcome = LockAttempt::Outcome::HeldByOtherAccount;
        attempt.why = systemError(error);
        return Next::Answered;
    }
    return judgeExisting(place, fd.get(), waited, attempt);
}

} // namespace

HeldLockFile::HeldLockFile(int fd, int folderFd, QString path) : m_fd(fd), m_folder(folderFd), m_path(std::move(path)) {}

HeldLockFile::~HeldLockFile() { unlock(); }

void HeldLockFile::note(const QByteArray &line)
{
    if (!m_fd)
        return;
    const QByteArray text = line + '\n';
    if (::lseek(m_fd.get(), 0, SEEK_END) >= 0 &&
        ::write(m_fd.get(), text.constData(), static_cast<size_t>(text.size())) < 0) {
        // The note is only for another copy's message; the lock itself holds.
    }
}

void HeldLockFile::unlock()
{
    if (!m_fd)
        return;
    // Removed while still held, so that no one takes a lock on a file about to go; only the file this
    // lock holds, never another put in its place.
    const QByteArray name = QFile::encodeName(QFileInfo(m_path).fileName());
    if (m_folder && dao::StillNamed(m_folder.get(), name, m_fd.get()))
        ::unlinkat(m_folder.get(), name.constData(), 0);
    m_fd = dao::Descriptor();
    m_folder = dao::Descriptor();
}

QByteArray ReadLockFile(const QString &path)
{
    const dao::OpenedFile opened = dao::OpenPlainFile(path, {});
    return opened ? readWhole(opened.fd.get()) : QByteArray();
}

LockFileOpenProbe setLockFileOpenProbe(LockFileOpenProbe probe)
{
    return std::exchange(openProbe(), std::move(probe));
}

LockAttempt TryLockFile(const QString &path)
{
    LockAttempt attempt;
    const QFileInfo info(path);
    LockPlace place;
    place.path = path;
    place.name = QFile::encodeName(info.fileName());
    place.folder = dao::OpenChosenFolder(info.absolutePath());
    if (!place.folder) {
        attempt.outcome = LockAttempt::Outcome::NotMade;
        attempt.why = systemError(errno);
        return attempt;
    }
    QElapsedTimer waited;
    waited.start();
    for (int tries = 0; tries < kLockTries; ++tries) {
        if (tryOnce(place, waited, attempt) == Next::Answered)
            return attempt;
    }
    attempt.outcome = LockAttempt::Outcome::Damaged;
    attempt.why = QStringLiteral("it keeps changing without a holder that can be read");
    return attempt;
}

} // namespace app
