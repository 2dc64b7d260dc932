#include "app/DesktopSession.h"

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

} // namespace

QString MissingDesktopSession(const QProcessEnvironment &environment, const QStringList &arguments)
{
    const bool x = isSet(environment, QStringLiteral("DISPLAY"));
    const QString asked = platformsAskedFor(environment, arguments).trimmed();
    const QStringList systems = asked.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (systems.isEmpty()) {
        if (x || isSet(environment, QStringLiteral("WAYLAND_DISPLAY")))
            return {};
        return kNeedsADesktop.arg(QStringLiteral("DISPLAY and WAYLAND_DISPLAY are not set"));
    }
    // Qt tries the window systems of a list in turn: one that may open is enough. Its name comes
    // before any ":" of options.
    for (const QString &entry : systems) {
        const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed().toLower();
        if (name != QLatin1String("xcb") || x)
            return {};
    }
    return kNeedsADesktop.arg(QStringLiteral("the window system asked for is X (\"%1\") and DISPLAY is not set").arg(asked));
}

} // namespace app
