/*
 * Builds and runs the converter's main window, where a Load panel and a process panel take turns
 * in the middle. Button clicks pass through a wrapper that turns a program end into an orderly
 * exit. Importer signals end up in the process panel's two lines, with frequent counts thinned by
 * two pacers, and showProgress lets window events run in between. Since clicks and close requests
 * can therefore arrive during a step, m_blnBusy guards the links, the help key and the close box.
 * CreateImporter reads the file type and source name, so both are set before it is called.
 */
#include "workspace/frmMain.h"

#include "appcore/Messages.h"
#include "controls/VeyCommand.h"
#include "controls/WindowHelpers.h"
#include "dao/Database.h"
#include "import/CImportFile.h"
#include "vb/Strings.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"
#include "datasets/DatasetOverview.h"
#include "workspace/ImportProgress.h"
#include "datasets/SpoolFolder.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace workspace {

namespace {

// Positions in the form's units (twips) become pixels at 15 twips a pixel.
QRect twips(int left, int top, int width, int height)
{
    // Integer division drops the fraction, so evenly spaced twips can end up a pixel apart in
    // spacing: the farm detail tops 180, 430 and 680 become 12, 28 and 45.
    return {left / 15, top / 15, width / 15, height / 15};
}

// The parent owns the label, so the window keeps plain pointers and deletes nothing itself.
QLabel *label(QWidget *parent, const QString &name, const QString &text, const QRect &geometry,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(geometry);
    l->setAlignment(alignment);
    // Captions are shown as they are: an "&" is never taken for a shortcut marker.
    l->setTextFormat(Qt::PlainText);
    return l;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &text, const QRect &geometry)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(geometry);
    return b;
}

// SetLastAction finds the line to replace by this prefix. A text passed to it without the prefix
// is not recognised later, and the next action then takes another line.
const QString kLastAction = QStringLiteral("Last Action: ");

// One watcher serves the whole process, whichever window reports. It is empty until
// setProgressWatcher sets it, and showProgress tests for that before calling it.
frmMain::ProgressWatcher &progressWatcher()
{
    static frmMain::ProgressWatcher watcher;
    return watcher;
}

// The logos are drawn rather than loaded: a coloured panel with the partner's short name.
struct LogoLook {
    QRect geometry;
    const char *caption;
    const char *colour;
};
// The order is shared with kLogoTags and m_imgCompany: entry i of each describes the same logo, so
// a change of order here has to be made in the tags too.
const std::array<LogoLook, 6> kLogos = {{
    {twips(180, 990, 2850, 1050), "Veyro", "#1f5f99"},
    {twips(330, 3810, 2520, 1215), "ZarvoVet", "#2e7d32"},
    {twips(6000, 990, 2400, 1455), "LWRS", "#6a1b9a"},
    {twips(6030, 2610, 2580, 1065), "PLQ", "#c62828"},
    {twips(5910, 3900, 2820, 1050), "KELMS", "#00838f"},
    {twips(480, 2220, 2235, 1335), "ORLB", "#ef6c00"},
}};

} // namespace

// The busy animation of the process panel: a pie that turns while the panel is open.
class PieAnimation : public QWidget {
public:
    explicit PieAnimation(QWidget *parent) : QWidget(parent)
    {
        m_timer.setInterval(80);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            // 30 degrees every 80 ms makes 12 steps, a full turn in 0.96 seconds. The ticks need a
            // running event loop, so a step that keeps the thread busy moves the pie only when it
            // lets events through, as showProgress does.
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }
    void open() { m_timer.start(); }
    void close() { m_timer.stop(); }
    bool isPlaying() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Leaves two pixels free on each side of the shorter dimension. At 75 by 65 pixels the
        // side is 61 and the circle starts at (7, 2).
        const int side = std::min(width(), height()) - 4;
        const QRect r((width() - side) / 2, (height() - side) / 2, side, side);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1f, 0x5f, 0x99));
        p.drawEllipse(r);
        p.setBrush(QColor(0xf2, 0xb1, 0x34));
        // Qt counts pie angles in sixteenths of a degree, anticlockwise. The negated start makes
        // the quarter turn clockwise: at 30 degrees it starts at -480 and spans 1440.
        p.drawPie(r, -m_angle * 16, 90 * 16);
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};

// The links are loaded before buildControls, which puts their texts into labels. Form_Load comes
// last because it sets the state of controls that must already exist.
frmMain::frmMain(QWidget *parent) : QWidget(parent), m_links(LoadMainWindowLinks())
{
    setObjectName(QStringLiteral("frmMain"));
    buildControls();
    Form_Load();
}

// Defaulted here, where the include makes CImportFile a complete type, as deleting it through
// m_cImport requires.
frmMain::~frmMain() = default;

void frmMain::buildControls()
{
    // Fixed single border, no minimise or maximise button, no caption text of its own.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // An empty title would make the window system show the executable's name instead.
    setWindowTitle(QStringLiteral(" "));
    setFixedSize(twips(0, 0, 8880, 6225).size());
    // The layout is laid out in twips for a small sans-serif face of 8 points; a wider default
    // face would cut captions off at their right edge.
    QFont face(QStringLiteral("Arial"));
    // 8 points at the layout's 96 pixels an inch are 10.67 pixels, rounded to 11. A size in pixels
    // keeps the text in step with the pixel geometry on screens of other densities.
    face.setPixelSize(11);
    setFont(face);

    m_fraMain = new QFrame(this);
    m_fraMain->setObjectName(QStringLiteral("fraMain"));
    // Larger than the window, 598 by 446 pixels against 592 by 415, so its right and bottom edges
    // lie outside the visible area.
    m_fraMain->setGeometry(twips(0, 0, 8970, 6690));

    m_lblProgName = label(m_fraMain, QStringLiteral("lblProgName"), {}, twips(75, 150, 8805, 495), Qt::AlignCenter);
    // Carlito has Calibri's metrics where Calibri is not installed; a wider fallback face would run
    // the heading into the version label.
    QFont heading;
    heading.setFamilies({QStringLiteral("Calibri"), QStringLiteral("Carlito")});
    heading.setPointSizeF(20.25);
    heading.setBold(true);
    m_lblProgName->setFont(heading);
    m_lblVerNo = label(m_fraMain, QStringLiteral("lblVerNo"), {}, twips(7620, 120, 1305, 195));

    m_cmdOptions = button(m_fraMain, QStringLiteral("cmdOptions"), {}, twips(50, 50, 352, 315));
    m_cmdOptions->hide();

    for (size_t i = 0; i < m_imgCompany.size(); ++i) {
        QLabel *logo = label(m_fraMain, QStringLiteral("imgCompany(%1)").arg(i), QString::fromLatin1(kLogos[i].caption),
                             kLogos[i].geometry, Qt::AlignCenter);
        // imgCompany_Click reads this tag back to choose the page to open.
        logo->setProperty("Tag", kLogoTags[i]);
        logo->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; font-weight: bold; font-size: 16pt; }")
                                .arg(QString::fromLatin1(kLogos[i].colour)));
        // A QLabel has no clicked signal, so eventFilter watches the logo for mouse releases.
        logo->installEventFilter(this);
        m_imgCompany[i] = logo;
    }

    m_fraLoad = new QFrame(m_fraMain);
    m_fraLoad->setObjectName(QStringLiteral("fraLoad"));
    m_fraLoad->setGeometry(twips(3150, 960, 2655, 4335));
    m_cmdLoad = button(m_fraLoad, QStringLiteral("cmdLoad"), {}, twips(105, 240, 2385, 405));
    m_fraFarmDetail = new QGroupBox(m_fraLoad);
    m_fraFarmDetail->setObjectName(QStringLiteral("fraFarmDetail"));
    m_fraFarmDetail->setGeometry(twips(120, 720, 2385, 2175));
    for (size_t i = 0; i < m_lblFarmDetails.size(); ++i) {
        QLabel *line = label(m_fraFarmDetail, QStringLiteral("lblFarmDetails(%1)").arg(i), QStringLiteral("Farm Details"),
                             twips(120, 180 + 250 * static_cast<int>(i), 2145, 195), Qt::AlignCenter);
        if (i == 0) {
            QFont bold = line->font();
            bold.setBold(true);
            line->setFont(bold);
        }
        m_lblFarmDetails[i] = line;
    }
    m_cmdMerge = button(m_fraLoad, QStringLiteral("cmdMerge"), QStringLiteral("Merge Mastitis Data "),
                        twips(120, 3000, 2385, 405));
    m_cmdOutput = button(m_fraLoad, QStringLiteral("cmdOutput"), QStringLiteral("Output Analysis Data"),
                         twips(120, 3600, 2385, 405));

    m_fraProcess = new QFrame(m_fraMain);
    m_fraProcess->setObjectName(QStringLiteral("fraProcess"));
    m_fraProcess->setGeometry(twips(3240, 1080, 2655, 3495));
    m_aniPie = new PieAnimation(m_fraProcess);
    m_aniPie->setObjectName(QStringLiteral("aniPie"));
    m_aniPie->setGeometry(twips(720, 240, 1125, 975));
    m_lblProgress[0] = label(m_fraProcess, QStringLiteral("lblProgress(0)"), QStringLiteral("Loading New Data"),
                             twips(120, 1320, 2355, 555), Qt::AlignCenter);
    QFont progress(QStringLiteral("MS Sans Serif"));
    progress.setPointSizeF(9.75);
    progress.setBold(true);
    m_lblProgress[0]->setFont(progress);
    m_lblProgress[1] = label(m_fraProcess, QStringLiteral("lblProgress(1)"), QStringLiteral("Please Wait..."),
                             twips(120, 1920, 2355, 1395), Qt::AlignHCenter | Qt::AlignTop);
    for (QLabel *line : m_lblProgress)
        line->setWordWrap(true);

    m_lblUpdate = label(m_fraMain, QStringLiteral("lblUpdate"), QStringLiteral("Update Program:"), twips(210, 5460, 1335, 255));
    m_lblUpdateProgramLink = label(m_fraMain, QStringLiteral("lblUpdateProgramLink"), m_links.updateLinkText,
                                   twips(1560, 5460, 3855, 255));
    m_lblUpdateProgramLink->setStyleSheet(QStringLiteral("color: blue;"));
    m_lblUpdateProgramLink->installEventFilter(this);
    m_lblSupport = label(m_fraMain, QStringLiteral("lblSupport"), QStringLiteral("Phone Support:"), twips(6300, 5430, 1275, 255));
    m_lblSupportNo = label(m_fraMain, QStringLiteral("lblSupportNo"), m_links.supportNumber, twips(7590, 5430, 1275, 255));
    m_lblSupportNo->setStyleSheet(QStringLiteral("color: blue;"));
    m_lblNotice = label(m_fraMain, QStringLiteral("lblNotice"), m_links.notice, twips(180, 5790, 8505, 255), Qt::AlignCenter);
    m_lblNotice->setStyleSheet(QStringLiteral("color: blue;"));

    // A step may end the program (a failed conversion does); that end must not pass through the
    // event loop, so it is turned into an orderly exit here.
    auto guarded = [this](void (frmMain::*step)()) {
        return [this, step] {
            try {
                (this->*step)();
            } catch (const vb::ProgramEnd &end) {
                // The window is hidden, not closed: close() would go through Form_QueryUnload,
                // which could ask about loaded data and refuse. The exit code comes out of
                // QApplication::exec in RunProgram, which then destroys the window and releases
                // the Spool lock.
                Form_Unload();
                hide();
                QCoreApplication::exit(end.exitCode());
            }
        };
    };
    // The buttons take their keys from the family's command button: Enter presses the one with the
    // focus, and Load, the default button, when none has it.
    for (QPushButton *command : {m_cmdLoad, m_cmdMerge, m_cmdOutput, m_cmdOptions}) {
        auto *wrapper = new controls::VeyCommand(this);
        wrapper->setClient(command);
        if (command == m_cmdLoad)
            wrapper->setDefault(true);
    }
    connect(m_cmdLoad, &QPushButton::clicked, this, guarded(&frmMain::cmdLoad_Click));
    connect(m_cmdMerge, &QPushButton::clicked, this, guarded(&frmMain::cmdMerge_Click));
    connect(m_cmdOutput, &QPushButton::clicked, this, guarded(&frmMain::cmdOutput_Click));
    connect(m_cmdOptions, &QPushButton::clicked, this, guarded(&frmMain::cmdOptions_Click));

    // Has to follow the creation of the logos and the update link, whose cursors it sets.
    setBusy(false);
    // The fixed size is already set, so rect() gives the final centre. Without a primary screen
    // the window is left where the window system puts it.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void frmMain::Form_Load()
{
    m_fraLoad->show();
    m_fraLoad->raise();
    m_fraProcess->hide();
    // The type of the JVR source in the import source list. CreateImporter hands it to Init, so it
    // is set first.
    m_lngImportFileType = 3;
    CreateImporter();
    vey::program().g->g_blnRPT = false;
    m_lblVerNo->setText(QStringLiteral("Version ") + QStringLiteral("1.1.003"));
    // Start state: Load on, Merge and Output off, farm details hidden.
    m_cmdLoad->setEnabled(true);
    m_cmdMerge->setEnabled(false);
    m_cmdOutput->setEnabled(false);
    m_fraFarmDetail->hide();
}

void frmMain::CreateImporter()
{
    // The assignment destroys the previous importer, and Qt drops its connections with it, so no
    // event arrives twice. This must not be called from a handler of the importer's own signals,
    // which would delete the sender while it is still emitting.
    m_cImport = std::make_unique<import::CImportFile>();
    m_cImport->Init(m_lngImportFileType);
    connectImporter(*m_cImport);
    // A chosen source's name takes precedence over the importer's tag; a name of spaces counts as
    // none. The name "JVR" gives "Load JVR" and "JVR Mastitis Data Converter".
    const QString name = m_strSourceName.trimmed();
    const QString shown = name.isEmpty() ? m_cImport->ImportTag() : name;
    m_cmdLoad->setText(QStringLiteral("Load ") + shown);
    m_lblProgName->setText(shown + QStringLiteral(" Mastitis Data Converter"));
}

void frmMain::connectImporter(import::CImportFile &importer)
{
    import::CImportFile *i = &importer;
    connect(i, &import::CImportFile::ReadingFile, this, &frmMain::onReadingFile);
    connect(i, &import::CImportFile::ReadingFileUpdated, this, &frmMain::onReadingFileUpdated);
    connect(i, &import::CImportFile::PreImportCheck, this, &frmMain::onPreImportCheck);
    connect(i, &import::CImportFile::PreImportCheckUpdated, this, &frmMain::onPreImportCheckUpdated);
    // The four Started signals carry only a total, so each lambda adds its stage's caption. The
    // matching Updated signals share one handler, which relies on the total that onStageStarted
    // stored.
    connect(i, &import::CImportFile::AnimalsStarted, this,
            [this](std::int32_t total) { onStageStarted(QStringLiteral("Creating Animal Records"), total); });
    connect(i, &import::CImportFile::GenealogyStarted, this,
            [this](std::int32_t total) { onStageStarted(QStringLiteral("Updating Genealogy"), total); });
    connect(i, &import::CImportFile::EventsStarted, this,
            [this](std::int32_t total) { onStageStarted(QStringLiteral("Creating Event Records"), total); });
    connect(i, &import::CImportFile::RecordingsStarted, this,
            [this](std::int32_t total) { onStageStarted(QStringLiteral("Adding Recordings"), total); });
    connect(i, &import::CImportFile::AnimalsUpdated, this, &frmMain::onStageUpdated);
    connect(i, &import::CImportFile::GenealogyUpdated, this, &frmMain::onStageUpdated);
    connect(i, &import::CImportFile::EventsUpdated, this, &frmMain::onStageUpdated);
    connect(i, &import::CImportFile::RecordingsUpdated, this, &frmMain::onStageUpdated);
}

// Sets only the flag and the cursors. It disables no control, so a handler that must not run
// during a step has to test m_blnBusy itself.
void frmMain::setBusy(bool busy)
{
    m_blnBusy = busy;
    // The hand pointer over the links only while they can be used.
    const Qt::CursorShape shape = busy ? Qt::ArrowCursor : Qt::PointingHandCursor;
    for (QLabel *logo : m_imgCompany)
        logo->setCursor(shape);
    m_lblUpdateProgramLink->setCursor(shape);
}

// ---- Process panel -----------------------------------------------------------------------------

void frmMain::SetProgressCaptions(const QString &first, const QString &second)
{
    // Comes before the new texts are set; afterwards, the held count would overwrite the new
    // second line. An empty argument leaves its line as it stands.
    showWaitingStageReport();
    if (!first.isEmpty())
        m_lblProgress[0]->setText(first);
    if (!second.isEmpty())
        m_lblProgress[1]->setText(second);
    showProgress();
}

frmMain::ProgressWatcher frmMain::setProgressWatcher(ProgressWatcher watcher)
{
    // The previous watcher is handed back so that a caller can put it back when done.
    ProgressWatcher previous = std::move(progressWatcher());
    progressWatcher() = std::move(watcher);
    return previous;
}

void frmMain::showProgress()
{
    // The watcher gets the texts on the labels, including a line the last call left unchanged, and
    // gets them before events run.
    if (progressWatcher())
        progressWatcher()(m_lblProgress[0]->text(), m_lblProgress[1]->text());
    // Repaints the panel and turns the pie while an import holds the thread. It also delivers
    // clicks, keys and close requests, so their handlers can run in the middle of a step.
    QCoreApplication::processEvents();
}

void frmMain::ShowProcessFrame(const QString &first, const QString &second)
{
    m_fraLoad->hide();
    m_fraProcess->show();
    m_fraProcess->raise();
    m_aniPie->open();
    // Drops a count still held from an earlier run, which showWaitingStageReport would otherwise
    // write over the captions set here.
    m_stageReports.restart();
    m_lblProgress[0]->setText(first);
    m_lblProgress[1]->setText(second);
    showProgress();
}

void frmMain::HideProcessFrame()
{
    // Stops the timer, so a hidden panel causes no more ticks.
    m_aniPie->close();
    m_fraProcess->hide();
    m_fraLoad->show();
    m_fraLoad->raise();
}

// ---- Farm details --------------------------------------------------------------------------------

void frmMain::AddFarmDetail(const QString &text, bool clearFirst)
{
    // Clearing comes before the test for blank text, so a blank text with clearFirst simply
    // empties the panel and starts again at the first line.
    if (clearFirst) {
        for (QLabel *line : m_lblFarmDetails)
            line->clear();
        m_intFarmDetailLine = 0;
    }
    const QString trimmed = vb::Trim(text);
    if (trimmed.isEmpty())
        return;
    m_lblFarmDetails[static_cast<size_t>(m_intFarmDetailLine)]->setText(trimmed);
    // The index stops at the last line. Once the panel is full, each further text replaces that
    // line instead of running past the array.
    m_intFarmDetailLine = std::min(m_intFarmDetailLine + 1, static_cast<int>(m_lblFarmDetails.size()) - 1);
}

void frmMain::SetLastAction(const QString &text)
{
    // Takes the first line that is empty or already holds a last action. When every line holds
    // other details, the action is not shown and no detail is lost.
    for (QLabel *line : m_lblFarmDetails) {
        if (line->text().isEmpty() || line->text().startsWith(kLastAction)) {
            line->setText(text);
            return;
        }
    }
}

// Empty lines are left out, so a position in the result need not be the index of the label.
QStringList frmMain::farmDetailLines() const
{
    QStringList lines;
    for (QLabel *line : m_lblFarmDetails) {
        if (!line->text().isEmpty())
            lines << line->text();
    }
    return lines;
}

// ---- Reset, close and unload -----------------------------------------------------------------------

void frmMain::ResetForNextLoad()
{
    m_cmdLoad->setEnabled(true);
    // With the flag off, closing the window no longer asks about data that was not output.
    m_blnDataLoaded = false;
    m_fraFarmDetail->hide();
    m_cmdMerge->setEnabled(false);
    m_cmdOutput->setEnabled(false);
    // Both the type and the source name go back to their start values before CreateImporter below,
    // which reads them for Init and the captions.
    m_lngImportFileType = 3;
    // The chosen source's name goes too: the captions would otherwise name a source the new
    // importer does not read.
    m_strSourceName.clear();
    m_loadedFile.clear();
    m_chosenEventFiles.clear();
    CreateImporter();
}

void frmMain::CloseDataSetAndClearSpool()
{
    // The dataset is closed first, so that Spool is not emptied under a dataset that is still
    // open.
    datasets::CloseProgramDataSet();
    datasets::ClearSpoolFolder();
}

// True keeps the window open, False lets it close.
bool frmMain::Form_QueryUnload(UnloadMode mode)
{
    // While a step runs, the close box is refused without a message, but a close from program code
    // goes ahead without the question below.
    if (m_blnBusy)
        return mode == UnloadMode::User;
    if (m_blnDataLoaded) {
        // The second button, No, is the default, so pressing Enter at once keeps the window and
        // the loaded data.
        const long answer = app::AppMsgBox(
            QStringLiteral("Data has been loaded but the data file has not been output.\r\n"
                           "Are you sure you want to exit the program before outputting the file?"),
            vey::mb::YesNo + vey::mb::Question + vey::mb::DefaultButton2, vey::program().g->g_strProgName);
        if (answer == vey::mb::AnsNo)
            return true;
    }
    return false;
}

// Runs both for an accepted close and for a program end inside a button step. Afterwards m_cImport
// is null until CreateImporter makes a new importer.
void frmMain::Form_Unload()
{
    CloseDataSetAndClearSpool();
    m_cImport.reset();
}

void frmMain::keyPressEvent(QKeyEvent *event)
{
    // F1 opens the help; the window has no page of its own, so the help opens at its start. While
    // a step runs, its panel covers the window and its messages are the only ones shown.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        // The key is accepted even when busy, so it goes no further and simply does nothing.
        if (!m_blnBusy)
            controls::ShowHelpPage(this, 0);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmMain::closeEvent(QCloseEvent *event)
{
    // A close from the window's close box comes from the window system; one from program code
    // does not.
    const UnloadMode mode = event->spontaneous() ? UnloadMode::User : UnloadMode::Code;
    // Nothing is released before the query agrees, so after a refused close the dataset and
    // importer are still in place.
    if (Form_QueryUnload(mode)) {
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

// ---- Links ---------------------------------------------------------------------------------------

void frmMain::imgCompany_Click(int index)
{
    if (m_blnBusy)
        return;
    // The index must be one of m_imgCompany's; at() throws for any other.
    OpenDocument(LogoPage(m_links, m_imgCompany.at(static_cast<size_t>(index))->property("Tag").toString()));
}

void frmMain::lblUpdateProgramLink_Click()
{
    if (m_blnBusy)
        return;
    const long answer = app::AppMsgBox(
        QStringLiteral("We will now download the latest version of this software.[BREAK][BREAK]You can either run the "
                       "install direct from the website or save[BREAK]the file to your PC and then run it. Please "
                       "choose the 'repair'[BREAK]option from the install menu when shown.[BREAK][BREAK]JVR to PLQ "
                       "Converter will now close to allow you to install any available updates."),
        vey::mb::OKCancel + vey::mb::Information, QStringLiteral("Program Update Notes"));
    if (answer != vey::mb::AnsOK)
        return;
    // The download opens before the window closes. close() counts as a close from code, so loaded
    // data still brings up the question, and answering No leaves the program running with the
    // download already opened.
    OpenDocument(UpdateDownloadAddress(m_links));
    close();
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    // The type is tested first because the cast to QMouseEvent is valid only for mouse events.
    // Other buttons fall through to the default handling.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == m_lblUpdateProgramLink) {
            lblUpdateProgramLink_Click();
            // True ends the handling here, so the label does not see the release as well.
            return true;
        }
        for (size_t i = 0; i < m_imgCompany.size(); ++i) {
            if (watched == m_imgCompany[i]) {
                imgCompany_Click(static_cast<int>(i));
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Import progress -------------------------------------------------------------------------------

void frmMain::onReadingFile(std::int32_t, const QString &section)
{
    SetProgressCaptions(QStringLiteral("Reading File"), section);
}

void frmMain::onReadingFileUpdated(std::int32_t, const QString &section, float percent)
{
    // The percentage always follows the section here: 12.5 gives the section, a space and "12.5%".
    SetProgressCaptions(QStringLiteral("Reading File"),
                        section + QLatin1Char(' ') + ProgressPercentText(percent) + QLatin1Char('%'));
}

void frmMain::onPreImportCheck(std::int32_t, const QString &section)
{
    SetProgressCaptions(QStringLiteral("Checking File"), section);
}

void frmMain::onPreImportCheckUpdated(std::int32_t count, const QString &section, float percent)
{
    // The checks report every animal, and a large herd's Merge has one animal per event line:
    // like a stage's records, a count is shown (and the window's events run) when its percentage
    // changes or the one shown grows old. A section's own caption is always shown.
    if (!IsCheckCountSection(section))
        m_checkReports.restart();
    else if (!m_checkReports.showNow({count, 0, percent}))
        return;
    // Reached for a section caption or a count that is due. A held count returns above, so it
    // changes no text and runs no window events.
    SetProgressCaptions(QStringLiteral("Checking File"), CheckSectionText(section, percent));
}

void frmMain::onStageStarted(const QString &caption, std::int32_t total)
{
    // Must come before restart, which discards the waiting report; the finished stage's last held
    // count would be lost.
    showWaitingStageReport();
    m_stageReports.restart();
    m_lngStageSize = total;
    // The empty second text leaves the previous line in place until the new stage's first report,
    // which the restarted pacer shows at once.
    SetProgressCaptions(caption, {});
}

void frmMain::onStageUpdated(std::int32_t count, float percent)
{
    if (!m_stageReports.showNow({count, m_lngStageSize, percent}))
        return;
    // Count 500 of a stage of 2000 at 25 percent reads "500 of 2000 (25%)".
    m_lblProgress[1]->setText(StageCountText(count, m_lngStageSize, percent));
    // setText only schedules a repaint, so the text becomes visible when events next run. Skipping
    // showProgress here also skips the watcher, which therefore need not see every count put on
    // the label.
    if (m_stageReports.repaintDue())
        showProgress();
}

// A stage report held back by the pacer is shown before anything else changes the lines.
void frmMain::showWaitingStageReport()
{
    // Taking the report empties the pacer's slot, so a second call before the next held report
    // does nothing. The report carries its own stage size, so its text does not depend on
    // m_lngStageSize.
    if (const auto report = m_stageReports.takeWaiting())
        m_lblProgress[1]->setText(StageCountText(report->count, report->stageSize, report->percent));
}

} // namespace workspace
