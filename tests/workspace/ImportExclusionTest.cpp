// Only calved females are kept from an import file.
#include "MainWindowFixture.h"

#include "workspace/ImportExclusion.h"

#include <vector>

namespace {

// Supplies the member names that the ExcludeUncalvedAnimals template uses on its animals. The
// tests build a list of these, let the function mark LSDeleteInd in place and compare the result.
// Both tests need a dataset open in g().DBDll and release it at the end.
struct FileAnimal {
    QString Identifier;
    QString LSDeleteInd;
    QString Sex;
    int calvings = 0;
    int calvingCount() const { return calvings; }
};

class ImportExclusionTest : public MainWindowFixture {};

// Excluded animals get "X", and a reference animal ("R") gets it despite three calvings. A calved
// female keeps her state, so "D" stays "D".
TEST_F(ImportExclusionTest, OnlyCalvedFemalesStay)
{
    const struct {
        const char *name;
        const char *state;
        const char *sex;
        int calvings;
        const char *expected;
    } cases[] = {
        {"calved female", "", "F", 1, ""},
        {"calved heifer code", "", "H", 2, ""},
        {"female without calvings", "", "F", 0, "X"},
        {"male with calvings", "", "M", 1, "X"},
        {"unknown sex code", "", "Q", 1, "X"},
        {"reference female", "R", "F", 3, "X"},
        {"already excluded", "X", "M", 0, "X"},
        {"other state kept", "D", "F", 1, "D"},
    };
    // The female test reads the dataset's Sex table.
    const QString path = datasetFile(QStringLiteral("sex.CDF"));
    g().DBDll = dao::Database::open(path);

    std::vector<FileAnimal> animals;
    for (const auto &c : cases)
        animals.push_back({QString::fromLatin1(c.name), QString::fromLatin1(c.state), QString::fromLatin1(c.sex), c.calvings});
    EXPECT_TRUE(workspace::ExcludeUncalvedAnimals(2, animals, QStringLiteral("B1"), true));
    // Marking must neither remove nor reorder animals, since cases are matched by index.
    for (size_t i = 0; i < animals.size(); ++i)
        EXPECT_EQ(animals[i].LSDeleteInd, QString::fromLatin1(cases[i].expected)) << cases[i].name;

    // An empty list counts as success.
    std::vector<FileAnimal> none;
    EXPECT_TRUE(workspace::ExcludeUncalvedAnimals(2, none, QStringLiteral("B1"), true));
    g().DBDll.reset();
}

// Lower-case "f" finds nothing, and neither does "F" under S1, although it is valid under B1.
TEST_F(ImportExclusionTest, FemaleTestIsExactAndPerEnterprise)
{
    g().DBDll = dao::Database::open(datasetFile(QStringLiteral("sex.CDF")));
    EXPECT_EQ(workspace::GetRealSexFromCode(QStringLiteral("F"), QStringLiteral("B1")), QStringLiteral("F"));
    EXPECT_EQ(workspace::GetRealSexFromCode(QStringLiteral("f"), QStringLiteral("B1")), QString());
    EXPECT_EQ(workspace::GetRealSexFromCode(QStringLiteral("F"), QStringLiteral("S1")), QString());
    g().DBDll.reset();
}

} // namespace
