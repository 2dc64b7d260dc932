// Ear tags of the pre-import checks: temporary identifiers renumbered, tags checked and normalised.
#include "PreImportChecksFixture.h"

namespace {

using importtest::PreImportChecksFixture;

// Apart from Normalising, which calls the tag function directly, the tests build animals with
// tagged, run CheckEartags on a fresh run and read the tags back.
class PreImportChecksEartagTest : public PreImportChecksFixture {
protected:
    // With the default LSIDNo of 0 the animal has no link to a herd animal, so a temporary
    // identifier on it is open to renumbering. Tests keep the returned reference while they add
    // more animals and read it after the checks, so Animals has to keep its elements in place.
    veyanimals::CLivestock &tagged(const QString &key, const QString &tag, std::int32_t lsid = 0)
    {
        veyanimals::CLivestock &a = animal(key);
        a.setEarTag(tag);
        a.LSIDNo = lsid;
        return a;
    }
    QString tagOf(const char *key) const { return importer.ImportAnimals()->Animals.Item(QLatin1String(key)).EarTag(); }
};

TEST_F(PreImportChecksEartagTest, Normalising)
{
    // Grouping depends on the country letters: "UK-123-456-789-01" closes up nine digits and sets
    // the last two apart, while the IE tag loses its spaces altogether. "UK/9/123/456/789" does
    // not fit the UK grouping and just has its slashes turned into spaces. Letter case is kept,
    // and an empty tag stays empty.
    const struct {
        const char *tag, *expected;
    } cases[] = {
        {"UK-123-456-789-01", "UK123456789 01"},
        {"UK/9/123/456/789", "UK 9 123 456 789"},
        {"DE 01 234 567 8", "DE01 234 567 8"},
        {"FR.123.456.789.0", "FR123456 789 0"},
        {"UK12345 678 90", "UK12345 678 90"},
        {"uk 123 456 789 01", "uk123456789 01"},
        {"US 123 456 789 01", "US 123 456 789 01"},
        {"IE 1 2 3 4 5 6 7 8 9 0 1 2 ", "IE123456789012"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(import::NormaliseEartag(QLatin1String(c.tag)), QLatin1String(c.expected)) << c.tag;
}

TEST_F(PreImportChecksEartagTest, TemporaryIdentifiersRenumberedOnce)
{
    // Lower case and a trailing space still count as INVALID17. As the first animal with that
    // identifier it becomes INVALID1, and parents recorded as INVALID17 follow it.
    tagged(QStringLiteral("A"), QStringLiteral("invalid17 "));
    veyanimals::CLivestock &calf = tagged(QStringLiteral("C"), QStringLiteral("UK100"));
    calf.Sire().setEarTag(QStringLiteral("INVALID17"));
    // A second animal with the same old identifier gets a number of its own, INVALID2, yet the
    // sire of D below still resolves to the first holder, INVALID1.
    tagged(QStringLiteral("B"), QStringLiteral("INVALID17"));
    veyanimals::CLivestock &calf2 = tagged(QStringLiteral("D"), QStringLiteral("UK101"));
    calf2.Sire().setEarTag(QStringLiteral("INVALID17"));
    // No animal in the file carries this identifier, so the dam takes the next free number,
    // INVALID3.
    calf2.GeneticDam().setEarTag(QStringLiteral("INVALID12N"));
    calf2.GeneticDam().LSIDNo = 0;
    veyanimals::CLivestock &calf3 = tagged(QStringLiteral("E"), QStringLiteral("UK102"));
    calf3.GeneticDam().setEarTag(QStringLiteral("invalid17"));
    calf3.GeneticDam().LSIDNo = 50; // a herd animal still under the file's old identifier
    // Without digits before the N, or with another letter after them as in INVALID12X, the text is
    // not a temporary identifier and stays as it is.
    calf3.Sire().setEarTag(QStringLiteral("INVALIDN"));
    calf3.SurrogateDam().setEarTag(QStringLiteral("INVALID12X"));
    // The link to herd animal 9 keeps this identifier from being renumbered.
    tagged(QStringLiteral("F"), QStringLiteral("INVALID12"), 9);

    import::CheckEartags(checkRun());
    EXPECT_EQ(tagOf("A"), QStringLiteral("INVALID1"));
    EXPECT_EQ(calf.Sire().EarTag(), QStringLiteral("INVALID1"));
    EXPECT_EQ(tagOf("B"), QStringLiteral("INVALID2"));
    EXPECT_EQ(calf2.Sire().EarTag(), QStringLiteral("INVALID1"));
    EXPECT_EQ(calf2.GeneticDam().EarTag(), QStringLiteral("INVALID3"));
    EXPECT_EQ(calf3.GeneticDam().EarTag(), QStringLiteral("INVALID1"));
    EXPECT_EQ(calf3.Sire().EarTag(), QStringLiteral("INVALIDN"));
    EXPECT_EQ(calf3.SurrogateDam().EarTag(), QStringLiteral("INVALID12X"));
    EXPECT_EQ(tagOf("F"), QStringLiteral("INVALID12"));
}

// A parent given a new identifier that is another parent's old one keeps the identifier it got.
TEST_F(PreImportChecksEartagTest, RenumberedParentIsNotRenumberedAgain)
{
    veyanimals::CLivestock &first = tagged(QStringLiteral("A"), QStringLiteral("UK1"));
    first.Sire().setEarTag(QStringLiteral("INVALID5"));
    veyanimals::CLivestock &second = tagged(QStringLiteral("B"), QStringLiteral("UK2"));
    second.Sire().setEarTag(QStringLiteral("INVALID1"));

    import::CheckEartags(checkRun());
    // INVALID5 becomes INVALID1 and the other sire's INVALID1 becomes INVALID2. Replacing by
    // current tag across all parents would carry the first sire on to INVALID2 as well.
    EXPECT_EQ(first.Sire().EarTag(), QStringLiteral("INVALID1"));
    EXPECT_EQ(second.Sire().EarTag(), QStringLiteral("INVALID2"));
}

TEST_F(PreImportChecksEartagTest, CheckingPassByModeAndExclusion)
{
    // Mode 3 normalises the tags of the animal and its sire unless the animal is marked X; an R
    // mark does not prevent it. Modes 5 and 29 leave the separators in.
    const struct {
        std::int32_t mode;
        const char *deleteInd, *expected, *expectedSire;
    } cases[] = {
        {3, "", "UK123456789 01", "UK123456789 02"},
        {3, "R", "UK123456789 01", "UK123456789 02"},
        {3, "X", "UK-123-456-789-01", "UK-123-456-789-02"},
        {5, "", "UK-123-456-789-01", "UK-123-456-789-02"},
        {29, "", "UK-123-456-789-01", "UK-123-456-789-02"},
    };
    for (const auto &c : cases) {
        importer.ImportAnimals()->Animals.Clear();
        importer.Init(c.mode);
        veyanimals::CLivestock &a = tagged(QStringLiteral("A"), QStringLiteral("  UK-123-456-789-01"));
        a.LSDeleteInd = QLatin1String(c.deleteInd);
        a.Sire().setEarTag(QStringLiteral("UK-123-456-789-02 "));
        import::CheckEartags(checkRun());
        // Both sides are compared without outer spaces, so the cases say nothing about whether a
        // skipped tag keeps its padding.
        EXPECT_EQ(a.EarTag().trimmed(), QLatin1String(c.expected)) << c.mode << c.deleteInd;
        EXPECT_EQ(a.Sire().EarTag().trimmed(), QLatin1String(c.expectedSire)) << c.mode << c.deleteInd;
    }
}

} // namespace
