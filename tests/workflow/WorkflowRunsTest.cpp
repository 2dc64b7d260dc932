// The Merge and Output runs without a window: scripted file dialogs, a scripted import run and a
// generated herd opened as the program's dataset.
#include "dao/DataTemplate.h"
#include "dao/Database.h"
#include "datasets/DataDate.h"
#include "datasets/DatasetOverview.h"
#include "import/CImportFile.h"
#include "import/ImportModes.h"
#include "import/ProgramStages.h"
#include "support/ProgramFolderFixture.h"
#include "vb/DateFunctions.h"
#include "vb/Format.h"
#include "herdsim/HerdSimulator.h"
#include "veyshared/Clock.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/FileDialogService.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"
#include "workflow/LoadRun.h"
#include "workflow/MergeRun.h"
#include "workflow/OutputRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Each test starts with a generated herd open in g().DBDll and a known UID in its CONTROL table.
// The runs report through callbacks, which the tests point at local lists, while file dialogs take
// queued answers and messages are collected for comparison. The open dataset and the default
// import stages are shared program state, so a test that changes the stages relies on TearDown to
// put them back.
class WorkflowRunsTest : public ProgramFolderFixture {
protected:
    void SetUp() override
    {
        ProgramFolderFixture::SetUp();
        auto db = dao::Database::open(herdDataset(QStringLiteral("Herd.QDF")));
        // The merge test expects every importer to be given this UID, so it is fixed here whatever
        // the generator wrote.
        db->execute(QStringLiteral("UPDATE CONTROL SET CFYQUID = 'Q0123456789A'"));
        g().DBDll = db;
        g().g_strMainBreedingStockType = datasets::GetMainBreedingStockType();
    }

    // Runs even when an assertion ended the test early. The merge test's stages hold a reference
    // to one of its local variables, so they must be replaced before another import can run.
    void TearDown() override
    {
        import::setDefaultImportStages(import::programImportStages());
        ProgramFolderFixture::TearDown();
    }
};

TEST_F(WorkflowRunsTest, LoadOfADatasetFileOpensItsWorkingCopyAndNamesTheFarm)
{
    // Closes the herd SetUp opened, so that the handle checked after each load is the one the load
    // left behind.
    datasets::CloseProgramDataSet();
    const QString broken = inputs.write(QStringLiteral("Broken.QDZ"), "not an archive");

    const struct {
        QString file;
        bool loads;
    } cases[] = {{inputs.path(QStringLiteral("Herd.QDF")), true}, {broken, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // The prompts are compared per case, so those of the case before must go.
        messages->clear();
        import::CImportFile importer;
        importer.Init(import::kModeJVR);
        importer.setImportFile(c.file);
        QStringList captions;
        std::vector<bool> cursor;
        // Only the detail text of each caption is kept. The second callback records each cursor
        // switch in order, which lets the failing case check the exact sequence.
        workflow::LoadRun run(importer, {[&captions](const QString &, const QString &detail) { captions << detail; },
                                         [&cursor](bool on) { cursor.push_back(on); }});
        EXPECT_EQ(run.process(import::kModeFamilyDataset), c.loads) << messages->prompts().join('\n').toStdString();
        const QString working = ownSpool() + QLatin1Char('/') + run.dataSetName() + QStringLiteral(".CDF");
        if (!c.loads) {
            // The whole list is compared, so a second message would fail the test as well as a
            // wrong one.
            EXPECT_EQ(messages->prompts(),
                      QStringList{QStringLiteral("The file Broken.QDZ could not be unpacked: it cannot be opened as an "
                                                 "archive (Not a zip archive).")})
                << messages->prompts().join('\n').toStdString();
            // A refused archive gives exactly one cursor call, switching it off; it is not
            // switched on first.
            EXPECT_EQ(cursor, std::vector<bool>{false});
            EXPECT_FALSE(QFileInfo::exists(working));
            EXPECT_EQ(g().DBDll, nullptr);
            continue;
        }
        EXPECT_TRUE(messages->prompts().isEmpty());
        EXPECT_TRUE(QFileInfo::exists(working));
        // Stops here on a null handle, because the next line dereferences it.
        ASSERT_NE(g().DBDll, nullptr);
        EXPECT_EQ(g().DBDll->scalar(QStringLiteral("SELECT CFYQUID FROM CONTROL")).toString(), run.dataSetUID());
        const QStringList lines = run.farmDetails();
        ASSERT_GE(lines.size(), 7);
        EXPECT_EQ(lines[1], run.dataSetUID());
        EXPECT_TRUE(lines[5].endsWith(QStringLiteral(" in herd"))) << lines[5].toStdString();
        EXPECT_EQ(lines.last(), QStringLiteral("Last Action: ") + vb::formatDate(g().g_dtmToday, QStringLiteral("dd/mm/yyyy")));
        EXPECT_TRUE(captions.contains(QStringLiteral("Compress Dataset")));
        // The broken file comes next and expects a null handle, which this dataset would otherwise
        // still occupy.
        datasets::CloseProgramDataSet();
    }
}

TEST_F(WorkflowRunsTest, OutputWritesTheCsvAndRemembersItsFolder)
{
    const workflow::OutputRun run;
    dialogs->queueCancel();
    // A cancelled dialog is reported as an empty path, with no separate flag.
    EXPECT_TRUE(run.chooseFile(QStringLiteral("Q0123456789A"), nullptr).isEmpty());

    const QString folder = inputs.path(QStringLiteral("out"));
    QDir().mkpath(folder);
    dialogs->queueAnswer(folder + QStringLiteral("/Rates.CSV"));
    const QString path = run.chooseFile(QStringLiteral("Q0123456789A"), nullptr);
    ASSERT_EQ(path, folder + QStringLiteral("/Rates.CSV"));
    // The UID only forms the proposed name, Q0123456789A.CSV; the path returned is the user's
    // answer, Rates.CSV.
    EXPECT_EQ(dialogs->requests().back().fileName, QStringLiteral("Q0123456789A.CSV"));

    QStringList steps;
    // The second callback is left empty, so the run has to work without it.
    const bool written = run.write(vb::fromQDate(QDate(2024, 3, 31)), path,
                                   {[&steps](const QString &text) { steps << text; }, {}});
    ASSERT_TRUE(written) << messages->prompts().join('\n').toStdString();
    QFile csv(path);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray first = csv.readLine();
    EXPECT_TRUE(first.startsWith("Quarter Dates:,31/03/2024")) << first.toStdString();
    EXPECT_FALSE(steps.isEmpty());
    // The folder is remembered under a key of its own; the merge test reads MastitisCSVMerge, so
    // the two do not overwrite each other.
    EXPECT_EQ(vey::program().fp->GetDataExportLocation(QStringLiteral("MastitisCSV"), false), folder);
}

TEST_F(WorkflowRunsTest, MergeImportsEachChosenFileWithAnImporterOfItsOwn)
{
    // Holds copies of the importer's values, because they are compared after merge has returned
    // and the run has moved on to other importers.
    struct Seen {
        QString file;
        QString uid;
        QString enterprise;
    };
    // Captured by reference in the stage below, so it is declared outside the loop and emptied for
    // each case.
    std::vector<Seen> runs;
    // The events file's check records each run and refuses b.csv; the rest of the run succeeds.
    const auto accept = [](import::CImportFile &, import::ImportRunData &) { return true; };
    import::setDefaultImportStages(
        {{QStringLiteral("ValidUsageImportFile"),
          [&runs](import::CImportFile &i, import::ImportRunData &) {
              runs.push_back({i.ImportFile(), i.UniqueIDToMatch, i.Enterprise});
              return i.ImportFile().endsWith(QLatin1String("a.csv")) || i.ImportFile().endsWith(QLatin1String("c.csv"));
          }},
         {QStringLiteral("ImportEventsCSVData"), accept},
         {QStringLiteral("CommitSequence"), accept},
         {QStringLiteral("EndOfRunReport"), accept}});
    const QString folder = inputs.path(QStringLiteral("events"));
    QDir().mkpath(folder);
    for (const char *name : {"a.csv", "b.csv", "c.csv"}) {
        QFile file(folder + QLatin1Char('/') + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A heading line is enough, since the replaced stages decide the outcome without reading
        // the file.
        file.write("DATE,LINENO,EVENT\r\n");
    }

    // started lists every file the run begins, merged counts those that succeeded: three files
    // with b.csv refused give three names but a count of 2.
    struct Case {
        const char *name;
        QStringList answer;
        QStringList started;
        int merged;
    };
    const std::vector<Case> cases = {
        {"cancelled", {}, {}, 0},
        {"one file", {folder + QStringLiteral("/a.csv")}, {QStringLiteral("a.csv")}, 1},
        {"three files, one refused",
         {folder + QStringLiteral("/a.csv"), folder + QStringLiteral("/b.csv"), folder + QStringLiteral("/c.csv")},
         {QStringLiteral("a.csv"), QStringLiteral("b.csv"), QStringLiteral("c.csv")},
         2}, // a run whose events file its check refuses answers False: it is not counted as merged
    };
    for (const Case &c : cases) {
        runs.clear();
        QStringList started;
        int importers = 0;
        workflow::MergeRun run({[&started](const QString &name) { started << name; },
                                [&importers](import::CImportFile &) { ++importers; }});
        // An empty list plays the part of a cancelled dialog in the first case.
        dialogs->queueAnswer(c.answer);
        const workflow::MergeRun::Choice choice = run.chooseFiles(nullptr);
        EXPECT_EQ(run.merge(choice), c.merged) << c.name;
        EXPECT_EQ(started, c.started) << c.name;
        // One importer is expected even when nothing is chosen: max(1, 0) is 1 for the cancelled
        // case, then 1 for one file and 3 for three.
        EXPECT_EQ(importers, std::max<int>(1, static_cast<int>(c.started.size()))) << c.name;
        // Must hold before the loop, which pairs runs[i] with started.at(i) by position.
        ASSERT_EQ(runs.size(), static_cast<size_t>(c.started.size())) << c.name;
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].file, folder + QLatin1Char('/') + c.started.at(static_cast<qsizetype>(i))) << c.name;
            EXPECT_EQ(runs[i].uid, QStringLiteral("Q0123456789A")) << c.name;
            EXPECT_EQ(runs[i].enterprise, QStringLiteral("B")) << c.name;
        }
        // The caller can still take an importer from the run afterwards, also after a cancel.
        EXPECT_TRUE(run.takeImporter()) << c.name;
    }
    EXPECT_EQ(vey::program().fp->GetDataExportLocation(QStringLiteral("MastitisCSVMerge"), false), folder);

    // A deliberately different date, so that the comparison below shows that refreshDataDate
    // replaced it.
    g().g_dtmToday = vb::fromQDate(QDate(2020, 1, 1));
    workflow::MergeRun::refreshDataDate();
    EXPECT_EQ(g().g_dtmToday, datasets::GetLastEventDate(g().g_strMainBreedingStockType));
}

} // namespace
