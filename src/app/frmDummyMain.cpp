/*
 * Runs the program's start-up behind a small window that is usually never shown, then opens the
 * main window. Form_Load does the steps in a fixed order: the libraries come first because they
 * fill the program-wide objects g and pf, then command line, saved placement, pending update, log
 * entry and program lock. A step that refuses the start throws vb::ProgramEnd. The main window
 * opens through ShowMainForm, either directly or from a zero timer that queueMainForm starts at
 * most once.
 */
#include "app/frmDummyMain.h"

#include "app/CommandLine.h"
#include "appcore/Messages.h"
#include "app/PendingUpdate.h"
#include "app/ProgramLock.h"
#include "appcore/RegistryAccess.h"
#include "appcore/TextHelpers.h"
#include "app/frmMenus.h"
#include "dao/PlainFiles.h"
#include "vb/Conversions.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTimer>
#include <sys/stat.h>

namespace app {

namespace {

// Sizes below are given in twips: 8460 / 15 = 564 and 5145 / 15 = 343 pixels.
constexpr int kTwipsPerPixel = 15;

// Raises "object not set" until InitialiseDLLs has filled the program objects, so it may only be
// called after that step.
vey::Declarations &dummyMainGlobals()
{
    auto &g = vey::program().g;
    if (!g)
        vb::raiseObjectNotSet(QStringLiteral("frmDummyMain"));
    return *g;
}

vey::PublicFunctions &dummyMainFunctions()
{
    auto &pf = vey::program().pf;
    if (!pf)
        vb::raiseObjectNotSet(QStringLiteral("frmDummyMain"));
    return *pf;
}

// The hourglass for as long as the start-up runs.
class BusyCursor {
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. The destructor
    // gives it on every way out of Form_Load, a thrown ProgramEnd included; a copy would restore
    // twice.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

// Val reads the leading number of a text and gives 0 for an empty one, so an empty entry counts as
// 0.
std::int32_t storedNumber(const QString &valueName)
{
    return static_cast<std::int32_t>(vb::Val(RegGetData(valueName, vb::Variant(HKEY_CURRENT_USER))));
}

Qt::WindowStates windowStateOf(std::int32_t number)
{
    switch (number) {
    case 1: return Qt::WindowMinimized;
    case 2: return Qt::WindowMaximized;
    default: return Qt::WindowNoState;
    }
}

// One copy runs at a time for each account, whatever folder it was started from: the message says
// where the running one is, when its lock tells, and how to go on.
QString alreadyRunning(const QString &name)
{
    // An empty folder means the place of the other copy is not known; the message then leaves that
    // part out.
    const QString folder = OtherCopysProgramFolder();
    return name + QStringLiteral(" is already running") +
           (folder.isEmpty() ? QString()
                             : QStringLiteral(", started from the folder '") + QDir::toNativeSeparators(folder) +
                                   QLatin1Char('\'')) +
           QStringLiteral(".\r\n\r\nOnly one copy of it runs at a time for each account on this computer, whatever "
                          "its folder: please use that copy, or close it and start this one again.");
}

} // namespace

frmDummyMain::frmDummyMain(StartUpHooks hooks, QWidget *parent)
    : QWidget(parent), m_hooks(std::move(hooks)), m_lblInfo(new QLabel(QStringLiteral("Please Wait......."), this))
{
    setObjectName(QStringLiteral("frmDummyMain"));
    setWindowTitle(QStringLiteral("Loading Program....."));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint); // no control box
    resize(8460 / kTwipsPerPixel, 5145 / kTwipsPerPixel);
    m_lblInfo->setObjectName(QStringLiteral("lblInfo"));
    m_lblInfo->setAlignment(Qt::AlignCenter);
    QFont font = m_lblInfo->font();
    font.setPointSizeF(13.5);
    font.setBold(true);
    m_lblInfo->setFont(font);
    // Must follow setFont: resizeEvent centres the label by its size, which depends on the font.
    m_lblInfo->adjustSize();
}

void frmDummyMain::Form_Load()
{
    setWindowIcon(Menus().windowIcon());
    QApplication::setWindowIcon(Menus().windowIcon()); // the main window and every dialog carry it too
    // Holding F8 skips the pending update and the spool check below. An empty hook counts as not
    // held.
    m_skipUpdate = m_hooks.IsF8Down && m_hooks.IsF8Down();
    const BusyCursor busy;
    if (m_hooks.InitialiseDLLs)
        m_hooks.InitialiseDLLs(false);

    QString dataSetPath, secondText;
    QStringList values;
    // The command line is gone through once for each switch name; the values found for "MB" are
    // cleared before the next pass so that they cannot be taken for those of another switch.
    ProcessCommandLine(dataSetPath, secondText, QStringLiteral("MB"), values, this);
    if (!values.isEmpty()) {
        dummyMainFunctions().MobileSyncLog(QString(111, QLatin1Char('~')));
        dummyMainFunctions().MobileSyncLog(QStringLiteral("Opening Data for Silent Synch - ") + ProgramCommandLine());
        values.clear();
    }
    ProcessCommandLine(dataSetPath, secondText, QStringLiteral("YQBP"), values, this);
    ProcessCommandLine(dataSetPath, secondText, QStringLiteral("AR"), values, this);
    // The seventh value decides on a split load; the size test comes first because a shorter list
    // has no values[6].
    const bool splitLoad = values.size() > 6 && IsTrueField(values[6]);
    if (splitLoad) {
        m_lblInfo->setText(QStringLiteral("Loading Zarvo.....Please Wait"));
        m_lblInfo->adjustSize();
    }

    if (m_hooks.SetProgramDetails)
        m_hooks.SetProgramDetails();
    // A minimised state must not come back: the program would start out of sight.
    if (RegGetData(QStringLiteral("ResizeWindowState"), vb::Variant(HKEY_CURRENT_USER)) == QLatin1String("1"))
        RegSetData(QStringLiteral("ResizeWindowState"), QStringLiteral("0"), vb::Variant(HKEY_CURRENT_USER), REG_SZ);
    // Comes after the reset above, which has already turned a stored minimised state into a normal
    // one.
    if (splitLoad)
        applySavedPlacement();

    if (!m_skipUpdate) {
        RunPendingUpdate();
        if (struct stat marker {}; dao::ChosenStatus(vey::FileAndPath::ProgramFolder() + QStringLiteral("/ReRunSPOOL/do.it"), marker))
            ReRunSpool(true, nullptr);
    }
    vey::Declarations &g = dummyMainGlobals();
    g.g_strCurrentDataSet.clear();
    SetAppHelpFile(vey::FileAndPath::ProgramFolder() + QStringLiteral("/Zarvo.chm"));
    if (m_hooks.SetStartUpConstants)
        m_hooks.SetStartUpConstants();
    logStart();
    // Unlike the passes above, this one, made without a switch name, has its result tested: False
    // ends the program.
    if (!ProcessCommandLine(dataSetPath, secondText, QString(), values, this))
        throw vb::ProgramEnd();

    // Every copy holds a lock while it runs, also one that a switch lets in beside another.
    AcquireProgramLock();
    // A reload and a return from an update may start although another copy holds the lock.
    if (ProgramLockHeldByOther() && !g.g_blnReLoad && g.g_lngBackFromUpdate == 0) {
        AppMsgBox(alreadyRunning(g.g_strProgName), 16, g.g_strProgName, this);
        throw vb::ProgramEnd();
    }
    if (AppHelpFile().endsWith(QLatin1String("chm")) && !g.g_blnSplitLoad)
        EnableNetworkHelp();
    // Cut down without a message, unlike in CheckScrollBarSize: a bar of 20 pixels is 300 twips
    // and is stored as 270.
    const int scrollBar = m_hooks.ScrollBarWidthTwips ? m_hooks.ScrollBarWidthTwips() : ScrollBarWidthTwips();
    g.g_lngScrollBarSize = scrollBar > kMaxScrollBarTwips ? kMaxScrollBarTwips : scrollBar;
    setWindowTitle(g.g_strAutoRunMode == QLatin1String("YQBP") ? QStringLiteral("YQ BP Loading...") : g.g_strProgName);

    // Only applySavedPlacement shows the window during start-up, and its show event has already
    // queued the main window.
    if (isVisible())
        return; // a split load: the shown window opens the main window
    // Opened at once rather than from the timer, so a ProgramEnd thrown on the way reaches the
    // caller of Form_Load.
    if (g.g_bAutoRunMobile) {
        ShowMainForm();
        return;
    }
    // The start-up window itself has nothing to show here; the main window opens as soon as the
    // event loop runs, as it would on the start-up window's activation.
    setWindowState(Qt::WindowNoState);
    queueMainForm();
}

// Showing the window here also queues the main window, through showEvent. The window state is set
// before show(), so the window appears in it from the start.
void frmDummyMain::applySavedPlacement()
{
    // The four numbers are edges in pixels, not a size: 100, 50, 900, 650 gives a window of 800 x
    // 600 at (100, 50).
    const std::int32_t left = storedNumber(QStringLiteral("ResizeL"));
    const std::int32_t top = storedNumber(QStringLiteral("ResizeT"));
    const std::int32_t right = storedNumber(QStringLiteral("ResizeR"));
    const std::int32_t bottom = storedNumber(QStringLiteral("ResizeB"));
    // A placement never saved (or saved empty) would give a window of no size: keep the default.
    if (right > left && bottom > top)
        setGeometry(left, top, right - left, bottom - top);
    setWindowState(windowStateOf(storedNumber(QStringLiteral("ResizeWindowState"))));
    show();
    update();
}

// Writing the first log entry doubles as a test of write access to the program's drive. Error 75,
// the runtime's path/file access error, gets its own message and ends the program; other errors go
// to ShowFatalDBError.
void frmDummyMain::logStart()
{
    try {
        dummyMainFunctions().WriteLogFile(1, QStringLiteral("Start"));
    } catch (const vb::VbError &error) {
        if (error.number() != 75)
            ShowFatalDBError(error);
        const QString drive = IsOnNetworkDrive(vey::FileAndPath::ProgramFolder()) ? QStringLiteral("Network drive")
                                                                                   : QStringLiteral("drive");
        const QString name = dummyMainGlobals().g_strProgName;
        AppMsgBox(QStringLiteral("You do not have permission  to write on this ") + drive
                      + QStringLiteral("\nPlease contact your system administrator"),
                  16, name + QStringLiteral(" - Write Access Error"));
        throw vb::ProgramEnd();
    }
}

// Does nothing while g is empty. The backdrop is shown first so that the main window opens above
// it.
void frmDummyMain::ShowMainForm()
{
    const auto &g = vey::program().g;
    if (!g)
        return;
    if (g->g_blnRunGreyMode)
        Menus().ShowAsBackdrop();
    hide();
    // This only schedules the deletion, so m_hooks can still be read for the call below. StartUp
    // gives up its ownership for the same reason: the window deletes itself.
    deleteLater();
    if (m_hooks.ShowMainWindow)
        m_hooks.ShowMainWindow();
}

bool frmDummyMain::ReRunSpool(bool, QWidget *) { return false; }

void frmDummyMain::resizeEvent(QResizeEvent *event)
{
    // Centres the label across and sets it 600 / 15 = 40 pixels above the middle. In a window 564
    // wide, a label of 200 lands at x = 182.
    if (isVisible()) {
        m_lblInfo->move((width() - m_lblInfo->width()) / 2,
                        height() / 2 - m_lblInfo->height() / 2 - 600 / kTwipsPerPixel);
    }
    QWidget::resizeEvent(event);
}

void frmDummyMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    queueMainForm();
}

void frmDummyMain::queueMainForm()
{
    // A window can be shown more than once, but the main window must open once; the flag is never
    // reset.
    if (m_mainFormQueued)
        return;
    m_mainFormQueued = true;
    // The zero timer fires when the event loop runs. With this as its context, it is dropped if
    // the window is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // An exception must not pass through Qt's event loop, so a ProgramEnd becomes the exit
        // code of the loop here.
        try {
            ShowMainForm();
        } catch (const vb::ProgramEnd &end) {
            QCoreApplication::exit(end.exitCode());
        }
    });
}

} // namespace app
