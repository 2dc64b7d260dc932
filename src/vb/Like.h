#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace vb {

// A compiled Like pattern: "*" any run of characters, "?" one character, "#" one digit,
// "[abc]" / "[a-z]" one character of the list, "[!abc]" one character not in it; inside brackets
// "*", "?", "#" and "[" stand for themselves, and "-" first or last is a plain "-". "[]" matches
// nothing (zero characters). The whole text must match. A bracket left open or a backwards range
// raises error 93. The same syntax serves the dataset's LIKE, which ignores letter case.
class LikePattern {
public:
    explicit LikePattern(const QString &pattern, Qt::CaseSensitivity sensitivity = Qt::CaseSensitive);
    bool matches(QStringView text) const;

private:
    struct Range {
        char16_t low;
        char16_t high;
    };
    struct Token {
        enum Kind { AnyRun, OneChar, Digit, Literal, Set } kind;
        QChar literal;
        bool negated = false;
        std::vector<Range> ranges;
    };
    bool tokenMatches(const Token &token, QChar c) const;
    bool setHolds(const Token &token, QChar c) const;

    std::vector<Token> m_tokens;
    Qt::CaseSensitivity m_sensitivity;
};

// text Like pattern. Binary comparison by default; Qt::CaseInsensitive for the text comparison mode.
bool Like(const QString &text, const QString &pattern, Qt::CaseSensitivity sensitivity = Qt::CaseSensitive);
// The dataset's LIKE: the same wildcards, letter case ignored.
inline bool JetLike(const QString &text, const QString &pattern) { return Like(text, pattern, Qt::CaseInsensitive); }

// The text as a Like pattern that matches only itself: each wildcard ("*", "?", "#", "[") is
// put in brackets.
QString LikeLiteral(const QString &text);

} // namespace vb
