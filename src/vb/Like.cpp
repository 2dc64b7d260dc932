/*
 * Compiles a Like pattern into tokens, then matches texts against them. The constructor does all
 * the checking and raises the error for a bad pattern, so matches can rely on well-formed tokens
 * and, as it changes nothing, one LikePattern can serve many texts. Like compiles its pattern
 * again at each call. LikeLiteral goes the other way, from a text to a pattern.
 */
#include "vb/Like.h"

#include "vb/VbError.h"

namespace vb {

LikePattern::LikePattern(const QString &pattern, Qt::CaseSensitivity sensitivity) : m_sensitivity(sensitivity)
{
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        Token token{Token::Literal, c, false, {}};
        if (c == QLatin1Char('*')) {
            if (!m_tokens.empty() && m_tokens.back().kind == Token::AnyRun)
                continue; // "**" means the same as "*"
            token.kind = Token::AnyRun;
        } else if (c == QLatin1Char('?')) {
            token.kind = Token::OneChar;
        } else if (c == QLatin1Char('#')) {
            token.kind = Token::Digit;
        } else if (c == QLatin1Char('[')) {
            // The first "]" always closes the list, so "]" cannot be a member of one.
            const int close = pattern.indexOf(QLatin1Char(']'), i + 1);
            if (close < 0)
                raiseStandard(err::InvalidPattern);
            int j = i + 1;
            if (j < close && pattern.at(j) == QLatin1Char('!')) {
                token.negated = true;
                ++j;
            }
            if (close == i + 1) { // "[]" matches zero characters
                i = close;
                continue;
            }
            // "[!]" gets here with no ranges and negated set, so it takes any one character.
            token.kind = Token::Set;
            for (; j < close; ++j) {
                const char16_t low = pattern.at(j).unicode();
                // A range needs both ends before the bracket closes; in "[a-c-e]" the second "-"
                // is a plain one, since "c" is already used.
                if (j + 2 < close && pattern.at(j + 1) == QLatin1Char('-')) {
                    const char16_t high = pattern.at(j + 2).unicode();
                    if (high < low)
                        raiseStandard(err::InvalidPattern);
                    token.ranges.push_back({low, high});
                    j += 2;
                } else {
                    token.ranges.push_back({low, low});
                }
            }
            i = close;
        }
        m_tokens.push_back(std::move(token));
    }
}

bool LikePattern::setHolds(const Token &token, QChar c) const
{
    const auto inRanges = [&token](char16_t u) {
        for (const Range &range : token.ranges) {
            if (u >= range.low && u <= range.high)
                return true;
        }
        return false;
    };
    bool held = inRanges(c.unicode());
    if (!held && m_sensitivity == Qt::CaseInsensitive)
        held = inRanges(c.toLower().unicode()) || inRanges(c.toUpper().unicode());
    // Negation comes last, after both letter cases are tried, so "[!a]" refuses "A" too when case
    // is ignored.
    return held != token.negated;
}

bool LikePattern::tokenMatches(const Token &token, QChar c) const
{
    switch (token.kind) {
    case Token::OneChar: return true;
    case Token::Digit: return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    case Token::Set: return setHolds(token, c);
    case Token::Literal:
        return m_sensitivity == Qt::CaseSensitive ? c == token.literal
                                                  : c.toCaseFolded() == token.literal.toCaseFolded();
    // matches deals with "*" itself before it asks here.
    default: return false;
    }
}

// Every token but "*" takes exactly one character, so on a mismatch it is enough to go back to the
// latest "*" and let it take one more character.
bool LikePattern::matches(QStringView text) const
{
    const qsizetype tokenCount = static_cast<qsizetype>(m_tokens.size());
    qsizetype t = 0;
    qsizetype p = 0;
    qsizetype starToken = -1;
    qsizetype starText = 0;
    while (t < text.size()) {
        if (p < tokenCount && m_tokens[p].kind == Token::AnyRun) {
            starToken = p++;
            starText = t;
        } else if (p < tokenCount && tokenMatches(m_tokens[p], text[t])) {
            ++p;
            ++t;
        } else if (starToken >= 0) {
            // With "*ab" on "aab", "b" fails against the second "a"; the "*" then takes the first
            // "a" and matching starts again from the second.
            p = starToken + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    // The text is used up, so what is left may only be "*", which can match nothing: "a*" matches
    // "a".
    while (p < tokenCount && m_tokens[p].kind == Token::AnyRun)
        ++p;
    return p == tokenCount;
}

bool Like(const QString &text, const QString &pattern, Qt::CaseSensitivity sensitivity)
{
    return LikePattern(pattern, sensitivity).matches(text);
}

QString LikeLiteral(const QString &text)
{
    QString literal;
    literal.reserve(text.size());
    for (const QChar c : text) {
        // "]", "!" and "-" are special only inside brackets and can stay bare: "a[b]" becomes
        // "a[[]b]".
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('#') || c == QLatin1Char('['))
            literal += QLatin1Char('[') + QString(c) + QLatin1Char(']');
        else
            literal += c;
    }
    return literal;
}

} // namespace vb
