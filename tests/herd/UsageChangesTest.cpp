// Deleting and amending usage rows: re-plans, check marks, valuation, the two amendment paths,
// splits, and the all-or-nothing failures.
#include "UsageChangesFixture.h"

#include "vb/VbError.h"

namespace {

using herdtest::StoredUsage;

class UsageChangesTest : public herdtest::UsageChangesFixture {};

// An empty recordset is an error and not a silent success. The explanation travels in the error's
// source, after the function's name, and the description stays empty.
TEST_F(UsageChangesTest, DeleteOfNoRowsRaises2056)
{
    dao::Recordset none = open(-5);
    try {
        herd::DeleteSimpleUsageRecord(none);
        FAIL() << "no error";
    } catch (const vb::VbError &e) {
        EXPECT_EQ(e.number(), 2056);
        EXPECT_EQ(e.source(), QStringLiteral("DeleteSimpleUsageRecord|No Usage records Supplied"));
        EXPECT_TRUE(e.description().isEmpty());
    }
}

// A status 3 row holds a plan and its actual use. Deleting it takes away the use and leaves the
// plan as a status 1 row, with the use date absent and the daily quantity 0. Without a re-plan the
// old plan of 29 April and 4 a day stays; with one, the array's 8 May and 9 a day replace it.
TEST_F(UsageChangesTest, DeletingAStatus3RowLeavesItsPlan)
{
    for (const bool withReplan : {false, true}) {
        db().execute(QStringLiteral("DELETE FROM Usage"));
        StoredUsage u;
        u.date = day;
        u.status = 3;
        u.estimate = plus(day, -2);
        u.quantityEst = 4;
        const std::int32_t id = store(u);
        dao::Recordset rs = open(id);
        // A copy of the row with another plan. It is handed over in the second round only.
        herd::UsageRecordArray replan = arrayOf(rs);
        replan[herd::UsageElement::UseDateEst] = plus(day, 7);
        replan[herd::UsageElement::UseQtyPerDayEst] = 9.0;
        herd::DeleteSimpleUsageRecord(rs, {}, withReplan ? &replan : nullptr);
        ASSERT_EQ(countOf("Usage"), 1) << withReplan;
        // The one remaining row is read without its ID, so the test does not rely on the plan
        // keeping the deleted row's UseID.
        dao::Recordset left = db().openRecordset(QStringLiteral("SELECT * FROM Usage"), dao::RecordsetType::Snapshot);
        EXPECT_EQ(left.value(QStringLiteral("UseStatus")).toLong(), 1);
        EXPECT_EQ(left.value(QStringLiteral("UseDSID")).toLong(), kMedicine);
        EXPECT_EQ(left.value(QStringLiteral("UseLSID")).toLong(), kCow);
        EXPECT_EQ(left.value(QStringLiteral("UseDesc")).toString(), QStringLiteral("ROW"));
        EXPECT_EQ(left.value(QStringLiteral("UseDateEst")).toDate(), withReplan ? plus(day, 7) : plus(day, -2));
        EXPECT_EQ(left.value(QStringLiteral("UseQtyPerDayEst")).toDouble(), withReplan ? 9.0 : 4.0);
        EXPECT_EQ(left.value(QStringLiteral("UseDate")).toDate(), herdtest::absentDate());
        EXPECT_EQ(left.value(QStringLiteral("UseQtyPerDay")).toDouble(), 0.0);
    }
}

// Deleting a row with a stocked item starts one valuation, for a plan as well as for an actual
// use. A row with item 0 has nothing to value, and the import's options leave the valuation out.
TEST_F(UsageChangesTest, DeleteValuesOnlyRowsWithAStockedItem)
{
    const struct {
        const char *name;
        std::int32_t item;
        int status;
        herd::UsageDeleteOptions options;
        int valuations;
    } cases[] = {
        {"stocked actual", kMedicine, 2, {}, 1},
        {"stocked planned row", kMedicine, 1, {}, 1},
        {"no item", 0, 2, {}, 0},
        {"import options", kMedicine, 2, herd::ImportEventDeleteOptions(), 0},
    };
    for (const auto &c : cases) {
        fakes->calls.clear();
        StoredUsage u;
        u.item = c.item;
        u.date = day;
        u.status = c.status;
        u.checked = true;
        dao::Recordset rs = open(store(u));
        herd::DeleteSimpleUsageRecord(rs, c.options);
        EXPECT_EQ(fakes->of("SV_UpdateStockVal").size(), c.valuations) << c.name;
        // The caller's recordset must show no row once the delete has gone through.
        EXPECT_EQ(rs.recordCount(), 0) << c.name;
    }
}

// The row five days before the deleted one ends with the deleted row's own mark: it stays checked
// if that one was checked and loses its mark if not. A row thirty days before is out of reach and
// stays checked.
TEST_F(UsageChangesTest, DeleteHandsTheCheckMarkBack)
{
    for (const bool deletedChecked : {false, true}) {
        db().execute(QStringLiteral("DELETE FROM Usage"));
        // Cleared first, so that finding it set at the end shows the delete did it.
        g().g_blnSchUp = false;
        StoredUsage older;
        older.date = plus(day, -5);
        older.checked = true;
        const std::int32_t olderId = store(older);
        StoredUsage outside = older;
        outside.date = plus(day, -30);
        const std::int32_t outsideId = store(outside);
        StoredUsage gone;
        gone.date = day;
        gone.checked = deletedChecked;
        dao::Recordset rs = open(store(gone));
        herd::DeleteSimpleUsageRecord(rs);
        EXPECT_EQ(field(olderId, "UseChecked").toBool(), deletedChecked) << deletedChecked;
        EXPECT_TRUE(field(outsideId, "UseChecked").toBool());
        EXPECT_TRUE(g().g_blnSchUp);
    }
}

// The row has a plan to keep as well as a use to delete, so the failing valuation must undo both
// changes. The whole table is compared, and the caller's recordset must still stand on the same
// row.
TEST_F(UsageChangesTest, FailedDeleteLeavesTheRowAndTheRecordsetOnIt)
{
    StoredUsage u;
    u.date = day;
    u.status = 3;
    u.estimate = plus(day, 2);
    const std::int32_t id = store(u);
    const QString before = usageTable();
    dao::Recordset rs = open(id);
    // The fake valuation raises 3021 with its own source, and the delete puts its name in front of
    // that.
    fakes->failIn = QStringLiteral("SV_UpdateStockVal");
    try {
        herd::DeleteSimpleUsageRecord(rs);
        FAIL() << "no error";
    } catch (const vb::VbError &e) {
        EXPECT_EQ(e.number(), 3021);
        EXPECT_EQ(e.source(), QStringLiteral("DeleteSimpleUsageRecord|FakeNeighbours"));
    }
    EXPECT_EQ(usageTable(), before);
    EXPECT_EQ(rs.value(QStringLiteral("UseID")).toLong(), id);
}

// The stored value 10.00 covers 2 a day for 5 days, so a unit is worth 1.00. At 3 a day the row
// has 15 units and must be worth 15.00, whatever the item costs now.
TEST_F(UsageChangesTest, AmendRevaluesFromTheStoredUnitValue)
{
    StoredUsage u;
    u.date = day;
    u.quantity = 2;
    u.days = 5;
    u.avValue = 10.0;
    const std::int32_t id = store(u);
    dao::Recordset rs = open(id);
    herd::UsageRecordArray usage = arrayOf(rs);
    usage[herd::UsageElement::UseQtyPerDay] = 3.0;
    herd::AmendSimpleUsageRecord(usage, rs);
    EXPECT_DOUBLE_EQ(field(id, "UseAvValue").toDouble(), 15.0);
    // The item stays the same, so one valuation is enough.
    EXPECT_EQ(fakes->of("SV_UpdateStockVal"), QStringList{QStringLiteral("SV_UpdateStockVal(100,Usage)")});
    EXPECT_EQ(field(id, "UseTradNom").toString(), QStringLiteral("E5220"));
    EXPECT_EQ(rs.value(QStringLiteral("UseID")).toLong(), id);
}

// With another item the old row value of 25.00 no longer applies. Value, nominal and cost centre
// are worked out anew, and both items are valued, the new one before the old.
TEST_F(UsageChangesTest, AmendToAnotherItemRevaluesBoth)
{
    // Currency columns hold ten-thousandths, so 40000 is a cost of 4.00.
    db().execute(QStringLiteral("INSERT INTO Deadstock (DSIDNo, DSIDType, DSStkFlag, DSDesc, DSFixed, DSTradNom, DSCost) "
                                "VALUES (102, 'ZM', -1, 'OXYTET', '', 'E5230', 40000)"));
    StoredUsage u;
    u.date = day;
    u.avValue = 25.0;
    const std::int32_t id = store(u);
    // Done before the row is loaded, so the array carries B9 too. Getting B1 back shows that the
    // stock type is taken from the animal.
    db().execute(QStringLiteral("UPDATE Usage SET UseLSIDType = 'B9' WHERE UseID = ?"), {id});
    dao::Recordset rs = open(id);
    herd::UsageRecordArray usage = arrayOf(rs);
    usage[herd::UsageElement::UseDSID] = 102;
    herd::AmendSimpleUsageRecord(usage, rs);
    EXPECT_EQ(fakes->of("SV_UpdateStockVal"),
              (QStringList{QStringLiteral("SV_UpdateStockVal(102,Usage)"), QStringLiteral("SV_UpdateStockVal(100,Usage)")}));
    EXPECT_EQ(field(id, "UseTradNom").toString(), QStringLiteral("E5230"));
    EXPECT_EQ(field(id, "UseCCNo").toString(), QStringLiteral("GRP5"));
    EXPECT_EQ(field(id, "UseLSIDType").toString(), QStringLiteral("B1"));
    EXPECT_DOUBLE_EQ(field(id, "UseAvValue").toDouble(), 40.0); // 4.00 x 2 x 5
}

// Moving the use from 2024 to 2025 does not amend the row in place: the old row goes and a new one
// with its own ID is stored.
TEST_F(UsageChangesTest, AmendIntoTheNextYearDeletesAndCreates)
{
    StoredUsage u;
    u.date = day;
    const std::int32_t id = store(u);
    dao::Recordset rs = open(id);
    herd::UsageRecordArray usage = arrayOf(rs);
    usage[herd::UsageElement::UseDate] = vb::DateSerial(2025, 2, 1);
    herd::AmendSimpleUsageRecord(usage, rs);
    EXPECT_EQ(rowsOf(QStringLiteral("UseID = ?"), {id}), 0);
    EXPECT_EQ(rowsOf(QStringLiteral("UseDate = ?"), {vb::DateSerial(2025, 2, 1)}), 1);
    EXPECT_EQ(rs.recordCount(), 0); // still on the deleted row
    EXPECT_EQ(fakes->of("SV_UpdateStockVal").size(), 2); // the old year and the new
}

// Changing the date of a status 3 row parts the use from its plan. The row itself keeps its ID,
// moves to 2 May and becomes status 2, while a new status 1 row takes the plan of 30 April and 4 a
// day. When forced, the one row keeps status 3 and just moves.
TEST_F(UsageChangesTest, MovingAStatus3RowSplitsItUnlessForced)
{
    for (const bool forced : {false, true}) {
        db().execute(QStringLiteral("DELETE FROM Usage"));
        StoredUsage u;
        u.date = day;
        u.status = 3;
        u.estimate = plus(day, -1);
        u.quantityEst = 4;
        const std::int32_t id = store(u);
        dao::Recordset rs = open(id);
        herd::UsageRecordArray usage = arrayOf(rs);
        usage[herd::UsageElement::UseDate] = plus(day, 1);
        // As the import amends: without the revision, which would merge the two rows again.
        herd::AmendSimpleUsageRecord(usage, rs, herd::ImportEventAmendOptions(forced));
        EXPECT_EQ(field(id, "UseStatus").toLong(), forced ? 3 : 2) << forced;
        EXPECT_EQ(field(id, "UseDate").toDate(), plus(day, 1));
        EXPECT_EQ(countOf("Usage"), forced ? 1 : 2) << forced;
        if (!forced) {
            // The row that keeps the use must give up its planned date, or the plan would be
            // stored twice.
            EXPECT_EQ(field(id, "UseDateEst").toDate(), herdtest::absentDate());
            EXPECT_EQ(rowsOf(QStringLiteral("UseStatus = 1 AND UseDateEst = ? AND UseQtyPerDayEst = 4"), {plus(day, -1)}), 1);
        }
    }
}

// 3 May 2024 takes the amendment in place, and 3 May 2025 the path that deletes and creates. Usage
// type S is refused on both, and on the second path the old row must still be there afterwards.
TEST_F(UsageChangesTest, RefusedAmendmentChangesNothingOnEitherPath)
{
    for (const vb::Date newDate : {vb::DateSerial(2024, 5, 3), vb::DateSerial(2025, 5, 3)}) {
        db().execute(QStringLiteral("DELETE FROM Usage"));
        StoredUsage u;
        u.date = day;
        u.status = 3;
        u.estimate = plus(day, -1);
        const std::int32_t id = store(u);
        const QString before = usageTable();
        dao::Recordset rs = open(id);
        herd::UsageRecordArray usage = arrayOf(rs);
        usage[herd::UsageElement::UseType] = QStringLiteral("S");
        usage[herd::UsageElement::UseDate] = newDate;
        try {
            herd::AmendSimpleUsageRecord(usage, rs);
            FAIL() << "no error";
        } catch (const vb::VbError &e) {
            EXPECT_EQ(e.number(), 2056);
            // The source is compared at its two ends, so a name added between them on one path
            // does not matter.
            EXPECT_TRUE(e.source().startsWith(QLatin1String("AmendSimpleUsageRecord|"))) << e.source().toStdString();
            EXPECT_TRUE(e.source().endsWith(QLatin1String("Can't handle usage type S"))) << e.source().toStdString();
        }
        EXPECT_EQ(usageTable(), before);
        EXPECT_EQ(rs.value(QStringLiteral("UseID")).toLong(), id);
    }
}

} // namespace
