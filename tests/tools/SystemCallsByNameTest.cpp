// What the program and its driver do to the files and folders they are given, as the system sees
// it: each run under strace, with the program folder, the settings folders, the inputs, the
// outputs and the working folder under one root. No system call may name a path under that root
// from the working folder or from "/": every file and folder there is reached through the folder
// above it, held open (the opener's walk), so that no link or rename another account makes on the
// way is followed. The one exception is the opener's first step, the root-most folder of a path
// ("/", or "." for a path from the working folder) opened by its name to walk on from.
#include "DriveProcess.h"
#include "dao/DataTemplate.h"
#include "support/GeneratedHerdFiles.h"
#include "support/TestSupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// The arguments strace shows for one call, split at the commas of its own list; a quoted one with
// its text unquoted, and whether it was quoted.
struct TracedArgument {
    QByteArray text;
    bool quoted = false;
};

QByteArray unquoted(const QByteArray &quoted)
{
    QByteArray text;
    for (qsizetype i = 1; i + 1 < quoted.size(); ++i) {
        const char c = quoted[i];
        if (c != '\\' || i + 2 >= quoted.size()) {
            text += c;
            continue;
        }
        const char next = quoted[++i];
        if (next == 'x' && i + 2 < quoted.size()) {
            text += static_cast<char>(quoted.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else if (next >= '0' && next <= '7') {
            qsizetype end = i;
            while (end < i + 3 && end + 1 < quoted.size() && quoted[end] >= '0' && quoted[end] <= '7')
                ++end;
            text += static_cast<char>(quoted.mid(i, end - i).toInt(nullptr, 8));
            i = end - 1;
        } else {
            text += next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
        }
    }
    return text;
}

std::vector<TracedArgument> argumentsOf(const QByteArray &list)
{
    std::vector<TracedArgument> arguments;
    QByteArray current;
    bool quoted = false, inQuote = false;
    int depth = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const char c = list[i];
        if (inQuote) {
            current += c;
            if (c == '\\' && i + 1 < list.size())
                current += list[++i];
            else if (c == '"')
                inQuote = false;
            continue;
        }
        if (c == '"') {
            inQuote = true;
            quoted = depth == 0 && current.trimmed().isEmpty();
            current += c;
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
            current += c;
        } else if ((c == ')' || c == ']' || c == '}') && depth > 0) {
            --depth;
            current += c;
        } else if ((c == ',' || c == ')') && depth == 0) {
            const QByteArray text = current.trimmed();
            arguments.push_back({quoted && text.endsWith('"') ? unquoted(text) : text, quoted && text.endsWith('"')});
            current.clear();
            quoted = false;
            if (c == ')')
                break;
        } else {
            current += c;
        }
    }
    return arguments;
}

// The places of a system call's path arguments: the argument that names the folder it is taken
// from (-1: the working folder) and the path's own.
using PathPlaces = std::vector<std::pair<int, int>>;

const QHash<QByteArray, PathPlaces> &pathPlaces()
{
    static const QHash<QByteArray, PathPlaces> places = [] {
        QHash<QByteArray, PathPlaces> p;
        for (const char *name : {"open", "creat", "stat", "lstat", "stat64", "lstat64", "access", "mkdir", "rmdir",
                                 "unlink", "chdir", "chroot", "chmod", "chown", "lchown", "truncate", "readlink", "statfs",
                                 "utime", "utimes", "execve", "getxattr", "lgetxattr", "setxattr", "lsetxattr",
                                 "listxattr", "llistxattr", "removexattr", "lremovexattr", "mknod", "uselib", "acct",
                                 "swapon", "swapoff", "umount2", "quotactl"})
            p.insert(name, {{-1, 0}});
        for (const char *name : {"rename", "link"})
            p.insert(name, {{-1, 0}, {-1, 1}});
        p.insert("symlink", {{-1, 1}}); // its first argument is the link's text, not resolved
        p.insert("inotify_add_watch", {{-1, 1}});
        p.insert("mount", {{-1, 0}, {-1, 1}});
        p.insert("pivot_root", {{-1, 0}, {-1, 1}});
        for (const char *name : {"openat", "openat2", "newfstatat", "fstatat64", "statx", "faccessat", "faccessat2",
                                 "mkdirat", "mknodat", "unlinkat", "fchmodat", "fchmodat2", "fchownat", "futimesat",
                                 "utimensat", "readlinkat", "execveat", "name_to_handle_at", "open_tree", "fspick",
                                 "mount_setattr"})
            p.insert(name, {{0, 1}});
        for (const char *name : {"renameat", "renameat2", "linkat", "move_mount"})
            p.insert(name, {{0, 1}, {2, 3}});
        p.insert("symlinkat", {{1, 2}});
        p.insert("fanotify_mark", {{3, 4}});
        return p;
    }();
    return places;
}

// Each call in an strace log (-f, one call a line, its pid first) that resolves a path under root
// by its name from the working folder (workingFolder) or from "/", but the opener's first step: the
// call as strace showed it, root's path written "<root>".
QStringList callsByNameUnder(const QString &log, const QString &root, const QString &workingFolder)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("no strace log at ") + log};
    static const QRegularExpression callLine(QStringLiteral("^(?:\\[pid\\s+)?\\d+\\]?\\s+(\\w+)\\((.*)$"));
    QStringList found;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QRegularExpressionMatch match = callLine.match(QString::fromUtf8(line));
        if (!match.hasMatch())
            continue; // a resumed call, a signal, an exit
        const QByteArray name = match.captured(1).toUtf8();
        const std::vector<TracedArgument> arguments = argumentsOf(match.captured(2).toUtf8() + ')');
        PathPlaces places = pathPlaces().value(name);
        if (!pathPlaces().contains(name)) // a call of a path this test does not know: taken by path
            for (int i = 0; i < static_cast<int>(arguments.size()); ++i)
                if (arguments[i].quoted)
                    places.push_back({-1, i});
        for (const auto &[folderAt, pathAt] : places) {
            if (pathAt >= static_cast<int>(arguments.size()) || !arguments[pathAt].quoted)
                continue;
            const QString path = QFile::decodeName(arguments[pathAt].text);
            const bool fromHeldFolder = folderAt >= 0 && folderAt < static_cast<int>(arguments.size()) &&
                                        arguments[folderAt].text != "AT_FDCWD";
            if (path.isEmpty() || (fromHeldFolder && !path.startsWith(QLatin1Char('/'))))
                continue;
            const QString resolved = QDir::cleanPath(path.startsWith(QLatin1Char('/')) ? path : workingFolder + QLatin1Char('/') + path);
            if (resolved != root && !resolved.startsWith(root + QLatin1Char('/')))
                continue;
            // The opener's first step: the working folder opened as a folder, to walk on from.
            if ((name == "openat" || name == "open") && (path == QLatin1String(".") || path == QLatin1String("/")) &&
                line.contains("O_DIRECTORY"))
                continue;
            QString shown = QString::fromUtf8(line.mid(line.indexOf(name)));
            found << shown.replace(root, QStringLiteral("<root>"));
            break;
        }
    }
    return found;
}

// The calls counted once each, told by what they were given without their result, what they
// filled in and the addresses strace shows.
QString summaryOf(const QStringList &calls)
{
    static const QRegularExpression result(QStringLiteral("\\)\\s+=.*$|\\s*<unfinished \\.\\.\\.>$"));
    static const QRegularExpression filled(QStringLiteral("\\{[^{}]*\\}|\\b0x[0-9a-f]+\\b"));
    QMap<QString, int> counted;
    for (QString call : calls)
        ++counted[call.remove(result).replace(filled, QStringLiteral("..."))];
    QString text;
    for (auto it = counted.cbegin(); it != counted.cend(); ++it)
        text += QStringLiteral("  %1)%2\n").arg(it.key(), it.value() > 1 ? QStringLiteral(" (%1 times)").arg(it.value()) : QString());
    return text;
}

class SystemCallsByNameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty())
            GTEST_SKIP() << "strace is not installed (scripts/setup.sh installs it): the system calls cannot be seen";
        root = QFileInfo(scratch.path()).canonicalFilePath();
        ASSERT_FALSE(root.isEmpty());
        for (const char *folder : {"program", "in", "out"})
            ASSERT_TRUE(QDir(root).mkdir(QString::fromLatin1(folder)));
        const QString dataTemplate = QString::fromLatin1(dao::kDataTemplateFileName);
        ASSERT_TRUE(QFile::copy(drivetest::binFolder() + QLatin1Char('/') + dataTemplate,
                                path(QStringLiteral("program/") + dataTemplate)));
    }

    QString path(const QString &relative) const { return root + QLatin1Char('/') + relative; }

    // The generated herd's extract and events file, written in the inputs.
    void writeHerd()
    {
        const testsupport::GeneratedHerdFiles files = testsupport::generatedHerdFiles(40, 2, 3, lastDay);
        for (const auto &[name, bytes] : {std::pair{extract, files.extract}, std::pair{events, files.events}}) {
            QFile file(path(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) << name.toStdString();
        }
    }

    // Runs the program under strace from the root, its program folder and settings folders there
    // (the settings folders not made yet: the program makes them); its exit code, -1 when it did
    // not end normally, with its output in out. The calls that reach a path under the root by its
    // name in byName.
    int traced(const QString &program, const QStringList &arguments, const QStringList &setForProgram, QString &out,
               QStringList &byName)
    {
        const QString log = traces.path(QStringLiteral("strace.log"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("JVR_PROGRAM_FOLDER"), path(QStringLiteral("program")));
        environment.insert(QStringLiteral("JVR_SETTINGS_DIR"), path(QStringLiteral("settings/user")));
        environment.insert(QStringLiteral("JVR_MACHINE_SETTINGS_DIR"), path(QStringLiteral("settings/machine")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        drivetest::leaksUncheckedUnderTracer(environment);
        QStringList options{QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-s"), QStringLiteral("65535"),
                            QStringLiteral("-e"), QStringLiteral("trace=%file"), QStringLiteral("-o"), log};
        for (const QString &setting : setForProgram)
            options << QStringLiteral("-E") << setting;
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(root);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(strace, options + QStringList{QStringLiteral("--"), program} + arguments);
        if (!process.waitForFinished(100000)) {
            process.kill();
            process.waitForFinished();
        }
        out = QString::fromUtf8(process.readAll());
        byName = callsByNameUnder(log, root, root);
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QString driver() const { return drivetest::binFolder() + QStringLiteral("/jvrplq-drive"); }

    testsupport::ScratchDir scratch, traces;
    QString strace, root;
    const QDate lastDay{2022, 8, 31};
    const QString day = lastDay.toString(QStringLiteral("dd/MM/yyyy"));
    const QString extract = QStringLiteral("in/JVR0003.EXE"), events = QStringLiteral("in/herd3-events.csv");
};

// A Load of an extract, a Merge of its events file, the dataset saved and the Output written.
TEST_F(SystemCallsByNameTest, LoadMergeSaveAndOutputReachNoPathByName)
{
    writeHerd();
    QString out;
    QStringList byName;
    EXPECT_EQ(traced(driver(),
                     {QStringLiteral("--today"), day, QStringLiteral("--answer"), QStringLiteral("yes"), QStringLiteral("--load"),
                      path(extract), QStringLiteral("--merge"), path(events), QStringLiteral("--save-dataset"),
                      path(QStringLiteral("out/saved.CDF")), QStringLiteral("--output-date"), day, QStringLiteral("--output"),
                      path(QStringLiteral("out/output.csv"))},
                     {}, out, byName),
              0)
        << out.toStdString();
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("out/output.csv"))).size() > 0) << out.toStdString();
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("out/saved.CDF"))).size() > 0) << out.toStdString();
    EXPECT_TRUE(byName.isEmpty()) << "calls that reach a path under the root by its name:\n" << summaryOf(byName).toStdString();
}

// A Load of a saved dataset, a herd file's import run on it and the dataset saved again.
TEST_F(SystemCallsByNameTest, ADatasetsLoadAndAnImportReachNoPathByName)
{
    writeHerd();
    QString out;
    QStringList byName;
    ASSERT_EQ(traced(driver(),
                     {QStringLiteral("--today"), day, QStringLiteral("--load"), path(extract), QStringLiteral("--save-dataset"),
                      path(QStringLiteral("in/Herd.QDF"))},
                     {}, out, byName),
              0)
        << out.toStdString();
    const QString herdFile = QStringLiteral("in/herd.csv");
    {
        QFile file(path(herdFile));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("HN9,Hill,1\r\n501,,11,10/03/2020,Daisy,,HO,01/01/2016,UK501,,,1,,,,,,,Market,,F,\r\n"
                   "501,,43,01/05/2020,Heifer calf,,,,,,,,Easy\r\n");
    }
    const int code = traced(driver(),
                            {QStringLiteral("--today"), day, QStringLiteral("--answer"), QStringLiteral("yes"),
                             QStringLiteral("--load"), path(QStringLiteral("in/Herd.QDF")), QStringLiteral("--import"),
                             QStringLiteral("20:") + path(herdFile), QStringLiteral("--save-dataset"),
                             path(QStringLiteral("out/imported.QDF"))},
                            {}, out, byName);
    EXPECT_TRUE(out.contains(QStringLiteral("import: 20 ") + path(herdFile))) << out.toStdString();
    EXPECT_TRUE(code == 0 || code == 1) << out.toStdString();
    EXPECT_TRUE(byName.isEmpty()) << "calls that reach a path under the root by its name:\n" << summaryOf(byName).toStdString();
}

// The window's start on a program folder of its first run, and its close.
TEST_F(SystemCallsByNameTest, TheWindowsStartAndCloseReachNoPathByName)
{
    QString out;
    QStringList byName;
    // The library that closes the window once it shows is preloaded; a sanitizer's runtime loaded
    // as a library of its own must come first, and refuses a preloaded one.
    const QString closer = QStringLiteral(JVR_CLOSE_ONCE_SHOWN);
    const QString program = drivetest::binFolder() + QStringLiteral("/JVR_PLQ_Converter");
    const int code = traced(program, {}, {QStringLiteral("LD_PRELOAD=") + closer}, out, byName);
    if (drivetest::kSanitized && code != 0 && out.contains(QStringLiteral("runtime does not come first")))
        GTEST_SKIP() << "the sanitized program cannot be given a library to preload";
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(byName.isEmpty()) << "calls that reach a path under the root by its name:\n" << summaryOf(byName).toStdString();
}

} // namespace
