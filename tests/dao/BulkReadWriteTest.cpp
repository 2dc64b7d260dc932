/*
 * Holds the prepared and forward-reading database paths to the results of the ordinary ones.
 * PreparedStatement must store, count and fail as execute does, whether values come as Variants or
 * by their own types, and RowReader must return what a snapshot of the same query returns. Each
 * test gets its own database from kindsDatabase, and the expected sums and row counts rely on
 * Kinds starting empty.
 */
#include "dao/PreparedStatement.h"
#include "dao/Recordset.h"
#include "dao/RowReader.h"

#include "DaoTestSupport.h"

TEST(PreparedStatement, RunsAgainWithFreshParametersAndCountsLikeExecute)
{
    auto db = kindsDatabase();
    dao::PreparedStatement insert(*db, QStringLiteral("INSERT INTO Kinds (Name, Big, Day) VALUES (?, ?, ?)"));
    EXPECT_EQ(insert.execute({QStringLiteral("a"), 1, vb::Date{45000}}), 1);
    EXPECT_EQ(insert.execute({QStringLiteral("b"), 2, vb::Variant::null()}), 1);
    EXPECT_EQ(db->recordsAffected(), 1);

    // A failed run raises as execute does and leaves the statement ready for the next.
    EXPECT_EQ(errorNumberOf([&] { insert.execute({QStringLiteral("A"), 3, vb::Variant::null()}); }),
              dao::err::DuplicateKey);
    EXPECT_EQ(insert.execute({QStringLiteral("c"), 4, vb::Variant::null()}), 1);

    dao::PreparedStatement update(*db, QStringLiteral("UPDATE Kinds SET Big = Big + ? WHERE Big >= ?"));
    // Only b (2) and c (4) match and become 12 and 14, while a stays at 1. The sum of 27 also
    // shows that the failed insert with 3 left no row.
    EXPECT_EQ(update.execute({10, 2}), 2);
    EXPECT_EQ(db->recordsAffected(), 2);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT Sum(Big) FROM Kinds")).toLong(), 1 + 12 + 14);
}

// Values bound by their own types store what the same values as Variants store.
TEST(PreparedStatement, TypedValuesStoreWhatTheirVariantsStore)
{
    auto db = kindsDatabase();
    const QString sql = QStringLiteral("INSERT INTO Kinds (Name, Big, Ratio, Day, Stamp, Note) VALUES (?, ?, ?, ?, ?, ?)");
    dao::PreparedStatement insert(*db, sql);
    const vb::Date day{45000}, stamp{45000.5};
    // An empty optional must be stored as null, just like the Variant null in the first row.
    const std::optional<double> none;
    EXPECT_EQ(insert.execute({QStringLiteral("v"), 7, 2.5, day, stamp, vb::Variant::null()}), 1);
    EXPECT_EQ(insert.executeWith(QStringLiteral("t"), std::int32_t(7), 2.5, day, stamp, none), 1);
    EXPECT_EQ(insert.executeWith(QStringLiteral("u"), std::optional<std::int32_t>(7), std::optional<double>(2.5), day,
                                 stamp, std::optional<QString>(QStringLiteral("n"))),
              1);
    EXPECT_EQ(db->recordsAffected(), 1);
    // Name is left out because it differs from row to row. Ordering by ID keeps the order of
    // insertion, so stored[0] is the row written from Variants.
    dao::RowReader rows(*db, QStringLiteral("SELECT Big, Ratio, Day, Stamp, Note FROM Kinds ORDER BY ID"));
    std::vector<std::vector<vb::Variant>> stored;
    while (rows.next())
        stored.push_back({rows.value(0), rows.value(1), rows.value(2), rows.value(3), rows.value(4)});
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[1], stored[0]);
    EXPECT_EQ(stored[2][0], stored[0][0]);
    EXPECT_EQ(stored[2][4], vb::Variant(QStringLiteral("n")));

    // Too few values raise as execute does; a failed run leaves the statement ready.
    EXPECT_EQ(errorNumberOf([&] { insert.executeWith(QStringLiteral("w"), std::int32_t(1)); }),
              errorNumberOf([&] { insert.execute({QStringLiteral("w"), 1}); }));
    EXPECT_EQ(errorNumberOf([&] { insert.executeWith(QStringLiteral("T"), 1, 1.0, day, stamp, none); }),
              dao::err::DuplicateKey);
    // The name w was also used in both short calls above; that it still goes in shows that neither
    // of them stored a row.
    EXPECT_EQ(insert.executeWith(QStringLiteral("w"), 1, 1.0, day, stamp, none), 1);
}

TEST(RowReader, GivesTheValuesOfASnapshot)
{
    auto db = kindsDatabase();
    // The second row feeds in nulls and a Day that is no date, so both readers must also agree on
    // values that do not convert.
    db->execute(QStringLiteral("INSERT INTO Kinds (Name, Flag, Small, Big, Ratio, Amount, Day, Stamp) VALUES "
                               "('x', -1, 3, 70000, 2.5, 12345, '2024-03-31', '2024-03-31 10:30:00'), "
                               "(NULL, 0, NULL, NULL, NULL, NULL, 'not a date', NULL)"));
    const QString sql = QStringLiteral("SELECT Name, Flag, Small, Big, Ratio, Amount, Day, Stamp, Big * 2 AS Twice "
                                       "FROM Kinds ORDER BY ID");
    dao::Recordset snapshot = db->openRecordset(sql, dao::RecordsetType::Snapshot);
    dao::RowReader rows(*db, sql);
    int count = 0;
    while (rows.next()) {
        ASSERT_FALSE(snapshot.eof());
        ASSERT_EQ(rows.columnCount(), snapshot.fieldCount());
        for (int c = 0; c < rows.columnCount(); ++c) {
            EXPECT_EQ(rows.value(c), snapshot.value(c)) << "row " << count << " column " << c;
            EXPECT_EQ(rows.isNull(c), snapshot.value(c).isNull());
        }
        // Moves in step with rows.next(), so both always stand on the same row.
        snapshot.moveNext();
        ++count;
    }
    // Without this count the test would pass even if the reader returned no rows.
    EXPECT_EQ(count, 2);
    // The loop ended when next() returned false, and from then on reading a value must raise an
    // error.
    EXPECT_EQ(errorNumberOf([&] { rows.value(0); }), dao::err::NoCurrentRecord);
}
