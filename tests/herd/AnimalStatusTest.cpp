// The status query, the status engine and its movement step on small histories.
#include "HerdDataset.h"
#include "dao/QueryDef.h"
#include "dao/Recordset.h"
#include "herd/AnimalFollowUps.h"
#include "herd/AnimalStatus.h"
#include "herd/AnimalStatusQuery.h"

// Everything of this file, apart from the other test sources compiled with it.
namespace animal_status_tests {

namespace {

using herdtest::day;

// These ids serve as movement destinations and, for the dealer and the market, as the trading
// partner on purchase and sale invoices.
constexpr std::int32_t kHome = 1, kMarket = 10, kOwnHolding = 11, kDealer = 12;

// Stands in for the engine's follow-up calculations. Each call is written down as one letter plus
// its arguments, so a test can look for a plain string: fertility data for animal 1 and family B
// becomes "F1B".
class NoFollowUps : public herd::AnimalFollowUps {
public:
    void GatherFertilityData(std::int32_t lsid, const QString &family) override { calls << QStringLiteral("F%1%2").arg(lsid).arg(family); }
    void SetLivestockDaysAtRisk(std::int32_t lsid) override { calls << QStringLiteral("R%1").arg(lsid); }
    void CalculateAnimalWeights(std::int32_t lsid, const QString &type) override { calls << QStringLiteral("W%1%2").arg(lsid).arg(type); }
    // The call is recorded before the error is thrown, so a failing call still shows in the list.
    // The error is raised only when a test sets failRecordings.
    void UpdateRecordings(std::int32_t lsid) override
    {
        calls << QStringLiteral("U%1").arg(lsid);
        if (failRecordings)
            throw vb::VbError(3021, QStringLiteral("UpdateRecordings"), QStringLiteral("No current record."));
    }
    QStringList calls;
    bool failRecordings = false;
};

// Runs each test on the herd dataset with the recording follow-ups installed in place of the real
// ones. The fixture keeps its own shared pointer so that tests can read the calls and switch the
// failure on.
class AnimalStatusTest : public herdtest::HerdDataset {
protected:
    // The dataset is set up first. A new recorder is made for each test, so calls from an earlier
    // test cannot satisfy a later expectation.
    void SetUp() override
    {
        HerdDataset::SetUp();
        followUps = std::make_shared<NoFollowUps>();
        herd::setAnimalFollowUps(followUps);
    }
    // Undoes SetUp in reverse: the globally installed follow-ups are cleared before the dataset
    // goes away, so none stay behind for later tests.
    void TearDown() override
    {
        herd::setAnimalFollowUps(nullptr);
        HerdDataset::TearDown();
    }
    // Runs the full status walk, not the movement-only one, with an empty movement to add. The
    // result struct is new on every call, which matters because the engine can leave fields it
    // does not compute as they were.
    herd::AnimalStatusResults status(std::int32_t lsid, vb::Date date, bool checkPassport = false)
    {
        herd::AnimalStatusResults r;
        herd::IndividualAnimalStatus(lsid, false, date, herd::MovementToAdd{}, r, checkPassport);
        return r;
    }
    // A cow (or an animal of the type) bought from the dealer on the date.
    void boughtCow(std::int32_t id, vb::Date on, const QString &type = QStringLiteral("B1"))
    {
        // The birth date is fixed at 1 January 2018; the age and passport expectations further
        // down are computed from it.
        animal(id, type, day(2018, 1, 1));
        // The purchase invoice of 500 is tied to the movement. Without a purchase, an animal with
        // no deletion letter is refused as never having come on-farm, as animal 4 shows in the
        // error test.
        move(id, on, "M", "A", kHome, invoice("P", kDealer, QStringLiteral("S400"), 500));
    }
    std::shared_ptr<NoFollowUps> followUps;
};

TEST_F(AnimalStatusTest, QueryPutsMovementsBeforeEventsAndKeepsAnimalsWithoutRows)
{
    // Four rows share 1 January 2020, so the date alone cannot order them. The rows are inserted
    // as purchase, exit, entry and treatment, which differs from the order expected below.
    boughtCow(1, day(2020, 1, 1));
    const auto out = move(1, day(2020, 1, 1), "N", "S", kMarket);
    const auto in = move(1, day(2020, 1, 1), "N", "A", kHome, 0, QString(), QStringLiteral("A"));
    const auto treated = event(1, day(2020, 1, 1), 3);
    const auto sold = move(1, day(2020, 2, 1), "M", "Y", kMarket, invoice("S", kMarket, QStringLiteral("S400"), 650));
    // Animals 2 to 4 test the herd-wide selection: 2 has no movements, 3 carries the letter R, and
    // 4 is of type S1, outside the family B asked for.
    animal(2, QStringLiteral("B1"), {}, QStringLiteral("F"), QString(), QStringLiteral("AA"));
    animal(3, QStringLiteral("B1"), {}, QStringLiteral("F"), QStringLiteral("R"), QStringLiteral("AB"));
    animal(4, QStringLiteral("S1"), {}, QStringLiteral("F"), QString(), QStringLiteral("AC"));

    bool withAge = false;
    vb::Date ageDate;
    const herd::BoundQuery one = herd::BuildIASQuery(1, QString(), withAge, ageDate);
    dao::Recordset rs = db().openRecordset(one.sql, dao::RecordsetType::Snapshot, one.params);
    std::vector<std::int32_t> order;
    for (; !rs.eof(); rs.moveNext())
        order.push_back(rs[QStringLiteral("UseID")].toLong());
    // boughtCow does not hand back the movement's id; as the first movement of this test it is
    // expected to be 1. Adding a movement before it would break this number.
    const std::int32_t buy = 1;
    EXPECT_EQ(order, (std::vector<std::int32_t>{in, buy, out, treated, sold}));
    // UseType is part of the search because the result mixes movements and events, and the same
    // number may occur as an id in both.
    rs.findFirst(QStringLiteral("UseID = ? AND UseType = 'M'"), {sold});
    // Flags in the result are -1 for true and 0 for false, so a comparison with 1 would fail.
    EXPECT_EQ(rs[QStringLiteral("IsOffFarmRecord")].toLong(), -1);
    EXPECT_DOUBLE_EQ(rs[QStringLiteral("DestNet")].toDouble(), 650);
    rs.findFirst(QStringLiteral("UseID = ? AND UseType = 'M'"), {buy});
    EXPECT_EQ(rs[QStringLiteral("IsOnFarmRecord")].toLong(), -1);
    EXPECT_EQ(rs[QStringLiteral("SourceNAID")].toLong(), kDealer);
    EXPECT_EQ(rs[QStringLiteral("IsMoveToLocal")].toLong(), -1);
    EXPECT_EQ(rs[QStringLiteral("BrdOfficial")].isNull(), true);

    // Every cow that is no reference animal, by ear-tag key with 0; without it below 0.
    withAge = true;
    // With key 0, animal 2 leads because its ear tag is AA, although animal 1 was created first.
    // With key -1, animal 1 leads.
    for (const auto &[lsid, first] : {std::pair{0, 2}, std::pair{-1, 1}}) {
        const herd::BoundQuery all = herd::BuildIASQuery(lsid, QStringLiteral("B"), withAge, ageDate);
        dao::Recordset herdRows = db().openRecordset(all.sql, dao::RecordsetType::Snapshot, all.params);
        EXPECT_EQ(herdRows[QStringLiteral("LSIDNo")].toLong(), first);
        EXPECT_FALSE(herdRows.findFirst(QStringLiteral("LSIDNo IN (3, 4)")));
        // Positions the recordset on animal 2 for the checks that follow, since the search just
        // before it found nothing.
        herdRows.findFirst(QStringLiteral("LSIDNo = 2"));
        EXPECT_TRUE(herdRows[QStringLiteral("UseID")].isNull()); // no movements: one empty row
        EXPECT_EQ(herdRows[QStringLiteral("IsOnFarmRecord")].toLong(), 0);
        EXPECT_TRUE(herdRows.hasField(QStringLiteral("AgeInMonths")));
    }
    // ageDate went in blank and is filled in by the query builder with the program's current date.
    EXPECT_EQ(ageDate, g().g_dtmToday);
}

// The walk reads its rows with a narrower text of its own: rows, order, values and their kinds
// must be those of the stored query.
TEST_F(AnimalStatusTest, WalkRowsAreTheStoredQueryRows)
{
    // The history mixes the cases where two query texts could drift apart: several rows on one
    // day, a move to an own holding, events with and without weights, a claim and a sale.
    boughtCow(1, day(2020, 1, 1));
    move(1, day(2020, 1, 1), "N", "S", kMarket);
    move(1, day(2020, 1, 1), "N", "A", kHome, 0, QString(), QStringLiteral("A"));
    move(1, day(2020, 1, 5), "M", "B", kOwnHolding);
    event(1, day(2020, 1, 1), 3);
    event(1, day(2020, 2, 1), item(300, QStringLiteral("ZM"), "X", 28, 3, 1, 35), "U", "", 2, 410);
    event(1, day(2020, 2, 1), item(301, QStringLiteral("ZS"), "C"), "S", "1");
    move(1, day(2020, 3, 1), "M", "Y", kMarket, invoice("S", kMarket, QStringLiteral("S400"), 650));
    // Animal 2 has a deletion letter and no rows of its own. Animal 3, used in the loop below,
    // does not exist at all.
    animal(2, QStringLiteral("B1"), {}, QStringLiteral("F"), QStringLiteral("D"), QStringLiteral("AA"));

    // The stored query covers all animals, so it is wrapped to filter on one of them. The order is
    // appended outside the wrapper, where it governs the final rows.
    const QString stored = QStringLiteral("SELECT * FROM (") + herd::statusQueryForAllAnimals() +
                           QStringLiteral(") WHERE LSIDNo = ? ") + herd::statusQueryOrder();
    for (const std::int32_t lsid : {1, 2, 3}) {
        SCOPED_TRACE(lsid);
        dao::Recordset expected = db().openRecordset(stored, dao::RecordsetType::Snapshot, {lsid});
        // The narrower text has two placeholders for the animal, so its id is bound twice.
        dao::Recordset walk =
            db().openRecordset(herd::statusQueryForOneAnimal(), dao::RecordsetType::Snapshot, {lsid, lsid});
        // The loop below stops at the end of the shorter result. Without this count, missing or
        // extra rows at the end would go unnoticed.
        EXPECT_EQ(walk.recordCount(), expected.recordCount());
        // The walk's own fields drive the comparison and are looked up by name in the stored
        // query, so extra columns there or another column order do no harm.
        for (; !expected.eof() && !walk.eof(); expected.moveNext(), walk.moveNext())
            for (int field = 0; field < walk.fieldCount(); ++field) {
                const QString name = walk.fieldName(field);
                SCOPED_TRACE(name.toStdString());
                // Kinds are compared apart from values, because a number 1 and a text "1" would
                // look the same once turned into strings.
                EXPECT_EQ(walk[name].type(), expected[name].type());
                // Null gets a text of its own so that it does not pass for an empty string.
                const auto shown = [](const vb::Variant &v) { return v.isNull() ? QStringLiteral("Null") : v.toString(); };
                EXPECT_EQ(shown(walk[name]), shown(expected[name]));
            }
    }
}

TEST_F(AnimalStatusTest, AnimalsThatCannotBeWalkedRaise2003)
{
    // Animal 2 has only an event, animal 3 only a movement of type N, and animal 4 an arrival of
    // type M without a purchase. The second counts as having no movements, since a lone N row is
    // not enough.
    animal(2, QStringLiteral("B1"));
    event(2, day(2020, 1, 1), 3);
    animal(3, QStringLiteral("B1"));
    move(3, day(2020, 1, 1), "N", "A", kHome);
    animal(4, QStringLiteral("B1"));
    move(4, day(2020, 1, 1), "M", "A", kHome);
    // For an unknown animal the message sits in the error's source and the description is empty.
    // For the other failures the source is fixed and the description names the animal, so both are
    // compared in full.
    const struct {
        std::int32_t lsid;
        bool movementOnly;
        const char *source;
        const char *description;
    } cases[] = {
        {99, false, "<3>IndividualAnimalStatusModule: IndividualAnimalStatus|Animal Not Found: 99", ""},
        {99, true, "<3>IndividualAnimalStatusModule: IndividualAnimalStatus|Animal Not Found: 99", ""},
        {2, false, "<3>IndividualAnimalStatusModule: IndividualAnimalStatus|IndividualAnimalStatus",
         "Animal Never Came On-Farm: #2"},
        {3, false, "<3>IndividualAnimalStatusModule: IndividualAnimalStatus|IndividualAnimalStatus",
         "Animal has no Movements: #3"},
        {4, false, "<3>IndividualAnimalStatusModule: IndividualAnimalStatus|IndividualAnimalStatus",
         "Animal Never Came On-Farm: #4"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lsid);
        try {
            herd::AnimalStatusResults r;
            herd::IndividualAnimalStatus(c.lsid, c.movementOnly, day(2021, 1, 1), herd::MovementToAdd{}, r);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const vb::VbError &e) {
            EXPECT_EQ(e.number(), 2003);
            EXPECT_EQ(e.source(), QString::fromLatin1(c.source));
            EXPECT_EQ(e.description(), QString::fromLatin1(c.description));
        }
    }
}

TEST_F(AnimalStatusTest, DeletionLettersPeriodsAndExits)
{
    // Bought, sold, bought back to an own holding: the latest stay counts.
    boughtCow(1, day(2020, 1, 1));
    move(1, day(2020, 3, 1), "M", "Y", kMarket, invoice("S", kMarket, QStringLiteral("S400"), 700));
    move(1, day(2020, 6, 1), "M", "A", kOwnHolding, invoice("P", kMarket, QStringLiteral("S400"), 800));
    // Ten days after the return on 1 June. Days on farm, location, source and value come from this
    // latest stay, while firstOnFarm keeps the original purchase date.
    herd::AnimalStatusResults r = status(1, day(2020, 6, 11));
    EXPECT_EQ(r.status, QStringLiteral("A"));
    EXPECT_EQ(r.firstOnFarm, day(2020, 1, 1));
    EXPECT_EQ(r.lastOnFarm, day(2020, 6, 1));
    EXPECT_EQ(r.daysOnFarm, 10);
    EXPECT_EQ(r.onFarmTo, day(2020, 6, 11));
    EXPECT_EQ(r.location, kOwnHolding);
    EXPECT_EQ(r.source, kMarket);
    EXPECT_DOUBLE_EQ(r.sourceNet.toDouble(), 800);
    // The earlier sale to the market must not linger as a destination once the animal is back.
    EXPECT_EQ(r.awayNAID, 0);

    // Sold and not back: the exit's letter and date, its destination and value.
    boughtCow(2, day(2020, 1, 1));
    move(2, day(2020, 3, 1), "M", "Y", kMarket, invoice("S", kMarket, QStringLiteral("S400"), 700));
    // The query date lies ten months after the sale, yet the stay and the age end at the exit: 365
    // + 365 + 31 + 29 gives 790 days, with the leap day of 2020 counted.
    r = status(2, day(2021, 1, 1));
    EXPECT_EQ(r.status, QStringLiteral("Y"));
    EXPECT_EQ(r.onFarmTo, day(2020, 3, 1));
    EXPECT_EQ(r.awayNAID, kMarket);
    EXPECT_DOUBLE_EQ(r.destNet.toDouble(), 700);
    EXPECT_EQ(r.ageDays, 790); // 1/1/2018 to 1/3/2020

    // The deletion letter decides the status even though the animal is on the farm: D is reported
    // as E and R as R. N leaves the status at A and is reported through its own flag.
    const struct {
        const char *deleteInd;
        const char *status;
        bool deleteIndN;
    } letters[] = {{"D", "E", false}, {"R", "R", false}, {"N", "A", true}};
    std::int32_t id = 10;
    for (const auto &c : letters) {
        SCOPED_TRACE(c.deleteInd);
        animal(++id, QStringLiteral("B1"), day(2018, 1, 1), QStringLiteral("F"), QString::fromLatin1(c.deleteInd));
        move(id, day(2020, 1, 1), "M", "A", kHome); // no purchase: the checks are skipped
        const herd::AnimalStatusResults s = status(id, day(2021, 1, 1));
        EXPECT_EQ(s.status, QString::fromLatin1(c.status));
        EXPECT_EQ(s.deleteIndN, c.deleteIndN);
    }
}

TEST_F(AnimalStatusTest, WithdrawalsClaimsWeightsAndCalvings)
{
    boughtCow(1, day(2020, 1, 1));
    const vb::Date today = g().g_dtmToday;
    // The period holds while fewer days have passed than it lasts: 28 days is still running after
    // 27 and over after 28. A non-zero addInfo2 replaces the meat days, so 35 is still running
    // after 34. Items of type ZR or M start no period, even one day after use.
    const struct {
        int meatDays;
        int addInfo2;
        int daysAgo;
        const char *itemType;
        bool inWithdrawal;
    } cases[] = {
        {28, 0, 27, "ZM", true}, {28, 0, 28, "ZM", false}, {28, 35, 34, "ZM", true},
        {28, 35, 35, "ZM", false}, {28, 0, 1, "ZR", false}, {28, 0, 1, "M", false},
    };
    std::int32_t id = 100;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.meatDays) + "/" + std::to_string(c.addInfo2) + " " + std::to_string(c.daysAgo));
        // Earlier cases' treatments must go, or a period still running from one of them would hide
        // the result of this one.
        db().execute(QStringLiteral("DELETE FROM Usage"));
        // The serial counts days, so subtracting gives the treatment date. Each case makes an item
        // with a new id because its type and periods differ.
        event(1, vb::Date{today.serial - c.daysAgo}, item(++id, QString::fromLatin1(c.itemType), "X", c.meatDays, 0, 0, c.addInfo2));
        const herd::AnimalStatusResults r = status(1, today);
        EXPECT_EQ(r.meatWithdrawal, c.inWithdrawal);
        // The end is the last day inside the period, with the treatment day counted as the first:
        // 27 days ago with 28 days ends today, and so does 34 days ago with 35.
        if (c.inWithdrawal)
            EXPECT_EQ(r.meatWithdrawalEnd, today);
        EXPECT_FALSE(r.milkWithdrawal);
    }

    db().execute(QStringLiteral("DELETE FROM Usage"));
    // One claim item is used with four sub-types on rising dates. Their order lets the test tell
    // the latest claim from the one that takes precedence.
    const auto claim = item(200, QStringLiteral("ZS"), "C");
    event(1, day(2020, 2, 1), claim, "S", "P");
    event(1, day(2020, 3, 1), claim, "S", "2");
    event(1, day(2020, 4, 1), claim, "S", "1");
    event(1, day(2021, 1, 1), claim, "S", "S"); // five months before today
    // Two weights fall on the first day, and the one entered first, 400, counts. The 999 is marked
    // D and must be ignored, which leaves 430 as the last weight.
    event(1, day(2020, 2, 1), 3, "U", "", 1, 400);
    event(1, day(2020, 2, 1), 3, "U", "", 1, 410);
    event(1, day(2020, 3, 2), 3, "U", "D", 1, 999);
    event(1, day(2020, 3, 2), 3, "U", "", 1, 430);
    event(1, day(2020, 5, 1), 1, "U");
    herd::AnimalStatusResults r = status(1, today);
    EXPECT_EQ(r.claimStatus, QStringLiteral("S"));
    EXPECT_TRUE(r.claimRetention);
    // Retention runs six months from the claim: 1 January 2021 gives 1 July 2021.
    EXPECT_EQ(r.claimRetentionEnd, day(2021, 7, 1));
    EXPECT_DOUBLE_EQ(r.firstWeight, 400);
    EXPECT_DOUBLE_EQ(r.lastWeight, 430);
    EXPECT_DOUBLE_EQ(r.weightGain, 30);
    // From 1 February to 2 March 2020 is 30 days in a leap year, so a gain of 30 makes 1 per day.
    EXPECT_DOUBLE_EQ(r.dailyGain, 1);
    EXPECT_EQ(r.calvings, 1);
    EXPECT_EQ(r.lastCalving, day(2020, 5, 1));
    // The claim of 1 January 2021 is later but does not count here; the calving of 1 May 2020 is
    // the latest event that does.
    EXPECT_EQ(r.lastSelectedEvent, day(2020, 5, 1));

    // With the S claim gone, the 2 of March wins over the later 1 of April, so the sub-type
    // outranks the date.
    db().execute(QStringLiteral("DELETE FROM Usage WHERE UseSubType = 'S'"));
    r = status(1, today);
    EXPECT_EQ(r.claimStatus, QStringLiteral("2"));
    EXPECT_EQ(r.claimDate, day(2020, 3, 1));
    EXPECT_FALSE(r.claimRetention);

    // Without claims: blank, or "W" with the date of birth when a passport is asked for.
    db().execute(QStringLiteral("DELETE FROM Usage WHERE UseType = 'S'"));
    // Blank here means a single space, not an empty string, so callers must not test with isEmpty.
    EXPECT_EQ(status(1, today).claimStatus, QStringLiteral(" "));
    r = status(1, today, true);
    EXPECT_EQ(r.claimStatus, QStringLiteral("W"));
    EXPECT_EQ(r.claimDate, day(2018, 1, 1));
}

TEST_F(AnimalStatusTest, StoredQueryNameStaysAName)
{
    // The id becomes part of the stored query's name. Its double quote would end a quoted
    // identifier early unless it is escaped, and the text after it would then run as SQL.
    g().g_strPCID = QStringLiteral("PC\"; DROP TABLE Livestock; --");
    boughtCow(1, day(2020, 1, 1));
    EXPECT_EQ(status(1, day(2020, 6, 1)).status, QStringLiteral("A"));
    herd::AnimalStatusResults r;
    // A movement-only call for a known animal returns without error and leaves the status and the
    // days at their defaults.
    herd::IndividualAnimalStatus(1, true, day(2020, 6, 1), herd::MovementToAdd{}, r);
    EXPECT_TRUE(r.status.isEmpty());
    EXPECT_EQ(r.daysOnFarm, 0);
    EXPECT_TRUE(db().tableExists(QStringLiteral("Livestock")));
    // The query must be found under the complete name, so the odd characters are kept and not
    // stripped.
    EXPECT_TRUE(db().queryDefExists(QStringLiteral("TEMP_INDIVIDUAL_ANIMAL_STATUS_QUERY") + g().g_strPCID));
}

TEST_F(AnimalStatusTest, StoredQueryIsMadeOnceAndLeftInPlace)
{
    boughtCow(1, day(2020, 1, 1));
    const QString name = QStringLiteral("TEMP_INDIVIDUAL_ANIMAL_STATUS_QUERY") + g().g_strPCID;
    // SQLite raises schema_version whenever a view or table is created or dropped, so an unchanged
    // number shows that the stored query was not remade.
    const auto schema = [&] { return db().scalar(QStringLiteral("PRAGMA schema_version")).toLong(); };
    // The first call may create the query, so the version is read only after it.
    status(1, day(2020, 6, 1));
    const long before = schema();
    herd::AnimalStatusResults r;
    // Both kinds of call alternate, because a switch from one to the other must not replace the
    // query either.
    for (const bool movementOnly : {false, true, false})
        herd::IndividualAnimalStatus(1, movementOnly, day(2020, 6, 1), herd::MovementToAdd{}, r);
    EXPECT_EQ(schema(), before);
    EXPECT_TRUE(db().queryDefExists(name));
    // A stored query of another text is put right.
    db().execute(QStringLiteral("DROP VIEW ") + dao::quoteIdentifier(name));
    db().createQueryDef(name, QStringLiteral("SELECT 1 AS One"));
    EXPECT_EQ(status(1, day(2020, 6, 1)).status, QStringLiteral("A"));
    EXPECT_NE(db().queryDef(name).sql(), QStringLiteral("SELECT 1 AS One"));
    // One made inside a transaction that is rolled back is gone again and made anew, even where
    // the schema version comes back to the one it was made under.
    db().deleteQueryDef(name);
    for (const bool nested : {false, true}) {
        db().beginTrans();
        if (nested)
            db().beginTrans();
        status(1, day(2020, 6, 1));
        EXPECT_TRUE(db().queryDefExists(name));
        // Ends the innermost transaction only. In the nested case the outer one is then committed,
        // and the query must still be gone.
        db().rollback();
        if (nested)
            db().commitTrans();
        EXPECT_FALSE(db().queryDefExists(name));
        // Brings the schema version back to the one the query was made under.
        db().execute(QStringLiteral("CREATE TABLE Scratch (Id INTEGER)"));
        // If the version was 10, creating the query made it 11, the rollback brought back 10 and
        // the scratch table made it 11 again. A remembered version alone would therefore wrongly
        // say that the query exists.
        EXPECT_EQ(status(1, day(2020, 6, 1)).status, QStringLiteral("A"));
        EXPECT_TRUE(db().queryDefExists(name));
        // Removes both the query and the scratch table so that the nested pass starts from the
        // same state.
        db().deleteQueryDef(name);
        db().execute(QStringLiteral("DROP TABLE Scratch"));
    }
}

TEST_F(AnimalStatusTest, DiaryTypeGivesOnlyItsHeadCount)
{
    animal(1, QStringLiteral("S2"));
    // Up to 1 June the count is 40 in less 15 out, which is 25. The 5 arriving in September lie
    // after the query date and are left out.
    db().execute(QStringLiteral("INSERT INTO Movements (MoveLSID, MoveDate, MoveType, MoveSubType, MoveQty, MoveDestination) "
                                "VALUES (1, '2020-01-01', 'N', 'A', 40, 1), (1, '2020-02-01', 'N', 'S', 15, 10), "
                                "(1, '2020-09-01', 'N', 'A', 5, 1)"));
    herd::AnimalStatusResults r;
    // Marker values are set beforehand to show that the engine leaves the other fields untouched
    // for this type.
    r.status = QStringLiteral("kept");
    r.daysOnHolding = 7;
    herd::IndividualAnimalStatus(1, false, day(2020, 6, 1), herd::MovementToAdd{}, r);
    // For this type daysOnFarm carries a number of head, not days.
    EXPECT_EQ(r.daysOnFarm, 25);
    EXPECT_EQ(r.status, QStringLiteral("kept"));
    EXPECT_EQ(r.daysOnHolding, 7);
}

TEST_F(AnimalStatusTest, MovementStepCodesAndLetters)
{
    const vb::Date on = day(2021, 3, 5);
    // Without a code, a non-zero source takes the letter after the highest one on that day: A and
    // B give C, and an S of type N gives T. With source 0 the result is A whatever is there. The
    // codes S and D lead to the fixed letters Y and Z, and + is stored as it is.
    const struct {
        const char *code;
        std::int32_t source;
        std::vector<const char *> sameDay; // sub-types of ordinary movements already on the date
        const char *type;
        const char *subType;
    } cases[] = {
        {"A", 1, {}, "N", "A"},   {"l", 1, {}, "N", "S"},    {"S", 1, {"A"}, "M", "Y"},
        {"D", 1, {}, "M", "Z"},   {"", 1, {"A", "B"}, "M", "C"}, {"", 0, {"A", "B"}, "M", "A"},
        {"", 1, {"S"}, "M", "T"}, {"+", 1, {}, "M", "+"},
    };
    // Pigs have no movement chain, so the sub-type stays as the step wrote it; the cow shows the
    // follow-ups of an added movement.
    std::int32_t id = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.source));
        ++id;
        boughtCow(id, day(2020, 1, 1), id == 1 ? QStringLiteral("B1") : QStringLiteral("P1"));
        // Only S is entered as type N; the other letters are entered as type M.
        for (const char *letter : c.sameDay)
            move(id, on, QString::fromLatin1(letter) == QLatin1String("S") ? "N" : "M", letter, kHome);
        herd::MovementToAdd m;
        m.code = QString::fromLatin1(c.code);
        m.destination = kOwnHolding;
        // The step takes the source by reference, so it needs a variable it can change; the table
        // entry is const.
        std::int32_t source = c.source;
        EXPECT_TRUE(herd::IndividualAnimalStatusUpdate(id, on, source, m));
        // Ids rise as movements are added, so the highest one for the animal is the row the step
        // has just written.
        const vb::Variant added = db().scalar(QStringLiteral("SELECT max(MoveID) FROM Movements WHERE MoveLSID = ?"), {id});
        EXPECT_EQ(moveText(added.toLong(), QStringLiteral("MoveType")), QString::fromLatin1(c.type));
        EXPECT_EQ(moveText(added.toLong(), QStringLiteral("MoveSubType")), QString::fromLatin1(c.subType));
        if (id == 1)
            EXPECT_EQ(moveText(added.toLong(), QStringLiteral("MoveIDType")), QStringLiteral("A")); // chain rebuilt
    }
    EXPECT_TRUE(messages->shown().empty());
    // Only the first case uses a cow, so these calls must come from animal 1. The fertility call
    // gets the family letter B, while the weight call gets the full type B1.
    EXPECT_TRUE(followUps->calls.contains(QStringLiteral("F1B")));
    EXPECT_TRUE(followUps->calls.contains(QStringLiteral("R1")));
    EXPECT_TRUE(followUps->calls.contains(QStringLiteral("W1B1")));
}

TEST_F(AnimalStatusTest, MovementStepLimitTimeRegistrationAndNoDestination)
{
    const vb::Date on = day(2021, 3, 5);
    boughtCow(1, day(2020, 1, 1), QStringLiteral("P1"));
    // W already stands on that day. The step does not go on to X: it shows the limit message,
    // still adds the movement and gives it W a second time.
    move(1, on, "M", "W", kHome);
    herd::MovementToAdd m;
    m.destination = kHome;
    m.time = QStringLiteral("14:30");
    m.regRow = 7;
    m.regTID = QStringLiteral("T1");
    m.regStatus = 3;
    m.twoRegistrations = true;
    m.regStatus2 = 4;
    m.invoiceId = 0;
    std::int32_t source = 1;
    EXPECT_TRUE(herd::IndividualAnimalStatusUpdate(1, on, source, m, true));
    // This has to be an assertion that stops the test, because the next lines read the first
    // message.
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].prompt, QStringLiteral("Max No of Movements per day exceeded for UK1. Please contact "
                                                          "Veyro for further details.\r\rMessage from IAS Function"));
    EXPECT_EQ(messages->shown()[0].buttons, 16);
    const std::int32_t added = db().scalar(QStringLiteral("SELECT max(MoveID) FROM Movements")).toLong();
    EXPECT_EQ(moveText(added, QStringLiteral("MoveSubType")), QStringLiteral("W"));
    // The time is stored as a fraction of the day: 14:30 is 14.5 of 24 hours, added to the date's
    // serial.
    EXPECT_EQ(moveField(added, QStringLiteral("MoveDate")).toDate(), vb::Date{on.serial + 14.5 / 24});
    // An invoice id of 0 means no invoice and is stored as Null, not as 0.
    EXPECT_TRUE(moveField(added, QStringLiteral("MoveInvID")).isNull());
    EXPECT_EQ(moveField(added, QStringLiteral("MoveRegRow")).toLong(), 7);
    EXPECT_EQ(moveField(added, QStringLiteral("MoveRegStatus")).toLong(), 3);
    EXPECT_EQ(moveField(added, QStringLiteral("MoveRegStatus2")).toLong(), 4);
    EXPECT_TRUE(followUps->calls.isEmpty());

    const long before = db().scalar(QStringLiteral("SELECT count(*) FROM Movements")).toLong();
    // Without a destination the step returns false and must write nothing, which the unchanged
    // count confirms.
    m.destination = 0;
    EXPECT_FALSE(herd::IndividualAnimalStatusUpdate(1, on, source, m));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM Movements")).toLong(), before);
}

TEST_F(AnimalStatusTest, FailedFollowUpLeavesNoMovement)
{
    boughtCow(1, day(2020, 1, 1));
    // Movement 1 is the purchase. Its chain letter is kept because adding a movement rebuilds the
    // chain of a cow's existing movements.
    const QString chainBefore = moveText(1, QStringLiteral("MoveIDType"));
    // Makes the follow-up throw after the new movement has been written, so the step has something
    // to undo.
    followUps->failRecordings = true;
    herd::MovementToAdd m;
    m.destination = kMarket;
    std::int32_t source = 1;
    try {
        herd::IndividualAnimalStatusUpdate(1, day(2021, 3, 5), source, m);
        FAIL() << "no error";
    } catch (const vb::VbError &e) {
        // The number and description of the original error reach the caller unchanged, while the
        // source begins with the engine's own prefix.
        EXPECT_EQ(e.number(), 3021);
        EXPECT_TRUE(e.source().startsWith(QLatin1String("<3>IndividualAnimalStatusModule: IndividualAnimalStatus|")));
        EXPECT_EQ(e.description(), QStringLiteral("No current record."));
    }
    // Only the purchase is left, so the insert was undone together with the failed follow-up.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM Movements")).toLong(), 1);
    // The rebuilt chain on the older row must be undone as well; removing just the new movement
    // would not be enough.
    EXPECT_EQ(moveText(1, QStringLiteral("MoveIDType")), chainBefore);
}

} // namespace

} // namespace animal_status_tests
