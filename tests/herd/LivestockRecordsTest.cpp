// Livestock rows as value arrays: loading, creating and amending.
#include "HerdRecordsFixture.h"

#include "herd/LivestockRecords.h"
#include "vb/VbError.h"
#include "veyanimals/HerdHelpers.h"

namespace {

using herdtest::HerdRecordsFixture;

// Adds a ready-made value array and readers for a stored column and for the key counter. Tests
// change single elements of the array, hand it to the code under test and then compare the row
// that was written.
class LivestockRecordsTest : public HerdRecordsFixture {
protected:
    void SetUp() override
    {
        HerdRecordsFixture::SetUp();
        // The base SetUp must have opened the database first. Starting at 1000 keeps new keys
        // clear of the fixture's animals 500 and 600 and makes them predictable.
        db().execute(QStringLiteral("UPDATE CONTROL SET CFNextStockID = 1000"));
    }
    static herd::LSIDArray animalArray(const char *stockType, int upper = 39)
    {
        // Built at full length whatever upper says, because the assignments below address elements
        // up to 39. The elements are counted from 1.
        herd::LSIDArray array(39);
        for (int element = 1; element <= 39; ++element)
            array[element] = QString();
        array[1] = QString::fromLatin1(stockType);
        array[2] = std::int32_t{0};
        array[3] = QStringLiteral("UK700");
        // 24 digits with blanks around them, to exercise both the trimming and the cut to the
        // stored length.
        array[7] = QStringLiteral("  826000000000000000001234  ");
        for (int element : {9, 10, 11, 12, 16})
            array[element] = std::int32_t{0};
        array[13] = vb::DateSerial(2022, 2, 1);
        array[14] = QStringLiteral("F");
        array[15] = QStringLiteral("HO");
        array[17] = 0.0;
        array[18] = std::int32_t{0};
        array[19] = QStringLiteral("A1");
        array[23] = 0.0;
        array[25] = vb::Variant(); // marked missing
        // Shortening comes last: it drops the elements above upper, which is how tests obtain
        // arrays of 23, 24 or 36 elements.
        array.resize(upper);
        return array;
    }
    static vb::Variant stored(std::int32_t lsid, const char *column)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM Livestock WHERE LSIDNo = ?").arg(QString::fromLatin1(column)), {lsid});
    }
    // The counter holds the next key to be given out, not the last one used.
    static std::int32_t counter() { return db().scalar(QStringLiteral("SELECT CFNextStockID FROM CONTROL")).toLong(); }
};

TEST_F(LivestockRecordsTest, LoadFillsThirtyNineElementsAndTheirIndex)
{
    // Animal 501 has a row of breeding values, while the fixture's cow has none, so the two loads
    // cover both situations.
    db().execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSEID2) VALUES (501, 'B1', 'UK2', 'E2');"
                                "INSERT INTO LSAddInfo (LSALSID, LSABWEBV, LSAPV) VALUES (501, 1.5, 7)"));
    herd::LSIDArray array;
    vb::Dictionary<> index;
    ASSERT_TRUE(herd::LoadLSIDtoArray(kCow, array, index, false));
    EXPECT_EQ(array.upperBound(), 39);
    // Without a row in LSAddInfo, elements 26 to 37 are empty texts, unlike a Null column of
    // Livestock itself, which stays Null.
    for (int element = 26; element <= 37; ++element)
        EXPECT_EQ(array[element], vb::Variant(QString())) << element;
    EXPECT_TRUE(array[7].isNull()) << "a Null Livestock column stays Null";
    EXPECT_EQ(index.count(), 39);
    // The index leads from a column name to its element number, and its lookup distinguishes upper
    // and lower case.
    EXPECT_EQ(index.item(QStringLiteral("LSEID")).toLong(), 7);
    EXPECT_FALSE(index.exists(QStringLiteral("lseid")));

    // Loads into the array and index already in use; the count must still be 39 afterwards, so old
    // entries do not pile up.
    ASSERT_TRUE(herd::LoadLSIDtoArray(501, array, index, false));
    EXPECT_EQ(array[3].toString(), QStringLiteral("UK2"));
    EXPECT_EQ(array[26].toDouble(), 1.5);
    EXPECT_EQ(array[37].toDouble(), 7);
    EXPECT_EQ(array[38].toString(), QStringLiteral("E2"));
    EXPECT_EQ(index.count(), 39);

    // With the last argument true, a missing animal gives false and leaves the array alone, but
    // the index is emptied. With false the same miss raises an error.
    const herd::LSIDArray before = array;
    EXPECT_FALSE(herd::LoadLSIDtoArray(77, array, index, true));
    EXPECT_EQ(array, before);
    EXPECT_EQ(index.count(), 0);
    try {
        herd::LoadLSIDtoArray(77, array, index, false);
        // Reached only if the call above did not raise.
        ADD_FAILURE();
    } catch (const vb::VbError &error) {
        EXPECT_EQ(error.number(), 99091);
        EXPECT_EQ(error.source(), QStringLiteral("LoadLSIDtoArray"));
        EXPECT_EQ(error.description(), QStringLiteral("LSID 77 NOT Found"));
    }
}

TEST_F(LivestockRecordsTest, CreationDrawsConsecutiveKeysAndFollowsTheElementRules)
{
    veyanimals::CEIDHandling checker;
    veyanimals::CAniPurchase purchase;
    purchase.LSRptGroup = QStringLiteral("R1");
    const std::int32_t first = herd::CreateLSRecord(animalArray("B1"), false, &purchase, &checker);
    // F1 is not an animal type. With the option off its blank tag is kept, and a colour of nothing
    // but blanks is stored as 0000.
    herd::LSIDArray field = animalArray("F1");
    field[3] = QString();
    field[24] = QStringLiteral("   ");
    field[18] = std::int32_t{0};
    const std::int32_t second = herd::CreateLSRecord(field, false, nullptr, nullptr);
    // Ends exactly at the colour, element 24. That length is accepted, whereas 23 elements are
    // refused in the test of failed creation.
    herd::LSIDArray tagless = animalArray("B1", 24);
    tagless[3] = QString();
    tagless[24] = QStringLiteral(" red and white stripes ");
    // The option turns a blank tag into "#" and the new key, here #1002.
    const std::int32_t third = herd::CreateLSRecord(tagless, true, nullptr, nullptr);
    // Carries a tag, both EIDs and a birth date, and is given a purchase and a checker, so that
    // the checks below can show how much of this a diary row drops.
    herd::LSIDArray diary = animalArray("P1");
    diary[38] = QStringLiteral("E2");
    const std::int32_t fourth = herd::CreateLSRecord(diary, false, &purchase, &checker);

    // Four creations use up 1000 to 1003, which leaves the counter at 1004.
    EXPECT_EQ((std::vector<std::int32_t>{first, second, third, fourth}), (std::vector<std::int32_t>{1000, 1001, 1002, 1003}));
    EXPECT_EQ(counter(), 1004);

    // The blanks are trimmed first and then the first 20 of the 24 digits are kept.
    EXPECT_EQ(stored(first, "LSEID").toString(), QStringLiteral("82600000000000000000"));
    EXPECT_EQ(stored(first, "LSDepType").toString(), QString()) << "an animal type with depreciation type 0";
    EXPECT_EQ(stored(first, "LSRptGroup").toString(), QStringLiteral("R1"));
    EXPECT_EQ(stored(first, "LSColour").toString(), QString());
    EXPECT_EQ(stored(second, "LSEarTag").toString(), QString()) << "blank tag kept without the option";
    EXPECT_EQ(stored(second, "LSColour").toString(), QStringLiteral("0000"));
    EXPECT_EQ(stored(second, "LSDepType").toString(), QStringLiteral("0")) << "not an animal type";
    EXPECT_EQ(stored(third, "LSEarTag").toString(), QStringLiteral("#1002"));
    // Trimmed and then cut to ten characters, counting the inner blanks.
    EXPECT_EQ(stored(third, "LSColour").toString(), QStringLiteral("red and wh"));
    EXPECT_EQ(stored(third, "LSEID2").toString(), QString()) << "an array of 24 writes no second EID";

    // The diary row: type, key, "#" tag, sex, breed, additional information and nothing else.
    EXPECT_EQ(stored(fourth, "LSEarTag").toString(), QStringLiteral("#1003"));
    // Sex and additional information come from the array as usual; only the tag is replaced by "#"
    // and the key.
    EXPECT_EQ(stored(fourth, "LSSex").toString(), QStringLiteral("F"));
    EXPECT_EQ(stored(fourth, "LSAddInfo1").toString(), QStringLiteral("A1"));
    EXPECT_EQ(stored(fourth, "LSEID").toString(), QString());
    EXPECT_EQ(stored(fourth, "LSEID2").toString(), QString());
    EXPECT_EQ(stored(fourth, "LSRptGroup").toString(), QString());
    // The array held 1 February 2022, so the birth date was deliberately not written.
    EXPECT_EQ(stored(fourth, "LSDOB").toDate(), vb::kAbsentDate);

    // Only the first animal told the checker of an EID, and only its first.
    EXPECT_EQ(checker.EnterprisesToCheck(), (std::set<std::pair<QString, int>>{{QStringLiteral("B1"), 1}}));
}

TEST_F(LivestockRecordsTest, FailedCreationLeavesNoRowAndTheCounter)
{
    // Occupies 1000, the very key the counter would hand out next, so the insert collides.
    db().execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag) VALUES (1000, 'B1', 'TAKEN')"));
    // Counted after the blocking row is in, so an unchanged number means that the failed creation
    // added nothing.
    const long rows = countOf("Livestock");
    const struct {
        const char *name;
        herd::LSIDArray array;
        long number;
    } cases[] = {
        {"key already used", animalArray("B1"), 3022},
        {"array too short", animalArray("B1", 23), vb::err::SubscriptRange},
    };
    for (const auto &c : cases) {
        try {
            herd::CreateLSRecord(c.array, false, nullptr, nullptr);
            ADD_FAILURE() << c.name;
        } catch (const vb::VbError &error) {
            EXPECT_EQ(error.number(), c.number) << c.name;
            EXPECT_EQ(error.source(), QStringLiteral("<3> CreateLSRecord")) << c.name;
            EXPECT_TRUE(error.description().contains(QLatin1Char('('))) << c.name;
        }
        EXPECT_EQ(countOf("Livestock"), rows) << c.name;
        // Drawing the key and writing the row must succeed or fail together: a failed creation
        // does not use up a number.
        EXPECT_EQ(counter(), 1000) << c.name;
    }
}

TEST_F(LivestockRecordsTest, AmendmentRewritesTheRowAndItsBreedingValues)
{
    // Gives the cow an EID to replace, and a health mark in each table to show what an amendment
    // leaves alone.
    db().execute(QStringLiteral("UPDATE Livestock SET LSEID = 'OLD', LSHealthInd = 'H' WHERE LSIDNo = 500;"
                                "INSERT INTO LSAddInfo (LSALSID, LSABWEBV, LSAHealthInd) VALUES (500, 3, 'KEEP')"));
    // Loads the cow afresh for every amendment, so each change starts from what the previous one
    // stored and touches just the elements it names.
    const auto amend = [&](const std::function<void(herd::LSIDArray &)> &change, veyanimals::CEIDHandling *checker) {
        herd::LSIDArray array;
        vb::Dictionary<> index;
        herd::LoadLSIDtoArray(kCow, array, index, false);
        change(array);
        return herd::AmendLSRecord(array, kCow, nullptr, checker);
    };
    const auto addInfo = [](const char *column) {
        return db().scalar(QStringLiteral("SELECT %1 FROM LSAddInfo WHERE LSALSID = 500").arg(QString::fromLatin1(column)));
    };

    veyanimals::CEIDHandling checker;
    EXPECT_TRUE(amend([](auto &a) {
        a[7] = QStringLiteral(" NEW ");
        a[26] = 4.5;
    }, &checker));
    EXPECT_EQ(stored(kCow, "LSEID").toString(), QStringLiteral("NEW"));
    EXPECT_EQ(stored(kCow, "LSHealthInd").toString(), QStringLiteral("H"));
    EXPECT_EQ(addInfo("LSABWEBV").toDouble(), 4.5);
    // LSAHealthInd is not among the loaded elements, so the amendment must update the existing row
    // and not write it anew.
    EXPECT_EQ(addInfo("LSAHealthInd").toString(), QStringLiteral("KEEP"));
    // The pair is the animal's key and the number of the EID, where 1 is the first one.
    EXPECT_EQ(checker.AnimalsToCheck(), (std::set<std::pair<std::int32_t, int>>{{kCow, 1}}));
    amend([](auto &) {}, &checker);
    EXPECT_EQ(checker.AnimalsToCheck().size(), 1u) << "an unchanged EID is not noted again";

    // Breeding values all empty but the last one: the row stays and holds it.
    amend([](auto &a) {
        for (int e = 26; e <= 36; ++e)
            a[e] = QString();
        a[37] = 9.0;
    }, nullptr);
    // One value, in the last element, is enough to keep the row. The emptied ones then read as 0.
    EXPECT_EQ(countOf("LSAddInfo"), 1);
    EXPECT_EQ(addInfo("LSAPV").toDouble(), 9);
    EXPECT_EQ(addInfo("LSABWEBV").toDouble(), 0);
    // All twelve empty: the row goes.
    amend([](auto &a) {
        // Element 37 is included this time, which leaves no value to keep the row for.
        for (int e = 26; e <= 37; ++e)
            a[e] = QString();
    }, nullptr);
    EXPECT_EQ(countOf("LSAddInfo"), 0);
    // An array of 25 leaves the breeding values alone.
    amend([](auto &a) { a.resize(25); }, nullptr);
    // The row was already gone, so this shows that the short array does not create a new one.
    EXPECT_EQ(countOf("LSAddInfo"), 0);
}

TEST_F(LivestockRecordsTest, FailedAmendmentChangesNothing)
{
    // An array may stop before the breeding values, as the one of 25 did, but once it reaches into
    // them it must go to 37. One of 36 raises the subscript error.
    const struct {
        const char *name;
        std::int32_t lsid;
        int upper;
        long number;
        const char *source;
    } cases[] = {
        {"no such animal", 77, 39, 60451, "<3> AmendLSRecord|Amend Livestock Record"},
        {"array ends before the last breeding value", kCow, 36, vb::err::SubscriptRange, "<3> AmendLSRecord|"},
    };
    for (const auto &c : cases) {
        herd::LSIDArray array = animalArray("B1", c.upper);
        // A new tag makes a partly written amendment visible on the cow's row.
        array[3] = QStringLiteral("CHANGED");
        try {
            herd::AmendLSRecord(array, c.lsid, nullptr, nullptr);
            ADD_FAILURE() << c.name;
        } catch (const vb::VbError &error) {
            EXPECT_EQ(error.number(), c.number) << c.name;
            // Compares the beginning alone, since the source may go on after this text.
            EXPECT_TRUE(error.source().startsWith(QString::fromLatin1(c.source))) << c.name;
        }
        // Looks at the cow in both cases, so the attempt on the missing animal 77 must not have
        // changed her either.
        EXPECT_EQ(stored(kCow, "LSEarTag").toString(), QStringLiteral("UK1")) << c.name;
    }
}

} // namespace
