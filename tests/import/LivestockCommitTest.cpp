// The livestock stage: the movement walk of a new animal, the retry of an entry whose tag is on
// file, comments, amendments of matched animals, reference parents and progress. The batch
// routine is a recorder that writes a bare Livestock row for an entry.
#include "ImportRunFixture.h"

#include "dao/Recordset.h"
#include "herd/AnimalBatchRoutine.h"
#include "import/ProgramStages.h"
#include "vb/Conversions.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"
#include "veyanimals/HerdObjects.h"

#include <QSignalSpy>

// Everything of this file, apart from the other test sources compiled with it.
namespace livestock_commit_tests {

namespace {

using importtest::ImportRunFixture;

vb::Date day(int year, int month, int dayOfMonth) { return vb::fromQDate(QDate(year, month, dayOfMonth)); }

// One call as the recorder saw it. An exit fills tag, cpp12 and lsid; any other mode fills tag,
// comment, group and cpp12 and leaves lsid empty. The braces in the recorder fill these by
// position, so the order of the fields matters.
struct BatchCall {
    QString mode;
    QString tag;
    vb::Variant comment, group, cpp12, lsid;
    bool undoneWhole = false;
};

// Tests put animals into the importer with animal(), run the stage with commit(), then read calls,
// run and the dataset. GoogleTest builds a new fixture for each test, so calls, ids and refuseAll
// start afresh there, but not between the cases of a table inside one test.
class LivestockCommitTest : public ImportRunFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the recorder set below works on db().
        ImportRunFixture::SetUp();
        // The animals made here carry HOL, which has to be found in this map: the reference parent
        // test expects its HOL to be stored as HO.
        run.breeds = QMap<QString, QString>{{"DEFAULT", "XX"}, {"HOL", "HO"}, {"1", "HO"}};
        herd::setAnimalBatchRoutine([this](const herd::AnimalBatchArray &batch, std::int32_t, const QString &mode,
                                           const herd::AnimalBatchCall &call) -> std::int32_t {
            if (mode == QLatin1String("S")) {
                // An exit has its own layout of the batch array: the tag is in slot 11 and the
                // animal's id in slot 1, where an entry has the tag in slot 3 and the type in slot
                // 1. The Livestock row is left in place, so the tag stays on file after a sale.
                calls.push_back({mode, batch.at(11, 1).toString(), {}, {}, batch.at(24, 1), batch.at(1, 1), call.undoneWhole});
                return 0;
            }
            const QString tag = batch.at(3, 1).toString();
            // Recorded before the check below, so a refused entry counts as a call too. An entry
            // refused once and then retried shows as "P P".
            calls.push_back({mode, tag, batch.at(22, 1), batch.at(12, 1), batch.at(37, 1), {}, call.undoneWhole});
            if (refuseAll || db().scalar(QStringLiteral("SELECT Count(*) FROM Livestock WHERE LSEarTag = ?"), {tag}).toLong() > 0)
                throw vb::VbError(50560, QStringLiteral("Animal Batch Purchase"),
                                  QStringLiteral("Unable to Create Animal Record - Already on File"));
            // Taken only after the refusal check, so a refused entry uses up no id.
            const std::int32_t lsid = nextId++;
            db().execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSSex, LSComment) "
                                        "VALUES (?, ?, ?, ?, ?)"),
                         {lsid, batch.at(1, 1), tag, batch.at(14, 1), batch.at(22, 1)});
            return lsid;
        });
    }
    void TearDown() override
    {
        // The recorder holds a pointer to this fixture, so it is taken out before the fixture is
        // gone.
        herd::setAnimalBatchRoutine({});
        ImportRunFixture::TearDown();
    }
    // Adds a female B1 animal to the importer and hands back a reference into its collection, so a
    // test can change her before commit(). The tag serves as the key too; two animals under one
    // tag need Create called directly with separate keys.
    veyanimals::CLivestock &animal(const QString &tag, const QString &sex = QStringLiteral("F"))
    {
        veyanimals::CLivestock &cow = importer.ImportAnimals()->Animals.Create(tag, QString(), tag);
        cow.LSIDType = QStringLiteral("B1");
        cow.Sex = sex;
        cow.DOB = day(2020, 3, 1);
        cow.Breed = QStringLiteral("HOL");
        return cow;
    }
    void commit()
    {
        // The total that progress is measured against is set here, not by the stage. A test that
        // wants another total has to call the stage itself.
        run.lngTotAnimals = importer.ImportAnimals()->Animals.count();
        import::CreateLivestockRecords(importer, run);
    }
    // The modes in the order of the calls, such as "P S P P" for an entry, an exit, a refused
    // entry and its retry.
    QString modes() const
    {
        QStringList list;
        for (const BatchCall &c : calls)
            list << c.mode;
        return list.join(QLatin1Char(' '));
    }
    import::CImportFile importer;
    import::ImportRunData run;
    std::vector<BatchCall> calls;
    // Above the ids the tests insert by hand (8001 to 8020), so rows written by the recorder can
    // be told apart and deleted by id.
    std::int32_t nextId = 9001;
    // Refuses the retry as well, which the check on the tag alone would let through once the tag
    // is changed.
    bool refuseAll = false;
};

// Exits count only for an animal that is on the farm, and a second entry without an exit between
// is passed over. In "out and back on one day" the entry of day 3 is listed before the exit, yet
// the exit is taken first: P, S, then P refused because her first row still holds the tag, then P
// again.
TEST_F(LivestockCommitTest, MovementWalk)
{
    const struct {
        const char *name;
        std::vector<std::pair<int, const char *>> moves; // days after 1 March 2020, type
        const char *batches;
        const char *created; // "" when the animal was not written
    } cases[] = {
        {"birth and sale on one day", {{0, "B"}, {0, "Y"}}, "P S", "OFF"},
        {"exit before any entry", {{0, "Z"}, {5, "P"}}, "P", "ON"},
        {"two entries", {{0, "B"}, {9, "P"}}, "P", "ON"},
        {"entry, exit, entry (the tag is on file again: retried)", {{0, "P"}, {3, "X"}, {8, "P"}}, "P S P P", "ON"},
        {"out and back on one day", {{0, "P"}, {3, "P"}, {3, "X"}}, "P S P P", "ON"},
        {"a death and an entry on one day: no coming back", {{0, "P"}, {3, "P"}, {3, "Z"}}, "P S", "OFF"},
        {"no movement", {}, "", ""},
        {"other types only", {{0, "R"}}, "", ""},
        // 18/05/1927 is day 10000: a day of four digits still comes before one of five.
        {"a birth in 1927 and a sale 16 days later", {{-33896, "B"}, {-33880, "Y"}}, "P S", "OFF"},
    };
    for (const auto &c : cases) {
        calls.clear();
        importer.ImportAnimals()->Animals.Clear();
        importer.LivestockCreatedIDs.clear();
        // A row left by an earlier case would refuse any entry whose tag it holds and so add a P
        // to the calls.
        db().execute(QStringLiteral("DELETE FROM Livestock WHERE LSIDNo >= 9001"));
        importer.Init(3);
        veyanimals::CLivestock &cow = animal(QStringLiteral("UK100 ") + QString::fromLatin1(c.name).left(8));
        // The offset is added to the serial of 1 March 2020, which is 43891. The 1927 case gives
        // 9995 for the birth and 10011 for the sale; compared as text, "10011" would come before
        // "9995" and the sale would be met before any entry.
        for (const auto &[offset, type] : c.moves)
            cow.Movements.Create(vb::Date{day(2020, 3, 1).serial + offset}, QLatin1String(type), QString());
        commit();
        EXPECT_EQ(modes(), QLatin1String(c.batches)) << c.name;
        // An entry is undone by its own savepoint and an exit by the run's transaction, so the
        // batch routine adds none of its own per movement.
        for (const BatchCall &call : calls)
            EXPECT_TRUE(call.undoneWhole) << c.name << ' ' << call.mode.toStdString();
        // Looked up by the id the stage put on the animal. A missing key gives an empty string,
        // which is what the cases that write nothing expect.
        EXPECT_EQ(importer.LivestockCreatedIDs.value(cow.LSIDNo), QLatin1String(c.created)) << c.name;
        // The exit must name the animal by the id her entry returned. The check for an empty list
        // comes first, as back() on an empty vector is undefined.
        if (!calls.empty() && calls.back().mode == QLatin1String("S")) {
            EXPECT_EQ(calls.back().lsid.toLong(), cow.LSIDNo) << c.name;
            EXPECT_EQ(calls.back().cpp12.type(), vb::VarType::Long) << c.name;
        }
        EXPECT_EQ(importer.Commit().weightsChanged, !QString::fromLatin1(c.created).isEmpty()) << c.name;
        // The flag lives in the importer, which all the cases share, so it is lowered before the
        // next one.
        importer.Commit().weightsChanged = false;
    }
}

TEST_F(LivestockCommitTest, ATagOnFileIsRetriedAsInvalidThenGivenUp)
{
    db().execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag) VALUES (8001, 'B1', 'UK1'), "
                                "(8002, 'B1', 'UK2')"));
    importer.Init(3);
    veyanimals::CLivestock &retried = animal(QStringLiteral("UK1"));
    retried.Movements.Create(day(2020, 3, 1), QStringLiteral("B"), QString());
    retried.MgtCode = QStringLiteral("11");
    commit();
    // Stops the test here if there was no second call, since calls[1] is read next.
    ASSERT_EQ(modes(), QStringLiteral("P P"));
    EXPECT_EQ(calls[1].tag, QStringLiteral("INVALID1"));
    EXPECT_EQ(retried.LSIDNo, 9001);
    // The created id is filed under the tag of the file, UK1, and not under the INVALID1 it was
    // written with.
    EXPECT_EQ(run.dicCreatedTags.value(QStringLiteral("UK1")), 9001);

    // Given up twice under one tag, the second with a sale: no crash, no sale, one entry kept.
    calls.clear();
    importer.ImportAnimals()->Animals.Clear();
    refuseAll = true;
    // Two animals share the tag UK2 under different keys. Both are tried twice, which makes the
    // four P, and their sales are never sent because no animal was created. The list of those not
    // created is keyed by tag, so it has one entry, and that holds the details of the first.
    for (const QString &key : {QStringLiteral("first"), QStringLiteral("second")}) {
        veyanimals::CLivestock &cow = importer.ImportAnimals()->Animals.Create(QStringLiteral("UK2"), QString(), key);
        cow.LSIDType = QStringLiteral("B1");
        cow.Sex = QStringLiteral("F");
        cow.MgtCode = key;
        cow.Movements.Create(day(2020, 3, 1), QStringLiteral("P"), QString());
        cow.Movements.Create(day(2020, 4, 1), QStringLiteral("Y"), QString());
    }
    commit();
    EXPECT_EQ(modes(), QStringLiteral("P P P P"));
    EXPECT_EQ(run.dicNotCreated.size(), 1);
    EXPECT_EQ(run.dicNotCreated.value(QStringLiteral("UK2")),
              (QStringList{"F", "UK2", "first", ""}));
}

TEST_F(LivestockCommitTest, TheStageLeavesTheSchemaAsItCame)
{
    // Sorted, so that two readings can be compared as lists whatever order the objects were made
    // in.
    const auto schema = [&] {
        QStringList names;
        dao::Recordset rs = db().openRecordset(QStringLiteral("SELECT type || ' ' || name FROM sqlite_master ORDER BY 1"),
                                               dao::RecordsetType::Snapshot);
        for (; !rs.eof(); rs.moveNext())
            names << rs.value(0).toString();
        return names;
    };
    const QStringList before = schema();
    importer.Init(3);
    animal(QStringLiteral("UK7")).Movements.Create(day(2020, 3, 1), QStringLiteral("B"), QString());
    commit();
    // Shows that the stage got as far as the batch routine; otherwise an unchanged schema would
    // prove little.
    EXPECT_EQ(calls.size(), 1U);
    EXPECT_EQ(schema(), before);

    // An error that leaves the stage takes the stage's own schema with it.
    herd::setAnimalBatchRoutine([](const herd::AnimalBatchArray &, std::int32_t, const QString &,
                                   const herd::AnimalBatchCall &) -> std::int32_t {
        // Not the 50560 of a tag already on file, which the stage handles by a retry. This one has
        // to come out of the stage to the caller.
        throw vb::VbError(91, QStringLiteral("Animal Batch Purchase"), QStringLiteral("Object variable not set"));
    });
    importer.ImportAnimals()->Animals.Clear();
    animal(QStringLiteral("UK8")).Movements.Create(day(2020, 3, 1), QStringLiteral("B"), QString());
    EXPECT_THROW(commit(), vb::VbError);
    EXPECT_EQ(schema(), before);
}

TEST_F(LivestockCommitTest, CommentsOfNewAnimals)
{
    // The last case shows the limit: "JVR Load Heifer " is 16 characters and 19 of the file's own
    // comment follow, 35 in all. In mode 10 the animal's own comment is used without the prefix.
    const struct {
        const char *name;
        std::int32_t mode;
        bool huki;
        const char *breed, *sex, *ownComment, *expected;
    } cases[] = {
        {"breed 60", 3, true, "60", "F", "", "HFSBreed=60"},
        {"breed 59", 3, true, "59", "F", "", "JVR Load Female"},
        {"breed 60 without herd-book numbers", 3, false, "60", "F", "", "JVR Load Female"},
        {"unknown sex", 3, false, "HOL", "Q", "", "JVR Load F"},
        {"events file", 10, false, "HOL", "F", "calf", "calf"},
        {"long comment cut", 3, false, "HOL", "H", "a comment of the file that runs on", "JVR Load Heifer a comment of the fi"},
    };
    for (const auto &c : cases) {
        calls.clear();
        importer.ImportAnimals()->Animals.Clear();
        importer.Init(c.mode);
        g().g_blnHUKI = c.huki;
        // The name of the case is part of the tag, because rows of earlier cases stay on file here
        // and a repeated tag would be refused.
        veyanimals::CLivestock &cow = animal(QStringLiteral("UK3 ") + QString::fromLatin1(c.name), QLatin1String(c.sex));
        cow.Breed = QLatin1String(c.breed);
        cow.LSComment = QLatin1String(c.ownComment);
        // In mode 10 only an animal marked -1 is written as new; in mode 3 an id of 0 is enough.
        cow.LSIDNo = c.mode == 10 ? -1 : 0;
        cow.Movements.Create(day(2020, 3, 1), QStringLiteral("B"), QString());
        commit();
        ASSERT_EQ(calls.size(), 1u) << c.name;
        EXPECT_EQ(calls[0].comment.toString(), QLatin1String(c.expected)) << c.name;
        // animal() gives no group description, and the entry then goes to group 5.
        EXPECT_EQ(calls[0].group.toLong(), 5) << c.name;
        EXPECT_EQ(calls[0].cpp12.type(), vb::VarType::Long) << c.name;
    }
    g().g_blnHUKI = false;
}

TEST_F(LivestockCommitTest, AGroupTheDatasetLacksIsAddedOnce)
{
    importer.Init(3);
    // Read before the run, as the stage moves this counter on when it adds a group.
    const auto next = db().scalar(QStringLiteral("SELECT CFNextSLGNo FROM CONTROL")).toLong();
    for (const char *tag : {"UK8 A", "UK8 B"}) {
        veyanimals::CLivestock &cow = animal(QLatin1String(tag));
        // The apostrophes would break SQL text that was put together without quoting, and the
        // blank at the end must be gone from the stored description.
        cow.LSGroupDesc = QStringLiteral("O'HARA'S HEIFERS ");
        cow.Movements.Create(day(2020, 3, 1), QStringLiteral("B"), QString());
    }
    commit();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].group.toLong(), next);
    EXPECT_EQ(calls[1].group.toLong(), next);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT SLGDesc FROM StockLocGroup WHERE SLGNo = ? AND SLGType = 'B1'"), {next})
                  .toString(),
              QStringLiteral("O'HARA'S HEIFERS"));
    // Up by one for two animals: the second found the group that the first had added.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CFNextSLGNo FROM CONTROL")).toLong(), next + 1);
}

TEST_F(LivestockCommitTest, EventsFileWritesOnlyItsNewCalvesAndCountsTheirBirths)
{
    importer.Init(10);
    importer.Enterprise = QStringLiteral("B1");
    const struct {
        const char *tag;
        std::int32_t lsid;
        const char *sex;
    } animals[] = {{"UK5 MATCHED", 8005, "F"}, {"UK5 UNMATCHED", 0, "F"}, {"UK5 HEIFER CALF", -1, "F"}, {"UK5 BULL CALF", -1, "M"}};
    for (const auto &a : animals) {
        veyanimals::CLivestock &cow = animal(QLatin1String(a.tag), QLatin1String(a.sex));
        // Of the ids 8005, 0 and -1, only -1 leads to an entry in this mode, so the matched and
        // the unmatched animal are both passed over.
        cow.LSIDNo = a.lsid;
        cow.Movements.Create(day(2024, 3, 1), QStringLiteral("B"), QString());
    }
    commit();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].tag, QStringLiteral("UK5 HEIFER CALF"));
    EXPECT_EQ(calls[1].tag, QStringLiteral("UK5 BULL CALF"));
    // Two calves of different sex are written and this count ends at 1, so it does not take in
    // both.
    EXPECT_EQ(importer.Commit().birthCounts[1], 1);
}

TEST_F(LivestockCommitTest, AmendingAMatchedAnimal)
{
    db().execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSMgtCode, LSSex, LSEID, LSBreed, "
                                "LSColour, LSDOB) VALUES (8010, 'B1', 'UK10', '10', 'F', 'E1', 'HO', 'BW', '2020-03-01')"));
    // The cases run in order on one row and build on each other. The second sets the management
    // code to 77, and the fourth expects 77 still, although its animal carries 88.
    const struct {
        const char *name;
        std::int32_t mode;
        const char *mgtCode, *sex, *eid, *column, *expected;
    } cases[] = {
        {"empty values keep", 3, "", "", "", "LSMgtCode", "10"},
        {"new management code", 3, "77", "", "", "LSMgtCode", "77"},
        {"sex with an apostrophe", 3, "", "F'", "", "LSSex", "F'"},
        {"weigh scale: only the EID", 25, "88", "M", "E2", "LSMgtCode", "77"},
        {"weigh scale: the EID", 25, "88", "M", "E2", "LSEID", "E2"},
    };
    for (const auto &c : cases) {
        importer.ImportAnimals()->Animals.Clear();
        importer.Init(c.mode);
        veyanimals::CLivestock &cow = animal(QStringLiteral("UK10"), QLatin1String(c.sex));
        // An id above zero marks an animal already in the dataset: she is amended in place and the
        // batch routine is not called.
        cow.LSIDNo = 8010;
        cow.MgtCode = QLatin1String(c.mgtCode);
        cow.setEID(QLatin1String(c.eid));
        cow.Colour.clear();
        commit();
        EXPECT_TRUE(calls.empty()) << c.name;
        // A column name cannot be bound as a parameter, so it is put into the text; it comes from
        // the table of cases above.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT %1 FROM Livestock WHERE LSIDNo = 8010").arg(QLatin1String(c.column)))
                      .toString(),
                  QLatin1String(c.expected))
            << c.name;
    }
}

// A herd animal copied without a birth date is not given one (30/12/1899) by a run that changes
// nothing else; an animal the checks excluded is left as the dataset holds it.
TEST_F(LivestockCommitTest, AmendingWritesNoMadeUpBirthDateAndNothingOfAnExcludedAnimal)
{
    db().execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSMgtCode, LSSex) "
                                "VALUES (8020, 'B1', 'UK20', '20', 'F')"));
    // These cases share one row too. The third expects the 22 and the 2019 date written by the
    // second, not its own 99 and 2018.
    const struct {
        const char *name;
        double dob;
        const char *deleteInd, *mgtCode;
        bool dobNull;
        const char *storedMgtCode;
    } cases[] = {
        {"no birth date and nothing else to change: nothing written", 0, "", "20", true, "20"},
        {"a birth date is written", day(2019, 5, 1).serial, "", "22", false, "22"},
        {"excluded: nothing written", day(2018, 5, 1).serial, "X", "99", false, "22"},
    };
    for (const auto &c : cases) {
        importer.ImportAnimals()->Animals.Clear();
        importer.Init(16);
        veyanimals::CLivestock &cow = animal(QStringLiteral("UK20"));
        cow.LSIDNo = 8020;
        cow.DOB = vb::Date{c.dob};
        cow.MgtCode = QLatin1String(c.mgtCode);
        cow.LSDeleteInd = QLatin1String(c.deleteInd);
        // The stored row has no breed. Clearing the one from animal() leaves the first case with
        // nothing that differs from the dataset except the zero date.
        cow.Breed.clear();
        commit();
        const vb::Variant dob = db().scalar(QStringLiteral("SELECT LSDOB FROM Livestock WHERE LSIDNo = 8020"));
        EXPECT_EQ(dob.isNull() || dob.isEmpty(), c.dobNull) << c.name;
        if (!c.dobNull)
            EXPECT_EQ(vb::DateValue(vb::CDate(dob)), day(2019, 5, 1)) << c.name;
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT LSMgtCode FROM Livestock WHERE LSIDNo = 8020")).toString(),
                  QLatin1String(c.storedMgtCode))
            << c.name;
    }
}

TEST_F(LivestockCommitTest, ReferenceParentIsWrittenAsGivenAndRecordedAsSire)
{
    importer.Init(3);
    veyanimals::CLivestock &sire = animal(QStringLiteral("O'NEILL BULL"), QStringLiteral("B"));
    // With R the animal is written straight to Livestock: it has no movements, and the batch
    // routine is not called.
    sire.LSDeleteInd = QStringLiteral("R");
    sire.FHNo = QStringLiteral("UK123456789");
    commit();
    ASSERT_GT(sire.LSIDNo, 0);
    EXPECT_TRUE(calls.empty());
    dao::Recordset row = db().openRecordset(QStringLiteral("SELECT * FROM Livestock WHERE LSIDNo = ?"),
                                            dao::RecordsetType::Snapshot, {sire.LSIDNo});
    EXPECT_EQ(row.value(QStringLiteral("LSEarTag")).toString(), QStringLiteral("O'NEILL BULL"));
    EXPECT_EQ(row.value(QStringLiteral("LSDeleteInd")).toString(), QStringLiteral("R"));
    EXPECT_EQ(row.value(QStringLiteral("LSBreed")).toString(), QStringLiteral("HO"));
    EXPECT_EQ(row.value(QStringLiteral("LSComment")).toString(), QStringLiteral("JVR Load Ref Animal"));
    EXPECT_EQ(run.dicCreatedTags.value(QStringLiteral("O'NEILL BULL")), sire.LSIDNo);
    // Sires are filed under FHNo, not under the tag, and the first of the pair is the new id.
    EXPECT_EQ(run.dicSires.value(QStringLiteral("UK123456789")).first, sire.LSIDNo);
}

TEST_F(LivestockCommitTest, ProgressHasOneDecimalAndNothingToCountIsComplete)
{
    importer.Init(3);
    for (const char *tag : {"UK7 A", "UK7 B", "UK7 C"})
        animal(QLatin1String(tag)).LSIDType = QStringLiteral("B2"); // passed over, still counted
    // A spy records only what is emitted after it is built, so it comes before commit().
    QSignalSpy updated(&importer, &import::CImportFile::AnimalsUpdated);
    commit();
    ASSERT_EQ(updated.count(), 3);
    // One animal of three is 33.33 percent, given as 33.3. The percentage is the second argument
    // of the signal.
    EXPECT_FLOAT_EQ(updated[0][1].toFloat(), 33.3f);
    EXPECT_FLOAT_EQ(updated[2][1].toFloat(), 100.0f);

    updated.clear();
    // The three animals are still in the collection. The stage is called directly because commit()
    // would set the total back to 3; with a total of 0 there is nothing to divide by, and the
    // first signal already says 100.
    run.lngTotAnimals = 0;
    import::CreateLivestockRecords(importer, run);
    ASSERT_EQ(updated.count(), 3);
    EXPECT_FLOAT_EQ(updated[0][1].toFloat(), 100.0f);
}

} // namespace

} // namespace livestock_commit_tests
