// A Load of a JVR extract whose commit cannot take the CONTROL lock, or whose stage fails: the
// window says so, and no dataset is kept.
#include "MainWindowFixture.h"

#include "dao/ControlLock.h"
#include "import/CImportFile.h"
#include "import/ProgramStages.h"
#include "support/TestSupport.h"
#include "vb/VbError.h"
#include "workspace/frmMain.h"

namespace {

// Swaps import stages by name, then runs a Load through the main window and judges it by the
// messages shown, the loaded flag and the files in Spool. A test calls stagesWith before
// loadExtract, because the stages must be in place when Load is clicked. They are set as defaults
// outside the fixture object, so TearDown empties them again.
class LoadCommitFailureTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        window = std::make_unique<workspace::frmMain>();
    }
    void TearDown() override
    {
        import::setDefaultImportStages({});
        window.reset();
        MainWindowFixture::TearDown();
    }
    // The program's stages, with the checks and the commit stages passing unless replaced.
    void stagesWith(const QString &member, import::ImportStage stage)
    {
        import::ImportStages stages = import::programImportStages();
        for (const char *name : {"PreImportChecks", "CreateLivestockRecords", "CreateGenealogyRecords", "CreateEvents",
                                 "CreateRecordings", "UpdateSireStockItems", "EndOfRunReport"})
            stages.insert(QLatin1String(name), [](import::CImportFile &, import::ImportRunData &) { return true; });
        // Goes in after the loop so that it replaces a passing entry of the same name, as with
        // CreateEvents. CommitSequence is not in that list, so the program's own one runs unless
        // it is given here.
        stages.insert(member, std::move(stage));
        import::setDefaultImportStages(stages);
    }
    // The fixture extract, or its first bytes.
    void loadExtract(qsizetype bytes = -1)
    {
        QFile fixture(testsupport::dataPath(QStringLiteral("jvr/small.DAT")));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        const QByteArray whole = fixture.readAll();
        // A negative count sends the whole fixture, 200 only its first 200 bytes. The answer is
        // queued first because the click asks for the file.
        dialogs->queueAnswer(inputs.write(QStringLiteral("JVR0001.DAT"), bytes < 0 ? whole : whole.left(bytes)));
        window->cmdLoad_Click();
    }
    std::unique_ptr<workspace::frmMain> window;
};

TEST_F(LoadCommitFailureTest, ALockHeldElsewhereFailsTheLoad)
{
    stagesWith(QStringLiteral("CommitSequence"), [](import::CImportFile &importer, import::ImportRunData &run) {
        // Held by this local until the lambda returns, so the real CommitSequence runs from start
        // to end with the lock taken.
        const auto elsewhere = dao::ControlLock::tryAcquire(g().DBDll->path(), QStringLiteral("Add Group Feeds"));
        return import::CommitSequence(importer, run);
    });
    loadExtract();
    ASSERT_EQ(messages->shown().size(), 1u) << messages->prompts().join('\n').toStdString();
    EXPECT_EQ(messages->shown()[0].prompt, QStringLiteral("Sorry - import of JVR data has failed."));
    EXPECT_FALSE(window->isDataLoaded());
    EXPECT_TRUE(spoolFiles().isEmpty());
}

TEST_F(LoadCommitFailureTest, AFailingStageShowsItsError)
{
    // The return type is spelled out because a body that only throws would deduce void.
    stagesWith(QStringLiteral("CreateEvents"), [](import::CImportFile &, import::ImportRunData &) -> bool {
        throw vb::VbError(3022, QStringLiteral("CreateEvents"), QStringLiteral("injected failure"));
    });
    loadExtract();
    ASSERT_EQ(messages->shown().size(), 1u) << messages->prompts().join('\n').toStdString();
    EXPECT_TRUE(messages->shown()[0].prompt.contains(QStringLiteral("injected failure")));
    EXPECT_FALSE(window->isDataLoaded());
    EXPECT_TRUE(spoolFiles().isEmpty());
}

TEST_F(LoadCommitFailureTest, AnExtractRefusedAfterItsReadLeavesTheWindowReadyForTheNextLoad)
{
    stagesWith(QStringLiteral("EndOfRunReport"), [](import::CImportFile &, import::ImportRunData &) { return true; });
    loadExtract(200); // cut short
    ASSERT_EQ(messages->shown().size(), 2u) << messages->prompts().join('\n').toStdString();
    EXPECT_TRUE(messages->shown()[0].prompt.contains(QStringLiteral("The extract is incomplete")));
    EXPECT_FALSE(window->isDataLoaded());
    EXPECT_TRUE(spoolFiles().isEmpty());

    // The same window now loads the whole file under the same name, so anything left over from the
    // refused Load would show here.
    messages->clear();
    loadExtract();
    EXPECT_TRUE(window->isDataLoaded()) << messages->prompts().join('\n').toStdString();
}

} // namespace
