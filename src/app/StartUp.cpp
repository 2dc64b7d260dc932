#include "app/StartUp.h"

#include "appcore/DLLFunctions.h"
#include "appcore/Messages.h"
#include "app/frmDummyMain.h"
#include "app/frmMenus.h"
#include "vb/VbError.h"

#include <QGuiApplication>
#include <QLibrary>

#include <memory>

namespace app {

namespace {

// libX11, loaded only when the program runs on X11, so that the build needs no X11 headers.
using OpenDisplay = void *(*)(const char *);
using QueryKeymap = int (*)(void *, char *);
using KeysymToKeycode = unsigned char (*)(void *, unsigned long);
using CloseDisplay = int (*)(void *);
constexpr unsigned long kKeysymF8 = 0xFFC5;

} // namespace

bool F8KeyDown()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    QLibrary x11(QStringLiteral("X11"), 6);
    const auto open = reinterpret_cast<OpenDisplay>(x11.resolve("XOpenDisplay"));
    const auto query = reinterpret_cast<QueryKeymap>(x11.resolve("XQueryKeymap"));
    const auto keycodeOf = reinterpret_cast<KeysymToKeycode>(x11.resolve("XKeysymToKeycode"));
    const auto close = reinterpret_cast<CloseDisplay>(x11.resolve("XCloseDisplay"));
    if (!open || !query || !keycodeOf || !close)
        return false;
    void *display = open(nullptr);
    if (!display)
        return false;
    char keys[32] = {};
    query(display, keys);
    const unsigned char keycode = keycodeOf(display, kKeysymF8);
    close(display);
    return keycode != 0 && (keys[keycode / 8] & (1 << (keycode % 8))) != 0;
}

StartUpHooks DefaultStartUpHooks()
{
    StartUpHooks hooks;
    hooks.InitialiseDLLs = &app::InitialiseDLLs;
    hooks.IsF8Down = &F8KeyDown;
    hooks.ScrollBarWidthTwips = &app::ScrollBarWidthTwips;
    return hooks;
}

void StartUp(const StartUpHooks &hooks)
{
    auto form = std::make_unique<frmDummyMain>(hooks);
    try {
        form->Form_Load();
    } catch (const vb::VbError &error) {
        // An error no start-up step handles (an unusable settings folder, say) is reported, then the
        // program ends as any refused start does.
        ReportUnhandledError(error);
        throw vb::ProgramEnd(1);
    }
    form.release(); // closes itself once the main window is up
}

} // namespace app
