/*
 * Builds the rules by which a column's values are judged, and answers whether a value fits, seldom
 * fits or never fits. A rule starts either as a number rule, which has a range, or as a check,
 * which has a function; holds chooses its path by whether the range is there, so a rule with
 * neither must not be asked. The modifiers each return a changed copy, so they can be chained and
 * leave the rule they were called on alone.
 */
#include "import/readers/FieldRanges.h"


#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace import::readers {

QString wholeLineNumber(const QString &cell)
{
    if (!cell.contains(QLatin1Char('.')))
        return cell;
    // At least one zero must follow the point, and nothing else: "64.00" gives "64", while "64.5"
    // and "64." stay as they are.
    static const QRegularExpression shape(QStringLiteral(R"(^(\d+)\.0+$)"));
    const QRegularExpressionMatch match = shape.match(cell);
    return match.hasMatch() ? match.captured(1) : cell;
}

namespace {

// A column a line's kind leaves empty, as a file writes it: empty, or 0 where the file writes 0 in
// every number cell it has no value for (a score of 0 on a mastitis line is no value moved there).
bool noneGiven(QStringView value)
{
    // Compared as text, so "0.0" or "00" counts as a value given.
    return value.isEmpty() || value == u"0";
}

} // namespace

ColumnRule ColumnRule::number(int at, NumberRange range, bool whole, bool optional)
{
    ColumnRule rule;
    rule.m_at = at;
    rule.m_range = range;
    rule.m_whole = whole;
    rule.m_optional = optional;
    return rule;
}

ColumnRule ColumnRule::rounded(int at, NumberRange range)
{
    // Made without the whole flag, so 2.5 still holds within the range; only wholeForm shows the
    // difference.
    ColumnRule rule = number(at, range);
    rule.m_rounded = true;
    return rule;
}

ColumnRule ColumnRule::places(int most) const
{
    ColumnRule rule = *this;
    rule.m_places = most;
    return rule;
}

ColumnRule ColumnRule::asWritten() const
{
    ColumnRule rule = *this;
    rule.m_asWritten = true;
    return rule;
}

ColumnRule ColumnRule::codes(int at, QStringList codes, bool optional)
{
    return check(at, [codes = std::move(codes), optional](QStringView value) {
        // An empty value is settled by the optional flag before the list is searched.
        return value.isEmpty() ? optional : codes.contains(value.toString(), Qt::CaseInsensitive);
    });
}

ColumnRule ColumnRule::flag(int at, bool optional)
{
    return check(at, [optional](QStringView value) {
        return value.isEmpty() ? optional : value == u"0" || value == u"1";
    });
}

ColumnRule ColumnRule::text(int at, qsizetype longest)
{
    ColumnRule rule = check(at, [longest](QStringView value) { return value.size() <= longest; });
    rule.m_freeText = true;
    return rule;
}

ColumnRule ColumnRule::check(int at, std::function<bool(QStringView)> holds)
{
    ColumnRule rule;
    rule.m_at = at;
    rule.m_holds = std::move(holds);
    return rule;
}

ColumnRule ColumnRule::leftEmpty(int at)
{
    // A 7 in such a column passes holds, yet both seldomHolds and neverHolds answer true for it;
    // for 0 or an empty cell both answer false.
    ColumnRule rule = check(at, [](QStringView) { return true; }).seldom([](QStringView value) { return !noneGiven(value); });
    rule.m_leftEmpty = true;
    return rule;
}

ColumnRule ColumnRule::seldom(std::function<bool(QStringView)> rare) const
{
    ColumnRule rule = *this;
    rule.m_seldom = std::move(rare);
    return rule;
}

ColumnRule ColumnRule::named(QString heading) const
{
    ColumnRule rule = *this;
    rule.m_heading = std::move(heading);
    return rule;
}

ColumnRule ColumnRule::orWords(std::function<bool(QStringView)> words) const
{
    ColumnRule rule = *this;
    rule.m_words = std::move(words);
    return rule;
}

ColumnRule ColumnRule::takesAny() const
{
    ColumnRule rule = *this;
    rule.m_takesAny = true;
    return rule;
}

bool ColumnRule::holds(QStringView value) const
{
    value = value.trimmed();
    if (!m_range)
        return m_holds(value);
    if (value.isEmpty())
        return m_optional;
    // Comes before the number is read, so such a column refuses only a text of more than 255
    // characters.
    if (m_asWritten)
        return value.size() <= kTextColumn;
    bool ok = false;
    const double number = QLocale::c().toDouble(value, &ok);
    // The words are tried only for a text that is no number; a number outside the range is not
    // rescued by them.
    if (!ok)
        return m_words && m_words(value);
    // 12.0 passes as a whole number, 12.5 does not.
    return m_range->holds(number) && (!m_whole || number == std::floor(number));
}

bool ColumnRule::seldomHolds(QStringView value) const
{
    value = trimmedCell(value);
    // A check set by seldom replaces the digits test for free text; the two are not combined.
    if (m_seldom)
        return m_seldom(value);
    return m_freeText && digitsAlone(value);
}

bool ColumnRule::neverHolds(QStringView value) const
{
    return !holds(value) || (m_leftEmpty && !noneGiven(value.trimmed()));
}

QString NumberRange::text() const
{
    // QString::number keeps six significant digits, so 99999 is written out but a bound of 1e15
    // appears as "1e+15".
    return (orNone ? QStringLiteral("0 (none) or from ") : QStringLiteral("from ")) + QString::number(low) +
           QStringLiteral(" to ") + QString::number(high);
}

} // namespace import::readers
