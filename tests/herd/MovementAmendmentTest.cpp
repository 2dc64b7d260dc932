// Re-dating a birth: the carried movement values, the dams' calving records, the birth
// weighing, the failures that leave everything in place, and a calving that takes its calves.
#include "UsageChangesFixture.h"

#include "herd/AnimalFollowUps.h"
#include "herd/MovementAmendment.h"
#include "herd/UpdateAnimalDaysForAnimal.h"
#include "vb/VbError.h"

namespace {

using herdtest::StoredUsage;

// The status engine's follow-ups as the program wires them up later; nothing to see here.
class QuietFollowUps : public herd::AnimalFollowUps {
public:
    void GatherFertilityData(std::int32_t, const QString &) override {}
    void SetLivestockDaysAtRisk(std::int32_t) override {}
    void CalculateAnimalWeights(std::int32_t, const QString &) override {}
    void UpdateRecordings(std::int32_t) override {}
};

// The feed-day recalculation becomes a no-op, so nothing a test here checks can come from it. Like
// QuietFollowUps, it holds no state and could be shared between calls.
class NoFeedDays : public herd::GroupFeedDays {
public:
    void UpdateAnimalDaysForAnimal(std::int32_t, const vb::Dictionary<> *) override {}
};

// Every test starts with calf 700, born on `born`, whose genetic dam is animal 500 (LSGenDamID)
// and whose LSDamID is the surrogate 501. Movements, calvings and weighings are added by the tests
// themselves, because each case needs its own mix of them.
class MovementAmendmentTest : public herdtest::UsageChangesFixture {
protected:
    // These repeat the ids written as literals in the SQL of this fixture, so a change to one has
    // to be made in both places.
    static constexpr std::int32_t kCalf = 700, kSurrogate = 501, kHolding = 10;

    // The base SetUp has to run first: the statements below need its database, and the UPDATE
    // changes animal 500, which is not inserted here.
    void SetUp() override
    {
        UsageChangesFixture::SetUp();
        herd::setGroupFeedDays(std::make_shared<NoFeedDays>());
        herd::setAnimalFollowUps(std::make_shared<QuietFollowUps>());
        g().g_cnstValidAniLSTypes = QStringLiteral("B,S,G,P,D");
        db().execute(QStringLiteral(
            "INSERT INTO Customers (NAID, NARecType, NABusName) VALUES (10, 'B@', 'HOME'), (11, 'B', 'MARKET');"
            "INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSGroup, LSSex) VALUES (501, 'B1', 'UK501', 5, 'F');"
            "UPDATE Livestock SET LSSex = 'F', LSDOB = '2020-01-01' WHERE LSIDNo = 500;"));
        // The calf goes in separately because its birth date is bound as a parameter. That keeps
        // LSDOB equal to `born`, the date that the birth movement and the calvings also carry.
        db().execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSGroup, LSSex, LSDOB, LSGenDamID, "
                                    "LSDamID) VALUES (700, 'B1', 'UK700', 5, 'M', ?, 500, 501)"),
                     {born});
    }
    // The two hooks are set through free functions and outlive the fixture object, so they are
    // cleared here; otherwise the next test in the program would still find them installed.
    void TearDown() override
    {
        herd::setGroupFeedDays(nullptr);
        herd::setAnimalFollowUps(nullptr);
        UsageChangesFixture::TearDown();
    }
    // The birth movement with the calf's primary group move, which each amendment rebuilds.
    std::int32_t birthMovement(std::int32_t destination = kHolding)
    {
        // Tests call this once per case within one database. Emptying the table first leaves
        // exactly one group move for the calf, however often it is called.
        db().execute(QStringLiteral("DELETE FROM GroupMove"));
        db().execute(QStringLiteral("INSERT INTO GroupMove (GPMLSID, GPMDate, GPMPrimary, GPMSysDel, GPMGroup) "
                                    "VALUES (700, ?, -1, 0, 5)"),
                     {born});
        // The registration columns get different values (2, 3, 4, 5, TID, TID2), so a value
        // written to the wrong column shows up in the comparisons.
        db().execute(QStringLiteral("INSERT INTO Movements (MoveLSIDType, MoveLSID, MoveType, MoveDate, MoveDestination, "
                                    "MoveInvID, MoveTrans, MoveDocNo, MoveDesc, MoveRegStatus, MoveRegStatus2, MoveRegRow, "
                                    "MoveRegTID, MoveRegRow2, moveregtid2) "
                                    "VALUES ('B1', 700, 'B', ?, ?, 0, 'TRANS', 'DOC', 'BORN', 2, 3, 4, 'TID', 5, 'TID2')"),
                     {born, destination});
        // This is the id of the movement only because the Movements insert is the last one; the
        // GroupMove insert must stay above it.
        return static_cast<std::int32_t>(db().lastInsertId());
    }
    // Opens the one movement as a dynaset, the form in which the tests hand it to
    // AmendMovementRecord. The caller's recordset is itself checked after a failure, so it is kept
    // apart from the snapshot that calfMovement reads.
    dao::Recordset movementOf(std::int32_t id)
    {
        return db().openRecordset(QStringLiteral("SELECT * FROM Movements WHERE MoveID = ?"), dao::RecordsetType::Dynaset,
                                  {id});
    }
    // Finds rows by animal and not by MoveID, so the checks hold even if the amendment gives the
    // movement another id. Together with a record count of 1 it also shows that no second movement
    // was left behind.
    dao::Recordset calfMovement()
    {
        return db().openRecordset(QStringLiteral("SELECT * FROM Movements WHERE MoveLSID = 700"),
                                  dao::RecordsetType::Snapshot);
    }
    // Stores a calving for the given dam on the calf's birth date and returns the id of the usage
    // row, by which the tests later read its date back.
    std::int32_t calving(std::int32_t dam)
    {
        StoredUsage u;
        u.item = kCalved;
        u.itemType = "ZZ";
        u.animal = dam;
        u.date = born;
        return store(u);
    }
    // Null becomes -999 so that it cannot pass for a real 0. A registration row that was reset
    // must read 0; had it been set to Null, the comparison would fail.
    static long number(const dao::Recordset &rs, const char *column)
    {
        const vb::Variant v = rs.value(QString::fromLatin1(column));
        return v.isNull() ? -999 : v.toLong();
    }
    // Null becomes an empty string here, and Qt treats a null and an empty QString as equal. An
    // expected "" is therefore met by a Null column as well as by a blank one.
    static QString text(const dao::Recordset &rs, const char *column)
    {
        const vb::Variant v = rs.value(QString::fromLatin1(column));
        return v.isNull() ? QString() : v.toString();
    }

    const vb::Date born = vb::DateSerial(2024, 4, 1);
    const vb::Date moved = vb::DateSerial(2024, 4, 4);
};

// Runs the same stored movement through two sets of options: one that asks for no new values and
// one that replaces all of them. The new date must arrive in both.
TEST_F(MovementAmendmentTest, CarriedValuesKeepOrReplaceTheStoredOnes)
{
    herd::MovementAmendment keep;
    keep.skipDam = true;
    keep.skipFollowUps = true;
    keep.twoRegistrations = true; // the second registration is written only then
    // Copied after the three flags are set, so both cases skip the same steps and differ only in
    // the values assigned below.
    herd::MovementAmendment replace = keep;
    replace.destination = 11;
    replace.transfer = QStringLiteral("  NEWTRANS ");
    replace.docNo = QStringLiteral(" NEWDOC");
    replace.desc = QStringLiteral("NEWDESC  ");
    // Zero is a real status here and overwrites the stored 2. Only the untouched default, as in
    // the first case, keeps what is stored.
    replace.regStatus = 0;
    replace.regStatus2 = 6;
    // The reset flags clear the row number and the TID together: 4 and 5 become 0, and both TIDs
    // read back as blank.
    replace.resetRegistration = true;
    replace.resetRegistration2 = true;
    const struct {
        const char *name;
        herd::MovementAmendment options;
        long destination;
        const char *trans, *docNo, *desc;
        long regStatus, regStatus2, regRow, regRow2;
        const char *tid, *tid2;
    } cases[] = {
        {"0, blanks and -10 keep", keep, 10, "TRANS", "DOC", "BORN", 2, 3, 4, 5, "TID", "TID2"},
        {"values replace, trimmed", replace, 11, "NEWTRANS", "NEWDOC", "NEWDESC", 0, 6, 0, 0, "", ""},
    };
    for (const auto &c : cases) {
        // Without this the second case would find the first case's movement too, and the count of
        // 1 below would fail.
        db().execute(QStringLiteral("DELETE FROM Movements"));
        dao::Recordset movement = movementOf(birthMovement());
        // Starts as true so that the false expected afterwards must have been written by the call.
        // This test stores no weighing for the calf.
        bool weighed = true;
        herd::AmendMovementRecord(movement, kCalf, moved, c.options, weighed);
        EXPECT_FALSE(weighed) << c.name;
        dao::Recordset now = calfMovement();
        ASSERT_EQ(now.recordCount(), 1) << c.name;
        EXPECT_EQ(now.value(QStringLiteral("MoveDate")).toDate(), moved) << c.name;
        EXPECT_EQ(number(now, "MoveDestination"), c.destination) << c.name;
        EXPECT_EQ(text(now, "MoveTrans"), QString::fromLatin1(c.trans)) << c.name;
        EXPECT_EQ(text(now, "MoveDocNo"), QString::fromLatin1(c.docNo)) << c.name;
        EXPECT_EQ(text(now, "MoveDesc"), QString::fromLatin1(c.desc)) << c.name;
        EXPECT_EQ(number(now, "MoveRegStatus"), c.regStatus) << c.name;
        EXPECT_EQ(number(now, "MoveRegStatus2"), c.regStatus2) << c.name;
        EXPECT_EQ(number(now, "MoveRegRow"), c.regRow) << c.name;
        EXPECT_EQ(number(now, "MoveRegRow2"), c.regRow2) << c.name;
        EXPECT_EQ(text(now, "MoveRegTID"), QString::fromLatin1(c.tid)) << c.name;
        EXPECT_EQ(text(now, "moveregtid2"), QString::fromLatin1(c.tid2)) << c.name;
    }
    // The recorded calls are not cleared between the cases, so two means one group move amendment
    // for each case.
    EXPECT_EQ(fakes->of("AmendGroupMove").size(), 2);
}

// Only one dam's calving is moved. When both dams calved on the birth date the genetic one is
// taken and the surrogate's record keeps its date; the surrogate's moves only when the genetic dam
// has none.
TEST_F(MovementAmendmentTest, TheGeneticDamsCalvingMovesFirst)
{
    const struct {
        const char *name;
        bool geneticCalving, surrogateCalving, skipDam;
        bool geneticMoved, surrogateMoved;
    } cases[] = {
        {"both dams calved that day", true, true, false, true, false},
        {"only the surrogate", false, true, false, false, true},
        {"dam step skipped", true, true, true, false, false},
    };
    for (const auto &c : cases) {
        // A calving left from the case before would change which dam is chosen, so usages are
        // emptied along with the movements.
        db().execute(QStringLiteral("DELETE FROM Movements; DELETE FROM Usage"));
        messages->clear();
        // An id of 0 means that no calving was stored for this dam, and the date check for it is
        // skipped further down.
        const std::int32_t genetic = c.geneticCalving ? calving(kCow) : 0;
        const std::int32_t surrogate = c.surrogateCalving ? calving(kSurrogate) : 0;
        dao::Recordset movement = movementOf(birthMovement());
        herd::MovementAmendment options;
        options.skipDam = c.skipDam;
        options.quiet = true; // the dam message still shows
        bool weighed = false;
        herd::AmendMovementRecord(movement, kCalf, moved, options, weighed);
        if (genetic)
            EXPECT_EQ(field(genetic, "UseDate").toDate(), c.geneticMoved ? moved : born) << c.name;
        if (surrogate)
            EXPECT_EQ(field(surrogate, "UseDate").toDate(), c.surrogateMoved ? moved : born) << c.name;
        const bool anyMoved = c.geneticMoved || c.surrogateMoved;
        // This has to be an ASSERT, since the lines below read the first message and there may be
        // none.
        ASSERT_EQ(messages->shown().size(), anyMoved ? 1u : 0u) << c.name;
        if (anyMoved) {
            EXPECT_EQ(messages->shown()[0].prompt,
                      QStringLiteral("Dam's Calving record date has been automatically updated to 04/04/24."));
            EXPECT_EQ(messages->shown()[0].buttons, 64);
        }
    }
}

// A weighing of the calf dated on its birth must follow the movement to the new date, and the out
// flag must report it. The flag starts as false, so true can only come from the call.
TEST_F(MovementAmendmentTest, TheBirthWeighingMovesOrTheWeightsAreWorkedOut)
{
    StoredUsage weighing;
    weighing.item = kWeighed;
    weighing.itemType = "ZZ";
    weighing.animal = kCalf;
    weighing.date = born;
    const std::int32_t id = store(weighing);
    dao::Recordset movement = movementOf(birthMovement());
    herd::MovementAmendment options;
    options.skipDam = true;
    bool weighed = false;
    herd::AmendMovementRecord(movement, kCalf, moved, options, weighed);
    EXPECT_TRUE(weighed);
    EXPECT_EQ(field(id, "UseDate").toDate(), moved);
}

// Each case breaks a different step. Afterwards the old movement must still be there with its id
// and date, and the caller's recordset must still stand on it.
TEST_F(MovementAmendmentTest, FailuresLeaveTheMovementInPlace)
{
    const struct {
        const char *name;
        bool primaryGroupMove;
        std::int32_t destination;
        long number;
        const char *source;
    } cases[] = {
        {"no primary group move", false, kHolding, 50661, "Group Move"},
        {"movement not created again", true, 0, 50662, "Create Movement Record"},
    };
    for (const auto &c : cases) {
        db().execute(QStringLiteral("DELETE FROM Movements"));
        // In the second case the stored destination is 0 and the options give none either, so
        // there is no holding to create the new movement with.
        const std::int32_t id = birthMovement(c.destination);
        // birthMovement stores the group move as primary; this sets the flag for the case. The
        // first case therefore has a group move, but not a primary one.
        db().execute(QStringLiteral("UPDATE GroupMove SET GPMPrimary = ?"), {c.primaryGroupMove});
        fakes->calls.clear();
        dao::Recordset movement = movementOf(id);
        herd::MovementAmendment options;
        options.skipDam = true;
        bool weighed = false;
        // Written out by hand because both the number and the source of the error are checked.
        // ADD_FAILURE lets the remaining case run.
        try {
            herd::AmendMovementRecord(movement, kCalf, moved, options, weighed);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const vb::VbError &e) {
            EXPECT_EQ(e.number(), c.number) << c.name;
            EXPECT_EQ(e.source(), QString::fromLatin1(c.source)) << c.name;
        }
        dao::Recordset now = calfMovement();
        ASSERT_EQ(now.recordCount(), 1) << c.name;
        EXPECT_EQ(now.value(QStringLiteral("MoveID")).toLong(), id) << c.name;
        EXPECT_EQ(now.value(QStringLiteral("MoveDate")).toDate(), born) << c.name;
        EXPECT_EQ(movement.value(QStringLiteral("MoveID")).toLong(), id) << c.name;
        // A missing primary group move is noticed before any recorded call is made. The other case
        // fails later, so nothing is claimed about its calls.
        if (!c.primaryGroupMove)
            EXPECT_TRUE(fakes->calls.isEmpty()) << c.name;
    }
}

// The mode decides which neighbour is loaded with the row: "+" for 120 gives 119 and 120, "-"
// gives 120 and 121, while "!+" and the empty mode give the row alone.
TEST_F(MovementAmendmentTest, LoadMovementRecordModes)
{
    db().execute(QStringLiteral("INSERT INTO Movements (MoveID, MoveLSID) VALUES (119, 700), (120, 700), (121, 700)"));
    const struct {
        const char *mode;
        std::int32_t id;
        std::vector<long> ids;
        long current;
    } cases[] = {
        {"+", 120, {119, 120}, 119},
        {"-", 120, {120, 121}, 120},
        {"!+", 120, {120}, 120},
        {"", 121, {121}, 121},
    };
    for (const auto &c : cases) {
        dao::Recordset rs;
        ASSERT_TRUE(herd::LoadMovementRecord(rs, c.id, QString::fromLatin1(c.mode))) << c.mode;
        // The current row must be read before the loop below, which moves the cursor.
        EXPECT_EQ(rs.value(QStringLiteral("MoveID")).toLong(), c.current) << c.mode;
        std::vector<long> ids;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            ids.push_back(rs.value(QStringLiteral("MoveID")).toLong());
        EXPECT_EQ(ids, c.ids) << c.mode;
    }
    // Mode "-" needs a pair, and 121 is the highest id, so only one row is found. Id 130 does not
    // exist, which stops the modes that load a single row.
    const struct {
        const char *mode;
        std::int32_t id;
        const char *text;
    } fatal[] = {
        {"-", 121, "Error Loading Ageing Movements - <> 2 Records Found"},
        {"!-", 130, "Unable to find Movement to Lock To"},
        {"", 130, "Unable to find Movement to Lock To"},
    };
    for (const auto &c : fatal) {
        messages->clear();
        dao::Recordset rs;
        EXPECT_THROW(herd::LoadMovementRecord(rs, c.id, QString::fromLatin1(c.mode)), vb::ProgramEnd) << c.mode;
        ASSERT_EQ(messages->shown().size(), 1u) << c.mode;
        EXPECT_TRUE(messages->shown()[0].prompt.contains(QString::fromLatin1(c.text))) << c.mode;
    }
}

// Approaches from the other side: the date is changed on the dam's calving, and the calf's birth
// date and birth movement have to follow.
TEST_F(MovementAmendmentTest, AMovedCalvingTakesItsCalves)
{
    const std::int32_t calvingId = calving(kCow);
    birthMovement();
    dao::Recordset rs = open(calvingId);
    // The array starts as a copy of the stored record and only its date is changed, so the date is
    // the one difference that the amendment sees.
    herd::UsageRecordArray usage = arrayOf(rs);
    usage[herd::UsageElement::UseDate] = moved;
    herd::AmendSimpleUsageRecord(usage, rs);
    EXPECT_EQ(field(calvingId, "UseDate").toDate(), moved);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT LSDOB FROM Livestock WHERE LSIDNo = 700")).toDate(), moved);
    dao::Recordset now = calfMovement();
    ASSERT_EQ(now.recordCount(), 1);
    EXPECT_EQ(now.value(QStringLiteral("MoveDate")).toDate(), moved);
    EXPECT_TRUE(messages->shown().empty()); // the dam step is left out for the calves
}

} // namespace
