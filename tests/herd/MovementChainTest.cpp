// The movement chain rebuild on small histories.
#include "HerdDataset.h"
#include "herd/MovementChain.h"

#include <functional>

// Everything of this file, apart from the other test sources compiled with it.
namespace movement_chain_tests {

namespace {

using herdtest::day;

// In the expected results kHome and kOwnHolding count as the farm's own holdings and kMarket as an
// outside one. Invoices name kDealer, kMarket or kHome as the other party.
constexpr std::int32_t kHome = 1, kMarket = 10, kOwnHolding = 11, kDealer = 12;

class MovementChainTest : public herdtest::HerdDataset {
protected:
    // One movement and what the rebuild should leave in it. A null subType means that the column
    // is not checked, whereas an empty lastType means that the column must be blank.
    struct Expected {
        std::int32_t move;
        const char *idType;
        const char *subType;
        const char *lastType;
    };
    // The trace adds the case name and the movement id to a failure, since all the cases share
    // these few checks.
    void expectRows(const std::vector<Expected> &rows, const std::string &what)
    {
        for (const Expected &e : rows) {
            SCOPED_TRACE(what + " move " + std::to_string(e.move));
            EXPECT_EQ(moveText(e.move, QStringLiteral("MoveIDType")), QString::fromLatin1(e.idType));
            if (e.subType)
                EXPECT_EQ(moveText(e.move, QStringLiteral("MoveSubType")), QString::fromLatin1(e.subType));
            EXPECT_EQ(moveText(e.move, QStringLiteral("MoveLastType")), QString::fromLatin1(e.lastType));
        }
    }
};

// Each history is stored with blank or provisional kinds, rebuilt, and compared row by row. In the
// last type, P and S mark the latest purchase or sale and M marks the last movement, so a single
// row can carry two letters.
TEST_F(MovementChainTest, KindsOfMovementAndLastTypes)
{
    // The history is a function so that its rows are stored when its turn comes, not when the
    // table is set up. It returns the expected rows because the movement ids are known only after
    // storing.
    struct Case {
        const char *name;
        std::function<std::vector<Expected>(MovementChainTest &)> history;
    };
    const Case cases[] = {
        {"purchase then purchase after a move to an own holding",
         [](MovementChainTest &t) {
             // The first purchase goes to the market, so the move to the own holding comes in from
             // outside and becomes RE. The second purchase follows a row that ended on an own
             // holding, and so becomes PI instead of PE.
             t.animal(1, QStringLiteral("B1"), day(2019, 1, 1));
             const auto p1 = t.move(1, day(2020, 1, 1), "M", "", kMarket, t.invoice("P", kDealer));
             const auto own = t.move(1, day(2020, 2, 1), "M", "", kOwnHolding);
             const auto p2 = t.move(1, day(2020, 3, 1), "M", "", kHome, t.invoice("P", kDealer));
             return std::vector<Expected>{{p1, "PE", "A", ""}, {own, "RE", "A", ""}, {p2, "PI", "A", "PM"}};
         }},
        {"home-farm calf on its birth date, and a calf bought later",
         [](MovementChainTest &t) {
             // Both calves arrive on 1 April on an invoice from the home farm. The one born that
             // day gets B; the other, born a day earlier, is an ordinary purchase, PE.
             t.animal(2, QStringLiteral("B1"), day(2020, 4, 1));
             t.animal(3, QStringLiteral("B1"), day(2020, 3, 31));
             const auto born = t.move(2, day(2020, 4, 1), "M", "", kHome, t.invoice("P", kHome));
             const auto bought = t.move(3, day(2020, 4, 1), "M", "", kHome, t.invoice("P", kHome));
             return std::vector<Expected>{{born, "B", "A", "PM"}, {bought, "PE", "A", "PM"}};
         }},
        {"out to an outside holding and back",
         [](MovementChainTest &t) {
             // P stays on the purchase although two movements follow, and M goes to the return as
             // the last row. The movement out is neither and ends up blank.
             t.animal(4, QStringLiteral("B1"), day(2019, 1, 1));
             const auto in = t.move(4, day(2020, 1, 1), "M", "", kHome, t.invoice("P", kDealer));
             const auto out = t.move(4, day(2020, 5, 1), "M", "", kMarket);
             const auto back = t.move(4, day(2020, 6, 1), "M", "", kHome);
             return std::vector<Expected>{{in, "PE", "A", "P"}, {out, "TE", "A", ""}, {back, "RE", "A", "M"}};
         }},
        {"bought and sold",
         [](MovementChainTest &t) {
             // The sale is both the latest sale and the last movement, hence SM, while the
             // purchase before it keeps its P.
             t.animal(5, QStringLiteral("B1"), day(2019, 1, 1));
             const auto in = t.move(5, day(2020, 1, 1), "M", "", kHome, t.invoice("P", kDealer));
             const auto sold = t.move(5, day(2020, 7, 1), "M", "Y", kMarket, t.invoice("S", kMarket));
             return std::vector<Expected>{{in, "PE", "A", "P"}, {sold, "YI", "Y", "SM"}};
         }},
        {"bought, sold and bought again",
         [](MovementChainTest &t) {
             // Buying the animal again takes the marks away from the earlier purchase and from the
             // sale, so both are blank and the new purchase holds PM. Its invoice is of type R,
             // yet the row still counts as a purchase.
             t.animal(6, QStringLiteral("B1"), day(2019, 1, 1));
             const auto in = t.move(6, day(2020, 1, 1), "M", "", kHome, t.invoice("P", kDealer));
             const auto sold = t.move(6, day(2020, 7, 1), "M", "Z", kMarket, t.invoice("S", kMarket));
             const auto again = t.move(6, day(2020, 9, 1), "M", "", kHome, t.invoice("R", kMarket));
             return std::vector<Expected>{{in, "PE", "A", ""}, {sold, "ZI", "Z", ""}, {again, "PE", "A", "PM"}};
         }},
        {"batch movements in and out",
         [](MovementChainTest &t) {
             // For type N the stored sub-type is kept and decides the kind: A gives A and S gives
             // L. They are marked like a purchase and a sale, P and SM.
             t.animal(7, QStringLiteral("B1"), day(2019, 1, 1));
             const auto in = t.move(7, day(2020, 1, 1), "N", "A", kHome);
             const auto out = t.move(7, day(2020, 2, 1), "N", "S", kMarket);
             return std::vector<Expected>{{in, "A", "A", "P"}, {out, "L", "S", "SM"}};
         }},
    };
    for (const Case &c : cases) {
        const std::vector<Expected> rows = c.history(*this);
        // With zeros and an empty type nothing is narrowed down, so the rebuild covers all the
        // animals stored at that moment.
        herd::UpdateMovementsNew(0, 0, QString());
        expectRows(rows, c.name);
        // The next rebuild also covers everything, so the rows of this case have to go first.
        db().execute(QStringLiteral("DELETE FROM Movements; DELETE FROM Livestock; DELETE FROM Invoice"));
    }
}

// Letters follow the order of the movements within one date and start again at A on the next. From
// the 23rd movement of a date onwards the letter stays at W.
TEST_F(MovementChainTest, SequenceLettersPerDateStopAtW)
{
    animal(1, QStringLiteral("B1"), day(2019, 1, 1));
    std::vector<std::int32_t> moves{move(1, day(2020, 1, 1), "M", "", kHome, invoice("P", kDealer))};
    // Together with the purchase this makes four movements on one date, alternating between the
    // two own holdings.
    for (int i = 0; i < 3; ++i)
        moves.push_back(move(1, day(2020, 1, 1), "M", "", i % 2 ? kHome : kOwnHolding));
    const auto nextDay = move(1, day(2020, 1, 2), "M", "", kMarket);
    animal(2, QStringLiteral("B1"), day(2019, 1, 1));
    std::vector<std::int32_t> busy;
    // Twenty-five movements go past the limit: A to V cover 22 of them, and the last three all get
    // W.
    for (int i = 0; i < 25; ++i)
        busy.push_back(move(2, day(2020, 3, 1), "M", "", kHome));
    herd::UpdateMovementsNew(0, 0, QString());

    QString letters;
    // The letters are joined in the order of storing, so one comparison covers both the letters
    // and the order in which they were given out.
    for (auto id : moves)
        letters += moveText(id, QStringLiteral("MoveSubType"));
    EXPECT_EQ(letters, QStringLiteral("ABCD"));
    EXPECT_EQ(moveText(nextDay, QStringLiteral("MoveSubType")), QStringLiteral("A"));
    QString busyLetters;
    for (auto id : busy)
        busyLetters += moveText(id, QStringLiteral("MoveSubType"));
    EXPECT_EQ(busyLetters, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWWW"));
    // The chain links each row to the one before it; the first has none.
    EXPECT_EQ(moveField(moves[0], QStringLiteral("MovePrevID")).toLong(), 0);
    // The link crosses the change of date: the previous row is the fourth and last movement of the
    // day before.
    EXPECT_EQ(moveField(nextDay, QStringLiteral("MovePrevID")).toLong(), moves[3]);
}

// A type change is read from the text of a movement. Rows before it keep B1, while the row itself
// and the later ones get B2, although nothing in the later row mentions a type.
TEST_F(MovementChainTest, TypeChangeCarriesTheNewTypeOn)
{
    animal(1, QStringLiteral("B1"), day(2019, 1, 1));
    const auto in = move(1, day(2020, 1, 1), "M", "", kHome, invoice("P", kDealer, QStringLiteral("S400")));
    const auto change = move(1, day(2020, 2, 1), "M", "", kHome, 0, QStringLiteral("**B1 To B2**"));
    const auto later = move(1, day(2020, 3, 1), "M", "", kOwnHolding);
    const auto notStock = move(1, day(2020, 4, 1), "M", "", kHome, invoice("P", kDealer, QStringLiteral("E5010")));
    // B9 differs from both B1 and B2, so its survival shows that the row on the E5010 invoice was
    // left alone and not given the carried type.
    db().execute(QStringLiteral("UPDATE Movements SET MoveLSIDType = 'B9' WHERE MoveID = ?"), {notStock});
    herd::UpdateMovementsNew(1, 0, QString());
    EXPECT_EQ(moveText(in, QStringLiteral("MoveLSIDType")), QStringLiteral("B1"));
    EXPECT_EQ(moveText(change, QStringLiteral("MoveLSIDType")), QStringLiteral("B2"));
    EXPECT_EQ(moveText(later, QStringLiteral("MoveLSIDType")), QStringLiteral("B2"));
    EXPECT_EQ(moveText(notStock, QStringLiteral("MoveLSIDType")), QStringLiteral("B9"));
}

// Rows of type Y hold a pair of sexes: the start in MoveDocNo and the end in the sub-type, with
// the kind made by joining the two. The stored Q and Z are wrong on purpose, to show that the
// rebuild replaces them.
TEST_F(MovementChainTest, AgeingRowsTakeTheSexesInTurn)
{
    animal(1, QStringLiteral("S1"), day(2019, 1, 1), QStringLiteral("E"));
    const auto early = move(1, day(2019, 1, 1), "Y", "L", 0, 0, QStringLiteral("X"));
    const auto in = move(1, day(2019, 2, 1), "M", "", kHome, invoice("P", kDealer, QStringLiteral("S500")));
    const auto second = move(1, day(2019, 6, 1), "Y", "Q", 0, 0, QStringLiteral("Z"));
    const auto out = move(1, day(2019, 7, 1), "M", "", kMarket);
    animal(2, QStringLiteral("S1"), day(2019, 1, 1), QStringLiteral("T"));
    // With a single ageing there is no earlier one to start from. It keeps its own start L and
    // ends at the animal's sex T, which gives LT instead of the stored LL.
    const auto only = move(2, day(2019, 6, 1), "Y", "L", 0, 0, QStringLiteral("L"));
    herd::UpdateMovementsNew(0, 0, QStringLiteral("S"));

    // Two ageings: the first keeps its sex, the second runs from it to the animal's sex.
    EXPECT_EQ(moveText(early, QStringLiteral("MoveIDType")), QStringLiteral("XL"));
    // This is the animal's first row, so there is no earlier holding that it could come from.
    EXPECT_EQ(moveField(early, QStringLiteral("MoveSource")).toLong(), 0);
    EXPECT_EQ(moveText(second, QStringLiteral("MoveDocNo")), QStringLiteral("L"));
    EXPECT_EQ(moveText(second, QStringLiteral("MoveSubType")), QStringLiteral("E"));
    EXPECT_EQ(moveText(second, QStringLiteral("MoveIDType")), QStringLiteral("LE"));
    // Stored with destination 0; the rebuild fills in the holding where the purchase before it
    // left the animal.
    EXPECT_EQ(moveField(second, QStringLiteral("MoveDestination")).toLong(), kHome);
    EXPECT_EQ(moveText(second, QStringLiteral("MoveLSIDType")), QStringLiteral("S1"));
    // An ageing between two movements does not break the chain.
    EXPECT_EQ(moveField(out, QStringLiteral("MovePrevID")).toLong(), in);
    EXPECT_EQ(moveText(only, QStringLiteral("MoveIDType")), QStringLiteral("LT"));
}

// The kinds are stored as "old", so a row that the rebuild passes over can be told from one that
// it has written.
TEST_F(MovementChainTest, SelectionLeavesOtherAnimalsAlone)
{
    animal(1, QStringLiteral("S2"), day(2019, 1, 1)); // no STBNoFlag
    animal(2, QStringLiteral("B1"), day(2019, 1, 1));
    const auto sheep = move(1, day(2020, 1, 1), "M", "", kHome, invoice("P", kDealer), QString(), QStringLiteral("old"));
    const auto cow = move(2, day(2020, 1, 1), "M", "", kHome, invoice("P", kDealer), QString(), QStringLiteral("old"));
    herd::UpdateMovementsNew(0, 0, QStringLiteral("S"));
    // Picking animal 1 by its id does not get round its type: without the flag its movement still
    // stays as it was.
    herd::UpdateMovementsNew(1, 0, QString());
    EXPECT_EQ(moveText(sheep, QStringLiteral("MoveIDType")), QStringLiteral("old"));
    EXPECT_EQ(moveText(cow, QStringLiteral("MoveIDType")), QStringLiteral("old"));
    // The selection takes a full type as well as the single letter used above, and now the cow's
    // row is rebuilt.
    herd::UpdateMovementsNew(0, 0, QStringLiteral("B1"));
    EXPECT_EQ(moveText(cow, QStringLiteral("MoveIDType")), QStringLiteral("PE"));
}

// The rebuild writes as it goes. When the bad row raises the error, the first animal and the
// earlier row of the second already have their new kinds and keep them; only the bad row still
// holds its stored text.
TEST_F(MovementChainTest, UnknownBatchSubTypeStopsTheRebuild)
{
    animal(1, QStringLiteral("B1"), day(2019, 1, 1));
    animal(2, QStringLiteral("B1"), day(2019, 1, 1));
    const auto first = move(1, day(2020, 1, 1), "M", "", kHome, invoice("P", kDealer));
    const auto in = move(2, day(2020, 1, 1), "N", "A", kHome);
    const auto bad = move(2, day(2020, 2, 1), "N", "X", kHome, 0, QString(), QStringLiteral("kept"));
    try {
        herd::UpdateMovementsNew(0, 0, QString());
        FAIL() << "no error";
    } catch (const vb::VbError &e) {
        EXPECT_EQ(e.number(), 2134223);
        EXPECT_EQ(e.source(), QStringLiteral("Update Movements"));
        EXPECT_EQ(e.description(), QStringLiteral("Unknown SubType of No EarTag Movement"));
    }
    EXPECT_EQ(moveText(first, QStringLiteral("MoveIDType")), QStringLiteral("PE"));
    EXPECT_EQ(moveText(in, QStringLiteral("MoveIDType")), QStringLiteral("A"));
    EXPECT_EQ(moveText(bad, QStringLiteral("MoveIDType")), QStringLiteral("kept"));
}

TEST_F(MovementChainTest, StoredIdTypeOrdersRowsOfOneDate)
{
    // On one date a purchase sorts before a plain move whatever their sub-types: the exit
    // rebuilt last time sorts after them.
    animal(1, QStringLiteral("B1"), day(2019, 1, 1));
    // The rows are stored in the reverse of the expected order, so rising ids cannot produce the
    // right chain by chance. By sub-type alone, A would also come before B and put the plain move
    // ahead of the purchase.
    const auto sale = move(1, day(2020, 1, 1), "M", "Y", kMarket, invoice("S", kMarket), QString(), QStringLiteral("YI"));
    const auto other = move(1, day(2020, 1, 1), "M", "A", kOwnHolding, 0, QString(), QStringLiteral("I"));
    const auto buy = move(1, day(2020, 1, 1), "M", "B", kHome, invoice("P", kDealer), QString(), QStringLiteral("PE"));
    herd::UpdateMovementsNew(1, 0, QString());
    EXPECT_EQ(moveField(buy, QStringLiteral("MovePrevID")).toLong(), 0);
    EXPECT_EQ(moveField(other, QStringLiteral("MovePrevID")).toLong(), buy);
    EXPECT_EQ(moveField(sale, QStringLiteral("MovePrevID")).toLong(), other);
    // The sub-types are given out afresh from the sorted order, so the stored B of the purchase
    // becomes A and the stored A of the plain move becomes B.
    EXPECT_EQ(moveText(buy, QStringLiteral("MoveSubType")), QStringLiteral("A"));
    EXPECT_EQ(moveText(other, QStringLiteral("MoveSubType")), QStringLiteral("B"));
    EXPECT_EQ(moveText(sale, QStringLiteral("MoveLastType")), QStringLiteral("SM"));
}

} // namespace

} // namespace movement_chain_tests
