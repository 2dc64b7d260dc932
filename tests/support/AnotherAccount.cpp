/*
 * Runs pieces of a test in forked child processes and brings their answers back over pipes; the
 * children give up root first when the tests run as root. One path forks, reads the whole answer
 * and reaps the child in a single call; the other leaves the child running beside the test until
 * finish closes its stop pipe. The remaining helpers prepare what such a process meets: folders it
 * can enter, the id of an ended process, and a lock file that names a chosen holder.
 */
#include "support/AnotherAccount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

// The account "nobody" owns nothing of the test's.
constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 65534;

} // namespace

bool anotherAccountIsAnotherUser() { return ::geteuid() == 0; }

namespace {

// The child works on a copy of the test's memory, so a variable it sets or an EXPECT that fails in
// it never reaches the parent; work has to return whatever the test is to check.
QByteArray runInChildProcess(const std::function<QByteArray()> &work, bool asAnotherUser)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return "<no pipe>";
    const pid_t child = ::fork();
    if (child < 0)
        return "<no child process>";
    if (child == 0) {
        ::close(channel[0]);
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups.
        if (asAnotherUser && (::setgroups(0, nullptr) != 0 || ::setgid(kOtherGroup) != 0 || ::setuid(kOtherUser) != 0))
            ::_exit(2);
        const QByteArray answer = work();
        // A pipe may take fewer bytes than offered, so each round goes on from what has been sent.
        for (qsizetype sent = 0; sent < answer.size();) {
            const ssize_t n = ::write(channel[1], answer.constData() + sent, static_cast<size_t>(answer.size() - sent));
            if (n <= 0)
                ::_exit(3);
            sent += n;
        }
        ::_exit(0); // nothing of the test's (its folders, its report) is the child's to end
    }
    ::close(channel[1]);
    QByteArray answer;
    char buffer[4096];
    // Reading to the end comes before waitpid: a child whose answer overfills the pipe blocks in
    // write until someone reads, and waiting first would hang both.
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, n);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
        return "<the child process was ended by signal " + QByteArray::number(WTERMSIG(status)) + ">";
    // The number is the raw wait status, not the exit code: on Linux _exit(2) is reported as 512.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "<the child process failed: " + QByteArray::number(status) + ">";
    return answer;
}

} // namespace

AlongsideAnotherAccount::AlongsideAnotherAccount(const std::function<QByteArray(const Process &)> &work)
{
    int stop[2], answer[2];
    if (::pipe(stop) != 0 || ::pipe(answer) != 0)
        return;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(stop[1]);
        ::close(answer[0]);
        if (anotherAccountIsAnotherUser() &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kOtherGroup) != 0 || ::setuid(kOtherUser) != 0))
            ::_exit(2);
        ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
        bool told = false;
        // Calling ready a second time would put another "r" at the front of the answer, since both
        // share one pipe.
        Process process;
        process.ready = [&answer] { (void)!::write(answer[1], "r", 1); };
        process.stopAsked = [&told, &stop] {
            char byte = 0;
            // An empty pipe gives -1 with EAGAIN, which means not yet; read gives 0 once the test
            // has closed its end. The result is kept in told, so later calls stay true.
            told = told || ::read(stop[0], &byte, 1) >= 0 || errno != EAGAIN;
            return told;
        };
        const QByteArray said = work(process);
        for (qsizetype sent = 0; sent < said.size();) {
            const ssize_t n = ::write(answer[1], said.constData() + sent, static_cast<size_t>(said.size() - sent));
            if (n <= 0)
                ::_exit(3);
            sent += n;
        }
        ::_exit(0);
    }
    ::close(stop[0]);
    ::close(answer[1]);
    m_pid = child;
    m_stop = stop[1];
    m_answer = answer[0];
    char byte = 0;
    // Waits for the ready byte; a child that ends before sending it closes the pipe, and read
    // returns 0 instead of 1.
    if (child < 0 || ::read(m_answer, &byte, 1) != 1)
        ADD_FAILURE() << "the other account's process did not get ready";
}

AlongsideAnotherAccount::~AlongsideAnotherAccount() { finish(); }

// Blocks until work returns, so work must either end by itself or keep polling stopAsked. A second
// call, such as the destructor's, finds m_pid at -1 and does nothing.
QByteArray AlongsideAnotherAccount::finish()
{
    if (m_pid <= 0)
        return "<no child process>";
    ::close(m_stop);
    QByteArray answer;
    char buffer[4096];
    for (ssize_t n; (n = ::read(m_answer, buffer, sizeof buffer)) > 0;)
        answer.append(buffer, n);
    ::close(m_answer);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "<the child process failed: " + QByteArray::number(status) + ">";
    return answer;
}

QByteArray runAsAnotherAccount(const std::function<QByteArray()> &work)
{
    return runInChildProcess(work, anotherAccountIsAnotherUser());
}

QByteArray runAsThisAccount(const std::function<QByteArray()> &work) { return runInChildProcess(work, false); }

void openFolderToAnotherAccount(const QString &folder, unsigned mode)
{
    const QString absolute = QFileInfo(folder).absoluteFilePath();
    // For /tmp/a/b this visits /tmp/a and /tmp, and stops at the root, which is its own parent.
    for (QString above = QFileInfo(absolute).absolutePath(); above != QFileInfo(above).absolutePath();
         above = QFileInfo(above).absolutePath()) {
        struct stat info {};
        const QByteArray name = QFile::encodeName(above);
        if (::stat(name.constData(), &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & S_IXOTH) == 0) {
            // Adds passage only, not listing: 0700 becomes 0711.
            EXPECT_EQ(::chmod(name.constData(), (info.st_mode & 07777) | S_IXGRP | S_IXOTH), 0) << name.constData();
        }
    }
    EXPECT_EQ(::chmod(QFile::encodeName(absolute).constData(), mode), 0) << absolute.toStdString();
}

qint64 stoppedProcessId()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    // Until it is waited for, an ended child still holds its process id and would look alive.
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

void writeLeftLockFile(const QString &path, qint64 pid, const QString &computer)
{
    // What a copy writes is what this process writes as holder, but for the process and computer.
    QTemporaryDir scratch;
    QByteArray content;
    {
        // The content must be read inside this block, because the lock's destructor removes the
        // file.
        QLockFile lock(scratch.filePath(QStringLiteral("held.lock")));
        ASSERT_TRUE(lock.tryLock(0));
        QFile held(scratch.filePath(QStringLiteral("held.lock")));
        ASSERT_TRUE(held.open(QIODevice::ReadOnly));
        content = held.readAll();
    }
    QList<QByteArray> lines = content.split('\n');
    ASSERT_GE(lines.size(), 3);
    lines[0] = QByteArray::number(pid);
    if (!computer.isEmpty()) {
        lines[2] = computer.toUtf8();
        for (qsizetype i = 3; i < lines.size(); ++i)
            lines[i] = lines[i].isEmpty() ? lines[i] : QByteArray("another-computer-") + QByteArray::number(i);
    }
    QFile left(path);
    ASSERT_TRUE(left.open(QIODevice::WriteOnly | QIODevice::Truncate));
    left.write(lines.join('\n'));
    left.close();
    ASSERT_TRUE(left.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
}

} // namespace testsupport
