#pragma once

// Another account on this computer, for what one account's copy of the program leaves to another's:
// files it may read but not write, folders it may or may not remove files from.

#include <QByteArray>
#include <QString>
#include <functional>

namespace testsupport {

// Runs work in a child process under another account than the one that made the test's files and
// returns what work returned (a text starting "<" when the child could not run it). Root gives up
// its rights there, since root may write any file; any other account stays itself, and the test
// makes its files read-only to stand in another account's.
QByteArray runAsAnotherAccount(const std::function<QByteArray()> &work);
// The same in a child process of this account: a copy of the program that may be killed midway.
// A child ended by a signal gives "<the child process was ended by signal N>".
QByteArray runAsThisAccount(const std::function<QByteArray()> &work);

// A process of the account of runAsAnotherAccount that runs alongside the test: it does its part
// (makes its files, holds them open, locks them, races the test's program) while the test's own
// copy of the program works. The constructor returns once the process has said it is ready; finish
// asks it to stop (stopAsked then answers True) and gives what its work returned, as
// runAsAnotherAccount does.
class AlongsideAnotherAccount {
public:
    struct Process {
        std::function<void()> ready;     // says that the set-up is done (once)
        std::function<bool()> stopAsked; // True once the test asked it to stop; never waits
    };
    explicit AlongsideAnotherAccount(const std::function<QByteArray(const Process &)> &work);
    ~AlongsideAnotherAccount();
    AlongsideAnotherAccount(const AlongsideAnotherAccount &) = delete;
    AlongsideAnotherAccount &operator=(const AlongsideAnotherAccount &) = delete;
    QByteArray finish();

private:
    int m_pid = -1;
    int m_stop = -1;    // written to ask the process to stop
    int m_answer = -1;  // the process's "ready" byte, then its answer
};

// True when runAsAnotherAccount runs as another user in full (the tests run as root): a folder with
// the sticky bit then keeps it from removing files it does not own.
bool anotherAccountIsAnotherUser();

// Lets the account of runAsAnotherAccount into the folder: the folders above it are made passable
// where this account owns them, and the folder takes the mode (as chmod takes it).
void openFolderToAnotherAccount(const QString &folder, unsigned mode);

// A process id that ran on this computer since it started and has ended.
qint64 stoppedProcessId();

// Writes, read-only, the lock file a copy of the program leaves at path when it stops without
// closing: the holder pid on the computer named (empty: this one, as the copy would have written
// it), with this computer's identity and start when it is this one.
void writeLeftLockFile(const QString &path, qint64 pid, const QString &computer = {});

} // namespace testsupport
