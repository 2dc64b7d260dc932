// The keyed collection on its own: what an enumeration keeps alive while the collection under it
// is changed, cleared, assigned over, copied or moved away, and what a copy holds.
#include "veyanimals/KeyedCollection.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>

using namespace veyanimals;

namespace {

using Items = KeyedCollection<QString>;

// Items whose text is their key; every one made is watched, to see when it is let go.
struct Maker {
    std::map<QString, std::weak_ptr<QString>> made;

    void add(Items &items, const QString &key)
    {
        auto item = std::make_shared<QString>(key);
        made[key] = item;
        items.Add(std::move(item), key);
    }
    bool alive(const QString &key) const { return !made.at(key).expired(); }
};

std::vector<QString> textsOf(const Items &items)
{
    std::vector<QString> texts;
    for (const QString &text : items)
        texts.push_back(text);
    return texts;
}

// A removal outside any enumeration lets the item go at once: the enumerations ended left no
// count behind, on whichever collection they stood.
void expectRemovalsLetGo(Maker &maker, Items &items, Items &other, const char *name)
{
    for (const auto &[key, item] : maker.made) {
        if (items.Exists(key))
            items.Remove(key);
        if (other.Exists(key))
            other.Remove(key);
        EXPECT_TRUE(item.expired()) << name << ": " << key.toStdString();
    }
}

} // namespace

// Whatever happens to the collection while an enumeration stands on its item B, the enumeration
// goes on with what is there after its place, the item it stands on lives as long as the
// collection holds it or the enumeration stands on it, nothing removed stays held after it, and
// it leaves no count behind (on the collection, or on another that took what it held).
TEST(KeyedCollectionTest, AnEnumerationSurvivesEveryChangeUnderIt)
{
    const struct {
        const char *name;
        std::function<void(Items &items, Items &other, Maker &maker)> atB;
        std::vector<QString> visited, left, otherLeft;
        bool keepsB; // the enumeration's item still alive after the change
    } cases[] = {
        {"remove it", [](Items &items, Items &, Maker &) { items.Remove(QStringLiteral("b")); },
         {"A", "B", "C"}, {"A", "C"}, {"X", "Y"}, true},
        {"remove the next one", [](Items &items, Items &, Maker &) { items.Remove(QStringLiteral("C")); },
         {"A", "B"}, {"A", "B"}, {"X", "Y"}, true},
        {"clear", [](Items &items, Items &, Maker &) { items.Clear(); }, {"A", "B"}, {}, {"X", "Y"}, true},
        {"add one and remove it",
         [](Items &items, Items &, Maker &maker) {
             maker.add(items, QStringLiteral("D"));
             items.Remove(QStringLiteral("D"));
         },
         {"A", "B", "C"}, {"A", "B", "C"}, {"X", "Y"}, true},
        {"remove it in a nested enumeration",
         [](Items &items, Items &, Maker &) {
             for (const QString &text : items)
                 if (text == QLatin1String("B"))
                     items.Remove(text);
         },
         {"A", "B", "C"}, {"A", "C"}, {"X", "Y"}, true},
        {"assign another over it", [](Items &items, Items &other, Maker &) { items = other; },
         {"A", "B"}, {"X", "Y"}, {"X", "Y"}, false},
        {"move another over it", [](Items &items, Items &other, Maker &) { items = std::move(other); },
         {"A", "B"}, {"X", "Y"}, {}, false},
        {"move it into another", [](Items &items, Items &other, Maker &) { other = std::move(items); },
         {"A", "B"}, {}, {"A", "B", "C"}, true},
        {"move it into a new one",
         [](Items &items, Items &other, Maker &maker) {
             Items taken(std::move(items));
             taken.Remove(QStringLiteral("A"));
             EXPECT_FALSE(maker.alive(QStringLiteral("A"))); // the new one is not enumerated
             other = taken;
         },
         {"A", "B"}, {}, {"B", "C"}, true},
        {"copy it after a removal",
         [](Items &items, Items &other, Maker &) {
             items.Remove(QStringLiteral("A")); // held for the enumeration, not for the copy
             other = items;
         },
         {"A", "B", "C"}, {"B", "C"}, {"B", "C"}, true},
    };
    for (const auto &c : cases) {
        Maker maker;
        Items items, other;
        for (const char *key : {"A", "B", "C"})
            maker.add(items, QString::fromLatin1(key));
        for (const char *key : {"X", "Y"})
            maker.add(other, QString::fromLatin1(key));
        std::vector<QString> visited;
        for (const QString &text : items) {
            visited.push_back(text);
            if (text != QLatin1String("B"))
                continue;
            c.atB(items, other, maker);
            EXPECT_EQ(maker.alive(QStringLiteral("B")), c.keepsB) << c.name;
            if (c.keepsB)
                EXPECT_EQ(text, QStringLiteral("B")) << c.name;
        }
        EXPECT_EQ(visited, c.visited) << c.name;
        EXPECT_EQ(textsOf(items), c.left) << c.name;
        EXPECT_EQ(textsOf(other), c.otherLeft) << c.name;
        EXPECT_EQ(items.count(), static_cast<int>(c.left.size())) << c.name;
        for (const auto &[key, item] : maker.made) {
            const bool held = std::find(c.left.begin(), c.left.end(), key) != c.left.end() ||
                              std::find(c.otherLeft.begin(), c.otherLeft.end(), key) != c.otherLeft.end();
            EXPECT_EQ(!item.expired(), held) << c.name << ": " << key.toStdString();
            if (held)
                EXPECT_EQ(items.Exists(key) ? items.Item(key) : other.Item(key), key) << c.name;
        }
        expectRemovalsLetGo(maker, items, other, c.name);
    }
}

// An enumeration begun on an empty collection has nothing to count on until the first add: it
// counts on what that add made from the first time it looks, and one that never looks counts
// nothing (so removals after it let go at once).
TEST(KeyedCollectionTest, AnEnumerationOfAnEmptyCollectionCountsOnceItFindsItems)
{
    for (const bool looks : {true, false}) {
        Maker maker;
        Items items, other;
        {
            auto at = items.begin();
            maker.add(items, QStringLiteral("A"));
            if (looks) {
                ASSERT_NE(at, items.end());
                EXPECT_EQ(*at, QStringLiteral("A"));
                items.Remove(QStringLiteral("A"));
                EXPECT_TRUE(maker.alive(QStringLiteral("A"))); // the enumeration stands on it
                const auto copy = at; // a second count on the same collection
                ++at;
                EXPECT_EQ(at, items.end());
            }
        }
        EXPECT_EQ(maker.alive(QStringLiteral("A")), !looks) << looks;
        maker.add(items, QStringLiteral("B"));
        expectRemovalsLetGo(maker, items, other, looks ? "looks" : "never looks");
    }
}

// A copy of a collection large enough for a table, with removed entries, finds every key of
// its own and goes its own way after.
TEST(KeyedCollectionTest, ACopyOfALargeCollectionIsFoundByKeyAndSeparate)
{
    Maker maker;
    Items items;
    for (int i = 0; i < 40; ++i)
        maker.add(items, QStringLiteral("k%1").arg(i));
    for (int i = 0; i < 40; i += 3)
        items.Remove(QStringLiteral("K%1").arg(i));
    Items copy = items;
    copy.Remove(QStringLiteral("k1"));
    maker.add(copy, QStringLiteral("new"));
    for (int i = 0; i < 40; ++i) {
        const QString key = QStringLiteral("K%1").arg(i);
        EXPECT_EQ(items.Exists(key), i % 3 != 0) << i;
        EXPECT_EQ(copy.Exists(key), i % 3 != 0 && i != 1) << i;
    }
    EXPECT_FALSE(items.Exists(QStringLiteral("NEW")));
    EXPECT_EQ(copy.Item(QStringLiteral("NEW")), QStringLiteral("new"));
    EXPECT_EQ(copy.count(), items.count());
}
