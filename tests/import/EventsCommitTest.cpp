// The events commit: its filters, the foster and implant links, the event row, the movements two
// kinds of event stand for, calvings with their extra lactations, group moves and grazing
// policies, and the progress it reports.
#include "ImportRunFixture.h"

#include "dao/ControlLock.h"
#include "dao/Recordset.h"
#include "herd/AnimalFollowUps.h"
#include "herd/HerdNeighbours.h"
#include "import/EventsCommit.h"
#include "import/ProgramStages.h"
#include "support/QueryRows.h"
#include "vb/VbError.h"
#include "veyshared/DAO_ADO_Functions.h"

#include <QSignalSpy>

// Everything of this file, apart from the other test sources compiled with it.
namespace events_commit_tests {

namespace {

using veyanimals::CLivestock;
using veyanimals::CUsage;

// Every date in the tests goes through DateSerial, so an expected value and a stored one are the
// same kind of vb::Date and can be compared by serial.
vb::Date day(int year, int month, int dayOfMonth) { return vb::DateSerial(year, month, dayOfMonth); }

// Each test fills the importer's object model through cow() and event(), runs the commit once or
// more, then reads back the tables with rows() or db().scalar(). The importer and run data belong
// to the fixture object, so every test starts with fresh ones, while a second commit() inside one
// test works on what the first one left in them.
class EventsCommitTest : public importtest::ImportRunFixture {
protected:
    // Item numbers as Usage.UseDSID holds them. Not all of them end up there: a re-tag is written
    // as a Movements row. A calving may also be given as item 0 with identifier "B" and is still
    // stored under item 1.
    static constexpr std::int32_t kCalved = 1, kWeighed = 3, kFostered = 4, kImplant = 5, kChecked = 7, kRetag = 9,
                                  kMastitis = 10;

    // The base set-up has to come first, because the inserts below need its open database.
    void SetUp() override
    {
        ImportRunFixture::SetUp();
        // Animal 500 is the one most tests work on, 55, 71 and 72 serve as dams or as a second
        // animal, and all four stand in group 5 with type B1. Group 9 belongs to type B2, which
        // the group move test needs to make a move change an animal's type. The inserts name only
        // some columns, so a test that needs a row without nulls calls completeRow() on it.
        db().execute(QStringLiteral(
            "INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSGroup, LSDeleteInd, LSDOB) VALUES "
            "(500, 'B1', 'UK500', 5, 'R', '2016-01-01'), (55, 'B1', 'UK55', 5, 'R', '2010-01-01'),"
            "(71, 'B1', 'UK71', 5, 'R', '2010-01-01'), (72, 'B1', 'UK72', 5, 'R', '2010-01-01');"
            "INSERT INTO StockLocGroup (SLGNo, SLGType, SLGDesc, SLGDFalt, SLGNAID, SLGCC) "
            "VALUES (9, 'B2', 'HEIFERS', 0, 0, '');"
            "INSERT INTO StockTypes (STType, STName, STNAID, STStkFlag, STUseType) VALUES ('B2', 'Heifers', 1, -1, 'L');"));
        // Kind 3 is the default for these tests. Tests of another load call Init again with 10, 15
        // or 29 before they commit.
        importer.Init(3);
        importer.Enterprise = QStringLiteral("B1");
    }
    void TearDown() override
    {
        import::setCreateDeadstockItem({});
        // These hooks are installed through free functions and not held by the fixture, so they
        // are taken out here; otherwise a scripted answer from one test would still be in force in
        // the next.
        herd::installGroupMoveOperations(nullptr);
        herd::setAnimalFollowUps(nullptr);
        ImportRunFixture::TearDown();
    }

    // Finds the animal by its key, "E|UK500" for 500, and creates it only when it is not there.
    // Repeated calls in one test therefore add to the same animal, and a test that wants an empty
    // one must clear Animals first.
    CLivestock &cow(std::int32_t lsid = 500)
    {
        const QString key = QStringLiteral("E|UK%1").arg(lsid);
        veyanimals::CAnimals &animals = importer.ImportAnimals()->Animals;
        if (animals.Exists(key))
            return animals.Item(key);
        CLivestock &animal = animals.Create(QStringLiteral("UK%1").arg(lsid), {}, key, lsid);
        animal.LSIDType = QStringLiteral("B1");
        animal.DOB = day(2016, 1, 1);
        return animal;
    }
    // Adds an event of one day and quantity one. The reference it returns is to the event inside
    // the animal, so a test can set further fields on it before the commit.
    static CUsage &event(CLivestock &animal, std::int32_t item, const vb::Date &date, const QString &identifier = {})
    {
        CUsage &usage = animal.Usages.Create(date, item, identifier);
        usage.UseDays = 1;
        usage.UseQtyPerDay = 1;
        return usage;
    }
    // The total is what progress percentages are measured against; tests that do not look at
    // progress leave it at 0.
    void commit(std::int32_t totalEvents = 0)
    {
        run.lngTotEvents = totalEvents;
        import::CreateEvents(importer, run);
    }
    // The values of the query's rows, each row's columns joined by "|".
    static QStringList rows(const QString &sql) { return testsupport::queryRows(db(), sql); }

    // Gives the row's empty columns their neutral values, as the record writers store them.
    static void completeRow(const QString &sql)
    {
        // A DAO recordset takes changes only between edit and update, so the neutral values are
        // filled in between the two and reach the table with the update.
        dao::Recordset rs = db().openRecordset(sql, dao::RecordsetType::Dynaset);
        rs.edit();
        vey::program().DAOFuncs->NoNullRecordLine(rs);
        rs.update();
    }

    import::CImportFile importer;
    import::ImportRunData run;
};

// A setting has three parts divided by bars. The first two are compared with the event's
// identifier and the third with its type, so ("ZM", "X") is named by its type alone and ("",
// "LAME") by its identifier alone. Case does not matter for the type, as "zm" shows.
TEST_F(EventsCommitTest, FiltersMatchTheirListsAndAShortSettingIsCleared)
{
    // Held in a variable because read() may change the string it is given, as the short setting
    // below shows.
    QString setting = QStringLiteral("Z|MASTITIS,LAME|ZM");
    const import::EventFilter filter = import::EventFilter::read(setting);
    ASSERT_TRUE(filter.active);
    const struct {
        const char *type, *identifier;
        bool named;
    } cases[] = {
        {"ZM", "X", true}, {"", "Z", true}, {"", "LAME", true}, {"ZZ", "L", false},
        {"", "MASTITIS", true}, {"", "", false}, // an empty code is in no list
        {"zm", "", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(filter.names(QLatin1String(c.type), QLatin1String(c.identifier)), c.named) << c.type << c.identifier;

    // A code also matches where a list entry ends with it, so L is named by ZL. It is not matched
    // at the start of an entry: above, L is not named by LAME.
    QString ending = QStringLiteral("|ZL|");
    EXPECT_TRUE(import::EventFilter::read(ending).names({}, QStringLiteral("L"))); // L is found in ZL,

    // Without any bars the text cannot give the three parts, so the filter is inactive and the
    // caller's own string is emptied.
    QString shortSetting = QStringLiteral("Z,L");
    EXPECT_FALSE(import::EventFilter::read(shortSetting).active);
    EXPECT_TRUE(shortSetting.isEmpty());
}

// The start of the last two lactations is the second latest calving date. Events that the filter
// names are dropped when they fall before it, while other events are kept whatever their date.
TEST_F(EventsCommitTest, LastTwoLactationsDropOlderRestrictedEvents)
{
    CLivestock &animal = cow();
    // The dates are given out of order on purpose: the second latest has to be found by date, not
    // by position. Of 2021, 2019 and 2020 it is 1 February 2020.
    for (const vb::Date &calved : {day(2021, 3, 1), day(2019, 1, 1), day(2020, 2, 1)})
        animal.Calvings.Create(calved, kCalved, QStringLiteral("B"), {}, 1);
    EXPECT_EQ(import::LastTwoLactationsStart(animal).serial, day(2020, 2, 1).serial);

    // The three events fix the edges: the Z event of 31 January is a day too early and goes, the
    // one on 1 February is on the start date and stays, and the weighing of 2019 stays because V
    // is not in the filter.
    event(animal, kMastitis, day(2020, 1, 31), QStringLiteral("Z"));
    event(animal, kMastitis, day(2020, 2, 1), QStringLiteral("Z"));
    event(animal, kWeighed, day(2019, 5, 1), QStringLiteral("V"));
    importer.IncludeLastTwoLactationEventOnly = QStringLiteral("Z||");
    commit();
    EXPECT_EQ(rows(QStringLiteral("SELECT UseDSID, UseDate FROM Usage ORDER BY UseDate")),
              (QStringList{QStringLiteral("3|01/05/2019"), QStringLiteral("10|01/02/2020")}));

    // With a single calving there is no second latest one, and the date comes back with serial 0.
    CLivestock single;
    single.Calvings.Create(day(2020, 1, 1), kCalved);
    EXPECT_EQ(import::LastTwoLactationsStart(single).serial, 0);
}

// Each foster row stores the dam the calf leaves in UseDSLoc and the one she goes to in UseLSSize.
// The first starts from the genetic dam, 55 to 71, and the next from the dam before it, 71 to 72,
// so the order of the events matters.
TEST_F(EventsCommitTest, FostersChainThroughTheDamsAndRecordTheLast)
{
    CLivestock &calf = cow();
    calf.GeneticDam().LSIDNo = 55;
    event(calf, kFostered, day(2024, 1, 1)).ImplantDamName = QStringLiteral("71");
    event(calf, kFostered, day(2024, 1, 5)).ImplantDamName = QStringLiteral("72");
    event(calf, kFostered, day(2024, 1, 9)); // no foster dam: skipped
    commit();
    EXPECT_EQ(rows(QStringLiteral("SELECT UseDSLoc, UseLSSize FROM Usage ORDER BY UseDate")),
              (QStringList{QStringLiteral("55|71"), QStringLiteral("71|72")}));
    // The animal's own record ends with the dam of the last foster that named one; the empty
    // foster of 9 January does not clear it.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT LSDamID FROM Livestock WHERE LSIDNo = 500")).toLong(), 72);
}

// The two links are not treated alike. An implant with no sire item named gives no row at all,
// whereas one whose donor dam cannot be found is still written, with 0 in place of her number.
TEST_F(EventsCommitTest, ImplantsNeedASireItemAndTakeTheDonorDamTheLivestockStageCreated)
{
    // The donor dam is new to the herd: the livestock stage writes her first.
    run.breeds = QMap<QString, QString>{{QStringLiteral("DEFAULT"), QStringLiteral("HO")}};
    // Created without an LSIDNo, unlike the animals from cow(). The livestock stage has to run
    // before the events commit, since only then is there a number to store for "UK900".
    CLivestock &donor = importer.ImportAnimals()->Animals.Create(QStringLiteral("UK900"), {}, QStringLiteral("E|UK900"));
    donor.LSIDType = QStringLiteral("B1");
    donor.Sex = QStringLiteral("F");
    donor.DOB = day(2019, 4, 1);
    donor.Movements.Create(day(2023, 5, 1), QStringLiteral("P"), QString());
    import::CreateLivestockRecords(importer, run);
    ASSERT_GT(donor.LSIDNo, 0);

    CLivestock &animal = cow();
    event(animal, kImplant, day(2024, 2, 1)); // no sire item named: skipped
    CUsage &created = event(animal, kImplant, day(2024, 2, 2));
    created.ImplantSireName = QStringLiteral("BULL A");
    created.ImplantDamName = QStringLiteral("UK900");
    CUsage &unknown = event(animal, kImplant, day(2024, 2, 3));
    unknown.ImplantSireName = QStringLiteral("BULL A");
    unknown.ImplantDamName = QStringLiteral("NOT CREATED");
    // The item starts with number 0, so it has to be created during the commit. The function
    // installed below gives it 7, and both implant rows must carry that number.
    importer.Deadstock()->DeadstockList.Create(QStringLiteral("BULL A"), 0, QStringLiteral("ZI"), QStringLiteral("BULL A"));
    import::setCreateDeadstockItem([](import::CImportFile &, veyanimals::CDeadstock &item, auto &...) {
        item.DSIDNo = 7;
    });
    QSignalSpy progress(&importer, &import::CImportFile::EventsUpdated);
    commit(3);
    EXPECT_EQ(rows(QStringLiteral("SELECT UseDSLoc, UseLSSize FROM Usage WHERE UseDSID = 5 ORDER BY UseDate")),
              (QStringList{QStringLiteral("7|%1").arg(donor.LSIDNo), QStringLiteral("7|0")}));
    EXPECT_EQ(progress.count(), 3);
}

// The event has item number 0 and finds its item through the identifier. The join returns a row
// only if the new Deadstock record exists and the event was stored with that record's number,
// which is why the item must be written first.
TEST_F(EventsCommitTest, AnItemTheDatasetLacksIsWrittenBeforeItsEvent)
{
    importer.Deadstock()->DeadstockList.Create(QStringLiteral("NEW DRUG"), 0, QStringLiteral("ZM"), QStringLiteral("NEW DRUG"));
    event(cow(), 0, day(2024, 2, 1), QStringLiteral("NEW DRUG"));
    commit();
    EXPECT_EQ(rows(QStringLiteral("SELECT Deadstock.DSDesc FROM Usage JOIN Deadstock ON Deadstock.DSIDNo = Usage.UseDSID")),
              QStringList{QStringLiteral("NEW DRUG")});
}

// Reads back the columns one by one to show that a value set on the event is not lost on its way
// to the row. The description is cut to 30 characters, so "QUARTERS" ends as "QUART". UseType and
// UseNAID are not set by the test, yet must be filled in the row.
TEST_F(EventsCommitTest, MergedMastitisEventKeepsEveryColumnTheOutputReads)
{
    importer.Init(10);
    importer.Enterprise = QStringLiteral("B");
    CUsage &mastitis = event(cow(), kMastitis, day(2024, 3, 4), QStringLiteral("Z"));
    mastitis.UseDSIDType = QStringLiteral("ZZ");
    mastitis.UseQuarterFL = 1;
    mastitis.UseQuarterBR = 1;
    mastitis.UseDSLoc = 3;
    mastitis.UseAddInfo1 = 1;
    mastitis.UseDesc = QStringLiteral("CLINICAL MASTITIS IN TWO QUARTERS, SEVERE, TUBED");
    commit(1);
    EXPECT_EQ(rows(QStringLiteral("SELECT UseLSID, UseDate, UseDSID, UseDSIDType, UseQuarterFL, UseQuarterFR, "
                                  "UseQuarterBL, UseQuarterBR, UseDSLoc, UseAddInfo1, UseType, UseNAID, UseDesc "
                                  "FROM Usage")),
              QStringList{QStringLiteral("500|04/03/2024|10|ZZ|1|0|0|1|3|1|U|77|CLINICAL MASTITIS IN TWO QUART")});
    EXPECT_EQ(importer.UsageFileProcessedLines, 1);
    EXPECT_EQ(importer.Commit().lastEventDate.serial, day(2024, 3, 4).serial);
}

// For this item the quantity is a mark, not an amount: 1 is stored as UseChecked true, and
// UseQtyPerDay itself is written as 0.
TEST_F(EventsCommitTest, CheckedItemStoresItsQuantityAsTheMark)
{
    event(cow(), kChecked, day(2024, 3, 4), QStringLiteral("2")).UseQtyPerDay = 1;
    commit();
    EXPECT_EQ(rows(QStringLiteral("SELECT UseQtyPerDay, UseChecked FROM Usage")), QStringList{QStringLiteral("0|True")});
}

// A new re-tag gives a movement of type R and changes the animal's ear tag. One that already has a
// UseID gives neither, even with an update flag of 1, but still counts as a processed line.
TEST_F(EventsCommitTest, ReTagsAreWrittenAsGivenAndOnlyOnce)
{
    CUsage &retag = event(cow(), kRetag, day(2024, 3, 4), QStringLiteral("T"));
    // The apostrophe would end a quoted SQL literal early, so this tag shows that the text reaches
    // both tables unchanged.
    retag.ImplantDamName = QStringLiteral("O'BRIEN 7");
    CUsage &held = event(cow(), kRetag, day(2024, 3, 1), QStringLiteral("T"));
    held.UseID = 99;
    held.UpdateFlag = 1;
    held.ImplantDamName = QStringLiteral("HELD TAG");
    commit();
    EXPECT_EQ(rows(QStringLiteral("SELECT MoveType, MoveTrans FROM Movements")),
              QStringList{QStringLiteral("R|O'BRIEN 7")});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT LSEarTag FROM Livestock WHERE LSIDNo = 500")).toString(),
              QStringLiteral("O'BRIEN 7"));
    EXPECT_EQ(importer.UsageFileProcessedLines, 2);
}

// The map goes from a sire item to whether it is active. A recent service sets it true (41), an
// old one adds an item not yet in the map as false (40), and an old one never turns a true entry
// back to false (42).
TEST_F(EventsCommitTest, ServicesMarkTheirSireItemActiveWhenRecent)
{
    db().execute(QStringLiteral("INSERT INTO Deadstock (DSIDNo, DSIDType, DSDesc, DSFixed) VALUES "
                                "(40, 'ZI', 'OLD BULL', ''), (41, 'ZI', 'NEW BULL', ''), (42, 'ZI', 'KEPT', '')"));
    auto &active = *importer.ActiveSiresForCommit();
    active = {{41, false}, {42, true}};
    for (const auto &[item, date] : {std::pair{40, day(2023, 1, 1)}, std::pair{41, day(2024, 5, 1)},
                                     std::pair{42, day(2020, 1, 1)}})
        event(cow(), item, date).UseDSIDType = QStringLiteral("ZI");
    commit();
    EXPECT_EQ(active, (QMap<std::int32_t, bool>{{40, false}, {41, true}, {42, true}}));
}

// When an animal has fewer calvings than her lactation number, the missing ones are made up at
// yearly steps. With calvings known they go back from the earliest: 3 April 2020 gives 3 April
// 2019. With none known they run forward from two years after birth: 1 April 2015 gives 2017, 2018
// and 2019.
TEST_F(EventsCommitTest, ExtraCalvingsCompleteTheLactationNumber)
{
    const struct {
        vb::Date dob;
        std::vector<vb::Date> calvings;
        std::int32_t lactations;
        QStringList dates;
    } cases[] = {
        // A year before her calving she was not born: none is made up, rather than a day apart.
        {day(2019, 6, 1), {day(2020, 3, 10)}, 3, {QStringLiteral("10/03/2020")}},
        {day(2015, 4, 1), {}, 3,
         {QStringLiteral("01/04/2017"), QStringLiteral("01/04/2018"), QStringLiteral("01/04/2019")}},
        {day(2016, 1, 1), {day(2021, 5, 1), day(2020, 4, 3)}, 3,
         {QStringLiteral("03/04/2019"), QStringLiteral("03/04/2020"), QStringLiteral("01/05/2021")}},
    };
    for (const auto &c : cases) {
        db().execute(QStringLiteral("DELETE FROM Usage"));
        // Without this, cow() would hand back the previous case's animal with her old birth date
        // and lactation number.
        importer.ImportAnimals()->Animals.Clear();
        CLivestock &animal = cow();
        animal.LSDeleteInd.clear();
        animal.DOB = c.dob;
        animal.LactNo = c.lactations;
        for (const vb::Date &calved : c.calvings)
            animal.Calvings.Create(calved, 0, QStringLiteral("B"));
        // Gives the animal an ordinary event beside her calvings, so that the check on emptied
        // lists below covers both collections. The query on item 1 leaves it out of the dates.
        event(animal, kMastitis, day(2022, 1, 1), QStringLiteral("Z"));
        commit();
        QStringList dates;
        for (const QString &row : rows(QStringLiteral("SELECT UseDate FROM Usage WHERE UseDSID = 1 ORDER BY UseDate")))
            dates << row;
        EXPECT_EQ(dates, c.dates) << vb::Variant(c.dob).toString().toStdString();
        // The extra calvings count the calvings before they go: nothing later reads them.
        EXPECT_EQ(animal.Calvings.Usages.count() + animal.Usages.Usages.count(), 0);
    }
    EXPECT_TRUE(importer.Commit().calvingImported);
}

// In this load the lactation number adds nothing: an animal with LactNo 3 and one calving keeps
// one row, where the rule of the test before would make up two more, for 2023 and 2022.
TEST_F(EventsCommitTest, MergeCountsCalvingsAndMakesNoExtraOnes)
{
    importer.Init(10);
    importer.Enterprise = QStringLiteral("B");
    importer.LivestockCreatedIDs.insert(500, QStringLiteral("ON"));
    CLivestock &animal = cow();
    animal.LSDeleteInd.clear();
    animal.LactNo = 3;
    animal.Calvings.Create(day(2024, 2, 1), 0, QStringLiteral("B"));
    commit();
    EXPECT_EQ(rows(QStringLiteral("SELECT Count(*) FROM Usage")), QStringList{QStringLiteral("1")});
    // The calving that was written is counted, and its cow is put among the live cows.
    EXPECT_EQ(importer.Commit().birthCounts[0], 1);
    EXPECT_TRUE(importer.LiveCowIDs.contains(500));
}

// One event against a total of 3 reports 33.3 percent, so the percentage is rounded to one
// decimal. A closing signal then brings the count to the full total.
TEST_F(EventsCommitTest, ProgressReportsEachStepAgainstTheTotal)
{
    event(cow(), kMastitis, day(2024, 3, 4), QStringLiteral("Z"));
    QSignalSpy progress(&importer, &import::CImportFile::EventsUpdated);
    commit(3);
    ASSERT_EQ(progress.count(), 2);
    EXPECT_FLOAT_EQ(progress.at(0).at(1).toFloat(), 33.3f);
    EXPECT_EQ(progress.at(1).at(0).toInt(), 3); // the close makes up the rest
    EXPECT_FLOAT_EQ(progress.at(1).at(1).toFloat(), 100.0f);

    // The commit lets the events it wrote go: the second run has one of its own.
    progress.clear();
    event(cow(), kMastitis, day(2024, 3, 4), QStringLiteral("Z"));
    commit(0);
    // With a total of 0 there is nothing to divide by, and the first step already reports 100
    // percent.
    EXPECT_FLOAT_EQ(progress.at(0).at(1).toFloat(), 100.0f);
}

// An event with a UseID stands for a row already in Usage, and its UpdateFlag decides what happens
// to that row: 1 amends it, 2 deletes it and 0 leaves it as it was. While parlour links load, even
// a delete leaves the row alone.
TEST_F(EventsCommitTest, HeldEventsAreAmendedOrDeletedUnlessParlourLinksLoad)
{
    const struct {
        std::int32_t flag;
        bool parlourLinks;
        QStringList after;
    } cases[] = {
        {1, false, {QStringLiteral("02/01/2024|1")}},
        {2, false, {}},
        {0, false, {QStringLiteral("01/01/2024|0")}},
        {2, true, {QStringLiteral("01/01/2024|0")}},
    };
    for (const auto &c : cases) {
        // The stored row differs from the event in date and quarter, so an amended row can be told
        // from an untouched one. It is put back for each case, since a case may have changed or
        // deleted it.
        db().execute(QStringLiteral("DELETE FROM Usage; INSERT INTO Usage (UseID, UseDSIDType, UseDSID, UseLSIDType, "
                                    "UseLSID, UseType, UseDate, UseDays, UseQtyPerDay, UseQuarterFL, UseStatus) "
                                    "VALUES (900, 'ZZ', 10, 'B1', 500, 'U', '2024-01-01', 1, 1, 0, 2)"));
        completeRow(QStringLiteral("SELECT * FROM Usage WHERE UseID = 900"));
        importer.ImportAnimals()->Animals.Clear();
        importer.ParlourLinksLoad = c.parlourLinks;
        CUsage &held = event(cow(), kMastitis, day(2024, 1, 2), QStringLiteral("Z"));
        held.UseID = 900;
        held.UpdateFlag = c.flag;
        held.UseDSIDType = QStringLiteral("ZZ");
        held.UseQuarterFL = 1;
        commit();
        EXPECT_EQ(rows(QStringLiteral("SELECT UseDate, UseQuarterFL FROM Usage")), c.after) << c.flag;
    }
}

// An ageing is kept in Movements, so here the event's UseID is a MoveID. Flag 1 writes the new
// date and takes the subtype from ImplantSireName, turning F into H. Flag 2 does not remove the
// movement, which stays as F on its old date.
TEST_F(EventsCommitTest, HeldAgeingIsAmendedButNotForADelete)
{
    constexpr std::int32_t kAged = 8;
    for (const std::int32_t flag : {2, 1}) {
        db().execute(QStringLiteral("DELETE FROM Movements; INSERT INTO Movements (MoveID, MoveLSID, MoveLSIDType, "
                                    "MoveType, MoveSubType, MoveDate, MoveOperator) "
                                    "VALUES (300, 500, 'B1', 'Y', 'F', '2024-01-01', 77)"));
        completeRow(QStringLiteral("SELECT * FROM Movements WHERE MoveID = 300"));
        importer.Init(29);
        importer.ImportAnimals()->Animals.Clear();
        CUsage &held = event(cow(), kAged, day(2024, 1, 2), QStringLiteral("Y"));
        held.UseID = 300;
        held.UpdateFlag = flag;
        held.ImplantSireName = QStringLiteral("H");
        commit();
        EXPECT_EQ(rows(QStringLiteral("SELECT MoveSubType, MoveDate FROM Movements")),
                  QStringList{flag == 1 ? QStringLiteral("H|02/01/2024") : QStringLiteral("F|01/01/2024")})
            << flag;
    }
}

// An animal gets at most one live weight for a calendar month, counting those already stored.
// Months are told apart by a key of animal, month and year, such as "55|3|2021".
TEST_F(EventsCommitTest, WeighingLoadWritesOneLiveWeightAMonth)
{
    db().execute(QStringLiteral("INSERT INTO Usage (UseID, UseDSID, UseLSID, UseLSIDType, UseType, UseSubType, UseDate) "
                                "VALUES (800, 3, 55, 'B1', 'U', 'L', '2021-03-20')"));
    // This set is only for checking the loader. It is not handed to the commit, which has to find
    // the stored weighing of animal 55 by itself.
    QSet<QString> months;
    import::LoadExistingWeighingMonths(months);
    EXPECT_EQ(months, QSet<QString>{QStringLiteral("55|3|2021")});

    importer.Init(15);
    importer.setRecordingsLoad(true);
    // Of the four events only this one is written. The second weighing falls in the same March,
    // the mastitis event is not a weighing, and animal 55 already has a weight on 20 March.
    event(cow(), kWeighed, day(2021, 3, 2), QStringLiteral("V")).UseSubType = QStringLiteral("L");
    event(cow(), kWeighed, day(2021, 3, 9), QStringLiteral("V")).UseSubType = QStringLiteral("L");
    event(cow(), kMastitis, day(2021, 3, 9), QStringLiteral("Z"));
    event(cow(55), kWeighed, day(2021, 3, 5), QStringLiteral("V")).UseSubType = QStringLiteral("L");
    commit();
    EXPECT_EQ(rows(QStringLiteral("SELECT UseLSID, UseDate FROM Usage WHERE UseID <> 800")),
              QStringList{QStringLiteral("500|02/03/2021")});
    EXPECT_TRUE(importer.Commit().weightsChanged);
}

// The animal library's follow-ups of a new movement, left out.
class NoFollowUps : public herd::AnimalFollowUps {
public:
    void GatherFertilityData(std::int32_t, const QString &) override {}
    void SetLivestockDaysAtRisk(std::int32_t) override {}
    void CalculateAnimalWeights(std::int32_t, const QString &) override {}
    void UpdateRecordings(std::int32_t) override {}
};

// Group moves whose answer the test chooses, noting the rebuild flag they were asked with.
class ScriptedGroupMoves : public herd::GroupMoveOperations {
public:
    // The answer AddGroupMove gives; false plays the case where no move was added.
    bool adds = true;
    QStringList calls;
    bool AddGroupMove(const herd::GroupMoveArray &move, dao::Recordset *, bool rebuild, QString &) override
    {
        // Element 6 of the array is the group moved into. The rebuild flag is written as 0 or 1.
        calls << QStringLiteral("Add %1 %2").arg(move[6].toString()).arg(rebuild);
        return adds;
    }
    void AmendGroupMove(std::int32_t id, const herd::GroupMoveArray &move, bool, bool) override
    {
        QStringList values;
        // The array is read from 1 to 8, with the animal at 1, the start date at 2, the group at
        // 6, the operator at 7 and the description at 8.
        for (int i = 1; i <= 8; ++i)
            values << move[i].toString();
        calls << QStringLiteral("Amend %1 ").arg(id) + values.join(QLatin1Char(','));
    }
    bool LoadGroupMove(std::int32_t, dao::Recordset *, herd::GroupMoveArray &move) override
    {
        // Stands for the stored move. Its end date and two flags must come through an amendment
        // unchanged, while the start date, group, operator and description are replaced by the
        // imported ones.
        move = herd::GroupMoveArray{500, day(2020, 1, 1), day(2021, 1, 1), true, false, 5, 3, QStringLiteral("OLD")};
        return true;
    }
};

// A move into a group of another type changes the animal's LSIDType and leaves a movement that
// records the change, but only if the group move was really added. Such a move is asked for
// without a rebuild, and one within the type with it.
TEST_F(EventsCommitTest, MoveIntoAnotherTypesGroupChangesTheTypeOnlyWhenAdded)
{
    auto moves = std::make_shared<ScriptedGroupMoves>();
    herd::installGroupMoveOperations(moves);
    herd::setAnimalFollowUps(std::make_shared<NoFollowUps>());
    completeRow(QStringLiteral("SELECT * FROM Livestock WHERE LSIDNo = 500"));
    cow().GroupMoves.Create(day(2024, 4, 1), 9, QStringLiteral("TO HEIFERS")).Operator = 77;
    cow().GroupMoves.Create(day(2024, 4, 2), 5, QStringLiteral("SAME TYPE"));
    CLivestock &other = cow(55);
    // The fourth argument is the number of a stored move, so this one is loaded and amended
    // instead of added.
    other.GroupMoves.Create(day(2024, 4, 1), 9, QStringLiteral("STORED"), 5).Operator = 8;
    commit();
    EXPECT_EQ(moves->calls, (QStringList{QStringLiteral("Add 9 0"), QStringLiteral("Add 5 1"),
                                         QStringLiteral("Amend 5 500,01/04/2024,01/01/2021,True,False,9,8,STORED")}));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT LSIDType FROM Livestock WHERE LSIDNo = 500")).toString(),
              QStringLiteral("B2"));
    EXPECT_EQ(rows(QStringLiteral("SELECT MoveDocNo, MoveDesc FROM Movements WHERE MoveDocNo <> ''")),
              QStringList{QStringLiteral("**B1 To B2**|TO HEIFERS")});

    // Second half: the same kind of move, now answered with false. The type is first set back to
    // B1, because the commit above changed it and the check would otherwise prove nothing.
    moves->adds = false;
    moves->calls.clear();
    db().execute(QStringLiteral("UPDATE Livestock SET LSIDType = 'B1' WHERE LSIDNo = 500"));
    importer.ImportAnimals()->Animals.Clear();
    cow().GroupMoves.Create(day(2024, 5, 1), 9, QStringLiteral("ALREADY THERE"));
    commit();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT LSIDType FROM Livestock WHERE LSIDNo = 500")).toString(),
              QStringLiteral("B1"));
}

// Policies share one group of type NR, made when first needed. A later policy for the same date
// and type replaces the Schedule row, so only the figures 45, 12 and 60 remain.
TEST_F(EventsCommitTest, GrazingPoliciesShareOneGroupAndOneRowPerDateAndType)
{
    const std::int32_t next = db().scalar(QStringLiteral("SELECT CFNextSLGNo FROM CONTROL")).toLong();
    // The new group takes its number from CONTROL, so the control lock must be held while the
    // policies are committed; the next test shows the commit failing without it.
    ASSERT_TRUE(g().DBDll && vey::program().pf->LockControl(QStringLiteral("Livestock File Import")));
    veyanimals::CGrazingPolicies &policies = importer.GrazingPolicies()->GrazingPolicyList;
    policies.Create(day(2024, 5, 1), 10, 40, 50, 80, QStringLiteral("B1"));
    commit();
    policies.Create(day(2024, 5, 1), 12, 45, 60, 75, QStringLiteral("B1")); // replaces the first
    commit();
    vey::program().pf->UnlockControl();
    EXPECT_EQ(rows(QStringLiteral("SELECT SLGNo, SLGDesc FROM StockLocGroup WHERE SLGType = 'NR' AND SLGNo = %1").arg(next)),
              QStringList{QStringLiteral("%1|Grazing Policy").arg(next)});
    // Up by one after two commits: the second found the group and took no further number.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CFNextSLGNo FROM CONTROL")).toLong(), next + 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT SchGroup, SchAddInfo, SchSysType, SchDone, SchDesc FROM Schedule")),
              QStringList{QStringLiteral("%1|1|GRPOL|True|B1 Grazing: 45 Cows Grazed 12 Days, 60 Cows In Milk").arg(next)});
    EXPECT_TRUE(g().g_blnSchUp);
}

// The lock is held under another name for the whole test, so no group number can be taken. The
// commit raises an error before any Schedule row is written, leaving no policy without its group.
TEST_F(EventsCommitTest, GrazingPolicyWithoutAGroupOrTheLockWritesNothing)
{
    dao::ControlLock elsewhere(db(), QStringLiteral("Another PC"));
    importer.GrazingPolicies()->GrazingPolicyList.Create(day(2024, 5, 1), 10, 40, 50, 80, QStringLiteral("B1"));
    EXPECT_THROW(commit(), vb::VbError);
    EXPECT_TRUE(rows(QStringLiteral("SELECT SchID FROM Schedule")).isEmpty());
}

} // namespace

} // namespace events_commit_tests
