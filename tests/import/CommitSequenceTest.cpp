// The commit sequence: which stages each mode and load option reaches, the dataset-wide steps,
// a refused lock, and a failure in any stage leaving the dataset, the lock and the flags as they were.
#include "ImportRunFixture.h"

#include "dao/ControlLock.h"
#include "dao/Recordset.h"
#include "import/ProgramStages.h"
#include "vb/VbError.h"

namespace {

using importtest::ImportRunFixture;

// Runs the commit sequence against the fixture's database with its main stages replaced by
// recorders. Each recorder notes its name in seen, so a test can compare the stages reached with
// those its mode should reach. Tests that need a stage to write, refuse or throw override it on
// their own importer. snapshot() and lockIsFree() then show whether a run that ended early left
// the tables and the lock as they were. This list feeds both the recorders and the injected
// failures, so a name added here joins both.
const char *const kStages[] = {"PreImportChecks",   "ShowRejectWarnReport", "CreateLivestockRecords",
                               "CreateGenealogyRecords", "CreateEvents", "CreateJohnesResults",
                               "CreateRecordings",  "UpdateSireStockItems"};

// Keeps what can be seen only while the sequence is under way, such as the fertility flag and the
// herd's event count as CreateEvents begins. After the run the flag is back to its former value.
class CommitSequenceTest : public ImportRunFixture {
protected:
    void SetUp() override
    {
        ImportRunFixture::SetUp();
        import::ImportStages stages = import::programImportStages();
        // The recorders replace the program's stages by name. They capture this test object, so
        // they may be run only while it lives.
        for (const char *name : kStages)
            stages.insert(QLatin1String(name), [this, name](import::CImportFile &importer, import::ImportRunData &) {
                seen << QLatin1String(name);
                // Taken inside the stage because the sequence sets the flag for the stages and
                // puts it back before it returns.
                if (QLatin1String(name) == QLatin1String("CreateEvents")) {
                    noFertilityInStages = g().g_NoFertility;
                    herdEventsAtEvents = 0;
                    for (const veyanimals::CLivestock &animal : importer.ExistingAnimals()->Animals)
                        herdEventsAtEvents += animal.Usages.Usages.count() + animal.Calvings.Usages.count();
                }
                // True lets the sequence go on; false from the checks or the report ends it.
                return true;
            });
        // These are silenced but not recorded, so the expected lists leave them out.
        for (const char *name : {"CreateFeedRecords", "EndOfRunReport", "SetETagParameters"})
            stages.insert(QLatin1String(name), [](import::CImportFile &, import::ImportRunData &) { return true; });
        import::setDefaultImportStages(stages);
    }
    bool commit(import::CImportFile &importer, import::ImportRunData &run)
    {
        // Emptied for each run, because tests commit several times on one fixture.
        seen.clear();
        return import::CommitSequence(importer, run);
    }
    bool lockIsFree() const
    {
        // Two things must hold: this program no longer counts itself as holder, and the lock can
        // really be taken. The trial lock is let go at once, so the check can be repeated.
        return !vey::program().pf->HoldsControlLock() &&
               dao::ControlLock::tryAcquire(db().path(), QStringLiteral("test")) != nullptr;
    }
    QString homeComment() { return db().scalar(QStringLiteral("SELECT NAComment FROM Customers WHERE NAID = 1")).toString(); }
    // Every table the stages and the sequence write, row by row.
    QString snapshot()
    {
        QString all;
        // Only these tables are compared, so a stage that writes to another one needs it added
        // here.
        for (const char *table : {"CONTROL", "Livestock", "Movements", "Usage", "Customers", "StockTypes",
                                  "StockLocGroup", "MilkAn", "Deadstock"}) {
            dao::Recordset rs = db().openRecordset(QLatin1String(table), dao::RecordsetType::Snapshot);
            // Null is written as its own mark, so that a change between Null and empty text shows
            // up as a difference.
            for (; !rs.eof(); rs.moveNext())
                for (int i = 0; i < rs.fieldCount(); ++i)
                    all += rs.value(i).isNull() ? QStringLiteral("<null>|") : rs.value(i).toString() + QLatin1Char('|');
            all += QLatin1Char('\n');
        }
        return all;
    }
    bool noFertilityInStages = false;
    // Starts at -1 so that a stage never reached differs from one that found no events.
    int herdEventsAtEvents = -1; // the herd animals' events and calvings as the events stage begins
};

TEST_F(CommitSequenceTest, EachModeAndLoadOptionReachesItsStages)
{
    // The order counts as well as the names. The weigh scale case builds on this list: it puts the
    // report after the checks and appends the rest, mid(1) skipping the checks already named.
    const QStringList full{"PreImportChecks", "CreateLivestockRecords", "CreateGenealogyRecords", "CreateEvents",
                           "CreateRecordings", "UpdateSireStockItems"};
    // The two event cases differ only in newAnimals, which brings in the livestock and genealogy
    // stages. Recordings and treatments in turn add or drop stages within a mode, as mode 15 shows
    // with its recordings switched on or off.
    const struct {
        const char *name;
        std::int32_t mode;
        bool recordings, treatments, johnes, weights, newAnimals;
        QStringList stages;
    } cases[] = {
        {"JVR extract", 3, false, false, false, false, false, full},
        {"events without births", 10, false, false, false, false, false,
         {"PreImportChecks", "CreateEvents", "UpdateSireStockItems"}},
        {"events with births", 10, false, false, false, false, true,
         {"PreImportChecks", "CreateLivestockRecords", "CreateGenealogyRecords", "CreateEvents", "UpdateSireStockItems"}},
        {"mode 4 treatments with recordings", 4, true, true, false, false, false,
         {"PreImportChecks", "CreateLivestockRecords", "CreateGenealogyRecords", "UpdateSireStockItems"}},
        {"mode 15 recordings", 15, true, false, false, false, false,
         {"PreImportChecks", "CreateEvents", "CreateRecordings", "UpdateSireStockItems"}},
        {"mode 30", 30, false, false, false, false, false,
         {"PreImportChecks", "CreateLivestockRecords", "CreateEvents", "UpdateSireStockItems"}},
        {"Johne's results", 18, false, false, true, false, false,
         {"PreImportChecks", "CreateJohnesResults", "CreateRecordings", "UpdateSireStockItems"}},
        {"weigh scale", 25, false, false, false, false, false,
         QStringList{"PreImportChecks", "ShowRejectWarnReport"} + full.mid(1)},
        {"events from treatments", 11, false, false, false, false, false,
         {"PreImportChecks", "CreateEvents", "UpdateSireStockItems"}},
        {"weights load", 15, false, false, false, true, false,
         {"PreImportChecks", "CreateEvents", "UpdateSireStockItems"}},
    };
    for (const auto &c : cases) {
        import::CImportFile importer;
        importer.Init(c.mode);
        // Each option is set explicitly after the mode, false included, so a case does not rest on
        // what the mode starts with.
        importer.setRecordingsLoad(c.recordings);
        importer.setTreatmentsLoad(c.treatments);
        importer.setJohnesLoad(c.johnes);
        importer.setWeightsLoad(c.weights);
        import::ImportRunData run;
        run.blnNewAnimals = c.newAnimals;
        // Starts as false so that both changes are seen: true during the events stage, false again
        // after the run.
        g().g_NoFertility = false;
        EXPECT_TRUE(commit(importer, run)) << c.name;
        EXPECT_EQ(seen, c.stages) << c.name;
        EXPECT_EQ(db().transactionDepth(), 0) << c.name;
        EXPECT_TRUE(lockIsFree()) << c.name;
        EXPECT_FALSE(g().g_NoFertility) << c.name;
        // Not all cases reach the events stage, and the flag is noted only there.
        if (seen.contains(QStringLiteral("CreateEvents")))
            EXPECT_TRUE(noFertilityInStages) << c.name;
    }
}

TEST_F(CommitSequenceTest, AMergeLetsTheHerdsEventsGoBeforeTheyAreWrittenButAModeSharingItsAnimalsKeepsThem)
{
    // Events from treatments puts the herd's own animals among the file's: their events are to be written.
    for (const std::int32_t mode : {10, 11}) {
        import::CImportFile importer;
        importer.Init(mode);
        // The cow is one of the herd's own animals, with one usage and one calving, so 2 means
        // that both were kept.
        veyanimals::CLivestock &cow =
            importer.ExistingAnimals()->Animals.Create(QStringLiteral("UK1"), QString(), QStringLiteral("E|UK1"), 500);
        cow.Usages.Create(vb::fromQDate(QDate(2024, 1, 1)), 10);
        cow.Calvings.Create(vb::fromQDate(QDate(2023, 1, 1)), 1);
        import::ImportRunData run;
        EXPECT_TRUE(commit(importer, run)) << mode;
        // Mode 10 must have dropped the herd's events by the time the stage begins; mode 11 must
        // still hold both, as it is to write them.
        EXPECT_EQ(herdEventsAtEvents, mode == 10 ? 0 : 2) << mode;
    }
}

TEST_F(CommitSequenceTest, HomeFarmAndStockTypeFlag)
{
    // The comment holds prefix, number and the rest, divided by bars, and only the parts given are
    // replaced. Blanks count as nothing given, and "456 " is stored trimmed. Text without a bar is
    // not kept: "abc" with prefix P2 becomes "P2|", the same as for Null.
    const struct {
        const char *name;
        std::int32_t mode;
        const char *stored; // nullptr: Null
        const char *prefix, *number, *expected;
        bool flagCleared;
    } cases[] = {
        {"prefix replaced", 10, "P1|123|x", "P2", "", "P2|123|x", false},
        {"number replaced", 3, "P1|123|x", " ", "456 ", "P1|456|x", true},
        {"comment without a bar", 10, "abc", "P2", "", "P2|", false},
        {"Null comment", 10, nullptr, "P2", "", "P2|", false},
        {"nothing to write", 3, "P1|123|x", " ", "", "P1|123|x", true},
    };
    for (const auto &c : cases) {
        db().execute(QStringLiteral("UPDATE Customers SET NAComment = ? WHERE NAID = 1"),
                     {c.stored ? vb::Variant(QString::fromLatin1(c.stored)) : vb::Variant::null()});
        // The flag is raised again before each case, so that a cleared one can only come from this
        // run. Mode 3 clears it, mode 10 does not.
        db().execute(QStringLiteral("UPDATE StockTypes SET STBNoFlag = -1"));
        import::CImportFile importer;
        importer.Init(c.mode);
        importer.HerdDetails().HerdPrefix = QString::fromLatin1(c.prefix);
        importer.HerdDetails().RecordingNumber = QString::fromLatin1(c.number);
        import::ImportRunData run;
        ASSERT_TRUE(commit(importer, run)) << c.name;
        EXPECT_EQ(homeComment(), QLatin1String(c.expected)) << c.name;
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT STBNoFlag FROM StockTypes WHERE STType = 'B1'")).toBool(),
                  !c.flagCleared)
            << c.name;
    }
}

TEST_F(CommitSequenceTest, ALockHeldElsewhereFailsTheRunAndWritesNothing)
{
    // Kept in a variable so that the lock stays held until the test ends.
    const auto other = dao::ControlLock::tryAcquire(db().path(), QStringLiteral("Add Group Feeds"));
    ASSERT_NE(other, nullptr);
    const QString before = snapshot();
    import::CImportFile importer;
    importer.Init(3);
    // Gives the sequence something to write, so that an unchanged snapshot means something.
    importer.HerdDetails().HerdPrefix = QStringLiteral("P9");
    import::ImportRunData run;
    // A refused lock is reported by the return value and run.result, not by an exception.
    EXPECT_FALSE(commit(importer, run));
    EXPECT_FALSE(run.result);
    // Not even the checks run without the lock.
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_TRUE(snapshot() == before);
    EXPECT_FALSE(vey::program().pf->HoldsControlLock());
}

TEST_F(CommitSequenceTest, EndingsByChecksAndAnswersRollBackAndFreeTheLock)
{
    // The return value is false for all three endings, so callers tell them apart by the other
    // fields. Only refused checks make run.result false; a declined report and a file of another
    // herd leave it true and set their own flag.
    const struct {
        const char *name;
        std::int32_t mode;
        const char *refusing;
        QString uniqueId;
        bool result, dataLoadFailed, noUniqueIDMatch;
    } cases[] = {
        {"checks refuse", 3, "PreImportChecks", {}, false, false, false},
        {"report declined", 27, "ShowRejectWarnReport", {}, true, true, false},
        {"another herd", 10, nullptr, QStringLiteral("ZZ999999"), true, false, true},
    };
    const QString before = snapshot();
    for (const auto &c : cases) {
        import::CImportFile importer;
        importer.Init(c.mode);
        importer.UniqueIDToMatch = c.uniqueId;
        importer.HerdDetails().HerdPrefix = QStringLiteral("P9");
        // The tag begins with UK123456, so it cannot belong to the herd ZZ999999 asked for in the
        // last case.
        importer.ImportAnimals()->Animals.Create(QStringLiteral("UK123456 100001"), QString(), QStringLiteral("A1"));
        importer.setStage(QStringLiteral("PreImportChecks"), [&](import::CImportFile &, import::ImportRunData &) {
            // Writes before the run ends, so that the equal snapshot proves a rollback and not
            // just that nothing was written.
            db().execute(QStringLiteral("UPDATE CONTROL SET CFNextStockID = CFNextStockID + 5"));
            // Only the first case is refused here; the others must get past the checks to reach
            // their own ending.
            return QLatin1String(c.name) != QLatin1String("checks refuse");
        });
        if (c.refusing && QLatin1String(c.refusing) == QLatin1String("ShowRejectWarnReport"))
            importer.setStage(QStringLiteral("ShowRejectWarnReport"),
                              [](import::CImportFile &, import::ImportRunData &) { return false; });
        import::ImportRunData run;
        EXPECT_FALSE(commit(importer, run)) << c.name;
        EXPECT_EQ(run.result, c.result) << c.name;
        EXPECT_EQ(importer.DataLoadFailed, c.dataLoadFailed) << c.name;
        EXPECT_EQ(importer.NoUniqueIDMatch, c.noUniqueIDMatch) << c.name;
        EXPECT_FALSE(seen.contains(QStringLiteral("CreateEvents"))) << c.name;
        EXPECT_TRUE(snapshot() == before) << c.name;
        EXPECT_TRUE(lockIsFree()) << c.name;
    }
}

// Each stage writes a row and moves a CONTROL counter; the one that fails takes all of it back.
TEST_F(CommitSequenceTest, AnErrorInAnyStageLeavesEveryTableTheLockAndTheFlagsAsBefore)
{
    const QString before = snapshot();
    for (const char *failing : kStages) {
        const QLatin1String stage(failing);
        import::CImportFile importer;
        // The mode is chosen so that the failing stage is reached: 18 for Johne's results, 25 for
        // the report, and 3 for the other six.
        importer.Init(stage == QLatin1String("CreateJohnesResults")    ? 18
                      : stage == QLatin1String("ShowRejectWarnReport") ? 25
                                                                       : 3);
        importer.HerdDetails().HerdPrefix = QStringLiteral("P9");
        for (const char *name : kStages)
            importer.setStage(QLatin1String(name), [name, failing](import::CImportFile &, import::ImportRunData &) {
                // The counter moves first, as the row below takes its number from it; each stage
                // so inserts under a number of its own.
                db().execute(QStringLiteral("UPDATE CONTROL SET CFNextStockID = CFNextStockID + 1"));
                db().execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag) VALUES "
                                            "((SELECT CFNextStockID FROM CONTROL), 'B1', ?)"),
                             {QString::fromLatin1(name)});
                // A flag in memory is not covered by the database rollback, so the sequence has to
                // restore it itself.
                g().g_bRunUpdateVetActionRequired = false;
                // Thrown after the writes, so the failing stage's own row has to go as well as
                // those of the stages before it.
                if (QLatin1String(name) == QLatin1String(failing))
                    throw vb::VbError(3022, QLatin1String(name), QStringLiteral("injected"));
                return true;
            });
        g().g_NoFertility = false;
        // Set to the opposite of what the stages write; otherwise a flag left unrestored would go
        // unnoticed.
        g().g_bRunUpdateVetActionRequired = true;
        import::ImportRunData run;
        // The error still reaches the caller, after the tables, the lock and the flags are back.
        EXPECT_THROW(commit(importer, run), vb::VbError) << failing;
        EXPECT_TRUE(snapshot() == before) << failing;
        EXPECT_TRUE(lockIsFree()) << failing;
        EXPECT_FALSE(g().g_NoFertility) << failing;
        EXPECT_TRUE(g().g_bRunUpdateVetActionRequired) << failing;
    }
}

TEST_F(CommitSequenceTest, AJVRLoadCommitsAndFreesTheLockBeforeItsReport)
{
    // Starts as true, so the test also fails if the report stage is never reached.
    bool lockHeldAtReport = true;
    import::CImportFile importer;
    importer.Init(3);
    importer.setImportFile(fixtureExtract());
    importer.setStage(QStringLiteral("EndOfRunReport"), [&](import::CImportFile &, import::ImportRunData &) {
        // By the time of the report the lock must be free, so that others can work while it is
        // open.
        lockHeldAtReport = vey::program().pf->HoldsControlLock();
        return true;
    });
    // The single write of this run, made so that the commit can be told from a rollback.
    importer.setStage(QStringLiteral("CreateLivestockRecords"), [](import::CImportFile &, import::ImportRunData &) {
        db().execute(QStringLiteral("UPDATE CONTROL SET CFNextStockID = CFNextStockID + 1"));
        return true;
    });
    const auto next = db().scalar(QStringLiteral("SELECT CFNextStockID FROM CONTROL")).toLong();
    // Goes through the fixture's whole run and not commit(), because the report comes after the
    // commit sequence.
    EXPECT_TRUE(run(importer));
    EXPECT_FALSE(lockHeldAtReport);
    // Exactly one more than before: the stage ran once and its write was kept.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CFNextStockID FROM CONTROL")).toLong(), next + 1);
    EXPECT_EQ(db().transactionDepth(), 0);
    EXPECT_TRUE(lockIsFree());
}

} // namespace
