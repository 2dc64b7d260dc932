/*
 * Checks that rows stored through NewTableRow match those a DAO-style dynaset would store, with
 * the dynaset itself as the reference. Two identical in-memory tables receive the same
 * assignments, one by each route, and their contents and row ids are compared. Further tests cover
 * text that is too long, a column added between two rows, and rows that overlap or are abandoned.
 * A row is filled through row() and reaches the table only with insert().
 */
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "herd/NewTableRow.h"
#include "support/QueryRows.h"
#include "vb/VbError.h"

#include <gtest/gtest.h>

namespace {

// Each kind of column, with and without a default; the rows a dynaset and a NewTableRow store from
// the same assignments must be the same, row ids included.
std::shared_ptr<dao::Database> tableOfEveryKind()
{
    auto db = dao::Database::openInMemory();
    db->execute(QStringLiteral("CREATE TABLE T (TID INTEGER PRIMARY KEY AUTOINCREMENT, TText TEXT(4), TFlag YESNO DEFAULT -1, "
                               "TOff YESNO DEFAULT 0, TDay DATE, TStamp DATETIME, TMoney CURRENCY, TLong LONG DEFAULT 7, "
                               "TShort INTEGER16, TReal DOUBLE)"));
    // Storing and deleting id 40 moves the AUTOINCREMENT counter on, so the next row is 41. A
    // route that worked out ids from the rows present would give 1 and be caught.
    db->execute(QStringLiteral("INSERT INTO T (TID) VALUES (40)"));
    db->execute(QStringLiteral("DELETE FROM T"));
    return db;
}

using Assignments = std::vector<std::pair<QString, vb::Variant>>;

void assign(dao::Recordset &rs, const Assignments &values)
{
    for (const auto &[name, value] : values)
        rs.setValue(name, value);
}

// quote() keeps Null, text and numbers apart in the output, so a value stored as '12' does not
// match one stored as 12.
QStringList storedRows(dao::Database &db)
{
    return testsupport::queryRows(db, QStringLiteral("SELECT TID, quote(TText), quote(TFlag), quote(TOff), quote(TDay), "
                                                     "quote(TStamp), quote(TMoney), quote(TLong), quote(TShort), "
                                                     "quote(TReal) FROM T ORDER BY TID"));
}

TEST(NewTableRowTest, StoresWhatADynasetStores)
{
    // The cases cover untouched defaults, values that need converting to the column's type, and a
    // Null assigned over a default of 7.
    const std::vector<Assignments> cases = {
        {},
        {{QStringLiteral("TText"), 12}, {QStringLiteral("TFlag"), 0}, {QStringLiteral("TDay"), vb::Date{45000.75}}},
        {{QStringLiteral("TStamp"), vb::Date{45000.5}}, {QStringLiteral("TMoney"), 2.345}, {QStringLiteral("TShort"), 3.6}},
        {{QStringLiteral("TLong"), vb::Variant::null()}, {QStringLiteral("TOff"), QStringLiteral("True")},
         {QStringLiteral("TReal"), QStringLiteral("1.5")}},
    };
    auto viaDynaset = tableOfEveryKind();
    auto viaInsert = tableOfEveryKind();
    for (const Assignments &values : cases) {
        // No row has the id -1, so this opens an empty recordset that serves only for adding.
        dao::Recordset rs = viaDynaset->openRecordset(QStringLiteral("SELECT * FROM T WHERE TID = -1"));
        rs.addNew();
        assign(rs, values);
        rs.update();
        // After update() a dynaset does not stand on the row it added; the bookmark takes it there
        // so that the new TID can be read.
        rs.setBookmark(rs.lastModified());
        herd::NewTableRow row(*viaInsert, QStringLiteral("T"));
        assign(row.row(), values);
        EXPECT_EQ(row.insert(), rs.value(QStringLiteral("TID")).toLong());
    }
    EXPECT_EQ(storedRows(*viaInsert), storedRows(*viaDynaset));
}

TEST(NewTableRowTest, TooLongTextIsRefusedAsByADynaset)
{
    auto db = tableOfEveryKind();
    herd::NewTableRow row(*db, QStringLiteral("T"));
    // TText holds four characters. The fifth is refused on assignment, before any insert is tried.
    EXPECT_THROW(row.row().setValue(QStringLiteral("TText"), QStringLiteral("12345")), vb::VbError);
    row.row().cancelUpdate();
    EXPECT_TRUE(storedRows(*db).isEmpty());
}

} // namespace

namespace {

TEST(NewTableRowTest, SeesAColumnAddedAfterAnEarlierRow)
{
    auto db = tableOfEveryKind();
    // This first insert comes before the ALTER TABLE, so a column list remembered from it would
    // lack TNew.
    herd::NewTableRow(*db, QStringLiteral("T")).insert();
    db->execute(QStringLiteral("ALTER TABLE T ADD COLUMN TNew TEXT(3) DEFAULT 'abc'"));
    herd::NewTableRow row(*db, QStringLiteral("T"));
    ASSERT_TRUE(row.row().hasField(QStringLiteral("TNew")));
    const qint64 id = row.insert();
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT TNew FROM T WHERE TID = ?"), {static_cast<std::int32_t>(id)}).toString(),
              QStringLiteral("abc"));
}

} // namespace

namespace {

// Rows of one table share what they can; a row begun while another is being filled, and a row
// given up half filled, must leave nothing of theirs in the next one.
TEST(NewTableRowTest, RowsBegunTogetherOrGivenUpStayApart)
{
    auto db = tableOfEveryKind();
    {
        // Leaves its scope without insert(), so it must store nothing and use up no id.
        herd::NewTableRow given(*db, QStringLiteral("T"));
        given.row().setValue(QStringLiteral("TText"), QStringLiteral("gone"));
        given.row().setValue(QStringLiteral("TLong"), 99);
    }
    herd::NewTableRow outer(*db, QStringLiteral("T"));
    outer.row().setValue(QStringLiteral("TText"), QStringLiteral("out"));
    {
        // Begun after outer but inserted before it, so inner gets 41 and outer 42. Ids are given
        // out at insert, not when a row is begun.
        herd::NewTableRow inner(*db, QStringLiteral("T"));
        EXPECT_TRUE(inner.row().value(QStringLiteral("TText")).isNull());
        inner.row().setValue(QStringLiteral("TShort"), 5);
        inner.insert();
    }
    outer.insert();
    // Must show only defaults (-1, 0 and 7): neither "out" nor 5 nor the abandoned 99 may appear
    // in it.
    herd::NewTableRow after(*db, QStringLiteral("T"));
    after.insert();
    EXPECT_EQ(storedRows(*db), QStringList({QStringLiteral("41|NULL|-1|0|NULL|NULL|NULL|7|5|NULL"),
                                            QStringLiteral("42|'out'|-1|0|NULL|NULL|NULL|7|NULL|NULL"),
                                            QStringLiteral("43|NULL|-1|0|NULL|NULL|NULL|7|NULL|NULL")}));
}

} // namespace
