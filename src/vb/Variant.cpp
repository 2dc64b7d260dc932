#include "vb/Variant.h"

#include "vb/Conversions.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"

#include <QDate>
#include <QTime>
#include <cmath>
#include <limits>

namespace vb {

namespace {

[[noreturn]] void typeMismatch() { throw VbError(err::TypeMismatch, QString(), QStringLiteral("Type mismatch")); }
[[noreturn]] void overflow() { throw VbError(err::Overflow, QString(), QStringLiteral("Overflow")); }
[[noreturn]] void invalidNull() { throw VbError(err::InvalidNull, QString(), QStringLiteral("Invalid use of Null")); }

// Halves go to the even neighbour, as the language's whole-number conversions do.
// Worked out without touching the rounding mode, which is costly to switch per value: the fraction
// a modf gives is exact, so only a true half goes to the even neighbour.
double roundHalfEven(double value)
{
    double whole = 0;
    const double fraction = std::modf(value, &whole);
    // For 2.5, half is 1.25, which rounds to 1 and doubles to 2; for 3.5, half is 1.75, which
    // gives 2 and then 4. Other fractions have one nearest neighbour and take the plain round
    // below.
    if (std::fabs(fraction) == 0.5)
        return 2.0 * std::round(value / 2.0);
    return std::round(value);
}

double parseNumber(const QString &text)
{
    const std::optional<double> value = numberFromText(text);
    if (!value)
        typeMismatch();
    return *value;
}

Date parseDate(const QString &text)
{
    const std::optional<Date> value = dateFromText(text);
    if (!value)
        typeMismatch();
    return *value;
}

QString dateText(const Date &value)
{
    QString text = toQDate(value).toString(QStringLiteral("dd/MM/yyyy"));
    const int seconds = secondsOfDay(value);
    // A value at midnight prints as the date alone.
    if (seconds > 0)
        text += QLatin1Char(' ') + QTime(0, 0).addSecs(seconds).toString(QStringLiteral("HH:mm:ss"));
    return text;
}

// Numbers print with up to 15 significant digits and no trailing zeros, as the language does.
QString numberText(double value)
{
    // Also true for negative zero, so both zeros print as "0".
    if (value == 0)
        return QStringLiteral("0");
    QString text = QString::number(value, 'g', 15);
    // The 'g' format turns to an exponent below 0.0001, so 0.00002 arrives here as "2e-05" and
    // leaves as "0.00002".
    if (text.contains(QLatin1Char('e'))) {
        // Keep plain notation for the magnitudes this program meets.
        if (std::fabs(value) >= 1e-5 && std::fabs(value) < 1e15) {
            text = QString::number(value, 'f', 15);
            // Trailing zeros go first, then the point. Once the point is gone the loop stops, so
            // zeros of the whole part stay.
            while (text.contains(QLatin1Char('.')) && (text.endsWith(QLatin1Char('0')) || text.endsWith(QLatin1Char('.'))))
                text.chop(1);
        } else {
            text.replace(QStringLiteral("e+"), QStringLiteral("E+")).replace(QStringLiteral("e-"), QStringLiteral("E-"));
        }
    }
    return text;
}

} // namespace

Currency Currency::fromDouble(double value)
{
    const double scaled = roundHalfEven(value * 10000.0);
    // Written as a negated "less than" so that NaN also raises overflow. The bound lies just
    // inside the 64-bit range, which keeps the cast below defined.
    if (!(std::fabs(scaled) < 9.2e18))
        overflow();
    return Currency{static_cast<std::int64_t>(scaled)};
}

bool Variant::isNumeric() const
{
    switch (type()) {
    case VarType::Empty:
    case VarType::Boolean:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Double:
    case VarType::Currency:
        return true;
    case VarType::String: {
        return numberFromText(stringValue()).has_value();
    }
    default:
        return false;
    }
}

double Variant::toDouble() const
{
    return std::visit(
        [](const auto &v) -> double {
            using T = std::decay_t<decltype(v)>;
            // Empty counts as 0 and True as -1; Currency is scaled back to its plain value. The
            // final else takes both integer kinds and Double.
            if constexpr (std::is_same_v<T, std::monostate>) return 0.0;
            else if constexpr (std::is_same_v<T, NullTag>) invalidNull();
            else if constexpr (std::is_same_v<T, bool>) return v ? -1.0 : 0.0;
            else if constexpr (std::is_same_v<T, Currency>) return v.toDouble();
            else if constexpr (std::is_same_v<T, Date>) return v.serial;
            else if constexpr (std::is_same_v<T, QString>) return parseNumber(v);
            else return static_cast<double>(v);
        },
        m_value);
}

std::int32_t Variant::toLong() const
{
    // Most values asked for as a whole number are one already (ids, counts): no rounding.
    if (const auto *whole = std::get_if<std::int32_t>(&m_value))
        return *whole;
    if (const auto *small = std::get_if<std::int16_t>(&m_value))
        return *small;
    const double rounded = roundHalfEven(toDouble());
    // Checked after rounding, because rounding can leave the range: 2147483647.5 becomes
    // 2147483648 and raises error 6. It must come before the cast, which is undefined for a value
    // that does not fit.
    if (rounded < std::numeric_limits<std::int32_t>::min() || rounded > std::numeric_limits<std::int32_t>::max())
        overflow();
    return static_cast<std::int32_t>(rounded);
}

std::int16_t Variant::toInt() const
{
    const double rounded = roundHalfEven(toDouble());
    // 32767.4 rounds to 32767 and passes; 32767.5 goes to the even 32768 and raises error 6.
    if (rounded < std::numeric_limits<std::int16_t>::min() || rounded > std::numeric_limits<std::int16_t>::max())
        overflow();
    return static_cast<std::int16_t>(rounded);
}

bool Variant::toBool() const
{
    if (isString()) {
        const QString text = stringValue().trimmed();
        if (text.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
            return false;
    }
    // No rounding takes place, so 0.5 counts as True.
    return toDouble() != 0.0;
}

QString Variant::toString() const
{
    return std::visit(
        [](const auto &v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) return QString();
            else if constexpr (std::is_same_v<T, NullTag>) invalidNull();
            else if constexpr (std::is_same_v<T, bool>) return v ? QStringLiteral("True") : QStringLiteral("False");
            else if constexpr (std::is_same_v<T, Currency>) return numberText(v.toDouble());
            else if constexpr (std::is_same_v<T, Date>) return dateText(v);
            else if constexpr (std::is_same_v<T, QString>) return v;
            else if constexpr (std::is_same_v<T, double>) return numberText(v);
            else return QString::number(v);
        },
        m_value);
}

Date Variant::toDate() const
{
    switch (type()) {
    case VarType::Date: return std::get<Date>(m_value);
    case VarType::String: return parseDate(stringValue());
    case VarType::Null: invalidNull();
    // Any other kind is read as a day serial: 1.5 is noon on 31/12/1899, and Empty is serial 0.
    default: return Date{toDouble()};
    }
}

Currency Variant::toCurrency() const
{
    // A Currency is returned untouched, since a double holds only 53 bits exactly and could lose
    // the last digits of a large amount.
    if (type() == VarType::Currency)
        return std::get<Currency>(m_value);
    return Currency::fromDouble(toDouble());
}

} // namespace vb
