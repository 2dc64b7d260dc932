#pragma once

#include "vb/Variant.h"

#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;

namespace controls {

class DTPicker;
class VeyCommand;
class VeyDTPicker;
class VeyTextBox;
class veyCheckBox;
class veyCombo;

// The answers of the parameter dialog: program-wide, written only by the dialog, read by its
// callers once the modal call returns. An Empty g_vntParamOne means the user abandoned it.
extern vb::Variant g_vntParamOne;
extern vb::Variant g_vntParamTwo;
extern vb::Variant g_vntParamThree;
extern vb::Variant g_vntParamFour;

// The arguments of frmGetParamsSetUpParams, with their defaults. A variant left as std::nullopt
// counts as missing.
struct GetParamsSetUp {
    QString strFormCaption;
    QString strParamOneIn;
    QString strParamOneDefaultIn;
    QString strParamOneFormatIn;
    std::optional<vb::Variant> vntParamOneMinIn;
    std::optional<vb::Variant> vntParamOneMaxIn;
    std::int32_t lngCommit0Proceed1 = 1;
    std::optional<vb::Variant> vntParamTwoIn;
    QString strParamTwoDefaultIn;
    QString strParamTwoFormatIn;
    std::optional<vb::Variant> vntParamTwoMinIn;
    std::optional<vb::Variant> vntParamTwoMaxIn;
    bool blnAllowBlankParamOne = false;
    QString strParamOneBoxTypeIn;
    bool blnFocusToCtrlTwoIn = false;
    QString strModeIn;
    bool blnDAOParamOne = false;
    bool blnParamOneHasExtraFirstItem = false;
    bool blnAllowBlankParamTwo = false;
    bool blnCollectExtraText = false;
    bool blnDAOParamTwo = false;
    bool blnParamTwoHasExtraFirstItem = false;
    QString strParamOneCodeField = QStringLiteral("Code");
    QString strParamOneDescField = QStringLiteral("FullDescription");
    QString strParamTwoCodeField = QStringLiteral("Code");
    QString strParamTwoDescField = QStringLiteral("FullDescription");
    QString strParamThreeIn;
    std::int32_t lngHelpContextIDIn = 0;
    std::int32_t lngLblAutoSizeMax = 1515;
    QString strParamThreeBoxTypeIn = QStringLiteral("K");
    QString strParamThreeFormatIn;
    QString strParamThreeDefaultIn;
    std::optional<vb::Variant> vntParamThreeMinIn;
    std::optional<vb::Variant> vntParamThreeMaxIn;
    QString strParamOneTextFmt;
    QString strParamTwoTextFmt;
    QString strParamThreeTextFmt;
    QString strParamFourTextFmt;
    bool blnFocusToCtrlThreeIn = false;
    bool blnDAOParamThree = false;
    bool blnParamThreeHasExtraFirstItem = false;
    QString strParamThreeCodeField;
    QString strParamThreeDescField;
};

// The generic modal dialog that asks for up to three parameters (and optionally a free text).
// Use: construct it (a fresh form every time), call frmGetParamsSetUpParams, optionally bind a
// list to a public combo wrapper, exec() it, then read the results. The dialog closes itself.
class frmGetParams : public QDialog {
    Q_OBJECT
public:
    explicit frmGetParams(QWidget *owner = nullptr);
    ~frmGetParams() override;

    void frmGetParamsSetUpParams(const GetParamsSetUp &args);

    // Sets the dialog up, shows it modally over the owner and returns g_vntParamOne.
    static vb::Variant Ask(const GetParamsSetUp &args, QWidget *owner);

    void setMaxDateOverrideOne(bool value) { m_blnMaxDateOverrideOne = value; }
    void ShowCollatingFrame(const QString &text);
    void HideCollatingFrame();

    // Public members callers use.
    veyCombo *veyGPcboParamOne = nullptr;
    veyCombo *veyGPcboParamTwo = nullptr;
    veyCombo *veyGPcboParamThree = nullptr;
    VeyDTPicker *veydtpParamTwo = nullptr;
    VeyDTPicker *veydtpParamThree = nullptr;
    vb::Variant vntParamOneMin;
    vb::Variant vntParamOneMax;
    QString m_strExtraInfo;
    bool ParamThreeIsDefault = false;

    std::int32_t helpContextId() const { return m_helpContextId; }
    QString mode() const { return m_strMode; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    void reject() override;

private:
    void createControls();
    void bindWrappers();
    void layOutParamOne(const GetParamsSetUp &a);
    void layOutParamTwo(const GetParamsSetUp &a);
    void layOutParamThree(const GetParamsSetUp &a);
    void applyCaptionTable(const GetParamsSetUp &a);
    void layOutModePage(const GetParamsSetUp &a);
    void setDateRule(DTPicker *picker, const QString &defaultText);
    void labelWidthRule(QLabel *label, const QString &text, int wrappedTop, int maxWidth);
    void setRichText(const QString &rtf);
    void turnToPage(const QString &page);

    void cmdCommit_Click();
    void cmdAbandon_Click();
    void cmdOther_Click();
    void Form_Activate();
    void unload();
    bool rangeStep();
    vb::Variant codeOfCurrentRow(veyCombo *wrapper, bool dao, const QString &codeField) const;
    bool extraChosen(veyCombo *wrapper, bool hasExtra) const;
    void clearResults();

    // Per-box checks before the focus leaves.
    bool txtParamOne_Validate();
    bool txtParamTwo_Validate();
    bool txtParamThree_Validate();
    bool cboParamOne_Validate();
    bool cboParamTwo_Validate();
    bool cboParamThree_Validate();
    void cboParamOne_Change();
    bool mobileKeyFilter(QObject *box, int &charCode);
    void reportLimit(QLabel *label, QLineEdit *box, const QString &what, const vb::Variant &limit);
    void plainRefusal();

public:
    // Controls, named as on the form.
    QLabel *lblParamOne, *lblParamTwo, *lblParamThree;
    QLineEdit *txtParamOne, *txtParamTwo, *txtParamThree;
    QComboBox *cboParamOne, *cboParamTwo, *cboParamThree;
    DTPicker *dtpParamOne, *dtpParamTwo, *dtpParamThree;
    QCheckBox *chkParamOne, *chkParamTwo, *chkParamThree;
    QRadioButton *rbParamOne, *rbParamTwo, *rbParamThree;
    QLabel *lblInvalidParamOne, *lblInvalidParamTwo, *lblInvalidParamThree;
    QPushButton *cmdCommit, *cmdAbandon, *cmdHelp, *cmdOther;
    QPlainTextEdit *txtTextBox1;
    QGroupBox *fraReason;
    QTextEdit *rtfReason;
    QGroupBox *fraProcessing;
    QLabel *aniPie, *lblAction;
    QLineEdit *txtActionAmount;
    QLabel *lblAmount;

private:
    VeyTextBox *m_txtParamOne = nullptr, *m_txtParamTwo = nullptr, *m_txtParamThree = nullptr,
               *m_txtTextBox1 = nullptr;
    VeyDTPicker *m_dtpParamOne = nullptr;
    veyCheckBox *m_chkParamOne = nullptr, *m_chkParamTwo = nullptr, *m_chkParamThree = nullptr;
    VeyCommand *m_cmdHelp = nullptr, *m_cmdAbandon = nullptr, *m_cmdCommit = nullptr, *m_cmdOther = nullptr;

    bool m_blnAllowBlankParamOne = false, m_blnAllowBlankParamTwo = false;
    bool m_blnMaxDateOverrideOne = false;
    bool m_blnDAOParamOne = false, m_blnDAOParamTwo = false, m_blnDAOParamThree = false;
    bool m_blnParamOneHasExtraFirstItem = false, m_blnParamTwoHasExtraFirstItem = false,
         m_blnParamThreeHasExtraFirstItem = false;
    QPointer<QWidget> m_ctlFirstFocus;
    QString m_strMode;
    QString m_strParamOneCodeField, m_strParamOneDescField, m_strParamTwoCodeField, m_strParamTwoDescField,
        m_strParamThreeCodeField, m_strParamThreeDescField;
    // A range starts empty (no limit); a maximum is missing (nullopt) only when set-up was given a
    // minimum without one.
    std::optional<vb::Variant> m_vntParamTwoMin{vb::Variant()}, m_vntParamTwoMax{vb::Variant()},
        m_vntParamThreeMin{vb::Variant()}, m_vntParamThreeMax{vb::Variant()};
    QString m_strParamOneTextFmt, m_strParamTwoTextFmt, m_strParamThreeTextFmt;
    bool m_blnValidateOneOnActivate = false;
    QString m_strParamTwoLabel;
    std::int32_t m_helpContextId = 0;
    bool m_closing = false;
};

} // namespace controls
