// The Merge's report through the main window: the events file's own check, reader and summary
// run, while the checks and the commit pass without writing.
#include "MainWindowFixture.h"

#include "import/CImportFile.h"
#include "import/ImportReportStep.h"
#include "import/ImportRunData.h"
#include "import/ProgramStages.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/LogViewerService.h"
#include "workspace/frmMain.h"

using workspace::frmMain;

namespace {

// Merges a small events file into a loaded herd and checks the summary, the question after it and
// the log of rejected lines. SetUp loads the herd with two stages replaced by ones that just pass,
// and mergeFile then queues the file and clicks Merge. Message answers are queued before the
// merge, in the order the prompts come, and a recording viewer notes which logs are opened.
class frmMainMergeReportTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        vey::setLogViewerService(viewer);
        import::setImportSummary({});
        const auto pass = [](import::CImportFile &, import::ImportRunData &) { return true; };
        import::ImportStages stages = import::programImportStages();
        stages.insert(QStringLiteral("PreImportChecks"), pass);
        stages.insert(QStringLiteral("CommitSequence"), pass);
        import::setDefaultImportStages(stages);
        window = std::make_unique<frmMain>();
        dialogs->queueAnswer(herdDataset(QStringLiteral("Herd.QDF")));
        window->cmdLoad_Click();
        ASSERT_TRUE(window->isDataLoaded()) << messages->prompts().join('\n').toStdString();
        // Drops what the Load showed, so that index 0 in the tests is the first prompt of the
        // merge.
        messages->clear();
    }
    void TearDown() override
    {
        import::setDefaultImportStages({});
        // A fresh recorder takes over, so the service no longer refers to this test's viewer.
        vey::setLogViewerService(std::make_shared<vey::RecordingLogViewer>());
        window.reset();
        MainWindowFixture::TearDown();
    }
    void mergeFile(const QByteArray &text)
    {
        dialogs->queueAnswer(inputs.write(QStringLiteral("events.csv"), text));
        window->cmdMerge_Click();
    }
    QString logPath() const { return vey::FileAndPath::WritableFolder() + QStringLiteral("/ERROR/UsageImportError.LOG"); }

    std::unique_ptr<frmMain> window;
    std::shared_ptr<vey::RecordingLogViewer> viewer = std::make_shared<vey::RecordingLogViewer>();
};

// One good line with DAYS left empty, one with a bad date, and one whose DAYS is beyond a 32-bit
// integer (at most 2147483647).
const QByteArray kFile = "DATE,LINENO,EVENT,DAYS\r\n01/03/2021,1,HEAT,\r\nnot a date,2,HEAT,\r\n01/03/2021,3,HEAT,99999999999\r\n";

TEST_F(frmMainMergeReportTest, YesWritesTheLogAndOpensIt)
{
    messages->queueAnswer(vey::mb::AnsOK);
    messages->queueAnswer(vey::mb::AnsYes);
    mergeFile(kFile);
    const QStringList prompts = messages->prompts();
    ASSERT_GE(prompts.size(), 2) << prompts.join('\n').toStdString();
    // The good line counts as processed but not as imported, since the commit stage here only
    // returns true.
    EXPECT_EQ(prompts[0], QStringLiteral("From events.csv: 3 lines processed, 0 imported and 2 rejected."));
    EXPECT_EQ(messages->shown()[0].title, QStringLiteral("Import Event Data"));
    EXPECT_EQ(prompts[1], QStringLiteral("Do you wish to see the rejected/amalgamated items?"));
    EXPECT_EQ(viewer->opened(), QStringList{logPath()});
    QFile log(logPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(log.readAll()),
              QStringLiteral("Rejected Lines:\r\nLine 3: not a date,2,HEAT, - the DATE is not a date\r\n"
                             "Line 4: 01/03/2021,3,HEAT,99999999999,, - DAYS is not a whole number that fits\r\n\r\n"));
}

TEST_F(frmMainMergeReportTest, NoWritesNoLog)
{
    messages->queueAnswer(vey::mb::AnsOK);
    messages->queueAnswer(vey::mb::AnsNo);
    mergeFile(kFile);
    EXPECT_EQ(messages->prompts().size(), 2) << messages->prompts().join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(logPath()));
    EXPECT_TRUE(viewer->opened().isEmpty());
    EXPECT_TRUE(window->isDataLoaded());
}

} // namespace
