#pragma once

#include <QString>
#include <cstdint>
#include <functional>

class QLabel;
class QWidget;

namespace controls {

// Stops (or, with null, restarts) the redrawing of one window; one window at a time, as the
// platform allowed. The locked state is kept in g.g_lngLockedWindow (non-zero while locked).
void LockWindowRedraw(QWidget *window);

// Sends keys to the focused widget: plain characters and the names in braces the input controls
// use ("{TAB}", "{HOME}", "{END}", "{ENTER}", "{ESC}", "{BS}", "{DEL}", "{LEFT}", "{RIGHT}",
// "{UP}", "{DOWN}"). With wait True the keys are handled before it returns.
void SendKeysTo(const QString &keys, bool wait);

// Red text for an error, blue otherwise; sets the text and shows the label.
void SetParamLabel(QLabel *label, bool isError, const QString &text);

// Opens a page of the help file (app::AppHelpFile) through the desktop's viewer; returns 0 and
// says so when it cannot. The opener is replaceable for tests (it gets the file and the page;
// True when it opened).
std::int32_t ShowHelpPage(QWidget *owner, std::int32_t page);
// What the user is told when the help file is not there: that none is installed, and where the
// guide to the program is.
QString NoHelpInstalledText(const QString &helpFile);
// What the user is told when the help file is there but nothing on the computer opened it.
QString HelpNotOpenedText(const QString &helpFile);
using HelpOpener = std::function<bool(const QString &helpFile, std::int32_t page)>;
void SetHelpOpener(HelpOpener opener);

} // namespace controls
