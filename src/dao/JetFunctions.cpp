/*
 * Gives one SQLite connection a set of text, number and date functions, plus the FIRST and LAST
 * aggregates, so that SQL statements can call them. Dates arrive as stored text or as a day
 * number: dateArg turns either into a serial (whole days since 30 December 1899, the fraction
 * being the time of day), the functions reckon with that, and resultDate writes it back as text.
 * Rows share only what SQLite keeps for them: a compiled pattern per statement and one Held per
 * group. SQLite ties functions to a connection, so registerJetFunctions must run on each one
 * before a statement using them is prepared.
 */
#include "dao/JetFunctions.h"

#include "dao/Value.h"
#include "vb/Like.h"

#include <QDate>
#include <cmath>
#include <sqlite3.h>

namespace dao {

namespace {

// The Julian day of serial 0, subtracted or added wherever a QDate and a serial meet: 1 January
// 1900 is serial 2.
const qint64 kSerialDayZero = QDate(1899, 12, 30).toJulianDay();

// --- argument helpers ----------------------------------------------------------------------

QString textArg(sqlite3_value *v)
{
    // A Null gives an empty string here, so a function that must tell Null from empty text checks
    // the type first. Numbers come out as the text SQLite makes of them.
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

void resultText(sqlite3_context *ctx, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; utf8 is gone once this
    // function returns.
    sqlite3_result_text(ctx, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
}

bool anyNull(int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

// A date argument: a stored date text or a day number.
bool dateArg(sqlite3_value *v, double *serial)
{
    // A number is taken as the serial as it stands, with no range check. Null, a blob or text that
    // dateFromSql refuses gives false and leaves *serial untouched; the callers answer Null then.
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        *serial = sqlite3_value_double(v);
        return true;
    }
    vb::Date d;
    if (type == SQLITE_TEXT && dateFromSql(textArg(v), &d)) {
        *serial = d.serial;
        return true;
    }
    return false;
}

// Floor, not a plain cast, so that times before day 0 fall on the right day: -0.25 belongs to day
// -1, where a cast would give day 0.
QDate dayOf(double serial) { return QDate::fromJulianDay(kSerialDayZero + static_cast<qint64>(std::floor(serial))); }

void resultDate(sqlite3_context *ctx, double serial)
{
    // The flag is true only when the serial carries a time of day: false for 45000.0, true for
    // 45000.5.
    resultText(ctx, dateToSql(vb::Date{serial}, serial != std::floor(serial)));
}

// Halves to the even neighbour, as CLng does.
double roundEven(double x) { return x - std::floor(x) == 0.5 ? 2.0 * std::round(x / 2.0) : std::round(x); }

// --- scalar functions ----------------------------------------------------------------------

void fnJetLike(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    // The pattern is usually a constant of the statement: compile it once per statement.
    auto *pattern = static_cast<vb::LikePattern *>(sqlite3_get_auxdata(ctx, 1));
    // Nothing is kept on the first row, nor when the pattern is not a constant of the statement.
    if (!pattern) {
        pattern = new vb::LikePattern(textArg(argv[1]), Qt::CaseInsensitive);
        // From here SQLite owns the pattern and may run the deleter before this call even returns,
        // so the pointer is read back afterwards and the old one never used again.
        sqlite3_set_auxdata(ctx, 1, pattern, [](void *p) { delete static_cast<vb::LikePattern *>(p); });
        pattern = static_cast<vb::LikePattern *>(sqlite3_get_auxdata(ctx, 1));
        if (!pattern) // SQLite may decline to keep it; match with a pattern of our own then
            return sqlite3_result_int(ctx, vb::JetLike(textArg(argv[0]), textArg(argv[1])) ? 1 : 0);
    }
    sqlite3_result_int(ctx, pattern->matches(textArg(argv[0])) ? 1 : 0);
}

void fnNz(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // With one argument a Null becomes the integer 0, not empty text. With two, the second is
    // handed on as it is, so it may itself be Null.
    if (sqlite3_value_type(argv[0]) != SQLITE_NULL)
        return sqlite3_result_value(ctx, argv[0]);
    if (argc > 1)
        return sqlite3_result_value(ctx, argv[1]);
    sqlite3_result_int(ctx, 0);
}

// Part 0 is the year, 1 the month, anything else the day.
template <int Part>
void fnDatePart(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double serial = 0;
    if (!dateArg(argv[0], &serial))
        return sqlite3_result_null(ctx);
    const QDate d = dayOf(serial);
    sqlite3_result_int(ctx, Part == 0 ? d.year() : Part == 1 ? d.month() : d.day());
}

void fnDateValue(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double serial = 0;
    if (!dateArg(argv[0], &serial))
        return sqlite3_result_null(ctx);
    resultDate(ctx, std::floor(serial));
}

void fnDateNum(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double serial = 0;
    if (!dateArg(argv[0], &serial))
        return sqlite3_result_null(ctx);
    // A whole serial goes out as an integer, one with a time of day as a float: 45000 and 45000.5.
    if (serial == std::floor(serial))
        sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(serial));
    else
        sqlite3_result_double(ctx, serial);
}

void fnNumDate(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    // The argument is read as a plain number, not through dateArg.
    resultDate(ctx, sqlite3_value_double(argv[0]));
}

void fnDateSerial(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    // Months and days outside their range roll over, as the language does.
    const QDate first = QDate(sqlite3_value_int(argv[0]), 1, 1).addMonths(sqlite3_value_int(argv[1]) - 1);
    // Counting from the first of the month lets any day number roll over: year 2024, month 14, day
    // 0 starts at 1 February 2025 and ends at 31 January 2025.
    const qint64 day = first.toJulianDay() + sqlite3_value_int(argv[2]) - 1;
    resultDate(ctx, static_cast<double>(day - kSerialDayZero));
}

// How many months one unit spans; 0 means the unit is not counted in months, and fnDateAdd then
// asks daysOf.
int monthsOf(const QString &unit)
{
    const QString u = unit.toLower();
    if (u == u"m")
        return 1;
    if (u == u"q")
        return 3;
    if (u == u"yyyy")
        return 12;
    return 0;
}

// The length of one unit in days, the scale of a serial; 0 marks an unknown unit.
double daysOf(const QString &unit)
{
    const QString u = unit.toLower();
    if (u == u"d" || u == u"y" || u == u"w")
        return 1;
    if (u == u"ww")
        return 7;
    if (u == u"h")
        return 1.0 / 24;
    if (u == u"n")
        return 1.0 / 1440;
    if (u == u"s")
        return 1.0 / 86400;
    return 0;
}

void fnDateAdd(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    double serial = 0;
    if (anyNull(argc, argv) || !dateArg(argv[2], &serial))
        return sqlite3_result_null(ctx);
    const QString unit = textArg(argv[0]);
    const double n = sqlite3_value_double(argv[1]);
    // Months and years differ in length, so they are stepped on the calendar before any unit with
    // a fixed length is tried. A fractional count is cut towards zero: 1.9 quarters move 3 months.
    if (const int months = monthsOf(unit)) {
        // QDate::addMonths keeps the day or clamps it to the month's last day.
        const QDate moved = dayOf(serial).addMonths(static_cast<int>(std::trunc(n)) * months);
        // dayOf dropped the time of day, so it is put back on the moved date.
        const double time = serial - std::floor(serial);
        return resultDate(ctx, static_cast<double>(moved.toJulianDay() - kSerialDayZero) + time);
    }
    const double step = daysOf(unit);
    if (step == 0)
        return sqlite3_result_error(ctx, "DATEADD: unknown interval", -1);
    // 90 of unit n adds 90/1440, or 0.0625 of a day.
    resultDate(ctx, serial + std::trunc(n) * step);
}

void fnDateDiff(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    double a = 0, b = 0;
    if (anyNull(argc, argv) || !dateArg(argv[1], &a) || !dateArg(argv[2], &b))
        return sqlite3_result_null(ctx);
    const QString unit = textArg(argv[0]).toLower();
    const QDate da = dayOf(a), db = dayOf(b);
    qint64 result = 0;
    // Years, quarters and months count the calendar boundaries crossed, not the time elapsed: 31
    // December 2023 to 1 January 2024 gives 1 for each. For quarters that is 8096 - 8095. An
    // earlier second date gives a negative count. Unit w counts full weeks, the division cutting
    // towards zero: 13 days give 1.
    if (unit == u"yyyy")
        result = db.year() - da.year();
    else if (unit == u"q")
        result = (db.year() * 4 + (db.month() - 1) / 3) - (da.year() * 4 + (da.month() - 1) / 3);
    else if (unit == u"m")
        result = (db.year() * 12 + db.month()) - (da.year() * 12 + da.month());
    else if (unit == u"d" || unit == u"y")
        result = static_cast<qint64>(std::floor(b) - std::floor(a));
    else if (unit == u"w")
        result = static_cast<qint64>(std::floor(b) - std::floor(a)) / 7;
    else
        return sqlite3_result_error(ctx, "DATEDIFF: unknown interval", -1);
    sqlite3_result_int64(ctx, result);
}

void fnCLng(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    // roundEven turns 2.5 into 2 and 3.5 into 4: halving 3.5 gives 1.75, which rounds to 2 and
    // doubles to 4.
    sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(roundEven(sqlite3_value_double(argv[0]))));
}

void fnCDbl(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
}

void fnCStr(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    resultText(ctx, textArg(argv[0]));
}

void fnVal(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // The leading number of the text; 0 when there is none.
    const QString text = textArg(argv[0]).trimmed();
    // end stops at the first character that cannot continue the number: "12.5.3" gives 12.5 and
    // "1e3" gives 1, as exponents are not read. A Null, empty text or a lone sign leaves nothing
    // to convert and gives 0.
    int end = 0;
    bool seenDot = false;
    if (end < text.size() && (text[end] == QLatin1Char('-') || text[end] == QLatin1Char('+')))
        ++end;
    while (end < text.size() && (text[end].isDigit() || (text[end] == QLatin1Char('.') && !seenDot))) {
        seenDot = seenDot || text[end] == QLatin1Char('.');
        ++end;
    }
    sqlite3_result_double(ctx, text.left(end).toDouble());
}

void fnFix(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    // Cuts towards zero, so -2.7 gives -2.
    sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(std::trunc(sqlite3_value_double(argv[0]))));
}

void fnLeft(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    // QString::left returns the whole text for a negative count, hence the clamp to 0; fnRight
    // needs the same.
    resultText(ctx, textArg(argv[0]).left(std::max(0, sqlite3_value_int(argv[1]))));
}

void fnRight(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    resultText(ctx, textArg(argv[0]).right(std::max(0, sqlite3_value_int(argv[1]))));
}

void fnMid(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const int start = std::max(1, sqlite3_value_int(argv[1]));
    // -1 is QString::mid's way of asking for the rest of the text, used when no length was given.
    // A negative length from the caller becomes 0 so that it cannot mean that.
    const int length = argc > 2 ? std::max(0, sqlite3_value_int(argv[2])) : -1;
    resultText(ctx, textArg(argv[0]).mid(start - 1, length));
}

void fnInStr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const int start = std::max(1, sqlite3_value_int(argv[0]));
    // The position counts from 1 at the start of the text, wherever the search began: looking for
    // "a" in "abcabc" from 3 gives 4. indexOf's -1 for not found becomes 0.
    const int at = textArg(argv[1]).indexOf(textArg(argv[2]), start - 1, Qt::CaseInsensitive);
    sqlite3_result_int(ctx, at + 1);
}

void fnUCase(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    resultText(ctx, textArg(argv[0]).toUpper());
}

void fnLCase(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    resultText(ctx, textArg(argv[0]).toLower());
}

void fnLen(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    // Counts UTF-16 units, as fnLeft and fnMid do, so a character outside the basic plane counts
    // as 2.
    sqlite3_result_int(ctx, static_cast<int>(textArg(argv[0]).size()));
}

// --- aggregates ----------------------------------------------------------------------------

// First keeps the first value it sees in the group, Last the last one, Nulls included.
struct Held {
    // A copy owned by the group, freed when aggStep replaces it or when aggFinal has handed it
    // over.
    sqlite3_value *value;
    // Tells a group with no rows from one whose kept value is Null.
    bool seen;
};

// Which row is first or last depends on the order in which the engine feeds the rows.
template <bool KeepLast>
void aggStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // SQLite returns the same block for every row of a group and zeroes it when first made, so
    // seen starts false.
    auto *held = static_cast<Held *>(sqlite3_aggregate_context(ctx, sizeof(Held)));
    if (!held)
        return sqlite3_result_error_nomem(ctx);
    if (held->seen && !KeepLast)
        return;
    if (held->seen)
        sqlite3_value_free(held->value);
    // argv is valid only during this call, so the value must be duplicated to outlive the row.
    held->value = sqlite3_value_dup(argv[0]);
    held->seen = true;
}

void aggFinal(sqlite3_context *ctx)
{
    // A size of 0 allocates nothing: when no row was stepped the pointer is null and the result is
    // Null.
    auto *held = static_cast<Held *>(sqlite3_aggregate_context(ctx, 0));
    if (!held || !held->seen)
        return sqlite3_result_null(ctx);
    // SQLite copies the value into the result, so the group's own copy can be freed right after.
    sqlite3_result_value(ctx, held->value);
    sqlite3_value_free(held->value);
}

using Scalar = void (*)(sqlite3_context *, int, sqlite3_value **);

} // namespace

bool jetLike(const QString &value, const QString &pattern) { return vb::JetLike(value, pattern); }

void registerJetFunctions(sqlite3 *db)
{
    struct Entry {
        const char *name;
        int args;
        Scalar fn;
    };
    // SQLite tells functions apart by name and argument count, so NZ and MID stand here twice and
    // their code looks at argc. Each entry is registered as deterministic: a function whose result
    // can change for the same arguments must not join this table.
    static const Entry entries[] = {
        {"JETLIKE", 2, fnJetLike}, {"NZ", 1, fnNz},           {"NZ", 2, fnNz},
        {"YEAR", 1, fnDatePart<0>}, {"MONTH", 1, fnDatePart<1>},
        {"DAY", 1, fnDatePart<2>}, {"DATEVALUE", 1, fnDateValue}, {"DATENUM", 1, fnDateNum},
        {"NUMDATE", 1, fnNumDate}, {"DATESERIAL", 3, fnDateSerial}, {"DATEADD", 3, fnDateAdd},
        {"DATEDIFF", 3, fnDateDiff}, {"CLNG", 1, fnCLng},      {"CINT", 1, fnCLng},
        {"CDBL", 1, fnCDbl},       {"CSTR", 1, fnCStr},        {"VAL", 1, fnVal},
        {"FIX", 1, fnFix},         {"LEFTSTR", 2, fnLeft},     {"RIGHTSTR", 2, fnRight},
        {"MID", 2, fnMid},         {"MID", 3, fnMid},          {"INSTR", 3, fnInStr},
        {"UCASE", 1, fnUCase},     {"LCASE", 1, fnLCase},      {"LEN", 1, fnLen},
    };
    for (const Entry &e : entries) {
        // They depend only on their arguments, so the engine may fold and index them.
        sqlite3_create_function_v2(db, e.name, e.args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, e.fn, nullptr,
                                   nullptr, nullptr);
    }
    // An aggregate passes no scalar function but a step and a final one; both share aggFinal,
    // since only the step differs.
    sqlite3_create_function_v2(db, "FIRST", 1, SQLITE_UTF8, nullptr, nullptr, aggStep<false>, aggFinal, nullptr);
    sqlite3_create_function_v2(db, "LAST", 1, SQLITE_UTF8, nullptr, nullptr, aggStep<true>, aggFinal, nullptr);
}

} // namespace dao
