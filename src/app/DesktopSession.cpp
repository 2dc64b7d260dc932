#include "app/DesktopSession.h"

#include <dlfcn.h>
#include <optional>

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
    return QStringLiteral("the display that DISPLAY names (\"%1\") could not be opened").arg(display);
}

} // namespace

bool CanOpenXDisplay(const QString &display)
{
    // The library Qt's X support is built on, loaded here only to ask; where it is missing Qt's X
    // support cannot load either, and is left to say so.
    void *xcb = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (!xcb)
        return true;
    using Connect = void *(*)(const char *, int *);
    using HasError = int (*)(void *);
    using Disconnect = void (*)(void *);
    const auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
    const auto hasError = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
    bool opens = true;
    if (connect && hasError && disconnect) {
        void *connection = connect(display.toLocal8Bit().constData(), nullptr);
        opens = connection && hasError(connection) == 0;
        if (connection)
            disconnect(connection);
    }
    dlclose(xcb);
    return opens;
}

QString MissingDesktopSession(const QProcessEnvironment &environment, const QStringList &arguments,
                              const XDisplayProbe &canOpenX)
{
    const QString display = environment.value(QStringLiteral("DISPLAY")).trimmed();
    // Asked once at most: opening a remote display that has gone may take a while.
    std::optional<bool> xOpened;
    const auto xOpens = [&] {
        if (display.isEmpty())
            return false;
        if (!xOpened)
            xOpened = canOpenX(display);
        return *xOpened;
    };
    const QString asked = platformsAskedFor(environment, arguments).trimmed();
    const QStringList systems = asked.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (systems.isEmpty()) {
        if (isSet(environment, QStringLiteral("WAYLAND_DISPLAY")) || xOpens())
            return {};
        return kNeedsADesktop.arg(display.isEmpty() ? QStringLiteral("DISPLAY and WAYLAND_DISPLAY are not set")
                                                    : displayNotOpened(display));
    }
    // Qt tries the window systems of a list in turn: one that may open is enough. Its name comes
    // before any ":" of options.
    for (const QString &entry : systems) {
        const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed().toLower();
        if (name != QLatin1String("xcb") || xOpens())
            return {};
    }
    return kNeedsADesktop.arg(
        display.isEmpty() ? QStringLiteral("the window system asked for is X (\"%1\") and DISPLAY is not set").arg(asked)
                          : displayNotOpened(display));
}

} // namespace app
