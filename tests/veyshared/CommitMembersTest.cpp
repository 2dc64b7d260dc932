// Members of pf that the import's commit stages ask for.
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <gtest/gtest.h>

namespace {

// Every test gets its own in-memory database, so rows changed in one cannot reach another.
class CommitMembersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g().DBDll = dao::Database::openInMemory();
        // Number 110 stands under two types, so a lookup has to choose between them. The
        // lower-case 'f' and 'b' show that the sex keys are upper-cased.
        g().DBDll->execute(QStringLiteral(
            "CREATE TABLE NominalCodes (NomType TEXT, NomNo LONG, NomStkType TEXT); "
            "INSERT INTO NominalCodes VALUES ('A', 110, 'B1'), ('R', 110, 'B1'); "
            "CREATE TABLE Sex (Sex TEXT, SexAT TEXT, SexReal TEXT, SexDesc TEXT); "
            "INSERT INTO Sex VALUES ('f', 'b', 'F', 'Female'), ('E', 'S', 'F', 'Ewe')"));
    }
    static vey::Declarations &g() { return *vey::program().g; }
    static vey::PublicFunctions &pf() { return *vey::program().pf; }
    // Built with the fixture, before SetUp runs, because SetUp already reaches through g() to set
    // DBDll.
    vey::ScopedProgramObjects objects;
};

TEST_F(CommitMembersTest, CurrentNominalByCodeOrAssetNumber)
{
    // The bare "110" matches both rows and must give type A; the letter in "R110" selects the
    // other one, and blanks around the code are ignored.
    for (const auto &[code, type] : {std::pair{"110", "A"}, std::pair{"R110", "R"}, std::pair{" A110 ", "A"}}) {
        pf().LoadCurrentNominal(g().g_rsCurrentNominal, QLatin1String(code));
        // Stops the test here, as the next line reads a field and needs a current row.
        ASSERT_FALSE(g().g_rsCurrentNominal->eof()) << code;
        EXPECT_EQ(g().g_rsCurrentNominal->value(QStringLiteral("NomType")).toString(), QLatin1String(type)) << code;
    }
    // An unknown code still leaves a recordset that can be asked for eof(), just one without rows.
    pf().LoadCurrentNominal(g().g_rsCurrentNominal, QStringLiteral("999"));
    EXPECT_TRUE(g().g_rsCurrentNominal->eof());
}

TEST_F(CommitMembersTest, SexDescriptionsByFamilyAndCode)
{
    // The stale entry must be gone afterwards: loading replaces the map rather than adding to it.
    // Keys are SexAT followed by Sex, so 'b' and 'f' make "BF".
    QMap<QString, QString> descriptions{{"OLD", "gone"}};
    pf().LoadLivestockSexDesc(descriptions);
    EXPECT_EQ(descriptions, (QMap<QString, QString>{{"BF", "Female"}, {"SE", "Ewe"}}));
}

TEST_F(CommitMembersTest, PlainValueMembers)
{
    // The list's breed comes first, then the breed, then the number as text: a blank breed and
    // list breed with 1 give "1", while 0 gives an empty result.
    const struct {
        const char *breed;
        std::int32_t jvr;
        const char *listBreed, *expected;
    } breeds[] = {{"HOL", 1, "FR", "FR"}, {"HOL", 1, "", "HOL"}, {"", 1, " ", "1"}, {"", 0, "", ""}};
    for (const auto &c : breeds) {
        // Passed in as the list's breed and read back below, since the call also writes its choice
        // there.
        QString identity = QLatin1String(c.listBreed);
        EXPECT_EQ(pf().SelectAnimalBreed(QLatin1String(c.breed), c.jvr, identity), QLatin1String(c.expected));
        EXPECT_EQ(identity, QLatin1String(c.expected));
    }
    for (const auto &[text, valid] : {std::pair{"UK 123456", true}, std::pair{"uk123456789012", true},
                                      std::pair{"UK12345", false}, std::pair{"123456789", false}, std::pair{"", false}})
        EXPECT_EQ(pf().HUKIFHNo(QLatin1String(text)), valid) << text;
    // The order is that of text, not of numbers: "9999P" comes last because '9' sorts after '4'.
    QStringList keys{"43831Y", "43831B", "9999P", "43830Z", "43831P"};
    pf().BubbleSortStringArray(keys);
    EXPECT_EQ(keys, (QStringList{"43830Z", "43831B", "43831P", "43831Y", "9999P"}));
    EXPECT_EQ(pf().GetMROFromName(QStringLiteral("NMR")), 0);
}

} // namespace
