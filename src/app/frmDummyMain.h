#pragma once

#include "app/StartUp.h"

#include <QWidget>

class QLabel;

namespace app {

// The start-up window. It stays hidden unless a split load shows it, with its saved placement,
// while the main window is being opened; it closes itself once the main window is up.
class frmDummyMain : public QWidget {
    Q_OBJECT
public:
    explicit frmDummyMain(StartUpHooks hooks, QWidget *parent = nullptr);

    // The start-up sequence.
    void Form_Load();
    // Opens the main window and closes the start-up window.
    void ShowMainForm();
    // Hook for re-running a spooled job; does nothing here.
    bool ReRunSpool(bool run, QWidget *owner);

    QLabel *lblInfo() const { return m_lblInfo; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void logStart();
    void applySavedPlacement();
    void queueMainForm();

    StartUpHooks m_hooks;
    QLabel *m_lblInfo;
    bool m_skipUpdate = false;
    bool m_mainFormQueued = false;
};

} // namespace app
