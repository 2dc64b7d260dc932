// The Load of damaged JVR extracts through the Load run and the program's import: each is refused
// with its message, leaving Spool empty and the next Load working, or loads with its rejected lines
// reported and listed in the ERROR folder.
#include "datasets/SpoolFolder.h"
#include "import/CImportFile.h"
#include "import/ImportModes.h"
#include "import/ImportRunData.h"
#include "import/ProgramStages.h"
#include "support/ProgramFolderFixture.h"
#include "support/ZipArchive.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/LogViewerService.h"
#include "workflow/LoadRun.h"

#include <QRandomGenerator>
#include <new>

namespace {

const QString kFailed = QStringLiteral("Sorry - import of JVR data has failed.");
const QString kRefused = QStringLiteral("The JVR file JVR0001.DAT cannot be loaded.\r\n");

class JvrLoadTest : public ProgramFolderFixture {
protected:
    void SetUp() override
    {
        ProgramFolderFixture::SetUp();
        import::setDefaultImportStages(import::programImportStages());
        vey::setLogViewerService(viewer);
        QFile fixture(testsupport::dataPath(QStringLiteral("jvr/small.DAT")));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        whole = fixture.readAll();
    }
    void TearDown() override
    {
        vey::setLogViewerService(std::make_shared<vey::RecordingLogViewer>());
        ProgramFolderFixture::TearDown();
    }

    // One Load with an import object of its own, as the window runs it; the working dataset of a
    // Load that succeeds is put away again, as an Output would. The messages are the Load's.
    bool load(const QString &file, std::initializer_list<long> answers = {})
    {
        messages->clear();
        for (const long answer : answers)
            messages->queueAnswer(answer);
        import::CImportFile importer;
        importer.Init(import::kModeJVR);
        importer.setImportFile(file);
        workflow::LoadRun run(importer, {});
        const bool loaded = run.process(import::kModeJVR);
        // Spool keeps the unpacked extract only while the Load runs.
        EXPECT_FALSE(QFileInfo::exists(ownSpool() + QStringLiteral("/JVR")));
        datasets::CloseProgramDataSet();
        datasets::ClearSpoolFolder();
        return loaded;
    }
    bool spoolEmpty() const
    {
        return spoolFiles().isEmpty() && !QFileInfo::exists(ownSpool() + QStringLiteral("/JVR"));
    }
    // The extract's lines with the given line (1 is the first) replaced.
    QByteArray edited(int line, const QByteArray &text) const
    {
        QList<QByteArray> lines = whole.split('\n');
        lines[line - 1] = text + '\r';
        return lines.join('\n');
    }
    QString logPath() const { return vey::FileAndPath::WritableFolder() + QStringLiteral("/ERROR/JVRImportError.LOG"); }

    QByteArray whole;
    std::shared_ptr<vey::RecordingLogViewer> viewer = std::make_shared<vey::RecordingLogViewer>();
};

TEST_F(JvrLoadTest, ADamagedExtractIsRefusedWithItsReasonAndSpoolLeftEmpty)
{
    const qsizetype records = whole.indexOf("A,"); // after the version line and the herd header
    QByteArray noise = whole.left(records);
    QRandomGenerator random(39);
    for (int i = 0; i < 400; ++i)
        noise += static_cast<char>(random.bounded(256));
    QByteArray semicolons = whole.left(records) + whole.mid(records).replace(',', ';').replace("E;14", "E,14");
    const QString twoHerds = inputs.path(QStringLiteral("JVR0001.EXE"));
    testsupport::writeZip(twoHerds, {{QStringLiteral("JVR0001.DAT"), inputs.write(QStringLiteral("a"), whole)},
                                     {QStringLiteral("JVR0002.DAT"), inputs.write(QStringLiteral("b"), whole)}});

    const struct {
        const char *name;
        QByteArray text; // of JVR0001.DAT; empty: the archive of two herds
        QStringList prompts;
    } cases[] = {
        {"cut at a line end", whole.left(whole.indexOf("S,1,")),
         {kRefused + "The extract is incomplete: it ends at line 9 (\"C,1,01/03/2022\") without its end record.", kFailed}},
        {"cut mid-line", whole.left(whole.size() / 2),
         {kRefused + "The extract is incomplete: it ends at line 7 (\"C,1,10/03/20\") without its end record.", kFailed}},
        {"a record count one short", edited(17, "E,13"),
         {kRefused + "The extract is incomplete: its end record at line 17 counts 13 records, but 14 come before it.",
          kFailed}},
        {"a record count one over", edited(17, "E,15"),
         {kRefused + "The extract is incomplete: its end record at line 17 counts 15 records, but 14 come before it.",
          kFailed}},
        {"\";\" separators", semicolons,
         {kRefused + "No animal of the extract could be read. The first line refused is line 3 "
                     "(\"A;UK100001;1;Daisy;01/02/2019;F;HO;UK900...\"): unknown record type "
                     "\"A;UK100001;1;Daisy;01/02/2019;F;HO;UK900001;HOAI001\".",
          kFailed}},
        {"two extracts in one archive", {},
         {"The JVR file JVR0001.EXE holds more than one extract (JVR0001.DAT, JVR0002.DAT); it must hold the .DAT "
          "file of one herd."}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = c.text.isEmpty() ? twoHerds : inputs.write(QStringLiteral("JVR0001.DAT"), c.text);
        EXPECT_FALSE(load(file));
        EXPECT_EQ(messages->prompts(), c.prompts);
        EXPECT_TRUE(spoolEmpty());
        EXPECT_EQ(g().DBDll, nullptr);
    }
    // Random bytes after a good header: where they end is theirs, the refusal is the same.
    EXPECT_FALSE(load(inputs.write(QStringLiteral("JVR0001.DAT"), noise)));
    ASSERT_EQ(messages->prompts().size(), 2);
    EXPECT_TRUE(messages->prompts()[0].startsWith(kRefused + "The extract is incomplete: it ends at line "))
        << messages->prompts()[0].toStdString();
    EXPECT_TRUE(spoolEmpty());

    // The next Load works, and says nothing more than a Load does.
    EXPECT_TRUE(load(inputs.write(QStringLiteral("JVR0001.DAT"), whole))) << messages->prompts().join('\n').toStdString();
    EXPECT_TRUE(messages->prompts().isEmpty()) << messages->prompts().join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(logPath()));
}

// Records that cannot be (a test day after the cow left, a calving weeks after her last, a decimal
// comma) load as the rest does, each listed in the log with its reason.
TEST_F(JvrLoadTest, RecordsThatCannotBeAreListedAndTheRestLoads)
{
    QByteArray text = edited(14, "T,2,12/10/2022,,10,,,,,,");
    text.replace("C,1,01/03/2022", "C,1,01/04/2021");
    text.replace("T,1,12/04/2022,15.2,14.8,,4.12,3.31,4.6,85,S001", "T,1,12/04/2022,15.2,14.8,,4.12,3.31,4,6,85,S001");
    ASSERT_TRUE(load(inputs.write(QStringLiteral("JVR0001.DAT"), text), {vey::mb::AnsOK, vey::mb::AnsNo}))
        << messages->prompts().join('\n').toStdString();
    QFile log(logPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(),
              QByteArray("Rejected Lines:\r\n"
                         "Line 9: C,1,01/04/2021 - this calving is 22 days after the one on 10/03/2021; two calvings "
                         "are at least 200 days apart\r\n"
                         "Line 13: T,1,12/04/2022,15.2,14.8,,4.12,3.31,4,6,85,S001 - a T record has 10 fields after its "
                         "tag; this one has 11: 4,6 reads as a number cut at a decimal comma\r\n"
                         "Line 14: T,2,12/10/2022,,10,,,,,, - the date is after the animal left the herd on "
                         "30/09/2022\r\n\r\n"));
}

TEST_F(JvrLoadTest, ARepeatedEarTagLoadsTheRestAndListsEveryRejectedLine)
{
    ASSERT_TRUE(load(inputs.write(QStringLiteral("JVR0001.DAT"),
                                  edited(4, "A,UK100001,2,\"Buttercup \"\"Bee\"\"\",15/03/2020,f,fr,,")),
                     {vey::mb::AnsOK, vey::mb::AnsYes}))
        << messages->prompts().join('\n').toStdString();
    const auto &shown = messages->shown();
    ASSERT_EQ(shown.size(), 2u) << messages->prompts().join('\n').toStdString();
    EXPECT_EQ(shown[0].prompt, QStringLiteral("4 lines of the JVR file JVR0001.DAT were rejected; the rest of the herd "
                                              "was loaded. The rejected lines are listed in '") +
                                   QDir::toNativeSeparators(logPath()) + QStringLiteral("'."));
    EXPECT_EQ(shown[0].title, QStringLiteral("Import JVR Data"));
    EXPECT_EQ(shown[1].prompt, QStringLiteral("Do you wish to see the rejected lines?"));
    EXPECT_EQ(shown[1].buttons, 292);
    EXPECT_EQ(viewer->opened(), QStringList{logPath()});
    QFile log(logPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(),
              QByteArray("Rejected Lines:\r\n"
                         "Line 4: A,UK100001,2,\"Buttercup \"\"Bee\"\"\",15/03/2020,f,fr,, - ear tag UK100001 is already "
                         "given to the animal at line 3\r\n"
                         "Line 6: I,2,20/05/2021, - its animal (line 4) was rejected\r\n"
                         "Line 14: T,2,12/04/2022,,10,,,,,, - its animal (line 4) was rejected\r\n"
                         "Line 15: O,2,30/09/2022 - its animal (line 4) was rejected\r\n\r\n"));
}

// The log lists the lines of the latest extract: a Load that rejects none clears the one an
// earlier Load left, which would otherwise read as its own.
TEST_F(JvrLoadTest, ALoadWithoutRejectedLinesClearsTheLogAnEarlierLoadLeft)
{
    ASSERT_TRUE(load(inputs.write(QStringLiteral("JVR0001.DAT"), edited(14, "T,2,12/10/2022,,10,,,,,,")),
                     {vey::mb::AnsOK, vey::mb::AnsNo}))
        << messages->prompts().join('\n').toStdString();
    ASSERT_TRUE(QFileInfo::exists(logPath()));
    const QString mergeLog = QFileInfo(logPath()).path() + QStringLiteral("/UsageImportError.LOG");
    QFile other(mergeLog);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    ASSERT_TRUE(load(inputs.write(QStringLiteral("JVR0002.DAT"), whole))) << messages->prompts().join('\n').toStdString();
    EXPECT_TRUE(messages->prompts().isEmpty()) << messages->prompts().join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(logPath()));
    EXPECT_TRUE(QFileInfo::exists(mergeLog)); // the logs of other kinds stay
}

// The message names the extract the user chose, not the data file unpacked from it, and says so
// too when the list cannot be written, with where and why.
TEST_F(JvrLoadTest, TheRejectedLinesMessageNamesTheChosenExtract)
{
    const QString extract = inputs.path(QStringLiteral("JVR0007.EXE"));
    testsupport::writeZip(extract, {{QStringLiteral("JVR0007.DAT"),
                                     inputs.write(QStringLiteral("data"), edited(14, "T,2,12/10/2022,,10,,,,,,"))}});
    ASSERT_TRUE(load(extract, {vey::mb::AnsOK, vey::mb::AnsNo})) << messages->prompts().join('\n').toStdString();
    ASSERT_FALSE(messages->prompts().isEmpty());
    EXPECT_EQ(messages->prompts()[0], QStringLiteral("1 line of the JVR file JVR0007.EXE was rejected; the rest of the "
                                                     "herd was loaded. The rejected lines are listed in '") +
                                          QDir::toNativeSeparators(logPath()) + QStringLiteral("'."));

    // A plain file where the log folder belongs: the herd still loads.
    QDir(QFileInfo(logPath()).path()).removeRecursively();
    QFile blocker(QFileInfo(logPath()).path());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ASSERT_TRUE(load(extract, {vey::mb::AnsOK})) << messages->prompts().join('\n').toStdString();
    EXPECT_EQ(messages->shown().size(), 1u) << messages->prompts().join('\n').toStdString();
    EXPECT_EQ(messages->prompts().value(0),
              QStringLiteral("1 line of the JVR file JVR0007.EXE was rejected; the rest of the herd was loaded. The "
                             "list of the rejected lines could not be written: Path not found: ") +
                  QFileInfo(logPath()).path() + QStringLiteral(" (Not a directory)."));
    QFile::remove(QFileInfo(logPath()).path());
}

// A herd file's lines that were loaded with a note (here a lactation number no calving can be made
// up for: it would come at 59 days old) are named as loaded, not as rejected, and listed under their
// own heading.
TEST_F(JvrLoadTest, AHerdFilesNotedLinesAreNamedAsLoaded)
{
    messages->clear();
    messages->queueAnswer(vey::mb::AnsOK);
    messages->queueAnswer(vey::mb::AnsNo);
    const QString file = inputs.write(QStringLiteral("herd.csv"), "FIL,1.0,20240101\r\n"
                                                                  "AID,9,UK9,1,9,F,20150101,HO,,B,2,,,,,,,,\r\n"
                                                                  "LAC,9,20160301,1,\r\n");
    import::CImportFile importer;
    importer.Init(import::kModeICBF);
    importer.setImportFile(file);
    workflow::LoadRun run(importer, {});
    ASSERT_TRUE(run.process(import::kModeICBF)) << messages->prompts().join('\n').toStdString();
    datasets::CloseProgramDataSet();
    datasets::ClearSpoolFolder();
    const QString log = vey::FileAndPath::WritableFolder() + QStringLiteral("/ERROR/ImportNotes.LOG");
    EXPECT_EQ(messages->prompts(),
              (QStringList{QStringLiteral("1 line of the ICBF file herd.csv was loaded with a note. The noted lines are "
                                          "listed in '") +
                               QDir::toNativeSeparators(log) + QStringLiteral("'."),
                           QStringLiteral("Do you wish to see the noted lines?")}));
    QFile written(log);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith("Lines Loaded With A Note:\r\nLine 2: UK9, lactation number 2 - no calving"));
}

} // namespace

namespace {

// A file far larger than it should be can exhaust the memory: the Load ends with a message naming
// the file, nothing of it stays, and the program goes on.
TEST_F(JvrLoadTest, RunningOutOfMemoryEndsTheLoadWithAMessage)
{
    messages->clear();
    import::CImportFile importer;
    importer.Init(import::kModeJVR);
    importer.setImportFile(inputs.write(QStringLiteral("JVR0001.DAT"), whole));
    importer.setStage(QStringLiteral("CommitSequence"),
                      [](import::CImportFile &, import::ImportRunData &) -> bool { throw std::bad_alloc(); });
    workflow::LoadRun run(importer, {});
    EXPECT_FALSE(run.process(import::kModeJVR));
    EXPECT_EQ(messages->prompts(),
              QStringList{QStringLiteral("The file JVR0001.DAT cannot be loaded: there is not enough memory to read it. "
                                         "Please close other programs and try again, or select another file.")});
    EXPECT_TRUE(spoolEmpty());
    EXPECT_EQ(g().DBDll, nullptr);
    EXPECT_TRUE(load(inputs.write(QStringLiteral("JVR0001.DAT"), whole))) << messages->prompts().join('\n').toStdString();
}

} // namespace

namespace {

// The descriptors this process has open.
qsizetype openDescriptors()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
}

// Loads of packed extracts that fail after the extract was unpacked, one after the other without an
// Output between them, as the window lets the user try again: the folder each held for its
// extract is let go with the extract, so no descriptor of an earlier Load stays open.
TEST_F(JvrLoadTest, PackedExtractsRefusedOneAfterAnotherKeepNoFolderHeld)
{
    if (!QFileInfo(QStringLiteral("/proc/self/fd")).isDir())
        GTEST_SKIP() << "no /proc/self/fd to count the descriptors in";
    const QString packed = inputs.path(QStringLiteral("JVR0001.EXE"));
    testsupport::writeZip(packed, {{QStringLiteral("JVR0001.DAT"),
                                    inputs.write(QStringLiteral("cut.DAT"), whole.left(whole.indexOf("S,1,")))}});
    const auto failedLoad = [this, &packed] {
        messages->clear();
        import::CImportFile importer;
        importer.Init(import::kModeJVR);
        importer.setImportFile(packed);
        workflow::LoadRun run(importer, {});
        EXPECT_FALSE(run.process(import::kModeJVR));
        EXPECT_EQ(messages->prompts().size(), 2) << messages->prompts().join('\n').toStdString();
    };
    failedLoad();
    const qsizetype open = openDescriptors();
    for (int i = 0; i < 3; ++i)
        failedLoad();
    EXPECT_EQ(openDescriptors(), open);
    datasets::CloseProgramDataSet();
    datasets::ClearSpoolFolder();
}

} // namespace

namespace {

// A packed extract's Load records where its data came from as the unpacked extract's path in Spool,
// never as a name of this run's descriptors, which mean nothing once it has ended.
TEST_F(JvrLoadTest, APackedExtractsSourceIsRecordedByItsPathInSpool)
{
    const QString packed = inputs.path(QStringLiteral("JVR0001.EXE"));
    testsupport::writeZip(packed, {{QStringLiteral("JVR0001.DAT"), inputs.write(QStringLiteral("JVR0001.DAT"), whole)}});
    messages->clear();
    import::CImportFile importer;
    importer.Init(import::kModeJVR);
    importer.setImportFile(packed);
    workflow::LoadRun run(importer, {});
    ASSERT_TRUE(run.process(import::kModeJVR)) << messages->prompts().join('\n').toStdString();
    EXPECT_EQ(g().DBDll->scalar(QStringLiteral("SELECT CFYQDataSourceLocation FROM CONTROL")).toString(),
              ownSpool() + QStringLiteral("/JVR/JVR0001.EXE"));
    datasets::CloseProgramDataSet();
    datasets::ClearSpoolFolder();
}

} // namespace
