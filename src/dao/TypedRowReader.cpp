/*
 * Reads query rows as plain integers, doubles and day numbers, making a Variant only when the
 * stored form does not allow a direct read. Column kinds are taken when the statement is compiled
 * and again after the first step, and together with SQLite's storage class they choose the direct
 * path. Dates stored as text are turned into day numbers by arithmetic on their digits. Columns
 * are to be read only while the last next() returned true, since the readers here do not test for
 * a row.
 */
#include "dao/TypedRowReader.h"

#include "dao/DaoError.h"
#include "dao/Statement.h"

#include <cmath>

namespace dao {

namespace {

// Gives -1 for a character that is not a digit, which the callers' range tests then refuse.
int digit(const unsigned char *text, int i)
{
    const int c = text[i];
    return c >= '0' && c <= '9' ? c - '0' : -1;
}

// "07" gives 7 and "7:" gives -1; the valid range is 0 to 99, so -1 is never a real value.
int twoDigits(const unsigned char *text, int i)
{
    const int a = digit(text, i), b = digit(text, i + 1);
    return a < 0 || b < 0 ? -1 : a * 10 + b;
}

bool isLeapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// A valid time of day 'HH:MM:SS' at text[at].
bool storedTime(const unsigned char *text, int at)
{
    // Reads eight characters from at, so the caller must have checked the length first.
    const int h = twoDigits(text, at), m = twoDigits(text, at + 3), s = twoDigits(text, at + 6);
    return text[at + 2] == ':' && text[at + 5] == ':' && h >= 0 && h <= 23 && m >= 0 && m <= 59 && s >= 0
           && s <= 59;
}

// The day number of a date in either stored form, 'YYYY-MM-DD' or 'YYYY-MM-DD HH:MM:SS' (the time
// dropped); false for any other text (it then goes the way of the value).
bool dayOfStoredText(const unsigned char *text, int size, int *day)
{
    // The length is tested first, as the fixed positions read below exist only in texts of 10 or
    // 19 characters.
    if ((size != 10 && size != 19) || text[4] != '-' || text[7] != '-')
        return false;
    if (size == 19 && (text[10] != ' ' || !storedTime(text, 11)))
        return false;
    const int high = twoDigits(text, 0), low = twoDigits(text, 2);
    const int month = twoDigits(text, 5), dayOfMonth = twoDigits(text, 8);
    // The lower bounds also catch the -1 of characters that are not digits. The month must be
    // known to be 1 to 12 before it indexes lengths.
    if (high < 0 || low < 0 || month < 1 || month > 12 || dayOfMonth < 1)
        return false;
    const int year = high * 100 + low;
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int length = month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
    if (year < 1 || dayOfMonth > length)
        return false;
    // Days from the civil date (proleptic Gregorian), counted from 30/12/1899.
    const int y = month <= 2 ? year - 1 : year;
    // The calendar repeats every 400 years, which are 146097 days.
    const int era = y / 400;
    const int yearOfEra = y - era * 400;
    // Years are counted from March, so the leap day falls at the end and does not shift the other
    // months. The division gives the days before the month: 0 for March, 31 for April, 61 for May.
    const int dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + dayOfMonth - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    constexpr int kDaysTo18991230 = 693899; // 1899-12-30 from 0000-03-01
    *day = era * 146097 + dayOfEra - kDaysTo18991230;
    return true;
}

} // namespace

TypedRowReader::TypedRowReader(Database &db, const QString &sql, const Params &params)
    : m_statement(std::make_unique<Statement>(db, sql))
{
    m_kinds = columnKinds(statement());
    m_statement->bind(params);
}

TypedRowReader::~TypedRowReader() = default;

sqlite3_stmt *TypedRowReader::statement() const { return m_statement->get(); }

bool TypedRowReader::next()
{
    const bool first = !m_stepped;
    m_stepped = true;
    const bool onRow = m_statement->step();
    // A kept statement is compiled again on its first step when the tables changed since.
    if (first)
        m_kinds = columnKinds(statement());
    return onRow;
}

bool TypedRowReader::isNull(int column) const
{
    if (column < 0 || column >= static_cast<int>(m_kinds.size()))
        return false; // value() then says the column is not there
    return sqlite3_column_type(statement(), column) == SQLITE_NULL;
}

vb::Variant TypedRowReader::value(int column) const
{
    if (column < 0 || column >= static_cast<int>(m_kinds.size()))
        raise(err::ItemNotFound, QStringLiteral("Item not found in this collection."));
    return readColumn(statement(), column, m_kinds[static_cast<std::size_t>(column)]);
}

// Integers in whole-number columns are cut to the column's width: 40000 in an Integer16 column
// gives -25536. Other kinds, other storage, Null and a column out of range go through value(),
// which raises for the last.
std::int32_t TypedRowReader::whole(int column) const
{
    sqlite3_stmt *stmt = statement();
    if (column >= 0 && column < static_cast<int>(m_kinds.size())
        && sqlite3_column_type(stmt, column) == SQLITE_INTEGER) {
        switch (m_kinds[static_cast<std::size_t>(column)]) {
        case ColumnKind::Long:
        case ColumnKind::AutoNumber:
            return static_cast<std::int32_t>(sqlite3_column_int64(stmt, column));
        case ColumnKind::Integer16:
            return static_cast<std::int16_t>(sqlite3_column_int(stmt, column));
        default:
            break;
        }
    }
    return value(column).toLong();
}

double TypedRowReader::number(int column) const
{
    sqlite3_stmt *stmt = statement();
    if (column < 0 || column >= static_cast<int>(m_kinds.size()))
        return value(column).toDouble(); // raises
    const int storage = sqlite3_column_type(stmt, column);
    // Null is answered here for every kind, so it counts as 0 and cannot be told from a stored 0;
    // isNull() tells them apart.
    if (storage == SQLITE_NULL)
        return 0;
    switch (m_kinds[static_cast<std::size_t>(column)]) {
    case ColumnKind::Double:
    case ColumnKind::Single:
        return sqlite3_column_double(stmt, column);
    case ColumnKind::Long:
    case ColumnKind::AutoNumber:
        if (storage == SQLITE_INTEGER)
            return static_cast<std::int32_t>(sqlite3_column_int64(stmt, column));
        break;
    case ColumnKind::Integer16:
        return static_cast<std::int16_t>(sqlite3_column_int(stmt, column));
    default:
        break;
    }
    return value(column).toDouble();
}

// Sets day only when it returns true. Columns of Unknown kind are accepted too, so text there in
// one of the two stored forms counts as a date.
bool TypedRowReader::storedDay(int column, int &day) const
{
    sqlite3_stmt *stmt = statement();
    if (column < 0 || column >= static_cast<int>(m_kinds.size()) || sqlite3_column_type(stmt, column) != SQLITE_TEXT)
        return false;
    const ColumnKind kind = m_kinds[static_cast<std::size_t>(column)];
    if (kind != ColumnKind::Date && kind != ColumnKind::DateTime && kind != ColumnKind::Unknown)
        return false;
    return dayOfStoredText(sqlite3_column_text(stmt, column), sqlite3_column_bytes(stmt, column), &day);
}

// Tries the stored text first, then the Variant. Null and Empty give 0, which is also the number
// of 1899-12-30, so callers that must distinguish them ask isNull(). A column out of range passes
// both tests and raises in value().
int TypedRowReader::day(int column) const
{
    int found = 0;
    if (storedDay(column, found))
        return found;
    if (isNull(column))
        return 0;
    const vb::Variant v = value(column);
    if (v.isNull() || v.isEmpty())
        return 0;
    return static_cast<int>(std::floor(v.toDate().serial));
}

// Gives the full 64 bits as stored, without regard to the column's kind; value is left untouched
// when the result is false.
bool TypedRowReader::storedWhole(int column, std::int64_t &value) const
{
    sqlite3_stmt *stmt = statement();
    if (column < 0 || column >= static_cast<int>(m_kinds.size()) || sqlite3_column_type(stmt, column) != SQLITE_INTEGER)
        return false;
    value = sqlite3_column_int64(stmt, column);
    return true;
}

QByteArrayView TypedRowReader::bytes(int column) const
{
    // Text before size, as the size must describe the bytes after any conversion. The view points
    // into SQLite's memory and ends with the next step.
    const unsigned char *text = sqlite3_column_text(statement(), column);
    const int size = sqlite3_column_bytes(statement(), column);
    return QByteArrayView(reinterpret_cast<const char *>(text), size);
}

} // namespace dao
