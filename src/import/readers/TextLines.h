#pragma once

// What every text reader does before it looks at a record: the file's bytes to lines (byte-order
// mark dropped; UTF-8 where the whole text is valid UTF-8, else Windows-1252; CR, CR LF or LF
// ends a line) and a line to its comma-separated fields.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace import::readers {

// No line of any format can be longer than this once each field keeps to its column. A longer
// line is refused before it is split, so its fields are never all made; DecodedLines::list keeps
// only its start (one character past the limit, so that the reader still sees it is too long).
inline constexpr qsizetype kLongestLine = 16384;

bool isOverlong(QStringView line);
// Whether a text is empty once trimmed: empty, or blanks alone. Asked of cells many times a line,
// so kept here, where the compiler can see it.
inline bool isBlank(QStringView text)
{
    for (const QChar c : text)
        if (!c.isSpace())
            return false;
    return true;
}
// Whether a text holds nothing a reader could take: blanks and control characters alone (a DOS
// end-of-file mark, Ctrl-Z; the NULs a damaged copy leaves).
inline bool holdsNoText(QStringView text)
{
    for (const QChar c : text)
        if (!c.isSpace() && c.category() != QChar::Other_Control)
            return false;
    return true;
}
// The text trimmed, as QStringView::trimmed gives it. That one is out of line, and a reading asks it
// of every cell, nearly none of which starts or ends with a blank.
inline QStringView trimmedCell(QStringView text)
{
    if (text.isEmpty() || (!text.front().isSpace() && !text.back().isSpace()))
        return text;
    return text.trimmed();
}
// Why an overlong line is refused.
QString overlongReason();
// The line with its control characters but the tab written out as "\x00" (NUL), "\x01" and so on:
// a message or list that quotes it then shows them all, where a zero byte would cut it short.
QString escapeControls(QStringView line);
// The line's text for a reject: whole, or the start of an overlong line; control characters
// written out as escapeControls does.
QString rejectText(QStringView line);
// For the checks of formats without a list of rejected lines: "Line 12 is longer than 16384
// characters." for the first overlong line; nothing when there is none.
std::optional<QString> overlongLineProblem(const QStringList &lines);

// Where a file's lines begin, and how its text decodes: past a byte-order mark and, in a text that
// is all UTF-8, a second one after it (the decoder drops both), so a file of marks alone has no
// line. UTF-8 where the whole text is valid UTF-8, else Windows-1252.
struct TextStart {
    qsizetype at = 0;
    bool utf8 = true;
};
TextStart textStart(QByteArrayView bytes);

// The one way a reader gets a file's lines: the bytes kept, each line decoded from them (as the
// whole text would decode, the line ends cut as above), never the whole decoded text at once. The
// bytes are kept in pieces of whole lines, so that a reader going through the lines in order can
// let go of those it has passed.
class DecodedLines {
public:
    static constexpr qsizetype kPieceBytes = 1 << 20;
    // For a reader that goes back and forth: the file's bytes kept whole, as they came.
    static constexpr qsizetype kWhole = std::numeric_limits<qsizetype>::max();
    DecodedLines() = default; // no lines
    explicit DecodedLines(QByteArray bytes, qsizetype pieceBytes = kPieceBytes);
    // Every line of the bytes, each cut to its first kLongestLine + 1 characters: for the readers
    // of small files, which go back and forth through a list.
    static QStringList list(const QByteArray &bytes);

    qsizetype size() const { return static_cast<qsizetype>(m_starts.size()); }
    // The line, decoded as it is asked for (or copied from the kept text).
    QString at(qsizetype i) const;
    // The line, or an empty text past the last one.
    QString value(qsizetype i) const { return i >= 0 && i < size() ? at(i) : QString(); }
    // For a reader that goes through the lines more than once: each piece is decoded once, and its
    // text kept in place of its bytes (twice their room), which are let go. Lines are then views.
    // With the benchmarks' "lines-decoded-once" off nothing is kept.
    void keepDecoded();
    // The line in the kept text: only after keepDecoded, and while its piece is held. Where no text
    // is kept ("lines-decoded-once" off), the line decoded again, its view held until the next.
    QStringView view(qsizetype i) const;
    // Lets go of the pieces that hold only lines before that one: those lines are not to be asked
    // for again. With the benchmarks' "pieces-let-go" off every piece is held to the end.
    void dropBefore(qsizetype line);

private:
    struct Piece {
        QByteArray bytes;
        QString text;            // in place of the bytes, once decoded
        qsizetype offset = 0;    // of its first byte in the file; 0 once decoded
        qsizetype firstLine = 0;
    };
    const Piece &pieceOf(qsizetype line) const;
    QString decoded(qsizetype i, qsizetype longest) const;

    std::vector<Piece> m_pieces;
    bool m_utf8 = true;    // else Windows-1252: the whole text is decoded one way
    bool m_kept = false;   // the pieces hold their text
    std::vector<qsizetype> m_starts; // of each line in the file; in its piece's text once decoded
    mutable QString m_asked; // the line last viewed, where no text is kept
};

// How many fields a line has when cut at separator; quoted: as CsvFieldViews cuts it, a separator
// in a quoted field cutting nothing.
qsizetype fieldCount(QStringView line, QChar separator = u',', bool quoted = false);

// What the padding rule knows of a line: the most fields a line of its record kind has.
struct LineKind {
    qsizetype fields = 0;
    // A heading line: a spreadsheet pads it with the lines below it, but a program ending every
    // line with a separator may not. In a file cut at commas it counts as a line like any other;
    // cut at tabs, only where two widths of the lines below it are as common (FileWidth).
    bool heading = false;
};
// A line's kind; nothing for a line of none (blank, a kind the reader does not know), which tells
// nothing of the padding.
using KindOfLine = std::function<std::optional<LineKind>(QStringView line)>;
// Whether a comma typed in a value may be what made a data line one empty field wider than its
// heading (a number cut at a decimal comma, a value moved a column on: commaMayCut gives the
// readers' one such rule): such a line proves no separator. Nothing given: none can (a file cut at
// tabs).
using CutInLine = std::function<bool(QStringView line)>;
// How many fields a reader cuts a line into; nothing for a line it cannot cut (its quoting broken).
using FieldsOf = std::function<std::optional<qsizetype>(QStringView line)>;

// How a file's lines are padded past their records' fields. Two things pad a line with empty
// fields: a program that ends every line with a separator (one empty field past each record's
// last), and a spreadsheet that saves the file again (every line to one width, the widest
// line's, or wider: its used range). A decimal comma typed into a line (3,92 for 3.92) cuts its
// number in two and lengthens that line alone. So the file's width is the number of fields that
// more of its lines (of a kind) have than any other, none where two are as common; and its lines
// end with a separator where more of them are one field longer than their kind than are as long
// as it. In a headed file cut at commas the heading line is one of those lines: a single data line
// one field wider than an unpadded heading is too long only where a comma typed in a value may
// explain it: below a heading with no separator past its last, the data lines one empty field
// wider are padding where they are every other data line or more and any of them shows nothing a
// comma typed in a value does (CutInLine), and too long where each of them may (a single line
// "UK1,,510,5," under four headings) or where they are fewer (one line of many so is one a comma
// lengthened). Found the first time they are asked for.
class FileWidth {
public:
    FileWidth() = default; // nothing is padding
    FileWidth(const QStringList &lines, KindOfLine kindOf, QChar separator = u',', bool quoted = false);
    // The lines are read where the width is first asked for: they must all be there then (none
    // let go of).
    FileWidth(const DecodedLines &lines, KindOfLine kindOf, bool quoted = true);
    // A headed file: the lines after its heading line (at heading) that are not blank are of the
    // heading's fields (headings); the heading line is one too (LineKind::heading), and no line can
    // be wider than it is. cutIn: which data lines one empty field wider a comma in a value may
    // have lengthened.
    static FileWidth belowHeading(const QStringList &lines, qsizetype heading, qsizetype headings,
                                  CutInLine cutIn = {}, QChar separator = u',', bool quoted = false);
    // The same of a headed file's decoded lines, cut at commas with quoted fields; an overlong line
    // (refused by its reader) is of no kind. The lines must all be there where the width is asked.
    // fieldsOf: how the reader cuts a line, where it asks whether the file leaves off empty last
    // fields (leavesOffLastFields).
    static FileWidth belowHeading(const DecodedLines &lines, qsizetype heading, qsizetype headings,
                                  CutInLine cutIn = {}, FieldsOf fieldsOf = {});

    // The width of a padded line; 0 for none.
    qsizetype width() const { return found().width; }
    // Whether each line ends with a separator past its record's last field.
    bool separated() const { return found().separated; }
    // Whether a line's count of fields shows every number a decimal comma cut in it (a cut adds a
    // field): the line gives exactly its kind's fields, or one more that is empty in a file whose
    // every kind of line ends with a separator (lineEnded: no spreadsheet padded it). A line padded by a
    // spreadsheet, or one of a kind that may leave off its last fields and does, can hide a cut.
    // given: the line's fields as cut, padding included; emptyEnd: its last one is empty.
    bool countShowsCuts(qsizetype given, bool emptyEnd, qsizetype fields) const
    {
        return given == fields || (given == fields + 1 && emptyEnd && found().lineEnded);
    }
    // Whether every kind's lines end with a separator and no line is padded wider; below a heading
    // line with no separator of its own, whether every data line ends with one, none left short of
    // its fields (a line wider still holds a cut).
    bool lineEnded() const { return found().lineEnded; }
    // Below a heading, whether a line that is not blank gives fewer fields than the heading names,
    // cut as its reader cuts it (belowHeading's fieldsOf; a line it cannot cut tells nothing): the
    // file's writer leaves off a line's empty last fields. False where no reader said how it cuts.
    // Looked for the first time it is asked, up to the first such line.
    bool leavesOffLastFields() const;

private:
    struct Found {
        qsizetype width = 0;
        bool separated = false;
        bool lineEnded = false; // each kind's lines end with a separator, none padded wider
        qsizetype widest = 0;   // the most fields of any kind of the file
    };
    // The kind of line i, which reads line.
    using KindAt = std::function<std::optional<LineKind>(qsizetype i, QStringView line)>;
    static Found find(qsizetype count, const std::function<QStringView(qsizetype)> &lineAt, const KindAt &kindAt,
                      QChar separator, bool quoted, const CutInLine &cutIn = {});
    // The kinds of a headed file's lines (belowHeading).
    static KindAt headedKinds(qsizetype heading, qsizetype headings, QChar separator, bool quoted);
    // Asked of every line: the look through the file is made once, at the first ask.
    const Found &found() const { return m_found ? *m_found : findOnce(); }
    const Found &findOnce() const;

    std::function<Found()> m_find;
    mutable std::optional<Found> m_found;
    std::function<bool()> m_findLeavesOff;
    mutable std::optional<bool> m_leavesOff;
};

// How many of a line's fields count, when its kind has `expected` of them. A line as wide as the
// file's padded lines, or one field longer than its kind in a file whose lines end with a
// separator (FileWidth), is padded: its empty fields past the expected ones shift nothing and are
// not counted. A line of any other width counts every field, so that a field too many (a decimal
// comma, a shifted line) is seen, an empty last one too; and so does a padded line with a filled
// field past the expected ones, with every field before it. Fields is any list of texts or views
// (QStringList, CsvFieldViews); a field of blanks alone is empty.
template <class Fields>
qsizetype countedFields(const Fields &fields, qsizetype expected, const FileWidth &file)
{
    qsizetype counted = fields.size();
    if (counted <= expected || !fields.at(counted - 1).trimmed().isEmpty())
        return counted;
    if (counted != file.width() && !(file.separated() && counted == expected + 1))
        return counted;
    while (counted > expected && fields.at(counted - 1).trimmed().isEmpty())
        --counted;
    return counted;
}

// The list cut to its counted fields (countedFields).
void dropPadding(QStringList &fields, qsizetype expected, const FileWidth &file);

// What a quote that opens a field but does not close it before a comma or the line end is: the
// quoting broken, or an ordinary character of the field ("Daisy" lame), unless the quotes hold a
// comma.
enum class StrayQuotes { Refused, AsWritten };

// A line's comma-separated fields, as views: a field may be quoted ("a, ""b""" is a, "b"); an
// unquoted field is trimmed. A line that quotes nothing (nearly every one) is cut without a text
// per field. The views hold while the line and this object do; split again for the next line.
class CsvFieldViews {
public:
    // False when the quoting is broken; reason then says how.
    bool split(QStringView line, QString &reason, StrayQuotes stray = StrayQuotes::Refused);
    qsizetype size() const { return m_views.size(); }
    QStringView at(qsizetype i) const { return m_views.at(i); }
    // Whether the field was written between quotes (of the first 64 fields; later ones never are).
    bool quoted(qsizetype i) const { return i < 64 && (m_quoted >> i) & 1; }
    // False where the split saw every separator of its line and no blank after any of them nor a
    // quote: then no text was typed with its comma and a blank. The split tells it at no cost, where
    // a scan of each line for it costs the extract's reading a few per cent.
    bool mayHoldBlankAfterComma() const { return m_blankAfterComma; }
    // The cells of a line a reader cut itself (at tabs, or at every comma): views into the list,
    // which must outlive their use; none quoted.
    void setCells(const QStringList &cells);
    // The fields as texts of their own.
    QStringList toList() const;
    // Cut to the counted fields (countedFields).
    void dropPadding(qsizetype expected, const FileWidth &file) { m_views.resize(countedFields(*this, expected, file)); }

private:
    QVarLengthArray<QStringView, 16> m_views;
    QStringList m_unquoted; // the fields of a line that quotes
    quint64 m_quoted = 0;   // bit i: field i was quoted
    bool m_blankAfterComma = true;
};

// A file's bytes, read whole; nothing when it cannot be opened.
std::optional<QByteArray> fileBytes(const QString &path);

// A text file's lines as DecodedLines::list gives them; nothing when it cannot be opened.
std::optional<QStringList> fileLines(const QString &path);

} // namespace import::readers
