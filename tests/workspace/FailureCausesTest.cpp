// Failures through the main window, as the user meets them: a full or failing disk, or a statement the
// database engine refuses, during a Load, a Merge and an Output. The message gives the cause, the
// CONTROL lock is free, the dataset is as it was and an earlier output file is unchanged.
#include "MainWindowFixture.h"

#include "dao/ControlLock.h"
#include "datasets/SpoolFolder.h"
#include "herdsim/HerdSimulatorJvr.h"
#include "import/CImportFile.h"
#include "import/ProgramStages.h"
#include "support/FullDisk.h"
#include "veyshared/PublicFunctions.h"
#include "workspace/frmMain.h"

#include <cerrno>
#include <optional>

using workspace::frmMain;

namespace {

enum class Failure { FullDisk, FailingDisk, RefusedRow };

class FailureCausesTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        previousAsker = frmMain::setExportDateAsker(
            [](const controls::GetParamsSetUp &, QWidget *) { return vb::Variant(vb::fromQDate(QDate(2024, 3, 31))); });
        const QString qdf = herdDataset(QStringLiteral("Herd.QDF"));
        auto db = dao::Database::open(qdf);
        extract = inputs.path(QStringLiteral("JVR0001.EXE"));
        veyanimals::writeSimulatedJvrExtract(*db, extract);
        events = inputs.path(QStringLiteral("events.csv"));
        veyanimals::writeSimulatedEventsCsv(*db, events);
        db->close();
        import::setDefaultImportStages(import::programImportStages());
        window = std::make_unique<frmMain>();
    }
    void TearDown() override
    {
        import::setDefaultImportStages({});
        window.reset();
        frmMain::setExportDateAsker(previousAsker);
        MainWindowFixture::TearDown();
    }

    // The run's commit meets a disk with no room, a disk that fails every write, or a trigger that
    // refuses every new row of the table.
    static void failTheCommit(Failure failure, const QString &table)
    {
        import::ImportStages stages = import::programImportStages();
        stages.insert(QStringLiteral("CommitSequence"),
                      [failure, table](import::CImportFile &importer, import::ImportRunData &run) {
                          if (failure == Failure::RefusedRow) {
                              g().DBDll->execute(QStringLiteral("CREATE TEMP TRIGGER Refuse BEFORE INSERT ON main.%1 "
                                                                "BEGIN SELECT RAISE(ABORT, 'no new rows today'); END")
                                                     .arg(table));
                              return import::CommitSequence(importer, run);
                          }
                          if (failure == Failure::FailingDisk) {
                              testsupport::FailingDisk disk(testsupport::FailingDisk::Fault::Writes, EIO);
                              return import::CommitSequence(importer, run);
                          }
                          testsupport::FullDisk disk;
                          return import::CommitSequence(importer, run);
                      });
        import::setDefaultImportStages(stages);
    }

    void load()
    {
        dialogs->queueAnswer(extract);
        window->cmdLoad_Click();
    }

    // What the working dataset holds, to compare before and after.
    static QString contents()
    {
        QStringList counts;
        for (const char *table : {"Livestock", "Usage", "Movements", "MilkAn", "Deadstock"})
            counts << QStringLiteral("%1 %2").arg(QLatin1String(table)).arg(
                g().DBDll->scalar(QStringLiteral("SELECT count(*) || '/' || coalesce(max(rowid), 0) FROM %1")
                                      .arg(QLatin1String(table)))
                    .toString());
        return counts.join(QLatin1Char(','));
    }

    static bool lockFree()
    {
        return !vey::program().pf->HoldsControlLock() &&
               dao::ControlLock::tryAcquire(g().DBDll->path(), QStringLiteral("test")) != nullptr;
    }

    QString extract, events;
    std::unique_ptr<frmMain> window;
    frmMain::ExportDateAsker previousAsker;
};

const struct {
    Failure failure;
    const char *name;
    const char *says;
} kFailures[] = {
    {Failure::FullDisk, "full disk", "3026 (The disk holding '"},
    {Failure::FailingDisk, "failing disk", "3043 (The dataset '"},
    {Failure::RefusedRow, "refused row", "no new rows today"},
};

// A message about the dataset's disk names its file, never the statement that met it (a statement
// the engine refused is named).
bool holdsAStatement(const QString &prompt)
{
    for (const char *word : {"SELECT ", "INSERT ", "UPDATE ", "DELETE ", "RETURNING", "CREATE "})
        if (prompt.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}

TEST_F(FailureCausesTest, ALoadThatFailsSaysWhyAndKeepsNothing)
{
    for (const auto &f : kFailures) {
        SCOPED_TRACE(f.name);
        messages->clear();
        failTheCommit(f.failure, QStringLiteral("Livestock"));
        load();
        ASSERT_EQ(messages->shown().size(), 1u) << messages->prompts().join('\n').toStdString();
        const QString prompt = messages->shown()[0].prompt;
        EXPECT_TRUE(prompt.contains(QLatin1String(f.says))) << prompt.toStdString();
        EXPECT_TRUE(prompt.endsWith(QStringLiteral(" in procedure ProcessImportData of Form frmMain"))) << prompt.toStdString();
        if (f.failure != Failure::RefusedRow)
            EXPECT_FALSE(holdsAStatement(prompt)) << prompt.toStdString();
        EXPECT_FALSE(prompt.contains(QStringLiteral("cannot rollback"))) << prompt.toStdString();
        EXPECT_FALSE(window->isDataLoaded());
        EXPECT_FALSE(vey::program().pf->HoldsControlLock());
        EXPECT_TRUE(spoolFiles().isEmpty()) << spoolFiles().join(' ').toStdString();
    }
    // The program is ready for the next Load.
    import::setDefaultImportStages(import::programImportStages());
    messages->clear();
    load();
    EXPECT_TRUE(window->isDataLoaded()) << messages->prompts().join('\n').toStdString();
}

TEST_F(FailureCausesTest, AMergeThatFailsSaysWhyAndLeavesTheDatasetAsItWas)
{
    load();
    ASSERT_TRUE(window->isDataLoaded()) << messages->prompts().join('\n').toStdString();
    const QString before = contents();
    for (const auto &f : kFailures) {
        SCOPED_TRACE(f.name);
        messages->clear();
        failTheCommit(f.failure, QStringLiteral("Usage"));
        dialogs->queueAnswer(events);
        window->cmdMerge_Click();
        EXPECT_EQ(window->mergedFiles(), 0);
        ASSERT_FALSE(messages->shown().empty());
        const QString prompt = messages->shown().back().prompt;
        EXPECT_TRUE(prompt.contains(QLatin1String(f.says))) << messages->prompts().join('\n').toStdString();
        EXPECT_TRUE(prompt.endsWith(QStringLiteral(" in procedure cmdMerge_Click of Form frmMain"))) << prompt.toStdString();
        if (f.failure != Failure::RefusedRow)
            EXPECT_FALSE(holdsAStatement(prompt)) << prompt.toStdString();
        EXPECT_TRUE(window->isDataLoaded());
        EXPECT_EQ(g().DBDll->transactionDepth(), 0);
        EXPECT_TRUE(lockFree());
        EXPECT_EQ(contents(), before);
        g().DBDll->execute(QStringLiteral("DROP TRIGGER IF EXISTS temp.Refuse"));
    }
}

// An Output on a full disk, or on one that fails its writes: the message names the dataset's file
// and the system's reason, not the statement that met it.
TEST_F(FailureCausesTest, AnOutputOnAFullOrFailingDiskSaysWhyAndKeepsTheEarlierFile)
{
    load();
    ASSERT_TRUE(window->isDataLoaded()) << messages->prompts().join('\n').toStdString();
    const QString csv = inputs.write(QStringLiteral("rates.csv"), "last quarter's figures\r\n");
    const QString before = contents();
    const struct {
        const char *name;
        bool full; // else its writes fail
        const char *says;
    } cases[] = {
        {"full disk", true, "3026: The disk holding '%1' is full (No space left on device)"},
        {"failing disk", false, "3043: The dataset '%1' could not be written (Input/output error)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        messages->clear();
        dialogs->queueAnswer(csv);
        {
            std::optional<testsupport::FullDisk> full;
            std::optional<testsupport::FailingDisk> failing;
            if (c.full)
                full.emplace();
            else
                failing.emplace(testsupport::FailingDisk::Fault::Writes, EIO);
            window->cmdOutput_Click();
        }
        ASSERT_EQ(messages->shown().size(), 1u) << messages->prompts().join('\n').toStdString();
        EXPECT_EQ(messages->shown()[0].prompt, QStringLiteral("Export failed......\r\nError: ") +
                                                   QString::fromLatin1(c.says).arg(ownSpool() + QStringLiteral("/Live.CDF")));
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("last quarter's figures\r\n"));
        EXPECT_TRUE(window->isDataLoaded());
        EXPECT_TRUE(lockFree());
        EXPECT_EQ(contents(), before);
    }
}

// An archive that cannot be unpacked says why.
TEST_F(FailureCausesTest, AnExtractThatCannotBeUnpackedSaysWhy)
{
    const auto previous = datasets::setFreeSpaceProbe([](const QString &) { return qint64(10); });
    load();
    datasets::setFreeSpaceProbe(previous);
    ASSERT_EQ(messages->shown().size(), 1u) << messages->prompts().join('\n').toStdString();
    EXPECT_TRUE(messages->shown()[0].prompt.startsWith(QStringLiteral("The JVR file JVR0001.EXE could not be extracted: its files need ")))
        << messages->shown()[0].prompt.toStdString();
    EXPECT_FALSE(window->isDataLoaded());
}

// A Load that fails on its working files in Spool names them by their path there (in this account's
// own folder), never by the
// descriptor of the folder the Load holds, nor as the file chosen: a dataset file's working copy
// on a full disk, an extract whose files need more room than Spool has.
TEST_F(FailureCausesTest, ALoadsWorkingFilesAreNamedByTheirPathInSpool)
{
    const QString spool = ownSpool();
    const QString qdf = inputs.path(QStringLiteral("Herd.QDF"));
    const struct {
        const char *name;
        QString file;
        bool fullDisk;     // else Spool has no room for the extract's files
        QStringList says;  // each part of the message
    } cases[] = {
        {"a dataset file on a full disk", qdf, true, {QStringLiteral("3026 (The disk holding '%1/Live.CDF' is full (No space left on device))").arg(spool)}},
        {"an extract with no room to unpack", extract, false,
         {QStringLiteral("The JVR file JVR0001.EXE could not be extracted: its files need "),
          QStringLiteral(" bytes, more than the free space in '%1/JVR'").arg(spool)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        messages->clear();
        std::optional<testsupport::FullDisk> disk;
        if (c.fullDisk)
            disk.emplace();
        const auto previous = datasets::setFreeSpaceProbe(
            c.fullDisk ? datasets::FreeSpaceProbe() : datasets::FreeSpaceProbe([](const QString &) { return qint64(10); }));
        dialogs->queueAnswer(c.file);
        window->cmdLoad_Click();
        datasets::setFreeSpaceProbe(previous);
        disk.reset();
        ASSERT_EQ(messages->shown().size(), 1u) << messages->prompts().join('\n').toStdString();
        const QString prompt = messages->shown()[0].prompt;
        for (const QString &part : c.says)
            EXPECT_TRUE(prompt.contains(part)) << prompt.toStdString();
        EXPECT_FALSE(prompt.contains(QStringLiteral("/proc/self/fd"))) << prompt.toStdString();
        EXPECT_FALSE(prompt.contains(qdf)) << prompt.toStdString();
        EXPECT_FALSE(window->isDataLoaded());
        EXPECT_TRUE(spoolFiles().isEmpty()) << spoolFiles().join(' ').toStdString();
    }
}

} // namespace
