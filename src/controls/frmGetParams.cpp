/*
 * Asks the user for up to three values in one dialog whose controls are chosen at run time, and
 * leaves the answers in the g_vntParam globals. Every possible control is created once and bound
 * to its wrapper; the set-up then shows the ones the request names, and cmdCommit_Click reads back
 * whichever are visible. Visibility is therefore the shared state between layout and results. A
 * mode string adds special pages, checks and answers, and some pages are swapped inside the open
 * dialog by running the set-up again. Per-box validators run before the focus leaves a box, and
 * the combo validators also put the recordsets on the row whose code is returned.
 */
#include "controls/frmGetParams.h"

#include "controls/ControlLinks.h"
#include "controls/ControlSupport.h"
#include "controls/DTPicker.h"
#include "controls/FocusValidation.h"
#include "controls/NumberText.h"
#include "controls/ParamsAlign.h"
#include "controls/RichTextPieces.h"
#include "controls/VeyCommand.h"
#include "controls/VeyDTPicker.h"
#include "controls/VeyTextBox.h"
#include "controls/WindowHelpers.h"
#include "controls/veyCheckBox.h"
#include "controls/veyCombo.h"
#include "appcore/TextHelpers.h"
#include "dao/Recordset.h"
#include "veyshared/Clock.h"
#include "veyshared/DAO_ADO_Functions.h"
#include "veyshared/ProgramObjects.h"
#include "vb/Conversions.h"
#include "vb/DateFunctions.h"
#include "vb/Format.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTimer>

#include <cmath>

namespace controls {

// The results outlive the dialog. What they hold depends on the control that was shown: trimmed
// text, a picker's value, a check box or option number, a row's code or Null; Empty is what an
// abandoned dialog leaves in the first.
vb::Variant g_vntParamOne;
vb::Variant g_vntParamTwo;
vb::Variant g_vntParamThree;
// Filled when parameter three shows a check box and a text box together: the tick goes to
// g_vntParamThree and the text comes here.
vb::Variant g_vntParamFour;

namespace {

// Which range texts the dialog accepts is the shared library's rule.
bool isRangeText(const QString &text)
{
    // The call is made for its verdict alone; the query text it takes by reference is thrown away.
    QString unusedQuery;
    return vey::program().DAOFuncs->AddRangeToQueryNew(true, text, unusedQuery, QString());
}

// Answer codes, used both to read a message box's reply and as results handed to the caller in
// place of a typed value.
constexpr long kAnsYes = 6;
constexpr long kAnsNo = 7;

// Asks whether the control would show with its window, so it depends on hide() and show() of the
// control and its parents, and works before the dialog itself is on screen.
bool visibleOnForm(const QWidget *w) { return w->isVisibleTo(w->window()); }

// A limit counts when it differs from Empty: 0 and "" compare equal to Empty and so are no limit.
bool isLimit(const vb::Variant &v)
{
    if (v.isEmpty() || v.isNull())
        return false;
    // The type matters here: the number 0 is no limit, but the text "0" is one, because a string
    // counts as soon as it is not empty.
    if (v.isString())
        return !v.stringValue().isEmpty();
    return v.toDouble() != 0.0;
}

QString limitText(const vb::Variant &v) { return v.isEmpty() ? QString() : v.toString(); }

// A maximum length of 0 means no limit for a text box, as it does for the combo boxes.
void setMaxLength(QLineEdit *box, const vb::Variant &maximum)
{
    // 32767 is QLineEdit's own default, so a maximum of 0 or less puts the box back to its
    // unrestricted state.
    const int length = vb::CInt(maximum);
    box->setMaxLength(length > 0 ? length : 32767);
}

// The maker's wording on the on-line backup pages.
const QString kServiceName = QStringLiteral("Veyro Online Backup");
const QString kTradingName = QStringLiteral("Veyro");
const QString kTown = QStringLiteral("Veyro House");
const QString kCompanyName = QStringLiteral("Veyro Ltd");

} // namespace

frmGetParams::frmGetParams(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmGetParams"));
    setWindowTitle(QStringLiteral("Get Parameters"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(toPixels(4440), toPixels(2265));
    setModal(true);
    // The order counts: the wrappers need existing controls to bind to, and the application-wide
    // filter must not see a key before the members it reads are set.
    createControls();
    bindWrappers();
    qApp->installEventFilter(this); // the form sees keys before its controls
}

frmGetParams::~frmGetParams()
{
    // Taken off before anything is torn down, so that no key passes through the filter while the
    // dialog's parts are being destroyed.
    qApp->removeEventFilter(this);
    links::writeLogFile(4, QStringLiteral("frmGetParams Terminated"));
}

void frmGetParams::createControls()
{
    // The helpers below fix the starting state that the layout methods build on: text boxes and
    // labels start shown, while combos, pickers, check boxes and the *INVALID* labels start
    // hidden. A plain text parameter therefore needs no show() of its own.
    auto label = [this](const char *name, const QString &caption, int l, int t, int w, int h) {
        auto *lbl = new QLabel(caption, this);
        lbl->setObjectName(QLatin1String(name));
        placeTw(lbl, l, t, w, h);
        return lbl;
    };
    auto text = [this](const char *name, int t) {
        auto *box = new QLineEdit(this);
        box->setObjectName(QLatin1String(name));
        placeTw(box, 1680, t, 1545, 315);
        return box;
    };
    auto combo = [this](const char *name, int t) {
        auto *box = new QComboBox(this);
        box->setObjectName(QLatin1String(name));
        box->setEditable(true);
        placeTw(box, 1680, t, 1545, 315);
        box->hide();
        return box;
    };
    auto picker = [this](const char *name, int t) {
        auto *box = new DTPicker(this);
        box->setObjectName(QLatin1String(name));
        placeTw(box, 1680, t, 1335, 315);
        box->setDate(QDate::currentDate());
        box->hide();
        return box;
    };
    auto check = [this](const char *name, const QString &caption, int t) {
        auto *box = new QCheckBox(caption, this);
        box->setObjectName(QLatin1String(name));
        box->setLayoutDirection(Qt::RightToLeft); // caption left of the square
        placeTw(box, 100, t, 1770, 195);
        box->hide();
        return box;
    };
    auto option = [this](const char *name, int t, int h) {
        auto *rb = new QRadioButton(this);
        rb->setObjectName(QLatin1String(name));
        placeTw(rb, 375, t, 3975, h);
        return rb;
    };
    auto invalid = [&](const char *name, int t) {
        QLabel *lbl = label(name, QStringLiteral("*INVALID*"), 3270, t, 1125, 195);
        setForeColour(lbl, kColRed);
        lbl->hide();
        return lbl;
    };
    auto button = [this](const char *name, const QString &caption, int l, int t) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // QDialog would otherwise pick one of the buttons as the default that Enter presses.
        b->setAutoDefault(false);
        placeTw(b, l, t, 1275, 315);
        return b;
    };

    lblParamOne = label("lblParamOne", QStringLiteral("Parameter One"), 120, 210, 1065, 195);
    lblParamTwo = label("lblParamTwo", QStringLiteral("Parameter Two"), 120, 600, 1080, 195);
    lblParamThree = label("lblParamThree", QStringLiteral("Parameter Three"), 120, 990, 1185, 195);
    txtParamOne = text("txtParamOne", 150);
    cboParamOne = combo("cboParamOne", 150);
    dtpParamOne = picker("dtpParamOne", 150);
    chkParamOne = check("chkParamOne", QStringLiteral("Parameter One"), 210);
    txtParamTwo = text("txtParamTwo", 540);
    cboParamTwo = combo("cboParamTwo", 540);
    dtpParamTwo = picker("dtpParamTwo", 540);
    chkParamTwo = check("chkParamTwo", QStringLiteral("Parameter Two"), 600);
    txtParamThree = text("txtParamThree", 930);
    cboParamThree = combo("cboParamThree", 930);
    dtpParamThree = picker("dtpParamThree", 930);
    chkParamThree = check("chkParamThree", QStringLiteral("Parameter Three"), 990);
    rbParamOne = option("rbParamOne", 630, 420);
    rbParamTwo = option("rbParamTwo", 960, 360);
    rbParamThree = option("rbParamThree", 1290, 345);
    lblInvalidParamOne = invalid("lblInvalidParamOne", 210);
    lblInvalidParamTwo = invalid("lblInvalidParamTwo", 600);
    lblInvalidParamThree = invalid("lblInvalidParamThree", 1000);

    txtTextBox1 = new QPlainTextEdit(QStringLiteral("Text1"), this);
    txtTextBox1->setObjectName(QStringLiteral("txtTextBox1"));
    txtTextBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    placeTw(txtTextBox1, 120, 1050, 4200, 675);
    txtTextBox1->hide();

    fraReason = new QGroupBox(this);
    fraReason->setObjectName(QStringLiteral("fraReason"));
    placeTw(fraReason, 105, 1350, 4305, 1185);
    rtfReason = new QTextEdit(fraReason);
    rtfReason->setObjectName(QStringLiteral("rtfReason"));
    rtfReason->setReadOnly(true);
    placeTw(rtfReason, 90, 180, 4095, 885);
    fraReason->hide();

    fraProcessing = new QGroupBox(this);
    fraProcessing->setObjectName(QStringLiteral("fraProcessing"));
    // The frame waits far to the left of the dialog; ShowCollatingFrame brings it into view.
    placeTw(fraProcessing, -20000, 30, 4305, 1605);
    fraProcessing->setEnabled(false);
    aniPie = new QLabel(fraProcessing);
    aniPie->setObjectName(QStringLiteral("aniPie"));
    lblAction = new QLabel(QStringLiteral("Collating Report Data for Trial Balance"), fraProcessing);
    lblAction->setObjectName(QStringLiteral("lblAction"));
    lblAction->setAlignment(Qt::AlignCenter);
    QFont bold = lblAction->font();
    bold.setBold(true);
    lblAction->setFont(bold);
    placeTw(lblAction, 120, 1200, 4065, 300);
    fraProcessing->hide();

    txtActionAmount = text("txtActionAmount", 2280);
    placeTw(txtActionAmount, 1380, 2280, 1155, 315);
    txtActionAmount->hide();
    lblAmount = label("lblAmount", QStringLiteral("Amount"), 120, 2340, 1245, 195);
    lblAmount->hide();

    cmdCommit = button("cmdCommit", QStringLiteral("&Proceed"), 180, 1830);
    cmdAbandon = button("cmdAbandon", QStringLiteral("&Abandon"), 1583, 1830);
    cmdHelp = button("cmdHelp", QStringLiteral("F1  Help"), 3008, 1830);
    cmdOther = button("cmdOther", QStringLiteral("Other"), 2232, 2088);
    cmdOther->hide();

    // These buttons may take the focus while a box holds a refused value. Otherwise the user could
    // not abandon, or ask for help, without first correcting the entry.
    for (QWidget *w : {static_cast<QWidget *>(cmdAbandon), static_cast<QWidget *>(cmdOther),
                       static_cast<QWidget *>(cmdHelp)})
        validation::setCausesValidation(w, false);

    connect(cmdCommit, &QPushButton::clicked, this, &frmGetParams::cmdCommit_Click);
    connect(cmdAbandon, &QPushButton::clicked, this, &frmGetParams::cmdAbandon_Click);
    connect(cmdOther, &QPushButton::clicked, this, &frmGetParams::cmdOther_Click);
    // Exclusion works among buttons with the same parent. All three are children of the dialog, so
    // choosing one clears the others.
    for (QRadioButton *rb : {rbParamOne, rbParamTwo, rbParamThree})
        rb->setAutoExclusive(true);

    validation::addHandler(txtParamOne, [this] { return txtParamOne_Validate(); });
    validation::addHandler(txtParamTwo, [this] { return txtParamTwo_Validate(); });
    validation::addHandler(txtParamThree, [this] { return txtParamThree_Validate(); });
    validation::addHandler(cboParamOne, [this] { return cboParamOne_Validate(); });
    validation::addHandler(cboParamTwo, [this] { return cboParamTwo_Validate(); });
    validation::addHandler(cboParamThree, [this] { return cboParamThree_Validate(); });
    // An error label speaks about the old text, so the first edit takes it away.
    connect(txtParamOne, &QLineEdit::textChanged, lblInvalidParamOne, &QWidget::hide);
    connect(txtParamTwo, &QLineEdit::textChanged, lblInvalidParamTwo, &QWidget::hide);
    connect(txtParamThree, &QLineEdit::textChanged, lblInvalidParamThree, &QWidget::hide);
    connect(cboParamOne, &QComboBox::editTextChanged, this, &frmGetParams::cboParamOne_Change);
    // The signal is clicked, not toggled, so a value put in with setChecked does not run this. In
    // BRDSEASON the tick decides whether the other two dates count: unticked, both pickers are
    // disabled and their contents hidden.
    connect(chkParamOne, &QCheckBox::clicked, this, [this] {
        if (m_strMode != QLatin1String("BRDSEASON"))
            return;
        const bool on = veyCheckBox::value(chkParamOne) != 0;
        for (VeyDTPicker *p : {veydtpParamTwo, veydtpParamThree}) {
            p->setEnabled(on);
            p->setHideContents(!on);
        }
    });
}

void frmGetParams::bindWrappers()
{
    // Each wrapper gets the dialog as its parent and is deleted with it. Binding happens once; a
    // later set-up changes the wrappers' settings but not their clients.
    m_txtParamOne = new VeyTextBox(this);
    m_txtParamOne->setClient(txtParamOne);
    m_txtParamTwo = new VeyTextBox(this);
    m_txtParamTwo->setClient(txtParamTwo);
    m_txtParamThree = new VeyTextBox(this);
    m_txtParamThree->setClient(txtParamThree);
    veyGPcboParamOne = new veyCombo(this);
    veyGPcboParamOne->setClient(cboParamOne);
    veyGPcboParamTwo = new veyCombo(this);
    veyGPcboParamTwo->setClient(cboParamTwo);
    veyGPcboParamThree = new veyCombo(this);
    veyGPcboParamThree->setClient(cboParamThree);
    m_dtpParamOne = new VeyDTPicker(this);
    m_dtpParamOne->setClient(dtpParamOne);
    veydtpParamTwo = new VeyDTPicker(this);
    veydtpParamTwo->setClient(dtpParamTwo);
    veydtpParamThree = new VeyDTPicker(this);
    veydtpParamThree->setClient(dtpParamThree);
    m_chkParamOne = new veyCheckBox(this);
    m_chkParamOne->setClient(chkParamOne);
    m_chkParamTwo = new veyCheckBox(this);
    m_chkParamTwo->setClient(chkParamTwo);
    m_chkParamThree = new veyCheckBox(this);
    m_chkParamThree->setClient(chkParamThree);
    m_txtTextBox1 = new VeyTextBox(this);
    m_txtTextBox1->setClient(txtTextBox1);
    m_txtTextBox1->setNoReturnTab(true);
    m_cmdHelp = new VeyCommand(this);
    m_cmdHelp->setClient(cmdHelp);
    m_cmdHelp->setUse(QStringLiteral("HELP"));
    m_cmdAbandon = new VeyCommand(this);
    m_cmdAbandon->setClient(cmdAbandon);
    m_cmdCommit = new VeyCommand(this);
    m_cmdCommit->setClient(cmdCommit);
    m_cmdOther = new VeyCommand(this);
    m_cmdOther->setClient(cmdOther);
    setTwTop(fraReason, 510);
}

// Runs the dialog to its end and gives back the first result; the others are read from the
// globals. The code exec() returns is not used, because Abandon also ends with Accepted: an
// abandoned dialog is known by its results.
vb::Variant frmGetParams::Ask(const GetParamsSetUp &args, QWidget *owner)
{
    frmGetParams dialog(owner);
    dialog.frmGetParamsSetUpParams(args);
    dialog.exec();
    return g_vntParamOne;
}

// ---------------------------------------------------------------------------------------------
// Set-up

void frmGetParams::frmGetParamsSetUpParams(const GetParamsSetUp &a)
{
    // This runs for a new dialog and again for each page turned, so what an earlier page showed is
    // hidden here before the layout methods show what the new one needs.
    chkParamOne->hide();
    setTwWidth(cmdOther, twWidth(cmdCommit));
    setWindowTitle(a.strFormCaption);
    m_strMode = a.strModeIn;
    if (a.vntParamTwoIn)
        m_strParamTwoLabel = a.vntParamTwoIn->toString();
    // The check has to wait for Form_Activate, since the caller may fill the list after this
    // set-up and before the dialog is shown.
    if (m_strMode == QLatin1String("HDSUM"))
        m_blnValidateOneOnActivate = true;

    // Must come after the mode and title are set, because for the backup pages it replaces both.
    applyCaptionTable(a);

    // Hidden before the layout methods run, which show again those options that have a caption.
    for (QRadioButton *rb : {rbParamOne, rbParamTwo, rbParamThree})
        rb->hide();
    // A topic the caller gives wins over the one the caption table chose.
    if (a.lngHelpContextIDIn > 0)
        m_helpContextId = a.lngHelpContextIDIn;

    lblParamOne->setWordWrap(false);
    labelWidthRule(lblParamOne, a.strParamOneIn, 150, a.lngLblAutoSizeMax);
    layOutParamOne(a);
    layOutParamTwo(a);
    layOutParamThree(a);

    if (a.lngCommit0Proceed1 == 0)
        cmdCommit->setText(QStringLiteral("&Commit"));

    if (a.blnCollectExtraText) {
        setTwHeight(txtTextBox1, 1800);
        setTwLeft(txtTextBox1, 60);
        setTwWidth(txtTextBox1, twWidth(fraReason));
        // Without a second parameter the box takes that row's place; with one it starts 200 below
        // the bottom of the second label.
        setTwTop(txtTextBox1, !a.vntParamTwoIn ? twTop(lblParamTwo) : twTop(lblParamTwo) + twHeight(lblParamTwo) + 200);
        // The caller asked for the text, so the box is shown with the dialog.
        txtTextBox1->show();
        m_ctlFirstFocus = txtTextBox1;
    }

    m_blnAllowBlankParamOne = a.blnAllowBlankParamOne;
    m_blnAllowBlankParamTwo = a.blnAllowBlankParamTwo;
    cmdOther->hide();
    // The backup pages take no typed value. With the box hidden, cmdCommit_Click also passes over
    // it and does not refuse it as blank.
    if (m_strMode.startsWith(QLatin1String("OLB"))) {
        txtParamOne->hide();
        QFont f = rtfReason->font();
        f.setPointSize(9);
        rtfReason->setFont(f);
    }
    // Last of the layout steps, as it moves and renames controls the steps above have placed.
    layOutModePage(a);
    // Done at the end because the caption table may have changed the title in between.
    setWindowTitle(links::setTitle(windowTitle()));
}

// Picks the help topic from the wording of the request. The first caption that fits ends the
// search, and it overrides the topic set for the password prompt.
void frmGetParams::applyCaptionTable(const GetParamsSetUp &a)
{
    if (a.strParamOneIn == QLatin1String("Enter SYSTEM Password"))
        m_helpContextId = 38;
    static const struct { const char *caption; int topic; } topics[] = {
        {"Hand-Held Com-Port", 1032},   {"Amend Analysis Heading", 1045}, {"Add Analysis Heading", 1046},
        {"Adjust P60 Print Margins", 348}, {"Recording Date", 100},      {"Check & Reset System", 1086},
        {"Change DS Trading A/c", 1085}, {"Delete Zarvo Dataset", 1093}, {"Attempt Dataset Recovery", 1093},
        {"Month End Stock Transfer", 0}, {"Select User Defined Report", 0},
    };
    for (const auto &t : topics)
        if (a.strFormCaption == QLatin1String(t.caption)) {
            m_helpContextId = t.topic;
            return;
        }
    // For a backup page the caption is really the page's name: it becomes the mode, and the user
    // sees "Backups" as the title. turnToPage depends on this, since it passes a caption and no
    // mode.
    for (const char *page : {"OLB", "OLBS1", "OLBS2", "OLBS3"})
        if (a.strFormCaption == QLatin1String(page)) {
            m_helpContextId = 17;
            setWindowTitle(QStringLiteral("Backups"));
            m_strMode = a.strFormCaption;
            return;
        }
}

// Measures the text on one line first, then decides. With a maximum of 1200, a text 1500 wide is
// wrapped into a label 1200 wide and 405 high at wrappedTop; one 900 wide keeps its natural size
// and its place.
void frmGetParams::labelWidthRule(QLabel *label, const QString &text, int wrappedTop, int maxWidth)
{
    label->setWordWrap(false);
    label->setText(text);
    label->adjustSize();
    label->setProperty("twWidth", QVariant());
    if (twWidth(label) > maxWidth) {
        label->setWordWrap(true);
        setTwTop(label, wrappedTop);
        setTwHeight(label, 405);
        setTwWidth(label, maxWidth);
    }
}

// Tries the default as a date, then as a day number, then falls back to the working date. A number
// loses its fraction, so 45000.75 read this way gives day 45000 without a time.
void frmGetParams::setDateRule(DTPicker *picker, const QString &defaultText)
{
    if (const auto date = vb::dateFromText(defaultText))
        picker->setValue(vb::Variant(*date));
    else if (const auto number = numtext::parse(defaultText))
        picker->setValue(vb::Variant(vb::Date{std::trunc(*number)}));
    else
        picker->setValue(vb::Variant(links::today()));
}

void frmGetParams::layOutParamOne(const GetParamsSetUp &a)
{
    // The first letter alone decides, in either case: C, D, K and R have their own controls, and
    // anything else, "Text" included, gives a text box.
    const QString letter = a.strParamOneBoxTypeIn.left(1).toUpper();
    auto showOnly = [](QWidget *shown, std::initializer_list<QWidget *> hidden) {
        for (QWidget *w : hidden)
            w->hide();
        if (shown)
            shown->show();
    };
    if (letter == QLatin1String("C")) {
        showOnly(cboParamOne, {txtParamOne, dtpParamOne, chkParamOne, rbParamOne});
        m_blnDAOParamOne = a.blnDAOParamOne;
        m_blnParamOneHasExtraFirstItem = a.blnParamOneHasExtraFirstItem;
        m_strParamOneCodeField = a.strParamOneCodeField;
        m_strParamOneDescField = a.strParamOneDescField;
        if (m_strMode == QLatin1String("ZGGD")) {
            veyGPcboParamOne->setData_Group(8);
            veyGPcboParamOne->setSTR1stAmendParam(QStringLiteral("ZG"));
        }
        cboParamOne->setEditText(a.strParamOneDefaultIn);
        // When the caller wants the second control focused, layOutParamTwo sets the target
        // instead.
        if (!a.blnFocusToCtrlTwoIn)
            m_ctlFirstFocus = cboParamOne;
    } else if (letter == QLatin1String("D")) {
        showOnly(dtpParamOne, {txtParamOne, cboParamOne, chkParamOne, rbParamOne});
        setDateRule(dtpParamOne, a.strParamOneDefaultIn);
    } else if (letter == QLatin1String("K")) {
        chkParamOne->setText(a.strParamOneIn);
        showOnly(chkParamOne, {lblParamOne, txtParamOne, cboParamOne, dtpParamOne, rbParamOne});
        // A blank default leaves the box as it was, rather than being converted to a number.
        if (!a.strParamOneDefaultIn.trimmed().isEmpty())
            veyCheckBox::setValue(chkParamOne, vb::CInt(vb::Variant(a.strParamOneDefaultIn)));
    } else if (letter == QLatin1String("R")) {
        chkParamOne->setText(a.strParamOneIn);
        showOnly(lblParamOne, {chkParamOne, txtParamOne, cboParamOne, dtpParamOne});
        rbParamOne->setText(a.strParamOneDefaultIn);
        // Here the default text serves as the option's caption, so an empty one means there is no
        // option to show.
        rbParamOne->setVisible(!a.strParamOneDefaultIn.isEmpty());
    } else {
        // The input type goes in before the starting text, so that the wrapper already has its
        // rule when setText runs.
        m_txtParamOne->setUse(a.strParamOneFormatIn);
        // For type T the maximum is a length in characters; for the other types the pair are
        // numeric limits, which txtParamOne_Validate tests.
        if (a.strParamOneFormatIn == QLatin1String("T")) {
            setMaxLength(txtParamOne, a.vntParamOneMaxIn.value_or(vb::Variant()));
        } else {
            vntParamOneMin = a.vntParamOneMinIn.value_or(vb::Variant());
            vntParamOneMax = a.vntParamOneMaxIn.value_or(vb::Variant());
        }
        m_txtParamOne->setText(a.strParamOneDefaultIn);
        m_strParamOneTextFmt = a.strParamOneTextFmt;
    }
}

void frmGetParams::layOutParamTwo(const GetParamsSetUp &a)
{
    // A missing second parameter and an empty label mean the same. With its controls hidden,
    // cmdCommit_Click leaves g_vntParamTwo alone, apart from the modes that put an answer of their
    // own in it.
    if (!a.vntParamTwoIn || a.vntParamTwoIn->toString().isEmpty()) {
        for (QWidget *w : {static_cast<QWidget *>(lblParamTwo), static_cast<QWidget *>(txtParamTwo),
                           static_cast<QWidget *>(rbParamTwo)})
            w->hide();
        // A single parameter sits a little lower, nearer the middle of the dialog.
        for (QWidget *w : {static_cast<QWidget *>(lblParamOne), static_cast<QWidget *>(txtParamOne),
                           static_cast<QWidget *>(lblInvalidParamOne)})
            setTwTop(w, twTop(w) + 90);
        setTwTop(cboParamOne, twTop(txtParamOne));
        setTwTop(dtpParamOne, twTop(txtParamOne));
        return;
    }
    const QString label = a.vntParamTwoIn->toString();
    labelWidthRule(lblParamTwo, label, 540, a.lngLblAutoSizeMax);
    // For this parameter one field does two jobs: it either names a control ("Combo",
    // "DatePicker", "CheckBox", "Radio") or is the text box's input type.
    const QString kind = a.strParamTwoFormatIn;
    if (kind == QLatin1String("Combo")) {
        for (QWidget *w : {static_cast<QWidget *>(txtParamTwo), static_cast<QWidget *>(dtpParamTwo),
                           static_cast<QWidget *>(chkParamTwo), static_cast<QWidget *>(rbParamTwo)})
            w->hide();
        cboParamTwo->show();
        m_blnDAOParamTwo = a.blnDAOParamTwo;
        m_blnParamTwoHasExtraFirstItem = a.blnParamTwoHasExtraFirstItem;
        m_strParamTwoCodeField = a.strParamTwoCodeField;
        m_strParamTwoDescField = a.strParamTwoDescField;
        cboParamTwo->setEditText(a.strParamTwoDefaultIn);
        if (a.blnFocusToCtrlTwoIn)
            m_ctlFirstFocus = cboParamTwo;
    } else if (kind == QLatin1String("DatePicker")) {
        txtParamTwo->hide();
        rbParamTwo->hide();
        dtpParamTwo->show();
        setDateRule(dtpParamTwo, a.strParamTwoDefaultIn);
    } else if (kind == QLatin1String("CheckBox")) {
        chkParamTwo->setText(label);
        for (QWidget *w : {static_cast<QWidget *>(lblParamTwo), static_cast<QWidget *>(txtParamTwo),
                           static_cast<QWidget *>(dtpParamTwo), static_cast<QWidget *>(rbParamTwo)})
            w->hide();
        chkParamTwo->show();
        // As with parameter one, a blank default does not touch the tick.
        if (!a.strParamTwoDefaultIn.trimmed().isEmpty())
            veyCheckBox::setValue(chkParamTwo, vb::CInt(vb::Variant(a.strParamTwoDefaultIn)));
    } else if (kind == QLatin1String("Radio")) {
        chkParamTwo->setText(label);
        for (QWidget *w : {static_cast<QWidget *>(chkParamTwo), static_cast<QWidget *>(txtParamTwo),
                           static_cast<QWidget *>(dtpParamTwo)})
            w->hide();
        lblParamTwo->show();
        // The default is the option's caption here, not its state; the label beside it carries the
        // parameter's name.
        rbParamTwo->setText(a.strParamTwoDefaultIn);
        rbParamTwo->setVisible(!a.strParamTwoDefaultIn.isEmpty());
    } else {
        m_txtParamTwo->setUse(kind);
        if (kind == QLatin1String("T") && a.vntParamTwoMaxIn)
            setMaxLength(txtParamTwo, *a.vntParamTwoMaxIn);
        m_txtParamTwo->setText(a.strParamTwoDefaultIn);
        // The limits are stored as a pair and only when a minimum was passed. txtParamTwo_Validate
        // looks at the maximum first and tests neither without it.
        if (m_txtParamTwo->use() != QLatin1String("Q") && a.vntParamTwoMinIn) {
            m_vntParamTwoMin = a.vntParamTwoMinIn;
            m_vntParamTwoMax = a.vntParamTwoMaxIn;
        }
        if (a.blnFocusToCtrlTwoIn)
            m_ctlFirstFocus = txtParamTwo;
        m_strParamTwoTextFmt = a.strParamTwoTextFmt;
    }
}

void frmGetParams::layOutParamThree(const GetParamsSetUp &a)
{
    // Everything of parameter three starts hidden, so a request without it, or with fewer rows,
    // leaves no stray control for cmdCommit_Click to read.
    for (QWidget *w : {static_cast<QWidget *>(chkParamThree), static_cast<QWidget *>(lblParamThree),
                       static_cast<QWidget *>(txtParamThree), static_cast<QWidget *>(cboParamThree),
                       static_cast<QWidget *>(dtpParamThree), static_cast<QWidget *>(rbParamThree)})
        w->hide();
    if (a.strParamThreeIn.isEmpty())
        return;
    // The box type is a string with one letter for each row, and the labels are parted by bars in
    // the same order. "KT" with "All|Copies" makes a check box "All" and, below it, a text box
    // labelled "Copies".
    const QStringList labels = a.strParamThreeIn.split(QLatin1Char('|'));
    // Rows stand 390 apart. With the second label at 600, the first row is at 990 and the second
    // at 1380.
    int top = twTop(lblParamTwo) + 390;
    QWidget *tabBase = cboParamTwo;
    for (int i = 0; i < a.strParamThreeBoxTypeIn.size(); ++i, top += 390) {
        const QChar letter = a.strParamThreeBoxTypeIn.at(i).toUpper();
        // QStringList::value gives an empty string past the end, so too few labels leave a row
        // without a caption instead of failing.
        const QString label = labels.value(i);
        const int row = i + 1;
        switch (letter.unicode()) {
        // The check box carries its own caption and does not use lblParamThree. That lets it share
        // the dialog with one of the other kinds, which all need that single label.
        case 'K':
            setTwTop(chkParamThree, top);
            chkParamThree->setText(label);
            chkParamThree->show();
            chkParamThree->setProperty("TabIndexFromBase", row);
            m_chkParamThree->SetLabelValues(label, twLeft(chkParamThree), twWidth(chkParamThree));
            if (a.blnFocusToCtrlThreeIn)
                m_ctlFirstFocus = chkParamThree;
            break;
        case 'T':
            setTwTop(lblParamThree, top);
            // The box is placed 60 above its label, so that its text lines up with the label's.
            setTwTop(txtParamThree, top - 60);
            lblParamThree->setText(label);
            lblParamThree->show();
            txtParamThree->show();
            txtParamThree->setProperty("TabIndexFromBase", row);
            m_txtParamThree->setText(a.strParamThreeDefaultIn);
            if (!a.strParamThreeFormatIn.isEmpty())
                m_txtParamThree->setUse(a.strParamThreeFormatIn);
            if (m_txtParamThree->use() != QLatin1String("Q") && a.vntParamThreeMinIn) {
                m_vntParamThreeMin = a.vntParamThreeMinIn;
                m_vntParamThreeMax = a.vntParamThreeMaxIn;
            }
            // The error label has to follow the box to its row, since the rows are not at a fixed
            // height.
            setTwTop(lblInvalidParamThree, top);
            m_strParamThreeTextFmt = a.strParamThreeTextFmt;
            if (a.blnFocusToCtrlThreeIn)
                m_ctlFirstFocus = txtParamThree;
            break;
        case 'C':
            setTwTop(lblParamThree, top);
            setTwTop(cboParamThree, top - 60);
            lblParamThree->setText(label);
            lblParamThree->show();
            cboParamThree->show();
            cboParamThree->setProperty("TabIndexFromBase", 1);
            cboParamThree->setEditText(a.strParamThreeDefaultIn);
            m_blnDAOParamThree = a.blnDAOParamThree;
            m_blnParamThreeHasExtraFirstItem = a.blnParamThreeHasExtraFirstItem;
            m_strParamThreeCodeField = a.strParamThreeCodeField;
            m_strParamThreeDescField = a.strParamThreeDescField;
            break;
        case 'D':
            setTwTop(lblParamThree, top);
            setTwTop(dtpParamThree, top - 60);
            lblParamThree->setText(label);
            lblParamThree->show();
            dtpParamThree->show();
            dtpParamThree->setProperty("TabIndexFromBase", 1);
            dtpParamThree->setValue(vb::Variant(vb::CDate(vb::Variant(a.strParamThreeDefaultIn))));
            break;
        case 'R':
            setTwTop(lblParamThree, top);
            lblParamThree->setText(label);
            lblParamThree->show();
            rbParamThree->setText(a.strParamThreeDefaultIn);
            rbParamThree->setVisible(!a.strParamThreeDefaultIn.isEmpty());
            break;
        default: break;
        }
    }
    // Tab order: parameter three's controls follow parameter two's list, row by row.
    QWidget *previous = tabBase;
    // The property only marks the controls placed above; its number is not compared. The order of
    // this list decides the tab order, and each control found is linked after the one before it.
    for (QWidget *w : {static_cast<QWidget *>(chkParamThree), static_cast<QWidget *>(txtParamThree),
                       static_cast<QWidget *>(cboParamThree), static_cast<QWidget *>(dtpParamThree)}) {
        if (!w->property("TabIndexFromBase").isValid())
            continue;
        setTabOrder(previous, w);
        previous = w;
    }
}

// ---------------------------------------------------------------------------------------------
// Mode pages

void frmGetParams::setRichText(const QString &rtf)
{
    // The source text is kept as a property beside the converted HTML, which is what the box
    // displays.
    rtfReason->setProperty("TextRTF", rtf);
    rtfReason->setHtml(richTextToHtml(rtf));
}

void frmGetParams::layOutModePage(const GetParamsSetUp &a)
{
    // Fits the dialog to the special modes: wording, size, buttons and first focus. A mode not
    // named below changes nothing here and keeps the ordinary layout.
    const QString &mode = m_strMode;
    const bool reminder = mode == QLatin1String("OLB"), offer = mode == QLatin1String("OLBS1"),
               price = mode == QLatin1String("OLBS2"), confirm = mode == QLatin1String("OLBS3");
    // The outer brace opened here stays open through head(), so each page's text must end with a
    // closing one. The table's first entry is empty, the default colour, which makes cf1 red and
    // cf2 blue.
    const QString colourTable = QStringLiteral("{{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}");
    auto head = [&](bool leftAligned) {
        return colourTable + QStringLiteral("\\par\\qc\\cf2 ") + QStringLiteral("\\fs20 ") + QStringLiteral("\\b Weekly ") +
               kServiceName + QStringLiteral(" \\b0 ") + (leftAligned ? QStringLiteral("\\par\\ql\\cf0 ") : QStringLiteral("\\par\\cf0 ")) +
               QStringLiteral("\\fs18 ") + QStringLiteral("\\par ");
    };
    const QString par = QStringLiteral("\\par ");
    // Reads the dialog's height, so it must follow resizeDialog. A negative left or width leaves
    // that measure as it is.
    auto frameInDialog = [&](int top, int left, int width) {
        fraReason->show();
        setTwTop(fraReason, top);
        if (left >= 0)
            setTwLeft(fraReason, left);
        if (width >= 0)
            setTwWidth(fraReason, width);
        // The button row stands below the frame, inside the dialog.
        const int buttonTop = twHeight(this) - twHeight(cmdCommit) - 300;
        // The frame fills the space down to 200 above the buttons. In a dialog 4500 high with
        // buttons of 315, the row is at 3885, and a frame from 90 gets a height of 3595. The text
        // box inside keeps an equal margin on opposite sides.
        setTwHeight(fraReason, buttonTop - top - 200);
        placeTw(rtfReason, 150, 180, twWidth(fraReason) - 2 * 150, twHeight(fraReason) - 2 * 180);
        for (QPushButton *b : {cmdCommit, cmdAbandon, cmdHelp, cmdOther})
            setTwTop(b, buttonTop);
    };
    // Places two buttons of 1500 on either side of the frame's middle, 400 apart. For a frame at
    // 105 and 4305 wide the middle is 2257.5, so they start at 558 and 2458.
    auto aroundCentre = [&](const QString &commit, const QString &abandon) {
        cmdCommit->setText(commit);
        cmdAbandon->setText(abandon);
        setTwWidth(cmdCommit, 1500);
        setTwWidth(cmdAbandon, 1500);
        const double c = twLeft(fraReason) + twWidth(fraReason) / 2.0;
        setTwLeft(cmdCommit, static_cast<int>(std::lround(c - twWidth(cmdCommit) - 200)));
        setTwLeft(cmdAbandon, static_cast<int>(std::lround(c + 200)));
    };
    auto resizeDialog = [&](int width, int height) {
        setFixedSize(toPixels(width), toPixels(height));
        setProperty("twWidth", width);
        setProperty("twHeight", height);
    };

    if (reminder) {
        // The caller passes the day of the last backup as the first default; text that is not a
        // date is replaced by the working date.
        const vb::Date last = vb::dateFromText(a.strParamOneDefaultIn).value_or(links::today());
        // Days until the real calendar date, not the working date the user may have set.
        const QDate now = vey::clock().today();
        // Both sides are day numbers counted from 30 December 1899, and floor drops the time of
        // day. A backup at 45000.6 seen on day 45007 gives 7 days.
        const long days = static_cast<long>(QDate(1899, 12, 30).daysTo(now) - std::floor(last.serial));
        setRichText(head(false) + QStringLiteral("You have not done an On-Line Backup to ") + par +
                    QStringLiteral("Veyro since ") + vb::Format(vb::Variant(last), QStringLiteral("dd/mm/yy")) +
                    QStringLiteral(" (") + QString::number(days) + QStringLiteral(" days ago)") + par + par + par +
                    QStringLiteral("Please read our Customer Declaration and tick the box to agree to its ") +
                    QStringLiteral("terms before sending your data to ") + kCompanyName + QStringLiteral("}"));
        resizeDialog(twWidth(this), 4500);
        frameInDialog(90, -1, -1);
        cmdHelp->hide();
        aroundCentre(QStringLiteral("&Backup NOW"), QStringLiteral("B&ackup Later"));
        cmdOther->setText(QStringLiteral("&View Declaration"));
        // Must come after frameInDialog, which has just moved this button into the bottom row with
        // the others.
        placeTw(cmdOther, 900, 2650, 1700, twHeight(cmdOther));
        cmdOther->show();
        chkParamOne->setText(QStringLiteral("Agree?"));
        placeTw(chkParamOne, twLeft(cmdOther) + twWidth(cmdOther) + 300, twTop(cmdOther) + 30, 900, 300);
        chkParamOne->show();
        // The focus is only noted here, because the dialog is not yet shown; Form_Activate gives
        // it.
        m_ctlFirstFocus = cmdCommit;
    } else if (offer) {
        setRichText(head(true) + kTradingName +
                    QStringLiteral(" offers an On Line Backup service to keep your data safe. Every week you will be prompted to backup your ") +
                    app::ReplaceText(links::progName(), kTradingName, kTradingName.toUpper()) + QStringLiteral(" data to us at ") + kTown +
                    QStringLiteral(", where we will keep your data secure. ") +
                    QStringLiteral("This will \\b GUARANTEE \\b0 you always have access to a backup of your data kept \\b Safe and Secure \\b0 away from your site. This service could replace your own two weekly backup to USB sticks!") +
                    par + par +
                    QStringLiteral("Your data will be kept only as a 'SAFE COPY' and not used for any other purpose without your express permission.") +
                    QStringLiteral("}"));
        resizeDialog(6050, 4500);
        frameInDialog(60, 90, 6050 - 2 * 90 - 90);
        cmdCommit->setText(QStringLiteral("&More Detail"));
        setTwWidth(cmdCommit, 1500);
        cmdAbandon->setText(QStringLiteral("&Exit"));
        setTwWidth(cmdAbandon, 1500);
        setTwWidth(cmdHelp, 1500);
        // Exit goes to the middle of the frame and the other two 200 to either side. The frame is
        // 5780 wide from 90, so the three buttons start at 530, 2230 and 3930.
        setTwLeft(cmdAbandon, twLeft(fraReason) + twWidth(fraReason) / 2 - twWidth(cmdAbandon) / 2);
        setTwLeft(cmdCommit, twLeft(cmdAbandon) - twWidth(cmdCommit) - 200);
        setTwLeft(cmdHelp, twLeft(cmdAbandon) + twWidth(cmdAbandon) + 200);
    } else if (price) {
        // No frame is laid out for this page: reached from the offer page, it keeps the frame's
        // place and size from there.
        setRichText(head(true) +
                    QStringLiteral("If you are a \\b GOLD \\b0 Support customer, the cost of this weekly backup service is \\ul included \\ul0 in your Software Support costs.") +
                    par + par +
                    QStringLiteral("Otherwise the cost is £2 per week. By using this On-Line Backup service, you are agreeing to pay a charge of £104 + VAT for the full 12 month facility of making a weekly On-Line Backup.") +
                    par + par +
                    QStringLiteral("When we receive your first data backup we will confirm receipt, by post, within 10 days. To ensure the service is operating correctly, please ensure you receive our 'receipt'.") +
                    QStringLiteral("}"));
        resizeDialog(6050, 4500);
        cmdCommit->setText(QStringLiteral("&Backup NOW"));
        cmdAbandon->setText(QStringLiteral("&Exit"));
        cmdOther->setText(QStringLiteral("&No Thanks"));
        cmdOther->show();
        // The confirm page hides Help, and its Back button leads here, so it has to be shown
        // again.
        cmdHelp->show();
        setTwTop(cmdOther, twTop(cmdCommit));
        for (QPushButton *b : {cmdCommit, cmdAbandon, cmdOther, cmdHelp})
            setTwWidth(b, 1300);
        // The steps to the right use the width of the button being placed, which works because all
        // four were just made 1300 wide. With the frame of the offer page they start at 110, 1590,
        // 3070 and 4550.
        const int h = twWidth(fraReason) / 2;
        setTwLeft(cmdAbandon, twLeft(fraReason) + h - 90 - twWidth(cmdAbandon));
        setTwLeft(cmdCommit, twLeft(cmdAbandon) - twWidth(cmdCommit) - 180);
        setTwLeft(cmdOther, twLeft(cmdAbandon) + twWidth(cmdOther) + 180);
        setTwLeft(cmdHelp, twLeft(cmdOther) + twWidth(cmdHelp) + 180);
        // Set directly, since turning a page does not activate the window and so does not bring
        // Form_Activate into play.
        cmdAbandon->setFocus();
    } else if (confirm) {
        setRichText(head(false) + QStringLiteral("Please confirm you wish to sign-up for 12 months") + par +
                    QStringLiteral("of the weekly ") + kServiceName + QStringLiteral(" Service.") + QStringLiteral("}"));
        resizeDialog(6050, 4500);
        cmdHelp->hide();
        aroundCentre(QStringLiteral("&Confirm"), QStringLiteral("B&ack"));
    } else if (mode == QLatin1String("EMCHECK")) {
        setTwWidth(chkParamOne, 2000);
        cmdHelp->hide();
        aroundCentre(QStringLiteral("&Yes"), QStringLiteral("&No"));
    } else if (mode == QLatin1String("LLVET") || mode == QLatin1String("ICPAY")) {
        // These pages choose by option buttons, and cmdCommit_Click answers them with 1, 2 or 3;
        // the text is plain, so it needs no conversion.
        rtfReason->setPlainText(mode == QLatin1String("LLVET")
                                    ? QStringLiteral("Please select the import method required in order to achieve the estimated build times shown:")
                                    : QStringLiteral("Please select the required operation:"));
        fraReason->show();
        setTwTop(fraReason, 30);
        setTwHeight(fraReason, twHeight(this) - 30 - twHeight(cmdCommit) - 600);
    } else if (mode == QLatin1String("QDCO")) {
        m_ctlFirstFocus = cmdAbandon;
    }
}

// Changes the page inside the open dialog by running the whole set-up with a nearly empty request.
// Redrawing is off meanwhile, so the user does not see controls move one by one, and it must be
// switched on again at the end.
void frmGetParams::turnToPage(const QString &page)
{
    links::lockWindowRedraw(this);
    GetParamsSetUp next;
    next.strFormCaption = page;
    // Keeps the set-up from renaming the button "&Commit"; the page's own layout gives it its
    // caption.
    next.lngCommit0Proceed1 = 1;
    next.strParamOneBoxTypeIn = QStringLiteral("Text");
    frmGetParamsSetUpParams(next);
    links::lockWindowRedraw(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Results

void frmGetParams::clearResults()
{
    // Empty results are how the caller learns that nothing was chosen.
    g_vntParamOne = vb::Variant();
    g_vntParamTwo = vb::Variant();
    g_vntParamThree = vb::Variant();
}

// The extra first item is recognised by its text and is not a row of the list's data. Callers test
// for it before they look for a row, as the lookup would not stand for that choice.
bool frmGetParams::extraChosen(veyCombo *wrapper, bool hasExtra) const
{
    return hasExtra && wrapper->client()->currentText() == wrapper->EXTRA_FIRST_ITEM();
}

// Reads the code from the row the recordset stands on, not from the text shown. The combo
// validators line the two up, so they must have run first. Values come back as trimmed text, and a
// Null stays Null.
vb::Variant frmGetParams::codeOfCurrentRow(veyCombo *wrapper, bool dao, const QString &codeField) const
{
    const auto rs = dao ? wrapper->DAORecordset() : wrapper->ADORecordset();
    // A list without a current row has no code to give.
    if (!rs || !rs->isOpen() || rs->eof() || rs->bof() || rs->absolutePosition() < 0)
        return vb::Variant::null();
    const vb::Variant value = rs->value(codeField);
    return value.isNull() ? value : vb::Variant(value.toString().trimmed());
}

// When the third value is a default, the first two are its range and must satisfy one <= three <=
// two. Returns false after showing the fault and moving the focus to the box concerned.
bool frmGetParams::rangeStep()
{
    if (!ParamThreeIsDefault)
        return true;
    const auto one = numtext::parse(txtParamOne->text());
    const auto two = numtext::parse(txtParamTwo->text());
    const auto three = numtext::parse(txtParamThree->text());
    // Blank or non-numeric text is not judged here, so the range passes whenever one of the three
    // cannot be read as a number.
    if (!one || !two || !three)
        return true;
    auto report = [](QLabel *label, QLineEdit *box, const QString &text) {
        // The text is selected so that typing replaces it. Unlike reportLimit this sets the focus
        // too, because it runs from the Proceed button, when the focus has already left the boxes.
        links::setParamLabel(label, true, text);
        beep();
        box->setSelection(0, static_cast<int>(box->text().size()));
        box->setFocus();
        return false;
    };
    // The range itself is tested before the default. With 10, 50 and 5 this passes and the next
    // test reports "> Default (5)" on the first box; equal values are accepted.
    if (*one > *two)
        return report(lblInvalidParamOne, txtParamOne, QStringLiteral("> Max (") + txtParamTwo->text() + QLatin1Char(')'));
    if (*three < *one)
        return report(lblInvalidParamOne, txtParamOne, QStringLiteral("> Default (") + txtParamThree->text() + QLatin1Char(')'));
    if (*three > *two)
        return report(lblInvalidParamTwo, txtParamTwo, QStringLiteral("< Default (") + txtParamThree->text() + QLatin1Char(')'));
    return true;
}

void frmGetParams::cmdCommit_Click()
{
    // A button pressed by its access key takes the focus from the box as a click does: the box is
    // validated and tidied before its text is read.
    if (!validation::takeFocusFor(cmdCommit))
        return;
    const QString &mode = m_strMode;
    // The option modes are answered and closed here, so the range test and the reading of boxes
    // below do not apply to them.
    if (mode == QLatin1String("ICPAY") || mode == QLatin1String("LLVET") || mode == QLatin1String("DCOE") ||
        mode == QLatin1String("QDCO")) {
        if (!rbParamOne->isChecked() && !rbParamTwo->isChecked() && !rbParamThree->isChecked()) {
            beep();
            rbParamOne->setFocus();
            rbParamOne->setChecked(false);
            return;
        }
        // One option is known to be checked by now, so when it is neither the first nor the second
        // it must be the third.
        g_vntParamOne = std::int16_t(rbParamOne->isChecked() ? 1 : rbParamTwo->isChecked() ? 2 : 3);
        if (mode != QLatin1String("DCOE"))
            g_vntParamTwo = std::int32_t(kAnsYes);
        unload();
        return;
    }
    if (!rangeStep())
        return;

    // Parameter one.
    if (visibleOnForm(txtParamOne)) {
        // A blank entry is refused unless the caller allowed it: the dialog stays open with the
        // focus in the box. Such an early return leaves through neither unload nor a page turn.
        const QString t = txtParamOne->text().trimmed();
        if (t.isEmpty() && !m_blnAllowBlankParamOne) {
            beep();
            txtParamOne->setFocus();
            return;
        }
        g_vntParamOne = t;
    } else if (visibleOnForm(dtpParamOne)) {
        g_vntParamOne = dtpParamOne->value();
    } else if (visibleOnForm(cboParamOne)) {
        // A list with a recordset answers with the current row's code and one without with the
        // typed text. The extra first item of a DAO list has no row, so it answers 0.
        if (!m_blnDAOParamOne)
            g_vntParamOne = veyGPcboParamOne->ADORecordset()
                                ? codeOfCurrentRow(veyGPcboParamOne, false, m_strParamOneCodeField)
                                : vb::Variant(cboParamOne->currentText().trimmed());
        else if (extraChosen(veyGPcboParamOne, m_blnParamOneHasExtraFirstItem))
            g_vntParamOne = std::int16_t(0);
        else
            g_vntParamOne = codeOfCurrentRow(veyGPcboParamOne, true, m_strParamOneCodeField);
    } else if (visibleOnForm(chkParamOne)) {
        g_vntParamOne = std::int16_t(veyCheckBox::value(chkParamOne));
    }

    // Parameter two.
    if (visibleOnForm(txtParamTwo)) {
        const QString t = txtParamTwo->text().trimmed();
        if (t.isEmpty() && !m_blnAllowBlankParamTwo) {
            beep();
            txtParamTwo->setFocus();
            return;
        }
        g_vntParamTwo = t;
        // A disabled box holds the notice cboParamOne_Change put there, not an entry, so an empty
        // string is returned instead.
        if (mode == QLatin1String("RPTTO") && !txtParamTwo->isEnabled())
            g_vntParamTwo = QString();
    } else if (visibleOnForm(dtpParamTwo)) {
        g_vntParamTwo = dtpParamTwo->value();
    } else if (visibleOnForm(chkParamTwo)) {
        g_vntParamTwo = std::int16_t(veyCheckBox::value(chkParamTwo));
    } else if (visibleOnForm(rbParamTwo)) {
        g_vntParamTwo = rbParamTwo->isChecked();
    } else if (visibleOnForm(cboParamTwo)) {
        // In this mode the second box holds a range text and not a row, so the text itself is the
        // result; the extra first item becomes an empty string.
        if (mode == QLatin1String("ANISEL")) {
            g_vntParamTwo = extraChosen(veyGPcboParamTwo, m_blnParamTwoHasExtraFirstItem)
                                ? vb::Variant(QString())
                                : vb::Variant(cboParamTwo->currentText().trimmed());
        } else {
            // An empty second list gives nothing to choose. The first result, stored just above,
            // is taken back and the user is returned to the first list.
            if (mode == QLatin1String("HDSUM") && !align::recordsExist(veyGPcboParamTwo->ADORecordset().get())) {
                g_vntParamOne = vb::Variant();
                beep();
                cboParamOne->setFocus();
                return;
            }
            if (!m_blnDAOParamTwo)
                g_vntParamTwo = codeOfCurrentRow(veyGPcboParamTwo, false, m_strParamTwoCodeField);
            else if (extraChosen(veyGPcboParamTwo, m_blnParamTwoHasExtraFirstItem))
                g_vntParamTwo = std::int16_t(0);
            else
                g_vntParamTwo = codeOfCurrentRow(veyGPcboParamTwo, true, m_strParamTwoCodeField);
        }
    }

    // Parameter three.
    if (visibleOnForm(chkParamThree) && visibleOnForm(txtParamThree)) {
        // This pair has to be tested before the single controls, or the check box alone would
        // match and the text would be lost.
        g_vntParamThree = std::int16_t(veyCheckBox::value(chkParamThree));
        g_vntParamFour = txtParamThree->text();
    } else if (visibleOnForm(chkParamThree)) {
        g_vntParamThree = std::int16_t(veyCheckBox::value(chkParamThree));
    } else if (visibleOnForm(txtParamThree)) {
        g_vntParamThree = txtParamThree->text();
    } else if (visibleOnForm(rbParamThree)) {
        g_vntParamThree = rbParamThree->isChecked();
    } else if (visibleOnForm(cboParamThree)) {
        // The extra first item answers 0, except for a list in ANISEL that is not a DAO one, where
        // it answers an empty string.
        if (extraChosen(veyGPcboParamThree, m_blnParamThreeHasExtraFirstItem))
            g_vntParamThree = (!m_blnDAOParamThree && mode == QLatin1String("ANISEL")) ? vb::Variant(QString())
                                                                                       : vb::Variant(std::int16_t(0));
        else
            g_vntParamThree = codeOfCurrentRow(veyGPcboParamThree, m_blnDAOParamThree, m_strParamThreeCodeField);
    } else if (visibleOnForm(dtpParamThree)) {
        g_vntParamThree = dtpParamThree->value();
    }

    // The longer text does not go into a result variable but through setExtraText.
    if (visibleOnForm(txtTextBox1))
        links::setExtraText(txtTextBox1->toPlainText());

    // The modes below can still keep the dialog open or replace the results just read, so this
    // part must come after the reading and before unload.
    if (mode == QLatin1String("EIDPREFIX")) {
        QString prefix = g_vntParamOne.toString();
        QString message;
        if (links::isEIDPrefixValid(prefix, message)) {
            g_vntParamOne = prefix;
        } else {
            links::appMsgBox(message, 16, links::progName(), this);
            // After the message the dialog stays open, with Abandon focused.
            cmdAbandon->setFocus();
            return;
        }
    } else if (mode == QLatin1String("OLB") || mode == QLatin1String("OLBS3")) {
        // Without the Agree tick the choice must be confirmed now, and a refusal keeps the page
        // open. Once past this, the tick value read above is overwritten with the Yes answer.
        if (veyCheckBox::value(chkParamOne) == 0 && !links::confirmBackupServiceChoice(QString(), this))
            return;
        g_vntParamOne = std::int32_t(kAnsYes);
    } else if (mode == QLatin1String("OLBS1")) {
        // Going ahead on the first two sign-up pages turns to the next page; the dialog closes
        // from the third.
        turnToPage(QStringLiteral("OLBS2"));
        return;
    } else if (mode == QLatin1String("OLBS2")) {
        turnToPage(QStringLiteral("OLBS3"));
        return;
    } else if (mode == QLatin1String("EMCHECK")) {
        g_vntParamTwo = std::int32_t(kAnsYes);
    } else if (mode == QLatin1String("RPTTO")) {
        // The recipient's number is taken from the list entry itself; Empty stands for no current
        // entry.
        const int index = cboParamOne->currentIndex();
        g_vntParamThree = index < 0 ? vb::Variant() : vb::Variant(std::int32_t(cboParamOne->itemData(index).toInt()));
    }
    unload();
}

// Results are cleared first, so whichever way this ends nothing read by an earlier Proceed remains
// in the first three.
void frmGetParams::cmdAbandon_Click()
{
    clearResults();
    // On the confirm page this button is Back, so it returns to the price page and does not close.
    if (m_strMode == QLatin1String("OLBS3")) {
        turnToPage(QStringLiteral("OLBS2"));
        return;
    }
    if (m_strMode == QLatin1String("LLVET")) {
        const long answer = links::appMsgBox(
            QStringLiteral("Abandoning the Import mode selection will stop the file import.\r\n\r\nDo you still wish to abandon the selection?"),
            292, links::progName());
        links::setResponse(QString::number(answer));
        // Answering No keeps the dialog open for another choice; the cleared results are filled
        // again by Proceed.
        if (answer == kAnsNo)
            return;
    }
    // These two modes tell their answers apart by the second result, which is 7 here and 6 after
    // Proceed.
    if (m_strMode == QLatin1String("EMCHECK") || m_strMode == QLatin1String("LLVET"))
        g_vntParamTwo = std::int32_t(kAnsNo);
    unload();
}

// The spare button has two roles: "No Thanks" on the price page, which closes with the No answer
// as first result, and the declaration on the reminder page.
void frmGetParams::cmdOther_Click()
{
    clearResults();
    if (m_strMode == QLatin1String("OLBS2")) {
        g_vntParamOne = std::int32_t(kAnsNo);
        unload();
    } else if (m_strMode == QLatin1String("OLB") || m_strMode == QLatin1String("OLBS3")) {
        if (links::confirmBackupServiceChoice(QString(), this)) {
            // Agreeing sets the tick, which lets Proceed go on without asking again, but the user
            // still has to press that button, now focused.
            veyCheckBox::setValue(chkParamOne, 1);
            if (cmdCommit->isEnabled())
                cmdCommit->setFocus();
        } else {
            veyCheckBox::setValue(chkParamOne, 0);
        }
    }
}

// Used by Proceed and Abandon alike. m_closing is set before done(), so a close event arriving
// while the dialog ends is accepted without clearing the results.
void frmGetParams::unload()
{
    m_closing = true;
    done(QDialog::Accepted);
}

// QDialog's own version would end the dialog without clearing the results and without heeding a
// disabled Abandon; close() leads to closeEvent, which does both.
void frmGetParams::reject()
{
    // Escape reaches the form first (key preview); a reject from elsewhere is a close request.
    close();
}

// Handles a close that did not come through unload, such as the title bar's button. It counts as
// abandoning, so it is refused while Abandon is disabled, and otherwise clears the results before
// it ends the dialog.
void frmGetParams::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    if (!cmdAbandon->isEnabled()) {
        event->ignore();
        return;
    }
    clearResults();
    // Set before done(), for the same reason as in unload: a further close event must not start
    // this again.
    m_closing = true;
    event->accept();
    done(QDialog::Rejected);
}

// May run several times, as both the first show and each activation call it. Its one-time steps
// drop their flag or pointer, so returning from a message box does not move the user's focus.
void frmGetParams::Form_Activate()
{
    links::setLastForm(objectName());
    if (m_ctlFirstFocus) {
        // A control that the layout has hidden or disabled since cannot take the focus, and the
        // request is then simply dropped.
        if (visibleOnForm(m_ctlFirstFocus) && m_ctlFirstFocus->isEnabled())
            m_ctlFirstFocus->setFocus();
        m_ctlFirstFocus = nullptr;
    }
    if (m_blnValidateOneOnActivate) {
        // Cleared before the call, so that an activation caused by the check itself does not
        // repeat it.
        m_blnValidateOneOnActivate = false;
        cboParamOne_Validate();
    }
}

// Showing the dialog queues the work until control is back in the event loop, while an activation
// runs it at once. The timer is tied to this object, so it does not fire after the dialog is
// destroyed.
bool frmGetParams::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        Form_Activate();
    else if (e->type() == QEvent::Show)
        QTimer::singleShot(0, this, [this] { Form_Activate(); });
    return QDialog::event(e);
}

// Installed on the application, so it sees events for all its windows. Returning true swallows the
// key before the control receives it; everything not handled goes on to the normal path.
bool frmGetParams::eventFilter(QObject *watched, QEvent *e)
{
    // The cast below is sound only after the widget test, and keys for other windows, such as a
    // message box over this one, must pass untouched.
    if (e->type() != QEvent::KeyPress || !watched->isWidgetType() ||
        static_cast<QWidget *>(watched)->window() != this)
        return QDialog::eventFilter(watched, e);
    auto *key = static_cast<QKeyEvent *>(e);
    // Holding Escape down would otherwise repeat the Abandon, for example straight through from
    // the confirm page's Back to the page behind it.
    if (key->isAutoRepeat() && key->key() == Qt::Key_Escape)
        return true;
    // The form sees every key first: Escape presses Abandon.
    int keyCode = vbKeyCode(key);
    // An ignored key climbs from the focused control through its parents and passes here each
    // time. This test leaves out the parents in between.
    if (watched == QApplication::focusWidget() || watched == this) {
        if (links::doEscapeOrNot(keyCode, QApplication::focusWidget()) && cmdAbandon->isEnabled()) {
            // Pressing the button, rather than closing, keeps the mode's own handling, such as the
            // question in LLVET.
            cmdAbandon->click();
            return true;
        }
    }
    // F1, and the Help button, which sends it, open the dialog's help.
    if ((watched == QApplication::focusWidget() || watched == this) && key->key() == Qt::Key_F1 &&
        key->modifiers() == Qt::NoModifier) {
        ShowHelpPage(this, m_helpContextId);
        return true;
    }
    // Ctrl+O on the first date picker asks to pass its maximum date.
    if ((watched == dtpParamOne || static_cast<QWidget *>(watched)->parentWidget() == dtpParamOne) &&
        m_blnMaxDateOverrideOne && key->key() == Qt::Key_O && vbShiftState(key) == shift::Ctrl) {
        // A text in place of a date tells the caller that the limit is to be passed. This closes
        // at once, without the checks Proceed makes.
        g_vntParamOne = QStringLiteral("MAXDATEOVERRIDE");
        unload();
        return true;
    }
    if (m_strMode == QLatin1String("MOBILE") && (watched == txtParamTwo || watched == txtParamThree)) {
        int c = vbCharCode(key);
        // A code of 0 means the key types no character, so arrows and the like are left alone.
        if (c != 0 && !mobileKeyFilter(watched, c))
            return true;
    }
    return QDialog::eventFilter(watched, e);
}

// Covers the dialog with a progress notice while the caller collects data.
void frmGetParams::ShowCollatingFrame(const QString &text)
{
    fraProcessing->setEnabled(true);
    setTwLeft(fraProcessing, 60);
    // Controls created after the frame, such as the buttons, would otherwise be drawn over it.
    fraProcessing->raise();
    fraProcessing->show();
    lblAction->setText(QStringLiteral("Collating Report Data for ") +
                       app::ReplaceText(text, QStringLiteral("&"), QStringLiteral("&&")));
    // The caller goes on working on this thread, so the frame must be painted before control
    // returns to it.
    QCoreApplication::processEvents();
}

void frmGetParams::HideCollatingFrame()
{
    fraProcessing->setEnabled(false);
    fraProcessing->hide();
    setTwLeft(fraProcessing, 60);
}

// ---------------------------------------------------------------------------------------------
// Per-box checks

void frmGetParams::plainRefusal() { beep(); }

void frmGetParams::reportLimit(QLabel *label, QLineEdit *box, const QString &what, const vb::Variant &limit)
{
    // The label names the limit that was broken, for example "Max = 12". The focus is not set
    // here, since the validator's false result is what keeps it in the box.
    links::setParamLabel(label, true, what + limitText(limit));
    beep();
    box->setSelection(0, static_cast<int>(box->text().size()));
}

// Tests the two limits separately, so either may be missing. Without any, all texts are accepted;
// with one, the text must be a number.
bool frmGetParams::txtParamOne_Validate()
{
    bool ok = true;
    if (isLimit(vntParamOneMin) || isLimit(vntParamOneMax)) {
        const auto n = numtext::parse(txtParamOne->text());
        if (!n) {
            plainRefusal();
            ok = false;
        } else {
            // With limits 1 and 12, an entry of 13 passes this test and is refused by the next
            // with "Max = 12".
            if (isLimit(vntParamOneMin) && *n < vntParamOneMin.toDouble()) {
                reportLimit(lblInvalidParamOne, txtParamOne, QStringLiteral("Min = "), vntParamOneMin);
                ok = false;
            }
            if (isLimit(vntParamOneMax) && *n > vntParamOneMax.toDouble()) {
                reportLimit(lblInvalidParamOne, txtParamOne, QStringLiteral("Max = "), vntParamOneMax);
                ok = false;
            }
        }
    }
    // A format starting with ">" means capitals. The conversion runs whether or not a limit was
    // tested.
    if (m_strParamOneTextFmt.startsWith(QLatin1Char('>')))
        txtParamOne->setText(txtParamOne->text().toUpper());
    return ok;
}

// The maximum leads here: without one nothing is checked, a maximum of 0 or "" leaves just the
// capitals rule, and a real one makes the box numeric with both ends tested.
bool frmGetParams::txtParamTwo_Validate()
{
    // These two modes hold free text in the box, so it only has to be filled in.
    if (m_strMode == QLatin1String("CSVMERGEEVENT") || m_strMode == QLatin1String("MOBILE")) {
        if (txtParamTwo->text().trimmed().isEmpty()) {
            plainRefusal();
            return false;
        }
        return true;
    }
    if (!m_vntParamTwoMax)
        return true;
    if (!isLimit(*m_vntParamTwoMax)) {
        if (m_strParamTwoTextFmt.startsWith(QLatin1Char('>')))
            txtParamTwo->setText(txtParamTwo->text().toUpper());
        return true;
    }
    const auto n = numtext::parse(txtParamTwo->text());
    if (!n) {
        plainRefusal();
        return false;
    }
    // Box two compares in single precision, and tests its minimum even when it is 0.
    const float value = static_cast<float>(*n);
    // A minimum that was not stored becomes Empty and is still compared, while box one skips an
    // empty minimum.
    const vb::Variant min = m_vntParamTwoMin.value_or(vb::Variant());
    if (value < min.toDouble()) {
        reportLimit(lblInvalidParamTwo, txtParamTwo, QStringLiteral("Min = "), min);
        return false;
    }
    if (value > m_vntParamTwoMax->toDouble()) {
        reportLimit(lblInvalidParamTwo, txtParamTwo, QStringLiteral("Max = "), *m_vntParamTwoMax);
        return false;
    }
    return true;
}

// Works as for box two, but applies no mode rule and no capitals: without a real maximum every
// text is accepted.
bool frmGetParams::txtParamThree_Validate()
{
    if (!m_vntParamThreeMax || !isLimit(*m_vntParamThreeMax))
        return true;
    const auto n = numtext::parse(txtParamThree->text());
    if (!n) {
        plainRefusal();
        return false;
    }
    const float value = static_cast<float>(*n);
    const vb::Variant min = m_vntParamThreeMin.value_or(vb::Variant());
    if (value < min.toDouble()) {
        reportLimit(lblInvalidParamThree, txtParamThree, QStringLiteral("Min = "), min);
        return false;
    }
    if (value > m_vntParamThreeMax->toDouble()) {
        reportLimit(lblInvalidParamThree, txtParamThree, QStringLiteral("Max = "), *m_vntParamThreeMax);
        return false;
    }
    return true;
}

// Besides judging the text, a successful check moves the recordset to the matching row, which
// codeOfCurrentRow reads when the user proceeds.
bool frmGetParams::cboParamOne_Validate()
{
    if (m_blnDAOParamOne) {
        if (extraChosen(veyGPcboParamOne, m_blnParamOneHasExtraFirstItem))
            return true;
        if (!align::alignRecordset(veyGPcboParamOne->DAORecordset().get(), cboParamOne->currentText(), m_strParamOneDescField)) {
            plainRefusal();
            return false;
        }
        return true;
    }
    // Without a recordset there is nothing to compare with, so free text is accepted, and
    // cmdCommit_Click returns it as typed.
    if (!veyGPcboParamOne->ADORecordset())
        return true;
    if (!align::alignRecordset(veyGPcboParamOne->ADORecordset().get(), cboParamOne->currentText(), m_strParamOneDescField)) {
        plainRefusal();
        return false;
    }
    return true;
}

// The extra first item is tested before the row search, as it has no row to be found; the || stops
// the search when it is chosen.
bool frmGetParams::cboParamTwo_Validate()
{
    bool ok = true;
    if (m_strMode == QLatin1String("ANISEL")) {
        // In this mode the list is a help for typing, and the text only has to be a range the
        // shared rule accepts.
        ok = extraChosen(veyGPcboParamTwo, m_blnParamTwoHasExtraFirstItem) || isRangeText(cboParamTwo->currentText());
    } else if (m_blnDAOParamTwo) {
        ok = extraChosen(veyGPcboParamTwo, m_blnParamTwoHasExtraFirstItem) ||
             align::alignRecordset(veyGPcboParamTwo->DAORecordset().get(), cboParamTwo->currentText(), m_strParamTwoDescField);
    } else {
        ok = align::alignRecordset(veyGPcboParamTwo->ADORecordset().get(), cboParamTwo->currentText(), m_strParamTwoDescField);
    }
    if (!ok)
        plainRefusal();
    return ok;
}

// Beyond the check itself, this box controls the second one in ANISEL: the chosen row decides
// whether a range can be entered there.
bool frmGetParams::cboParamThree_Validate()
{
    if (extraChosen(veyGPcboParamThree, m_blnParamThreeHasExtraFirstItem))
        return true;
    const auto rs = m_blnDAOParamThree ? veyGPcboParamThree->DAORecordset() : veyGPcboParamThree->ADORecordset();
    if (!align::alignRecordset(rs.get(), cboParamThree->currentText(), m_strParamThreeDescField)) {
        plainRefusal();
        return false;
    }
    if (m_strMode == QLatin1String("ANISEL")) {
        const auto ado = veyGPcboParamThree->ADORecordset();
        // Read after the search above has put the recordset on the chosen row; a list without the
        // field counts as not male.
        const bool male = ado && ado->hasField(QStringLiteral("SexReal")) &&
                          ado->value(QStringLiteral("SexReal")).toString() == QLatin1String("M");
        if (male) {
            // The extra first item stands for no range, and cmdCommit_Click turns it into an empty
            // string. Disabling the box keeps that choice until another row is chosen.
            cboParamTwo->setEditText(veyGPcboParamTwo->EXTRA_FIRST_ITEM());
            veyGPcboParamTwo->setEnabled(false);
        } else {
            veyGPcboParamTwo->setEnabled(true);
        }
    }
    return true;
}

// Runs on each change of the text, typing included, and so keeps the second parameter in step with
// the first before any validation.
void frmGetParams::cboParamOne_Change()
{
    if (m_blnDAOParamOne && m_strMode == QLatin1String("ZGGD")) {
        if (extraChosen(veyGPcboParamOne, m_blnParamOneHasExtraFirstItem))
            return;
        const auto rs = veyGPcboParamOne->DAORecordset();
        // The unit is added to the label kept from the set-up, not to the one shown, so a label
        // "Quantity" becomes "Quantity (kg)" and units do not pile up. Text that fits no row
        // brings back the bare label.
        if (align::alignRecordset(rs.get(), cboParamOne->currentText(), m_strParamOneDescField) &&
            rs->hasField(QStringLiteral("UoU")))
            lblParamTwo->setText(m_strParamTwoLabel + QStringLiteral(" (") + rs->value(QStringLiteral("UoU")).toString() + QLatin1Char(')'));
        else
            lblParamTwo->setText(m_strParamTwoLabel);
    } else if (!m_blnDAOParamOne && m_strMode == QLatin1String("RPTTO")) {
        const QString text = cboParamOne->currentText();
        if (text.isEmpty())
            return;
        // The part before the bracket names the kind, so "VET (main)" gives "VET". The comparison
        // that follows is case-sensitive.
        const QString kind = text.section(QLatin1Char('('), 0, 0).trimmed();
        static const QStringList contacts = {QStringLiteral("CLIENT"), QStringLiteral("HERD"),
                                             QStringLiteral("HERDSMAN"), QStringLiteral("VET")};
        if (contacts.contains(kind)) {
            txtParamTwo->setText(QStringLiteral("Set by contact details"));
            m_txtParamTwo->setEnabled(false);
        } else {
            // The notice is removed only while it is still there, so an address the user typed
            // survives a change between other entries.
            if (txtParamTwo->text() == QLatin1String("Set by contact details"))
                txtParamTwo->setText(QString());
            m_txtParamTwo->setEnabled(true);
        }
    }
}

// Returns true for a character that may go into the box. The caller swallows the key on false, so
// the box itself never sees a refused one.
bool frmGetParams::mobileKeyFilter(QObject *box, int &c)
{
    if (c == 13)
        return false; // swallowed, no beep
    // The full stop and Backspace (8) are allowed in both boxes, including the one that otherwise
    // takes digits only.
    if (c == '.' || c == 8)
        return true;
    const QString allowed = box == txtParamTwo
                                ? QStringLiteral("1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz -")
                                : QStringLiteral("0123456789");
    // A single QChar holds values below 0x10000, so larger codes are refused before the conversion
    // could cut them short.
    if (c < 0x10000 && allowed.contains(QChar(c)))
        return true;
    beep();
    return false;
}

} // namespace controls
