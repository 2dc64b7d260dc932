/*
 * Holds the number, date and cell arithmetic of the herd indices code. Rounding goes through text:
 * roundedUnits turns a double into a string of whole units, and unitsText puts the point and sign
 * back before the conversion to double. Cell sums go through rank, which orders the Variant types
 * so that add can pick the wider kind for its result; addTo and addOne build on add and change the
 * cell in place.
 */
#include "analysis/HerdIndicesValues.h"

#include "vb/DateFunctions.h"
#include "vb/Format.h"
#include "vb/VbError.h"

#include <QDate>
#include <QTime>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace analysis::values {

namespace {

[[noreturn]] void typeMismatch() { throw vb::VbError(vb::err::TypeMismatch, QString(), QStringLiteral("Type mismatch")); }

// The value rounded to the decimals (halves to the even neighbour) as a whole number of
// 10^-decimals units, in decimal digits.
// Works on the 15 significant digits of the double so binary noise does not move a half.
std::string roundedUnits(double value, int decimals, bool &negative)
{
    // Example: 0.15 to one decimal has the digits 15 followed by zeros and exponent -1, so one
    // digit is kept. The next is an exact half and the kept 1 is odd, so the result is 2 units, or
    // 0.2.
    negative = value < 0;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    const std::string text(buffer);
    const std::size_t e = text.find('e');
    std::string digits = text.substr(0, 1) + text.substr(2, e - 2); // 15 digits, d.ddd...
    const int exponent = std::stoi(text.substr(e + 1));
    // Digits kept: those before the point (exponent + 1) plus the decimals.
    const int kept = exponent + 1 + decimals;
    if (kept >= static_cast<int>(digits.size()))
        return digits + std::string(static_cast<std::size_t>(kept - static_cast<int>(digits.size())), '0');
    // Below a tenth of a unit nothing can round up: 0.004 to one decimal gives kept = -1. With
    // kept at 0 the first digit still decides, so 0.06 becomes 1 unit.
    if (kept < 0)
        return "0";
    std::string whole = digits.substr(0, static_cast<std::size_t>(kept));
    const char next = digits[static_cast<std::size_t>(kept)];
    const bool restZero = digits.find_first_not_of('0', static_cast<std::size_t>(kept) + 1) == std::string::npos;
    const bool lastOdd = !whole.empty() && ((whole.back() - '0') % 2 == 1);
    const bool up = next > '5' || (next == '5' && (!restZero || lastOdd));
    if (whole.empty())
        whole = "0";
    if (up) {
        // Carries through trailing nines: 9.95 to one decimal keeps 99, which turns to 00 and gets
        // a leading 1, so 100 units or 10.0.
        int i = static_cast<int>(whole.size()) - 1;
        while (i >= 0 && whole[static_cast<std::size_t>(i)] == '9')
            whole[static_cast<std::size_t>(i--)] = '0';
        if (i < 0)
            whole.insert(whole.begin(), '1');
        else
            ++whole[static_cast<std::size_t>(i)];
    }
    return whole;
}

QString unitsText(std::string units, int decimals, bool negative)
{
    const std::size_t first = units.find_first_not_of('0');
    units = first == std::string::npos ? std::string() : units.substr(first);
    const bool zero = units.empty();
    if (units.size() < static_cast<std::size_t>(decimals) + 1)
        units.insert(0, static_cast<std::size_t>(decimals) + 1 - units.size(), '0');
    if (decimals > 0)
        units.insert(units.size() - static_cast<std::size_t>(decimals), 1, '.');
    QString text = QString::fromLatin1(units.c_str());
    // A negative value that rounds to zero loses its sign, so -0.0 does not appear.
    if (negative && !zero)
        text.prepend(QLatin1Char('-'));
    return text;
}

// Dates and texts rank with Double, so a sum with either one comes out as a plain Double, even
// when the other side is Currency.
int rank(vb::VarType type)
{
    switch (type) {
    case vb::VarType::Empty:
    case vb::VarType::Boolean:
    case vb::VarType::Integer: return 0;
    case vb::VarType::Long: return 1;
    case vb::VarType::Currency: return 2;
    case vb::VarType::Double:
    case vb::VarType::Date:
    case vb::VarType::String: return 3;
    case vb::VarType::Null: typeMismatch();
    }
    typeMismatch();
}

} // namespace

QString formatFixed(double value, int decimals)
{
    static const QString patterns[] = {QStringLiteral("###0"), QStringLiteral("###0.0"), QStringLiteral("###0.00")};
    return vb::formatNumber(value, patterns[decimals]);
}

double roundHalfEven(double value, int decimals)
{
    bool negative = false;
    const std::string units = roundedUnits(value, decimals, negative);
    return unitsText(units, decimals, negative).toDouble();
}

std::int32_t wholeDay(vb::Date date)
{
    return vb::Variant(date.serial).toLong();
}

vb::Date addQuarters(vb::Date date, int quarters)
{
    return vb::DateAdd(QStringLiteral("q"), quarters, date);
}

QString dayMonthYear(std::int32_t dayNumber)
{
    return vb::formatDate(vb::Date{static_cast<double>(dayNumber)}, QStringLiteral("dd-mmm-yy"));
}

vb::Variant add(const vb::Variant &cell, const vb::Variant &amount)
{
    const int kind = std::max(rank(cell.type()), rank(amount.type()));
    if (kind == 0) {
        // Two 16-bit values cannot overflow an int: 32767 + 1 gives 32768, which leaves as a
        // 32-bit value.
        const int sum = static_cast<int>(cell.toDouble()) + static_cast<int>(amount.toDouble());
        if (sum >= std::numeric_limits<std::int16_t>::min() && sum <= std::numeric_limits<std::int16_t>::max())
            return vb::Variant(static_cast<std::int16_t>(sum));
        return vb::Variant(static_cast<std::int32_t>(sum));
    }
    if (kind == 1) {
        // Doubles hold the sum of two 32-bit values exactly, so the range can be tested before
        // anything is narrowed.
        const double sum = cell.toDouble() + amount.toDouble();
        if (sum >= std::numeric_limits<std::int32_t>::min() && sum <= std::numeric_limits<std::int32_t>::max())
            return vb::Variant(static_cast<std::int32_t>(sum));
        return vb::Variant(sum);
    }
    // Adding the scaled integers keeps the decimals exact, with no trip through a Double.
    if (kind == 2)
        return vb::Variant(vb::Currency{cell.toCurrency().scaled + amount.toCurrency().scaled});
    return vb::Variant(cell.toDouble() + amount.toDouble());
}

void addTo(vb::Variant &cell, const vb::Variant &amount)
{
    // add throws before the assignment, so a Null or a non-numeric text leaves the cell as it was.
    cell = add(cell, amount);
}

vb::Variant whole(std::int32_t value)
{
    if (value >= std::numeric_limits<std::int16_t>::min() && value <= std::numeric_limits<std::int16_t>::max())
        return vb::Variant(static_cast<std::int16_t>(value));
    return vb::Variant(value);
}

void addOne(vb::Variant &cell)
{
    addTo(cell, vb::Variant(static_cast<std::int16_t>(1)));
}

} // namespace analysis::values
