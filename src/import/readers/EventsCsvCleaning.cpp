// The cleaning of an events file's lines, line by line: the header and the lines above it passed
// over, a line rejected, or cleaned and filed (docs/formats/events-csv.md).
#include "import/readers/EventsCsvCleaner.h"
#include "import/readers/EventsCsvValues.h"

#include "vb/Conversions.h"
#include "vb/Format.h"

#include <algorithm>
#include <cmath>

namespace import::readers {

namespace eventscsv {

namespace {

// Whether the line ends inside a quoted cell: one that starts (after blanks) with a double quote
// whose closing quote is not on the line. Quoted: the line starts inside such a cell of the line
// above. A quote within a cell, or a cell's quotes closed on its line, are ordinary characters.
bool endsInQuotes(QStringView line, bool quoted)
{
    if (!quoted && !line.contains(u'"'))
        return false;
    bool cellStart = !quoted;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c != u'"')
                continue;
            if (i + 1 < line.size() && line.at(i + 1) == u'"')
                ++i; // a doubled quote stands for one within the cell
            else
                quoted = false;
        } else if (c == u',') {
            cellStart = true;
        } else if (cellStart && c == u'"') {
            quoted = true;
            cellStart = false;
        } else if (c != u' ' && c != u'\t') {
            cellStart = false;
        }
    }
    return quoted;
}

// A cell that would read as a number but for its comma (2,75; 1,250).
bool isCommaNumber(const QString &cell)
{
    return cell.contains(QLatin1Char(',')) &&
           (vb::numberFromText(cell) || vb::numberFromText(QString(cell).replace(QLatin1Char(','), QLatin1Char('.'))));
}

} // namespace

Cleaner::Cleaner(const EventsCsvHeader &header, EventHeadings &headings, const CleaningSettings &settings)
    : m_header(header), m_headings(headings), m_settings(settings)
{
    if (!m_headings.has(QStringLiteral("COMMENT")))
        m_headings.add(QStringLiteral("COMMENT"), m_headings.width());
    m_headings.add(QStringLiteral("USERCODE"), m_headings.width());
    for (const EventsFileColumn &column : fileColumns())
        if (const int at = m_header.headings.position(QLatin1String(column.heading)); at >= 0 && readAsNumber(column.holds))
            m_numberColumns.push_back({at, QLatin1String(column.heading)});
}

CleanedEvents Cleaner::run(const DecodedLines &lines)
{
    m_width = EventsCsvReader::width(lines, m_header, [this](QStringView line) { return commaMayCutLine(line); });
    m_out.lines.reserve(static_cast<std::size_t>(std::max<qsizetype>(0, lines.size() - m_header.linesBefore)));
    for (qsizetype i = 0; i < m_header.linesBefore; ++i)
        lineByRule(m_settings.account, static_cast<std::int32_t>(i + 1)); // the header and what is above it
    for (qsizetype i = m_header.linesBefore; i < lines.size(); ++i) {
        if (m_settings.progress && (i - m_header.linesBefore) % kEventsProgressEvery == 0)
            m_settings.progress(i, lines.size());
        const QString raw = lines.at(i);
        if (const qsizetype last = quotedRunEnd(lines, i, raw); last > i) {
            rejectQuotedRun(lines, i, last);
            i = last;
            continue;
        }
        cleanLine(raw, static_cast<std::int32_t>(i + 1));
    }
    return std::move(m_out);
}

void Cleaner::reject(const QString &raw, std::int32_t lineNumber, const QString &reason)
{
    if (raw.trimmed().isEmpty()) {
        lineByRule(m_settings.account, lineNumber);
        return;
    }
    m_out.rejects.push_back({lineNumber, raw, reason});
    namedLine(m_settings.account, lineNumber);
}

qsizetype Cleaner::quotedRunEnd(const DecodedLines &lines, qsizetype i, const QString &raw) const
{
    if (isOverlong(raw) || !endsInQuotes(raw, false))
        return i;
    qsizetype length = raw.size();
    for (qsizetype j = i + 1; j < lines.size(); ++j) {
        const QString next = lines.at(j);
        length += next.size() + 1;
        if (length > kLongestLine || givesDate(next))
            return i;
        if (!endsInQuotes(next, true))
            return j;
    }
    return i;
}

bool Cleaner::givesDate(const QString &line) const
{
    const int datePos = at("DATE");
    if (datePos < 0)
        return false;
    QString broken;
    const QString given = EventsCsvReader::cells(line, broken).value_or(QStringList()).value(datePos).trimmed();
    return vb::dateFromText(ConvertNumericDate(given)).has_value();
}

void Cleaner::rejectQuotedRun(const DecodedLines &lines, qsizetype first, qsizetype last)
{
    for (qsizetype j = first; j <= last; ++j) {
        const QString raw = lines.at(j);
        if (raw.trimmed().isEmpty()) {
            lineByRule(m_settings.account, static_cast<std::int32_t>(j + 1));
            continue;
        }
        ++m_out.linesRead;
        reject(raw, static_cast<std::int32_t>(j + 1),
               j == first ? QStringLiteral("its quoted cell goes on over a line break to line %1, which cuts the "
                                           "line in two")
                                .arg(last + 1)
                          : QStringLiteral("it is the rest of line %1, whose quoted cell goes on over a line break")
                                .arg(first + 1));
    }
}

void Cleaner::cleanLine(const QString &raw, std::int32_t lineNumber)
{
    if (isOverlong(raw))
        return reject(rejectText(raw), lineNumber, overlongReason());
    QString broken;
    CsvFieldViews views;
    if (!EventsCsvReader::cutCells(raw, views, broken)) {
        ++m_out.linesRead; // its quotes and comma are values
        return reject(raw, lineNumber, broken + QStringLiteral(", so the line's cells cannot be told apart"));
    }
    QStringList cells = views.toList();
    bool anyValue = false;
    qsizetype tooLong = -1;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        QString &value = cells[i];
        value = value.trimmed();
        anyValue = anyValue || !value.isEmpty();
        if (tooLong < 0 && value.size() > kTextColumn)
            tooLong = i;
    }
    if (!anyValue)
        return reject(raw, lineNumber, QStringLiteral("the line holds no values"));
    if (tooLong >= 0)
        return reject(raw, lineNumber,
                      QStringLiteral("the value of column %1 is longer than %2 characters").arg(tooLong + 1).arg(kTextColumn));
    ++m_out.linesRead;
    if (const QString wide = tooManyCells(raw, views, cells); !wide.isEmpty())
        return reject(raw, lineNumber, wide);
    // What is left past the header's columns is padding.
    if (cells.size() > m_header.headings.width())
        cells.resize(m_header.headings.width());
    while (cells.size() < m_headings.width())
        cells.append(QString());
    for (const auto &[at, heading] : m_numberColumns)
        if (isCommaNumber(cells.at(at)))
            return reject(raw, lineNumber,
                          QStringLiteral("the %1 %2 is a number written with a comma: a number takes a decimal point "
                                         "and no thousands separator")
                              .arg(heading, cells.at(at)));
    const QString event = eventOf(cells);
    const EventKind &kind = kindOf(event);
    if (const QString refused = cutMeasure(views, cells, kind); !refused.isEmpty())
        return reject(raw, lineNumber, refused);
    // A text typed with its comma before the EVENT cell moves the event to the cell after it:
    // an event no column is of, followed by one a column is of. Judged by that event's columns
    // first, as the line's own event is then a part of the text.
    if (const QString shifted = shiftedEvent(cells, event); shifted != event && !columnsOf(event) && columnsOf(shifted)) {
        const EventKind &moved = kindOf(shifted);
        if (const QString refused = heldToColumns(views, moved.rules, moved.fields, m_width, raw).refused; !refused.isEmpty())
            return reject(raw, lineNumber, refused);
        // Its columns may hold the moved reading as well (a lame line's flag in its LESION): the
        // text typed with its comma that moved the event is named, as no event stands in its cell.
        const int eventPos = m_header.headings.position(QStringLiteral("EVENT"));
        if (const QString typed = typedBeforeEvent(raw, views, eventPos); !typed.isEmpty() && countCannotTell(views))
            return reject(raw, lineNumber, textWithCommaReason(typed));
    }
    // Refused now; noted once the line is kept.
    const HeldReading twoWays = heldToColumns(views, kind.rules, kind.fields, m_width, raw);
    if (!twoWays.refused.isEmpty())
        return reject(raw, lineNumber, twoWays.refused);
    if (const QString refused = lesionAfterTypedComma(raw, views, cells, event); !refused.isEmpty())
        return reject(raw, lineNumber, refused);

    const int datePos = at("DATE");
    const QString given = cell(cells, datePos);
    const QString dateText = ConvertNumericDate(given);
    if (datePos >= 0)
        cells[datePos] = dateText;
    const std::optional<vb::Date> date = vb::dateFromText(dateText);
    if (!date)
        return reject(raw, lineNumber, noDateReason(given));
    if (m_settings.today && std::floor(date->serial) > std::floor(m_settings.today->serial))
        return reject(raw, lineNumber, QStringLiteral("the DATE %1 is later than today").arg(given));
    const int linePos = at("LINENO");
    if (linePos >= 0)
        cells[linePos] = wholeLineNumber(cells.at(linePos));
    const QString line = sixCharacterLineNumber(cell(cells, linePos));

    static const QStringList refused = {QStringLiteral("IMPLANT"), QStringLiteral("RUN WITH BULL"),
                                        QStringLiteral("RUN WITH RAM"), QStringLiteral("FOSTER")};
    if (refused.contains(event))
        return reject(raw, lineNumber, event + QStringLiteral(" events cannot be merged"));

    Mastitis mastitis;
    QString lesion;
    if (!normalise(event, cells, mastitis, lesion))
        return reject(raw, lineNumber, QStringLiteral("the RESULT is not a pregnancy diagnosis result"));
    commonRules(event, cells);

    QString key = line + QLatin1Char('|') + vb::formatDate(*date, QStringLiteral("dd/mm/yyyy")) +
                  QLatin1Char('|') + event;
    if (event == kMastitis) {
        key = mastitisKey(key, mastitis, cells);
    } else if (event == kLame) {
        key += QLatin1Char('|') + lesion;
    } else if (event == QLatin1String("CALVED") || event == QLatin1String("LAMBED")) {
        const QString birth = key;
        key += QLatin1Char('|') + QString::number(m_births++);
        twins(birth, key, cells, event);
    }
    shareCells(cells);
    file(key, CleanLine{cells, lineNumber}, event, mastitis);
    if (!twoWays.note.isEmpty())
        m_out.notes.push_back({lineNumber, raw, twoWays.note});
}

} // namespace eventscsv

CleanedEvents EventsCsvReader::clean(const DecodedLines &lines, const EventsCsvHeader &header, EventHeadings &headings,
                                     const CleaningSettings &settings)
{
    return eventscsv::Cleaner(header, headings, settings).run(lines);
}

} // namespace import::readers
