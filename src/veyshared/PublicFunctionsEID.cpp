/*
 * Turns the hexadecimal form of an electronic tag number into fifteen decimal digits, and checks
 * numbers that are decimal already. Both ways take out spaces first and work on their arguments
 * alone, without the dataset.
 */
#include "veyshared/PublicFunctions.h"

#include <QRegularExpression>

namespace vey {

namespace {

QString withoutBlanks(const QString &text)
{
    QString out = text;
    out.remove(QLatin1Char(' '));
    return out;
}

} // namespace

QString PublicFunctions::ConvertHexEIDToDecimalNew(const QString &hex, const vb::Variant &, bool)
{
    static const QRegularExpression hexDigits(QStringLiteral("^[0-9A-Fa-f]{1,16}$"));
    const QString digits = withoutBlanks(hex);
    if (!hexDigits.match(digits).hasMatch())
        return QString();
    const std::uint64_t value = digits.toULongLong(nullptr, 16);
    constexpr int kNationalBits = 38;
    // The low 38 bits hold the national number and the ten bits above them the country; higher
    // bits are ignored. Country 826 with national number 1 gives "826000000000001".
    const std::uint64_t national = value & ((std::uint64_t{1} << kNationalBits) - 1);
    const std::uint64_t country = (value >> kNationalBits) & 0x3FF;
    if (country > 999)
        return QString(); // no country has a four-digit code
    return QStringLiteral("%1%2").arg(country, 3, 10, QLatin1Char('0')).arg(national, 12, 10, QLatin1Char('0'));
}

bool PublicFunctions::IsEIDValid(const QString &decimal, QString &display, bool &flagged)
{
    static const QRegularExpression eid(QStringLiteral("^[01]?[0-9]{15}$"));
    const QString digits = withoutBlanks(decimal);
    flagged = false;
    if (!eid.match(digits).hasMatch())
        return false;
    // A sixteenth digit in front, 0 or 1, sets flagged and is cut from display. After a failed
    // match display keeps its old content.
    flagged = digits.size() == 16;
    display = digits.right(15);
    return true;
}

} // namespace vey
