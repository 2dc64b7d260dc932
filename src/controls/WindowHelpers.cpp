/*
 * Small window services for the controls: freezing one window's redrawing, playing a string of
 * keys into the focused widget, colouring a message label and opening the help. The locked window
 * and the help opener each live in a function-local static, so all calls share them. SendKeysTo
 * splits its string and hands the keys one at a time to sendKey. ShowHelpPage tests a file in the
 * program folder first, then calls the opener, and builds a message when the opener reports
 * failure.
 */
#include "controls/WindowHelpers.h"

#include "appcore/Messages.h"
#include "appcore/TextHelpers.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/ProgramFolderFiles.h"
#include "veyshared/ProgramObjects.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QUrl>

namespace controls {

namespace {

QPointer<QWidget> &lockedWindow()
{
    // A QPointer turns null when its window is destroyed, so a later unlock does not touch a
    // deleted window.
    static QPointer<QWidget> window;
    return window;
}

HelpOpener &helpOpener()
{
    static HelpOpener opener = [](const QString &file, std::int32_t) {
        return QFileInfo::exists(file) && QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    };
    return opener;
}

struct NamedKey {
    const char *name;
    int key;
};

constexpr NamedKey kNamedKeys[] = {
    {"TAB", Qt::Key_Tab},     {"HOME", Qt::Key_Home},     {"END", Qt::Key_End},       {"ENTER", Qt::Key_Return},
    {"ESC", Qt::Key_Escape},  {"BS", Qt::Key_Backspace},  {"BACKSPACE", Qt::Key_Backspace},
    {"DEL", Qt::Key_Delete},  {"DELETE", Qt::Key_Delete}, {"LEFT", Qt::Key_Left},     {"RIGHT", Qt::Key_Right},
    {"UP", Qt::Key_Up},       {"DOWN", Qt::Key_Down},
};

void sendKey(int key, const QString &text, bool wait)
{
    // The focus is looked up anew for each key, so when an earlier key handled at once has moved
    // it, as a Tab can, the next key goes to the new widget.
    QWidget *target = QApplication::focusWidget();
    if (!target)
        return;
    auto *press = new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text);
    auto *release = new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text);
    // sendEvent leaves the events with the caller, so they are deleted here; postEvent takes them
    // over, so the other branch must not delete them.
    if (wait) {
        QApplication::sendEvent(target, press);
        QApplication::sendEvent(target, release);
        delete press;
        delete release;
    } else {
        QApplication::postEvent(target, press);
        QApplication::postEvent(target, release);
    }
}

} // namespace

void LockWindowRedraw(QWidget *window)
{
    QPointer<QWidget> &locked = lockedWindow();
    // The window locked before is released first, which keeps at most one frozen; locking the same
    // window again leaves it locked.
    if (locked)
        locked->setUpdatesEnabled(true);
    locked = window;
    if (window)
        window->setUpdatesEnabled(false);
    if (const auto &g = vey::program().g)
        g->g_lngLockedWindow = window ? 1 : 0;
}

void SendKeysTo(const QString &keys, bool wait)
{
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (keys[i] == QLatin1Char('{')) {
            const qsizetype close = keys.indexOf(QLatin1Char('}'), i + 1);
            // A name needs at least one character: "{}" and an unclosed brace fall through and are
            // typed as plain characters, while a closed name that is not in the table, such as
            // "{F5}", is skipped without a key.
            if (close > i + 1) {
                const QString name = keys.mid(i + 1, close - i - 1).toUpper();
                for (const auto &named : kNamedKeys) {
                    if (name == QLatin1String(named.name)) {
                        sendKey(named.key, named.key == Qt::Key_Tab ? QStringLiteral("\t") : QString(), wait);
                        break;
                    }
                }
                i = close;
                continue;
            }
        }
        const QChar c = keys[i];
        // Letters become key codes by their distance from A: 'c' gives Key_A + 2, which is Key_C,
        // and the text keeps the typed case.
        sendKey(c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : c.unicode(), QString(c), wait);
    }
}

void SetParamLabel(QLabel *label, bool isError, const QString &text)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, isError ? QColor(255, 0, 0) : QColor(0, 0, 255));
    label->setPalette(palette);
    label->setText(text);
    label->setVisible(true);
}

namespace {

const QString kWhereTheGuideIs =
    QStringLiteral("The program's guide is docs/user-guide.md, in the folder of its sources.");

} // namespace

QString NoHelpInstalledText(const QString &helpFile)
{
    return QStringLiteral("Sorry - no help is installed with this program: the help file '%1' was not found. ")
               .arg(QDir::toNativeSeparators(helpFile)) +
           kWhereTheGuideIs;
}

QString HelpNotOpenedText(const QString &helpFile)
{
    return QStringLiteral("Sorry - the help file '%1' could not be opened: no program on this computer opened it. ")
               .arg(QDir::toNativeSeparators(helpFile)) +
           kWhereTheGuideIs;
}

void SetHelpOpener(HelpOpener opener) { helpOpener() = std::move(opener); }

std::int32_t ShowHelpPage(QWidget *, std::int32_t page)
{
    const QString file = app::AppHelpFile();
    // The viewer opens the help file by its name, as this account: one another account put in the
    // program folder (or may write) is not handed to it.
    const QString programFolder = vey::FileAndPath::ProgramFolder() + QLatin1Char('/');
    // The slash at the end of programFolder keeps a sibling such as "app2" from counting as inside
    // "app".
    if (file.startsWith(programFolder) && !vey::ProgramFolderFileMayBeShown(file.mid(programFolder.size())))
        return 0;
    if (helpOpener()(file, page))
        return 1;
    const auto &g = vey::program().g;
    // The viewer is handed the file alone (a page number does not reach it), so when it fails the
    // file could not be opened at all: the user learns that, or that none is installed, and where
    // the guide is.
    const QString text = QFileInfo::exists(file) ? HelpNotOpenedText(file) : NoHelpInstalledText(file);
    app::AppMsgBox(text, 48, g ? g->g_strProgName : QString(), nullptr);
    return 0;
}

} // namespace controls
