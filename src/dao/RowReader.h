#pragma once

#include "dao/Database.h"
#include "dao/Value.h"
#include "vb/Variant.h"

#include <QByteArrayView>
#include <QString>
#include <memory>
#include <vector>

struct sqlite3_stmt;

namespace dao {

class Statement;

// Reads the rows of a query one at a time, straight from the statement: for bulk reads that look
// at each row once. Nothing is copied or kept; a value is made only when asked for and is the
// one a snapshot recordset on the same query would give.
//
//   dao::RowReader rows(db, "SELECT MALSID, MADate FROM MilkAn WHERE MALSID = ?", {id});
//   while (rows.next())
//       use(rows.value(0).toLong(), rows.value(1).toDate());
class RowReader {
public:
    RowReader(Database &db, const QString &sql, const Params &params = {});
    ~RowReader();
    RowReader(const RowReader &) = delete;
    RowReader &operator=(const RowReader &) = delete;

    // Moves to the next row (the first on the first call); false once the rows are done.
    bool next();

    int columnCount() const { return static_cast<int>(m_kinds.size()); }
    bool isNull(int column) const;
    // The column's value in the current row, as Recordset::value gives it.
    vb::Variant value(int column) const;
    // The column's value as a number, as value(column).toDouble() gives it; a number stored in a
    // number column is read without making a value first (bulk reads of recordings).
    double number(int column) const;
    // The stored bytes of a column in the current row (UTF-8 for text), valid until next().
    QByteArrayView bytes(int column) const;

private:
    sqlite3_stmt *statement() const;
    void checkColumn(int column) const;
    void readKinds();

    std::unique_ptr<Statement> m_statement;
    std::vector<ColumnKind> m_kinds;
    bool m_onRow = false;
    bool m_stepped = false;
    int m_compiledAt = 0; // the statement's count of compilings when its kinds were read
};

} // namespace dao
