// Only calved females are kept from an import file; the female test reads the Sex table.
#include "HerdDataset.h"

#include "herd/ImportExclusion.h"
#include "veyanimals/HerdObjects.h"
#include "veyshared/PublicFunctions.h"

namespace {

using herdtest::day;

// Uses the inherited fixture unchanged. The animals are built in memory, but the database must
// still be open for the sex codes.
class ImportExclusionTest : public herdtest::HerdDataset {};

TEST_F(ImportExclusionTest, OnlyCalvedFemalesStay)
{
    // The expected state is X for an animal left out, and otherwise the state it came with, so D
    // stays D. The reasons also show the order of the tests: the reference female is named as such
    // although she has calved, and the male without calvings is reported for his sex, not for the
    // missing calving.
    const struct {
        const char *name, *state, *sex;
        int calvings;
        const char *expected;
        const char *why; // as the run is told of the animal left out
    } cases[] = {
        {"calved female", "", "F", 1, "", ""},
        {"calved heifer code", "", "H", 2, "", ""},
        {"female without calvings", "", "F", 0, "X", "the animal has no calving, and only females that have calved are loaded"},
        {"male with calvings", "", "M", 1, "X", "the animal is no female (sex code 'M'), and only females that have calved are loaded"},
        {"unknown sex code", "", "Q", 1, "X", "the animal is no female (sex code 'Q'), and only females that have calved are loaded"},
        {"lower-case code", "", "f", 1, "X", "the animal is no female (sex code 'f'), and only females that have calved are loaded"},
        {"reference female", "R", "F", 3, "X", "the animal is a reference animal of the herd"},
        {"already excluded", "X", "M", 0, "X", "the animal is no female (sex code 'M'), and only females that have calved are loaded"},
        {"other state kept", "D", "F", 1, "D", ""},
    };
    veyanimals::CAnimalsMain animals;
    for (const auto &c : cases) {
        // The name is passed twice because it serves both ways: Item() finds the animal by it, and
        // the callback reads it back as the identifier.
        veyanimals::CLivestock &a = animals.Animals.Create(QLatin1String(c.name), QString(), QLatin1String(c.name));
        a.LSDeleteInd = QLatin1String(c.state);
        a.Sex = QLatin1String(c.sex);
        // Calvings lie a year apart, so the heifer with two has them on 1 January 2019 and 1
        // January 2020.
        for (int i = 0; i < c.calvings; ++i)
            a.Calvings.Create(day(2019 + i, 1, 1), 1);
    }
    QMap<QString, QString> told;
    EXPECT_TRUE(herd::ExcludeUncalvedAnimals(2, animals, QStringLiteral("B1"), true,
                                             [&](const veyanimals::CLivestock &animal, const QString &why) {
                                                 told.insert(animal.Identifier.text(), why);
                                             }));
    for (const auto &c : cases) {
        EXPECT_EQ(animals.Animals.Item(QLatin1String(c.name)).LSDeleteInd, QLatin1String(c.expected)) << c.name;
        // value() returns an empty string for a name that was never told, so this also checks that
        // no note was given for the animals that stay.
        EXPECT_EQ(told.value(QLatin1String(c.name)), QLatin1String(c.why)) << c.name;
    }

    // An empty collection counts as success, and the callback may be omitted.
    veyanimals::CAnimalsMain none;
    EXPECT_TRUE(herd::ExcludeUncalvedAnimals(2, none, QStringLiteral("B1"), true));
}

TEST_F(ImportExclusionTest, FemaleTestIsExactAndPerEnterprise)
{
    vey::PublicFunctions &pf = *vey::program().pf;
    // The code is compared with its case and together with the stock type: a lower-case f, or F
    // asked for sheep, gives an empty text and not an error.
    EXPECT_EQ(pf.GetRealSexFromCode(QStringLiteral("F"), QStringLiteral("B1")), QStringLiteral("F"));
    EXPECT_EQ(pf.GetRealSexFromCode(QStringLiteral("f"), QStringLiteral("B1")), QString());
    EXPECT_EQ(pf.GetRealSexFromCode(QStringLiteral("F"), QStringLiteral("S1")), QString());
    EXPECT_TRUE(pf.IsAniSexFemale(QStringLiteral("B1"), QStringLiteral("H")));
    EXPECT_FALSE(pf.IsAniSexFemale(QStringLiteral("B1"), QStringLiteral("S")));
}

// The checks may class a heifer that has neither calved nor been served a male: the note names the
// code her file gave, and leaves her out for having no calving.
TEST_F(ImportExclusionTest, TheNoteNamesTheSexCodeTheFileGave)
{
    const QString noCalving = QStringLiteral("the animal has no calving, and only females that have calved are loaded");
    // Builds the expected note around the code as the file gave it.
    const auto noFemale = [](const char *code) {
        return QStringLiteral("the animal is no female (sex code '%1'), and only females that have calved are loaded")
            .arg(QLatin1String(code));
    };
    // Of the three codes, classed is what the animal carries after the checks, typed is what stood
    // in the file, and read is what the file's code was taken to mean. A heifer classed B but read
    // H or F is still treated as female and fails for want of a calving. A bull typed M and read B
    // is refused for his sex, and the note quotes M.
    const struct {
        const char *name, *classed, *typed, *read;
        int calvings;
        QString why;
    } cases[] = {
        {"heifer typed H, classed a male", "B", "H", "H", 0, noCalving},
        {"heifer typed F read F, classed a male", "B", "F", "F", 0, noCalving},
        {"bull typed M, read B", "B", "M", "B", 0, noFemale("M")},
        {"male with calvings, typed M", "B", "M", "B", 1, noFemale("M")},
        {"calved cow", "F", "F", "F", 1, {}},
    };
    for (const auto &c : cases) {
        // A new collection for each case keeps the animals apart.
        veyanimals::CAnimalsMain animals;
        veyanimals::CLivestock &a = animals.Animals.Create(QLatin1String(c.name), QString(), QLatin1String(c.name));
        a.Sex = QLatin1String(c.classed);
        for (int i = 0; i < c.calvings; ++i)
            a.Calvings.Create(day(2019 + i, 1, 1), 1);
        // Passed by address below, so it has to live until the call returns.
        const herd::FileSexCode code{QLatin1String(c.typed), QLatin1String(c.read)};
        EXPECT_EQ(herd::WhyImportLeavesOut(a, QStringLiteral("B1"), &code), c.why) << c.name;
    }
}

} // namespace
