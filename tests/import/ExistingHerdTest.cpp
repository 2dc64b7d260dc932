// What a run loads of the dataset before its read: the herd's animals under their keys with
// their records attached, the reference data, and the extract of a simulated herd read whole.
#include "ImportRunFixture.h"

#include "dao/Recordset.h"
#include "import/readers/JvrExtractReader.h"
#include "veyanimals/HerdObjects.h"
#include "herdsim/HerdSimulator.h"
#include "herdsim/HerdSimulatorJvr.h"
#include "herdsim/HerdSimulatorRecords.h"
#include "support/GeneratedHerdFiles.h"

#include <QMap>

namespace {

using importtest::ImportRunFixture;

// A test writes rows with animal(), then loadHerd() runs a whole import whose commit stage copies
// what it finds into the members below, and the expectations read those members.
class ExistingHerdTest : public ImportRunFixture {
protected:
    // The dam and the genetic dam are both 3 on every row, which the surrogate dam check relies
    // on. A null deleteInd makes a live animal, D a deleted one and R a reference animal.
    void animal(std::int32_t id, const QString &tag, const QString &deleteInd, const QString &type = QStringLiteral("B1"))
    {
        db().execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSDeleteInd, LSSireID, "
                                    "LSDamID, LSGenDamID) VALUES (?, ?, ?, ?, 0, 3, 3)"),
                     {id, type, tag, deleteInd});
    }
    // Runs the mode up to the commit, which hands the loaded herd to the test.
    void loadHerd(std::int32_t mode, const std::function<void(import::CImportFile &)> &settings = {})
    {
        // Replacing the importer destroys the previous one, so the pointers herd took from an
        // earlier load are void from here until the stage below refills the map.
        last = std::make_unique<import::CImportFile>();
        import::CImportFile &importer = *last;
        // The settings are applied after Init, so that what a test sets stands over what Init
        // leaves.
        importer.Init(mode);
        if (settings)
            settings(importer);
        importer.setImportFile(fixtureExtract());
        importer.setStage(QStringLiteral("CommitSequence"), [this](import::CImportFile &i, import::ImportRunData &r) {
            herd.clear();
            // Taken by reference, since the map keeps the address of each animal in the importer's
            // own collection; a copy would be gone after its turn of the loop.
            for (veyanimals::CLivestock &a : i.ExistingAnimals()->Animals)
                herd.insert(a.LSIDNo, &a);
            keys = i.ExistingAnimals()->Animals.Keys();
            sires = i.Sires()->Sires.count();
            // -1 tells a run without a set of active sires from one whose set is empty.
            active = i.ActiveSires() ? static_cast<int>(i.ActiveSires()->size()) : -1;
            tankId = r.bulkTankId;
            tankKey = r.bulkTankKey;
            return false;
        });
        run(importer);
    }
    QMap<std::int32_t, veyanimals::CLivestock *> herd;
    std::vector<QString> keys;
    std::unique_ptr<import::CImportFile> last; // the commit ends the run, so the herd stays with it
    int sires = 0, active = 0;
    // Starts at a value no test expects, so an expected 0 or 55 must have come from a run.
    std::int32_t tankId = -1;
    QString tankKey;
};

TEST_F(ExistingHerdTest, LiveAnimalsKeepTheirKeysAndEveryAnimalGetsItsOwnRecords)
{
    // A deleted cow with an id below a live one's, a live cow sharing a reference animal's tag,
    // two live animals with one tag (the lower id keeps it).
    animal(10, QStringLiteral("UK1"), QStringLiteral("D"));
    animal(20, QStringLiteral("UK2"), QString());
    // Reference animal 5 has the lower id but must still lose the shared key to live animal 30,
    // whose tag "uk 3" makes the same key as "UK3": neither case nor the blank counts.
    animal(5, QStringLiteral("UK3"), QStringLiteral("R"));
    animal(30, QStringLiteral("uk 3"), QString());
    animal(40, QStringLiteral("UK4"), QString());
    animal(41, QStringLiteral("UK4"), QString());
    animal(50, QStringLiteral("SH1"), QString(), QStringLiteral("S1"));
    // Only the first element names the pair type; the bare braces after it take theirs from it.
    for (const auto &[id, date] : {std::pair{10, "2020-01-05"}, {10, "2021-02-06"}, {20, "2021-03-01"}})
        db().execute(QStringLiteral("INSERT INTO Usage (UseLSID, UseLSIDType, UseDSID, UseDate, UseDesc) VALUES (?, 'B1', 1, ?, 'Calved')"),
                     {id, QString::fromLatin1(date)});
    // Both rows are stored with MoveType M and differ in MoveIDType. Animal 20's, with PE, is
    // expected back as P, so the loaded type does not come from MoveType alone.
    db().execute(QStringLiteral("INSERT INTO Movements (MoveLSID, MoveLSIDType, MoveType, MoveDate, MoveIDType) VALUES "
                                "(10, 'B1', 'M', '2019-01-01', 'B'), (20, 'B1', 'M', '2019-02-01', 'PE')"));
    loadHerd(1);

    // Seven animals were written; the one of type S1 is left out.
    ASSERT_EQ(herd.size(), 6) << "the family of B1 only";
    EXPECT_EQ(herd[10]->Calvings.Usages.count(), 2) << "a deleted cow below a live one gets her calvings";
    EXPECT_EQ(herd[20]->Calvings.Usages.count(), 1);
    EXPECT_EQ(herd[10]->Movements.Movements.count(), 1);
    EXPECT_EQ((*herd[20]->Movements.Movements.begin()).MoveType, QStringLiteral("P"));
    const veyanimals::cImport_Functions f;
    EXPECT_EQ(herd[30]->Identifier, f.CreateExistingAnimalKey(QStringLiteral("UK3"))) << "live before reference";
    EXPECT_EQ(herd[5]->EarTag().left(7), QStringLiteral("INVALID"));
    EXPECT_EQ(herd[40]->Identifier, f.CreateExistingAnimalKey(QStringLiteral("UK4")));
    EXPECT_EQ(herd[41]->EarTag().left(7), QStringLiteral("INVALID"));
    // The animal that loses its tag to a duplicate still keeps its id, so it can be found in the
    // dataset.
    EXPECT_EQ(herd[41]->LSIDNo, 41);
    EXPECT_EQ(herd[20]->GeneticDam().LSIDNo, 3);
    EXPECT_EQ(herd[20]->SurrogateDam().LSIDNo, 0) << "the same dam twice is no surrogate";
    // Live first, then deleted, reference last, each in id order.
    EXPECT_EQ(keys.front(), f.CreateExistingAnimalKey(QStringLiteral("UK2")));
}

TEST_F(ExistingHerdTest, StockTypeOfTheHerdByEnterpriseAndLoadKind)
{
    animal(1, QStringLiteral("A"), QString(), QStringLiteral("B1"));
    animal(2, QStringLiteral("B"), QString(), QStringLiteral("B2"));
    // With B1 and B2 in the herd, enterprise B1 takes both by their shared letter, unless an exact
    // match or a recordings load narrows it to its own type. The single letter B takes both even
    // with the two switches on.
    const struct {
        const char *enterprise;
        bool exact, recordings;
        int animals;
    } cases[] = {{"B1", false, false, 2}, {"B1", true, false, 1}, {"B1", false, true, 1}, {"B", true, true, 2}};
    for (const auto &c : cases) {
        loadHerd(1, [&](import::CImportFile &i) {
            i.Enterprise = QLatin1String(c.enterprise);
            i.ExactEnterpriseMatch = c.exact;
            i.setRecordingsLoad(c.recordings);
        });
        EXPECT_EQ(herd.size(), c.animals) << c.enterprise << c.exact << c.recordings;
    }
}

TEST_F(ExistingHerdTest, ReferenceDataSiresAndTheFirstBulkTank)
{
    // The higher id is written first, so expecting 55 shows that the lowest id decides and not the
    // order of insertion.
    animal(60, QStringLiteral("TANK2"), QString(), QStringLiteral("M1"));
    animal(55, QStringLiteral("TANK1"), QString(), QStringLiteral("M1"));
    // The two sires expected are the rows used for B and for nothing; the one used for S is left
    // out.
    db().execute(QStringLiteral("INSERT INTO Deadstock (DSIDNo, DSIDType, DSDesc, DSLTypeUse) VALUES "
                                "(900, 'ZI', 'USED BULL', 'B'), (901, 'ZI', 'IDLE BULL', ''), (902, 'ZI', 'SHEEP RAM', 'S')"));
    loadHerd(3);
    EXPECT_EQ(sires, 2);
    EXPECT_EQ(active, 1);
    EXPECT_EQ(tankId, 55);
    EXPECT_EQ(tankKey, veyanimals::cImport_Functions().CreateExistingAnimalKey(QStringLiteral("TANK1")));

    loadHerd(3, [](import::CImportFile &i) { i.setRecordingsLoad(true); });
    EXPECT_EQ(sires, 0);
    EXPECT_EQ(tankId, 0) << "a recordings load without the bulk tank";
}

TEST_F(ExistingHerdTest, ASimulatedHerdsExtractReachesTheCommitWithItsCows)
{
    const QString qdf = dir.path(QStringLiteral("Herd.QDF"));
    // The template dataset is looked for beside the running test program, whose directory is found
    // through the Linux link to the executable.
    const QString templ = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QLatin1Char('/') +
                          QString::fromLatin1(dao::kDataTemplateFileName);
    veyanimals::writeSimulatedDataset(templ, qdf, testsupport::herdSimulation(30, 3, 5, QDate(2024, 3, 31)));
    auto source = dao::Database::open(qdf, dao::Database::OpenMode::ReadOnly);
    const QString file = extract(veyanimals::simulatedJvrExtractText(*source));

    // What the herd dataset holds per line number: calvings (but those the events file carries),
    // drying off, recordings, movements (its service bull, a reference animal, is no cow of the extract).
    QMap<QString, QList<long>> expected;
    // The columns C, D, T and M go into the list in the order in which the read side builds its
    // own, as the two are compared position by position.
    for (auto rs = source->openRecordset(
             QStringLiteral("SELECT LSMgtCode, "
                            "(SELECT Count(*) FROM Usage WHERE UseLSID = LSIDNo AND UseDSID = 1 AND NOT ") +
                 veyanimals::eventsFileOnlyCondition(QStringLiteral("Usage")) + QStringLiteral(") AS C, "
                            "(SELECT Count(*) FROM Usage WHERE UseLSID = LSIDNo AND UseDSID = 2) AS D, "
                            "(SELECT Count(*) FROM MilkAn WHERE MALSID = LSIDNo) AS T, "
                            "(SELECT Count(*) FROM Movements WHERE MoveLSID = LSIDNo) AS M FROM Livestock "
                            "WHERE LSDeleteInd <> 'R'"),
             dao::RecordsetType::Snapshot);
         !rs.eof(); rs.moveNext())
        expected.insert(rs.value("LSMgtCode").toString(), {rs.value("C").toLong(), rs.value("D").toLong(),
                                                            rs.value("T").toLong(), rs.value("M").toLong()});
    source->close();

    QMap<QString, QList<long>> read;
    // Starts at a value other than the expected 0, so the check fails if the stage never runs.
    std::size_t rejects = 99;
    import::CImportFile importer;
    importer.Init(3);
    importer.setImportFile(file);
    importer.setStage(QStringLiteral("CommitSequence"), [&](import::CImportFile &i, import::ImportRunData &r) {
        rejects = r.jvrRejects.size();
        for (const veyanimals::CLivestock &cow : i.ImportAnimals()->Animals) {
            long dryOffs = 0;
            // The usages hold more than dryings off, so those marked D are counted; each
            // comparison adds 1 or 0.
            for (const veyanimals::CUsage &u : cow.Usages.Usages)
                dryOffs += u.DSIdentifier == QLatin1String("D");
            // The lactation number stands against the dataset's count of calvings, so the two must
            // agree for each cow.
            read.insert(cow.MgtCode, {cow.LactNo, dryOffs, cow.MilkRecordings.Recordings.count(),
                                      cow.Movements.Movements.count()});
        }
        return true;
    });
    EXPECT_TRUE(run(importer));
    EXPECT_EQ(rejects, 0u);
    // Comparing whole maps also fails on a cow missing from the import or one too many in it.
    EXPECT_EQ(read, expected);
}

} // namespace
