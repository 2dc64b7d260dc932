#include "appcore/DetachedStart.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace app {

namespace {

// The argument texts, and the list of pointers to them that exec takes, made before the fork: the
// forked copy of a process with threads may call nothing that allocates.
struct ArgumentList {
    std::vector<QByteArray> texts;
    std::vector<char *> pointers;

    ArgumentList(const QString &shown, const QStringList &arguments)
    {
        texts.push_back(QFile::encodeName(shown));
        for (const QString &argument : arguments)
            texts.push_back(argument.toLocal8Bit());
        for (QByteArray &text : texts)
            pointers.push_back(text.data());
        pointers.push_back(nullptr);
    }
};

void report(int to, int error)
{
    while (::write(to, &error, sizeof error) < 0 && errno == EINTR) {
    }
}

// In the forked copy: a new session, a second fork whose copy execs the program (so that it is no
// child of anyone waiting), and the error of any step that failed written to the report pipe, which
// closes itself on a successful exec.
[[noreturn]] void runDetached(int program, char *const argv[], int reportTo)
{
    ::setsid();
    const pid_t started = ::fork();
    if (started != 0) {
        if (started < 0)
            report(reportTo, errno);
        ::_exit(started < 0 ? 1 : 0);
    }
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    // A script's interpreter opens the script again by its descriptor's name: the copy stays open
    // across the exec (the program's own descriptor closes there).
    const int kept = ::dup(program);
    ::fexecve(kept < 0 ? program : kept, argv, environ);
    report(reportTo, errno);
    ::_exit(127);
}

// The error the forked copies reported, 0 when the program runs.
int reportedError(int from)
{
    int error = 0;
    ssize_t got;
    while ((got = ::read(from, &error, sizeof error)) < 0 && errno == EINTR) {
    }
    return got == sizeof error ? error : 0;
}

} // namespace

bool StartDetached(int program, const QString &shown, const QStringList &arguments, int &error)
{
    if (program < 0) {
        error = ENOENT;
        return false;
    }
    ArgumentList argv(shown, arguments);
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        error = errno;
        return false;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        runDetached(program, argv.pointers.data(), pipe[1]);
    }
    error = child < 0 ? errno : 0;
    ::close(pipe[1]);
    if (child > 0) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        error = reportedError(pipe[0]);
    }
    ::close(pipe[0]);
    return error == 0;
}

} // namespace app
