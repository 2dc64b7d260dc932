// Checking Births of an events file with new calves: repeated calvings, calves tied to their
// dams, twins, and dams named, made from the herd or new, or calves left out.
#include "AnimalCheckFixture.h"

using importtest::AnimalCheckFixture;
using veyanimals::CLivestock;

namespace {

// Drives import::checkBirths over animals built by hand and reads back the calves, dams and
// calvings it leaves. SetUp puts the importer in the mode and state in which births are checked.
// The tests then add calves, dams of the file or of the herd, and stored calvings, set the options
// for calves whose dam has not calved in the file, and run the check over the whole collection.
// Those that run it more than once clear the animals in between, since the check changes them in
// place.
class BirthChecksTest : public AnimalCheckFixture {
protected:
    void SetUp() override
    {
        AnimalCheckFixture::SetUp();
        importer.Init(10);
        // Mode 10 alone is not enough: without this flag the check leaves the calves untouched, as
        // the last test shows.
        data.blnNewAnimals = true;
    }
    // A new calf whose dam reference the events reader made from a birth record.
    CLivestock &calf(const QString &key, const QString &dam, const vb::Date &born)
    {
        // The calf starts at LSIDNo -1. The check turns that into 0 when it leaves a calf out, so
        // tests read the outcome off this number.
        CLivestock &made = animals().Create(QString(), {}, key, -1);
        made.DOB = born;
        // Both references get the same identity, so a calf's genetic and surrogate dams are one
        // cow unless a test overwrites the surrogate afterwards.
        for (CLivestock *reference : {&made.GeneticDam(), &made.SurrogateDam()}) {
            reference->Identifier = dam;
            reference->MgtCode = dam;
            reference->DOB = day(2018, 4, 4);
            // Set so that tests can see the check clear it on references it has settled.
            reference->LSDeleteInd = QStringLiteral("L");
        }
        // Tests hold this reference while more animals are created, so the collection must not
        // move its elements.
        return made;
    }
    // A dam of the herd matched to the file by her management code.
    CLivestock &herdDam(const QString &code, std::int32_t lsid)
    {
        // The key differs from the code ("7" is stored under "7ID1"), so a calf naming dam "7" can
        // find her only through MgtCode.
        CLivestock &dam = animals().Create(QString(), {}, code + QStringLiteral("ID1"), lsid);
        dam.MgtCode = code;
        // The breed is given only in this row and not on the animal in memory, so a calf that ends
        // up with JE got it from the database.
        db().execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSBreed) VALUES (?, 'B1', 'JE')"), {lsid});
        return dam;
    }
    void storedCalving(std::int32_t lsid, const vb::Date &date)
    {
        db().execute(QStringLiteral("INSERT INTO Usage (UseLSID, UseDSID, UseDate) VALUES (?, ?, ?)"),
                     {lsid, itemId("B"), date});
    }
};

TEST_F(BirthChecksTest, HerdDamsLoseRepeatedAndStoredCalvings)
{
    CLivestock &dam = herdDam("7", 500);
    // Three calvings arrive as usages. The one of 3 March with item 0 repeats the day of the
    // first, and the one of 10 January is already stored, so only the first survives.
    dam.Usages.Create(day(2024, 3, 3), itemId("B"), QStringLiteral("B"));
    dam.Usages.Create(day(2024, 3, 3), 0, QStringLiteral("B"));
    dam.Usages.Create(day(2024, 1, 10), itemId("B"), QStringLiteral("B"));
    // This repeats the day of the surviving usage and is dropped, while 5 May is new and stays.
    dam.Calvings.Create(day(2024, 3, 3), itemId("B"));
    dam.Calvings.Create(day(2024, 5, 5), itemId("B"));
    storedCalving(500, day(2024, 1, 10));
    import::checkBirths(*run);

    ASSERT_EQ(dam.Usages.Usages.count(), 1);
    EXPECT_EQ(dam.Usages.Usages.begin()->UseDate, day(2024, 3, 3));
    EXPECT_EQ(dam.Usages.Usages.begin()->UseDSID, itemId("B"));
    ASSERT_EQ(dam.Calvings.Usages.count(), 1);
    EXPECT_EQ(dam.Calvings.Usages.begin()->UseDate, day(2024, 5, 5));
}

TEST_F(BirthChecksTest, CalfTakesTheDamThatCalvedInTheFileAndHerBreed)
{
    herdDam("7", 500).Calvings.Create(day(2024, 3, 3), itemId("B"));
    // The leading space must not stop " 7" from matching the dam's code "7".
    CLivestock &born = calf("C1", QStringLiteral(" 7"), day(2024, 3, 3));
    CLivestock &bred = calf("C2", QStringLiteral("7"), day(2024, 3, 3));
    // A breed that the calf already has is kept; only an empty one is filled from the dam.
    bred.Breed = QStringLiteral("HO");
    import::checkBirths(*run);
    EXPECT_EQ(born.GeneticDam().LSIDNo, 500);
    EXPECT_EQ(born.SurrogateDam().LSIDNo, 500);
    EXPECT_EQ(born.Breed, QStringLiteral("JE"));
    EXPECT_EQ(bred.Breed, QStringLiteral("HO"));
    // A herd dam is linked by her LSIDNo, so no temporary tag is made for her.
    EXPECT_EQ(born.GeneticDam().EarTag(), QString());
}

TEST_F(BirthChecksTest, CalfWithoutCalvedDamFollowsTheOptions)
{
    struct Case {
        const char *name;
        bool exclude, create;
        std::int32_t lsid;   // the calf's afterwards
        bool tagged;         // its dam reference got a temporary tag
        int animalsAfter;
    };
    // A calf left out stays in the collection with LSIDNo 0 and an emptied dam identifier, hence a
    // count of 1. Only the last case adds a dam, which makes 2.
    const Case cases[] = {
        {"left out of the birth records", true, false, 0, false, 1},
        {"named only", false, false, -1, true, 1},
        {"dam made", false, true, -1, true, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        animals().Clear();
        // Restarts the numbering of temporary tags, so that each case can expect INVALID1.
        animals().ResetInvalidNumber();
        importer.ExcludeCalvedNoDam = c.exclude;
        importer.CreateDamFromCalved = c.create;
        CLivestock &born = calf("C1", QStringLiteral("9"), day(2024, 3, 3));
        import::checkBirths(*run);
        EXPECT_EQ(born.LSIDNo, c.lsid);
        EXPECT_EQ(born.GeneticDam().Identifier.isEmpty(), c.exclude);
        EXPECT_EQ(born.GeneticDam().EarTag(), c.tagged ? QStringLiteral("INVALID1") : QString());
        EXPECT_EQ(born.SurrogateDam().EarTag(), born.GeneticDam().EarTag());
        EXPECT_EQ(animals().count(), c.animalsAfter);
    }
}

TEST_F(BirthChecksTest, TwinsMakeOneDamWithOneCalving)
{
    importer.CreateDamFromCalved = true;
    importer.Enterprise = QStringLiteral("B1");
    CLivestock &first = calf("C1", QStringLiteral("9"), day(2024, 3, 3));
    CLivestock &second = calf("C2", QStringLiteral("9"), day(2024, 3, 3));
    // Only the tag differs here; the identifier is still "9". The tag must survive, yet no second
    // dam may be made from it.
    second.SurrogateDam().setEarTag(QStringLiteral("FOSTER"));
    import::checkBirths(*run);

    ASSERT_TRUE(animals().Exists(QStringLiteral("9")));
    CLivestock &dam = animals().Item(QStringLiteral("9"));
    EXPECT_EQ(dam.LSIDNo, -1);
    EXPECT_EQ(dam.LSIDType, QStringLiteral("B1"));
    EXPECT_EQ(dam.MgtCode, QStringLiteral("9"));
    EXPECT_EQ(dam.MROID, 9);
    EXPECT_EQ(dam.Sex, QStringLiteral("F"));
    EXPECT_EQ(dam.DOB, day(2018, 4, 4));
    // The dam made from the reference also gets a movement dated on her birth day, keyed by that
    // day and "B".
    EXPECT_TRUE(dam.Movements.Movements.Exists(veyanimals::DayNumberKey(day(2018, 4, 4)) + "B"));
    // Two calves born on one day are a single calving of their dam.
    ASSERT_EQ(dam.Calvings.Usages.count(), 1);
    EXPECT_EQ(dam.Calvings.Usages.begin()->UseDate, day(2024, 3, 3));
    EXPECT_EQ(animals().count(), 3); // the surrogate is the same dam
    EXPECT_EQ(first.GeneticDam().EarTag(), dam.EarTag());
    EXPECT_EQ(second.GeneticDam().EarTag(), dam.EarTag());
    EXPECT_EQ(second.SurrogateDam().EarTag(), QStringLiteral("FOSTER"));
    EXPECT_EQ(first.GeneticDam().LSDeleteInd, QString());
    EXPECT_EQ(second.GeneticDam().LSDeleteInd, QString());
    EXPECT_EQ(second.SurrogateDam().LSDeleteInd, QString());
}

TEST_F(BirthChecksTest, DamCalvingTwiceInTheFileIsMadeOnce)
{
    importer.CreateDamFromCalved = true;
    // The births lie on different days, so the one dam gets two calvings: two calves and one dam
    // make three animals.
    calf("C1", QStringLiteral("9"), day(2023, 3, 3));
    calf("C2", QStringLiteral("9"), day(2024, 3, 9));
    import::checkBirths(*run);
    EXPECT_EQ(animals().count(), 3);
    EXPECT_EQ(animals().Item(QStringLiteral("9")).Calvings.Usages.count(), 2);
}

TEST_F(BirthChecksTest, NamedOnlyTwinsMakeNoCalving)
{
    calf("C1", QStringLiteral("9"), day(2024, 3, 3));
    CLivestock &second = calf("C2", QStringLiteral("9"), day(2024, 3, 3));
    // With neither option set no dam is added, so the second twin has no dam record to look up and
    // must still pass without an error.
    EXPECT_NO_THROW(import::checkBirths(*run));
    EXPECT_EQ(animals().count(), 2);
    EXPECT_EQ(second.GeneticDam().EarTag(), QStringLiteral("INVALID1"));
    EXPECT_EQ(second.GeneticDam().LSDeleteInd, QString());
}

TEST_F(BirthChecksTest, HerdDamIsCopiedAndSeparateSurrogateAdded)
{
    importer.CreateDamFromCalved = true;
    // She is put among the herd's animals and not the file's, so the check has to bring her over.
    CLivestock &known = importer.ExistingAnimals()->Animals.Create(QStringLiteral("UK100"), {}, QStringLiteral("E|UK100"), 321);
    known.Breed = QStringLiteral("JE");
    known.Usages.Create(day(2022, 2, 2), itemId("H"), QStringLiteral("H"), {}, 55);
    CLivestock &born = calf("C1", QStringLiteral("DAM9"), day(2024, 3, 3));
    // The lower-case tag must still find UK100.
    born.GeneticDam().setEarTag(QStringLiteral("uk100"));
    born.SurrogateDam().Identifier = QStringLiteral("NURSE");
    born.SurrogateDam().setEarTag(QStringLiteral("UK200"));
    import::checkBirths(*run);

    CLivestock &copy = animals().Item(QStringLiteral("DAM9"));
    // The file gets its own copy: the new calving lands on the copy alone, and clearing the copy's
    // usages leaves the herd animal's one in place.
    EXPECT_NE(&copy, &known);
    EXPECT_EQ(copy.LSIDNo, 321);
    EXPECT_EQ(copy.Breed, QStringLiteral("JE"));
    EXPECT_EQ(copy.Calvings.Usages.count(), 1);
    EXPECT_EQ(known.Calvings.Usages.count(), 0);
    copy.Usages.Usages.Clear();
    EXPECT_EQ(known.Usages.Usages.count(), 1);
    CLivestock &nurse = animals().Item(QStringLiteral("NURSE"));
    EXPECT_EQ(nurse.EarTag(), QStringLiteral("UK200"));
    // Only the genetic dam is given the calving; a separate surrogate is added without one.
    EXPECT_EQ(nurse.Calvings.Usages.count(), 0);
    EXPECT_EQ(born.SurrogateDam().LSDeleteInd, QString());
}

TEST_F(BirthChecksTest, CalvingItemIsBThenCalvedElseNone)
{
    importer.CreateDamFromCalved = true;
    // With both keys gone, the item created next is the only one a calving can use.
    for (const char *key : {"B", "CALVED"})
        importer.Deadstock()->DeadstockList.Remove(QLatin1String(key));
    importer.Deadstock()->DeadstockList.Create(QStringLiteral("Calved"), 777, "ZZ", "Calved");
    calf("C1", QStringLiteral("9"), day(2024, 3, 3));
    import::checkBirths(*run);
    EXPECT_EQ(animals().Item(QStringLiteral("9")).Calvings.Usages.begin()->UseDSID, 777);

    animals().Clear();
    // With no calving item at all the dam is still made, but without a calving.
    importer.Deadstock()->DeadstockList.Remove(QStringLiteral("Calved"));
    calf("C1", QStringLiteral("9"), day(2024, 3, 3));
    import::checkBirths(*run);
    ASSERT_TRUE(animals().Exists(QStringLiteral("9")));
    EXPECT_EQ(animals().Item(QStringLiteral("9")).Calvings.Usages.count(), 0);
}

TEST_F(BirthChecksTest, OnlyAnEventsFileWithNewAnimalsIsChecked)
{
    // The first pair fails on the flag, the second on the mode.
    for (const auto &[mode, newAnimals] : {std::pair{10, false}, std::pair{3, true}}) {
        animals().Clear();
        importer.Init(mode);
        data.blnNewAnimals = newAnimals;
        // Had the check run, this option would have turned the calf's LSIDNo into 0, so -1 proves
        // that it was skipped.
        importer.ExcludeCalvedNoDam = true;
        CLivestock &born = calf("C1", QStringLiteral("9"), day(2024, 3, 3));
        QSignalSpy steps(&importer, &import::CImportFile::PreImportCheckUpdated);
        import::checkBirths(*run);
        EXPECT_EQ(born.LSIDNo, -1);
        // The progress step is raised once even when there is nothing to check.
        ASSERT_EQ(steps.count(), 1);
        EXPECT_EQ(steps.at(0).at(1).toString(), QStringLiteral("Checking Births"));
    }
}

} // namespace
