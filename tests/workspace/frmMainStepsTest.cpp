// Merge and Output on a loaded dataset, with the import run and the date dialog scripted.
#include "MainWindowFixture.h"

#include "controls/frmGetParams.h"
#include "import/CImportFile.h"
#include "import/ProgramStages.h"
#include "import/ImportRunData.h"
#include "veyshared/FileAndPath.h"
#include "workspace/frmMain.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using workspace::frmMain;

namespace {

// Settings of one import run, copied out while the run is going on, so that checks made after the
// Merge don't depend on what the importer holds by then.
struct RunSeen {
    QString file;
    std::int32_t mode;
    bool advanced;
    QString enterprise;
    QString uid;
    // One flag for two settings: true when ConfirmNonMatchingPrefix and CheckHerdPrefixInHeader
    // are both set, so a false here doesn't tell which one was missing.
    bool prefixChecks;
};

class frmMainStepsTest : public MainWindowFixture {
protected:
    // Brings the fixture to a window with a dataset loaded. The load is checked with an ASSERT,
    // and a fatal failure in SetUp keeps the test body from running against an empty window.
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        window = std::make_unique<frmMain>();
        // The asker in place before is kept for TearDown. The lambda reads exportDate when it is
        // called, so a test can change the answer between two clicks.
        previousAsker = frmMain::setExportDateAsker([this](const controls::GetParamsSetUp &setUp, QWidget *) {
            askedDefault = setUp.strParamOneDefaultIn;
            askedCaption = setUp.strFormCaption;
            return exportDate;
        });
        // A stage that does nothing and reports success. It stands in for reading, commit and
        // report, so a Merge here changes no animals or events.
        const auto pass = [](import::CImportFile &, import::ImportRunData &) { return true; };
        import::setDefaultImportStages(
            {{QStringLiteral("ValidUsageImportFile"),
              [this](import::CImportFile &i, import::ImportRunData &) {
                  // The validation stage is where the run is recorded, so runs gets one entry for
                  // each file that reaches validation, in the order the files are imported.
                  runs.push_back({i.ImportFile(), i.ImportType(), i.AdvancedAnimalMatching, i.Enterprise,
                                  i.UniqueIDToMatch, i.ConfirmNonMatchingPrefix && i.CheckHerdPrefixInHeader});
                  return true;
              }},
             {QStringLiteral("ImportEventsCSVData"), pass},
             {QStringLiteral("CommitSequence"), pass},
             {QStringLiteral("EndOfRunReport"), pass}});
        // The answer has to be queued before the click, because cmdLoad_Click asks for its file
        // during the call.
        dialogs->queueAnswer(herdDataset(QStringLiteral("Herd.QDF")));
        window->cmdLoad_Click();
        ASSERT_TRUE(window->isDataLoaded()) << messages->prompts().join('\n').toStdString();
    }
    // The stage and the asker set in SetUp both capture this fixture, so they are taken out of the
    // program-wide settings before the fixture goes away.
    void TearDown() override
    {
        import::setDefaultImportStages(import::programImportStages());
        frmMain::setExportDateAsker(previousAsker);
        window.reset();
        MainWindowFixture::TearDown();
    }

    std::unique_ptr<frmMain> window;
    frmMain::ExportDateAsker previousAsker;
    // What the scripted date dialog returns. An empty Variant plays a dialog the user abandoned.
    vb::Variant exportDate = vb::Variant(vb::fromQDate(QDate(2024, 3, 31)));
    QString askedDefault, askedCaption;
    std::vector<RunSeen> runs;
};

TEST_F(frmMainStepsTest, OutputWritesTheCsvAndResetsTheWindow)
{
    // Read before the Output, which unloads the dataset, so that the default offered is compared
    // with the data date as it stood at the click.
    const QString dataDate = vb::toQDate(g().g_dtmToday).toString(QStringLiteral("dd/MM/yyyy"));
    const QString csv = inputs.path(QStringLiteral("out/Rates.CSV"));
    QDir().mkpath(inputs.path(QStringLiteral("out")));
    dialogs->queueAnswer(csv);
    window->cmdOutput_Click();

    EXPECT_EQ(askedCaption, QStringLiteral("Select Rates Export Date"));
    EXPECT_EQ(askedDefault, dataDate); // the data date, not the calendar day
    const vey::FileDialogRequest &save = dialogs->requests().back();
    EXPECT_EQ(save.kind, vey::FileDialogRequest::Kind::Save);
    EXPECT_FALSE(save.confirmOverwrite); // the program asks its own question, after refusing what it must
    EXPECT_EQ(save.title, QStringLiteral("Select Export File"));
    EXPECT_EQ(save.filter, QStringLiteral("Mastitis Rates CSV|*.CSV"));
    // The identifier is read after the Output has reset the window, so it has to survive the reset
    // for this comparison to hold.
    EXPECT_EQ(save.fileName, window->dataSetUID() + QStringLiteral(".CSV"));

    ASSERT_TRUE(QFileInfo::exists(csv)) << messages->prompts().join('\n').toStdString();
    EXPECT_FALSE(window->isDataLoaded());
    EXPECT_TRUE(window->cmdLoad()->isEnabled());
    EXPECT_FALSE(window->cmdMerge()->isEnabled());
    EXPECT_FALSE(window->cmdOutput()->isEnabled());
    EXPECT_EQ(window->cmdLoad()->text(), QStringLiteral("Load JVR"));
    // Back to the type the window starts with; loading the dataset file in SetUp had made it 1001.
    EXPECT_EQ(window->importFileType(), 3);
    EXPECT_TRUE(spoolFiles().isEmpty());
    EXPECT_FALSE(window->isBusy());
    // After an Output the window closes without a question, and the next Output starts in its folder.
    EXPECT_FALSE(window->Form_QueryUnload(frmMain::UnloadMode::User));
    // What is remembered is the folder of the chosen file, without its name.
    EXPECT_EQ(vey::program().fp->GetDataExportLocation(QStringLiteral("MastitisCSV"), true), inputs.path(QStringLiteral("out")));
}

// Enter as the keyboard sends it, from the main keys or the keypad, presses the button that has
// the focus, as Space does.
TEST_F(frmMainStepsTest, EnterPressesTheFocusedButton)
{
    // QApplication::focusWidget() reports a widget of the active window, so without these two
    // lines the focus check in the loop would find nothing.
    window->show();
    QApplication::setActiveWindow(window.get());
    exportDate = vb::Variant(); // the date dialog abandoned
    struct Case {
        const char *what;
        QPushButton *button;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {"Enter on Merge", window->cmdMerge(), Qt::Key_Return, Qt::NoModifier},
        {"keypad Enter on Merge", window->cmdMerge(), Qt::Key_Enter, Qt::KeypadModifier},
        {"Enter on Output", window->cmdOutput(), Qt::Key_Return, Qt::NoModifier},
        {"keypad Enter on Output", window->cmdOutput(), Qt::Key_Enter, Qt::KeypadModifier},
    };
    for (const Case &c : cases) {
        const bool merge = c.button == window->cmdMerge();
        const size_t dialogsBefore = dialogs->requests().size();
        askedCaption.clear();
        // A cancel is queued for the Merge rows alone. With no export date an Output ends before
        // its save dialog, and an unused cancel would be left over for a later row.
        if (merge)
            dialogs->queueCancel();
        c.button->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), c.button) << c.what;
        QTest::sendKeyEvent(QTest::Click, c.button, c.key, QStringLiteral("\r"), c.modifiers);
        // The two traces tell which button acted. Merge adds one file request and leaves
        // askedCaption empty; Output adds no request and fills askedCaption.
        EXPECT_EQ(dialogs->requests().size(), dialogsBefore + (merge ? 1 : 0)) << c.what; // the events file asked for
        EXPECT_EQ(askedCaption.isEmpty(), merge) << c.what;                                // the export date asked for
        EXPECT_TRUE(window->isDataLoaded()) << c.what;
    }
}

TEST_F(frmMainStepsTest, AbandonedOutputKeepsTheDataset)
{
    const struct {
        const char *name;
        bool dateGiven;
    } cases[] = {{"date dialog abandoned", false}, {"save dialog cancelled", true}};
    for (const auto &c : cases) {
        exportDate = c.dateGiven ? vb::Variant(vb::fromQDate(QDate(2024, 3, 31))) : vb::Variant();
        // In the first row the Output stops at the date and this cancel stays unused. The second
        // row queues another, and since both are cancels the leftover can't alter the result.
        dialogs->queueCancel();
        window->cmdOutput_Click();
        EXPECT_TRUE(window->isDataLoaded()) << c.name;
        EXPECT_TRUE(window->cmdMerge()->isEnabled()) << c.name;
        EXPECT_TRUE(window->cmdOutput()->isEnabled()) << c.name;
        // The working copy has to stay in Spool, since the dataset is still open and a second
        // Output needs it.
        EXPECT_FALSE(spoolFiles().isEmpty()) << c.name;
        EXPECT_TRUE(messages->shown().empty()) << c.name;
    }
}

TEST_F(frmMainStepsTest, CancelledMergeChangesNothing)
{
    // Taken before the click, since a Merge that goes through rewrites the last farm line and the
    // data date.
    const QStringList before = window->farmDetailLines();
    const vb::Date dataDate = g().g_dtmToday;
    dialogs->queueCancel();
    window->cmdMerge_Click();
    // Not even validation was reached: the cancel ends the Merge before an importer is run.
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(window->farmDetailLines(), before);
    EXPECT_EQ(g().g_dtmToday, dataDate);
    EXPECT_TRUE(window->cmdOutput()->isEnabled());
    EXPECT_FALSE(window->isBusy());
}

TEST_F(frmMainStepsTest, MergeImportsEachFileWithItsOwnImporter)
{
    const QString uid = window->dataSetUID();
    const QString folder = inputs.path(QStringLiteral("events"));
    QDir().mkpath(folder);
    // A heading line is enough as content, because the stages that would read and commit the rows
    // are replaced in SetUp.
    for (const char *name : {"a.csv", "b.csv", "c.csv"})
        inputs.write(QStringLiteral("events/") + QLatin1String(name), "DATE,LINENO,EVENT\r\n");
    dialogs->queueAnswer(QStringList{folder + QStringLiteral("/a.csv"), folder + QStringLiteral("/b.csv"),
                                     folder + QStringLiteral("/c.csv")});
    g().g_dtmToday = vb::fromQDate(QDate(2020, 1, 1)); // renewed from the calendar first
    window->cmdMerge_Click();

    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(dialogs->requests().back().title, QStringLiteral("Find Event Data File"));
    EXPECT_EQ(dialogs->requests().back().kind, vey::FileDialogRequest::Kind::OpenMany);
    for (size_t i = 0; i < runs.size(); ++i) {
        // Run 0 has to be a.csv, run 1 b.csv and run 2 c.csv, so this also checks that the files
        // are imported in the order they were selected.
        EXPECT_EQ(runs[i].file, folder + QLatin1Char('/') + QChar('a' + static_cast<char>(i)) + QStringLiteral(".csv"));
        EXPECT_EQ(runs[i].mode, 10);
        EXPECT_TRUE(runs[i].advanced);
        EXPECT_EQ(runs[i].enterprise, QStringLiteral("B"));
        EXPECT_EQ(runs[i].uid, uid);
        EXPECT_TRUE(runs[i].prefixChecks);
    }
    EXPECT_EQ(window->mergedFiles(), 3);
    EXPECT_EQ(window->importer()->ImportTag(), QStringLiteral("Events CSV"));
    // Built from the date as it is after the Merge, so the farm line has to show the renewed date,
    // not the 2020 one set above.
    const QString lastAction = QStringLiteral("Last Action: ") + vb::toQDate(g().g_dtmToday).toString(QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(window->farmDetailLines().last(), lastAction);
    EXPECT_GT(g().g_dtmToday.serial, vb::fromQDate(QDate(2020, 1, 1)).serial);
    EXPECT_TRUE(window->isDataLoaded());
    // Merge remembers its folder under a key of its own, apart from the one an Output uses.
    EXPECT_EQ(vey::program().fp->GetDataExportLocation(QStringLiteral("MastitisCSVMerge"), true), folder);
}

} // namespace
