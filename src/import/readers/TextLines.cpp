#include "import/readers/TextLines.h"

#include "dao/HeldFolders.h"
#include "vb/Shortcuts.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

namespace import::readers {

namespace {

// Windows-1252 where it differs from Latin-1 (0x80 to 0x9F); 0 marks a byte with no character.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

QString decodeCp1252(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        char16_t unit = byte;
        if (byte >= 0x80 && byte < 0xA0)
            unit = kCp1252High[byte - 0x80] ? kCp1252High[byte - 0x80] : u'\uFFFD';
        text += QChar(unit);
    }
    return text;
}

// What a reject keeps of an overlong line's text.
constexpr qsizetype kRejectTextKept = 200;

} // namespace

bool isOverlong(QStringView line) { return line.size() > kLongestLine; }

QString overlongReason()
{
    return QStringLiteral("the line is longer than %1 characters").arg(kLongestLine);
}

QString escapeControls(QStringView line)
{
    const auto control = [](QChar c) { return (c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7F; };
    if (std::none_of(line.begin(), line.end(), control))
        return line.toString();
    QString shown;
    shown.reserve(line.size() + 16);
    for (const QChar c : line) {
        if (control(c))
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

QString rejectText(QStringView line)
{
    if (!isOverlong(line))
        return escapeControls(line);
    return escapeControls(line.first(kRejectTextKept)) + QStringLiteral("...");
}

std::optional<QString> overlongLineProblem(const QStringList &lines)
{
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (isOverlong(lines.at(i)))
            return QStringLiteral("Line %1 is longer than %2 characters.").arg(i + 1).arg(kLongestLine);
    return std::nullopt;
}

namespace {
// Where the line that starts at start ends: at its CR or LF, or at the end.
template <typename Text>
qsizetype lineEnd(const Text &text, qsizetype start)
{
    const auto *end = std::find_if(text.begin() + start, text.end(), [](auto c) { return c == '\r' || c == '\n'; });
    return end - text.begin();
}

// Past the line end at end (CR, LF or CR LF): where the next line starts.
template <typename Text>
qsizetype nextLineStart(const Text &text, qsizetype end)
{
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
        ++end;
    return end + 1;
}

// The fields of one line: a field may be quoted ("a, ""b""" is a, "b"); an unquoted field is
// trimmed. Nothing when the quoting is broken; reason then says how. With stray quotes as
// written, a field whose opening quote is not closed before a comma or the line end is read as
// written up to its comma; only where its quotes hold a comma is the quoting broken, since cutting
// there would keep half of what the quotes hold.
std::optional<QStringList> quotedCsvFields(QStringView line, QString &reason, StrayQuotes stray,
                                           quint64 *quotedCells = nullptr)
{
    QStringList fields;
    const auto markQuoted = [&] {
        if (quotedCells && fields.size() <= 64)
            *quotedCells |= quint64(1) << (fields.size() - 1);
    };
    fields.reserve(line.count(u',') + 1);
    qsizetype i = 0;
    const qsizetype size = line.size();
    while (true) {
        qsizetype j = i;
        while (j < size && line.at(j) == u' ')
            ++j;
        if (j < size && line.at(j) == u'"') {
            QString field;
            qsizetype k = j + 1;
            bool closed = false;
            while (k < size) {
                if (line.at(k) == u'"') {
                    if (k + 1 < size && line.at(k + 1) == u'"') {
                        field += u'"';
                        k += 2;
                        continue;
                    }
                    closed = true;
                    ++k;
                    break;
                }
                field += line.at(k++);
            }
            const qsizetype quotedEnd = k;
            while (k < size && line.at(k) == u' ')
                ++k;
            const bool broken = !closed || (k < size && line.at(k) != u',');
            if (broken && (stray == StrayQuotes::Refused || line.sliced(j, quotedEnd - j).contains(u','))) {
                if (stray == StrayQuotes::Refused)
                    reason = !closed ? QStringLiteral("a quoted field is not closed")
                                     : QStringLiteral("text after a closing quote");
                else
                    reason = !closed ? QStringLiteral("a quoted cell holding a comma is not closed")
                                     : QStringLiteral("text follows the closing quote of a quoted cell holding a comma");
                return std::nullopt;
            }
            if (broken) {
                const qsizetype comma = line.indexOf(u',', i);
                fields.append(line.sliced(i, (comma < 0 ? size : comma) - i).trimmed().toString());
                if (comma < 0)
                    return fields;
                i = comma + 1;
                continue;
            }
            fields.append(field);
            markQuoted();
            if (k >= size)
                return fields;
            i = k + 1;
            continue;
        }
        const qsizetype comma = line.indexOf(u',', i);
        fields.append(line.sliced(i, (comma < 0 ? size : comma) - i).trimmed().toString());
        if (comma < 0)
            return fields;
        i = comma + 1;
    }
}
} // namespace

TextStart textStart(QByteArrayView bytes)
{
    constexpr QByteArrayView mark("\xEF\xBB\xBF");
    TextStart start;
    start.at = bytes.startsWith(mark) ? mark.size() : 0;
    // Line ends are single bytes in both encodings and never inside a UTF-8 sequence, so the
    // whole is valid UTF-8 exactly when every line is, and each line decodes alone as it does
    // within the whole.
    start.utf8 = bytes.sliced(start.at).isValidUtf8();
    if (start.utf8 && start.at > 0 && bytes.sliced(start.at).startsWith(mark))
        start.at += mark.size();
    return start;
}

DecodedLines::DecodedLines(QByteArray bytes, qsizetype pieceBytes)
{
    const QByteArrayView all(bytes);
    const auto [begin, utf8] = textStart(all);
    m_utf8 = utf8;
    const qsizetype bytesSize = all.size();
    qsizetype pieceStart = begin, pieceFirstLine = 0;
    const auto endPiece = [&](qsizetype end) {
        m_pieces.push_back({bytes.sliced(pieceStart, end - pieceStart), {}, pieceStart, pieceFirstLine});
        pieceStart = end;
        pieceFirstLine = size();
    };
    // The starts are counted first and given their room once: a list grown as it goes (and then
    // cut to size) needs up to twice its room at a time, and a file of nearly nothing but line ends
    // has a start for every byte or two.
    qsizetype lines = 0;
    for (qsizetype start = begin; start < bytesSize; ++lines)
        start = nextLineStart(all, lineEnd(all, start));
    m_starts.reserve(static_cast<std::size_t>(lines));
    for (qsizetype start = begin; start < bytesSize; start = nextLineStart(all, lineEnd(all, start))) {
        if (start - pieceStart >= pieceBytes)
            endPiece(start);
        m_starts.push_back(start);
    }
    if (m_pieces.empty())
        m_pieces.push_back({std::move(bytes), {}, 0, 0}); // one piece: the bytes themselves, not a copy
    else if (pieceStart < bytesSize)
        endPiece(bytesSize);
}

QStringList DecodedLines::list(const QByteArray &bytes)
{
    const DecodedLines lines(bytes, kWhole);
    QStringList all;
    all.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        all.append(lines.decoded(i, kLongestLine + 1));
    return all;
}

const DecodedLines::Piece &DecodedLines::pieceOf(qsizetype line) const
{
    const auto after = std::upper_bound(m_pieces.begin(), m_pieces.end(), line,
                                        [](qsizetype wanted, const Piece &piece) { return wanted < piece.firstLine; });
    return *(after - 1);
}

void DecodedLines::dropBefore(qsizetype line)
{
    static const bool letsGo = vb::shortcutOn("pieces-let-go");
    if (!letsGo)
        return;
    for (std::size_t i = 0; i + 1 < m_pieces.size() && m_pieces[i + 1].firstLine <= line; ++i) {
        m_pieces[i].bytes = QByteArray();
        m_pieces[i].text = QString();
    }
}

QString DecodedLines::at(qsizetype i) const
{
    return decoded(i, kWhole);
}

QString DecodedLines::decoded(qsizetype i, qsizetype longest) const
{
    if (m_kept) {
        const QStringView line = view(i);
        return line.first(std::min(line.size(), longest)).toString();
    }
    const Piece &piece = pieceOf(i);
    const qsizetype start = m_starts[static_cast<std::size_t>(i)] - piece.offset;
    const QByteArrayView bytes = QByteArrayView(piece.bytes).sliced(start, lineEnd(piece.bytes, start) - start);
    if (!m_utf8)
        return decodeCp1252(bytes.first(std::min(bytes.size(), longest)));
    // As the one decoding of the whole text: byte-order marks are dropped only at its start, which
    // no line's bytes hold (the lines begin after them).
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString line = utf8.decode(bytes);
    if (line.size() > longest)
        line = line.first(longest);
    return line;
}

void DecodedLines::keepDecoded()
{
    static const bool once = vb::shortcutOn("lines-decoded-once");
    if (m_kept || !once)
        return;
    for (std::size_t p = 0; p < m_pieces.size(); ++p) {
        Piece &piece = m_pieces[p];
        const qsizetype firstLine = piece.firstLine;
        const qsizetype endLine = p + 1 < m_pieces.size() ? m_pieces[p + 1].firstLine : size();
        if (firstLine == endLine) {
            piece.bytes = QByteArray();
            continue;
        }
        const QByteArrayView bytes =
            QByteArrayView(piece.bytes).sliced(m_starts[static_cast<std::size_t>(firstLine)] - piece.offset);
        if (m_utf8) {
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
            piece.text = utf8.decode(bytes);
        } else {
            piece.text = decodeCp1252(bytes);
        }
        piece.bytes = QByteArray();
        piece.offset = 0;
        // Line ends are the same characters as they were bytes: the piece's lines in order.
        qsizetype start = 0;
        for (qsizetype line = firstLine; line < endLine; ++line) {
            m_starts[static_cast<std::size_t>(line)] = start;
            start = nextLineStart(piece.text, lineEnd(piece.text, start));
        }
    }
    m_kept = true;
}

QStringView DecodedLines::view(qsizetype i) const
{
    if (!m_kept) {
        m_asked = decoded(i, kWhole);
        return m_asked;
    }
    const Piece &piece = pieceOf(i);
    const qsizetype start = m_starts[static_cast<std::size_t>(i)];
    return QStringView(piece.text).sliced(start, lineEnd(piece.text, start) - start);
}

void dropPadding(QStringList &fields, qsizetype expected, const FileWidth &file)
{
    fields.resize(countedFields(fields, expected, file));
}

qsizetype fieldCount(QStringView line, QChar separator, bool quoted)
{
    if (!quoted || !line.contains(u'"'))
        return line.count(separator) + 1;
    CsvFieldViews fields;
    QString reason;
    return fields.split(line, reason) ? fields.size() : line.count(separator) + 1;
}

FileWidth::Found FileWidth::find(qsizetype count, const std::function<QStringView(qsizetype)> &lineAt,
                                 const KindAt &kindAt, QChar separator, bool quoted, const CutInLine &cutIn)
{
    // A comma typed in a value lengthens a line cut at commas, so there the heading line is a line
    // like any other: data lines one field wider than an unpadded heading are too long unless one
    // of them shows nothing such a comma does (cutIn), which makes them a program's way. Cut at
    // tabs, a comma lengthens nothing, and a heading line (which a program ending each line with a
    // separator may leave without one) only breaks a tie between the widths of the lines below it.
    const bool headingIsALine = separator == u',';
    QHash<qsizetype, qsizetype> lines;         // width -> lines of it (a tie-breaking heading half one)
    qsizetype asLong = 0, oneLonger = 0;       // lines as long as their kind, and one field longer
    qsizetype widerStill = 0;                  // lines more than one field longer, ending empty
    QSet<qsizetype> oneLongerKinds;            // the field counts of the kinds of one-longer lines
    qsizetype headingWidth = -1;               // the fields of a heading line cut at commas
    qsizetype dataFields = 0;                  // of the data lines below it
    bool uncut = false;                        // a one-longer line ending empty no comma lengthened
    qsizetype dataLines = 0, endedLines = 0;   // below the heading; those one field longer, ending empty
    bool everyDataLineEnded = true;            // each a field or more longer than its kind, ending empty
    Found found;
    for (qsizetype i = 0; i < count; ++i) {
        const QStringView line = lineAt(i);
        if (isBlank(line))
            continue;
        const std::optional<LineKind> kind = kindAt(i, line);
        if (!kind)
            continue;
        const qsizetype width = fieldCount(line, separator, quoted);
        lines[width] += kind->heading && !headingIsALine ? 1 : 2;
        if (kind->heading) {
            asLong += headingIsALine ? 1 : 0; // its kind is as wide as it is
            headingWidth = headingIsALine ? width : -1;
            continue;
        }
        const bool emptyEnd = isBlank(line.sliced(line.lastIndexOf(separator) + 1));
        everyDataLineEnded = everyDataLineEnded && emptyEnd && width > kind->fields;
        found.widest = std::max(found.widest, kind->fields);
        dataFields = kind->fields;
        ++dataLines;
        asLong += width == kind->fields ? 1 : 0;
        if (width == kind->fields + 1) {
            ++oneLonger;
            endedLines += emptyEnd ? 1 : 0;
            oneLongerKinds.insert(kind->fields);
            // One such line is enough; a line that may hold a cut is asked of only until then.
            uncut = uncut || (emptyEnd && !(cutIn && cutIn(line)));
        }
        widerStill += width > kind->fields + 1 && emptyEnd ? 1 : 0;
    }
    qsizetype most = 0;
    for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
        if (it.value() > most) {
            found.width = it.key();
            most = it.value();
        } else if (it.value() == most) {
            found.width = 0; // two as common
        }
    }
    found.separated = oneLonger > asLong;
    found.lineEnded = found.separated && widerStill == 0 && oneLongerKinds.size() > 1;
    if (headingWidth >= 0 && headingWidth == dataFields) {
        // A heading with no separator past its last: the data lines ending with one are a
        // program's way where one of them holds no cut and they are every other data line or more;
        // a spreadsheet would have padded the heading line as wide. One line of many so is a line
        // a comma typed in a value lengthened, whatever its columns make of it: it never makes the
        // file's way, which would hide the cut.
        found.separated = uncut && 2 * endedLines + 1 >= dataLines;
        if (found.width == headingWidth + 1)
            found.width = 0;
        // Where every data line ends with one, none left short or as long as the heading, the
        // program writes each line whole with its separator: one more field would be a cut (a
        // line wider still, which is too long).
        found.lineEnded = found.separated && everyDataLineEnded;
    }
    return found;
}

FileWidth::FileWidth(const QStringList &lines, KindOfLine kindOf, QChar separator, bool quoted)
    : m_find([lines, kindOf = std::move(kindOf), separator, quoted] {
          return find(
              lines.size(), [&](qsizetype i) { return QStringView(lines.at(i)); },
              [&](qsizetype, QStringView line) { return kindOf(line); }, separator, quoted);
      })
{
}

FileWidth::FileWidth(const DecodedLines &lines, KindOfLine kindOf, bool quoted)
    : m_find([&lines, kindOf = std::move(kindOf), quoted] {
          return find(
              lines.size(), [&](qsizetype i) { return lines.view(i); },
              [&](qsizetype, QStringView line) { return kindOf(line); }, u',', quoted);
      })
{
}

FileWidth::KindAt FileWidth::headedKinds(qsizetype heading, qsizetype headings, QChar separator, bool quoted)
{
    return [=](qsizetype i, QStringView line) -> std::optional<LineKind> {
        if (i < heading)
            return std::nullopt;
        if (i > heading)
            return LineKind{headings, false};
        return LineKind{std::max(headings, fieldCount(line, separator, quoted)), true};
    };
}

FileWidth FileWidth::belowHeading(const QStringList &lines, qsizetype heading, qsizetype headings, CutInLine cutIn,
                                  QChar separator, bool quoted)
{
    FileWidth file;
    file.m_find = [lines, heading, headings, cutIn = std::move(cutIn), separator, quoted] {
        return find(
            lines.size(), [&](qsizetype i) { return QStringView(lines.at(i)); },
            headedKinds(heading, headings, separator, quoted), separator, quoted, cutIn);
    };
    return file;
}

FileWidth FileWidth::belowHeading(const DecodedLines &lines, qsizetype heading, qsizetype headings, CutInLine cutIn,
                                  FieldsOf fieldsOf)
{
    FileWidth file;
    file.m_find = [&lines, heading, headings, cutIn = std::move(cutIn)] {
        const KindAt headed = headedKinds(heading, headings, u',', true);
        const auto kindAt = [&](qsizetype i, QStringView line) {
            return isOverlong(line) ? std::nullopt : headed(i, line);
        };
        return find(lines.size(), [&](qsizetype i) { return lines.view(i); }, kindAt, u',', true, cutIn);
    };
    if (fieldsOf)
        file.m_findLeavesOff = [&lines, heading, headings, fieldsOf = std::move(fieldsOf)] {
            for (qsizetype i = heading + 1; i < lines.size(); ++i) {
                const QString line = lines.at(i);
                if (isBlank(line))
                    continue;
                if (const std::optional<qsizetype> fields = fieldsOf(line); fields && *fields < headings)
                    return true;
            }
            return false;
        };
    return file;
}

bool FileWidth::leavesOffLastFields() const
{
    if (!m_leavesOff)
        m_leavesOff = m_findLeavesOff && m_findLeavesOff();
    return *m_leavesOff;
}

const FileWidth::Found &FileWidth::findOnce() const
{
    m_found = m_find ? m_find() : Found();
    return *m_found;
}

QStringList CsvFieldViews::toList() const
{
    QStringList fields;
    fields.reserve(m_views.size());
    for (const QStringView field : m_views)
        fields.append(field.toString());
    return fields;
}

bool CsvFieldViews::split(QStringView line, QString &reason, StrayQuotes stray)
{
    m_views.clear();
    m_quoted = 0;
    m_blankAfterComma = false;
    // As quotedCsvFields cuts unquoted fields, in one pass over the line until a quote, which
    // leaves the line to it.
    qsizetype start = 0;
    for (qsizetype at = 0; at < line.size(); ++at) {
        const char16_t c = line[at].unicode();
        if (c == u'"') {
            m_blankAfterComma = true; // the quotes are the readers' to judge
            m_views.clear();
            auto fields = quotedCsvFields(line, reason, stray, &m_quoted);
            if (!fields)
                return false;
            m_unquoted = std::move(*fields);
            for (const QString &field : std::as_const(m_unquoted))
                m_views.append(field);
            return true;
        }
        if (c == u',') {
            m_views.append(trimmedCell(line.sliced(start, at - start)));
            start = at + 1;
            m_blankAfterComma = m_blankAfterComma || (start < line.size() && line[start] == u' ');
        }
    }
    m_views.append(trimmedCell(line.sliced(start)));
    return true;
}

void CsvFieldViews::setCells(const QStringList &cells)
{
    m_views.clear();
    m_quoted = 0;
    m_blankAfterComma = true; // its line is not seen here
    for (const QString &cell : cells)
        m_views.append(cell);
}

std::optional<QByteArray> fileBytes(const QString &path)
{
    QFile file;
    if (!dao::OpenForReading(file, path).isEmpty())
        return std::nullopt;
    return file.readAll();
}

std::optional<QStringList> fileLines(const QString &path)
{
    const std::optional<QByteArray> bytes = fileBytes(path);
    if (!bytes)
        return std::nullopt;
    return DecodedLines::list(*bytes);
}

} // namespace import::readers
