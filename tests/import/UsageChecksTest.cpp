// The usage and stock-item checks inside Checking Animals: new items' units and groups,
// twins, operators, data-quality tallies and the re-dating of open-ended movements.
#include "AnimalCheckFixture.h"

#include "import/AnimalCheckParts.h"

using importtest::AnimalCheckFixture;
using veyanimals::CDeadstock;
using veyanimals::CLivestock;

namespace {

// Each test fills the importer's animals and stock items in memory, runs import::checkAnimals once
// per case, then reads the result from the same objects, from the run's look-ups and tallies, and
// from the database. The importer and the run outlive a single case, so a test that loops clears
// what the case before it left.
class UsageChecksTest : public AnimalCheckFixture {
protected:
    // A new stock item of the file and one usage of it by a cow.
    CDeadstock &newItem(const QString &key, const QString &type = QStringLiteral("ZM"))
    {
        // Number 0 marks the item as not stored yet. Tests hold the returned reference across
        // further calls and the check itself, so the list must keep its elements in place.
        CDeadstock &item = importer.Deadstock()->DeadstockList.Create(key, 0, type, key);
        return item;
    }
    void useItem(CLivestock &animal, const QString &key, const vb::Date &date)
    {
        // The usage carries number 0 as well, so only the key ties it to its item.
        animal.Usages.Create(date, 0, key);
    }
    static vb::Date daysAgo(const vb::Date &today, int days) { return vb::Date{today.serial - days}; }
    // An empty tally also reads as 0 here; a test that must tell the two apart looks at the
    // element itself.
    long tally(int element) { return run->qualityTallies[static_cast<size_t>(element)].toLong(); }
};

TEST_F(UsageChecksTest, NewItemUnitsComeFromTheSixCharacterCodeItsPluralOrANewUnit)
{
    struct Case {
        const char *name;
        const char *held; // code the units look-up holds already, "" for none
        bool added;
    };
    // The item says "Bottles", whose first six characters give BOTTLE. A look-up holding BOTTLE or
    // BOTTLES yields its number 71; with neither, a unit "Bottle" is added. The item's text ends
    // as "Bottle" in all three cases.
    const Case cases[] = {{"singular held", "BOTTLE", false}, {"plural held", "BOTTLES", false}, {"neither", "", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        animals().Clear();
        importer.Deadstock()->DeadstockList.Clear();
        if (*c.held)
            run->units.insert(QLatin1String(c.held), QStringLiteral("71"));
        const long before = count(QStringLiteral("SELECT Count(*) FROM UoM"));
        CDeadstock &item = newItem(QStringLiteral("DRENCH"));
        item.DSUseUoMDesc = QStringLiteral("Bottles");
        useItem(cow("A1"), QStringLiteral("DRENCH"), day(2024, 1, 1));
        import::checkAnimals(*run);
        EXPECT_EQ(item.DSUseUoMDesc, QStringLiteral("Bottle"));
        EXPECT_EQ(item.DSPurchUoM, 1);
        if (c.added) {
            EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM UoM")), before + 1);
            EXPECT_EQ(count(QStringLiteral("SELECT UoMNo FROM UoM WHERE UoMCode = 'Bottle'")), item.DSUseUoM);
            // The added unit also goes into the look-up, under its upper-case code, where a later
            // item can find it without adding a second row.
            EXPECT_EQ(run->units.value(QStringLiteral("BOTTLE")), QString::number(item.DSUseUoM));
        } else {
            EXPECT_EQ(item.DSUseUoM, 71);
            EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM UoM")), before);
        }
        // Without this the plural case would still find BOTTLE from the case before. The case that
        // adds a unit leaves its own entry behind, so it has to stay last.
        run->units.remove(QLatin1String(c.held));
    }
}

TEST_F(UsageChecksTest, NewItemGroupIsMadeOnceByItsFirstUsage)
{
    CDeadstock &item = newItem(QStringLiteral("TUBES"));
    item.DSGroupDescription = QStringLiteral("Mastitis Tubes");
    CDeadstock &other = newItem(QStringLiteral("SPRAY"));
    // The same group in other letter case: it must share the first item's number, not get one of
    // its own.
    other.DSGroupDescription = QStringLiteral("mastitis tubes");
    CLivestock &animal = cow("A1");
    useItem(animal, QStringLiteral("TUBES"), day(2024, 1, 1));
    useItem(animal, QStringLiteral("TUBES"), day(2024, 1, 2));
    useItem(cow("A2"), QStringLiteral("SPRAY"), day(2024, 1, 3));
    const long next = nextGroup();
    import::checkAnimals(*run);
    // Three usages of two items take a single group number, so the next free one moves by one.
    EXPECT_EQ(nextGroup(), next + 1);
    EXPECT_EQ(item.DSGroup, next);
    EXPECT_EQ(other.DSGroup, next);
    EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM StockLocGroup WHERE SLGType = 'ZM' AND SLGDesc = "
                                   "'Mastitis Tubes'")),
              1);
}

// Both signs are needed: the word "twins" in the text and the sub-type "+". A "-" with the word,
// or a "+" without it, stays as it was.
TEST_F(UsageChecksTest, PregnancyDiagnosisOfTwinsIsMarked)
{
    CLivestock &animal = cow("A1");
    usage(animal, "P", day(2024, 1, 1), QStringLiteral("pd + twins")).UseSubType = QStringLiteral("+");
    usage(animal, "P", day(2024, 1, 2), QStringLiteral("pd + twins")).UseSubType = QStringLiteral("-");
    usage(animal, "P", day(2024, 1, 3), QStringLiteral("pd +")).UseSubType = QStringLiteral("+");
    import::checkAnimals(*run);
    QStringList subTypes;
    for (const auto &event : animal.Usages.Usages)
        subTypes << event.UseSubType;
    EXPECT_EQ(subTypes, (QStringList{"T", "-", "+"}));
}

TEST_F(UsageChecksTest, QualityTalliesCountTheWindowAndTheQuarters)
{
    // Dates are counted back from the run's own today, so the expected quarters hold whenever the
    // test runs.
    const vb::Date today = g().g_dtmToday;
    importer.Deadstock()->DeadstockList.Create(QStringLiteral("SIRE"), 99, "ZI", "Sire");
    CLivestock &animal = cow("A1");
    usage(animal, "Z", daysAgo(today, 2));
    // Twenty-five months back lies outside the window: it must neither add to the first quarter
    // nor land in the eighth.
    usage(animal, "Z", vb::DateAdd(QStringLiteral("m"), -25, today));
    usage(animal, "L", daysAgo(today, 100));
    usage(animal, "H", daysAgo(today, 10));
    usage(animal, "H", vb::DateAdd(QStringLiteral("m"), -25, today));
    usage(animal, "1", daysAgo(today, 10));
    animal.Usages.Create(daysAgo(today, 20), 99, QStringLiteral("SIRE"), {}, 0, QStringLiteral("ZI"));
    animal.Calvings.Create(daysAgo(today, 300), itemId("B"));
    auto &both = animal.MilkRecordings.Create(daysAgo(today, 5), 12.5);
    both.CellCount = 150;
    animal.MilkRecordings.Create(daysAgo(today, 35), 12.5); // yield only
    import::checkAnimals(*run);

    EXPECT_EQ(run->zQuarters[1][1], 1);
    EXPECT_EQ(run->zQuarters[8][1], 0);
    EXPECT_EQ(run->lQuarters[2][1], 1);
    EXPECT_EQ(tally(5), 1);
    EXPECT_EQ(tally(12), 1);
    EXPECT_EQ(tally(6), 1);
    EXPECT_EQ(tally(4), 1);
    EXPECT_EQ(tally(9), 2);
    // Compared as empty because tally() would give 0 for an unset element too.
    EXPECT_TRUE(run->qualityTallies[7].isEmpty());
}

// With the fixed items gone, a usage numbered 0 whose key has no item must not be taken for one of
// them. Nothing is tallied, nothing throws, and the usage itself is kept.
TEST_F(UsageChecksTest, MissingFixedItemsMatchNoUsage)
{
    for (const char *key : {"H", "P", "D", "1", "Z", "L", "O"})
        importer.Deadstock()->DeadstockList.Remove(QLatin1String(key));
    CLivestock &animal = cow("A1");
    animal.Usages.Create(day(2024, 1, 1), 0, QStringLiteral("MYSTERY"));
    animal.SelectToCull = true;
    EXPECT_NO_THROW(import::checkAnimals(*run));
    for (int element = 4; element <= 12; ++element)
        EXPECT_EQ(tally(element), 0) << element;
    EXPECT_EQ(animal.Usages.Usages.count(), 1);
}

// The name is matched without regard to case, across usages and calvings alike, so three spellings
// give one customer. The usage with no operator text gets the run's default operator.
TEST_F(UsageChecksTest, OperatorTextAddsAnOperatorOnce)
{
    CLivestock &animal = cow("A1");
    usage(animal, "H", day(2024, 1, 1)).UseNAIDDesc = QStringLiteral("Jo Bloggs");
    usage(animal, "H", day(2024, 1, 2)).UseNAIDDesc = QStringLiteral("JO BLOGGS");
    usage(animal, "H", day(2024, 1, 3));
    animal.Calvings.Create(day(2023, 1, 1), itemId("B")).UseNAIDDesc = QStringLiteral("jo bloggs");
    import::checkAnimals(*run);
    const long jo = count(QStringLiteral("SELECT NAID FROM Customers WHERE NABusName = 'Jo Bloggs'"));
    EXPECT_GT(jo, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Customers WHERE NABusName LIKE 'jo bloggs'")), 1);
    std::vector<std::int32_t> operators;
    for (const auto &event : animal.Usages.Usages)
        operators.push_back(event.UseNAID);
    EXPECT_EQ(operators, (std::vector<std::int32_t>{std::int32_t(jo), std::int32_t(jo), run->defaultOperator}));
    EXPECT_EQ(animal.Calvings.Usages.begin()->UseNAID, jo);
}

TEST_F(UsageChecksTest, OpenEndedMovementMovesToTheLatestActivity)
{
    const vb::Date open{import::kOpenEndedDay};
    struct Case {
        const char *name;
        bool treatments;
        bool usage;       // a usage on 5 March 2020
        bool saleThatDay; // a sale on 5 March 2020 already
        vb::Date sale;    // where the sale ends up
    };
    // With a usage on 5 March 2020 the open-ended sale moves to that day. If a sale stands there
    // already, the open-ended one goes and the other stays. With no activity it falls back to the
    // birth date, and a treatments load leaves it open.
    const Case cases[] = {
        {"to the latest usage", false, true, false, day(2020, 3, 5)},
        {"one there already", false, true, true, day(2020, 3, 5)},
        {"no dates at all: birth", false, false, false, day(2019, 6, 1)},
        {"treatments load: stays", true, true, false, open},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        animals().Clear();
        importer.setTreatmentsLoad(c.treatments);
        // The run already exists when the importer's switch changes, so its own flag is set to
        // match, and set back for the other cases.
        run->partialLoad = c.treatments;
        CLivestock &animal = animals().Create("A1", {}, "A1");
        animal.LSIDType = QStringLiteral("B1");
        animal.DOB = day(2019, 6, 1);
        animal.LSDeleteInd = QStringLiteral("R"); // no birth movement of its own
        animal.Movements.Create(open, QStringLiteral("Y"), QStringLiteral("Market"), 7);
        if (c.usage)
            usage(animal, "H", day(2020, 3, 5));
        if (c.saleThatDay)
            animal.Movements.Create(day(2020, 3, 5), QStringLiteral("Y"), QString(), 8);
        import::checkAnimals(*run);
        const auto &moves = animal.Movements.Movements;
        // Stops the test here if the list is empty, since the first movement is read next.
        ASSERT_EQ(moves.count(), 1);
        const auto &sale = *moves.begin();
        EXPECT_EQ(sale.MoveDate, c.sale);
        // Customer 7 belongs to the open-ended sale and 8 to the one already there, so the number
        // tells which of them survived.
        EXPECT_EQ(sale.MoveSorDestNAID, c.saleThatDay ? 8 : 7);
    }
}

TEST_F(UsageChecksTest, StoredServiceSiresAreNamedAndNewOnesFormatted)
{
    CDeadstock &stored = importer.Deadstock()->DeadstockList.Create(QStringLiteral("BULL A"), 501, "ZI", " Bull A ");
    CDeadstock &fresh = importer.Deadstock()->DeadstockList.Create(QStringLiteral("BULL B"), 0, "ZI", "Bull B");
    fresh.SireAINumber = QStringLiteral(" uk123 ");
    serviceSires.insert(QStringLiteral("BULL C"), 9);
    // The cow has no usages: the sires are handled without any service naming them.
    cow("A1");
    import::checkAnimals(*run);
    EXPECT_EQ(serviceSires.value(QStringLiteral("BULL A")), stored.DSIDNo);
    // BULL C was there before and BULL A is added with its number 501; BULL B, still numbered 0,
    // is not entered.
    EXPECT_EQ(serviceSires.size(), 2);
    EXPECT_EQ(fresh.SireAINumber, QStringLiteral("UK123"));
}

} // namespace
