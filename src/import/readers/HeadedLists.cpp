/*
 * Counts the columns a heading line names and words the refusal of a line that a plain cut at
 * commas would misread. The functions keep no state and take fields the caller has already split,
 * so a quote shows only at the ends of a piece.
 */
#include "import/readers/HeadedLists.h"

#include <algorithm>

namespace import::readers {

namespace {

// One end is enough: "Hol, Fr" in quotes is cut into a piece that opens with the quote and a piece
// that closes with it.
bool isQuoted(const QString &field)
{
    const QString trimmed = field.trimmed();
    return trimmed.startsWith(QLatin1Char('"')) || trimmed.endsWith(QLatin1Char('"'));
}

} // namespace

qsizetype namedFields(const QStringList &headings)
{
    qsizetype named = headings.size();
    // Only empty headings at the end are dropped; one between names keeps its place, so A,,B,,
    // counts 3.
    while (named > 0 && headings.at(named - 1).trimmed().isEmpty())
        --named;
    return named;
}

std::optional<QString> quotedFieldProblem(const QStringList &fields, qsizetype lineNumber)
{
    const auto quoted = std::find_if(fields.begin(), fields.end(), isQuoted);
    if (quoted == fields.end())
        return std::nullopt;
    const QString line = QStringLiteral("Line %1").arg(lineNumber);
    // Empty fields pass here, yet a line of nothing else has already returned above.
    const bool everyCell = std::all_of(fields.begin(), fields.end(),
                                       [](const QString &field) { return field.trimmed().isEmpty() || isQuoted(field); });
    if (everyCell)
        return line + QStringLiteral(": every field is quoted (%1), as a spreadsheet saves a file with every cell quoted; "
                                     "the fields of this list are cut at every comma, unquoted: save it without quotes.")
                          .arg(quoted->trimmed());
    return line + QStringLiteral(": field %1 (%2) is quoted; the fields are cut at every comma, unquoted.")
                      .arg(quoted - fields.begin() + 1)
                      .arg(quoted->trimmed());
}

QString tooManyFields(qsizetype lineNumber, const CsvFieldViews &cells, const ColumnRules &rules, const KindFields &kind)
{
    return withCutNumberNote(QStringLiteral("Line %1 has %2 fields, its header line names %3")
                                 .arg(lineNumber)
                                 .arg(cells.size())
                                 .arg(kind.fields),
                             cells, rules, kind) +
           QLatin1Char('.');
}

} // namespace import::readers
