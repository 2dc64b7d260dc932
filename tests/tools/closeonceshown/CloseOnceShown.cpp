// Preloaded (LD_PRELOAD) into the program by the tests that start it whole: once its main window
// shows with the event loop running, every window is closed as program code closes it and the event
// loop ends, so that the start and the close run as they run for a user and the program ends by
// itself.

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

void closeOnceShown()
{
    auto *poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->inherits("workspace::frmMain")) {
                poll->stop();
                QApplication::closeAllWindows();
                QCoreApplication::quit();
                return;
            }
        }
    });
    // Started from the event loop: the application is still being made here.
    QTimer::singleShot(0, poll, [poll] { poll->start(); });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(closeOnceShown)
