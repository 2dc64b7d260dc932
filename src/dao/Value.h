#pragma once

#include "vb/Variant.h"

#include <QString>
#include <vector>

struct sqlite3_stmt;

namespace dao {

// The declared kind of a column. Tables declare their columns with these type names so that a
// value read back has the Variant type the column stands for:
//   TEXT(n) / TEXT  -> Text        MEMO               -> Memo
//   YESNO           -> YesNo       (INTEGER -1 / 0)
//   INTEGER16       -> Integer16   LONG / INTEGER     -> Long
//   AUTONUMBER      -> AutoNumber  (INTEGER PRIMARY KEY AUTOINCREMENT columns read as Long)
//   DOUBLE / REAL   -> Double      SINGLE             -> Single
//   CURRENCY        -> Currency    (INTEGER scaled by 10,000)
//   DATE            -> Date        ('YYYY-MM-DD')
//   DATETIME        -> DateTime    ('YYYY-MM-DD HH:MM:SS')
// A result column without a declared type (an expression) is Unknown: it reads by its storage
// class, and a text in exactly one of the two date forms reads as a Date.
enum class ColumnKind {
    Unknown,
    Text,
    Memo,
    YesNo,
    Integer16,
    Long,
    AutoNumber,
    Double,
    Single,
    Currency,
    Date,
    DateTime,
};

// Kind of a declared type name ("TEXT(50)", "DATE", "CURRENCY", ...); case-insensitive.
ColumnKind kindFromDeclaredType(const QString &declaredType);
// The same for the engine's own text of a declared type (UTF-8; null gives Unknown).
ColumnKind kindFromDeclaredType(const char *declaredType);
// The n of "TEXT(n)", else 0.
int sizeFromDeclaredType(const QString &declaredType);

bool isTextKind(ColumnKind kind);

// Stored forms of dates: 'YYYY-MM-DD' for a whole day, 'YYYY-MM-DD HH:MM:SS' otherwise.
QString dateToSql(vb::Date date, bool withTime);
// Parses either stored form; false when the text is neither.
bool dateFromSql(const QString &text, vb::Date *date);

// Binds a Variant to parameter index (1-based) the way the columns store it: Boolean -1/0,
// Currency scaled, Date as text, Empty and Null as NULL.
void bindVariant(sqlite3_stmt *stmt, int index, const vb::Variant &value);
// Binds a date in its stored form.
void bindDate(sqlite3_stmt *stmt, int index, vb::Date date, bool withTime);
// Binds a Variant for a column of a known kind (a Currency column gets a Double as scaled
// integer, a YesNo column gets any number as -1/0, a Date column drops the time ...).
void bindForKind(sqlite3_stmt *stmt, int index, const vb::Variant &value, ColumnKind kind);
// Reads result column col as a Variant of the kind's type; SQL NULL gives Null.
vb::Variant readColumn(sqlite3_stmt *stmt, int col, ColumnKind kind);
// The kinds of a statement's result columns, from their declared types (Unknown for an
// expression). A kept statement compiled again after a change of the tables may declare other
// types: ask again after its first step.
std::vector<ColumnKind> columnKinds(sqlite3_stmt *stmt);

// A currency value read through a result column without a declared kind (a stored query over a
// UNION, an expression) comes back as its stored scaled integer; this gives the Currency.
vb::Variant currencyFromStored(const vb::Variant &value);

// Coerces a value to what a column of the kind would give back (used by in-memory recordsets
// and by dynasets before writing).
vb::Variant coerceToKind(const vb::Variant &value, ColumnKind kind);

} // namespace dao
