#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QProgressBar;

namespace controls {

// A small modeless progress window for a long dataset check: one caption line and one bar. The
// user cannot close it; its caller closes it (close()) when the work is done.
class frmCheckResetProg : public QDialog {
    Q_OBJECT
public:
    explicit frmCheckResetProg(QWidget *owner = nullptr);
    ~frmCheckResetProg() override;

    void SetUpProgress(bool blnShowItem, const QString &strItemCaption, bool blnShowOverall,
                       const QString &strOverallCaption);
    void InitialiseItemProgress(long lngItemMax);
    void InitialiseOverallProgress(long lngOverallMax);
    void UpdateProgress(long lngItemIncrement, long lngOverallIncrement);

    QLabel *lblAction = nullptr;
    QProgressBar *prgInvoices = nullptr;

    // Escape and other requests to dismiss the window do nothing: only its caller closes it.
    void reject() override {}

protected:
    void closeEvent(QCloseEvent *event) override;
};

} // namespace controls
