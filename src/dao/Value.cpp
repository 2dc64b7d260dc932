#include "dao/Value.h"

#include <QDate>
#include <QTime>
#include <cmath>
#include <cstring>
#include <sqlite3.h>

namespace dao {

namespace {

const qint64 kZeroDay = QDate(1899, 12, 30).toJulianDay();

int unit(const QString &text, int i) { return text[i].unicode(); }
int unit(const unsigned char *text, int i) { return text[i]; }

// The value of the digits text[from, from + count), or -1 when any is not a digit.
template <typename Text>
int digitsAt(const Text &text, int from, int count)
{
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        const int c = unit(text, i);
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Either stored form, read by hand: every date cell of every recordset comes through here.
template <typename Text>
bool parseStoredDate(const Text &text, int n, vb::Date *date)
{
    if (n != 10 && n != 19)
        return false;
    if (unit(text, 4) != '-' || unit(text, 7) != '-')
        return false;
    const int y = digitsAt(text, 0, 4), mo = digitsAt(text, 5, 2), d = digitsAt(text, 8, 2);
    if (y < 0 || mo < 0 || d < 0)
        return false;
    int h = 0, mi = 0, s = 0;
    if (n == 19) {
        if (unit(text, 10) != ' ' || unit(text, 13) != ':' || unit(text, 16) != ':')
            return false;
        h = digitsAt(text, 11, 2);
        mi = digitsAt(text, 14, 2);
        s = digitsAt(text, 17, 2);
        if (h < 0 || mi < 0 || s < 0)
            return false;
    }
    const QDate day(y, mo, d);
    if (!day.isValid())
        return false;
    double serial = static_cast<double>(day.toJulianDay() - kZeroDay);
    if (n == 19) {
        if (h > 23 || mi > 59 || s > 59)
            return false;
        serial += (h * 3600 + mi * 60 + s) / 86400.0;
    }
    *date = vb::Date{serial};
    return true;
}

// Writes digits of value, width of them, zero-padded, at out.
char *putDigits(char *out, int value, int width)
{
    for (int w = width - 1; w >= 0; --w, value /= 10)
        out[w] = static_cast<char>('0' + value % 10);
    return out + width;
}

// The stored form of a date in out (room for 19 bytes); its length, or 0 for a day outside the
// years 1000 to 9999 (which takes the general route). Every date written goes through here: put
// together by hand rather than by a format, and without making a text first.
int storedDateBytes(vb::Date date, bool withTime, char *out)
{
    const double whole = std::floor(date.serial);
    const QDate day = QDate::fromJulianDay(kZeroDay + static_cast<qint64>(whole));
    if (!day.isValid())
        return 0;
    int year = 0, month = 0, dayOfMonth = 0;
    day.getDate(&year, &month, &dayOfMonth); // the calendar worked out once, not per part
    if (year < 1000 || year > 9999)
        return 0;
    char *at = putDigits(out, year, 4);
    *at++ = '-';
    at = putDigits(at, month, 2);
    *at++ = '-';
    at = putDigits(at, dayOfMonth, 2);
    if (!withTime)
        return 10;
    int seconds = static_cast<int>(std::lround((date.serial - whole) * 86400.0));
    if (seconds >= 86400)
        seconds = 86399;
    *at++ = ' ';
    at = putDigits(at, seconds / 3600, 2);
    *at++ = ':';
    at = putDigits(at, seconds / 60 % 60, 2);
    *at++ = ':';
    putDigits(at, seconds % 60, 2);
    return 19;
}

void bindText(sqlite3_stmt *stmt, int index, QStringView text)
{
    // Most texts bound are short and plain ASCII (tags, codes, names): their UTF-8 is their
    // code units, copied on the stack instead of into a new array.
    constexpr qsizetype kShort = 256;
    if (text.size() <= kShort) {
        char bytes[kShort];
        const char16_t *units = text.utf16();
        qsizetype n = 0;
        while (n < text.size() && units[n] < 0x80) {
            bytes[n] = static_cast<char>(units[n]);
            ++n;
        }
        if (n == text.size()) {
            sqlite3_bind_text(stmt, index, bytes, static_cast<int>(n), SQLITE_TRANSIENT);
            return;
        }
    }
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(stmt, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

vb::Variant readUntyped(sqlite3_stmt *stmt, int col)
{
    switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_NULL:
        return vb::Variant::null();
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_column_int64(stmt, col);
        if (v >= INT32_MIN && v <= INT32_MAX)
            return vb::Variant(static_cast<std::int32_t>(v));
        return vb::Variant(static_cast<double>(v));
    }
    case SQLITE_FLOAT:
        return vb::Variant(sqlite3_column_double(stmt, col));
    default: {
        // A stored date is plain ASCII: read it from the bytes without making a text first.
        const unsigned char *bytes = sqlite3_column_text(stmt, col);
        const int size = sqlite3_column_bytes(stmt, col);
        vb::Date date;
        if (parseStoredDate(bytes, size, &date))
            return vb::Variant(date);
        return vb::Variant(QString::fromUtf8(reinterpret_cast<const char *>(bytes), size));
    }
    }
}

} // namespace

namespace {

// The declared type names the dataset's columns use, each with the kind it stands for; a name
// beginning "COUNTER" is an autonumber too.
struct KindName {
    const char *name;
    ColumnKind kind;
};
constexpr KindName kKindNames[] = {
    {"TEXT", ColumnKind::Text},         {"VARCHAR", ColumnKind::Text},          {"CHAR", ColumnKind::Text},
    {"MEMO", ColumnKind::Memo},         {"YESNO", ColumnKind::YesNo},           {"BOOLEAN", ColumnKind::YesNo},
    {"BIT", ColumnKind::YesNo},         {"INTEGER16", ColumnKind::Integer16},   {"SMALLINT", ColumnKind::Integer16},
    {"SHORT", ColumnKind::Integer16},   {"LONG", ColumnKind::Long},             {"INTEGER", ColumnKind::Long},
    {"INT", ColumnKind::Long},          {"AUTONUMBER", ColumnKind::AutoNumber}, {"DOUBLE", ColumnKind::Double},
    {"REAL", ColumnKind::Double},       {"FLOAT", ColumnKind::Double},          {"SINGLE", ColumnKind::Single},
    {"CURRENCY", ColumnKind::Currency}, {"MONEY", ColumnKind::Currency},        {"DATE", ColumnKind::Date},
    {"DATETIME", ColumnKind::DateTime},
};

template <typename View>
ColumnKind kindOfBase(View declaredType)
{
    const qsizetype open = declaredType.indexOf(QLatin1Char('('));
    const View base = declaredType.left(open < 0 ? declaredType.size() : open).trimmed();
    if (base.isEmpty())
        return ColumnKind::Unknown;
    for (const KindName &known : kKindNames)
        if (base.compare(QLatin1String(known.name), Qt::CaseInsensitive) == 0)
            return known.kind;
    if (base.startsWith(QLatin1String("COUNTER"), Qt::CaseInsensitive))
        return ColumnKind::AutoNumber;
    return ColumnKind::Unknown;
}

} // namespace

ColumnKind kindFromDeclaredType(const QString &declaredType)
{
    // Read for every column of every query opened: compared in place, without copies.
    return kindOfBase(QStringView(declaredType));
}

ColumnKind kindFromDeclaredType(const char *declaredType)
{
    if (!declaredType)
        return ColumnKind::Unknown;
    // The engine's UTF-8 as it stands; a name with other than ASCII in it is read as text first,
    // so that it compares as it always has.
    const QLatin1StringView bytes(declaredType);
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return kindFromDeclaredType(QString::fromUtf8(declaredType));
    const qsizetype open = bytes.indexOf(QLatin1Char('('));
    const QLatin1StringView base = bytes.left(open < 0 ? bytes.size() : open).trimmed();
    // Every column of every row reader: an ASCII name is put in capitals once and compared whole.
    constexpr qsizetype kLongest = 15;
    if (base.size() > kLongest)
        return kindOfBase(base);
    char upper[kLongest + 1];
    for (qsizetype i = 0; i < base.size(); ++i) {
        const char c = base[i].toLatin1();
        upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    upper[base.size()] = '\0';
    for (const KindName &known : kKindNames)
        if (std::strcmp(upper, known.name) == 0)
            return known.kind;
    return std::strncmp(upper, "COUNTER", 7) == 0 ? ColumnKind::AutoNumber : ColumnKind::Unknown;
}

int sizeFromDeclaredType(const QString &declaredType)
{
    // The first "(n)", spaces allowed inside the brackets.
    const auto space = [&declaredType](qsizetype i) { return i < declaredType.size() && declaredType[i].isSpace(); };
    for (qsizetype open = declaredType.indexOf(QLatin1Char('(')); open >= 0;
         open = declaredType.indexOf(QLatin1Char('('), open + 1)) {
        qsizetype i = open + 1;
        while (space(i))
            ++i;
        const qsizetype digits = i;
        while (i < declaredType.size() && declaredType[i].isDigit())
            ++i;
        const qsizetype end = i;
        while (space(i))
            ++i;
        if (end > digits && i < declaredType.size() && declaredType[i] == QLatin1Char(')'))
            return QStringView(declaredType).mid(digits, end - digits).toInt();
    }
    return 0;
}

bool isTextKind(ColumnKind kind) { return kind == ColumnKind::Text || kind == ColumnKind::Memo; }

QString dateToSql(vb::Date date, bool withTime)
{
    char bytes[19];
    if (const int n = storedDateBytes(date, withTime, bytes))
        return QString::fromLatin1(bytes, n);
    const double whole = std::floor(date.serial);
    const QString dayText = QDate::fromJulianDay(kZeroDay + static_cast<qint64>(whole)).toString(QStringLiteral("yyyy-MM-dd"));
    if (!withTime)
        return dayText;
    int seconds = static_cast<int>(std::lround((date.serial - whole) * 86400.0));
    if (seconds >= 86400)
        seconds = 86399;
    return dayText + QLatin1Char(' ') + QTime(0, 0).addSecs(seconds).toString(QStringLiteral("HH:mm:ss"));
}

void bindDate(sqlite3_stmt *stmt, int index, vb::Date date, bool withTime)
{
    char bytes[19];
    if (const int n = storedDateBytes(date, withTime, bytes)) {
        sqlite3_bind_text(stmt, index, bytes, n, SQLITE_TRANSIENT);
        return;
    }
    bindText(stmt, index, dateToSql(date, withTime));
}

bool dateFromSql(const QString &text, vb::Date *date)
{
    // Only the two stored forms; anything else is plain text.
    return parseStoredDate(text, static_cast<int>(text.size()), date);
}

void bindVariant(sqlite3_stmt *stmt, int index, const vb::Variant &value)
{
    switch (value.type()) {
    case vb::VarType::Empty:
    case vb::VarType::Null:
        sqlite3_bind_null(stmt, index);
        break;
    case vb::VarType::Boolean:
        sqlite3_bind_int(stmt, index, value.toBool() ? -1 : 0);
        break;
    case vb::VarType::Integer:
    case vb::VarType::Long:
        sqlite3_bind_int64(stmt, index, value.toLong());
        break;
    case vb::VarType::Double:
        sqlite3_bind_double(stmt, index, value.toDouble());
        break;
    case vb::VarType::Currency:
        sqlite3_bind_int64(stmt, index, value.toCurrency().scaled);
        break;
    case vb::VarType::Date: {
        const vb::Date d = value.toDate();
        bindDate(stmt, index, d, d.serial != std::floor(d.serial));
        break;
    }
    case vb::VarType::String:
        bindText(stmt, index, value.stringValue());
        break;
    }
}

vb::Variant currencyFromStored(const vb::Variant &value)
{
    if (value.type() == vb::VarType::Currency || value.isNull() || value.isEmpty())
        return value;
    return vb::Currency{static_cast<std::int64_t>(std::llround(value.toDouble()))};
}

vb::Variant coerceToKind(const vb::Variant &value, ColumnKind kind)
{
    if (value.isNull() || value.isEmpty())
        return vb::Variant::null();
    switch (kind) {
    case ColumnKind::Unknown:
        return value;
    case ColumnKind::Text:
    case ColumnKind::Memo:
        return vb::Variant(value.toString());
    case ColumnKind::YesNo:
        return vb::Variant(value.toBool());
    case ColumnKind::Integer16:
        return vb::Variant(value.toInt());
    case ColumnKind::Long:
    case ColumnKind::AutoNumber:
        return vb::Variant(value.toLong());
    case ColumnKind::Double:
        return vb::Variant(value.toDouble());
    case ColumnKind::Single:
        return vb::Variant(static_cast<double>(static_cast<float>(value.toDouble())));
    case ColumnKind::Currency:
        return vb::Variant(value.toCurrency());
    case ColumnKind::Date:
        return vb::Variant(vb::Date{std::floor(value.toDate().serial)});
    case ColumnKind::DateTime:
        return vb::Variant(value.toDate());
    }
    return value;
}

void bindForKind(sqlite3_stmt *stmt, int index, const vb::Variant &value, ColumnKind kind)
{
    const vb::Variant v = coerceToKind(value, kind);
    if ((kind == ColumnKind::Date || kind == ColumnKind::DateTime) && !v.isNull()) {
        bindDate(stmt, index, v.toDate(), kind == ColumnKind::DateTime);
        return;
    }
    bindVariant(stmt, index, v);
}

std::vector<ColumnKind> columnKinds(sqlite3_stmt *stmt)
{
    const int count = sqlite3_column_count(stmt);
    std::vector<ColumnKind> kinds;
    kinds.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        kinds.push_back(kindFromDeclaredType(sqlite3_column_decltype(stmt, i)));
    }
    return kinds;
}

vb::Variant readColumn(sqlite3_stmt *stmt, int col, ColumnKind kind)
{
    const int storage = sqlite3_column_type(stmt, col);
    if (storage == SQLITE_NULL)
        return vb::Variant::null();
    switch (kind) {
    case ColumnKind::Unknown:
        return readUntyped(stmt, col);
    case ColumnKind::Text:
    case ColumnKind::Memo:
        return vb::Variant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, col)),
                                             sqlite3_column_bytes(stmt, col)));
    case ColumnKind::YesNo:
        return vb::Variant(sqlite3_column_int64(stmt, col) != 0);
    case ColumnKind::Integer16:
        return vb::Variant(static_cast<std::int16_t>(sqlite3_column_int(stmt, col)));
    case ColumnKind::Long:
    case ColumnKind::AutoNumber:
        if (storage == SQLITE_TEXT || storage == SQLITE_FLOAT)
            return coerceToKind(readUntyped(stmt, col), kind);
        return vb::Variant(static_cast<std::int32_t>(sqlite3_column_int64(stmt, col)));
    case ColumnKind::Double:
    case ColumnKind::Single:
        return vb::Variant(sqlite3_column_double(stmt, col));
    case ColumnKind::Currency:
        if (storage == SQLITE_FLOAT) // a computed value (a sum of scaled values in REAL form)
            return vb::Variant(vb::Currency{static_cast<std::int64_t>(std::llround(sqlite3_column_double(stmt, col)))});
        return vb::Variant(vb::Currency{sqlite3_column_int64(stmt, col)});
    case ColumnKind::Date:
    case ColumnKind::DateTime: {
        if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) // a day number
            return vb::Variant(vb::Date{sqlite3_column_double(stmt, col)});
        // Text that is no stored date comes back as it stands rather than being lost.
        return readUntyped(stmt, col);
    }
    }
    return readUntyped(stmt, col);
}

} // namespace dao
