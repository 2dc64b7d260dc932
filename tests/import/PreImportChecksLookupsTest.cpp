// The first sections of the pre-import checks: reference animals, the groups, units, operators
// and customers lookups, and the sex codes.
#include "PreImportChecksFixture.h"

namespace {

using importtest::day;
using importtest::PreImportChecksFixture;

// Each test fills the importer or the database copy, calls one section on a fresh run and inspects
// the lookup or the animals it leaves.
class PreImportChecksLookupsTest : public PreImportChecksFixture {};

TEST_F(PreImportChecksLookupsTest, ReferenceAnimalOfTheHerdKeepsOnlyStoredRecords)
{
    veyanimals::CLivestock &reference = animal(QStringLiteral("REF"));
    reference.LSDeleteInd = QStringLiteral("R");
    // The link to herd animal 40 is what makes the section strip this animal; the unlinked
    // reference below keeps all its records.
    reference.LSIDNo = 40;
    reference.MilkRecordings.Create(day(2021, 1, 5), 20);
    // The last argument is the stored number, MAID, and the recording without one is dropped.
    // Usages work the same way through UseID 55.
    reference.MilkRecordings.Create(day(2021, 2, 5), 21, -1, -1, 0, 0, 0, 0, QString(), 9);
    reference.Usages.Create(day(2021, 1, 6), 3, QStringLiteral("H"));
    reference.Usages.Create(day(2021, 1, 7), 3, QStringLiteral("H"), QString(), 55);
    reference.Calvings.Create(day(2021, 3, 1), 1, QStringLiteral("B"));
    veyanimals::CLivestock &unlinked = animal(QStringLiteral("NEWREF"), QStringLiteral("F"), 1);
    unlinked.LSDeleteInd = QStringLiteral("R");
    unlinked.MilkRecordings.Create(day(2021, 1, 5), 20);

    import::checkReferenceAnimals(checkRun());
    // The count is asserted first because the next line dereferences begin().
    ASSERT_EQ(reference.MilkRecordings.Recordings.count(), 1);
    EXPECT_EQ((*reference.MilkRecordings.Recordings.begin()).MAID, 9);
    ASSERT_EQ(reference.Usages.Usages.count(), 1);
    EXPECT_EQ((*reference.Usages.Usages.begin()).UseID, 55);
    // The calving was created without a stored number, so it goes too.
    EXPECT_EQ(reference.Calvings.Usages.count(), 0);
    EXPECT_EQ(unlinked.MilkRecordings.Recordings.count(), 1);
    EXPECT_EQ(unlinked.Calvings.Usages.count(), 1);
}

TEST_F(PreImportChecksLookupsTest, GroupsAndUnitsKeepTheFirstRowOfAKey)
{
    // Keys are the type followed by the description in capitals, so rows 20 and 21 both give
    // B1HEIFERS and the first one wins.
    db().execute(QStringLiteral("INSERT INTO StockLocGroup (SLGNo, SLGType, SLGDesc, SLGDFalt) VALUES "
                                "(20, 'B1', 'Heifers', 0), (21, 'B1', 'HEIFERS', 0), (22, 'B1', 'Dry', -1), "
                                "(23, 'ZI', 'Tank', 0)"));
    import::PreImportCheckRun &run = checkRun();
    import::loadGroups(run);
    EXPECT_EQ(run.groups.value(QStringLiteral("B1HEIFERS")), QStringLiteral("20"));
    // Row 22 is flagged as default with -1, but B1DEFAULT already belongs to group 5 of the
    // template, so the new row is reachable just under its own name.
    EXPECT_EQ(run.groups.value(QStringLiteral("B1DEFAULT")), QStringLiteral("5"));
    EXPECT_EQ(run.groups.value(QStringLiteral("B1DRY")), QStringLiteral("22"));
    EXPECT_EQ(run.groups.value(QStringLiteral("ZITANK")), QStringLiteral("23"));
    EXPECT_EQ(run.groups.value(QStringLiteral("ZIDEFAULT")), QStringLiteral("6"));
    EXPECT_FALSE(run.groups.contains(QStringLiteral("B1PAYROLL")));
    // The enterprise's groups stay open on their first row for the animal checks to add to.
    ASSERT_TRUE(run.groupsRS.isOpen());
    EXPECT_EQ(run.groupsRS.value("SLGNo").toLong(), 5);
    EXPECT_TRUE(run.unitsRS.isOpen());
    // One entry per row of UoM, so no unit was lost to a shared key.
    EXPECT_EQ(run.units.size(), db().scalar(QStringLiteral("SELECT Count(*) FROM UoM")).toLong());
    EXPECT_EQ(run.enterpriseSource, 1);
    EXPECT_GT(run.notRecordedCustomer, 0);
}

TEST_F(PreImportChecksLookupsTest, Operators)
{
    import::PreImportCheckRun &noOperators = checkRun();
    import::loadOperators(noOperators);
    // Without operator rows the lookup is empty and the default falls back to 77. These checks
    // come before the second checkRun, which ends the run behind noOperators.
    EXPECT_EQ(noOperators.defaultOperator, 77);
    EXPECT_TRUE(noOperators.operators.isEmpty());

    // Both spellings of John give the key JOHN. Row 10 wins although 12 is inserted first, so the
    // lower NAID decides, and it also becomes the default. Type BO counts as an operator as well.
    db().execute(QStringLiteral("INSERT INTO Customers (NAID, NARecType, NABusName) VALUES "
                                "(12, 'O', 'john'), (10, 'O', 'John'), (11, 'BO', 'Mary')"));
    import::PreImportCheckRun &run = checkRun();
    import::loadOperators(run);
    EXPECT_EQ(run.defaultOperator, 10);
    EXPECT_EQ(run.operators.value(QStringLiteral("JOHN")), 10);
    EXPECT_EQ(run.operators.value(QStringLiteral("MARY")), 11);
}

TEST_F(PreImportChecksLookupsTest, CustomersShareOneKeySpace)
{
    // Names and holding numbers are keys in one map. The holding ZED of customer 30 takes the key
    // before the name Zed of customer 31 is reached, so 31 can be found just by its holding 99/1.
    // The row of type O is left out.
    db().execute(QStringLiteral("INSERT INTO Customers (NAID, NARecType, NABusName, NAMAFFHold) VALUES "
                                "(30, 'B', 'Alpha Farm', 'ZED'), (31, 'B', 'Zed', '99/1'), "
                                "(32, 'O', 'Operator', '55/5')"));
    import::PreImportCheckRun &run = checkRun();
    import::loadCustomers(run);
    EXPECT_EQ(run.customers.value(QStringLiteral("ALPHA FARM")), 30);
    EXPECT_EQ(run.customers.value(QStringLiteral("ZED")), 30);
    EXPECT_EQ(run.customers.value(QStringLiteral("99/1")), 31);
    EXPECT_FALSE(run.customers.contains(QStringLiteral("OPERATOR")));
}

TEST_F(PreImportChecksLookupsTest, SexCodesByTheEvidenceOfTheFile)
{
    // One animal and the evidence it carries: a number of calvings and at most one usage, given by
    // its item or its type.
    struct Case {
        const char *key, *sex;
        int calvings;
        const char *usageItem, *usageType, *expected;
    };
    // Mode 3 judges each animal by its own records, even where the file gives two the same code: F
    // stays F after a calving but becomes H without one, and M becomes S with a C usage but B
    // without. Service or heat points to H, and a code without evidence ends as B.
    const Case mode3[] = {
        {"calved", "F", 1, "", "", "F"},
        {"same code, no calving", "F", 0, "", "", "H"},
        {"no evidence", "Q", 0, "", "", "B"},
        {"no evidence again", "Q", 0, "", "", "B"},
        {"castrated", "M", 0, "C", "", "S"},
        {"same code, not castrated", "M", 0, "", "", "B"},
        {"served", "X1", 0, "", "ZI", "H"},
        {"heat before castration", "W", 0, "H", "", "H"},
    };
    importer.Init(3);
    for (const Case &c : mode3) {
        veyanimals::CLivestock &a = animal(QLatin1String(c.key), QLatin1String(c.sex), c.calvings);
        // A usage is added when either text is not empty, so rows with two empty strings have no
        // usage at all.
        if (*c.usageItem || *c.usageType)
            a.Usages.Create(day(2022, 1, 1), 5, QLatin1String(c.usageItem), QString(), 0, QLatin1String(c.usageType));
    }
    veyanimals::CLivestock &excluded = animal(QStringLiteral("excluded"), QStringLiteral("Z9"));
    // Marked X, so its unknown code has to come through unchanged.
    excluded.LSDeleteInd = QStringLiteral("X");
    import::checkAnimalSex(checkRun());
    // Results are read after one pass over all the animals together, so a decision made for one
    // code could show up wrongly on the next animal with that code.
    for (const Case &c : mode3)
        EXPECT_EQ(importer.ImportAnimals()->Animals.Item(QLatin1String(c.key)).Sex, QLatin1String(c.expected)) << c.key;
    EXPECT_EQ(excluded.Sex, QStringLiteral("Z9"));

    // A merge keeps the file's codes; a reconciliation only turns calved heifers into dams.
    const struct {
        std::int32_t mode;
        const char *sex;
        int calvings;
        const char *expected;
    } others[] = {{10, "Q", 0, "Q"}, {10, "F", 0, "F"}, {5, "H", 1, "F"}, {5, "H", 0, "H"}, {5, "Q", 0, "Q"}};
    // In mode 5 a calving turns H into F, while H without one and the unknown Q stay. Mode 10 even
    // leaves an uncalved F alone, which mode 3 would change to H.
    for (const auto &c : others) {
        importer.ImportAnimals()->Animals.Clear();
        importer.Init(c.mode);
        veyanimals::CLivestock &a = animal(QStringLiteral("A"), QLatin1String(c.sex), c.calvings);
        import::checkAnimalSex(checkRun());
        EXPECT_EQ(a.Sex, QLatin1String(c.expected)) << c.mode << " " << c.sex;
    }
}

} // namespace
