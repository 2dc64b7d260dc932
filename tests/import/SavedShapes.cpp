#include "SavedShapes.h"

#include <QRegularExpression>
#include <algorithm>
#include <set>

namespace importtest {

namespace {

// One line of the file as its cells (a quoted cell's text without its quotes); blank lines keep
// no cells and are written empty in every shape.
struct Line {
    QStringList cells;
    bool blank = false;
};

// How one line is written.
struct LineForm {
    bool quoteAll = false;
    qsizetype quoteOne = -1;
    bool padCells = false;
    qsizetype padLineTo = 0;
    bool endSeparator = false;
    bool dropEmptyEnd = false;
    // A blank after every separator between cells, as some programs and hand edits write a file
    // ("10/04/2023, 27, MASTITIS"); a separator ending the line has none after it.
    bool blankAfterSeparator = false;
    // The cells with a typed comma, each written as typed (never quoted but by a save quoting
    // every cell, which quotes its parts apart).
    std::map<qsizetype, QString> typed;
};

QList<Line> parsed(const QByteArray &bytes, const ShapeOptions &options)
{
    const QString text = QString::fromUtf8(bytes);
    QStringList texts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'\r' && text.at(i) != u'\n')
            continue;
        texts << text.sliced(start, i - start);
        if (text.at(i) == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        texts << text.sliced(start);
    QList<Line> lines;
    for (const QString &t : texts) {
        Line line;
        line.blank = t.trimmed().isEmpty();
        if (line.blank) {
            lines << line;
            continue;
        }
        QString cell;
        bool inQuotes = false;
        bool wasQuoted = false;
        for (qsizetype i = 0; i < t.size(); ++i) {
            const QChar c = t.at(i);
            if (inQuotes) {
                if (c == u'"' && i + 1 < t.size() && t.at(i + 1) == u'"') {
                    cell += c;
                    ++i;
                } else if (c == u'"') {
                    inQuotes = false;
                } else {
                    cell += c;
                }
            } else if (c == options.separator) {
                line.cells << cell;
                cell.clear();
                wasQuoted = false;
            } else if (options.quotes && c == u'"' && cell.trimmed().isEmpty() && !wasQuoted) {
                cell.clear();
                inQuotes = wasQuoted = true;
            } else {
                cell += c;
            }
        }
        line.cells << cell;
        lines << line;
    }
    return lines;
}

QString quotedText(const QString &text) { return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

QString written(const Line &line, const LineForm &form, const ShapeOptions &options)
{
    if (line.blank)
        return {};
    QStringList cells = line.cells;
    if (form.dropEmptyEnd)
        while (cells.size() > 1 && cells.last().trimmed().isEmpty())
            cells.removeLast();
    // A comma typed before the file was saved again makes the cells it parts two cells of the save:
    // the line is padded to the width with them counted, and each is quoted where the save quotes.
    qsizetype typedCells = 0;
    for (const auto &[at, text] : form.typed)
        typedCells += text.startsWith(u'"') ? 0 : text.count(options.separator);
    while (cells.size() + typedCells < form.padLineTo)
        cells << QString();
    QStringList out;
    for (qsizetype j = 0; j < cells.size(); ++j) {
        const QString &cell = cells.at(j);
        if (const auto typed = form.typed.find(j); typed != form.typed.end()) {
            if (!form.quoteAll) {
                out << typed->second;
                continue;
            }
            QStringList parts = typed->second.split(options.separator);
            for (QString &part : parts)
                part = quotedText(part);
            out << parts.join(options.separator);
            continue;
        }
        const bool needsQuotes = options.quotes && (cell.contains(options.separator) || cell.contains(u'"'));
        if (form.quoteAll || j == form.quoteOne || needsQuotes)
            out << quotedText(cell);
        else if (form.padCells)
            out << (u' ' + cell).leftJustified(12) + u' ';
        else
            out << cell;
    }
    QString text = out.join(form.blankAfterSeparator ? options.separator + QStringLiteral(" ") : QString(options.separator));
    if (form.endSeparator)
        text += options.separator;
    return text;
}

QByteArray fileText(const QList<Line> &lines, const ShapeOptions &options, const std::function<LineForm(qsizetype)> &form,
                    const char *lineEnd = "\r\n")
{
    QString text;
    for (qsizetype i = 0; i < lines.size(); ++i)
        text += written(lines.at(i), form(i), options) + QLatin1String(lineEnd);
    return text.toUtf8();
}

// A spreadsheet's save of a file it opened (each line split at every separator, quotes taken):
// every line written to the used range, the widest filled column of any line, so that a line
// ending in empty cells loses those past it and a shorter line gains them. A cell is quoted where
// it must be (a separator or a quote in it), or every filled cell is; a blank may follow every
// separator.
struct SheetSave {
    bool quoteAll = false;
    bool blankAfterSeparator = false;
    // The used range a column wider than the file's lines fill, as where a comma typed into a
    // line's last filled cell moves a value past the others' width: every line gains an empty cell.
    bool columnWider = false;
};

QString sheetSaveName(const SheetSave &save)
{
    QString name = QStringLiteral("saved to its used range by a spreadsheet");
    if (save.quoteAll)
        name += QStringLiteral(", every filled cell quoted");
    if (save.blankAfterSeparator)
        name += QStringLiteral(", a blank after every separator");
    if (save.columnWider)
        name += QStringLiteral(", a column wider");
    return name;
}

// The used range's width: the widest filled column of any line.
qsizetype usedWidth(const QList<Line> &lines)
{
    qsizetype width = 0;
    for (const Line &line : lines)
        for (qsizetype filled = line.cells.size(); filled > width; --filled)
            if (!line.cells.at(filled - 1).isEmpty()) {
                width = filled;
                break;
            }
    return width;
}

QByteArray sheetSaved(QList<Line> lines, const SheetSave &save, const ShapeOptions &options)
{
    const qsizetype width = usedWidth(lines) + (save.columnWider ? 1 : 0);
    QString text;
    for (Line &line : lines) {
        if (!line.blank) {
            line.cells.resize(width);
            QStringList out;
            for (const QString &cell : line.cells) {
                const bool needsQuotes = cell.contains(options.separator) || cell.contains(u'"');
                out << (options.quotes && (needsQuotes || (save.quoteAll && !cell.isEmpty())) ? quotedText(cell) : cell);
            }
            text += out.join(save.blankAfterSeparator ? options.separator + QStringLiteral(" ") : QString(options.separator));
        }
        text += QLatin1String("\r\n");
    }
    return text.toUtf8();
}

// The line with texts put into some of its cells (by cell, in order): typed in an editor, where
// the spreadsheet that opens the file parts each text at its separators into cells of their own;
// or each text one cell, as the value it stands for is held.
Line withTexts(Line line, const std::vector<std::pair<qsizetype, QString>> &texts, const ShapeOptions &options, bool typed)
{
    // From the last cell, so that the cells a typed text adds do not move the places of the others.
    for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
        line.cells[it->first] = it->second;
        if (!typed)
            continue;
        const QStringList parts = it->second.split(options.separator);
        line.cells[it->first] = parts.first();
        for (qsizetype part = parts.size() - 1; part > 0; --part)
            line.cells.insert(it->first + 1, parts.at(part));
    }
    return line;
}

QString firstOf(const QStringList &reasons) { return reasons.isEmpty() ? QString() : reasons.first(); }

// Where a read differs from the plain file's: each line named by one and not the other, and the
// first value stored differently where no line is; nothing where they agree.
struct Difference {
    std::int32_t line = 0;
    QString detail;
};
// A shape's reasons for a line that may be noted (ShapeOptions::mayBeNoted): each a note that
// loads the line as split.
bool notedAsSplit(const QStringList &reasons)
{
    return std::all_of(reasons.begin(), reasons.end(), [](const QString &reason) {
        return reason.endsWith(QLatin1String("; the line is loaded as its commas split it"));
    });
}

std::vector<Difference> differences(const ReadOutcome &plain, const ReadOutcome &shape,
                                    const std::map<std::int32_t, QString> &mayBeNoted = {})
{
    std::vector<Difference> found;
    if (plain.refusal != shape.refusal)
        found.push_back({0, QStringLiteral("refused: \"%1\" where the plain file gives \"%2\"").arg(shape.refusal, plain.refusal)});
    std::set<std::int32_t> lines;
    for (const auto &[line, reasons] : plain.named)
        lines.insert(line);
    for (const auto &[line, reasons] : shape.named)
        lines.insert(line);
    for (const std::int32_t line : lines) {
        const bool inPlain = plain.named.count(line) > 0, inShape = shape.named.count(line) > 0;
        if (inPlain && !inShape)
            found.push_back({line, QStringLiteral("no longer named (plain: %1)").arg(firstOf(plain.named.at(line)))});
        else if (!inPlain && inShape && !(mayBeNoted.count(line) && notedAsSplit(shape.named.at(line))))
            found.push_back({line, QStringLiteral("named: %1").arg(shape.named.at(line).join(QStringLiteral(" / ")))});
    }
    if (plain.stored != shape.stored) {
        qsizetype i = 0;
        while (i < plain.stored.size() && i < shape.stored.size() && plain.stored.at(i) == shape.stored.at(i))
            ++i;
        found.push_back({0, QStringLiteral("stores \"%1\" where the plain file stores \"%2\" (%3 values against %4)")
                                .arg(shape.stored.value(i, QStringLiteral("nothing")),
                                     plain.stored.value(i, QStringLiteral("nothing")))
                                .arg(shape.stored.size())
                                .arg(plain.stored.size())});
    }
    return found;
}

bool isNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?$"));
    return number.match(text).hasMatch();
}

// A comma typed into a filled cell: the cell as typed, and as the value it joins is written
// (nothing where the format cannot write that value: a text holding a comma in a format without
// quotes).
struct TypedComma {
    QString typed;
    std::optional<QString> joined;
    bool number = false;
    // Another value the typed text may stand for (1,000 as 1 at a decimal comma), stored as well.
    std::optional<QString> joinedOtherwise;
    // The value the typed text stands for as a cell holds it (unquoted); nothing where the format
    // cannot hold it.
    std::optional<QString> meant;
};
TypedComma typedComma(const QString &cell, const ShapeOptions &options, bool blank = true)
{
    const QString text = cell.trimmed();
    TypedComma comma;
    comma.number = isNumber(text);
    if (comma.number) {
        const qsizetype point = text.indexOf(u'.');
        const qsizetype digits = text.size() - (text.startsWith(u'-') || text.startsWith(u'+') ? 1 : 0);
        if (point >= 0) { // a decimal comma
            comma.typed = QString(text).replace(u'.', u',');
            comma.joined = text;
        } else if (digits >= 4 && !text.endsWith(QLatin1String("000"))) { // a thousands comma (not 2,000: see below)
            comma.typed = text.left(text.size() - 3) + u',' + text.right(3);
            comma.joined = text;
        } else { // 12 typed 12,5 for 12.5: never a comma before zeros alone, as 1,0 is written for two values
            comma.typed = text + QStringLiteral(",5");
            comma.joined = text + QStringLiteral(".5");
        }
        comma.meant = comma.joined;
        return comma;
    }
    comma.typed = text + (blank ? QStringLiteral(", left") : QStringLiteral(",left"));
    if (options.separator != u',')
        comma.joined = comma.typed; // no separator: the comma is a character of the cell
    else if (options.quotes)
        comma.joined = quotedText(comma.typed);
    if (comma.joined)
        comma.meant = comma.typed;
    return comma;
}

// A whole number typed as thousands before zeros alone (1 typed 1,000 for 1000, or for 1 at a
// decimal comma): the form valid lines write for two values too (a severity 1 then a flag 0), so
// only the columns around it can tell; nothing for a cell that is no whole number from 1.
std::optional<TypedComma> thousandsComma(const QString &cell)
{
    const QString text = cell.trimmed();
    static const QRegularExpression whole(QStringLiteral("^[0-9]+$"));
    if (!whole.match(text).hasMatch() || text.toLongLong() == 0)
        return std::nullopt;
    return TypedComma{text + QStringLiteral(",000"), text + QStringLiteral("000"), true, text, text + QStringLiteral("000")};
}

QString describeLine(const Line &line, const ShapeOptions &options) { return line.cells.join(options.separator); }

} // namespace

bool ReadOutcome::names(std::int32_t line) const
{
    if (named.count(line))
        return true;
    // A refusal stores nothing: whether or not it names the line, nothing is stored in silence.
    return !refusal.isEmpty();
}

const std::vector<SavedShape> &savedShapes()
{
    static const std::vector<SavedShape> shapes{
        {QStringLiteral("LF line ends"), ShapeScope::File},
        {QStringLiteral("CR LF line ends"), ShapeScope::File},
        {QStringLiteral("every cell quoted"), ShapeScope::File},
        {QStringLiteral("every cell padded with blanks"), ShapeScope::File},
        {QStringLiteral("every line padded with empty cells to a width"), ShapeScope::File},
        {QStringLiteral("every line ending with a separator"), ShapeScope::File},
        {QStringLiteral("every line's empty last cells left off"), ShapeScope::File},
        {QStringLiteral("a blank after every separator"), ShapeScope::File},
        {QStringLiteral("a blank after every separator, every line ending with a separator"), ShapeScope::File},
        {QStringLiteral("a blank after every separator, every line padded with empty cells to a width"), ShapeScope::File},
        {QStringLiteral("a blank after every separator, every line's empty last cells left off"), ShapeScope::File},
        {QStringLiteral("one line ending with a separator"), ShapeScope::Line},
        {QStringLiteral("one line's empty last cells left off"), ShapeScope::Line},
        {QStringLiteral("one line ending with a separator, a blank after every separator"), ShapeScope::Line},
        {QStringLiteral("one line's empty last cells left off, a blank after every separator"), ShapeScope::Line},
        {QStringLiteral("one cell quoted alone"), ShapeScope::Cell},
    };
    return shapes;
}

namespace {

// The lines each line shape and comma is tried on: every line, or in a large file the heading
// lines and the first and last line of each kind.
std::vector<qsizetype> triedLines(const QList<Line> &lines, const ShapeOptions &options)
{
    std::vector<qsizetype> tried;
    std::map<QString, std::pair<qsizetype, qsizetype>> firstLast;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).blank)
            continue;
        if (!options.sampleLines || i < options.headingLines) {
            tried.push_back(i);
            continue;
        }
        auto [at, added] = firstLast.try_emplace(options.kindOf(lines.at(i).cells), i, i);
        at->second.second = i;
    }
    for (const auto &[kind, ends] : firstLast) {
        tried.push_back(ends.first);
        if (ends.second != ends.first)
            tried.push_back(ends.second);
    }
    std::sort(tried.begin(), tried.end());
    return tried;
}

// Adds the form of one shape of every line to form; false for a shape of line ends alone.
bool addFileForm(const QString &name, qsizetype widest, LineForm &form)
{
    if (name == QLatin1String("every cell quoted"))
        form.quoteAll = true;
    else if (name == QLatin1String("every cell padded with blanks"))
        form.padCells = true;
    else if (name == QLatin1String("every line padded with empty cells to a width"))
        form.padLineTo = widest + 2;
    else if (name == QLatin1String("every line ending with a separator"))
        form.endSeparator = true;
    else if (name == QLatin1String("every line's empty last cells left off"))
        form.dropEmptyEnd = true;
    else if (name == QLatin1String("a blank after every separator"))
        form.blankAfterSeparator = true;
    else
        return false;
    return true;
}

// A save quoting every cell made of a file whose count cannot tell a line's cut, a base the
// typed commas are tried in: a text typed with its comma there is two quoted cells, the second
// keeping the blank after the comma ("Mild"," hind").
const QString kQuotedShort = QStringLiteral("every cell quoted, every line's empty last cells left off");
const QString kQuotedPadded = QStringLiteral("every cell quoted, every line padded with empty cells to a width");

// The form of every line of a file shape, a shape named by two (joined by ", ") both; nothing
// for a shape of line ends alone.
std::optional<LineForm> fileForm(const QString &name, qsizetype widest)
{
    LineForm form;
    for (const QString &part : name.split(QStringLiteral(", ")))
        if (!addFileForm(part, widest, form))
            return std::nullopt;
    return form;
}

// A file shape that changes each line by itself (not the line ends, not a width all lines share):
// where the whole file fails, it is tried on each kind of line alone to tell which kinds fail.
bool lineByLine(const QString &name)
{
    static const QStringList byLine{QStringLiteral("every cell quoted"), QStringLiteral("every cell padded with blanks"),
                                    QStringLiteral("every line ending with a separator"),
                                    QStringLiteral("every line's empty last cells left off"),
                                    QStringLiteral("a blank after every separator")};
    const QStringList parts = name.split(QStringLiteral(", "));
    return std::all_of(parts.begin(), parts.end(), [](const QString &part) { return byLine.contains(part); });
}

// The difference to report of a shape made on one line: the one on that line where there is one.
const Difference &mainDifference(const std::vector<Difference> &found, std::int32_t line)
{
    for (const Difference &d : found)
        if (d.line == line)
            return d;
    return found.front();
}

} // namespace

namespace {

// How a file with commas typed into it is saved again: each line in one form, or as a
// spreadsheet saves what it opened.
struct Save {
    LineForm lines;
    std::optional<SheetSave> sheet;
};

// One file's run of every shape and typed comma: the plain file read once, each shape judged
// against it, what fails gathered.
class ShapeRun {
public:
    ShapeRun(const QByteArray &plainBytes, const ReadFile &read, const ShapeOptions &options)
        : m_lines(parsed(plainBytes, options)), m_read(read), m_options(options), m_plain(readWhole(plainBytes)),
          m_tried(triedLines(m_lines, options))
    {
        for (const Line &line : m_lines)
            m_widest = std::max(m_widest, line.cells.size());
    }

    std::vector<ShapeFailure> run()
    {
        if (m_options.family == SaveFamily::Spreadsheet) {
            sheetSaves();
            return std::move(m_failures);
        }
        for (const SavedShape &shape : savedShapes()) {
            if (excluded(shape.name))
                continue;
            if (shape.scope == ShapeScope::File)
                fileShape(shape.name);
            else
                for (const qsizetype i : m_tried)
                    lineShape(shape.name, i);
        }
        // A comma typed into each filled cell of each data line tried, in the plain file and in the
        // shapes whose count of cells cannot tell a line's cut (short lines, padded lines, lines
        // ending with a separator) and the file quoted whole: typed before a spreadsheet saved the
        // file again (the line padded to the width as any other, the two parts each quoted).
        // Quoted whole, short or padded too: its quotes then part the typed text in two.
        // A blank after every separator too, the save's or a hand edit's, alone and with the other
        // saves whose count cannot tell: where the format quotes a text holding a comma, its
        // columns must tell a comma typed there; elsewhere a text's comma is the separator, and a
        // blank after it the one sign of a comma typed, which that save gives every value.
        typedCommas({}, QString());
        for (const QString &base : {QStringLiteral("every line's empty last cells left off"),
                                    QStringLiteral("every line padded with empty cells to a width"),
                                    QStringLiteral("every line ending with a separator"), QStringLiteral("every cell quoted"),
                                    kQuotedShort, kQuotedPadded, QStringLiteral("a blank after every separator"),
                                    QStringLiteral("a blank after every separator, every line ending with a separator"),
                                    QStringLiteral("a blank after every separator, every line padded with empty cells to a width"),
                                    QStringLiteral("a blank after every separator, every line's empty last cells left off")})
            if (baseTried(base) && (m_options.quotes || !base.startsWith(QLatin1String("a blank after every separator"))))
                typedCommas({*fileForm(base, m_widest), std::nullopt}, base);
        return std::move(m_failures);
    }

private:
    // Whether the typed commas are tried in a base shape: none of the shapes it is made of is left
    // out or one the format cannot read.
    bool baseTried(const QString &base) const { return !excluded(base) && !refusedWhy(base); }

    // Whether a shape, or one of the shapes it is made of, is left out.
    bool excluded(const QString &name) const
    {
        const QStringList parts = name.split(QStringLiteral(", "));
        return m_options.excluded.count(name) ||
               std::any_of(parts.begin(), parts.end(), [&](const QString &part) { return m_options.excluded.count(part) > 0; });
    }

    // Where the format says it cannot read a shape, or one of the shapes it is made of; nothing
    // where it can.
    const QString *refusedWhy(const QString &name) const
    {
        if (const auto whole = m_options.refused.find(name); whole != m_options.refused.end())
            return &whole->second;
        for (const QString &part : name.split(QStringLiteral(", ")))
            if (const auto found = m_options.refused.find(part); found != m_options.refused.end())
                return &found->second;
        return nullptr;
    }

    QString kindOfLine(qsizetype i) const
    {
        if (i < 0 || i >= m_lines.size() || m_lines.at(i).blank)
            return QString();
        return i < m_options.headingLines ? QStringLiteral("heading") : m_options.kindOf(m_lines.at(i).cells);
    }
    // The read, and the whole import where the options ask for one.
    ReadOutcome readWhole(const QByteArray &bytes) const
    {
        ReadOutcome outcome = m_read(bytes);
        if (m_options.wholeImport)
            m_options.wholeImport(bytes, outcome);
        return outcome;
    }
    QByteArray render(const std::function<LineForm(qsizetype)> &form, const char *lineEnd = "\r\n") const
    {
        return fileText(m_lines, m_options, form, lineEnd);
    }
    void fail(const QString &shape, const QString &kind, std::int32_t line, const QString &detail)
    {
        m_failures.push_back({shape, kind, line, detail});
    }

    // A shape of every line: it stores what the plain file stores; where it does not, each kind of
    // line it fails on alone is named (else the kinds of the lines that differ).
    void fileShape(const QString &name)
    {
        const std::optional<LineForm> form = fileForm(name, m_widest);
        const ReadOutcome outcome = readWhole(form ? render([&](qsizetype) { return *form; })
                                                : render([](qsizetype) { return LineForm(); },
                                                         name == QLatin1String("LF line ends") ? "\n" : "\r\n"));
        const std::vector<Difference> found = differences(m_plain, outcome, m_options.mayBeNoted);
        if (found.empty())
            return;
        if (const QString *why = refusedWhy(name)) {
            bool named = !outcome.refusal.isEmpty();
            for (const auto &[line, reasons] : outcome.named)
                named = named || !m_plain.named.count(line);
            if (!named)
                fail(name, QStringLiteral("(the whole file)"), 0,
                     QStringLiteral("read with nothing said, though %1: %2").arg(*why, found.front().detail));
            return;
        }
        if (lineByLine(name) && failsByKind(name, *form))
            return;
        failByKinds(name, found);
    }

    // A shape of the whole file that fails, named with the kinds of the lines that differ.
    void failByKinds(const QString &name, const std::vector<Difference> &found)
    {
        QStringList kinds;
        for (const Difference &d : found)
            if (d.line && !kinds.contains(kindOfLine(d.line - 1)))
                kinds << kindOfLine(d.line - 1);
        fail(name, kinds.isEmpty() ? QStringLiteral("(the whole file)") : kinds.join(u'/'), found.front().line,
             found.front().detail);
    }

    // A spreadsheet's saves to the used range, with and without quotes, with and without a blank
    // after every separator, where the format reads those: each stores what the plain file stores,
    // at the lines' width and a column wider (every other line of a file with a comma typed is
    // written as in one of those), and each is tried with the commas typed into the file before
    // it was opened. As with the
    // other saves, a blank after every separator is tried with typed commas only where the format
    // quotes a text holding a comma.
    void sheetSaves()
    {
        for (const bool quoteAll : {false, true}) {
            for (const bool blank : {false, true}) {
                if ((quoteAll && !baseTried(QStringLiteral("every cell quoted"))) ||
                    (blank && !baseTried(QStringLiteral("a blank after every separator"))))
                    continue;
                for (const bool wider : {false, true}) {
                    const SheetSave save{quoteAll, blank, wider};
                    const ReadOutcome outcome = m_read(sheetSaved(m_lines, save, m_options));
                    const std::vector<Difference> found = differences(m_plain, outcome, m_options.mayBeNoted);
                    if (!found.empty() && !cutNamed(outcome))
                        failByKinds(sheetSaveName(save), found);
                }
                const SheetSave save{quoteAll, blank};
                if (!blank || m_options.quotes)
                    typedCommas({{}, save}, sheetSaveName(save));
            }
        }
    }

    // Whether a spreadsheet's save that cut a line's empty last cells (a line longer than the used
    // range) is refused or names a line, where the format cannot read a line so cut.
    bool cutNamed(const ReadOutcome &outcome) const
    {
        const bool cut = std::any_of(m_lines.begin(), m_lines.end(), [&](const Line &line) {
            return !line.blank && line.cells.size() > usedWidth(m_lines);
        });
        if (!cut || !refusedWhy(QStringLiteral("every line's empty last cells left off")))
            return false;
        bool named = !outcome.refusal.isEmpty();
        for (const auto &[line, reasons] : outcome.named)
            named = named || !m_plain.named.count(line);
        return named;
    }

    // The shape made on each kind of line alone: whether any kind fails so (each is then named).
    bool failsByKind(const QString &name, const LineForm &form)
    {
        std::set<QString> kinds;
        for (qsizetype i = 0; i < m_lines.size(); ++i)
            if (!m_lines.at(i).blank)
                kinds.insert(kindOfLine(i));
        bool failed = false;
        for (const QString &kind : kinds) {
            const std::vector<Difference> found =
                differences(m_plain, readWhole(render([&](qsizetype i) { return kindOfLine(i) == kind ? form : LineForm(); })),
                            m_options.mayBeNoted);
            if (found.empty())
                continue;
            const Difference *shown = &found.front();
            for (const Difference &d : found)
                if (d.line && kindOfLine(d.line - 1) == kind) {
                    shown = &d;
                    break;
                }
            fail(name, kind, shown->line, shown->detail);
            failed = true;
        }
        return failed;
    }

    // A shape of line i alone (of each filled cell of it, for a cell's quotes): it stores what the
    // plain file stores, or, where the format cannot read the shape, names the line.
    void lineShape(const QString &name, qsizetype i)
    {
        const auto lineNumber = static_cast<std::int32_t>(i + 1);
        const QStringList &cells = m_lines.at(i).cells;
        // "one line ending with a separator, a blank after every separator": the line so in a file
        // of that shape.
        const qsizetype parts = name.indexOf(QStringLiteral(", "));
        const QString lineName = parts < 0 ? name : name.first(parts);
        const LineForm base = parts < 0 ? LineForm() : *fileForm(name.sliced(parts + 2), m_widest);
        std::vector<std::pair<QString, LineForm>> forms;
        if (lineName == QLatin1String("one line ending with a separator")) {
            forms.emplace_back(name, base).second.endSeparator = true;
        } else if (lineName == QLatin1String("one line's empty last cells left off")) {
            if (cells.last().trimmed().isEmpty())
                forms.emplace_back(name, base).second.dropEmptyEnd = true;
        } else {
            for (qsizetype j = 0; j < cells.size(); ++j)
                if (!cells.at(j).trimmed().isEmpty())
                    forms.emplace_back(name + QStringLiteral(" (cell %1)").arg(j + 1), base).second.quoteOne = j;
        }
        for (const auto &named : forms) {
            const QString &shown = named.first;
            const LineForm &form = named.second;
            const ReadOutcome outcome = m_read(render([&](qsizetype at) { return at == i ? form : base; }));
            const std::vector<Difference> found = differences(m_plain, outcome, m_options.mayBeNoted);
            if (found.empty())
                continue;
            if (const QString *why = refusedWhy(name); !why)
                fail(shown, kindOfLine(i), lineNumber, mainDifference(found, lineNumber).detail);
            else if (!outcome.names(lineNumber))
                fail(shown, kindOfLine(i), lineNumber,
                     QStringLiteral("%1: read with nothing said, though %2: %3").arg(shown, *why, found.front().detail));
        }
    }

    // A comma typed into each filled cell of the data lines tried (a large file: the first line of
    // each kind), every line of the file in the base's form.
    void typedCommas(const Save &base, const QString &baseName)
    {
        const QString suffix = baseName.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(baseName);
        std::set<QString> kindsTyped;
        for (const qsizetype i : m_tried) {
            if (i < m_options.headingLines || (m_options.sampleLines && !kindsTyped.insert(kindOfLine(i)).second))
                continue;
            for (qsizetype j = 0; j < m_lines.at(i).cells.size(); ++j)
                if (!m_lines.at(i).cells.at(j).trimmed().isEmpty())
                    typedComma(base, suffix, i, j);
        }
    }

    // The commas typed into cell j: the cell's own, a text's with a blank after its comma and,
    // where the format quotes a text holding a comma, without; a whole number's as thousands
    // before zeros; and, where the options ask, with the next filled cell of the line typed too
    // (a text's comma without a blank where the format quotes, else with one: without quotes, two
    // values a comma parts with no blank are two values as the format writes them).
    void typedComma(const Save &base, const QString &suffix, qsizetype i, qsizetype j)
    {
        const QString &cell = m_lines.at(i).cells.at(j);
        const std::optional<TypedComma> comma = typable(i, j);
        if (!comma)
            return;
        if (comma->number) {
            typedAs(base, QStringLiteral("comma typed in a number") + suffix, i, {{j, *comma}});
        } else {
            typedAs(base, QStringLiteral("comma typed in a text") + suffix, i, {{j, *comma}});
            if (m_options.quotes)
                typedAs(base, QStringLiteral("comma typed in a text, no blank") + suffix, i,
                        {{j, importtest::typedComma(cell, m_options, false)}});
        }
        if (const std::optional<TypedComma> thousands = thousandsComma(cell))
            typedAs(base, QStringLiteral("thousands comma typed before zeros") + suffix, i, {{j, *thousands}});
        const bool blank = !m_options.quotes;
        for (qsizetype k = j + 1; m_options.twoCells && k < m_lines.at(i).cells.size(); ++k) {
            if (const std::optional<TypedComma> next = typable(i, k, blank)) {
                typedAs(base, QStringLiteral("commas typed in two cells") + suffix, i, {{j, *typable(i, j, blank)}, {k, *next}});
                break;
            }
        }
    }

    // The comma typed into cell j of line i (a text's with a blank after it, or not); nothing for
    // an empty cell, or a number whose comma the format documents as two values.
    std::optional<TypedComma> typable(qsizetype i, qsizetype j, bool blank = true) const
    {
        const QString &cell = m_lines.at(i).cells.at(j);
        if (cell.trimmed().isEmpty())
            return std::nullopt;
        TypedComma comma = importtest::typedComma(cell, m_options, blank);
        if (comma.number && !m_options.commaParts(m_lines.at(i).cells, j).isEmpty())
            return std::nullopt;
        return comma;
    }

    // The line read with its cells typed so: named, or stored as the values they stand for. In the
    // forms of every line, each typed text is written as typed, or as the format writes the value
    // it joins. Before a spreadsheet's save the texts are typed in an editor, the spreadsheet then
    // parting each at its separators; what a named line stores is the reader's to say (a note is
    // enough), and so is what the lines that need it store (a record of an animal rejected names
    // the records of that animal). The other lines are written as in the plain file's save of the
    // same width (sheetSaves), so each reads as its plain twin there.
    using TypedCells = std::vector<std::pair<qsizetype, TypedComma>>;
    using CellText = std::function<std::optional<QString>(const TypedComma &)>;
    void typedAs(const Save &save, const QString &shape, qsizetype i, const TypedCells &cells)
    {
        if (!save.sheet) {
            judgeTyped(shape, i, cells, &TypedComma::joined, [&](const CellText &text, bool) {
                return m_read(render([&](qsizetype at) {
                    LineForm form = save.lines;
                    if (at == i)
                        for (const auto &[j, comma] : cells)
                            form.typed[j] = *text(comma);
                    return form;
                }));
            });
            return;
        }
        judgeTyped(shape, i, cells, &TypedComma::meant, [&](const CellText &text, bool typed) {
            std::vector<std::pair<qsizetype, QString>> texts;
            for (const auto &[j, comma] : cells)
                texts.emplace_back(j, text(comma).value_or(QString()));
            QList<Line> lines = m_lines;
            lines[i] = withTexts(m_lines.at(i), texts, m_options, typed);
            return m_read(sheetSaved(lines, *save.sheet, m_options));
        });
    }

    // The judgement of typedAs, given how the file is read with each typed cell's text chosen
    // (typed: the text as typed, else the value it stands for) and which value that is.
    void judgeTyped(const QString &shape, qsizetype i, const TypedCells &cells, std::optional<QString> TypedComma::*value,
                    const std::function<ReadOutcome(const CellText &, bool typed)> &readWith)
    {
        const auto lineNumber = static_cast<std::int32_t>(i + 1);
        const ReadOutcome typed = readWith([](const TypedComma &c) { return c.typed; }, true);
        if (typed.names(lineNumber))
            return;
        QStringList typedCells, values;
        bool whole = true, otherwise = false;
        for (const auto &[j, comma] : cells) {
            typedCells << QStringLiteral("cell %1 typed \"%2\"").arg(j + 1).arg(comma.typed);
            values << (comma.*value).value_or(QString());
            whole = whole && (comma.*value).has_value();
            otherwise = otherwise || comma.joinedOtherwise;
        }
        const QString where = typedCells.join(QStringLiteral(" and ")) +
                              QStringLiteral(" (line %1): ").arg(describeLine(m_lines.at(i), m_options));
        if (!whole) {
            fail(shape, kindOfLine(i), lineNumber, where + QStringLiteral("read in silence, and the format cannot write it whole"));
            return;
        }
        const std::vector<Difference> found = differences(readWith([value](const TypedComma &c) { return c.*value; }, false), typed);
        if (!found.empty() && otherwise &&
            differences(readWith([value](const TypedComma &c) { return c.joinedOtherwise ? c.joinedOtherwise : c.*value; }, false),
                        typed)
                .empty())
            return;
        if (!found.empty())
            fail(shape, kindOfLine(i), lineNumber,
                 where + QStringLiteral("not named, and against the value %1: ").arg(values.join(QStringLiteral(" and "))) +
                     mainDifference(found, lineNumber).detail);
    }

    const QList<Line> m_lines;
    const ReadFile &m_read;
    const ShapeOptions &m_options;
    const ReadOutcome m_plain;
    const std::vector<qsizetype> m_tried;
    qsizetype m_widest = 0;
    std::vector<ShapeFailure> m_failures;
};

} // namespace

std::vector<ShapeFailure> shapeFailures(const QByteArray &plainBytes, const ReadFile &read, const ShapeOptions &options)
{
    return ShapeRun(plainBytes, read, options).run();
}

bool ofFamily(const QString &shape, SaveFamily family)
{
    return shape.contains(sheetSaveName({})) == (family == SaveFamily::Spreadsheet);
}

QString groupedShape(const ShapeFailure &failure)
{
    QString shape = failure.shape;
    shape.remove(QRegularExpression(QStringLiteral(" \\(cell \\d+\\)$")));
    return shape;
}

QString failureReport(const QString &reader, const std::vector<ShapeFailure> &failures)
{
    struct Group {
        int count = 0;
        std::set<std::int32_t> lines;
        const ShapeFailure *first = nullptr;
        QStringList others; // the start of each other one's detail: which cell, typed how
    };
    std::map<std::pair<QString, QString>, Group> groups;
    for (const ShapeFailure &failure : failures) {
        Group &group = groups[{groupedShape(failure), failure.lineKind}];
        if (!group.first)
            group.first = &failure;
        else if (group.others.size() < 12)
            group.others << QStringLiteral("line %1 %2").arg(failure.line).arg(failure.detail.section(QStringLiteral(" ("), 0, 0));
        ++group.count;
        group.lines.insert(failure.line);
    }
    QString report;
    for (const auto &[key, group] : groups) {
        QStringList lines;
        for (const std::int32_t line : group.lines)
            if (lines.size() < 12)
                lines << QString::number(line);
        if (group.lines.size() > 12)
            lines << QStringLiteral("...");
        report += QStringLiteral("%1 | %2 | line kind %3 | %4 failing (lines %5) | e.g. line %6: %7%8\n")
                      .arg(reader, key.first, key.second.isEmpty() ? QStringLiteral("-") : key.second)
                      .arg(group.count)
                      .arg(lines.join(u' '))
                      .arg(group.first->line)
                      .arg(group.first->detail,
                           group.others.isEmpty() ? QString() : QStringLiteral(" | also: ") + group.others.join(QStringLiteral("; ")));
    }
    return report;
}

} // namespace importtest
