/*
 * Keeps one disabled tool window for the run, which holds the icon and can serve as a backdrop,
 * and checks the display for it. A change of the primary screen's geometry leads to the resolution
 * check, a change of style to the scroll-bar check. The latter also records the width in g, which
 * may still be empty.
 */
#include "app/frmMenus.h"

#include "appcore/Messages.h"
#include "app/ProgramIcon.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QStyle>

namespace app {

namespace {

constexpr int kMenuTwipsPerPixel = 15;

// Empty until g exists, so a warning given earlier goes out without the program name.
QString programName()
{
    const auto &g = vey::program().g;
    return g ? g->g_strProgName : QString();
}

} // namespace

frmMenus::frmMenus(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmMenus"));
    setWindowIcon(ProgramIcon());
    setEnabled(false);
    setWindowState(Qt::WindowMaximized);
    setWindowFlag(Qt::Tool); // not in the task bar
    if (QScreen *screen = QGuiApplication::primaryScreen())
        connect(screen, &QScreen::geometryChanged, this, &frmMenus::screenChanged);
}

void frmMenus::ShowAsBackdrop()
{
    setEnabled(false);
    setWindowState(Qt::WindowMaximized);
    show();
    lower();
}

void frmMenus::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::StyleChange)
        CheckScrollBarSize(ScrollBarWidthTwips());
    QWidget::changeEvent(event);
}

void frmMenus::screenChanged()
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        CheckScreenResolution(screen->size());
}

frmMenus &Menus()
{
    // A pointer that is never deleted, so no widget destructor runs after the QApplication has
    // gone.
    static frmMenus *menus = new frmMenus; // lives for the whole run
    return *menus;
}

QString CheckRes(const QSize &screen)
{
    // One short side is enough: 1024 x 599 is "LOW", 800 x 600 is not.
    return screen.width() < 800 || screen.height() < 600 ? QStringLiteral("LOW") : QString();
}

void CheckScreenResolution(const QSize &screen)
{
    if (CheckRes(screen) != QLatin1String("LOW"))
        return;
    AppMsgBox(programName() + QStringLiteral(" will not run properly at this resolution\r\r"
                                             "Please increase your resolution to at least 800 x 600 pixels."),
              16, programName());
}

void CheckScrollBarSize(int scrollBarTwips)
{
    auto &g = vey::program().g;
    // The limit itself is allowed: 18 pixels x 15 = 270 passes. At 19 pixels, 285, the user is
    // warned and 270 is stored.
    if (scrollBarTwips <= kMaxScrollBarTwips) {
        if (g)
            g->g_lngScrollBarSize = scrollBarTwips;
        return;
    }
    AppMsgBox(programName() + QStringLiteral(" will not display some controls correctly at the selected scrollbar width.\r\r"
                                             "Please decrease your ScrollBar size to a maximum of 18."),
              16, programName());
    if (g)
        g->g_lngScrollBarSize = kMaxScrollBarTwips;
}

int ScrollBarWidthTwips()
{
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) * kMenuTwipsPerPixel;
}

} // namespace app
