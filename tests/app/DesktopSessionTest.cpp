// The program refuses to start without a display, or with one that does not open, in its own
// words, before the window system's library aborts it.
#include "app/DesktopSession.h"

#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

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
    };
    // Display :0 and :1 open here, :99 does not.
    const app::XDisplayProbe opens = [](const QString &display) { return display != QStringLiteral(":99"); };
    for (const Case &c : cases) {
        const QString reason = app::MissingDesktopSession(c.environment, c.arguments, opens);
        EXPECT_EQ(!reason.isEmpty(), c.refused) << c.what << ": " << reason.toStdString();
        if (c.refused)
            EXPECT_TRUE(reason.startsWith(QStringLiteral("JVR to PLQ Converter needs a desktop session"))) << c.what;
    }
}

// The program itself, started where there is no desktop, and where DISPLAY names a display that
// is not there: its message, an exit code and no abort.
TEST(DesktopSessionTest, TheProgramWithoutADisplaySaysSoAndEnds)
{
    const QString binary = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/JVR_PLQ_Converter");
    ASSERT_TRUE(QFileInfo::exists(binary)) << binary.toStdString();
    struct Case {
        const char *display;
        const char *reason;
    };
    const Case cases[] = {
        {nullptr, "DISPLAY and WAYLAND_DISPLAY are not set"},
        {":99", "the display that DISPLAY names (\":99\") could not be opened"},
    };
    for (const Case &c : cases) {
        // A machine that has a display :99 open cannot show the second case.
        if (c.display && app::CanOpenXDisplay(QString::fromLatin1(c.display)))
            continue;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
            environment.remove(QString::fromLatin1(name));
        if (c.display)
            environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(c.display));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(binary, {});
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << c.reason;
        EXPECT_EQ(program.exitCode(), 1) << c.reason;
        const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
        EXPECT_EQ(errors, QStringLiteral("JVR to PLQ Converter needs a desktop session to open its window, and none was "
                                         "found: %1. Start it from the desktop, or from a terminal of the desktop "
                                         "session.\n")
                              .arg(QString::fromLatin1(c.reason)));
        EXPECT_TRUE(program.readAllStandardOutput().isEmpty()) << c.reason;
    }
}

} // namespace
