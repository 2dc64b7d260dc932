#pragma once

#include "dao/Database.h"
#include "dao/Value.h"
#include "vb/Variant.h"

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

struct sqlite3_stmt;

namespace dao {

class Statement;

// Reads the rows of a query forward once, each column as the plain number the caller wants, with
// no value made for the common stored forms: for bulk reads of some million rows (a herd's milk
// recordings). Every accessor gives what the value of a snapshot recordset would convert to;
// a stored form off the common path is converted through that value.
//
//   dao::TypedRowReader rows(db, "SELECT MALSID, MADate, MASCC FROM MilkAn");
//   while (rows.next())
//       use(rows.whole(0), rows.day(1), rows.number(2));
class TypedRowReader {
public:
    TypedRowReader(Database &db, const QString &sql, const Params &params = {});
    ~TypedRowReader();
    TypedRowReader(const TypedRowReader &) = delete;
    TypedRowReader &operator=(const TypedRowReader &) = delete;

    // Moves to the next row (the first on the first call); false once the rows are done.
    bool next();

    bool isNull(int column) const;
    // The column's value as Recordset::value gives it.
    vb::Variant value(int column) const;
    // value(column).toLong().
    std::int32_t whole(int column) const;
    // value(column).toDouble(); 0 for Null.
    double number(int column) const;
    // The whole day of a date column (days from 30/12/1899, the time of day dropped); 0 for Null.
    int day(int column) const;
    // True, with the whole day, when the column holds a date in its stored text form.
    bool storedDay(int column, int &day) const;
    // True, with the number, when the column holds a whole number as stored (no text, fraction or
    // Null): what the dataset compares is then that number.
    bool storedWhole(int column, std::int64_t &value) const;
    // The stored bytes of a column in the current row (UTF-8 for text), valid until next().
    QByteArrayView bytes(int column) const;

private:
    sqlite3_stmt *statement() const;

    std::unique_ptr<Statement> m_statement;
    std::vector<ColumnKind> m_kinds;
    bool m_stepped = false;
};

} // namespace dao
