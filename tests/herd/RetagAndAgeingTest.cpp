// Re-tag and sheep ageing movements.
#include "HerdDataset.h"
#include "dao/Recordset.h"
#include "herd/RetagMovement.h"
#include "herd/SheepAgeing.h"

namespace {

using herdtest::day;

// Adds a reader for the Livestock row of animal 1, the ID that the tests here give their animal.
class RetagAndAgeingTest : public herdtest::HerdDataset {
protected:
    QString livestockText(const QString &column)
    {
        // A column name cannot be bound as a parameter, so it is put into the SQL text. Callers
        // pass a plain column name.
        return db().scalar(QStringLiteral("SELECT %1 FROM Livestock WHERE LSIDNo = 1").arg(column)).toString();
    }
};

// The re-tag movement is stored in all three cases. The animal's own tag follows only when the new
// date is not before the stored re-tag of 1 June 2020 and the caller did not ask for the movement
// alone.
TEST_F(RetagAndAgeingTest, RetagChangesTheTagUnlessALaterOneDecides)
{
    // An equal date counts as the deciding one. That case also carries an apostrophe in the tag,
    // which must reach both tables unchanged.
    const struct {
        const char *name;
        vb::Date date;
        bool movementOnly;
        const char *tag;
        bool changed;
    } cases[] = {
        {"earlier than the stored re-tag", day(2020, 1, 1), false, "NEW1", false},
        {"same date as the stored re-tag", day(2020, 6, 1), false, "O'NEIL 2", true},
        {"movement only", day(2021, 1, 1), true, "NEW3", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        animal(1, QStringLiteral("B1"), day(2019, 1, 1), QStringLiteral("F"), QString(), QStringLiteral("OLD"));
        move(1, day(2020, 6, 1), "R", "", 0);
        bool changed = false;
        EXPECT_TRUE(herd::AddRetagMovement(1, QStringLiteral("B1"), c.date, 5, QString::fromLatin1(c.tag),
                                           QStringLiteral("DOC"), QStringLiteral("Retag"), changed, c.movementOnly,
                                           QStringLiteral("12"), QStringLiteral("abc"), QStringLiteral("MARK")));
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(livestockText(QStringLiteral("LSEarTag")), c.changed ? QString::fromLatin1(c.tag) : QStringLiteral("OLD"));
        // The movement just added has the highest MoveID, since the stored re-tag was inserted
        // before it.
        const std::int32_t added = db().scalar(QStringLiteral("SELECT max(MoveID) FROM Movements")).toLong();
        EXPECT_EQ(moveText(added, QStringLiteral("MoveTrans")), QString::fromLatin1(c.tag));
        EXPECT_EQ(moveField(added, QStringLiteral("MoveQty")).toLong(), 0);
        // The text argument "12" ends up as the number 12.
        EXPECT_EQ(moveField(added, QStringLiteral("MovePrevID")).toLong(), 12);
        EXPECT_EQ(moveField(added, QStringLiteral("MoveRegStatus")).toLong(), 2);
        // Both tables are emptied so that the next case can insert animal 1 again and starts
        // without the earlier re-tags.
        db().execute(QStringLiteral("DELETE FROM Movements; DELETE FROM Livestock"));
    }
}

// Same date rule as for re-tags, with the stored ageing on 1 June 2020: an earlier ageing is
// stored but leaves the sex at L, while one on that date or after it sets the new sex.
TEST_F(RetagAndAgeingTest, AgeingChangesTheSexUnlessALaterOneDecides)
{
    const struct {
        const char *name;
        vb::Date date;
        const char *sex;
        bool changed;
    } cases[] = {
        {"earlier than the stored ageing", day(2020, 1, 1), "T", false},
        {"same date as the stored ageing", day(2020, 6, 1), "'", true},
        {"after it", day(2021, 1, 1), "E", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        animal(1, QStringLiteral("S1"), day(2019, 1, 1), QStringLiteral("L"));
        const auto stored = move(1, day(2020, 6, 1), "Y", "L", 0, 0, QStringLiteral("X"));
        bool changed = false;
        EXPECT_TRUE(herd::AgeISheep(1, QStringLiteral("S1"), c.date, 5, QString::fromLatin1(c.sex), QStringLiteral("L"),
                                    QStringLiteral("Aged"), changed));
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(livestockText(QStringLiteral("LSSex")), c.changed ? QString::fromLatin1(c.sex) : QStringLiteral("L"));
        // The chain was rebuilt: the last ageing ends at the animal's sex.
        const std::int32_t last = db().scalar(QStringLiteral("SELECT MoveID FROM Movements ORDER BY MoveDate DESC, MoveID DESC LIMIT 1")).toLong();
        EXPECT_EQ(moveText(last, QStringLiteral("MoveSubType")), livestockText(QStringLiteral("LSSex")));
        EXPECT_FALSE(moveText(stored, QStringLiteral("MoveIDType")).isEmpty());
        db().execute(QStringLiteral("DELETE FROM Movements; DELETE FROM Livestock"));
    }
    // Covers all three cases, because the message list is not cleared between them.
    EXPECT_TRUE(messages->shown().empty());
}

// The amended row is the animal's only ageing. Moving it from 2021 back to 1 January 2020 with sex
// T changes the movement's date, yet the animal keeps E and changed stays false.
TEST_F(RetagAndAgeingTest, AmendingTheLatestAgeingToAnEarlierDateKeepsTheSex)
{
    animal(1, QStringLiteral("S1"), day(2019, 1, 1), QStringLiteral("E"));
    const auto latest = move(1, day(2021, 1, 1), "Y", "E", 0, 0, QStringLiteral("L"));
    // The movement to amend is handed over as an open dynaset standing on its row.
    dao::Recordset rs = db().openRecordset(QStringLiteral("SELECT * FROM Movements WHERE MoveID = ?"),
                                           dao::RecordsetType::Dynaset, {latest});
    bool changed = false;
    EXPECT_TRUE(herd::AmendAgeISheep(rs, 1, QStringLiteral("S1"), day(2020, 1, 1), 5, QStringLiteral("T"),
                                     QStringLiteral("L"), QStringLiteral("Aged"), changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(livestockText(QStringLiteral("LSSex")), QStringLiteral("E"));
    EXPECT_EQ(moveField(latest, QStringLiteral("MoveDate")).toDate(), day(2020, 1, 1));
    // The recordset belongs to the caller, so the amendment must not close it.
    EXPECT_TRUE(rs.isOpen());
}

// Animals of type S2 are turned away with a message and a false result, not with an error. Neither
// function may write a movement or set changed.
TEST_F(RetagAndAgeingTest, DiaryTypesAreRefused)
{
    animal(1, QStringLiteral("S2"), day(2019, 1, 1), QStringLiteral("L"));
    bool changed = false;
    EXPECT_FALSE(herd::AgeISheep(1, QStringLiteral("S2"), day(2020, 1, 1), 5, QStringLiteral("E"), QStringLiteral("L"),
                                 QString(), changed));
    // No movement has ID -1, so the recordset is empty and the refusal has to come without a row
    // to amend.
    dao::Recordset rs = db().openRecordset(QStringLiteral("SELECT * FROM Movements WHERE MoveID = -1"));
    EXPECT_FALSE(herd::AmendAgeISheep(rs, 1, QStringLiteral("S2"), day(2020, 1, 1), 5, QStringLiteral("E"),
                                      QStringLiteral("L"), QString(), changed));
    ASSERT_EQ(messages->shown().size(), 2u);
    EXPECT_EQ(messages->shown()[0].prompt, QStringLiteral("Cannot Age Diary Type Animals using this function 'AgeISheep'"));
    EXPECT_EQ(messages->shown()[1].prompt, QStringLiteral("Cannot Age Diary Type Animals using this function 'AmendAgeISheep'"));
    EXPECT_EQ(messages->shown()[0].buttons, 48);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM Movements")).toLong(), 0);
    EXPECT_FALSE(changed);
}

// The ageing is all or nothing. When rebuilding the chain raises an error, the new Y movement must
// be gone again, the sex must still be L and changed must not have been set.
TEST_F(RetagAndAgeingTest, FailedChainRebuildLeavesNoAgeing)
{
    animal(1, QStringLiteral("S1"), day(2019, 1, 1), QStringLiteral("L"));
    move(1, day(2019, 2, 1), "N", "Q", 1); // the rebuild stops here
    bool changed = false;
    // errorNumberOf runs the lambda and hands back the number of the error it raised, so the
    // checks below can look at what was left in the database.
    EXPECT_EQ(testsupport::errorNumberOf([&] {
                  herd::AgeISheep(1, QStringLiteral("S1"), day(2020, 1, 1), 5, QStringLiteral("E"), QStringLiteral("L"),
                                  QString(), changed);
              }),
              2134223);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM Movements WHERE MoveType = 'Y'")).toLong(), 0);
    EXPECT_EQ(livestockText(QStringLiteral("LSSex")), QStringLiteral("L"));
    EXPECT_FALSE(changed);
}

} // namespace
