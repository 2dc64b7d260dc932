/*
 * Reads settings text in the INI form into one map from full keys ("Section/Key") to texts, and
 * writes that map back. The constructor gathers each section's lines with readLine and hands them
 * to readSection, which decodes names with unescapedKey and values with readValue. text() goes the
 * other way through appendEscapedKey, typedText and appendEscapedValue, whose escapes must stay
 * ones the reading side undoes. Only the map is written, so remarks and the order of lines do not
 * outlast a read and a write.
 */
#include "veyshared/IniSettings.h"

#include <QChar>

#include <optional>
#include <utility>

namespace vey {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// ---- Reading ----------------------------------------------------------------------------------

// A line ends at either byte: CR LF is a line end and a blank line, which reads as none.
bool isLineEnd(char c) { return c == '\n' || c == '\r'; }
bool isLineSpace(char c) { return c == ' ' || c == '\t' || isLineEnd(c); }
bool isSpecial(char c) { return isLineEnd(c) || c == '\\' || c == '"' || c == ';' || c == '='; }

bool isHexDigit(char16_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    return (c >= 'a' ? c - 'a' : c - 'A') + 10;
}

// One logical line of the text: a quote may hold line ends, a "\" before a line end joins the next
// line, and a remark (";" outside quotes) ends it. equals: where its first "=" outside quotes
// stands, or -1. ending: how the text ends, where the line runs to its end (a quote left open, or a
// "\" as its last byte); Closed else.
struct Line {
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype equals = -1;
    LineEnding ending = LineEnding::Closed;
};

// Finds the next logical line from pos and moves pos behind it. False means the data holds no
// further line: blank and remark lines are stepped over, so a line that is found has at least one
// byte.
bool readLine(const QByteArray &data, qsizetype &pos, Line &line)
{
    const qsizetype size = data.size();
    bool inQuotes = false;
    bool escapesEnd = false;
    line.equals = -1;
    qsizetype start = pos;
    while (start < size && isLineSpace(data[start]))
        ++start;
    qsizetype i = start;
    while (i < size) {
        const char c = data[i++];
        if (!isSpecial(c))
            continue;
        if (c == '=') {
            if (!inQuotes && line.equals == -1)
                line.equals = i - 1;
        } else if (isLineEnd(c)) {
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                --i;
                break;
            }
        } else if (c == '\\') {
            if (i < size) {
                // The byte after a "\" is taken without a look at what it is, so an escaped quote
                // neither opens nor closes a quote.
                const char escaped = data[i++];
                if (i < size && ((escaped == '\n' && data[i] == '\r') || (escaped == '\r' && data[i] == '\n')))
                    ++i;
            } else {
                escapesEnd = true;
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (i == start + 1) { // a remark line, passed over with the blank lines after it
            while (i < size && !isLineEnd(data[i]))
                ++i;
            while (i < size && isLineSpace(data[i]))
                ++i;
            start = i;
        } else if (!inQuotes) { // a remark after a value
            // With the ";" given back, the next call starts on it and passes the rest over as a
            // remark line: "a=1 ;x" gives the 4 bytes "a=1 ".
            --i;
            break;
        }
    }
    pos = i;
    line.start = start;
    line.length = i - start;
    line.ending = inQuotes ? LineEnding::QuoteOpen : escapesEnd ? LineEnding::JoinsNext : LineEnding::Closed;
    return line.length > 0;
}

// A key or section name as written, in UTF-8 (as typed by hand): "\" stands for "/", "%XX" and
// "%UXXXX" for a character.
QString unescapedKey(const QByteArray &written)
{
    const QString key = QString::fromUtf8(written);
    QString result;
    const qsizetype to = key.size();
    qsizetype i = 0;
    while (i < to) {
        const QChar c = key[i];
        if (c == QLatin1Char('\\')) {
            result += QLatin1Char('/');
            ++i;
            continue;
        }
        if (c != QLatin1Char('%') || i == to - 1) {
            result += c;
            ++i;
            continue;
        }
        const bool wide = key[i + 1] == QLatin1Char('U');
        const qsizetype first = wide ? i + 2 : i + 1;
        const qsizetype digits = wide ? 4 : 2;
        bool ok = false;
        // A "%" without enough hex digits behind it stands for itself. "%20" gives a space,
        // "%U20AC" the euro sign, and "%2" at the end stays as it is.
        const ushort code = first + digits > to ? 0 : QStringView(key).mid(first, digits).toUShort(&ok, 16);
        if (!ok) {
            result += QLatin1Char('%');
            ++i;
            continue;
        }
        result += QChar(code);
        i = first + digits;
    }
    return result;
}

// Characters ahead of limit are never chopped: unescapedValue sets it behind what came from an
// escape or a quote.
void chopTrailingSpaces(QString &text, qsizetype limit)
{
    while (text.size() > limit && (text.endsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char('\t'))))
        text.chop(1);
}

char16_t escapedCharacter(char code)
{
    switch (code) {
    case 'a': return u'\a';
    case 'b': return u'\b';
    case 'f': return u'\f';
    case 'n': return u'\n';
    case 'r': return u'\r';
    case 't': return u'\t';
    case 'v': return u'\v';
    case '"': return u'"';
    case '?': return u'?';
    case '\'': return u'\'';
    case '\\': return u'\\';
    default: return 0;
    }
}

// A value as written: spaces around it dropped unless quoted, escapes read, and commas outside
// quotes making it a list (its items in list; True then).
bool unescapedValue(const QByteArray &text, QString &value, QStringList &list)
{
    const qsizetype to = text.size();
    qsizetype i = 0;
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false;
    bool cutShort = false; // the text ends inside an escape: its spaces stay
    const auto skipSpaces = [&] {
        while (i < to && (text[i] == ' ' || text[i] == '\t'))
            ++i;
    };
    skipSpaces();
    qsizetype chopLimit = 0;
    while (i < to && !cutShort) {
        const char c = text[i];
        if (c == '\\') {
            if (++i >= to) {
                cutShort = true;
                break;
            }
            const char code = text[i++];
            // An escape not known here is dropped with its letter: "C:\data" typed by hand reads
            // as "C:ata", so a "\" in a value has to be doubled.
            if (const char16_t mapped = escapedCharacter(code)) {
                value += QChar(mapped);
            } else if ((code == 'x' && i < to && isHexDigit(text[i])) || (code >= '0' && code <= '7')) {
                const bool hex = code == 'x';
                char16_t number = hex ? 0 : char16_t(code - '0');
                // Takes as many digits as follow: "\101" runs through 1, 8 and 65 and gives "A".
                // The number is held in 16 bits, so the higher bits of a long one are lost.
                while (i < to && (hex ? isHexDigit(text[i]) : (text[i] >= '0' && text[i] <= '7')))
                    number = char16_t(hex ? (number << 4) + hexValue(text[i++]) : (number << 3) + (text[i++] - '0'));
                value += QChar(number);
                cutShort = i >= to;
            } else if (code == 'x') {
                cutShort = i >= to;
            } else if ((code == '\n' || code == '\r') && i < to && (text[i] == '\n' || text[i] == '\r') &&
                       text[i] != code) {
                ++i;
            }
            chopLimit = value.size();
        } else if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipSpaces();
                chopLimit = value.size();
            }
        } else if (c == ',' && !inQuotes) {
            if (!quoted)
                chopTrailingSpaces(value, chopLimit);
            if (!isList) {
                isList = true;
                list.clear();
            }
            // exchange leaves value empty for the next item, so "a," ends as two items, the second
            // one empty.
            list.append(std::exchange(value, QString()));
            quoted = false;
            ++i;
            skipSpaces();
            chopLimit = 0;
        } else {
            // Starting one further on takes in a comma inside quotes, at which the loop below
            // would otherwise stop without moving i. The run can be decoded in one piece, as no
            // UTF-8 character of several bytes holds one of the ASCII stop bytes.
            qsizetype j = i + 1;
            while (j < to && text[j] != '\\' && text[j] != '"' && text[j] != ',')
                ++j;
            value += QString::fromUtf8(text.constData() + i, j - i);
            i = j;
        }
    }
    if (!cutShort && !quoted)
        chopTrailingSpaces(value, chopLimit);
    if (isList)
        list.append(value);
    return isList;
}

// What a value written with a type reads as ("@@" for a text starting with "@"); nullopt for one
// written as no value. Other types than text read as they stand.
std::optional<QString> typedValue(const QString &text)
{
    if (!text.startsWith(QLatin1Char('@')))
        return text;
    if (text.endsWith(QLatin1Char(')'))) {
        // Each character stands for one byte, hence toLatin1 before the bytes are read as UTF-8.
        if (text.startsWith(QLatin1String("@ByteArray(")))
            return QString::fromUtf8(text.mid(11).chopped(1).toLatin1());
        if (text.startsWith(QLatin1String("@String(")))
            return text.mid(8).chopped(1);
        if (text == QLatin1String("@Invalid()"))
            return std::nullopt;
    }
    if (text.startsWith(QLatin1String("@@")))
        return text.mid(1);
    return text;
}

// Only a single value can come back as none; an "@Invalid()" item in a list turns into an empty
// text. The items are joined by bare commas, so "a , b" gives "a,b".
std::optional<QString> readValue(const QByteArray &text)
{
    QString value;
    QStringList list;
    if (!unescapedValue(text, value, list))
        return typedValue(value);
    for (QString &item : list) {
        if (item.startsWith(QLatin1String("@@")))
            item.remove(0, 1);
        else
            item = typedValue(item).value_or(QString());
    }
    return list.join(QLatin1Char(','));
}

// Keys as the store is asked for them: "/" at either end or twice in a row counts once.
QString normalizedKey(const QString &key)
{
    QStringList parts = key.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('/'));
}

// ---- Writing ----------------------------------------------------------------------------------

void appendEscapedKey(const QString &key, QByteArray &out)
{
    for (const QChar qc : key) {
        const char16_t c = qc.unicode();
        if (c == '/') {
            // A "\" in the name itself is written "%5C" further down, so it is not read back as
            // "/".
            out += '\\';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                   c == '-' || c == '.') {
            out += char(c);
        } else if (c <= 0xFF) {
            out += '%';
            out += kHexDigits[c / 16];
            out += kHexDigits[c % 16];
        } else {
            out += "%U";
            // Four digits from the highest down: 0x20AC gives 2, 0, A, C.
            for (int shift = 12; shift >= 0; shift -= 4)
                out += kHexDigits[(c >> shift) & 0xF];
        }
    }
}

// A text starting with "@" would read as a typed value: it is written with a second "@" (and one
// holding a zero character as "@String(...)").
QString typedText(const QString &value)
{
    if (value.contains(QChar(0)))
        return QStringLiteral("@String(") + value + QLatin1Char(')');
    return value.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + value : value;
}

void appendEscapedValue(const QString &value, QByteArray &out)
{
    const qsizetype start = out.size();
    bool needsQuotes = false;
    bool escapeNextIfDigit = false; // a digit after "\x1" would read as part of its number
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        // Unquoted, a ";" would end the line as a remark and a "," would make the value a list.
        if (c == ';' || c == ',' || c == '=')
            needsQuotes = true;
        if (escapeNextIfDigit && isHexDigit(c)) {
            // The flag stays set, because this number too would swallow a digit after it:
            // character 1 followed by "AB" is written "\x1\x41\x42".
            out += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        escapeNextIfDigit = false;
        switch (c) {
        case 0: out += "\\0"; escapeNextIfDigit = true; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '"':
        case '\\':
            out += '\\';
            out += char(c);
            break;
        default:
            if (c <= 0x1F) {
                out += "\\x" + QByteArray::number(c, 16);
                escapeNextIfDigit = true;
            } else if (QChar::isHighSurrogate(c) && i + 1 < value.size() && value[i + 1].isLowSurrogate()) {
                // The two halves are converted together, as half a pair has no UTF-8 form of its
                // own.
                out += value.mid(i, 2).toUtf8();
                ++i;
            } else {
                out += QString(QChar(c)).toUtf8();
            }
        }
    }
    // The reader drops bare spaces at either end, so they need quotes too. The size test keeps an
    // empty value from looking at a byte that is not there.
    if (needsQuotes || (out.size() > start && (out.at(start) == ' ' || out.endsWith(' ')))) {
        out.insert(start, '"');
        out += '"';
    }
}

} // namespace

// Cuts at line ends without regard to quotes or "\". CR LF counts as one end here, unlike in
// readLine. What follows the last line end is an item too, even when empty: "a\r\nb\n" gives "a",
// "b" and "".
QList<QByteArray> SettingsLines(const QByteArray &text)
{
    QList<QByteArray> lines;
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isLineEnd(text[i]))
            continue;
        lines << text.mid(from, i - from);
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        from = i + 1;
    }
    lines << text.mid(from);
    return lines;
}

// Uses readLine, so a line is judged by the same rules as in the constructor. The place of the "="
// counts from the first byte, leading spaces included: "  a=1" gives 3. A blank or remark line
// gives a default ScannedLine.
ScannedLine ScanSettingLine(const QByteArray &line)
{
    qsizetype pos = 0;
    Line read;
    if (!readLine(line, pos, read))
        return {};
    return {read.equals, read.ending};
}

IniSettings::IniSettings(const QByteArray &content)
{
    // The three bytes of a byte order mark would otherwise stick to the first key or hide the "["
    // of a first header.
    const QByteArray data = content.startsWith("\xEF\xBB\xBF") ? content.mid(3) : content;
    // Each section's lines, those of a section named twice put together; read in order of name.
    QMap<QString, QByteArray> sections;
    QString current;
    qsizetype currentStart = 0;
    const auto flush = [&](qsizetype end) {
        // A section met again adds to its entry, so of a key set twice the later line counts.
        QByteArray &lines = sections[current];
        if (!lines.isEmpty())
            lines += '\n';
        lines += data.mid(currentStart, end - currentStart);
    };
    qsizetype pos = 0;
    Line line;
    while (readLine(data, pos, line)) {
        if (data[line.start] != '[')
            continue;
        flush(line.start);
        const QByteArray text = data.mid(line.start, line.length);
        // Without a "]" the whole line is the name; anything after the "]" is dropped.
        const qsizetype close = text.indexOf(']');
        const QByteArray name = text.left(close < 0 ? text.size() : close).mid(1).trimmed();
        // General, in any case of letters, stands for keys without a section, as do the lines
        // ahead of the first header, where current is still empty.
        if (name.compare("general", Qt::CaseInsensitive) == 0) {
            current.clear();
        } else {
            current = name.compare("%general", Qt::CaseInsensitive) == 0 ? QString::fromLatin1(name.mid(1))
                                                                         : unescapedKey(name);
            current += QLatin1Char('/');
        }
        currentStart = pos;
    }
    flush(data.size());
    // The order decides between equal full keys: "A\b=1" under [General] and "b=2" under [A] both
    // give "A/b", and as "" sorts before "A/", the 2 stays.
    for (auto it = sections.cbegin(); it != sections.cend(); ++it)
        readSection(it.key(), it.value());
}

void IniSettings::readSection(const QString &section, const QByteArray &data)
{
    qsizetype pos = 0;
    Line line;
    while (readLine(data, pos, line)) {
        if (line.equals < 0)
            continue; // no setting: a key line of its own, or a stray line
        // For "a=12" equals is 1 and the length 4, which leaves 0 + 4 - 1 - 1 = 2 bytes of value.
        const QString name = unescapedKey(data.mid(line.start, line.equals - line.start).trimmed());
        const std::optional<QString> value =
            readValue(data.mid(line.equals + 1, line.start + line.length - line.equals - 1));
        // Such a setting is not kept; the flag records that the text held one.
        if (name.isEmpty() || name.endsWith(QLatin1Char('/'))) {
            m_heldNameless = true;
            continue;
        }
        // A later "@Invalid()" takes away an earlier value of the same key.
        if (value)
            m_values.insert(section + name, *value);
        else
            m_values.remove(section + name);
    }
}

QByteArray IniSettings::text() const
{
    // Each section's keys in order of name, the sections in order of name too.
    QMap<QString, QMap<QString, QString>> sections;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        // The cut is at the first "/": "A/b/c" goes to section A as "b/c", written "b\c".
        const qsizetype slash = it.key().indexOf(QLatin1Char('/'));
        if (slash < 0)
            sections[QString()].insert(it.key(), it.value());
        else
            sections[it.key().left(slash)].insert(it.key().mid(slash + 1), it.value());
    }
    QByteArray out;
    for (auto section = sections.cbegin(); section != sections.cend(); ++section) {
        if (!out.isEmpty())
            out += '\n';
        QByteArray name;
        appendEscapedKey(section.key(), name);
        // The empty name sorts first, so keys without a section lead the text. The "%" keeps a
        // section called General from being read as those keys.
        if (name.isEmpty())
            out += "[General]";
        else if (name.compare("general", Qt::CaseInsensitive) == 0)
            out += "[%General]";
        else
            out += '[' + name + ']';
        out += '\n';
        for (auto entry = section->cbegin(); entry != section->cend(); ++entry) {
            appendEscapedKey(entry.key(), out);
            out += '=';
            // The "@" form is made before escaping, as the reader looks for it after undoing the
            // escapes.
            appendEscapedValue(typedText(entry.value()), out);
            out += '\n';
        }
    }
    return out;
}

bool IniSettings::contains(const QString &key) const { return m_values.contains(normalizedKey(key)); }

// A missing key gives an empty text, as does a key set to nothing; contains tells the two apart.
QString IniSettings::value(const QString &key) const { return m_values.value(normalizedKey(key)); }

// The key takes the same form as in contains and value, so what is set under "/a//b" is found
// under "a/b".
void IniSettings::setValue(const QString &key, const QString &value) { m_values.insert(normalizedKey(key), value); }

QStringList IniSettings::keys() const { return m_values.keys(); }

} // namespace vey
