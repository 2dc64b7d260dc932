// The herd-minimum parameter and the cattle weights, on a copy of the data template.
#include "dao/DataTemplate.h"
#include "dao/Database.h"
#include "herd/HerdParameters.h"
#include "support/TestSupport.h"
#include "vb/DateFunctions.h"
#include "veyanimals/CAniHandling.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Every test gets a fresh copy of the template with the working date fixed at 1 June 2024. Animals
// and events are written by SQL, and the functions under test then read them back from the
// database.
class HerdMinimumAndWeightsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString live = testsupport::copyDataTemplate(dir, QStringLiteral("Live.CDF"));
        g().DBDll = dao::Database::open(live);
        // The dates in the tests are chosen around this day: the calvings of March 2023 lie before
        // it and the weighings of July 2024 after it.
        g().g_dtmToday = vb::DateSerial(2024, 6, 1);
    }
    void TearDown() override { g().DBDll->close(); }
    static vey::Declarations &g() { return *vey::program().g; }
    static dao::Database &db() { return *g().DBDll; }

    std::int32_t itemOf(const char *fixed)
    {
        // Finds the item by its fixed code, so the tests do not depend on how the template numbers
        // its items.
        return db().scalar(QStringLiteral("SELECT DSIDNo FROM Deadstock WHERE DSFixed = ?"), {QString::fromLatin1(fixed)})
            .toLong();
    }
    void addEvent(std::int32_t lsid, const char *type, const char *fixed, vb::Date day, double qty = 0)
    {
        db().execute(QStringLiteral("INSERT INTO Usage (UseDSIDType, UseDSID, UseLSIDType, UseLSID, UseType, UseDate, "
                                    "UseQtyPerDay, UseStatus) VALUES ('ZZ', ?, ?, ?, 'A', ?, ?, 2)"),
                     {itemOf(fixed), QString::fromLatin1(type), lsid, day, qty});
    }
    // Cows of the dairy herd, each with one calving before the working date.
    void addCows(int count, bool calved = true)
    {
        for (int i = 0; i < count; ++i) {
            // Numbers run on over several calls and are not reset when rows are deleted. After 100
            // cows and 5 uncalved animals the next one is 106.
            const std::int32_t id = nextId++;
            db().execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag) VALUES (?, 'B1', ?)"),
                         {id, QStringLiteral("UK%1").arg(id)});
            if (calved)
                addEvent(id, "B1", "B", vb::DateSerial(2023, 3, 1));
        }
    }
    // Reads the parameter back through the program's own lookup, which shows that the minimum was
    // saved and not merely returned.
    vb::Variant stored() { return vey::program().pf->GetParameterField(QStringLiteral("BMHdForValidRec"), true); }

    vey::ScopedProgramObjects objects;
    testsupport::ScratchDir dir;
    std::int32_t nextId = 1;
};

TEST_F(HerdMinimumAndWeightsTest, MinimumIsFifteenPercentOfTheDairyHerdWithAFloor)
{
    // Fifteen percent of 100 is 15 and of 80 is 12. For 50 cows it is 7.5 and for 20 it is 3, and
    // both are raised to the floor of 10. In a demo the floor is 2, so 20 cows keep their 3, while
    // 30 cows give 4.5, which must end as 4.
    const struct {
        int cows;
        bool demo;
        int expected;
    } cases[] = {{100, false, 15}, {80, false, 12}, {50, false, 10}, {20, false, 10},
                 {20, true, 3},    {30, true, 4},   {0, false, 10},  {0, true, 2}};
    for (const auto &c : cases) {
        // The stored minimum has to go as well, because a settled value is returned unchanged and
        // the first case's 15 would answer all the later ones.
        db().execute(QStringLiteral("DELETE FROM Livestock; DELETE FROM Usage; DELETE FROM Parameters WHERE ParName = 'BMHdForValidRec'"));
        addCows(c.cows);
        addCows(5, false); // never calved: not dairy
        g().g_blnDemo = c.demo;
        // The demo case with 30 cows shows that the uncalved five are left out: 35 animals would
        // give 5.25 and so 5 instead of 4.
        EXPECT_EQ(herd::SetHerdMinimumForValidRecord(QString()), c.expected) << c.cows << " cows, demo " << c.demo;
        EXPECT_EQ(stored().toString(), QString::number(c.expected));
    }
}

TEST_F(HerdMinimumAndWeightsTest, SettledMinimumIsNeverRecomputed)
{
    // Seven lies below both the 15 that 100 cows would give and the floor of 10, so any
    // recalculation would change it.
    vey::program().pf->Add_Amend_Parameter_Field(QStringLiteral("BMHdForValidRec"), QStringLiteral("7"));
    addCows(100);
    EXPECT_EQ(herd::SetHerdMinimumForValidRecord(QStringLiteral("B1")), 7);
    EXPECT_EQ(stored().toString(), QStringLiteral("7"));
}

TEST_F(HerdMinimumAndWeightsTest, WeightsAreTheLatestWeighingUpToTheWorkingDate)
{
    // These become animals 1, 2 and 3, the numbers the events below refer to.
    addCows(3);
    addEvent(1, "B1", "V", vb::DateSerial(2024, 1, 10), 500);
    addEvent(1, "B1", "V", vb::DateSerial(2024, 5, 10), 540);
    addEvent(1, "B1", "V", vb::DateSerial(2024, 7, 10), 600); // after the working date
    addEvent(2, "B1", "V", vb::DateSerial(2024, 7, 10), 450); // only after it: no weight
    addEvent(3, "B1", "H", vb::DateSerial(2024, 5, 1), 99);   // not a weighing
    db().execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag) VALUES (9, 'S1', 'EWE')"));
    addEvent(9, "S1", "V", vb::DateSerial(2024, 5, 1), 70);   // sheep keep no weights here

    herd::LoadBovineWeights(QString());
    ASSERT_TRUE(g().g_dicBovineWeights);
    EXPECT_EQ(g().g_dicBovineWeights->count(), 1);
    ASSERT_NE(g().g_dicBovineWeights->find(1), nullptr);
    // 500 is older than this weighing, and 600 was taken after the working date.
    EXPECT_DOUBLE_EQ(g().g_dicBovineWeights->find(1)->toDouble(), 540);

    // One animal brought up to date after its weighing changed.
    db().execute(QStringLiteral("UPDATE Usage SET UseDate = '2024-05-20' WHERE UseLSID = 2"));
    // Brings the weighing of 450 before the working date. The statement has no filter on the item,
    // so the calving of animal 2 moves to the same day.
    veyanimals::CAniHandling handling;
    handling.CalculateAnimalWeights(2, QStringLiteral("B1"));
    EXPECT_DOUBLE_EQ(g().g_dicBovineWeights->find(2)->toDouble(), 450);
    db().execute(QStringLiteral("DELETE FROM Usage WHERE UseLSID = 1"));
    // With no weighing left the entry must be removed, not set to zero or kept at 540. The bare
    // letter B serves as a cattle type here.
    handling.CalculateAnimalWeights(1, QStringLiteral("B"));
    EXPECT_FALSE(g().g_dicBovineWeights->exists(1));
}

TEST_F(HerdMinimumAndWeightsTest, OnlyCattleOrNoStockTypeReloadTheWeights)
{
    const struct {
        const char *stockType;
        bool replaced;
    } cases[] = {{"", true}, {" B1", true}, {"B", true}, {"S1", false}, {"G1", false}};
    for (const auto &c : cases) {
        // Holding the old dictionary in a local variable keeps it alive, so a new one cannot get
        // the same address and the pointer comparison is reliable.
        auto before = std::make_shared<vb::Dictionary<>>();
        g().g_dicBovineWeights = before;
        herd::LoadBovineWeights(QString::fromLatin1(c.stockType));
        // Compares the dictionary objects, not their contents: a reload installs a new object,
        // while a sheep or goat type leaves the old one in place. The case " B1" shows that a
        // leading blank does not stop a type counting as cattle.
        EXPECT_EQ(g().g_dicBovineWeights != before, c.replaced) << '"' << c.stockType << '"';
    }
}

} // namespace
