// New units of measure and stock items: counters, cut codes, optional columns and notices.
#include "AccountsFixture.h"

#include "accounts/StockItems.h"
#include "vb/VbError.h"

namespace {

using accountstest::day;

// Adds units of measure and stock items through the accounts functions and checks the saved rows,
// the next-number counters in CONTROL and the notices shown. A new record takes its key from its
// counter, which then moves on by one; a refused or failed addition must leave the counter as it
// was. Items arrive as a positional array whose length decides which optional columns are written,
// so the tests vary that length.
class StockItemsTest : public accountstest::AccountsFixture {
protected:
    static std::int32_t counter(const char *column)
    {
        // A column name can't be bound as a query parameter, so it is placed into the text itself.
        return static_cast<std::int32_t>(number(QStringLiteral("SELECT %1 FROM CONTROL").arg(QLatin1String(column))));
    }
    static accounts::DSItemArray itemArray(size_t size)
    {
        // Size must be at least 33, because index 32 is filled below. Unset positions hold the
        // number 0, not an empty value.
        accounts::DSItemArray values(size, vb::Variant(std::int32_t(0)));
        values[0] = QStringLiteral("ZM");
        values[1] = std::int32_t(77777);          // never the key
        values[4] = QStringLiteral("REF");
        // The padding is deliberate: the notice checked later shows the name without it.
        values[5] = QStringLiteral("  PENICILLIN  ");
        values[25] = QString();                   // Leraps columns: empty text is 0
        values[26] = QString();
        values[32] = day(2024, 2, 3);
        return values;
    }
};

TEST_F(StockItemsTest, UnitsAreAddedWithTheirCounterOrNotAtAll)
{
    dao::Recordset units = db().openRecordset(QStringLiteral("SELECT * FROM UoM"));
    // Read before the addition, since the call moves the counter on.
    const std::int32_t next = counter("CFNextUoMNo");
    std::int32_t newNumber = 0;
    // The two leading spaces use up two of the ten characters, so "ML" is lost before trimming
    // leaves BOTTLE50.
    EXPECT_TRUE(accounts::AddNewUoM(units, QStringLiteral("  BOTTLE50ML"), newNumber, false));
    EXPECT_EQ(newNumber, next);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT UoMCode FROM UoM WHERE UoMNo = ?"), {next}).toString(),
              QStringLiteral("BOTTLE50")); // cut to ten characters, then trimmed
    EXPECT_EQ(counter("CFNextUoMNo"), next + 1);

    const struct {
        bool quiet;
        int messages;
    } cases[] = {{false, 1}, {true, 0}};
    for (const auto &c : cases) {
        messages->clear();
        // The code is already in the table, so the call returns false; the quiet flag suppresses
        // the message but not the refusal.
        EXPECT_FALSE(accounts::AddNewUoM(units, QStringLiteral("kg"), newNumber, c.quiet));
        ASSERT_EQ(static_cast<int>(messages->shown().size()), c.messages);
        if (c.messages) {
            EXPECT_EQ(messages->shown()[0].prompt, QStringLiteral("Unit of Measure already exists!"));
        }
        EXPECT_EQ(counter("CFNextUoMNo"), next + 1);
        // The open recordset sees the unit added through it, and the refused one leaves no
        // half-made row behind.
        EXPECT_EQ(units.recordCount(), 4);
    }
    EXPECT_EQ(number(QStringLiteral("SELECT Count(*) FROM UoM")), 4);
    EXPECT_TRUE(accounts::AddNewUoM(units, QStringLiteral("TUBE"), newNumber, false)); // still usable
    EXPECT_EQ(newNumber, next + 1);
}

TEST_F(StockItemsTest, ItemsTakeTheStockCounterAndTheirOptionalColumns)
{
    // Length 33 stops before the optional values. Length 34 adds index 33, the check interval, and
    // one notice; length 40 also reaches indexes 34 and 35, giving a second notice and the weight.
    const struct {
        size_t size;
        int notices;
        bool weightWritten;
    } cases[] = {{33, 0, false}, {34, 1, false}, {40, 2, true}};
    for (const auto &c : cases) {
        messages->clear();
        accounts::DSItemArray values = itemArray(c.size);
        if (c.size >= 34)
            values[33] = std::int32_t(14);
        if (c.size >= 35)
            values[34] = std::int32_t(3);
        if (c.size >= 36)
            values[35] = 2.5;
        const std::int32_t next = counter("CFNextStockID");
        // The returned key is the counter's value, even though the array carries 77777 at index 1.
        EXPECT_EQ(accounts::AddNewDSItem(values), next);
        EXPECT_EQ(counter("CFNextStockID"), next + 1);
        dao::Recordset row = db().openRecordset(QStringLiteral("SELECT * FROM Deadstock WHERE DSIDNo = ?"),
                                                dao::RecordsetType::Snapshot, {next});
        EXPECT_EQ(row.value(QStringLiteral("DSLerapsMaxDose")).toDouble(), 0);
        EXPECT_EQ(row.value(QStringLiteral("DSAvPDate")).toDate(), day(2024, 2, 3));
        // With a shorter array the weight must read as 0 rather than cause a read past the end.
        EXPECT_EQ(row.value(QStringLiteral("DSWeightKg")).toDouble(), c.weightWritten ? 2.5 : 0);
        EXPECT_EQ(row.value(QStringLiteral("DSChkInterval")).toLong(), c.size >= 34 ? 14 : 0);
        ASSERT_EQ(static_cast<int>(messages->shown().size()), c.notices) << c.size;
        if (c.notices) {
            EXPECT_EQ(messages->shown()[0].prompt,
                      QStringLiteral("Follow up reminder activated.[BREAK][BREAK]Any new 'PENICILLIN' events recorded "
                                     "will trigger a follow up reminder if relevant."));
        }
    }
    // These calls passed no side array, so no side row may appear.
    EXPECT_EQ(number(QStringLiteral("SELECT Count(*) FROM DSXRB")), 0);
}

TEST_F(StockItemsTest, SideRowGoesWithItsItemAndErrorsKeepTheirText)
{
    // The first element is left empty; the row is found afterwards under the new item's key. Index
    // 6 holds the volume, 750.
    accounts::DSXRBItemArray side = {vb::Variant(), 4.5, 1.0, 2.0, 3.0, QStringLiteral("A"), 750.0, QStringLiteral("ML")};
    const std::int32_t id = accounts::AddNewDSItem(itemArray(33), side);
    EXPECT_EQ(number(QStringLiteral("SELECT DSXRBVolMl FROM DSXRB WHERE DSXRBDSID = ?"), {id}), 750);

    // A key already taken: nothing saved, the counter unchanged, the engine's text kept.
    db().execute(QStringLiteral("UPDATE CONTROL SET CFNextStockID = ?"), {id});
    try {
        accounts::AddNewDSItem(itemArray(33));
        ADD_FAILURE();
    } catch (const vb::VbError &error) {
        // 3022 is the database engine's duplicate key error, raised because the counter was set
        // back to an item that exists.
        EXPECT_EQ(error.number(), 3022);
        // The routine's name is put in front of the original source, which keeps the path of the
        // error readable.
        EXPECT_TRUE(error.source().startsWith(QStringLiteral("<3> AddNewDSItem|")));
        EXPECT_FALSE(error.description().isEmpty());
    }
    // The counter still equals the taken key, so its increase doesn't outlive the failed insert.
    EXPECT_EQ(counter("CFNextStockID"), id);
}

} // namespace
