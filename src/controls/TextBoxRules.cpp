/*
 * Decides how a text box behaves from its use code, its text and a few flags, keeping no state
 * between calls. A code is first checked and put in upper case; the other functions expect that
 * stored form, since they compare it with exact codes such as "C4". Display and stepping of plain
 * numbers share one count of decimals and one pattern builder. Existing amounts and plain numbers
 * are stepped in whole ten-thousandths, which keeps binary fractions out of the sum.
 */
#include "controls/TextBoxRules.h"

#include "controls/NumberText.h"

#include <cmath>
#include <optional>

namespace controls::textrules {

namespace {

// An empty text passes too; both callers rule that out beforehand.
bool allDigits(const QString &s)
{
    for (QChar c : s)
        if (!c.isDigit())
            return false;
    return true;
}

// A plain box gives the null character, which matches no code letter, so it ends in the default
// case of step.
QChar firstLetter(const QString &use) { return use.isEmpty() ? QChar() : use.at(0).toUpper(); }

// Maximum decimals of an "M" code; none when the code gives no readable number.
std::optional<int> mMaximum(const QString &use)
{
    const QString digits = use.mid(1);
    if (digits.isEmpty() || !allDigits(digits))
        return std::nullopt;
    return digits.toInt();
}

// Counts the characters after the first dot: "1,234.50" gives 2 and "12" gives 0.
int typedDecimals(const QString &text)
{
    if (!numtext::isNumeric(text))
        return 0;
    const int dot = static_cast<int>(text.indexOf(QLatin1Char('.')));
    return dot < 0 ? 0 : static_cast<int>(text.size()) - dot - 1;
}

// Decimals of a "Q" or "M" box for this text.
int decimalsFor(const QString &use, const QString &text)
{
    if (firstLetter(use) == QLatin1Char('Q'))
        return use.size() > 1 ? use.mid(1).toInt() : 0;
    // An M box follows what was typed up to its maximum: for "1.2345", M2 gives 2 and a bare M
    // gives 4.
    int d = typedDecimals(text);
    if (const auto max = mMaximum(use); max && d > *max)
        d = *max;
    return d;
}

// Two decimals give "#,##0.00"; none give the integer part without a dot.
QString numberPattern(int decimals, const QString &intPart = QStringLiteral("#,##0"))
{
    return decimals == 0 ? intPart : intPart + QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
}

// One unit in the d-th decimal place, in ten-thousandths (0 below currency precision).
std::int64_t stepScaled(int decimals)
{
    // With two decimals the step is 0.01, which is 100 ten-thousandths.
    return numtext::toCurrency(std::pow(10.0, -decimals));
}

} // namespace

UseParse parseUse(const QString &codeIn)
{
    UseParse r;
    QString code = codeIn;
    // The plus comes off before the letter is checked, so a lone "+" is accepted as a plain box
    // that refuses negatives.
    if (code.endsWith(QLatin1Char('+'))) {
        code.chop(1);
        r.noNegative = true;
    }
    const QString upper = code.toUpper();
    const QChar first = firstLetter(code);
    if (!code.isEmpty() && !QStringLiteral("CMQRTN").contains(first))
        return r;
    // Q and M take only digits after the letter, and C only "%" or "4"; R, T and N are accepted
    // with any tail.
    if (code.size() > 1 && (first == QLatin1Char('Q') || first == QLatin1Char('M'))) {
        if (!allDigits(code.mid(1)))
            return r;
    } else if (code.size() > 1 && first == QLatin1Char('C')) {
        if (!(code.size() == 2 && code.endsWith(QLatin1Char('%'))) && upper != QLatin1String("C4"))
            return r;
    }
    r.accepted = true;
    r.stored = upper;
    return r;
}

QString formatDisplay(const QString &use, const QString &text, const QString &curFormat)
{
    const QChar first = firstLetter(use);
    // Text that does not parse, blank included, comes back unchanged, so leaving the box never
    // wipes what was typed.
    const auto number = numtext::parse(text);
    if (!number)
        return text;
    if (first == QLatin1Char('Q') || first == QLatin1Char('M'))
        return numtext::format(*number, numberPattern(decimalsFor(use, text)));
    if (first == QLatin1Char('C'))
        return numtext::formatCurrency(numtext::toCurrency(*number),
                                       use == QLatin1String("C4") ? QStringLiteral("#,##0.00##") : curFormat);
    return text;
}

namespace {

Step stepPercent(const QString &text, bool pageUp)
{
    Step s;
    if (!text.endsWith(QLatin1Char('%')))
        return s;
    const QString p = text.left(text.size() - 1);
    const auto value = numtext::parse(p);
    // The step is one unit in the last typed decimal: "12.5%" has one, so Page Up adds 0.1 and
    // gives "12.6%".
    const int n = value && p.contains(QLatin1Char('.')) ? static_cast<int>(p.size() - p.indexOf(QLatin1Char('.')) - 1) : 0;
    if (!value)
        return s;
    const float unit = n == 0 ? 1.0f : static_cast<float>(std::pow(10.0, -n));
    const float result = pageUp ? static_cast<float>(*value) + unit : static_cast<float>(*value) - unit;
    s.changed = true;
    s.swallowKey = true;
    // The float goes through its seven-digit text and back, which drops the binary noise of the
    // sum before the pattern rounds it.
    s.text = numtext::format(numtext::parse(numtext::plainSingle(result)).value_or(0.0), numberPattern(n, QStringLiteral("#0"))) +
             QLatin1Char('%');
    return s;
}

Step stepCurrency(const QString &use, const QString &text, bool pageUp, const QString &curFormat)
{
    Step s;
    // A C% box holding a plain number is stepped as currency below; only text that is not a number
    // is tried as a percentage.
    if (use == QLatin1String("C%") && !numtext::isBlank(text) && !numtext::isNumeric(text))
        return stepPercent(text, pageUp);
    if (!numtext::isBlank(text) && !numtext::isNumeric(text))
        return s;
    const bool four = use == QLatin1String("C4");
    // The unit is in ten-thousandths: 0.0001 for C4 and 0.01 for the other currency codes.
    const std::int64_t unit = four ? 1 : 100;
    s.changed = true;
    s.swallowKey = true;
    // A blank box counts as zero, so outside C4 Page Up gives 0.01 and Page Down -0.01.
    if (numtext::isBlank(text)) {
        s.text = numtext::plain((pageUp ? 1 : -1) * static_cast<double>(unit) / 10000.0);
        return s;
    }
    const std::int64_t value = numtext::toCurrency(*numtext::parse(text)) + (pageUp ? unit : -unit);
    s.text = numtext::formatCurrency(value, four ? QStringLiteral("#,##0.00##") : curFormat);
    return s;
}

Step stepNumber(const QString &use, bool noNegative, const QString &text, bool pageUp)
{
    Step s;
    const int d = decimalsFor(use, text);
    const QString pattern = numberPattern(d);
    if (!numtext::isBlank(text) && !numtext::isNumeric(text))
        return s;
    s.changed = true;
    s.swallowKey = true;
    const double unit = std::pow(10.0, -d);
    if (numtext::isBlank(text)) {
        if (pageUp) {
            s.text = numtext::plain(unit);
        } else if (noNegative) {
            s.text = QStringLiteral("0");
            s.beep = true;
        } else {
            s.text = numtext::plain(-unit);
        }
        return s;
    }
    // For Q2 and "1.25", Page Up makes 12500 + 100 = 12600, shown as "1.26".
    const std::int64_t value = numtext::toCurrency(*numtext::parse(text)) + (pageUp ? 1 : -1) * stepScaled(d);
    s.text = numtext::formatCurrency(value, pattern);
    // The sign is read from the rounded text, so the test agrees with what the user would see. In
    // a Q0 box at "0", Page Down makes "-1", which is replaced by "0" with a beep.
    if (!pageUp && noNegative && numtext::parse(s.text).value_or(0.0) < 0) {
        s.text = numtext::formatCurrency(0, pattern);
        s.beep = true;
    }
    return s;
}

Step stepTrailingNumber(const QString &text, bool pageUp)
{
    Step s;
    // Looks for the last run of digits and keeps the text on both sides of it: "Lot 9a" steps up
    // to "Lot 10a". The run is rebuilt from its value, so leading zeros go ("A007" gives "A8"),
    // and Page Down stops at 0.
    int end = static_cast<int>(text.size()) - 1;
    while (end >= 0 && !text.at(end).isDigit())
        --end;
    if (end < 0)
        return s;
    int start = end;
    while (start > 0 && text.at(start - 1).isDigit())
        --start;
    float v = text.mid(start, end - start + 1).toFloat();
    if (pageUp)
        v += 1.0f;
    else if (v != 0.0f)
        v -= 1.0f;
    // Unlike in the other steps swallowKey stays false, so the key goes on after the text has
    // changed.
    s.changed = true;
    s.text = text.left(start) + numtext::plainSingle(v) + text.mid(end + 1);
    return s;
}

} // namespace

Step step(const QString &use, bool noNegative, const QString &text, bool pageUp, const QString &curFormat)
{
    switch (firstLetter(use).unicode()) {
    case 'C': return stepCurrency(use, text, pageUp, curFormat);
    case 'Q':
    case 'M': return stepNumber(use, noNegative, text, pageUp);
    case 'R': return stepTrailingNumber(text, pageUp);
    default: return {};
    }
}

KeyVerdict filterKey(const QString &use, bool noNegative, bool noReturnTab, int c)
{
    KeyVerdict refused{0, true};
    if (c == 0)
        return {0, false};
    if (c == 27)
        return {0, false};
    // Unless the box keeps Enter for itself, its character is dropped without a beep; the key-down
    // handler has turned it into a Tab by then.
    if (c == 13)
        return {noReturnTab ? 13 : 0, false};
    // Tested before the use code, so the minus is refused even in a box that otherwise takes any
    // character.
    if (noNegative && c == '-')
        return refused;
    if (use.isEmpty() || !QStringLiteral("MQCN").contains(firstLetter(use)))
        return {c, false};
    const QString allowed = use == QLatin1String("C%") ? QStringLiteral("-+1234567890.%")
                                                       : QStringLiteral("-+1234567890.");
    // A code point above 16 bits does not fit in one QChar, so it is ruled out before the
    // conversion.
    if (c < 0x10000 && allowed.contains(QChar(c))) {
        if (use == QLatin1String("NO") && (c == '+' || c == '-' || c == '.'))
            return refused;
        if (use == QLatin1String("Q0") && c == '.')
            return refused;
        return {c, false};
    }
    // Backspace arrives as a character too and must pass, or it would be refused with a beep.
    if (c == 8)
        return {c, false};
    return refused;
}

bool validate(const QString &use, bool noValidate, const QString &text)
{
    if (noValidate)
        return true;
    const QChar first = firstLetter(use);
    // Only Q and C boxes can refuse to be left; an empty text passes in these as well.
    if (text.isEmpty() || numtext::isNumeric(text) || (first != QLatin1Char('Q') && first != QLatin1Char('C')))
        return true;
    if (use == QLatin1String("C%")) {
        const QString head = text.left(text.size() - 1);
        return numtext::isNumeric(head) || text.endsWith(QLatin1Char('%'));
    }
    return false;
}

} // namespace controls::textrules
