#include "dao/TypedRowReader.h"

#include "DaoTestSupport.h"

#include <cmath>

namespace {

// What a read gives: the number, or the error it raises.
template <class Read>
QString outcome(Read read)
{
    try {
        return QString::number(static_cast<double>(read()), 'g', 17);
    } catch (const vb::VbError &error) {
        return QStringLiteral("error %1").arg(error.number());
    }
}

} // namespace

// Every plain read gives what the column's value converts to, on the common stored forms and off
// them (a date with its time, a leap day, a day that does not exist, a number in a date column,
// text in a number column, Null).
TEST(TypedRowReader, ReadsAsTheValueConverts)
{
    auto db = kindsDatabase();
    db->execute(QStringLiteral(
        "INSERT INTO Kinds (Name, Flag, Small, Big, Ratio, Amount, Day, Stamp) VALUES "
        "('a', -1, 3, 70000, 2.5, 12345, '2024-03-31', '2024-03-31 10:30:00'), "
        "('b', 0, -7, -5, -0.5, 0, '2000-02-29', '1899-12-30 00:00:00'), "
        "('c', 0, 0, 'twelve', 1e300, 0, '2023-02-29', '2024-13-01 00:00:00'), "
        "('d', 0, 0, 5.5, 0, 0, 45000.75, '1999-12-31 23:59:59'), "
        "(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
        "('e', 0, 0, 0, 0, 0, '0001-01-01', 'not a date')"));
    dao::TypedRowReader rows(*db, QStringLiteral("SELECT Flag, Small, Big, Ratio, Day, Stamp FROM Kinds ORDER BY ID"));
    const int dateColumns[] = {4, 5};
    int row = 0;
    while (rows.next()) {
        for (int c = 0; c < 6; ++c) {
            EXPECT_EQ(outcome([&] { return rows.whole(c); }), outcome([&] { return rows.value(c).toLong(); }))
                << "row " << row << " column " << c;
            EXPECT_EQ(outcome([&] { return rows.number(c); }), outcome([&] {
                          const vb::Variant v = rows.value(c);
                          return v.isNull() ? 0.0 : v.toDouble();
                      })) << "row " << row << " column " << c;
        }
        for (const int c : dateColumns) {
            EXPECT_EQ(outcome([&] { return rows.day(c); }), outcome([&] {
                          const vb::Variant v = rows.value(c);
                          return v.isNull() ? 0.0 : std::floor(v.toDate().serial);
                      })) << "row " << row << " column " << c;
        }
        ++row;
    }
    EXPECT_EQ(row, 6);
}
