// The program refuses to start without a display, or with one that does not open (an X display gone,
// a Wayland display without its compositor), in its own words, before the window system's library
// aborts it.
#include "app/DesktopSession.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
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

// An X display of one screen, as far as a client's opening goes: it answers each connection's
// opening with the display's description (one screen of 1024 x 768) and closes it, so that a
// client that goes on finds the display gone. It listens where the X library looks first for a
// display of this computer (the abstract socket "/tmp/.X11-unix/X<n>"), so it needs no folder.
// One that answers once takes no connection after the first: a display gone between two openings.
class OneScreenXDisplay {
public:
    enum class Answers { Always, Once };
    explicit OneScreenXDisplay(Answers answers = Answers::Always) : m_once(answers == Answers::Once)
    {
        for (int number = 4700 + static_cast<int>(::getpid() % 500); number < 5300 && m_socket < 0; ++number) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const auto [address, length] = addressOf(number);
            if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0 && ::listen(fd, 8) == 0) {
                m_socket = fd;
                m_number = number;
            } else {
                ::close(fd);
            }
        }
        if (m_socket >= 0)
            m_server = std::thread([this] { serve(); });
    }
    ~OneScreenXDisplay()
    {
        m_stop = true;
        if (m_server.joinable())
            m_server.join();
        if (m_socket >= 0)
            ::close(m_socket);
    }
    OneScreenXDisplay(const OneScreenXDisplay &) = delete;
    OneScreenXDisplay &operator=(const OneScreenXDisplay &) = delete;

    bool isListening() const { return m_socket >= 0; }
    // The display's name with a screen number: ":<n>.<screen>".
    QString name(int screen) const { return QStringLiteral(":%1.%2").arg(m_number).arg(screen); }

private:
    static std::pair<sockaddr_un, socklen_t> addressOf(int number)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(number);
        std::memcpy(address.sun_path + 1, path.constData(), static_cast<std::size_t>(path.size()));
        return {address, static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size())};
    }

    void serve()
    {
        while (!m_stop) {
            pollfd waiting{m_socket, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            const int client = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            answer(client);
            ::close(client);
            if (m_once) {
                ::close(m_socket);
                m_socket = -1;
                return;
            }
        }
    }

    // Reads the client's opening (12 bytes, then its authorisation) and gives the description.
    static void answer(int client)
    {
        unsigned char opening[12];
        if (::recv(client, opening, sizeof opening, MSG_WAITALL) != sizeof opening || opening[0] != 'l')
            return;
        const auto field = [&opening](int at) { return opening[at] | opening[at + 1] << 8; };
        const int authorisation = ((field(6) + 3) & ~3) + ((field(8) + 3) & ~3);
        std::vector<unsigned char> skipped(static_cast<std::size_t>(authorisation) + 1);
        if (authorisation > 0)
            ::recv(client, skipped.data(), static_cast<std::size_t>(authorisation), MSG_WAITALL);
        std::vector<unsigned char> reply;
        const auto put = [&reply](unsigned value, int bytes) {
            for (int i = 0; i < bytes; ++i)
                reply.push_back(static_cast<unsigned char>(value >> (8 * i)));
        };
        put(1, 1), put(0, 1), put(11, 2), put(0, 2), put(18, 2); // success, X11.0, 72 bytes follow
        put(1, 4), put(0x200000, 4), put(0x1FFFFF, 4), put(0, 4); // release, resource ids, motion buffer
        put(0, 2), put(0xFFFF, 2), put(1, 1), put(0, 1);          // no vendor, request size, 1 screen, no formats
        put(0, 4), put(8, 1), put(255, 1), put(0, 4);             // byte and bit orders, units, keycodes
        put(0x100, 4), put(0x20, 4), put(0xFFFFFF, 4), put(0, 4), put(0, 4); // the screen: root, colours
        put(1024, 2), put(768, 2), put(270, 2), put(203, 2), put(1, 2), put(1, 2);
        put(0x21, 4), put(0, 1), put(0, 1), put(24, 1), put(0, 1); // visual, depth 24, no depths listed
        ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
    }

    const bool m_once;
    int m_socket = -1;
    int m_number = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_server;
};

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
// there or a screen its display lacks, and where WAYLAND_DISPLAY names one without its compositor
// (by default and asked for):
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
        bool ours = false; // a display of the test's own, of which the case cannot be open here
    };
    // A display that is there, and the screen a name asks for that it lacks.
    const OneScreenXDisplay oneScreen;
    ASSERT_TRUE(oneScreen.isListening());
    const QByteArray screenSeven = oneScreen.name(7).toLatin1();
    const Case cases[] = {
        {{}, QStringLiteral("DISPLAY and WAYLAND_DISPLAY are not set")},
        {{{"DISPLAY", ":99"}}, QStringLiteral("the display that DISPLAY names (\":99\") could not be opened")},
        {{{"WAYLAND_DISPLAY", "wayland-jvr-none"}}, QString::fromLatin1(silent) + QStringLiteral(", and DISPLAY is not set")},
        {{{"WAYLAND_DISPLAY", "wayland-jvr-none"}, {"QT_QPA_PLATFORM", "wayland"}}, QString::fromLatin1(silent)},
        {{{"DISPLAY", screenSeven.constData()}},
         QStringLiteral("the display that DISPLAY names (\"%1\") could not be opened, or has no screen 7")
             .arg(QString::fromLatin1(screenSeven)),
         true},
    };
    for (const Case &c : cases) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        for (const auto &[name, value] : c.set)
            environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
        // A machine that has a display :99 open cannot show that case.
        if (!c.ours && environment.contains(QStringLiteral("DISPLAY")) &&
            app::CanOpenXDisplay(environment.value(QStringLiteral("DISPLAY"))))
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

// The window system that cannot be started where the check found nothing wrong: a display that
// answered the check's opening and took no connection after it (gone meanwhile), and a window system
// named by its name alone that is not there. The program says so on its error output and ends with
// exit code 1, never an abort.
TEST(DesktopSessionTest, TheProgramWhoseWindowSystemCannotStartSaysSoAndEnds)
{
    const QString binary = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/JVR_PLQ_Converter");
    ASSERT_TRUE(QFileInfo::exists(binary)) << binary.toStdString();
    const QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const OneScreenXDisplay answersOnce(OneScreenXDisplay::Answers::Once);
    ASSERT_TRUE(answersOnce.isListening());
    const QByteArray display = answersOnce.name(0).toLatin1();
    const struct {
        const char *name;
        std::vector<std::pair<const char *, const char *>> set;
    } cases[] = {
        {"a display gone after the check", {{"DISPLAY", display.constData()}}},
        {"a window system that is not there", {{"QT_QPA_PLATFORM", "jvr-no-such-window-system"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        for (const auto &[name, value] : c.set)
            environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(binary, {});
        ASSERT_TRUE(program.waitForFinished(60000));
        const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors.toStdString();
        EXPECT_EQ(program.exitCode(), 1) << errors.toStdString();
        const QString said = errors.trimmed().section(QLatin1Char('\n'), -1);
        EXPECT_TRUE(said.startsWith(QStringLiteral("JVR to PLQ Converter cannot open its window: its window system could "
                                                   "not be started (")))
            << errors.toStdString();
        EXPECT_TRUE(said.endsWith(QStringLiteral("). Start it from the desktop, or from a terminal of the desktop session.")))
            << errors.toStdString();
        EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
    }
}

} // namespace
