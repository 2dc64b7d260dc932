#pragma once

// Runs the headless driver (built beside the test) as a program with a program folder of its own.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <gtest/gtest.h>
#include <unistd.h>

namespace drivetest {

// Whether the programs of this tree run with the address sanitizer's runtime.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
inline constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
inline constexpr bool kSanitized = false;
#endif

// A program run under strace cannot have its leaks checked (the leak checker ends the run under
// ptrace); the sanitizers' other checks still hold for it.
inline void leaksUncheckedUnderTracer(QProcessEnvironment &environment)
{
    const QString options = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       options.isEmpty() ? QStringLiteral("detect_leaks=0") : options + QStringLiteral(":detect_leaks=0"));
}

inline QString binFolder()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

// Runs jvrplq-drive with the arguments; its standard output lines in out, its error output in
// errors when given. The exit code, or -1 when it did not end normally. A launcher (a program and
// its arguments) runs the driver in its place when given.
inline int drive(const QString &programFolder, const QStringList &arguments, QStringList &out,
                 QStringList *errors = nullptr, const QStringList &launcher = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("JVR_PROGRAM_FOLDER"), programFolder);
    environment.insert(QStringLiteral("JVR_SETTINGS_DIR"), QDir(programFolder).filePath(QStringLiteral("settings")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!launcher.isEmpty() && QFileInfo(launcher.first()).fileName() == QLatin1String("strace"))
        leaksUncheckedUnderTracer(environment);
    process.setProcessEnvironment(environment);
    const QString driver = binFolder() + QStringLiteral("/jvrplq-drive");
    if (launcher.isEmpty())
        process.start(driver, arguments);
    else
        process.start(launcher.first(), launcher.mid(1) + QStringList{driver} + arguments);
    EXPECT_TRUE(process.waitForFinished(300000));
    out = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (errors)
        *errors = QString::fromUtf8(process.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// What runs the driver so that file permissions hold for it: nothing for a plain user; for root,
// which passes over them, setpriv taking away its rights to. Empty with ok false when neither can
// be had.
inline QStringList launcherHeldToPermissions(bool &ok)
{
    ok = true;
    if (::geteuid() != 0)
        return {};
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    ok = !setpriv.isEmpty();
    return {setpriv, QStringLiteral("--bounding-set"), QStringLiteral("-dac_override,-dac_read_search"), QStringLiteral("--")};
}

} // namespace drivetest
