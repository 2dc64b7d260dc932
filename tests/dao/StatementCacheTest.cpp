// The connection keeps its compiled statements by their text: what runs must always be the text
// as it stands, even when its string was changed after use.
#include "dao/RowReader.h"

#include "DaoTestSupport.h"

using vb::Variant;

namespace {

std::shared_ptr<dao::Database> numbersDatabase()
{
    auto db = dao::Database::openInMemory();
    db->execute("CREATE TABLE T (A LONG)");
    db->execute("INSERT INTO T VALUES (1), (2), (3)");
    return db;
}

// Many texts run once each: more than the connection keeps, so that every kept text gives way.
void crowdOut(dao::Database &db)
{
    for (int i = 0; i < 600; ++i)
        db.scalar(QStringLiteral("SELECT %1").arg(i));
}

TEST(StatementCache, AStringChangedAfterUseRunsAsItNowStands)
{
    auto db = numbersDatabase();
    QString sql = QStringLiteral("SELECT 1");
    EXPECT_EQ(db->scalar(sql).toLong(), 1);
    EXPECT_EQ(db->scalar(sql).toLong(), 1);
    sql[7] = QLatin1Char('2');
    EXPECT_EQ(db->scalar(sql).toLong(), 2);
    const QString same = QStringLiteral("SELECT ") + QLatin1Char('2'); // equal text, other string
    EXPECT_EQ(db->scalar(same).toLong(), 2);
    sql = QStringLiteral("SELECT 3");
    EXPECT_EQ(db->scalar(sql).toLong(), 3);
}

// A statement out with a reader while its text gives way (and while another statement of the
// text fails to compile) comes back whole, and the text runs again afterwards.
TEST(StatementCache, StatementsOutWhileTheirTextGivesWayComeBack)
{
    auto db = numbersDatabase();
    const QString sql = QStringLiteral("SELECT A FROM T WHERE A >= ? ORDER BY A");
    {
        dao::RowReader held(*db, sql, {Variant(std::int32_t(1))});
        ASSERT_TRUE(held.next());
        {
            dao::RowReader other(*db, sql, {Variant(std::int32_t(3))}); // a second statement of the text
            ASSERT_TRUE(other.next());
            EXPECT_EQ(other.value(0).toLong(), 3);
        }
        crowdOut(*db);
        ASSERT_TRUE(held.next());
        EXPECT_EQ(held.value(0).toLong(), 2);
    }
    crowdOut(*db);
    {
        dao::RowReader again(*db, sql, {Variant(std::int32_t(2))});
        ASSERT_TRUE(again.next());
        EXPECT_EQ(again.value(0).toLong(), 2);
    }

    const QString gone = QStringLiteral("SELECT B FROM U");
    db->execute("CREATE TABLE U (B LONG)");
    db->execute("INSERT INTO U VALUES (7)");
    EXPECT_EQ(db->scalar(gone).toLong(), 7);
    {
        dao::RowReader pending(*db, gone); // compiled, not yet run
        db->execute("DROP TABLE U");
        EXPECT_EQ(errorNumberOf([&] { db->scalar(gone); }), dao::err::NoSuchTable);
        EXPECT_EQ(errorNumberOf([&] { pending.next(); }), dao::err::NoSuchTable);
    }
    db->execute("CREATE TABLE U (B LONG)");
    db->execute("INSERT INTO U VALUES (8)");
    EXPECT_EQ(db->scalar(gone).toLong(), 8);
}

} // namespace
