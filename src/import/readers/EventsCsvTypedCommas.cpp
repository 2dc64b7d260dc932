// A comma typed in a value of an events line: a number cut at a decimal comma or a text typed
// with its comma, what it made of the line, and whether the line's count of cells can show it.
#include "import/readers/EventsCsvCleaner.h"
#include "import/readers/EventsCsvValues.h"

#include <algorithm>

namespace import::readers {

namespace eventscsv {

// Reads the line by the event in its EVENT cell and, if that shows nothing, by the event one cell
// further on. A line that cannot be cut into cells counts as one a comma may have cut.
bool Cleaner::commaMayCutLine(QStringView line)
{
    CsvFieldViews views;
    QString broken;
    if (!EventsCsvReader::cutCells(line, views, broken))
        return true;
    const QStringList cells = views.toList();
    const QString event = eventIn(cells);
    if (commaMayCut(line, views, kindOf(event).rules, kindOf(event).fields))
        return true;
    // shiftedEvent gives the event itself back where there is no second reading to try, so equal
    // events mean there is nothing more to look at.
    const QString shifted = shiftedEvent(cells, event);
    return shifted != event && !cutNumberNote(views, kindOf(shifted).rules, kindOf(shifted).fields).isEmpty();
}

QString Cleaner::tooManyCells(const QString &raw, const CsvFieldViews &views, const QStringList &cells)
{
    const qsizetype columns = m_header.fields;
    const qsizetype counted = countedFields(cells, columns, m_width);
    if (counted <= columns || readsPadded(views, counted, kindOf(eventIn(cells)).rules, kindOf(eventIn(cells)).fields, raw))
        return {};
    return QStringLiteral("the line has %1 cells, its header line %2: ").arg(counted).arg(columns) +
           commaTooMany(raw, views, cells);
}

// Looks for a text typed with its comma in the cell before LESION, so the column must not be the
// first. Only a lesion for which lesionOf fills in a user code goes on; what lesionOf returns is
// not needed here.
QString Cleaner::lesionAfterTypedComma(const QString &raw, const CsvFieldViews &views, const QStringList &cells,
                                       const QString &event)
{
    const int pos = m_header.headings.position(QStringLiteral("LESION"));
    if (event != kLame || pos <= 0 || pos >= views.size())
        return {};
    QString userCode;
    lesionOf(cells.at(pos), m_settings.lesions, &userCode);
    if (userCode.isEmpty())
        return {};
    // Where the count of cells can show the comma, nothing is said here even if a typed text was
    // found.
    const QString typed = textTypedWithCommaAt(raw, views, pos - 1);
    return typed.isEmpty() || !countCannotTell(views) ? QString() : textWithCommaReason(typed);
}

// First looks for a text typed with its comma that starts in the cell before the event. Failing
// that, it tries the two cells as one value, which needs something in both of them.
QString Cleaner::typedBeforeEvent(const QString &raw, const CsvFieldViews &views, int eventPos)
{
    if (eventPos < 1 || eventPos >= views.size())
        return {};
    if (QString typed = textTypedWithCommaAt(raw, views, eventPos - 1); !typed.isEmpty())
        return typed;
    if (views.at(eventPos - 1).trimmed().isEmpty() || views.at(eventPos).trimmed().isEmpty())
        return {};
    return typedAsOne(views, eventPos - 1, blankAfterEverySeparator(raw));
}

// Judges by the header's count alone, whatever the line's event: the fewest cells equal the full
// count, and the count is marked as named by a heading line.
bool Cleaner::countCannotTell(const CsvFieldViews &views) const
{
    const KindFields header{m_header.fields, m_header.fields, false, true};
    return !countTells(views, header, m_width, LineCount::KindAlone);
}

// Returns the reason for the first measure that is a number its rule does not hold and that has a
// cut before it. The cells must reach every column of the kind, as at() needs a valid index.
QString Cleaner::cutMeasure(const CsvFieldViews &views, const QStringList &cells, const EventKind &kind)
{
    for (const EventColumn &column : kind.columns) {
        const QString &value = cells.at(column.rule.at());
        if (!column.measure || column.rule.holds(value) || !isNumber(value))
            continue;
        const QString reason = outOfRange(column.heading, *column.measure);
        // withCutBefore hands the reason back unchanged when it finds no cut, so a difference is
        // the sign that it named one.
        if (const QString named = withCutBefore(reason, views, kind.rules, column.rule.at()); named != reason)
            return named;
    }
    return {};
}

// The order of the attempts decides which reason is given: a cut number first, then a typed text,
// then a cut number with zeros allowed. It never returns an empty text, as the general sentence
// closes the list.
QString Cleaner::commaTooMany(const QString &raw, const CsvFieldViews &views, const QStringList &cells)
{
    if (const QString cut = numberCut(views, cells, false); !cut.isEmpty())
        return cut;
    // As typed, or quoted apart by a save that quotes every cell ("Moderate"," clots").
    const std::vector<TypedText> texts = textsTypedWithComma(raw, views);
    // With two or more candidates none is named, and the bare reading below is passed over too, as
    // it needs the list to be empty.
    if (texts.size() == 1)
        return textWithCommaReason(texts.front().typed);
    // Or typed with no blank after its comma, judged by the columns of the line's event.
    if (const QString bare = textTypedBare(raw, views, kindOf(eventIn(cells)).rules); texts.empty() && !bare.isEmpty())
        return textWithCommaReason(bare);
    if (const QString cut = numberCut(views, cells, true); !cut.isEmpty())
        return cut;
    return QStringLiteral("a value holding a comma and not in double quotes moves every cell after it");
}

// The event as read has precedence; the shifted one is used only where the first gives no note.
QString Cleaner::numberCut(const CsvFieldViews &views, const QStringList &cells, bool zeros)
{
    const QString event = eventIn(cells);
    QString cut = cutNumberNote(views, kindOf(event).rules, kindOf(event).fields, zeros);
    if (const QString shifted = shiftedEvent(cells, event); cut.isEmpty() && shifted != event)
        cut = cutNumberNote(views, kindOf(shifted).rules, kindOf(shifted).fields, zeros);
    return cut;
}

bool Cleaner::columnsOf(const QString &event)
{
    const std::vector<EventsFileColumn> &columns = fileColumns();
    return std::any_of(columns.begin(), columns.end(), [&](const EventsFileColumn &column) { return column.events.contains(event); });
}

// The event the line would have if a comma in an earlier value had moved it one cell on: with
// EVENT at 3, the one named in cell 4. Past the last cell, value() gives an empty text. Where the
// settings give one event for the file, or there is no EVENT column, the event stays as it is.
QString Cleaner::shiftedEvent(const QStringList &cells, const QString &event)
{
    const int pos = at("EVENT");
    return pos < 0 || !m_settings.fileEvent.isEmpty() ? event : eventNamed(cells.value(pos + 1));
}

} // namespace eventscsv

} // namespace import::readers
