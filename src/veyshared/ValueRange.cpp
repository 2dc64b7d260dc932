/*
 * Turns a condition text such as "=> 2.5" into an operator and a bound, so that contains has only
 * two numbers to compare.
 */
#include "veyshared/ValueRange.h"

#include <QRegularExpression>

namespace vey {

std::optional<ValueRange> ValueRange::parse(const QString &text)
{
    // Digits must stand before a decimal point and only blanks may follow the number, so ".5",
    // "1e3" and "2,5" give no range.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*(<=|>=|=<|=>|<>|<|>|=)?\s*([-+]?\d+(?:\.\d+)?)\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QString op = match.captured(1);
    ValueRange range;
    range.m_bound = match.captured(2).toDouble();
    if (op == QLatin1String("<=") || op == QLatin1String("=<"))
        range.m_op = Op::LessOrEqual;
    else if (op == QLatin1String(">=") || op == QLatin1String("=>"))
        range.m_op = Op::GreaterOrEqual;
    else if (op == QLatin1String("<>"))
        range.m_op = Op::NotEqual;
    else if (op == QLatin1String("<"))
        range.m_op = Op::Less;
    else if (op == QLatin1String(">"))
        range.m_op = Op::Greater;
    // For "=" or no operator none of the branches above matched, and m_op keeps its default,
    // Equal.
    return range;
}

bool ValueRange::contains(double value) const
{
    switch (m_op) {
    case Op::Equal: return value == m_bound;
    case Op::NotEqual: return value != m_bound;
    case Op::Less: return value < m_bound;
    case Op::LessOrEqual: return value <= m_bound;
    case Op::Greater: return value > m_bound;
    case Op::GreaterOrEqual: return value >= m_bound;
    }
    return false;
}

} // namespace vey
