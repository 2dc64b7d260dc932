// The herd object model: keys, enumeration while the collection changes, temporary identifiers.
#include "dao/Database.h"
#include "support/TestSupport.h"
#include "vb/DateFunctions.h"
#include "veyanimals/HerdObjects.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace veyanimals;

namespace {

// Collects the ear tags in enumeration order, so one comparison checks both which animals are left
// and how they are ordered.
std::vector<QString> earTagsOf(const CAnimals &animals)
{
    std::vector<QString> tags;
    for (const CLivestock &animal : animals)
        tags.push_back(animal.EarTag());
    return tags;
}

} // namespace

TEST(HerdObjectsTest, EqualEarTagsGiveEqualKeys)
{
    const cImport_Functions functions;
    // Letter case and spaces do not count towards the key, as the second row shows; a differing
    // last digit does.
    const struct {
        const char *a, *b;
        bool same;
    } cases[] = {{"UK123456 700001", "UK123456 700001", true},
                 {"uk123456 700001", "UK123456700001", true},
                 {"UK123456 700001", "UK123456 700002", false},
                 {"", "", true}};
    for (const auto &c : cases)
        EXPECT_EQ(functions.CreateExistingAnimalKey(QString::fromLatin1(c.a)) ==
                      functions.CreateExistingAnimalKey(QString::fromLatin1(c.b)),
                  c.same)
            << c.a << " / " << c.b;
}

TEST(HerdObjectsTest, OneItemOnOneDateIsOneEvent)
{
    CLivestock cow;
    const vb::Date day = vb::DateSerial(2024, 3, 1); // day number 45352
    // The reference is used again after further calls of Create, so the usages must keep their
    // addresses while the collection grows.
    CUsage &first = cow.Usages.Create(day, 12, QStringLiteral("Z"));
    // The key is the day number, a bar and the item number filled with zeros to ten places.
    EXPECT_EQ(first.UsageKey(), QStringLiteral("45352|0000000012"));
    EXPECT_TRUE(cow.Usages.Usages.Exists(QStringLiteral("45352|0000000012")));
    // A second event of the item that day is the same event; another item or day is not.
    EXPECT_EQ(testsupport::errorNumberOf([&] { cow.Usages.Create(day, 12); }), vb::err::DuplicateKey);
    cow.Usages.Create(day, 13);
    cow.Usages.Create(vb::DateSerial(2024, 3, 2), 12);
    EXPECT_EQ(cow.Usages.Usages.count(), 3);
    // The object the collection holds is the one changed through Item.
    cow.Usages.Usages.Item(first.UsageKey()).UpdateFlag = 1;
    EXPECT_EQ(first.UpdateFlag, 1);

    CMovement &birth = cow.Movements.Create(day, QStringLiteral("B"), QString());
    // A movement key has no bar: the type letter follows the day number directly, and a milk
    // recording is filed under the day number alone.
    EXPECT_EQ(birth.MovementKey(), QStringLiteral("45352B"));
    EXPECT_EQ(cow.MilkRecordings.Create(day).RecordingDate, day);
    EXPECT_TRUE(cow.MilkRecordings.Recordings.Exists(QStringLiteral("45352")));
}

TEST(HerdObjectsTest, EventKeysFillTheItemNumberToTenPlaces)
{
    // The sign takes one of the ten places, so -5 is a minus and nine digits. The largest 32-bit
    // number has ten digits and needs no filling.
    const struct {
        std::int32_t item;
        const char *key;
    } cases[] = {{0, "45352|0000000000"},
                 {7, "45352|0000000007"},
                 {2147483647, "45352|2147483647"},
                 {-5, "45352|-000000005"}};
    for (const auto &c : cases) {
        CUsage usage;
        usage.UseDate = vb::DateSerial(2024, 3, 1);
        usage.UseDSID = c.item;
        EXPECT_EQ(usage.UsageKey(), QString::fromLatin1(c.key)) << c.item;
    }
}

TEST(HerdObjectsTest, DayNumberKeysAreTheWholeDaysAsText)
{
    // Days are rounded down, not towards zero: 0.5 gives "0", but -0.25 gives "-1". A plain cast
    // to an integer would give 0 for both.
    for (const double serial : {45352.0, 45352.75, 0.0, 0.5, -0.25, -1.0, -693593.0, 2958465.99})
        EXPECT_EQ(DayNumberKey(vb::Date{serial}), QString::number(static_cast<qint64>(std::floor(serial)))) << serial;
}

TEST(HerdObjectsTest, RemovingWhileEnumeratingGoesOnWithTheRest)
{
    const struct {
        const char *name;
        // Called for the current animal after its ear tag has been noted, so an animal that
        // removes itself still counts as visited.
        std::function<void(CAnimals &, const CLivestock &)> body;
        std::vector<QString> visited, left;
    } cases[] = {
        {"remove the current one",
         [](CAnimals &a, const CLivestock &x) { a.Remove(x.Identifier); },
         {"A", "B", "C", "D"}, {}},
        {"remove the next one",
         [](CAnimals &a, const CLivestock &x) {
             // C goes before the enumeration reaches it and must not be visited, while D after it
             // must not be skipped.
             if (x.Identifier == QLatin1String("B"))
                 a.Remove(QStringLiteral("C"));
         },
         {"A", "B", "D"}, {"A", "B", "D"}},
        {"remove every second one",
         [](CAnimals &a, const CLivestock &x) {
             if (x.Identifier == QLatin1String("A") || x.Identifier == QLatin1String("C"))
                 a.Remove(x.Identifier);
         },
         {"A", "B", "C", "D"}, {"B", "D"}},
        {"add while enumerating",
         [](CAnimals &a, const CLivestock &x) {
             // Only D adds E, so one animal is added. It joins behind the last one while that is
             // still current, and the enumeration has to reach it too.
             if (x.Identifier == QLatin1String("D"))
                 a.Create(QStringLiteral("E"), QString(), QStringLiteral("E"));
         },
         {"A", "B", "C", "D", "E"}, {"A", "B", "C", "D", "E"}},
    };
    for (const auto &c : cases) {
        CAnimals animals;
        for (const char *tag : {"A", "B", "C", "D"})
            animals.Create(QString::fromLatin1(tag), QString(), QString::fromLatin1(tag));
        std::vector<QString> visited;
        for (const CLivestock &animal : animals) {
            visited.push_back(animal.EarTag());
            c.body(animals, animal);
        }
        EXPECT_EQ(visited, c.visited) << c.name;
        EXPECT_EQ(earTagsOf(animals), c.left) << c.name;
        // The count must leave out removed animals even if their slots are still there.
        EXPECT_EQ(animals.count(), static_cast<int>(c.left.size())) << c.name;
    }
}

// Removed slots are dropped in batches: whatever the order of removing, the rest keep their
// order and are found by key, a removed key can be added again, and a removed item is let go at
// once (at the end of an enumeration that removed it).
TEST(HerdObjectsTest, RemovingKeepsTheRestInOrderAndLetsTheItemGo)
{
    // The orders cover a single removal, every other item, removal from the back, a mixture that
    // takes both ends, and removal of all ten.
    const std::vector<std::vector<int>> removals{{1}, {1, 3, 5, 7, 9}, {9, 8, 7, 6, 5, 4}, {0, 2, 4, 6, 8, 9, 1},
                                                 {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}};
    for (const auto &removed : removals) {
        CAnimals animals;
        std::vector<QString> left;
        for (int i = 0; i < 10; ++i) {
            const QString key = QStringLiteral("k%1").arg(i);
            animals.Create(key, QString(), key);
            left.push_back(key);
        }
        for (const int i : removed) {
            // Filed as "k", removed as "K": removal has to ignore letter case as the look-ups do.
            const QString key = QStringLiteral("K%1").arg(i);
            // A weak pointer watches the animal without keeping it alive, so it expires as soon as
            // the collection lets go.
            const std::weak_ptr<CLivestock> held = animals.ItemObject(key);
            animals.Remove(key);
            std::erase(left, QStringLiteral("k%1").arg(i));
            EXPECT_TRUE(held.expired()) << key.toStdString();
            EXPECT_FALSE(animals.Exists(key));
        }
        EXPECT_EQ(earTagsOf(animals), left);
        EXPECT_EQ(animals.count(), static_cast<int>(left.size()));
        for (const QString &key : left)
            EXPECT_EQ(animals.Item(key).EarTag(), key);
        // The key that was removed first is filed again and must appear at the end, not in its
        // former place; with the single removal of k1, the order becomes k0, k2 up to k9, then k1.
        const QString again = QStringLiteral("k%1").arg(removed.front());
        animals.Create(again, QString(), again);
        left.push_back(again);
        EXPECT_EQ(earTagsOf(animals), left);
        EXPECT_EQ(animals.Item(again.toUpper()).EarTag(), again);
    }

    CAnimals animals;
    for (const char *tag : {"A", "B", "C"})
        animals.Create(QString::fromLatin1(tag), QString(), QString::fromLatin1(tag));
    const std::weak_ptr<CLivestock> held = animals.ItemObject(QStringLiteral("B"));
    // In contrast to the removals above, this one happens during an enumeration, so the animal
    // must live on until the loop is over and be released right after it.
    for (const CLivestock &animal : animals) {
        if (animal.EarTag() == QLatin1String("B")) {
            animals.Remove(QStringLiteral("B"));
            EXPECT_EQ(animal.EarTag(), QStringLiteral("B")); // still there for the enumeration
        }
    }
    EXPECT_TRUE(held.expired());
    animals.Clear();
    EXPECT_EQ(animals.count(), 0);
    EXPECT_TRUE(earTagsOf(animals).empty());
}

TEST(HerdObjectsTest, TryAddRefusesATakenKeyAndKeepsWhatIsHeld)
{
    CAnimals animals;
    animals.reserve(4);
    for (const char *tag : {"a", "b", "c"})
        animals.Create(QString::fromLatin1(tag), QString(), QString::fromLatin1(tag));
    animals.Remove(QStringLiteral("A"));
    animals.reserve(8); // after a removal: order and look-ups as they were
    auto other = std::make_shared<CLivestock>();
    other->setEarTag(QStringLiteral("other"));
    // "B" meets the held "b", so nothing is filed and a null pointer comes back; the animal held
    // and the count of 2 stay as they were.
    EXPECT_EQ(animals.TryAdd(other, QStringLiteral("B")), nullptr);
    EXPECT_EQ(animals.Item(QStringLiteral("b")).EarTag(), QStringLiteral("b"));
    EXPECT_EQ(animals.count(), 2);
    // "a" is free again after the removal. The pointer returned is the very object handed in, not
    // a copy.
    EXPECT_EQ(animals.TryAdd(other, QStringLiteral("a")), other.get());
    EXPECT_EQ(earTagsOf(animals), (std::vector<QString>{"b", "c", "other"}));
    // The keys tell the new entry apart from its ear tag: it is filed as "a" but carries "other".
    EXPECT_EQ(animals.Keys(), (std::vector<QString>{"b", "c", "a"}));
}

TEST(HerdObjectsTest, TemporaryIdentifiersAreNewOnEachCallAndRestart)
{
    CAnimals animals;
    // The temporary identifier is the animal's ear tag here, while its key is K1, so the search
    // for a free number must look at identities and not at keys.
    animals.Create(QStringLiteral("INVALID2"), QString(), QStringLiteral("K1"));
    const QString first = animals.GetNextInvalidNumber(false);
    const QString second = animals.GetNextInvalidNumber(false);
    EXPECT_EQ(first, QStringLiteral("INVALID1"));
    EXPECT_EQ(second, QStringLiteral("INVALID3")) << "an identifier an animal already carries is passed over";
    animals.ResetInvalidNumber();
    // INVALID1 was handed out but no animal took it, so after the reset it is offered again.
    EXPECT_EQ(animals.GetNextInvalidNumber(false), first);
}

TEST(HerdObjectsTest, AnimalsAreFoundByTheirIdentities)
{
    CAnimals animals;
    animals.Create(QStringLiteral("UK1"), QStringLiteral("826000000000001"), QStringLiteral("K1"), 11);
    animals.Create(QStringLiteral("UK2"), QString(), QStringLiteral("K2"), std::nullopt, QString(), false,
                   QStringLiteral("982000000000002"));
    // Blanks around the ear tag and its letter case are ignored. The answer is the key the animal
    // is filed under, not the ear tag.
    EXPECT_EQ(animals.GetMainID(QStringLiteral(" uk1 "), QString()), QStringLiteral("K1"));
    EXPECT_EQ(animals.GetMainID(QString(), QStringLiteral("826000000000001")), QStringLiteral("K1"));
    // The fifth argument is the second EID, the one identity besides the ear tag that the second
    // animal was given.
    EXPECT_EQ(animals.GetMainID(QString(), QString(), {}, {}, QStringLiteral("982000000000002")), QStringLiteral("K2"));
    EXPECT_EQ(animals.GetMainID(QStringLiteral("UK9"), QString()), QString());
    EXPECT_EQ(animals.GetMainID(QString(), QString()), QString()) << "blank identities match nothing";
    EXPECT_EQ(animals.Item(QStringLiteral("k1")).LSIDNo, 11) << "keys compare without letter case";
    // Item raises an error for a key that is not there, whereas GetMainID answers an unknown
    // identity with an empty text.
    EXPECT_EQ(testsupport::errorNumberOf([&] { animals.Item(QStringLiteral("K3")); }), vb::err::InvalidCall);
}

namespace {

// The look-up as a plain scan: every animal in order, ear tags first, then EIDs, then second EIDs.
QString scannedMainID(const CAnimals &animals, const QString &earTag, const QString &eid, const QString &eid2)
{
    const auto same = [](const QString &stored, const QString &wanted) {
        // A blank wanted text matches nothing, not even an animal whose own field is blank.
        return !wanted.trimmed().isEmpty() && stored.trimmed().compare(wanted.trimmed(), Qt::CaseInsensitive) == 0;
    };
    // The field is the outer loop, so a match by ear tag on a later animal beats a match by EID on
    // an earlier one.
    for (const auto &[field, wanted] : {std::pair{&CLivestock::EarTag, earTag}, std::pair{&CLivestock::EID, eid},
                                        std::pair{&CLivestock::EID2, eid2}})
        for (auto it = animals.begin(); it != animals.end(); ++it)
            if (same(((*it).*field)(), wanted))
                return it.key();
    return QString();
}

} // namespace

// The identity index answers as the scan does while animals are added, removed, cleared and have
// their identities changed in every way a text changes (each look-up is checked against the scan).
TEST(HerdObjectsTest, IdentityLookUpsAgreeWithAScanThroughEveryChange)
{
    // Blanks, letter case and characters whose case-blind forms meet (Kelvin sign and k, long s
    // and s, final and plain sigma), and one pair outside the basic plane.
    const QStringList texts{QStringLiteral("UK1"), QStringLiteral(" uk1 "), QStringLiteral("uk1\t"),
                            QStringLiteral("UK2"), QStringLiteral("\u212A9"), QStringLiteral("k9"),
                            QStringLiteral("\u017F7"), QStringLiteral("S7"), QStringLiteral("\u03C2x"),
                            QStringLiteral("\u03A3X"), QStringLiteral("\U00010400a"), QStringLiteral("\U00010428A"),
                            QStringLiteral("Stra\u00DFe"), QStringLiteral("STRASSE"), QStringLiteral(" "),
                            QString()};
    // The fixed seed gives the same sequence on each run, so the step number in a failure message
    // can be reached again.
    std::uint32_t seed = 7;
    const auto next = [&seed](std::uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after very few steps, the lowest simply
        // alternating, so they are shifted out before the remainder is taken.
        return (seed >> 8) % below;
    };
    const auto text = [&] { return texts.at(static_cast<qsizetype>(next(static_cast<std::uint32_t>(texts.size())))); };
    CAnimals animals;
    int made = 0;
    for (int step = 0; step < 3000; ++step) {
        const std::vector<QString> keys = animals.Keys();
        // Picks from the keys read at the start of the step, so it must run before the step
        // removes anything.
        const auto some = [&]() -> CLivestock & { return animals.Item(keys.at(next(static_cast<std::uint32_t>(keys.size())))); };
        // With no animals left the step must be an addition: some() would otherwise ask for a
        // number below 0 and divide by zero.
        switch (keys.empty() ? 0 : next(12)) {
        case 0:
        case 1:
        case 2:
            // The running number makes each key new, so Create cannot fail on a taken key even
            // though the identities repeat often.
            animals.Create(text(), text(), QStringLiteral("A%1").arg(++made), std::nullopt, {}, false, text());
            break;
        case 3:
            some().setEarTag(text());
            break;
        case 4:
            some().setEID(QString());
            break;
        case 5: {
            CLivestock &animal = some();
            // Lengthens the present identity, which can also turn a blank one into "1".
            animal.setEID2(animal.EID2() + QStringLiteral("1"));
            break;
        }
        case 6: {
            CLivestock &animal = some();
            // Turns "UK1" into "UK2", an identity other animals may already carry, so several
            // animals then compete for one look-up.
            animal.setEarTag(QString(animal.EarTag()).replace(QLatin1Char('1'), QLatin1Char('2')));
            break;
        }
        case 7: {
            CLivestock &animal = some();
            // Drops the last character. The minimum keeps the length to drop at 0 for an empty
            // text, as chopped() must not be asked for more than there is.
            animal.setEarTag(animal.EarTag().chopped(std::min<qsizetype>(1, animal.EarTag().size())));
            break;
        }
        case 8:
            animals.Remove(keys.at(next(static_cast<std::uint32_t>(keys.size()))));
            break;
        case 9:
            // Clearing is kept rare, about one step in 480 or some six times in the whole run, so
            // that the collection has time to grow in between.
            if (next(40) == 0)
                animals.Clear();
            break;
        case 10: {
            CLivestock &animal = some();
            // Changes all identities in one assignment instead of through the setters. The animal
            // written over stays filed under its own key.
            animal = *animals.Item(keys.front()).Clone(); // a whole animal written over another
            break;
        }
        default: {
            CLivestock &animal = some();
            animal.setEID(animal.EID() + text());
            break;
        }
        }
        const QString a = text(), b = text(), c = text();
        // The scan runs afresh on the current animals, so an index entry left over from an earlier
        // step shows at the step that first asks for it.
        ASSERT_EQ(animals.GetMainID(a, b, {}, {}, c), scannedMainID(animals, a, b, c))
            << "step " << step << ": " << qPrintable(a) << " / " << qPrintable(b) << " / " << qPrintable(c);
    }
}

// A setter tells every collection that has filed the animal, a copy of the collection included,
// and the next look-up finds the animal by its new identity and no longer by its old one; an
// animal that outlives its collections may still be changed.
TEST(HerdObjectsTest, AnIdentitySetIsFoundAtOnceByEveryCollectionHoldingTheAnimal)
{
    std::shared_ptr<CLivestock> kept;
    {
        CAnimals animals;
        CLivestock &cow = animals.Create(QStringLiteral("UK1"), QStringLiteral("EID1"), QStringLiteral("K1"));
        animals.Create(QStringLiteral("UK2"), QString(), QStringLiteral("K2"));
        // Both collections answer a look-up before the changes, so the old identities have been
        // filed and have to be given up again.
        ASSERT_EQ(animals.GetMainID(QStringLiteral("UK1"), QString()), QStringLiteral("K1"));
        // The copy holds the same animals, not clones, which is why a change made through cow must
        // show in both.
        CAnimals copy = animals;
        ASSERT_EQ(copy.GetMainID(QStringLiteral("UK1"), QString()), QStringLiteral("K1"));

        cow.setEarTag(QStringLiteral("UK9"));
        cow.setEID(QStringLiteral("EID9"));
        cow.setEID2(QStringLiteral("SECOND9"));
        for (const CAnimals *holder : {&animals, &copy}) {
            EXPECT_EQ(holder->GetMainID(QStringLiteral("uk9"), QString()), QStringLiteral("K1"));
            EXPECT_EQ(holder->GetMainID(QStringLiteral("UK1"), QString()), QString());
            EXPECT_EQ(holder->GetMainID(QString(), QStringLiteral("EID9")), QStringLiteral("K1"));
            EXPECT_EQ(holder->GetMainID(QString(), QStringLiteral("EID1")), QString());
            EXPECT_EQ(holder->GetMainID(QString(), QString(), {}, {}, QStringLiteral("SECOND9")), QStringLiteral("K1"));
        }
        // Keeps the animal alive past the block, at whose end both collections are destroyed.
        kept = animals.ItemObject(QStringLiteral("K1"));
    }
    // No collection is left to be told, so the setter must not reach for one that has gone.
    kept->setEarTag(QStringLiteral("UK10"));
    EXPECT_EQ(kept->EarTag(), QStringLiteral("UK10"));
}

TEST(HerdObjectsTest, StockItemsMatchAnIdOnlyWhenAllowed)
{
    CDeadstockMain main;
    main.DeadstockList.Create(QStringLiteral("B"), 1, QStringLiteral("ZZ"), QStringLiteral("CALVED"));
    // The item is filed as "B" with the id 1, so without the permission the text "1" is just an
    // unknown key.
    EXPECT_FALSE(main.DeadstockList.Exists(QStringLiteral("1")));
    main.DeadstockList.AllowMatchOnDSID = true;
    EXPECT_TRUE(main.DeadstockList.Exists(QStringLiteral("1")));
    EXPECT_EQ(main.DeadstockList.Item(QStringLiteral("1")).DSDesc, QStringLiteral("CALVED"));
    // Matching by id still needs an item with that id.
    EXPECT_FALSE(main.DeadstockList.Exists(QStringLiteral("0")));
}


TEST(HerdObjectsTest, ExistingStockItemsAreFiledByLetterAndName)
{
    vey::ScopedProgramObjects objects;
    // Destroyed before objects, as it is declared later. The database would then still be open in
    // a directory being removed, hence the close() at the end.
    testsupport::ScratchDir dir;
    vey::Declarations &g = *vey::program().g;
    g.DBDll = dao::Database::open(testsupport::copyDataTemplate(dir));
    // One item belongs to another family by its last column; the other repeats, in lower case, a
    // name the template already holds under id 1.
    g.DBDll->execute(QStringLiteral("INSERT INTO Deadstock (DSIDNo, DSIDType, DSDesc, DSFixed, DSLTypeUse) "
                                    "VALUES (200, 'ZM', 'Sheep Dip', '', 'S'), (201, 'ZM', 'calved', '', '')"));
    CDeadstockMain main;
    main.LoadExistingDeadstock(QStringLiteral("B1"));
    // An item is found by its letter as well as by its name: "B" and "CALVED" lead to the same id.
    EXPECT_EQ(main.DeadstockList.Item(QStringLiteral("B")).DSIDNo, 1);
    EXPECT_EQ(main.DeadstockList.Item(QStringLiteral("CALVED")).DSIDNo, 1) << "the first item under a name wins";
    EXPECT_EQ(main.DeadstockList.Item(QStringLiteral("WEIGHED")).DSFixed, QStringLiteral("V"));
    EXPECT_FALSE(main.DeadstockList.Exists(QStringLiteral("SHEEP DIP"))) << "an item of another family";
    g.DBDll->close();
}

TEST(HerdObjectsTest, SiresAreFoundByTheirFirstMatchingIdentity)
{
    CSiresMain main;
    main.Sires.Create(QStringLiteral("UK9"), QString(), QStringLiteral("P1"), QStringLiteral("BULL A"), QStringLiteral("BULL A"),
                      QStringLiteral("DI"), QString(), vb::Date(), 90, QStringLiteral("HO"), 1, 300);
    // This sire has no ear tag and the first has no AI code, so a blank that matched a blank would
    // make the empty row below find one of them.
    main.Sires.Create(QString(), QStringLiteral("AI7"), QString(), QStringLiteral("BULL B"), QStringLiteral("BULL B"),
                      QStringLiteral("DA"), QStringLiteral("H7"), vb::Date(), 0, QStringLiteral("HO"), 1, 301);
    // Each row fills in one kind of identity, or none, or two that no sire has. The names are
    // compared without letter case, as "Bull B" finds "BULL B".
    const struct {
        const char *earTag, *ai, *hbn, *name;
        bool found;
        std::int32_t dsid;
    } cases[] = {{"uk9", "", "", "", true, 300},   {"", "AI7", "", "", true, 301}, {"", "", "P1", "", true, 300},
                 {"", "", "", "Bull B", true, 301}, {"", "", "", "", false, 0},    {"UK8", "AI8", "", "", false, 0}};
    for (const auto &c : cases) {
        // Exists reports the position through index, which is used only when a sire was found; -1
        // is no position.
        std::int32_t index = -1, second = -1;
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(main.Sires.Exists(QString::fromLatin1(c.earTag), QString::fromLatin1(c.ai), QString::fromLatin1(c.hbn),
                                    name, name, {}, QString(), 0, index, second),
                  c.found)
            << c.earTag << c.ai << c.hbn << c.name;
        if (c.found) {
            EXPECT_EQ(main.Sires.Item(index).DSIDNo, c.dsid);
        }
    }
}

TEST(HerdObjectsTest, AddFilesACopyAndATakenKeyKeepsTheAnimalHeld)
{
    CAnimals herd, animals;
    CLivestock &original = herd.Create(QStringLiteral("UK1"), {}, QStringLiteral("E|UK1"), 5);
    original.Sire().setEarTag(QStringLiteral("BULL"));
    // Add files a copy of the animal, parents included: the changes below to the name and the
    // sire's ear tag must not reach the original.
    CLivestock &copy = animals.Add(original, QStringLiteral("E|UK1"));
    copy.PedName = QStringLiteral("Daisy");
    copy.Sire().setEarTag(QStringLiteral("OTHER"));
    EXPECT_EQ(original.PedName, QString());
    EXPECT_EQ(original.Sire().EarTag(), QStringLiteral("BULL"));

    CLivestock second;
    second.LSIDNo = 6;
    // The key is taken, letter case aside, so the animal already held comes back and second is not
    // filed. Callers must not expect the returned animal to be the one they passed.
    EXPECT_EQ(&animals.Add(second, QStringLiteral("e|uk1")), &copy);
    // Handing over a clone follows the same rule, so the number stays 5 and does not become 6.
    EXPECT_EQ(&animals.Add(second.Clone(), QStringLiteral("E|UK1")), &copy);
    EXPECT_EQ(animals.count(), 1);
    EXPECT_EQ(animals.Item(QStringLiteral("E|UK1")).LSIDNo, 5);
}

TEST(HerdObjectsTest, StockListKeysIgnoreLetterCase)
{
    CDeadstockList items;
    // The key contains a slash and mixed case; a look-up folds the whole of it.
    items.Create(QStringLiteral("Bolt/T1"), 7, QStringLiteral("ZZ"), QStringLiteral("Bolt"));
    EXPECT_TRUE(items.Exists(QStringLiteral("BOLT/T1")));
    EXPECT_EQ(items.Item(QStringLiteral("bolt/t1")).DSIDNo, 7);
}


// Small collections are looked up by a scan, larger ones through a table: on both sides of the
// change, and across it, keys are found whatever their letter case (as upper-casing finds them),
// a missing key is not, removals during an enumeration keep the order, and a removed key can be
// filed again.
TEST(HerdObjectsTest, LookUpsAgreeOnEverySizeOfCollection)
{
    for (const int size : {1, 8, 9, 40}) {
        CAnimals animals;
        std::vector<QString> left;
        for (int i = 0; i < size; ++i) {
            // The é makes the look-ups fold a letter outside ASCII. The same text serves as
            // identifier and key, which is what lets the loop below remove animals by their
            // Identifier.
            const QString key = QStringLiteral("Kéy%1").arg(i);
            animals.Create(key, QString(), key);
            left.push_back(key);
        }
        for (int i = 0; i < size; ++i) {
            const QString upper = QStringLiteral("KÉY%1").arg(i);
            ASSERT_TRUE(animals.Exists(upper)) << size << ' ' << i;
            EXPECT_EQ(animals.Item(upper).EarTag(), left[static_cast<std::size_t>(i)]);
        }
        // A plain E is a different letter from É, so folding case must not drop the accent.
        EXPECT_FALSE(animals.Exists(QStringLiteral("KEY0")));
        // Find answers a missing key with a null pointer, where Item would raise an error. The
        // number asked for is one past the last filed.
        EXPECT_EQ(animals.Find(QStringLiteral("kéy%1").arg(size)), nullptr);

        // Counts the animals visited, the removed ones included, so positions 0, 3, 6 and so on
        // go. Of 9 animals 6 are left, and of a single one none.
        int position = 0;
        for (const CLivestock &animal : animals)
            if (position++ % 3 == 0)
                animals.Remove(animal.Identifier.toLower());
        std::vector<QString> kept;
        for (std::size_t i = 0; i < left.size(); ++i)
            if (i % 3 != 0)
                kept.push_back(left[i]);
        EXPECT_EQ(earTagsOf(animals), kept) << size;
        EXPECT_EQ(animals.count(), static_cast<int>(kept.size()));
        for (const QString &key : kept)
            EXPECT_EQ(animals.Item(key.toUpper()).EarTag(), key);
        // The first key was removed at position 0, so it is free for any size; the new ear tag
        // proves that the look-up finds the new animal and not the old one.
        animals.Create(QStringLiteral("again"), QString(), left.front());
        EXPECT_EQ(animals.Item(left.front().toUpper()).EarTag(), QStringLiteral("again")) << size;
    }
}

// Parents are made on first use; until then none is held, and a clone holds copies of the made
// ones only.
TEST(HerdObjectsTest, ParentsAreHeldOnceMade)
{
    CLivestock calf;
    // madeParents reports the parents without making them, unlike the accessors, which create a
    // parent when first asked for it.
    EXPECT_EQ(calf.madeParents(), (std::array<CLivestock *, 3>{nullptr, nullptr, nullptr}));
    calf.GeneticDam().setEarTag(QStringLiteral("DAM"));
    const auto made = calf.madeParents();
    EXPECT_EQ(made[0], nullptr);
    EXPECT_EQ(made[1], &calf.GeneticDam());
    EXPECT_EQ(made[2], nullptr);
    const auto copy = calf.Clone();
    EXPECT_EQ(copy->madeParents()[0], nullptr);
    ASSERT_NE(copy->madeParents()[1], nullptr);
    // The clone has a dam of its own, so changing one does not change the other.
    EXPECT_NE(copy->madeParents()[1], made[1]);
    EXPECT_EQ(copy->GeneticDam().EarTag(), QStringLiteral("DAM"));
    // Has to follow the check for null above, because asking the clone for its sire creates one,
    // here with no ear tag.
    EXPECT_EQ(copy->Sire().EarTag(), QString());
}

// Keys are held in place when short and plain, as texts otherwise; either way a look-up folds
// letter case as an upper-cased copy of both keys would, and the key comes back as given.
TEST(HerdObjectsTest, KeysOfEveryFormAreFoundCaseBlindAndComeBackAsGiven)
{
    // The pairs sit on both sides of the change from 22 to 23 characters and include letters whose
    // upper case is another letter or is longer: ß becomes SS, so keys of different lengths can be
    // equal.
    const struct {
        QString filed, sought;
        bool found;
    } cases[] = {
        {QStringLiteral("45123|0000000123"), QStringLiteral("45123|0000000123"), true},
        {QStringLiteral("uk123456abcdefghijklmn"), QStringLiteral("UK123456ABCDEFGHIJKLMN"), true}, // 22: in place
        {QStringLiteral("uk123456abcdefghijklmno"), QStringLiteral("UK123456ABCDEFGHIJKLMNO"), true}, // 23: a text
        {QStringLiteral("uk123456abcdefghijklmn"), QStringLiteral("UK123456ABCDEFGHIJKLMNO"), false},
        {QStringLiteral("id"), QStringLiteral("\u0131d"), true},            // dotless i upper-cases to I
        {QStringLiteral("\u0131d"), QStringLiteral("ID"), true},
        {QStringLiteral("strasse"), QStringLiteral("Stra\u00dfe"), true},   // sharp s upper-cases to SS
        {QStringLiteral("Stra\u00dfe"), QStringLiteral("STRASSE"), true},
        {QStringLiteral("a-1"), QStringLiteral("A-2"), false},
        {QString(), QString(), true},
    };
    for (const auto &c : cases) {
        KeyedCollection<int> items;
        items.Add(std::make_shared<int>(7), c.filed);
        // A second entry means the look-up has to tell keys apart rather than accept the single
        // one present.
        items.Add(std::make_shared<int>(8), QStringLiteral("other"));
        EXPECT_EQ(items.Exists(c.sought), c.found) << c.filed.toStdString() << " / " << c.sought.toStdString();
        ASSERT_EQ(items.Keys().size(), 2u);
        EXPECT_EQ(items.Keys().front(), c.filed);
        // The copy must answer alike, whichever way the key is held.
        const KeyedCollection<int> copy = items;
        EXPECT_EQ(copy.Keys().front(), c.filed);
        EXPECT_EQ(copy.Exists(c.sought), c.found);
    }
}

// A blank text is never kept: it reads as a null text; a set one reads as given, and a copy is
// a text of its own.
TEST(HerdObjectsTest, SparseTextsKeepOnlyWhatIsSet)
{
    SparseText text;
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(text.text().isNull());
    text = QStringLiteral("");
    EXPECT_TRUE(text.text().isNull());
    text = QStringLiteral("Daisy");
    // Taken before text changes, so "Daisy" here proves that the copy does not share what it
    // holds.
    SparseText copy = text;
    text = QStringLiteral("Bella");
    EXPECT_EQ(copy, QLatin1String("Daisy"));
    EXPECT_EQ(text + copy, QStringLiteral("BellaDaisy"));
    EXPECT_NE(text, copy);
    copy = QString();
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_EQ(copy.text(), QString());
}
