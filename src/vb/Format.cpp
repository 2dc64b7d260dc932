/*
 * Turns a value into text by a pattern. Format answers Null and an empty pattern at once, then
 * lets isDatePattern choose the route. formatDate walks its pattern and writes each field as it
 * meets it, while formatNumber parses the whole pattern first and then works on strings of decimal
 * digits. Texts are converted to a date or number before either is called, and one that cannot be
 * converted comes back unchanged.
 */
#include "vb/Format.h"

#include "vb/Conversions.h"
#include "vb/DateFunctions.h"

#include <QDate>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vb {

namespace {

// ---- number patterns ----

struct NumberPattern {
    QString prefix;      // literal text before the first digit place
    QString suffix;      // literal text after the last digit place
    int integerZeros = 0; // "0" places before the point: the least number of integer digits
    // Set by a comma at any place in the core before the point; where it stands does not matter,
    // as groups are always of three.
    bool grouping = false;
    bool hasPoint = false;
    // The place of the last "0" after the point, so "0.0#0" gives 3 and the "#" before that "0" is
    // always shown too.
    int fractionMin = 0; // decimals always shown
    int fractionMax = 0; // decimals shown at most; the value is rounded here
};

bool isDigitPlace(QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('#'); }

// Splits a pattern into literal text, with quotes and "\" escapes resolved, and its digit core.
NumberPattern parseNumberPattern(const QString &pattern)
{
    NumberPattern result;
    bool inCore = false;
    bool coreDone = false;
    bool afterPoint = false;
    int fractionPlaces = 0;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // A point may open the core, as in ".00", but a comma counts only once the core is open;
        // before that it is prefix text.
        const bool coreChar = isDigitPlace(c) || ((c == QLatin1Char(',') || c == QLatin1Char('.')) && inCore)
                              || (c == QLatin1Char('.') && !coreDone);
        if (coreChar && !coreDone) {
            inCore = true;
            if (c == QLatin1Char('.')) {
                result.hasPoint = true;
                afterPoint = true;
            } else if (c == QLatin1Char(',')) {
                if (!afterPoint)
                    result.grouping = true;
            } else if (afterPoint) {
                ++fractionPlaces;
                if (c == QLatin1Char('0'))
                    result.fractionMin = fractionPlaces;
            } else if (c == QLatin1Char('0')) {
                ++result.integerZeros;
            }
            continue;
        }
        // The first other character ends the core for good: in "0-0" the second "0" is plain text
        // and goes to the suffix.
        if (inCore)
            coreDone = true;
        QString literal;
        if (c == QLatin1Char('"')) {
            const int close = pattern.indexOf(QLatin1Char('"'), i + 1);
            // A quote left open takes the rest of the pattern as literal text.
            const int end = close < 0 ? pattern.size() : close;
            literal = pattern.mid(i + 1, end - i - 1);
            i = end;
        } else if (c == QLatin1Char('\\') && i + 1 < pattern.size()) {
            literal = pattern.at(++i);
        } else {
            literal = c;
        }
        (coreDone ? result.suffix : result.prefix) += literal;
    }
    result.fractionMax = fractionPlaces;
    return result;
}

// Adds one unit in the last place of a digit string; returns false when it carries out of the front.
bool incrementDigits(QString &digits)
{
    // "199" becomes "200". "99" becomes "00" with false returned, and so does an empty string
    // without change; the caller then puts the "1" in front.
    for (int i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
        } else {
            digits[i] = QChar(digits[i].unicode() + 1);
            return true;
        }
    }
    return false;
}

// The magnitude of a value as integer and fraction digit strings, from its 15 significant digits.
void decimalDigits(double magnitude, QString &integerPart, QString &fractionPart)
{
    char buffer[64];
    // Fifteen digits hide the binary error of a double: 1.005 is written as 1.00500000000000e+00,
    // so its 5 is there to round on.
    std::snprintf(buffer, sizeof buffer, "%.14e", magnitude);
    const QString text = QString::fromLatin1(buffer); // d.ddddddddddddddde+xx
    const int ePos = text.indexOf(QLatin1Char('e'));
    QString digits = text.left(1) + text.mid(2, ePos - 2);
    // 187.5 is 1.875e+02, so three digits stand before the point: "187" and "500000000000".
    int pointPos = text.mid(ePos + 1).toInt() + 1; // digits before the decimal point
    // 0.05 is 5e-02, which gives -1: one zero goes in front and the integer part stays empty.
    if (pointPos < 0) {
        digits.prepend(QString(-pointPos, QLatin1Char('0')));
        pointPos = 0;
    }
    if (pointPos > digits.size())
        digits.append(QString(pointPos - digits.size(), QLatin1Char('0')));
    integerPart = digits.left(pointPos);
    fractionPart = digits.mid(pointPos);
}

QString groupThousands(const QString &digits)
{
    QString result;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        // A comma goes in where the digits left are a multiple of three: "1234567" gets them
        // before the "2" and the "5".
        if (i > 0 && (n - i) % 3 == 0)
            result += QLatin1Char(',');
        result += digits.at(i);
    }
    return result;
}

// ---- date patterns ----

const char *const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
// Monday comes first because QDate::dayOfWeek numbers it 1.
const char *const kDayNames[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

bool isDateLetter(QChar c)
{
    switch (c.toLower().unicode()) {
    case 'd': case 'm': case 'y': case 'h': case 'n': case 's': case 'q':
        return true;
    default:
        return false;
    }
}

// Pads but never cuts: width 1 leaves 12 as "12".
QString padded(int value, int width) { return QString::number(value).rightJustified(width, QLatin1Char('0')); }

// Expects a lower-case letter that isDateLetter accepts; any letter without a case of its own is
// taken as "s".
QString dateToken(QChar letter, int count, const QDateTime &moment, bool minutesNotMonth)
{
    const QDate date = moment.date();
    const QTime time = moment.time();
    switch (letter.unicode()) {
    case 'd':
        if (count <= 2)
            return padded(date.day(), count);
        if (count == 3)
            return QString::fromLatin1(kDayNames[date.dayOfWeek() - 1]).left(3);
        if (count == 4)
            return QString::fromLatin1(kDayNames[date.dayOfWeek() - 1]);
        return date.toString(QStringLiteral("dd/MM/yyyy"));
    case 'm':
        // Only "m" and "mm" can be minutes; "mmm" after an hour is still the month name.
        if (minutesNotMonth && count <= 2)
            return padded(time.minute(), count);
        if (count <= 2)
            return padded(date.month(), count);
        if (count == 3)
            return QString::fromLatin1(kMonthNames[date.month() - 1]).left(3);
        return QString::fromLatin1(kMonthNames[date.month() - 1]);
    case 'y':
        if (count == 1)
            return QString::number(date.dayOfYear());
        if (count == 2)
            return padded(date.year() % 100, 2);
        return padded(date.year(), 4);
    case 'q':
        return QString::number((date.month() - 1) / 3 + 1);
    case 'h':
        return padded(time.hour(), std::min(count, 2));
    case 'n':
        return padded(time.minute(), std::min(count, 2));
    default: // 's'
        return padded(time.second(), std::min(count, 2));
    }
}

} // namespace

// One date letter outside quotes is enough, so a number pattern with a unit such as "0 days"
// counts as a date pattern unless the unit is quoted.
bool isDatePattern(const QString &pattern)
{
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('"')) {
            const int close = pattern.indexOf(QLatin1Char('"'), i + 1);
            if (close < 0)
                return false;
            i = close;
        } else if (c == QLatin1Char('\\')) {
            ++i;
        } else if (isDateLetter(c)) {
            return true;
        }
    }
    return false;
}

QString formatNumber(double value, const QString &pattern)
{
    if (!std::isfinite(value))
        return QString::number(value);
    const NumberPattern p = parseNumberPattern(pattern);
    QString integerPart;
    QString fractionPart;
    decimalDigits(std::fabs(value), integerPart, fractionPart);

    // Rounding works on the magnitude's digits, so halves go away from zero, and the first dropped
    // digit alone decides.
    if (fractionPart.size() > p.fractionMax) {
        const bool roundUp = fractionPart.at(p.fractionMax) >= QLatin1Char('5');
        fractionPart.truncate(p.fractionMax);
        if (roundUp) {
            // The parts are joined so that a carry can cross the point: 9.996 with "0.00" goes
            // from "999" to "1000", which splits into "10" and "00".
            QString all = integerPart + fractionPart;
            if (!incrementDigits(all))
                all.prepend(QLatin1Char('1'));
            integerPart = all.left(all.size() - p.fractionMax);
            fractionPart = all.right(p.fractionMax);
        }
    }
    // Without leading zeros, only the pattern's "0" places bring them back; 0 with "#" gives an
    // empty text.
    while (integerPart.startsWith(QLatin1Char('0')))
        integerPart.remove(0, 1);
    // Filled to the most decimals, then cut back to the fewest: 1234.5 with "#,##0.00##" goes from
    // "5000" to "50".
    fractionPart = fractionPart.leftJustified(p.fractionMax, QLatin1Char('0'));
    while (fractionPart.size() > p.fractionMin && fractionPart.endsWith(QLatin1Char('0')))
        fractionPart.chop(1);
    // Judged after rounding, so -0.004 with "0.00" loses its sign, and before the zero padding
    // below, which would make integerPart non-empty.
    const bool isZero = integerPart.isEmpty()
                        && std::all_of(fractionPart.cbegin(), fractionPart.cend(), [](QChar d) { return d == QLatin1Char('0'); });

    // Padding comes before grouping so that the added zeros are grouped too: 5 with "0,000" gives
    // "0,005".
    if (integerPart.size() < p.integerZeros)
        integerPart = integerPart.rightJustified(p.integerZeros, QLatin1Char('0'));
    if (p.grouping)
        integerPart = groupThousands(integerPart);

    QString text = p.prefix + integerPart;
    // The point stays even when no decimals are left: 3 with "#.##" gives "3.".
    if (p.hasPoint)
        text += QLatin1Char('.') + fractionPart;
    text += p.suffix;
    // The sign goes before the prefix: -5 with "$0" gives "-$5".
    if (value < 0 && !isZero)
        text.prepend(QLatin1Char('-'));
    return text;
}

QString formatDate(Date value, const QString &pattern)
{
    const QDateTime moment = toUtcFields(value); // only its fields are read
    QString text;
    // Literal text leaves this as it is, so "mm" in "hh:mm" is minutes; another date field clears
    // it, so in "hh:nn mm" it is the month.
    bool lastWasHour = false;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('"')) {
            const int close = pattern.indexOf(QLatin1Char('"'), i + 1);
            const int end = close < 0 ? pattern.size() : close;
            text += pattern.mid(i + 1, end - i - 1);
            i = end;
            continue;
        }
        if (c == QLatin1Char('\\') && i + 1 < pattern.size()) {
            text += pattern.at(++i);
            continue;
        }
        if (!isDateLetter(c)) {
            text += c;
            continue;
        }
        const QChar letter = c.toLower();
        int count = 1;
        // Letters of either case count as one run, "Mm" being the same as "mm".
        while (i + count < pattern.size() && pattern.at(i + count).toLower() == letter)
            ++count;
        i += count - 1;
        text += dateToken(letter, count, moment, lastWasHour && letter == QLatin1Char('m'));
        lastWasHour = letter == QLatin1Char('h');
    }
    return text;
}

QString Format(const Variant &value, const QString &pattern)
{
    if (value.isNull())
        return QString();
    if (pattern.isEmpty())
        return value.toString();
    if (isDatePattern(pattern)) {
        if (value.isString()) {
            // The date reading is tried first; a text that is only a number is then taken as a day
            // number.
            if (const auto date = dateFromText(value.stringValue()))
                return formatDate(*date, pattern);
            if (const auto number = numberFromText(value.stringValue()))
                return formatDate(Date{*number}, pattern);
            return value.stringValue();
        }
        return formatDate(value.toDate(), pattern);
    }
    if (value.isString()) {
        if (const auto number = numberFromText(value.stringValue()))
            return formatNumber(*number, pattern);
        return value.stringValue();
    }
    return formatNumber(value.toDouble(), pattern);
}

} // namespace vb
