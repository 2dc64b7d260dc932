/*
 * Steps through a query's rows and reads columns from the SQLite statement itself. The constructor
 * compiles the text, notes each column's kind and binds the parameters; next() then has to return
 * true before a column can be read. value() turns a stored value into a Variant by its column's
 * kind, and number() avoids that step for plain numbers.
 */
#include "dao/RowReader.h"

#include "dao/Statement.h"

namespace dao {

RowReader::RowReader(Database &db, const QString &sql, const Params &params)
    : m_statement(std::make_unique<Statement>(db, sql))
{
    readKinds();
    m_statement->bind(params);
}

void RowReader::readKinds()
{
    m_kinds = columnKinds(statement());
    // Remembered so that next() can tell from a changed count that the first step compiled the
    // statement again.
    m_compiledAt = sqlite3_stmt_status(statement(), SQLITE_STMTSTATUS_REPREPARE, 0);
}

RowReader::~RowReader() = default;

sqlite3_stmt *RowReader::statement() const { return m_statement->get(); }

bool RowReader::next()
{
    const bool first = !m_stepped;
    m_stepped = true;
    m_onRow = m_statement->step();
    // A kept statement is compiled again on its first step when the tables changed since.
    if (first && sqlite3_stmt_status(statement(), SQLITE_STMTSTATUS_REPREPARE, 0) != m_compiledAt)
        readKinds();
    return m_onRow;
}

// The row is tested before the column, so a read before the first next() or after the last row
// raises NoCurrentRecord whatever the column.
void RowReader::checkColumn(int column) const
{
    if (!m_onRow)
        raise(err::NoCurrentRecord, QStringLiteral("No current record."));
    if (column < 0 || column >= columnCount())
        raise(err::ItemNotFound, QStringLiteral("Item not found in this collection."));
}

bool RowReader::isNull(int column) const
{
    checkColumn(column);
    return sqlite3_column_type(statement(), column) == SQLITE_NULL;
}

vb::Variant RowReader::value(int column) const
{
    checkColumn(column);
    return readColumn(statement(), column, m_kinds[static_cast<std::size_t>(column)]);
}

double RowReader::number(int column) const
{
    checkColumn(column);
    sqlite3_stmt *stmt = statement();
    const int storage = sqlite3_column_type(stmt, column);
    switch (m_kinds[static_cast<std::size_t>(column)]) {
    case ColumnKind::Double:
    case ColumnKind::Single:
        if (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)
            return sqlite3_column_double(stmt, column);
        break;
    case ColumnKind::Long:
    case ColumnKind::AutoNumber:
        // The cast keeps the low 32 bits; other storage in such a column goes through value().
        if (storage == SQLITE_INTEGER)
            return static_cast<std::int32_t>(sqlite3_column_int64(stmt, column));
        break;
    default:
        break;
    }
    return value(column).toDouble();
}

QByteArrayView RowReader::bytes(int column) const
{
    checkColumn(column);
    // The text call comes first because it may convert the value, and the size must be that of the
    // converted bytes. Null gives an empty view.
    const unsigned char *text = sqlite3_column_text(statement(), column);
    const int size = sqlite3_column_bytes(statement(), column);
    return QByteArrayView(reinterpret_cast<const char *>(text), size);
}

} // namespace dao
