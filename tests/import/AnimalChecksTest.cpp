// Checking Animals: groups and customers added once under the run's lock and transaction,
// movements completed, cull markers, progress and interim quality results.
#include "AnimalCheckFixture.h"

#include "dao/Transaction.h"

using importtest::AnimalCheckFixture;
using veyanimals::CLivestock;

namespace {

// Fills an importer with animals, runs import::checkAnimals once per scenario and compares what it
// leaves in the animals, the database, the run's tallies and the emitted signals. The fixture has
// already loaded the groups, items and default customers that the check relies on, so a test adds
// just what its case needs. The import mode and load flags must be set before the call, since they
// change which checks apply. Movements are looked up by day number plus type letter, for example
// the key of 2 February 2021 followed by B.
class AnimalChecksTest : public AnimalCheckFixture {};

// A new group takes its number from the CONTROL counter, which then moves on by one. The run's
// group map is keyed by type and upper-case description, so both spellings lead to B1HEIFERS and
// the second animal reuses the first one's group. The stored description keeps the first spelling.
TEST_F(AnimalChecksTest, NewGroupIsAddedOnceAndReusedWhateverTheCase)
{
    const long next = nextGroup();
    cow("A1").LSGroupDesc = QStringLiteral("Heifers");
    cow("A2").LSGroupDesc = QStringLiteral("heifers");
    cow("A3"); // no description: the enterprise's default group (none in the template)
    import::checkAnimals(*run);

    EXPECT_EQ(nextGroup(), next + 1);
    EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM StockLocGroup WHERE SLGDesc = 'Heifers' AND SLGType = 'B1' "
                                   "AND SLGNo = ?"),
                    {std::int32_t(next)}),
              1);
    EXPECT_EQ(animals().Item("A1").LSGroup, next);
    EXPECT_EQ(animals().Item("A2").LSGroup, next);
    EXPECT_EQ(animals().Item("A3").LSGroup, 0);
    EXPECT_EQ(run->groups.value(QStringLiteral("B1HEIFERS")), QString::number(next));
}

TEST_F(AnimalChecksTest, RolledBackRunLeavesNeitherGroupNorCounter)
{
    const long next = nextGroup();
    const long groups = count(QStringLiteral("SELECT Count(*) FROM StockLocGroup"));
    cow("A1").LSGroupDesc = QStringLiteral("Heifers");
    {
        dao::Transaction importRun(db());
        import::checkAnimals(*run);
        // Shows that the group really was added inside the transaction; without this the checks
        // after the rollback would also pass if nothing had been written.
        EXPECT_EQ(nextGroup(), next + 1);
        importRun.rollback();
    }
    EXPECT_EQ(nextGroup(), next);
    EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM StockLocGroup")), groups);
}

// A named source is matched to a customer whatever its case, and added when there is none. A
// movement without a name falls back by type: the sale gets the not-recorded customer, and the
// birth that cow() creates gets the enterprise itself.
TEST_F(AnimalChecksTest, SourcesFindOrAddTheirCustomerOnce)
{
    CLivestock &first = cow("A1");
    first.Movements.Create(day(2021, 3, 1), QStringLiteral("P"), QStringLiteral("Smith Farms")).MoveSorDestType =
        QStringLiteral("B");
    first.Movements.Create(day(2022, 3, 1), QStringLiteral("Y"), QString());
    cow("A2").Movements.Create(day(2021, 4, 1), QStringLiteral("P"), QStringLiteral("SMITH FARMS"));
    import::checkAnimals(*run);

    const long smith = count(QStringLiteral("SELECT NAID FROM Customers WHERE NABusName = 'Smith Farms'"));
    EXPECT_GT(smith, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Customers WHERE NABusName LIKE 'smith farms'")), 1);
    const auto &moves = first.Movements.Movements;
    EXPECT_EQ(moves.Item(veyanimals::DayNumberKey(day(2021, 3, 1)) + "P").MoveSorDestNAID, smith);
    EXPECT_EQ(animals().Item("A2").Movements.Movements.Item(veyanimals::DayNumberKey(day(2021, 4, 1)) + "P")
                  .MoveSorDestNAID,
              smith);
    EXPECT_EQ(moves.Item(veyanimals::DayNumberKey(day(2022, 3, 1)) + "Y").MoveSorDestNAID, run->notRecordedCustomer);
    EXPECT_EQ(moves.Item(veyanimals::DayNumberKey(day(2020, 1, 1)) + "B").MoveSorDestNAID, run->enterpriseSource);
}

// An animal with no entry movement gets a birth on its date of birth. REF is left out because of
// its delete indicator, BOUGHT because a purchase already brings it in, and BORN keeps the one
// birth it has.
TEST_F(AnimalChecksTest, BirthMovementOnlyForLiveAnimalsWithoutEntry)
{
    struct Case {
        const char *key;
        const char *deleteInd;
        const char *entry; // "" for none
        int births;
    };
    const Case cases[] = {{"NEW", "", "", 1}, {"REF", "R", "", 0}, {"BOUGHT", "", "P", 0}, {"BORN", "", "B", 1}};
    for (const Case &c : cases) {
        // The animals are created directly because cow() would give them a birth movement and so
        // hide the case under test.
        CLivestock &animal = animals().Create(c.key, {}, c.key);
        animal.LSIDType = QStringLiteral("B1");
        animal.DOB = day(2021, 2, 2);
        animal.LSDeleteInd = QLatin1String(c.deleteInd);
        if (*c.entry)
            animal.Movements.Create(day(2021, 5, 5), QLatin1String(c.entry), QString());
    }
    import::checkAnimals(*run);
    for (const Case &c : cases) {
        const auto &moves = animals().Item(c.key).Movements.Movements;
        int births = 0;
        for (const auto &move : moves)
            births += move.MoveType == QLatin1String("B");
        EXPECT_EQ(births, c.births) << c.key;
    }
    EXPECT_TRUE(animals().Item("NEW").Movements.Movements.Exists(veyanimals::DayNumberKey(day(2021, 2, 2)) + "B"));
}

// The outcomes fit one rule: the drying off stays if her movements put her in the herd before that
// day. A cow bought in 2021, then sold and bought back on 01/05/2023, keeps it. One sold on
// 01/04/2023 and bought back on 01/05/2023 was away that morning and loses it, as does one whose
// first entry is that day's purchase, even if she is sold again at once.
TEST_F(AnimalChecksTest, PurchaseDropsTheDryingOffOfItsDayOnlyForAnAnimalBoughtIn)
{
    // Her movements; each cow is dried off on 01/05/2023 and again the day after.
    const struct {
        const char *name;
        std::vector<std::pair<const char *, vb::Date>> moves;
        bool kept;
    } cases[] = {
        {"bought in", {{"P", day(2023, 5, 1)}}, false},
        {"bought in and sold", {{"P", day(2023, 5, 1)}, {"Y", day(2023, 5, 1)}}, false},
        {"sold, bought back later", {{"B", day(2020, 2, 1)}, {"Y", day(2023, 4, 1)}, {"P", day(2023, 5, 1)}}, false},
        {"leaves and comes back", {{"B", day(2020, 2, 1)}, {"X", day(2023, 5, 1)}, {"P", day(2023, 5, 1)}}, true},
        {"sold and back the same day", {{"P", day(2021, 2, 1)}, {"Y", day(2023, 5, 1)}, {"P", day(2023, 5, 1)}}, true},
        {"leaves, comes back and dies",
         {{"B", day(2020, 2, 1)}, {"X", day(2023, 5, 1)}, {"P", day(2023, 5, 1)}, {"Z", day(2023, 5, 1)}},
         true},
    };
    int tag = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CLivestock &animal = cow(QStringLiteral("A%1").arg(++tag));
        animal.FileLine = 40 + tag;
        animal.Movements.Movements.Remove(veyanimals::DayNumberKey(day(2020, 1, 1)) + "B"); // hers are the case's
        for (const auto &[type, date] : c.moves)
            animal.Movements.Create(date, QLatin1String(type), QStringLiteral("HOME FARM"));
        // The extract keeps each event's line; a reader that keeps none leaves the animal's.
        usage(animal, "D", day(2023, 5, 1)).FileLine = tag % 2 == 0 ? 60 + tag : 0;
        usage(animal, "D", day(2023, 5, 2));
    }
    import::checkAnimals(*run);
    // The count starts again so that names and line numbers agree with the first loop.
    tag = 0;
    QStringList notes;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("A%1").arg(++tag);
        const auto &usages = animals().Item(name).Usages.Usages;
        ASSERT_EQ(usages.count(), c.kept ? 2 : 1);
        EXPECT_EQ((*usages.begin()).UseDate, c.kept ? day(2023, 5, 1) : day(2023, 5, 2));
        if (!c.kept)
            notes << QStringLiteral("Line %1: animal %2: drying off on 01/05/2023 - a drying off on the day the "
                                    "animal is bought in is not kept")
                         .arg(tag % 2 == 0 ? 60 + tag : 40 + tag)
                         .arg(name);
    }
    // Nothing is struck without a word: each note names the event's line, the record and why.
    QStringList noted;
    for (const auto &reject : std::as_const(data.jvrRejects))
        noted << import::readers::rejectLogLine(reject);
    EXPECT_EQ(noted, notes);
}

// The placeholder tag is recognised in either case. An unlinked sire loses his tag, identifier and
// herd book number and is linked to the reference sire, while the dam already linked to 44 keeps
// her tag and link.
TEST_F(AnimalChecksTest, UnknownParentsTakeTheReferenceAnimalsUnlessLinked)
{
    CLivestock &animal = cow("A1");
    animal.Sire().setEarTag(QStringLiteral("unknown sire"));
    animal.Sire().Identifier = QStringLiteral("S1");
    animal.Sire().FHNo = QStringLiteral("hb1");
    animal.GeneticDam().setEarTag(QStringLiteral("UNKNOWN DAM"));
    animal.GeneticDam().LSIDNo = 44;
    import::checkAnimals(*run);
    EXPECT_EQ(animal.Sire().EarTag(), QString());
    EXPECT_EQ(animal.Sire().Identifier, QString());
    EXPECT_EQ(animal.Sire().FHNo, QString());
    EXPECT_EQ(animal.Sire().LSIDNo, importer.RefSireLSID());
    EXPECT_EQ(animal.GeneticDam().EarTag(), QStringLiteral("UNKNOWN DAM"));
    EXPECT_EQ(animal.GeneticDam().LSIDNo, 44);
}

// A bare number is matched to a group named with the word before or after it: 12 finds GROUP 12
// and 7 finds 7 GROUP. Zero means no group, and 9 matches nothing, so a group is added. Animals
// with id 0 get a new group at 30 days old but not at 31. INVALID3 gets none, although it is five
// days old and group 12 exists.
TEST_F(AnimalChecksTest, NumberedGroupsOfATreatmentsLoad)
{
    importer.Init(4);
    importer.setTreatmentsLoad(true);
    run->groups.insert(QStringLiteral("B1GROUP 12"), QStringLiteral("301"));
    run->groups.insert(QStringLiteral("B17 GROUP"), QStringLiteral("302"));
    struct Case {
        const char *key;
        std::int32_t lsid;
        const char *description;
        int ageDays;
        std::int32_t group; // -1, -2: the first, second new group
    };
    const Case cases[] = {{"IN12", 5, "12", 400, 301},   {"IN7", 6, "7", 400, 302}, {"IN0", 7, "0", 400, 0},
                          {"IN9", 8, "9", 400, -1},      {"OLDNEW", 0, "8", 31, 0}, {"YOUNGNEW", 0, "8", 30, -2},
                          {"INVALID3", 0, "12", 5, 0}};
    for (const Case &c : cases) {
        CLivestock &animal = cow(c.key, c.lsid);
        animal.DOB = vb::Date{g().g_dtmToday.serial - c.ageDays};
        animal.LSGroupDesc = QLatin1String(c.description);
    }
    const long next = nextGroup();
    import::checkAnimals(*run);
    // The negative codes turn into numbers counted from the old counter: -1 gives next and -2
    // gives next + 1, in the order in which the groups are added.
    for (const Case &c : cases)
        EXPECT_EQ(animals().Item(c.key).LSGroup, c.group < 0 ? next - 1 - c.group : c.group) << c.key;
    EXPECT_EQ(nextGroup(), next + 2);
}

// In this mode the cow with id 12 is passed over, so she gets neither a birth movement nor the
// group she describes. The calf with id -1 is checked and gets its birth movement.
TEST_F(AnimalChecksTest, EventsFileChecksOnlyItsNewCalves)
{
    importer.Init(10);
    CLivestock &herdCow = animals().Create("H1", {}, "H1", 12);
    herdCow.LSGroupDesc = QStringLiteral("Heifers");
    CLivestock &calf = animals().Create("C1", {}, "C1", -1);
    calf.DOB = day(2024, 3, 3);
    calf.LSIDType = QStringLiteral("B1");
    import::checkAnimals(*run);
    EXPECT_EQ(herdCow.Movements.Movements.count(), 0);
    EXPECT_EQ(herdCow.LSGroup, 0);
    EXPECT_TRUE(calf.Movements.Movements.Exists(veyanimals::DayNumberKey(day(2024, 3, 3)) + "B"));
}

// The marker is dated the day after the latest service in the file, so a service on 10 January
// gives 11 January. Without one, mode 3 uses today and mode 9 the day after birth. No marker is
// added if the dataset's marker is later than its last service (43900 against 43800) or if a mode
// 9 selection on 5 January precedes the service.
TEST_F(AnimalChecksTest, CullSelectionBecomesAMarker)
{
    const vb::Date service = day(2020, 1, 10);
    struct Case {
        const char *name;
        std::int32_t mode;
        bool withService;
        bool removeItemO;
        double lastMarker;  // day number in the dataset's last events, 0 for none
        double lastService; // as above
        vb::Date cullDate;
        vb::Date marker; // date 0: none
    };
    const vb::Date today = g().g_dtmToday;
    const Case cases[] = {
        {"after the latest service", 3, true, false, 0, 0, {}, day(2020, 1, 11)},
        {"no fertility date: today", 3, false, false, 0, 0, {}, today},
        {"no item O: no marker", 3, true, true, 0, 0, {}, {}},
        {"marker in the dataset after its service", 4, true, false, 43900, 43800, {}, {}},
        {"marker in the dataset, no service", 4, true, false, 43900, 0, {}, {}},
        {"service in the dataset after its marker", 4, true, false, 43800, 43900, {}, day(2020, 1, 11)},
        {"mode 9 selected before the service", 9, true, false, 0, 0, day(2020, 1, 5), {}},
        {"mode 9 without fertility: day after birth", 9, false, false, 0, 0, day(2020, 1, 5), day(2020, 1, 2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        animals().Clear();
        lastEventDates.clear();
        // An earlier case removes item O, so the list is emptied and loaded again to bring it
        // back.
        importer.Deadstock()->DeadstockList.Clear();
        importer.Deadstock()->LoadExistingDeadstock(QStringLiteral("B"));
        importer.Init(c.mode);
        CLivestock &animal = cow("C1", 9);
        animal.SelectToCull = true;
        animal.SelectToCullDate = c.cullDate;
        if (c.withService)
            animal.Usages.Create(service, 99, QStringLiteral("SIRE"), {}, 0, QStringLiteral("ZI"));
        // Keys join the animal's id and a letter, so 9 has to agree with the id given to cow()
        // below or above.
        if (c.lastMarker > 0)
            lastEventDates.insert(QStringLiteral("9|O"), c.lastMarker);
        if (c.lastService > 0)
            lastEventDates.insert(QStringLiteral("9|S"), c.lastService);
        // The id is read before the item may be removed, as the count of markers below still needs
        // it.
        const std::int32_t cull = itemId("O");
        if (c.removeItemO)
            importer.Deadstock()->DeadstockList.Remove("O");
        import::checkAnimals(*run);
        // The selection is used up in every case, including those that add no marker.
        EXPECT_FALSE(animal.SelectToCull);
        int markers = 0;
        for (const auto &event : animal.Usages.Usages)
            if (event.UseDSID == cull) {
                ++markers;
                EXPECT_EQ(event.UseDate, c.marker);
            }
        EXPECT_EQ(markers, c.marker.serial > 0 ? 1 : 0);
    }
}

// Two hundred animals give an interim quality result every ten, so the percentages run 5, 10 and
// on to 100. Step 0 announces the section, which makes step 100 the hundredth animal, at 50
// percent.
TEST_F(AnimalChecksTest, ProgressPerAnimalAndTwentyInterimQualityResults)
{
    for (int i = 1; i <= 200; ++i)
        cow(QStringLiteral("A%1").arg(i));
    totAnimals = 200;
    // The spies must exist before the check runs, because they record just the signals emitted
    // after they are attached.
    QSignalSpy steps(&importer, &import::CImportFile::PreImportCheckUpdated);
    QSignalSpy quality(&importer, &import::CImportFile::QualityUpdated);
    QSignalSpy results(&importer, &import::CImportFile::QualityResultsUpdated);
    QSignalSpy sections(&importer, &import::CImportFile::PreImportCheck);
    import::checkAnimals(*run);

    ASSERT_EQ(steps.count(), 201); // the section, then one per animal
    EXPECT_EQ(steps.at(0).at(1).toString(), QStringLiteral("Checking Animals"));
    EXPECT_EQ(steps.at(200).at(1).toString(), QStringLiteral("Animals 200 of 200 (/s%)"));
    EXPECT_FLOAT_EQ(steps.at(100).at(2).toFloat(), 50.0f);
    ASSERT_EQ(results.count(), 20);
    ASSERT_EQ(quality.count(), 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_FLOAT_EQ(quality.at(i).at(1).toFloat(), 5.0f * static_cast<float>(i + 1));
    EXPECT_EQ(sections.count(), 1);
}

// With a recordings load the section step is still raised, but not the steps per animal or the
// quality results. The bulk tank lives in its own collection, and its two recordings and one
// Johne's result are added to the totals. The rejected animals are cleared as well.
TEST_F(AnimalChecksTest, RecordingsLoadRaisesNoAnimalProgressAndCountsTheBulkTank)
{
    importer.setRecordingsLoad(true);
    run->partialLoad = true;
    cow("A1").Usages.Create(day(2024, 1, 1), 99, QStringLiteral("SIRE"), {}, 0, QStringLiteral("ZI"));
    veyanimals::CLivestock &tank = importer.BulkTankAnimals()->Animals.Create("TANK", {}, "TANK");
    tank.MilkRecordings.Create(day(2024, 1, 1));
    tank.MilkRecordings.Create(day(2024, 2, 1));
    tank.JohnesResults.Create(day(2024, 1, 1));
    rejectedAnimals.insert(QStringLiteral("X"), QStringLiteral("1"));
    QSignalSpy quality(&importer, &import::CImportFile::QualityResultsUpdated);
    QSignalSpy steps(&importer, &import::CImportFile::PreImportCheckUpdated);
    import::checkAnimals(*run);
    EXPECT_EQ(quality.count(), 0);
    EXPECT_EQ(steps.count(), 1); // the section alone
    EXPECT_EQ(totRecordings, 2);
    EXPECT_EQ(totJohnes, 1);
    EXPECT_TRUE(rejectedAnimals.isEmpty());
    EXPECT_EQ(animals().Item("A1").Usages.Usages.begin()->UseNAID, 0); // usages are not checked
}

} // namespace
