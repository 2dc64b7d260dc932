// The check of the EIDs that the livestock writers noted.
#include "dao/Database.h"
#include "veyanimals/HerdHelpers.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"

#include <gtest/gtest.h>

namespace {

// Gives the program an in-memory database with a small Livestock table. The checker is handed no
// database of its own, so SetUp has to set DBDll before a test runs.
class EIDChecksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vey::program().g->DBDll = dao::Database::openInMemory();
        // E1 is the first EID of animal 1 and the second of animal 2; E3b is the second of 3 and
        // the first of 4. Animals 5 and 6 hold only nulls and blanks.
        vey::program().g->DBDll->execute(QStringLiteral(
            "CREATE TABLE Livestock (LSIDNo LONG, LSIDType TEXT, LSEID TEXT, LSEID2 TEXT); "
            "INSERT INTO Livestock VALUES (1, 'B1', 'E1', ''), (2, 'B2', '', 'E1'), (3, 'B1', 'E3', 'E3b'), "
            "(4, 'S1', 'E3b', NULL), (5, 'B1', NULL, NULL), (6, 'B1', '', '')"));
    }
    vey::ScopedProgramObjects objects;
};

TEST_F(EIDChecksTest, NotedEIDsHeldByAnotherAnimalAreClashes)
{
    const struct {
        const char *name;
        // The number picks the EID to check, 1 the first and 2 the second. The type "B" reaches
        // both B1 and B2.
        std::vector<std::pair<const char *, int>> types;
        std::vector<std::pair<std::int32_t, int>> animals;
        QStringList clashes;
    } cases[] = {
        {"a stock type's first EIDs", {{"B1", 1}}, {}, {"E1: LSIDNo 1 and 2"}},
        {"a family's second EIDs", {{"B", 2}}, {}, {"E1: LSIDNo 1 and 2", "E3b: LSIDNo 3 and 4"}},
        {"one animal", {}, {{4, 1}}, {"E3b: LSIDNo 3 and 4"}},
        {"blank EIDs never clash", {}, {{5, 1}, {6, 2}}, {}},
        {"nothing noted", {}, {}, {}},
    };
    for (const auto &c : cases) {
        veyanimals::CEIDHandling checker;
        for (const auto &[type, which] : c.types)
            checker.AddEnterpriseToCheck(QLatin1String(type), which);
        for (const auto &[lsid, which] : c.animals)
            checker.AddSpecificLSIDToCheck(lsid, which);
        EXPECT_EQ(checker.CheckEIDRecords(), c.clashes) << c.name;
        // A check uses up what was noted, so both lists must be empty afterwards.
        EXPECT_TRUE(checker.EnterprisesToCheck().empty() && checker.AnimalsToCheck().empty()) << c.name;
    }
}

} // namespace
