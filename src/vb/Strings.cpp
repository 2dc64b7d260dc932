/*
 * Maps 1-based string functions onto QString, whose indexes start at 0. Functions that take a
 * count, position or code check it before they look at the text, so a bad argument raises error 5
 * even when the text is empty. Searches then subtract 1 from the position on the way in and add 1
 * to the index on the way out. Nothing is kept between calls; Chr and Asc work from one constant
 * table, read in opposite directions.
 */
#include "vb/Strings.h"

#include "vb/VbError.h"

namespace vb {

namespace {

void requireNotNegative(int value)
{
    if (value < 0)
        raiseStandard(err::InvalidCall);
}

void requirePosition(int value)
{
    if (value < 1)
        raiseStandard(err::InvalidCall);
}

// Code page 1252 differs from Latin-1 only at 0x80..0x9F; 0 marks the five unused codes.
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

QString Left(const QString &text, int length)
{
    requireNotNegative(length);
    return text.left(length);
}

QString Right(const QString &text, int length)
{
    requireNotNegative(length);
    return text.right(length);
}

QString Mid(const QString &text, int start, int length)
{
    requirePosition(start);
    // -1 is let through because QString::mid reads it as "up to the end".
    if (length < -1)
        raiseStandard(err::InvalidCall);
    if (start > text.size())
        return QString();
    return text.mid(start - 1, length);
}

int InStr(int start, const QString &text, const QString &find, Qt::CaseSensitivity cs)
{
    requirePosition(start);
    if (text.isEmpty() || start > text.size())
        return 0;
    if (find.isEmpty())
        return start;
    // indexOf gives -1 for no match, so adding 1 yields both the 0 for absent and the 1-based
    // position: index 4 becomes 5.
    return static_cast<int>(text.indexOf(find, start - 1, cs)) + 1;
}

int InStrRev(const QString &text, const QString &find, int start, Qt::CaseSensitivity cs)
{
    if (start == 0 || start < -1)
        raiseStandard(err::InvalidCall);
    if (text.isEmpty() || start > text.size())
        return 0;
    const int end = start == -1 ? static_cast<int>(text.size()) : start;
    if (find.isEmpty())
        return end;
    // Without this test the start index below would go negative, which lastIndexOf counts back
    // from the end of the text.
    if (find.size() > end)
        return 0;
    // The search starts at the last index where a match can still end by end. For "ABAB", find
    // "AB" and start 3 that is index 1; the match found is at index 0, so the result is 1.
    return static_cast<int>(text.lastIndexOf(find, end - find.size(), cs)) + 1;
}

QString Replace(const QString &text, const QString &find, const QString &replacement, int start, int count,
                Qt::CaseSensitivity cs)
{
    requirePosition(start);
    if (count < -1)
        raiseStandard(err::InvalidCall);
    if (start > text.size())
        return QString();
    const QString rest = text.mid(start - 1);
    // An empty find would match without moving from forward, and the loop would not end with count
    // -1.
    if (find.isEmpty() || count == 0)
        return rest;
    QString result;
    qsizetype from = 0;
    int done = 0;
    while (count == -1 || done < count) {
        const qsizetype at = rest.indexOf(find, from, cs);
        if (at < 0)
            break;
        result += QStringView(rest).mid(from, at - from);
        result += replacement;
        // The search goes on after the match in rest, so inserted text is not searched again: "a"
        // replaced by "aa" in "aba" gives "aabaa".
        from = at + find.size();
        ++done;
    }
    result += QStringView(rest).mid(from);
    return result;
}

QString LTrim(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    return text.mid(i);
}

QString RTrim(const QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == QLatin1Char(' '))
        --n;
    return text.left(n);
}

QString Trim(const QString &text) { return LTrim(RTrim(text)); }

QString Space(int count)
{
    requireNotNegative(count);
    return QString(count, QLatin1Char(' '));
}

QString String(int count, QChar character)
{
    requireNotNegative(count);
    return QString(count, character);
}

QStringList Split(const QString &text, const QString &delimiter, int limit, Qt::CaseSensitivity cs)
{
    if (limit == 0 || limit < -1)
        raiseStandard(err::InvalidCall);
    if (text.isEmpty())
        return {};
    if (delimiter.isEmpty())
        return {text};
    QStringList parts;
    qsizetype from = 0;
    // Stops one part short of the limit, leaving room for the rest: "a b c" with limit 2 gives "a"
    // and "b c".
    while (limit == -1 || parts.size() < limit - 1) {
        const qsizetype at = text.indexOf(delimiter, from, cs);
        if (at < 0)
            break;
        parts.append(text.mid(from, at - from));
        from = at + delimiter.size();
    }
    // Runs even when nothing is left, so a text ending in the delimiter gets an empty last part.
    parts.append(text.mid(from));
    return parts;
}

int StrComp(const QString &a, const QString &b, Qt::CaseSensitivity cs)
{
    const int order = QString::compare(a, b, cs);
    // QString::compare promises only the sign of its result, so it is reduced to -1, 0 or 1.
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

QString Chr(int code)
{
    if (code < 0 || code > 255)
        raiseStandard(err::InvalidCall);
    // Code 0x80 gives U+20AC. An unused code falls through and becomes the character of the same
    // number.
    if (code >= 0x80 && code <= 0x9F && kCp1252High[code - 0x80] != 0)
        return QString(QChar(kCp1252High[code - 0x80]));
    return QString(QChar(static_cast<char16_t>(code)));
}

int Asc(const QString &text)
{
    if (text.isEmpty())
        raiseStandard(err::InvalidCall);
    const char16_t c = text.at(0).unicode();
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    // The 0 entries cannot match, as c is at least 0x80 here.
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == c)
            return 0x80 + i;
    }
    return '?'; // no code in the code page, as the platform's conversion gives
}

} // namespace vb
