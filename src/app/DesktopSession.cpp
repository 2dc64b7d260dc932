#include "app/DesktopSession.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <optional>
#include <utility>

namespace app {

namespace {

const QString kNeedsADesktop = QStringLiteral(
    "JVR to PLQ Converter needs a desktop session to open its window, and none was found: %1. Start it from "
    "the desktop, or from a terminal of the desktop session.");

bool isSet(const QProcessEnvironment &environment, const QString &name)
{
    return !environment.value(name).trimmed().isEmpty();
}

// The window systems asked for: the argument wins over the environment, as it does for Qt.
QString platformsAskedFor(const QProcessEnvironment &environment, const QStringList &arguments)
{
    for (qsizetype i = arguments.size() - 2; i >= 1; --i) {
        if (arguments[i] == QLatin1String("-platform") || arguments[i] == QLatin1String("--platform"))
            return arguments[i + 1];
    }
    return environment.value(QStringLiteral("QT_QPA_PLATFORM"));
}

QString displayNotOpened(const QString &display)
{
    // "host:display.screen": a name that asks for a screen other than the first may name one the
    // display lacks.
    const QString screen = display.section(QLatin1Char(':'), -1).section(QLatin1Char('.'), 1);
    const QString lacks = screen.isEmpty() || screen == QLatin1String("0")
                              ? QString()
                              : QStringLiteral(", or has no screen %1").arg(screen);
    return QStringLiteral("the display that DISPLAY names (\"%1\") could not be opened%2").arg(display, lacks);
}

QString waylandNotReached(const QString &display)
{
    return QStringLiteral("the Wayland display that WAYLAND_DISPLAY names (\"%1\") could not be reached").arg(display);
}

// Asks a window system's library, loaded here only to ask; where it is missing Qt's support for
// that window system cannot load either, and is left to say so.
template <typename Ask>
bool askLibrary(const char *library, Ask ask)
{
    void *handle = dlopen(library, RTLD_LAZY | RTLD_LOCAL);
    if (!handle)
        return true;
    const bool answer = ask(handle);
    dlclose(handle);
    return answer;
}

// Where messages went before the window system's start: every one but a fatal one still goes there.
QtMessageHandler &earlierHandler()
{
    static QtMessageHandler earlier = nullptr;
    return earlier;
}

void onWindowSystemMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtFatalMsg) {
        earlierHandler()(type, context, text);
        return;
    }
    // Its first sentence says what failed; the rest offers a remedy of no use here (reinstalling)
    // and lists what else it might have tried.
    QString said = text.section(QLatin1Char('\n'), 0, 0).section(QStringLiteral(". "), 0, 0).trimmed();
    if (said.endsWith(QLatin1Char('.')))
        said.chop(1);
    const QString message = QStringLiteral("JVR to PLQ Converter cannot open its window: its window system could not "
                                           "be started (%1). Start it from the desktop, or from a terminal of the "
                                           "desktop session.")
                                .arg(said);
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    // Nothing of the program has started yet: there is nothing to close or save.
    std::_Exit(1);
}

// Each display asked about once at most: opening a remote display that has gone may take a while.
class Probed {
public:
    Probed(const DisplayProbe &probe, QString display) : m_probe(probe), m_display(std::move(display)) {}
    bool answers()
    {
        if (!m_answer)
            m_answer = m_probe(m_display);
        return *m_answer;
    }

private:
    const DisplayProbe &m_probe;
    QString m_display;
    std::optional<bool> m_answer;
};

} // namespace

bool CanOpenXDisplay(const QString &display)
{
    return askLibrary("libxcb.so.1", [&](void *xcb) {
        using Connect = void *(*)(const char *, int *);
        using HasError = int (*)(void *);
        using Disconnect = void (*)(void *);
        using GetSetup = const void *(*)(void *);
        using RootsLength = int (*)(const void *);
        const auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
        const auto hasError = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
        const auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
        const auto getSetup = reinterpret_cast<GetSetup>(dlsym(xcb, "xcb_get_setup"));
        const auto rootsLength = reinterpret_cast<RootsLength>(dlsym(xcb, "xcb_setup_roots_length"));
        if (!connect || !hasError || !disconnect || !getSetup || !rootsLength)
            return true;
        int screen = 0;
        void *connection = connect(display.toLocal8Bit().constData(), &screen);
        // The screen that the name asks for (":0.7" asks for screen 7) must be one the display has.
        const bool opens = connection && hasError(connection) == 0 && screen >= 0 && screen < rootsLength(getSetup(connection));
        if (connection)
            disconnect(connection);
        return opens;
    });
}

bool CanReachWayland(const QString &display)
{
    return askLibrary("libwayland-client.so.0", [&](void *wayland) {
        using Connect = void *(*)(const char *);
        using Disconnect = void (*)(void *);
        const auto connect = reinterpret_cast<Connect>(dlsym(wayland, "wl_display_connect"));
        const auto disconnect = reinterpret_cast<Disconnect>(dlsym(wayland, "wl_display_disconnect"));
        if (!connect || !disconnect)
            return true;
        const QByteArray name = display.toLocal8Bit();
        void *connection = connect(name.isEmpty() ? nullptr : name.constData());
        if (connection)
            disconnect(connection);
        return connection != nullptr;
    });
}

QString MissingDesktopSession(const QProcessEnvironment &environment, const QStringList &arguments,
                              const DisplayProbe &canOpenX, const DisplayProbe &canReachWayland)
{
    const QString display = environment.value(QStringLiteral("DISPLAY")).trimmed();
    const QString waylandDisplay = environment.value(QStringLiteral("WAYLAND_DISPLAY")).trimmed();
    Probed x(canOpenX, display);
    Probed wayland(canReachWayland, waylandDisplay);
    const auto xOpens = [&] { return !display.isEmpty() && x.answers(); };
    // A connection handed over by the compositor (WAYLAND_SOCKET) is left to try.
    const auto waylandAnswers = [&] { return isSet(environment, QStringLiteral("WAYLAND_SOCKET")) || wayland.answers(); };
    const QString asked = platformsAskedFor(environment, arguments).trimmed();
    const QStringList systems = asked.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (systems.isEmpty()) {
        const bool waylandSession = !waylandDisplay.isEmpty() ||
                                    environment.value(QStringLiteral("XDG_SESSION_TYPE")).trimmed() == QLatin1String("wayland");
        if (xOpens() || (waylandSession && waylandAnswers()))
            return {};
        if (waylandDisplay.isEmpty())
            return kNeedsADesktop.arg(display.isEmpty() ? QStringLiteral("DISPLAY and WAYLAND_DISPLAY are not set")
                                                        : displayNotOpened(display));
        return kNeedsADesktop.arg(waylandNotReached(waylandDisplay) + QStringLiteral(", and ") +
                                  (display.isEmpty() ? QStringLiteral("DISPLAY is not set") : displayNotOpened(display)));
    }
    // Qt tries the window systems of a list in turn: one that may open is enough. Its name comes
    // before any ":" of options.
    QStringList reasons;
    for (const QString &entry : systems) {
        const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed().toLower();
        QString reason;
        if (name == QLatin1String("xcb") && !xOpens()) {
            reason = display.isEmpty()
                         ? QStringLiteral("the window system asked for is X (\"%1\") and DISPLAY is not set").arg(asked)
                         : displayNotOpened(display);
        } else if (name.startsWith(QLatin1String("wayland")) && !waylandAnswers()) {
            reason = waylandDisplay.isEmpty()
                         ? QStringLiteral("the window system asked for is Wayland (\"%1\") and WAYLAND_DISPLAY is not set")
                               .arg(asked)
                         : waylandNotReached(waylandDisplay);
        } else {
            return {};
        }
        if (!reasons.contains(reason))
            reasons << reason;
    }
    return kNeedsADesktop.arg(reasons.join(QStringLiteral(", and ")));
}

WindowSystemStart::WindowSystemStart() { earlierHandler() = qInstallMessageHandler(onWindowSystemMessage); }

WindowSystemStart::~WindowSystemStart() { qInstallMessageHandler(earlierHandler()); }

} // namespace app
