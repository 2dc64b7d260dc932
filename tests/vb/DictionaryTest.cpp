/*
 * Checks the keyed collection from the outside: order of entries, identity of keys, errors, and
 * survival of the entries when the inner table grows or closes up its gaps. Each test builds its
 * own Dictionary and reads it back by iteration, by find and exists, and through keys and items,
 * since these views must agree after any removal. The larger test uses keys whose numbers follow a
 * pattern, so that the expected content can be computed.
 */
#include "vb/Dictionary.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <vector>

using namespace vb;

namespace {

using testsupport::errorNumberOf;

TEST(Dictionary, KeepsInsertionOrder)
{
    Dictionary<> d;
    // The count is taken before the key goes in, so the items are 1 to 4 by position.
    for (const char *name : {"LSIDNo", "LSIDType", "EarTag", "DOB"})
        d.add(QString::fromLatin1(name), d.count() + 1);
    d.remove(QStringLiteral("LSIDType"));
    d.add(QStringLiteral("Sex"), 9);
    QStringList order;
    for (const auto &entry : d)
        order << entry.key.toString() + QLatin1Char('=') + entry.item.toString();
    // The place of the removed key is not filled again: Sex goes to the end, and the others keep
    // their order.
    EXPECT_EQ(order, QStringList({"LSIDNo=1", "EarTag=3", "DOB=4", "Sex=9"}));
    EXPECT_EQ(d.keys().size(), 4);
    EXPECT_EQ(d.items().last().toLong(), 9);
    EXPECT_EQ(*d.find(QStringLiteral("DOB")), Variant(std::int32_t(4)));
}

TEST(Dictionary, DuplicateAndMissingKeys)
{
    Dictionary<> d;
    d.add(QStringLiteral("A"), 1);
    // Caught by hand because the description is checked as well as the number.
    try {
        d.add(QStringLiteral("A"), 2);
        ADD_FAILURE() << "duplicate accepted";
    } catch (const VbError &error) {
        EXPECT_EQ(error.number(), 457);
        EXPECT_EQ(error.description(), QStringLiteral("This key is already associated with an element of this collection"));
    }
    EXPECT_EQ(d.count(), 1);
    // remove raises for a missing key and find returns null; neither adds the key, unlike item
    // below.
    EXPECT_EQ(errorNumberOf([&] { d.remove(QStringLiteral("B")); }), err::ElementNotFound);
    EXPECT_EQ(d.find(QStringLiteral("B")), nullptr);
    EXPECT_EQ(d.count(), 1);
    EXPECT_TRUE(d.item(QStringLiteral("B")).isEmpty()); // reading a missing key adds it empty
    EXPECT_EQ(d.count(), 2);
    // setItem replaces the item of an existing key, where add would raise.
    d.setItem(QStringLiteral("A"), 5);
    EXPECT_EQ(d.item(QStringLiteral("A")).toLong(), 5);
    d.removeAll();
    EXPECT_EQ(d.count(), 0);
}

TEST(Dictionary, KeyIdentity)
{
    Dictionary<> d;
    d.add(std::int32_t(1001), QStringLiteral("long"));
    // Number keys are matched by value, whatever numeric type holds them.
    EXPECT_TRUE(d.exists(std::int16_t(1001)));
    EXPECT_TRUE(d.exists(1001.0));
    EXPECT_FALSE(d.exists(QStringLiteral("1001"))); // a number key is not its text
    d.add(QStringLiteral("1001"), QStringLiteral("text"));
    EXPECT_FALSE(d.exists(QStringLiteral("ab")));
    d.add(QStringLiteral("ab"), 1);
    EXPECT_FALSE(d.exists(QStringLiteral("AB"))); // binary mode is case-sensitive
    // The compare mode is fixed once there are keys, as keys already stored were told apart under
    // the old one.
    EXPECT_EQ(errorNumberOf([&] { d.setCompareMode(CompareMode::Text); }), err::InvalidCall);

    Dictionary<QStringList> text(CompareMode::Text);
    text.add(QStringLiteral("Friesian"), {"FR"});
    EXPECT_TRUE(text.exists(QStringLiteral("FRIESIAN")));
    EXPECT_EQ(errorNumberOf([&] { text.add(QStringLiteral("friesian"), {}); }), err::DuplicateKey);
    EXPECT_EQ(text.keys().first().toString(), QStringLiteral("Friesian")); // the key as first added
}

TEST(Dictionary, ManyKeysStayFoundThroughGrowthRemovalsAndCopies)
{
    Dictionary<int> d(CompareMode::Text);
    for (int i = 0; i < 1000; ++i)
        d.add(QStringLiteral("Key%1").arg(i), i);
    const Dictionary<int> before = d;
    // Removes 0, 3, ... 999, which is 334 keys, and leaves 666. The other casing exercises text
    // mode on removal too.
    for (int i = 0; i < 1000; i += 3)
        d.remove(QStringLiteral("KEY%1").arg(i));
    d.reserve(4000); // the table laid out again, past the gaps
    // A reserve below the present count must not drop entries.
    d.reserve(10);
    std::vector<int> order;
    for (const auto &entry : d)
        order.push_back(entry.item);
    ASSERT_EQ(order.size(), 666u);
    // One number in three is missing, so each pair of positions skips one more: k = 2 gives 2 + 1
    // + 1 = 4.
    for (std::size_t k = 0; k < order.size(); ++k)
        EXPECT_EQ(order[k], static_cast<int>(k + k / 2 + 1)) << k; // 1, 2, 4, 5, 7, ...
    for (int i = 0; i < 1000; ++i) {
        const int *found = d.find(QStringLiteral("key%1").arg(i));
        EXPECT_EQ(found != nullptr, i % 3 != 0) << i;
        if (found)
            EXPECT_EQ(*found, i);
        EXPECT_TRUE(before.exists(QStringLiteral("Key%1").arg(i))) << i; // the copy is its own
    }
    for (int i = 1; i < 1000; i += 3) // past half of all removed: the gaps close up
        d.remove(QStringLiteral("Key%1").arg(i));
    EXPECT_EQ(d.count(), 333);
    int expected = 2;
    for (const auto &entry : d) {
        EXPECT_EQ(entry.item, expected);
        EXPECT_EQ(entry.key.toString(), QStringLiteral("Key%1").arg(expected));
        expected += 3;
    }
    // Starting at 2 and adding 3 for each of 333 entries ends at 1001, so the loop cannot have
    // stopped early.
    EXPECT_EQ(expected, 1001);
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(d.exists(QStringLiteral("key%1").arg(i)), i % 3 == 2) << i;
    d.add(QStringLiteral("Key0"), -1); // a removed key can come back, at the end
    EXPECT_EQ(d.items().last(), -1);
    EXPECT_EQ(d.keys().size(), 334);
    EXPECT_EQ(errorNumberOf([&] { d.add(QStringLiteral("KEY2"), 0); }), err::DuplicateKey);
    d.removeAll();
    EXPECT_FALSE(d.exists(QStringLiteral("Key1")));
    d.add(QStringLiteral("Key1"), 1);
    EXPECT_EQ(d.count(), 1);
}

TEST(Dictionary, ItemsKeepTheirValuesWhenTheGapsCloseUp)
{
    // The items are vectors because moving one onto itself may empty it, a loss that an int item
    // would not show.
    Dictionary<std::vector<int>> d;
    d.add(QStringLiteral("a"), {1, 2});
    for (const char *key : {"b", "c", "d"})
        d.add(QString::fromLatin1(key), {3});
    for (const char *key : {"b", "c", "d"}) // the last removal closes the gaps: "a" stays in place
        d.remove(QString::fromLatin1(key));
    ASSERT_EQ(d.count(), 1);
    EXPECT_EQ(*d.find(QStringLiteral("a")), (std::vector<int>{1, 2}));
}

} // namespace
