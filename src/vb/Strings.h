#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace vb {

// The language's string functions. Positions are 1-based; a negative length or a position below 1
// raises error 5. The comparison argument is binary (Qt::CaseSensitive) or text (Qt::CaseInsensitive).

QString Left(const QString &text, int length);
QString Right(const QString &text, int length);
// From position start to the end, or at most length characters.
QString Mid(const QString &text, int start, int length = -1);
inline int Len(const QString &text) { return static_cast<int>(text.size()); }

// Position of find in text from start; 0 when absent. An empty find gives start (0 when start is
// past the end), an empty text 0.
int InStr(int start, const QString &text, const QString &find, Qt::CaseSensitivity cs = Qt::CaseSensitive);
inline int InStr(const QString &text, const QString &find, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    return InStr(1, text, find, cs);
}
// Position of the last find that ends at or before start (-1: the end of the text); 0 when absent.
int InStrRev(const QString &text, const QString &find, int start = -1, Qt::CaseSensitivity cs = Qt::CaseSensitive);

// Every occurrence of find (at most count, -1 for all) replaced, left to right. As in the
// language, the result starts at position start: the characters before it are dropped.
QString Replace(const QString &text, const QString &find, const QString &replacement, int start = 1,
                int count = -1, Qt::CaseSensitivity cs = Qt::CaseSensitive);

// Only blanks (not tabs) are trimmed.
QString Trim(const QString &text);
QString LTrim(const QString &text);
QString RTrim(const QString &text);
inline QString UCase(const QString &text) { return text.toUpper(); }
inline QString LCase(const QString &text) { return text.toLower(); }

QString Space(int count);
QString String(int count, QChar character);

// An empty text splits into no parts at all; an empty delimiter gives the whole text as one part.
// With a limit, the last part holds the rest of the text.
QStringList Split(const QString &text, const QString &delimiter = QStringLiteral(" "), int limit = -1,
                  Qt::CaseSensitivity cs = Qt::CaseSensitive);
inline QString Join(const QStringList &parts, const QString &delimiter = QStringLiteral(" "))
{
    return parts.join(delimiter);
}

// -1, 0 or 1 as a sorts before, equal to or after b.
int StrComp(const QString &a, const QString &b, Qt::CaseSensitivity cs = Qt::CaseSensitive);

// Character codes of the Windows Western (1252) code page, in which the program's files are written.
QString Chr(int code);
int Asc(const QString &text);

} // namespace vb
