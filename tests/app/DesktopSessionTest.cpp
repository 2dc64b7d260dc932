// The program refuses to start without a display, or with one that does not open (an X display gone,
// a Wayland display without its compositor), in its own words, before the window system's library
// aborts it.
#include "app/DesktopSession.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

QProcessEnvironment environmentOf(std::initializer_list<std::pair<const char *, const char *>> values)
{
    QProcessEnvironment environment;
    for (const auto &[name, value] : values)
        environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    return environment;
}

TEST(DesktopSessionTest, RefusesOnlyAWindowSystemWithoutItsDisplay)
{
    struct Case {
        const char *what;
        QProcessEnvironment environment;
        QStringList arguments;
        bool refused;
    };
    const QStringList program{QStringLiteral("JVR_PLQ_Converter")};
    const Case cases[] = {
        {"nothing set", environmentOf({}), program, true},
        {"blank display", environmentOf({{"DISPLAY", " "}}), program, true},
        {"an X display", environmentOf({{"DISPLAY", ":0"}}), program, false},
        {"a Wayland display", environmentOf({{"WAYLAND_DISPLAY", "wayland-0"}}), program, false},
        {"offscreen, no display", environmentOf({{"QT_QPA_PLATFORM", "offscreen"}}), program, false},
        {"X asked for, no display", environmentOf({{"QT_QPA_PLATFORM", "xcb"}}), program, true},
        {"X asked for, Wayland only", environmentOf({{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "w"}}), program,
         true},
        {"X with options, a display", environmentOf({{"QT_QPA_PLATFORM", "xcb:nomitshm"}, {"DISPLAY", ":1"}}), program,
         false},
        {"a list with offscreen", environmentOf({{"QT_QPA_PLATFORM", "xcb;offscreen"}}), program, false},
        {"an empty list", environmentOf({{"QT_QPA_PLATFORM", ";"}}), program, true},
        {"argument over environment", environmentOf({{"QT_QPA_PLATFORM", "xcb"}}),
         program + QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen")}, false},
        {"argument asks for X", environmentOf({{"QT_QPA_PLATFORM", "offscreen"}}),
         program + QStringList{QStringLiteral("-platform"), QStringLiteral("xcb")}, true},
        // An ended remote session leaves DISPLAY naming a display that is no longer there.
        {"an X display that does not open", environmentOf({{"DISPLAY", ":99"}}), program, true},
        {"X asked for, its display does not open", environmentOf({{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":99"}}),
         program, true},
        {"X display does not open, Wayland does", environmentOf({{"DISPLAY", ":99"}, {"WAYLAND_DISPLAY", "w"}}), program,
         false},
        {"X display does not open, offscreen listed", environmentOf({{"QT_QPA_PLATFORM", "xcb;offscreen"}, {"DISPLAY", ":99"}}),
         program, false},
        // A Wayland session whose compositor has gone, or was never there.
        {"a Wayland display that does not answer", environmentOf({{"WAYLAND_DISPLAY", "wayland-9"}}), program, true},
        {"Wayland does not answer, X opens", environmentOf({{"WAYLAND_DISPLAY", "wayland-9"}, {"DISPLAY", ":0"}}), program,
         false},
        {"Wayland does not answer, X does not open", environmentOf({{"WAYLAND_DISPLAY", "wayland-9"}, {"DISPLAY", ":99"}}),
         program, true},
        {"a Wayland session type, no display", environmentOf({{"XDG_SESSION_TYPE", "wayland"}}), program, true},
        {"Wayland asked for, it answers", environmentOf({{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}}),
         program, false},
        {"Wayland asked for, it does not answer", environmentOf({{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "wayland-9"}}),
         program, true},
        {"Wayland asked for, none named or there", environmentOf({{"QT_QPA_PLATFORM", "wayland"}}), program, true},
        {"Wayland asked for by argument", environmentOf({{"WAYLAND_DISPLAY", "wayland-9"}, {"DISPLAY", ":0"}}),
         program + QStringList{QStringLiteral("-platform"), QStringLiteral("wayland-egl")}, true},
        {"Wayland asked for, its socket handed over", environmentOf({{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_SOCKET", "3"}}),
         program, false},
        {"a list, Wayland silent, X opens", environmentOf({{"QT_QPA_PLATFORM", "wayland;xcb"}, {"WAYLAND_DISPLAY", "wayland-9"},
                                                           {"DISPLAY", ":0"}}),
         program, false},
        {"a list, neither there", environmentOf({{"QT_QPA_PLATFORM", "wayland;xcb"}, {"WAYLAND_DISPLAY", "wayland-9"}}), program,
         true},
    };
    // Display :0 and :1 open here, :99 does not; Wayland displays wayland-0 and w answer, wayland-9
    // and the library's default (no name) do not.
    const app::DisplayProbe opens = [](const QString &display) { return display != QStringLiteral(":99"); };
    const app::DisplayProbe answers = [](const QString &display) {
        return display == QStringLiteral("wayland-0") || display == QStringLiteral("w");
    };
    for (const Case &c : cases) {
        const QString reason = app::MissingDesktopSession(c.environment, c.arguments, opens, answers);
        EXPECT_EQ(!reason.isEmpty(), c.refused) << c.what << ": " << reason.toStdString();
        if (c.refused)
            EXPECT_TRUE(reason.startsWith(QStringLiteral("JVR to PLQ Converter needs a desktop session"))) << c.what;
    }
}

// The program itself, started where there is no desktop, where DISPLAY names a display that is not
// there, and where WAYLAND_DISPLAY names one without its compositor (by default and asked for):
// its message, an exit code and no abort.
TEST(DesktopSessionTest, TheProgramWithoutADisplaySaysSoAndEnds)
{
    const QString binary = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/JVR_PLQ_Converter");
    ASSERT_TRUE(QFileInfo::exists(binary)) << binary.toStdString();
    const QTemporaryDir runtime; // a session's runtime folder that holds no compositor's socket
    ASSERT_TRUE(runtime.isValid());
    const char *silent = "the Wayland display that WAYLAND_DISPLAY names (\"wayland-jvr-none\") could not be reached";
    struct Case {
        std::vector<std::pair<const char *, const char *>> set;
        QString reason;
    };
    const Case cases[] = {
        {{}, QStringLiteral("DISPLAY and WAYLAND_DISPLAY are not set")},
        {{{"DISPLAY", ":99"}}, QStringLiteral("the display that DISPLAY names (\":99\") could not be opened")},
        {{{"WAYLAND_DISPLAY", "wayland-jvr-none"}}, QString::fromLatin1(silent) + QStringLiteral(", and DISPLAY is not set")},
        {{{"WAYLAND_DISPLAY", "wayland-jvr-none"}, {"QT_QPA_PLATFORM", "wayland"}}, QString::fromLatin1(silent)},
    };
    for (const Case &c : cases) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        for (const auto &[name, value] : c.set)
            environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
        // A machine that has a display :99 open cannot show that case.
        if (environment.contains(QStringLiteral("DISPLAY")) && app::CanOpenXDisplay(environment.value(QStringLiteral("DISPLAY"))))
            continue;
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(binary, {});
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << c.reason.toStdString();
        EXPECT_EQ(program.exitCode(), 1) << c.reason.toStdString();
        const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
        EXPECT_EQ(errors, QStringLiteral("JVR to PLQ Converter needs a desktop session to open its window, and none was "
                                         "found: %1. Start it from the desktop, or from a terminal of the desktop "
                                         "session.\n")
                              .arg(c.reason));
        EXPECT_TRUE(program.readAllStandardOutput().isEmpty()) << c.reason.toStdString();
    }
}

} // namespace
