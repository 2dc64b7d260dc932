#include "controls/NumberText.h"

#include <QRegularExpression>
#include <cmath>

namespace controls::numtext {

std::optional<double> parse(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool negative = false;
    // Sign and currency symbol may stand before or after the number, as the locale allows.
    static const QRegularExpression shape(QStringLiteral(
        "^([+-]?)\\s*£?\\s*([+-]?)((?:\\d{1,3}(?:,\\d{3})+|\\d*)(?:\\.\\d*)?)(?:[eEdD]([+-]?\\d+))?\\s*([+-]?)$"));
    const auto m = shape.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    const int signs = (m.captured(1).isEmpty() ? 0 : 1) + (m.captured(2).isEmpty() ? 0 : 1) +
                      (m.captured(5).isEmpty() ? 0 : 1);
    if (signs > 1)
        return std::nullopt;
    negative = m.captured(1) == QLatin1String("-") || m.captured(2) == QLatin1String("-") ||
               m.captured(5) == QLatin1String("-");
    QString digits = m.captured(3);
    digits.remove(QLatin1Char(','));
    if (digits.isEmpty() || digits == QLatin1String("."))
        return std::nullopt;
    if (!m.captured(4).isEmpty())
        digits += QLatin1Char('e') + m.captured(4);
    bool ok = false;
    const double value = digits.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return negative ? -value : value;
}

std::int64_t toCurrency(double value)
{
    const double scaled = value * 10000.0;
    double whole = std::floor(scaled);
    const double frac = scaled - whole;
    if (frac > 0.5 || (frac == 0.5 && std::fmod(whole, 2.0) != 0.0))
        whole += 1.0;
    return static_cast<std::int64_t>(whole);
}

namespace {

// Decimal digits of |value|: integer part and fraction part, from its shortest exact text.
struct Decimal {
    QString intPart;
    QString fracPart;
};

Decimal decimalOf(const QString &plainText)
{
    QString t = plainText;
    if (t.startsWith(QLatin1Char('-')))
        t.remove(0, 1);
    const int dot = t.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return {t, {}};
    return {t.left(dot), t.mid(dot + 1)};
}

// Rounds the decimal text to `places` decimals, halves away from zero.
Decimal roundDecimal(Decimal d, int places)
{
    if (d.fracPart.size() <= places)
        return d;
    const bool up = d.fracPart.at(places) >= QLatin1Char('5');
    QString digits = d.intPart + d.fracPart.left(places);
    if (up) {
        int i = static_cast<int>(digits.size()) - 1;
        while (i >= 0) {
            if (digits[i] == QLatin1Char('9')) {
                digits[i] = QLatin1Char('0');
                --i;
            } else {
                digits[i] = QChar(digits[i].unicode() + 1);
                break;
            }
        }
        if (i < 0)
            digits.prepend(QLatin1Char('1'));
    }
    return {digits.left(digits.size() - places), digits.right(places)};
}

QString expand(double value)
{
    // 15 significant digits and no exponent, so the decimal digits are the ones a user typed.
    QString t = QString::number(value, 'f', 15);
    const QString g = QString::number(value, 'g', 15);
    if (!g.contains(QLatin1Char('e'))) {
        t = g;
    } else {
        t = QString::number(value, 'f', std::max(0, 14 - static_cast<int>(std::floor(std::log10(std::fabs(value))))));
    }
    return t;
}

QString formatDecimal(bool negative, Decimal d, const QString &pattern)
{
    static const QRegularExpression body(QStringLiteral("[#0,]+(\\.[0#]*)?"));
    const auto m = body.match(pattern);
    if (!m.hasMatch())
        return pattern;
    const QString head = pattern.left(m.capturedStart());
    const QString tail = pattern.mid(m.capturedEnd());
    const QString number = m.captured(0);
    const int dot = number.indexOf(QLatin1Char('.'));
    const QString intPat = dot < 0 ? number : number.left(dot);
    const QString fracPat = dot < 0 ? QString() : number.mid(dot + 1);
    const int minDec = static_cast<int>(fracPat.count(QLatin1Char('0')));
    const int maxDec = static_cast<int>(fracPat.size());
    const int minInt = static_cast<int>(intPat.count(QLatin1Char('0')));
    const bool thousands = intPat.contains(QLatin1Char(','));

    d = roundDecimal(d, maxDec);
    while (d.fracPart.size() > minDec && d.fracPart.endsWith(QLatin1Char('0')))
        d.fracPart.chop(1);
    while (d.fracPart.size() < minDec)
        d.fracPart += QLatin1Char('0');
    QString ip = d.intPart;
    while (ip.size() > 1 && ip.startsWith(QLatin1Char('0')))
        ip.remove(0, 1);
    if (ip == QLatin1String("0") && minInt == 0)
        ip.clear();
    while (ip.size() < minInt)
        ip.prepend(QLatin1Char('0'));
    if (thousands)
        for (int i = static_cast<int>(ip.size()) - 3; i > 0; i -= 3)
            ip.insert(i, QLatin1Char(','));
    QString out = ip;
    if (!d.fracPart.isEmpty())
        out += QLatin1Char('.') + d.fracPart;
    else if (maxDec > 0 && minDec == 0 && fracPat.isEmpty())
        out += QLatin1Char('.');
    const bool zero = !QString(d.intPart + d.fracPart).contains(QRegularExpression(QStringLiteral("[1-9]")));
    return (negative && !zero ? QStringLiteral("-") : QString()) + head + out + tail;
}

} // namespace

QString format(double value, const QString &pattern)
{
    return formatDecimal(value < 0, decimalOf(expand(value)), pattern);
}

QString formatCurrency(std::int64_t scaled, const QString &pattern)
{
    const bool negative = scaled < 0;
    const std::int64_t a = negative ? -scaled : scaled;
    QString frac = QString::number(a % 10000).rightJustified(4, QLatin1Char('0'));
    return formatDecimal(negative, {QString::number(a / 10000), frac}, pattern);
}

QString plain(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    QString t = expand(value);
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    return t;
}

QString plainSingle(float value)
{
    QString t = QString::number(static_cast<double>(value), 'g', 7);
    if (t.contains(QLatin1Char('e')))
        return t.toUpper();
    return t;
}

} // namespace controls::numtext
