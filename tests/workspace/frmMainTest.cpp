// The main window driven offscreen: start state, Load of dataset files, refusals, close rules,
// links and the progress lines of an import.
#include "MainWindowFixture.h"

#include "controls/frmGetParams.h"
#include "controls/veyCombo.h"
#include "dao/Recordset.h"
#include "import/CImportFile.h"
#include "import/ImportRunData.h"
#include "support/TestSupport.h"
#include "veyanimals/HerdObjects.h"
#include "vb/VbError.h"
#include "datasets/LiveCowCount.h"
#include "workspace/frmMain.h"
#include "workspace/frmMainLinks.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <zip.h>

using workspace::frmMain;

namespace {

// Writes a zip archive with the given members (name -> file to store).
void writeZip(const QString &archive, const QList<QPair<QString, QString>> &members)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const auto &[name, file] : members) {
        zip_source_t *source = zip_source_file(zip, QFile::encodeName(file).constData(), 0, -1);
        ASSERT_NE(source, nullptr);
        ASSERT_GE(zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_OVERWRITE), 0);
    }
    ASSERT_EQ(zip_close(zip), 0);
}

class frmMainTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        window = std::make_unique<frmMain>();
        previousOpener = workspace::setDocumentOpener([this](const QString &target) { opened << target; });
    }
    void TearDown() override
    {
        workspace::setDocumentOpener(previousOpener);
        window.reset();
        MainWindowFixture::TearDown();
    }

    void load(const QString &file)
    {
        dialogs->queueAnswer(file);
        window->cmdLoad_Click();
    }

    std::unique_ptr<frmMain> window;
    workspace::DocumentOpener previousOpener;
    QStringList opened;
};

TEST_F(frmMainTest, StartsReadyForAJVRLoad)
{
    EXPECT_EQ(window->cmdLoad()->text(), QStringLiteral("Load JVR"));
    EXPECT_EQ(window->lblProgName()->text(), QStringLiteral("JVR Mastitis Data Converter"));
    EXPECT_EQ(window->lblVerNo()->text(), QStringLiteral("Version 1.1.003"));
    EXPECT_TRUE(window->cmdLoad()->isEnabled());
    EXPECT_FALSE(window->cmdMerge()->isEnabled());
    EXPECT_FALSE(window->cmdOutput()->isEnabled());
    EXPECT_TRUE(window->fraFarmDetail()->isHidden());
    EXPECT_TRUE(window->fraProcess()->isHidden());
    EXPECT_TRUE(window->cmdOptions()->isHidden());
    EXPECT_EQ(window->cmdMerge()->text(), QStringLiteral("Merge Mastitis Data "));
}

TEST_F(frmMainTest, LoadOfADatasetFileShowsTheFarmAndStampsControl)
{
    const QString qdf = herdDataset(QStringLiteral("Herd.QDF"));
    load(qdf);

    ASSERT_TRUE(messages->shown().empty()) << messages->prompts().join('\n').toStdString();
    ASSERT_TRUE(window->isDataLoaded());
    EXPECT_FALSE(window->cmdLoad()->isEnabled());
    EXPECT_TRUE(window->cmdMerge()->isEnabled());
    EXPECT_TRUE(window->cmdOutput()->isEnabled());
    EXPECT_FALSE(window->fraFarmDetail()->isHidden());
    EXPECT_EQ(window->importFileType(), 1001);

    // The dialog offered the family's dataset files beside the JVR files.
    ASSERT_EQ(dialogs->requests().size(), 1u);
    EXPECT_EQ(dialogs->requests()[0].title, QStringLiteral("Find JVR File"));
    EXPECT_EQ(dialogs->requests()[0].filter, QStringLiteral("JVR Files (JVR*.EXE/.DAT)|JVR*.EXE;*.DAT;*.QDZ;*.QDF"));

    const QString uid = window->dataSetUID();
    ASSERT_FALSE(uid.isEmpty());
    const QStringList lines = window->farmDetailLines();
    ASSERT_EQ(lines.size(), 8) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Smith & Sons"));
    EXPECT_EQ(lines[1], uid);
    EXPECT_EQ(lines[2], QStringLiteral("12/345/6789"));
    EXPECT_EQ(lines[3], QStringLiteral("John Smith"));
    EXPECT_EQ(lines[4], QStringLiteral("Hill Farm"));
    EXPECT_EQ(lines[5], QStringLiteral("%1 live cows in herd").arg(datasets::CountLiveCowsInDataSet()));
    EXPECT_TRUE(lines[6].startsWith(QStringLiteral("Last Rec: "))) << lines[6].toStdString();
    EXPECT_EQ(lines[7], QStringLiteral("Last Action: ") + vb::toQDate(g().g_dtmToday).toString(QStringLiteral("dd/MM/yyyy")));
    // The data date is the herd's latest event, not the calendar day.
    EXPECT_LT(g().g_dtmToday.serial, vb::fromQDate(clock->today()).serial);

    auto &db = *datasets::openDataset().db();
    dao::Recordset control = db.openRecordset(QStringLiteral("SELECT * FROM CONTROL"), dao::RecordsetType::Snapshot);
    EXPECT_EQ(control.value(QStringLiteral("CFYQDataSource")).toString(), QStringLiteral("1001"));
    EXPECT_EQ(control.value(QStringLiteral("CFYQUID")).toString(), uid);
    EXPECT_EQ(control.value(QStringLiteral("CFDataVerNo")).toString(), QStringLiteral("999999.1.0"));
    EXPECT_EQ(control.value(QStringLiteral("CFYQDataSourceLocation")).toString(), qdf);
    EXPECT_EQ(vb::toQDate(control.value(QStringLiteral("CFYQCreatedDate")).toDate()), QDate(2024, 5, 20));
    control.close();
}

TEST_F(frmMainTest, LoadOfAnArchiveUnpacksItIntoSpool)
{
    const QString qdf = herdDataset(QStringLiteral("Inner.QDF"));
    const QString qdz = inputs.path(QStringLiteral("Herd.qdz"));
    writeZip(qdz, {{QStringLiteral("Herd.QDF"), qdf}});
    load(qdz);

    ASSERT_TRUE(window->isDataLoaded()) << messages->prompts().join('\n').toStdString();
    EXPECT_EQ(window->farmDetailLines().value(0), QStringLiteral("Smith & Sons"));
    EXPECT_EQ(window->farmDetailLines().size(), 8);
    // The unpacked copy became the working dataset.
    EXPECT_EQ(spoolFiles(), QStringList{window->dataSetName() + QStringLiteral(".CDF")});
}

TEST_F(frmMainTest, ArchiveNotNamedLikeItsDatasetLoadsAnEmptyHerd)
{
    const QString qdz = inputs.path(QStringLiteral("Herd.QDZ"));
    writeZip(qdz, {{QStringLiteral("Other.QDF"), datasetFile(QStringLiteral("x.QDF"))}});
    load(qdz);

    ASSERT_TRUE(window->isDataLoaded());
    const QStringList lines = window->farmDetailLines();
    EXPECT_EQ(lines.value(0), QStringLiteral("HOME FARM"));
    EXPECT_TRUE(lines.contains(QStringLiteral("0 live cows in herd")));
    // Without recordings there is no "Last Rec: " line: "Last Action: " is the last one.
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Last Action: ")));
}

TEST_F(frmMainTest, ArchiveMembersThatLeaveSpoolAreRefused)
{
    const QString dataset = datasetFile(QStringLiteral("x.QDF"));
    const struct {
        const char *member;
    } cases[] = {{"../Escaped.QDF"}, {"sub/Herd.QDF"}, {"/tmp/Absolute.QDF"}, {"..\\Escaped.QDF"}};
    for (const auto &c : cases) {
        const QString qdz = inputs.path(QStringLiteral("Herd.QDZ"));
        writeZip(qdz, {{QStringLiteral("Herd.QDF"), dataset}, {QString::fromLatin1(c.member), dataset}});
        messages->clear();
        load(qdz);

        EXPECT_FALSE(window->isDataLoaded()) << c.member;
        ASSERT_EQ(messages->shown().size(), 1u) << c.member;
        EXPECT_EQ(messages->shown()[0].prompt,
                  QStringLiteral("Error 122 (Unable to uncompress datafile) in procedure ProcessImportData of Form frmMain"));
        EXPECT_TRUE(spoolFiles().isEmpty()) << spoolFiles().join(',').toStdString();
        EXPECT_FALSE(QFileInfo::exists(programFolder.path(QStringLiteral("Escaped.QDF"))));
        EXPECT_FALSE(QFileInfo::exists(programFolder.path(QStringLiteral("Spool/sub"))));
        // A failed Load keeps offering the dataset files.
        EXPECT_EQ(window->importFileType(), 3);
    }
}

TEST_F(frmMainTest, NewerDatasetIsRefusedAndLeavesSpoolEmpty)
{
    const QString qdf = datasetFile(QStringLiteral("New.QDF"), QStringLiteral("UPDATE CONTROL SET CFDataVerNo = '12.0.0'"));
    load(qdf);

    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].prompt,
              QStringLiteral("Error 453 (The data you are trying to use appears to have been created on a newer "
                             "version of the program\r\nPlease update your version of JVR to PLQ Converter and try "
                             "again.) in procedure ProcessImportData of Form frmMain"));
    EXPECT_EQ(messages->shown()[0].buttons, 16);
    EXPECT_TRUE(spoolFiles().isEmpty()) << spoolFiles().join(',').toStdString();
    EXPECT_FALSE(window->isDataLoaded());
    EXPECT_TRUE(window->cmdLoad()->isEnabled());
    EXPECT_FALSE(window->cmdMerge()->isEnabled());
    EXPECT_EQ(window->importFileType(), 3);
}

TEST_F(frmMainTest, CancelledDialogChangesNothing)
{
    dialogs->queueCancel();
    window->cmdLoad_Click();
    EXPECT_TRUE(messages->shown().empty());
    EXPECT_FALSE(window->isDataLoaded());
    EXPECT_FALSE(window->isBusy());
    EXPECT_TRUE(window->cmdLoad()->isEnabled());
    EXPECT_FALSE(window->cmdMerge()->isEnabled());
    EXPECT_TRUE(spoolFiles().isEmpty());
    EXPECT_FALSE(g().g_bSuppressMessages);
}

TEST_F(frmMainTest, AnInvalidJVRExtractIsRefusedAndTheLoadFails)
{
    load(inputs.write(QStringLiteral("JVR0001.DAT"), "header\n"));
    ASSERT_EQ(messages->shown().size(), 2u);
    EXPECT_EQ(messages->shown()[0].prompt, QStringLiteral("The selected JVR file is invalid for this import.\r\n"
                                                          "Please select another file and try again."));
    EXPECT_EQ(messages->shown()[0].buttons, 64);
    EXPECT_EQ(messages->shown()[0].title, QStringLiteral("JVR to PLQ Converter"));
    EXPECT_EQ(messages->shown()[1].prompt, QStringLiteral("Sorry - import of JVR data has failed."));
    EXPECT_EQ(messages->shown()[1].buttons, 16);
    EXPECT_TRUE(spoolFiles().isEmpty());
    EXPECT_FALSE(window->isDataLoaded());
}

TEST_F(frmMainTest, CloseRules)
{
    using Mode = frmMain::UnloadMode;
    // Ready: closes without a question.
    EXPECT_FALSE(window->Form_QueryUnload(Mode::User));
    EXPECT_TRUE(messages->shown().empty());

    load(herdDataset(QStringLiteral("Herd.QDF")));
    ASSERT_TRUE(window->isDataLoaded());
    const QString question = QStringLiteral("Data has been loaded but the data file has not been output.\r\n"
                                            "Are you sure you want to exit the program before outputting the file?");
    messages->queueAnswer(vey::mb::AnsNo);
    EXPECT_TRUE(window->Form_QueryUnload(Mode::User));
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].prompt, question);
    EXPECT_EQ(messages->shown()[0].buttons, 292);
    EXPECT_TRUE(window->isDataLoaded());

    messages->queueAnswer(vey::mb::AnsYes);
    EXPECT_FALSE(window->Form_QueryUnload(Mode::Code));
    window->Form_Unload();
    EXPECT_TRUE(spoolFiles().isEmpty());
    EXPECT_FALSE(datasets::openDataset().isSet());
}

TEST_F(frmMainTest, LinksOpenTheirPagesOnlyWhenIdle)
{
    window->imgCompany_Click(3);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], workspace::LogoPage(workspace::LoadMainWindowLinks(), QStringLiteral("ORLBPLQ")));

    messages->queueAnswer(vey::mb::AnsCancel);
    window->lblUpdateProgramLink_Click();
    EXPECT_EQ(opened.size(), 1); // Cancel opens nothing
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].title, QStringLiteral("Program Update Notes"));
    EXPECT_EQ(messages->shown()[0].buttons, 65);

    window->show();
    messages->queueAnswer(vey::mb::AnsOK);
    window->lblUpdateProgramLink_Click();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened[1].endsWith(QStringLiteral("/JVR_PLQ_Converter/JVR_PLQ_Converter_Update.exe")));
    EXPECT_FALSE(window->isVisible()); // closed itself through the normal close path
}

TEST_F(frmMainTest, FarmDetailLines)
{
    for (int i = 0; i < 9; ++i)
        window->AddFarmDetail(QStringLiteral("line %1").arg(i), i == 0);
    EXPECT_EQ(window->lblFarmDetails(7)->text(), QStringLiteral("line 8")); // a ninth overwrites line 7

    window->AddFarmDetail(QStringLiteral("Name"), true);
    window->AddFarmDetail(QStringLiteral("   "));
    window->AddFarmDetail(QStringLiteral("\t")); // only blanks are trimmed: a tab keeps its line
    window->AddFarmDetail(QStringLiteral("Last Action: 01/01/2024"));
    EXPECT_EQ(window->farmDetailLines(),
              (QStringList{QStringLiteral("Name"), QStringLiteral("\t"), QStringLiteral("Last Action: 01/01/2024")}));
    window->SetLastAction(QStringLiteral("Last Action: 02/02/2024"));
    EXPECT_EQ(window->lblFarmDetails(2)->text(), QStringLiteral("Last Action: 02/02/2024"));

    for (int i = 0; i < 8; ++i)
        window->AddFarmDetail(QStringLiteral("x%1").arg(i), i == 0);
    window->SetLastAction(QStringLiteral("Last Action: 03/03/2024"));
    EXPECT_FALSE(window->farmDetailLines().contains(QStringLiteral("Last Action: 03/03/2024")));
}

TEST_F(frmMainTest, ImportEventsDriveTheProgressLines)
{
    import::CImportFile *importer = window->importer();
    QLabel *first = window->lblProgress(0);
    QLabel *second = window->lblProgress(1);

    emit importer->AnimalsStarted(250);
    emit importer->AnimalsUpdated(12, 4.8f);
    EXPECT_EQ(first->text(), QStringLiteral("Creating Animal Records"));
    EXPECT_EQ(second->text(), QStringLiteral("12 of 250 (4.8%)"));

    emit importer->EventsStarted(40); // the second line stays until the stage's first update
    EXPECT_EQ(first->text(), QStringLiteral("Creating Event Records"));
    EXPECT_EQ(second->text(), QStringLiteral("12 of 250 (4.8%)"));
    emit importer->GenealogyUpdated(10, 25.0f); // shown against the latest stage's total
    EXPECT_EQ(second->text(), QStringLiteral("10 of 40 (25%)"));

    const struct {
        const char *section;
        const char *expected;
    } checks[] = {{"Matching Animals /s% done", "Matching Animals 50% done"},
                  {"Matching Animals done", "Matching Animals done 50%"}};
    for (const auto &c : checks) {
        emit importer->PreImportCheckUpdated(1, QString::fromLatin1(c.section), 50.0f);
        EXPECT_EQ(first->text(), QStringLiteral("Checking File"));
        EXPECT_EQ(second->text(), QString::fromLatin1(c.expected));
    }
    emit importer->ReadingFile(11, QStringLiteral("Validating File"));
    EXPECT_EQ(first->text(), QStringLiteral("Reading File"));
    EXPECT_EQ(second->text(), QStringLiteral("Validating File"));
    emit importer->ReadingFileUpdated(5, QStringLiteral("Validating File"), 12.5f);
    EXPECT_EQ(second->text(), QStringLiteral("Validating File 12.5%"));
    emit importer->RecordingsStarted(3);
    EXPECT_EQ(first->text(), QStringLiteral("Adding Recordings"));
}

} // namespace

namespace {

class frmMainSourceTest : public MainWindowFixture {
protected:
    void TearDown() override
    {
        workspace::frmMain::setSourceDialogRunner({});
        MainWindowFixture::TearDown();
    }
};

TEST_F(frmMainSourceTest, SourceChoiceRenamesTheLoad)
{
    workspace::frmMain window;
    // Abandoned: nothing changes.
    workspace::frmMain::setSourceDialogRunner([](controls::frmGetParams &dialog) { dialog.cmdAbandon->click(); });
    window.cmdOptions_Click();
    EXPECT_EQ(window.cmdLoad()->text(), QStringLiteral("Load JVR"));
    EXPECT_EQ(window.importFileType(), 3);

    // The family's dataset files: type 1001, captions from the source's short name.
    QString caption;
    workspace::frmMain::setSourceDialogRunner([&caption](controls::frmGetParams &dialog) {
        caption = dialog.windowTitle();
        // The user picks the entry in the focused list, then commits.
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        dialog.cboParamOne->setFocus();
        dialog.veyGPcboParamOne->SetText(QStringLiteral("Veyro dataset or archive"));
        dialog.cmdCommit->click();
    });
    window.cmdOptions_Click();
    EXPECT_EQ(caption, QStringLiteral("Import File Data Source"));
    EXPECT_EQ(window.importFileType(), 1001);
    EXPECT_EQ(window.cmdLoad()->text(), QStringLiteral("Load Veyro"));
    EXPECT_EQ(window.lblProgName()->text(), QStringLiteral("Veyro Mastitis Data Converter"));
    EXPECT_EQ(window.importer()->ImportTag(), QStringLiteral("Veyro"));
}

} // namespace

namespace {

class frmMainImportTest : public frmMainTest {
protected:
    void TearDown() override
    {
        import::setDefaultImportStages({});
        frmMainTest::TearDown();
    }
    // The commit sequence as the test gives it; the end-of-run report does nothing.
    void commitWith(import::ImportStage commit)
    {
        import::setDefaultImportStages({{QStringLiteral("CommitSequence"), std::move(commit)},
                                        {QStringLiteral("EndOfRunReport"),
                                         [](import::CImportFile &, import::ImportRunData &) { return true; }}});
    }
    QString extract()
    {
        QFile fixture(testsupport::dataPath(QStringLiteral("jvr/small.DAT")));
        EXPECT_TRUE(fixture.open(QIODevice::ReadOnly));
        return inputs.write(QStringLiteral("JVR0001.DAT"), fixture.readAll());
    }
};

TEST_F(frmMainImportTest, JVRExtractReachesTheCommitWithItsAnimals)
{
    QString runFile;
    QStringList lineNumbers;
    commitWith([&](import::CImportFile &i, import::ImportRunData &) {
        runFile = i.ImportFile();
        EXPECT_EQ(i.Enterprise, QStringLiteral("B1"));
        EXPECT_TRUE(i.SuppressMessages);
        for (const veyanimals::CLivestock &cow : i.ImportAnimals()->Animals)
            lineNumbers << cow.MgtCode;
        i.LiveCowIDs.insert(1, {});
        return true;
    });
    const QString file = extract();
    load(file);

    ASSERT_TRUE(window->isDataLoaded()) << messages->prompts().join('\n').toStdString();
    EXPECT_EQ(runFile, file);
    EXPECT_EQ(lineNumbers, (QStringList{"1", "2"}));
    EXPECT_EQ(window->importFileType(), 3);
    const QStringList lines = window->farmDetailLines();
    EXPECT_EQ(lines.value(0), QStringLiteral("Brook, Top Farm"));
    EXPECT_EQ(lines.value(2), QStringLiteral("12/345/0001"));
    EXPECT_TRUE(lines.contains(QStringLiteral("1 live cow in herd")));
    auto &db = *datasets::openDataset().db();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT CFYQDataSource FROM CONTROL")).toString(), QStringLiteral("3"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT CFYQDataSourceLocation FROM CONTROL")).toString(), file);
}

TEST_F(frmMainImportTest, WithoutACommitSequenceTheLoadReportsItAndKeepsNothing)
{
    import::setDefaultImportStages({});
    load(extract());
    ASSERT_EQ(messages->shown().size(), 1u) << messages->prompts().join('\n').toStdString();
    EXPECT_TRUE(messages->shown()[0].prompt.contains(QStringLiteral("CommitSequence is not part of this build")));
    EXPECT_FALSE(window->isDataLoaded());
    EXPECT_TRUE(spoolFiles().isEmpty());
}

TEST_F(frmMainImportTest, WhileAStepRunsLinksAndUserClosesAreIgnored)
{
    bool refusedUserClose = false, allowedCodeClose = false;
    QString firstLine;
    commitWith([&](import::CImportFile &, import::ImportRunData &run) {
        window->imgCompany_Click(0);
        window->lblUpdateProgramLink_Click();
        refusedUserClose = window->Form_QueryUnload(frmMain::UnloadMode::User);
        allowedCodeClose = !window->Form_QueryUnload(frmMain::UnloadMode::Code);
        firstLine = window->lblProgress(0)->text();
        run.result = false;
        return false;
    });
    load(extract());

    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(refusedUserClose);
    EXPECT_TRUE(allowedCodeClose);
    EXPECT_EQ(firstLine, QStringLiteral("Reading File"));
    // Only the failure itself was reported; nothing of the attempt stays in Spool.
    EXPECT_EQ(messages->prompts(), QStringList{QStringLiteral("Sorry - import of JVR data has failed.")});
    EXPECT_TRUE(spoolFiles().isEmpty());
    EXPECT_FALSE(window->isBusy());
}

} // namespace

namespace {

TEST_F(frmMainImportTest, AStepThatEndsTheProgramLeavesNothingInSpool)
{
    commitWith([](import::CImportFile &, import::ImportRunData &) -> bool { throw vb::ProgramEnd(1); });
    window->show();
    dialogs->queueAnswer(extract());
    window->cmdLoad()->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(spoolFiles().isEmpty());
    EXPECT_FALSE(datasets::openDataset().isSet());
}

} // namespace
