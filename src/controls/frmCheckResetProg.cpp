/*
 * Shows how far a long job has got, with one caption and one bar. The caller sets the caption,
 * gives the bar its maximum, then adds increments as work is done, and closes the window at the
 * end. Each of these progress calls runs the event loop briefly, because the work holds the same
 * thread and the window would otherwise not repaint.
 */
#include "controls/frmCheckResetProg.h"

#include "controls/ControlLinks.h"
#include "controls/ControlSupport.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>

namespace controls {

frmCheckResetProg::frmCheckResetProg(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmCheckResetProg"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint);
    setFixedSize(toPixels(5355), toPixels(1725));
    setCursor(Qt::WaitCursor);
    auto *fraProcessing = new QGroupBox(this);
    fraProcessing->setObjectName(QStringLiteral("fraProcessing"));
    placeTw(fraProcessing, 30, 0, 5265, 1665);
    auto *aniPie = new QLabel(fraProcessing);
    aniPie->setObjectName(QStringLiteral("aniPie"));
    placeTw(aniPie, 180, 360, 1125, 975);
    auto *frame1 = new QGroupBox(QStringLiteral("Progress"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    placeTw(frame1, 1500, 180, 3675, 1335);
    lblAction = new QLabel(QStringLiteral("Current File"), frame1);
    lblAction->setObjectName(QStringLiteral("lblAction"));
    placeTw(lblAction, 150, 270, 2985, 435);
    setForeColour(lblAction, kColBlue);
    auto *lblOverall = new QLabel(QStringLiteral("Overall Progress"), frame1);
    lblOverall->setObjectName(QStringLiteral("lblOverall"));
    placeTw(lblOverall, 150, 720, 3015, 195);
    auto *lblSubAction = new QLabel(QStringLiteral("Current File"), frame1);
    lblSubAction->setObjectName(QStringLiteral("lblSubAction"));
    placeTw(lblSubAction, 156, 504, 3348, 216);
    lblSubAction->hide();
    prgInvoices = new QProgressBar(frame1);
    prgInvoices->setObjectName(QStringLiteral("prgInvoices"));
    placeTw(prgInvoices, 150, 990, 3435, 255);
    // Frame1 is a child of the dialog, not of this group box, so disabling the box does not grey
    // the caption and the bar.
    fraProcessing->setEnabled(false);
    setWindowTitle(links::setTitle(QStringLiteral("DataSet Check & Reset")));
}

frmCheckResetProg::~frmCheckResetProg() { links::writeLogFile(4, QStringLiteral("frmCheckResetProg Terminate")); }

void frmCheckResetProg::SetUpProgress(bool blnShowItem, const QString &, bool, const QString &strOverallCaption)
{
    // A separate item display is not offered: the request gets a message, and the set-up then goes
    // on with the overall caption.
    if (blnShowItem)
        links::appMsgBox(QStringLiteral("Sorry - I can't handle this!"), 0, QString());
    lblAction->setText(strOverallCaption.isEmpty() ? QStringLiteral("Overall Progress") : strOverallCaption);
    QCoreApplication::processEvents();
}

// Items and overall progress share the one bar, so whichever is initialised last sets its range
// and puts it back to 0.
void frmCheckResetProg::InitialiseItemProgress(long lngItemMax) { InitialiseOverallProgress(lngItemMax); }

void frmCheckResetProg::InitialiseOverallProgress(long lngOverallMax)
{
    prgInvoices->setMaximum(static_cast<int>(lngOverallMax));
    prgInvoices->setMinimum(0);
    // A QProgressBar that was never given a value stands at -1, so without this the first
    // increment would count from there. A maximum of 0 makes Qt show a busy bar instead of a
    // position.
    prgInvoices->setValue(0);
    QCoreApplication::processEvents();
}

void frmCheckResetProg::UpdateProgress(long, long lngOverallIncrement)
{
    // The bar stays within its range either way: a position past either end stops at that end.
    const long position = prgInvoices->value() + lngOverallIncrement;
    // QProgressBar ignores a value outside its range, so without the clamp a step of 10 from 95 of
    // 100 would leave the bar at 95 instead of filling it.
    prgInvoices->setValue(static_cast<int>(std::clamp<long>(position, prgInvoices->minimum(), prgInvoices->maximum())));
    QCoreApplication::processEvents();
}

// A spontaneous close comes from the window system and is refused; the caller's close() is let
// through. QDialog's own handler would call the empty reject(), find the window still visible and
// refuse the caller too.
void frmCheckResetProg::closeEvent(QCloseEvent *event)
{
    if (event->spontaneous()) {
        event->ignore(); // the user cannot close it
        return;
    }
    // Not the dialog's own close handling, which goes through reject().
    QWidget::closeEvent(event);
}

} // namespace controls
