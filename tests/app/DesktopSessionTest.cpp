// The program refuses to start without a display, in its own words, before the window system's
// library aborts it.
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
    };
    for (const Case &c : cases) {
        const QString reason = app::MissingDesktopSession(c.environment, c.arguments);
        EXPECT_EQ(!reason.isEmpty(), c.refused) << c.what << ": " << reason.toStdString();
        if (c.refused)
            EXPECT_TRUE(reason.startsWith(QStringLiteral("JVR to PLQ Converter needs a desktop session"))) << c.what;
    }
}

// The program itself, started where there is no desktop: its message, an exit code and no abort.
TEST(DesktopSessionTest, TheProgramWithoutADisplaySaysSoAndEnds)
{
    const QString binary = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/JVR_PLQ_Converter");
    ASSERT_TRUE(QFileInfo::exists(binary)) << binary.toStdString();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(binary, {});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(errors, QStringLiteral("JVR to PLQ Converter needs a desktop session to open its window, and none was "
                                     "found: DISPLAY and WAYLAND_DISPLAY are not set. Start it from the desktop, or "
                                     "from a terminal of the desktop session.\n"));
    EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
}

} // namespace
