// The events file's header: its headings found, and a line cut into its cells.
#include "import/readers/EventsCsvReader.h"
#include "import/readers/TextLines.h"

#include "dao/Shortcuts.h"
#include "vb/VbError.h"

namespace import::readers {

void EventHeadings::add(const QString &heading, int position)
{
    if (m_index.contains(heading))
        vb::raiseStandard(vb::err::DuplicateKey);
    m_index.insert(heading, position);
    m_literals.clear();
    m_names.append(heading);
    m_positions.append(position);
    m_width = std::max(m_width, position + 1);
}

void EventHeadings::coverColumns(int count) { m_width = std::max(m_width, count); }

int EventHeadings::position(const QString &heading) const { return m_index.value(heading, -1); }

int EventHeadings::position(const char *literal) const
{
    static const bool foundOnce = dao::shortcutOn("heading-found-once");
    if (!foundOnce)
        return position(QLatin1String(literal));
    for (const auto &[known, position] : m_literals)
        if (known == literal)
            return position;
    const int position = this->position(QLatin1String(literal));
    m_literals.emplace_back(literal, position);
    return position;
}

namespace {

// Of the first line that would be the header if its fields were cut at semicolons or tabs, what
// it holds: ": line 1 names them, but ...". The file's cells are cut at commas only, so such a
// file is refused, not read another way. Nothing when no line would be.
QString headerLookalike(const DecodedLines &lines)
{
    const struct {
        QChar separator;
        const char *found;
    } separators[] = {{u';', "its fields are separated by ';' (not by commas)"},
                      {u'\t', "its fields are separated by tabs (not by commas)"}};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i);
        if (isOverlong(line))
            continue;
        for (const auto &way : separators) {
            QStringList cells = line.split(way.separator);
            for (QString &cell : cells) {
                cell = cell.trimmed();
                if (cell.size() >= 2 && cell.startsWith(u'"') && cell.endsWith(u'"'))
                    cell = cell.sliced(1, cell.size() - 2).trimmed();
                cell = cell.toUpper();
            }
            if (!cells.contains(QLatin1String("DATE")) || !cells.contains(QLatin1String("LINENO")))
                continue;
            return QStringLiteral(": line %1 names them, but %2. Save the file again with its fields separated by commas")
                .arg(i + 1)
                .arg(QLatin1String(way.found));
        }
    }
    return {};
}

} // namespace

DecodedLines EventsCsvReader::lines(QByteArray bytes) { return DecodedLines(std::move(bytes), DecodedLines::kWhole); }

std::optional<EventsCsvHeader> EventsCsvReader::findHeader(const DecodedLines &lines, QString &problem)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i);
        // No header is that long: the line is never split.
        if (isOverlong(line))
            continue;
        QString broken;
        std::optional<QStringList> split = cells(line, broken);
        if (!split)
            continue;
        QStringList &names = *split;
        for (QString &name : names)
            name = name.trimmed().toUpper();
        if (!names.contains(QLatin1String("DATE")) || !names.contains(QLatin1String("LINENO")))
            continue;
        EventsCsvHeader header;
        header.linesBefore = static_cast<int>(i + 1);
        for (qsizetype c = 0; c < names.size(); ++c) {
            if (!names.at(c).isEmpty())
                header.fields = static_cast<int>(c + 1);
            // USERCODE is the cleaning's own column: the file's is carried through unread.
            if (names.at(c).isEmpty() || names.at(c) == QLatin1String("USERCODE"))
                continue;
            if (header.headings.has(names.at(c))) {
                problem = QStringLiteral("The heading '%1' appears twice.").arg(names.at(c));
                return std::nullopt;
            }
            header.headings.add(names.at(c), static_cast<int>(c));
        }
        // Every column the file has counts, so the columns the cleaning adds come after them all.
        header.headings.coverColumns(static_cast<int>(names.size()));
        return header;
    }
    // Said as it is, as of an empty extract: a file of no lines, or of blank lines alone, has no
    // header to look for.
    bool anyText = false;
    for (qsizetype i = 0; i < lines.size() && !anyText; ++i)
        anyText = !holdsNoText(lines.at(i));
    if (!anyText) {
        problem = QStringLiteral("The file is empty.");
        return std::nullopt;
    }
    problem = QStringLiteral("No header line naming DATE and LINENO was found") + headerLookalike(lines) +
              QLatin1Char('.');
    return std::nullopt;
}

bool EventsCsvReader::cutCells(QStringView line, CsvFieldViews &cells, QString &problem)
{
    return cells.split(line, problem, StrayQuotes::AsWritten);
}

std::optional<QStringList> EventsCsvReader::cells(QStringView line, QString &problem)
{
    CsvFieldViews fields;
    if (!cutCells(line, fields, problem))
        return std::nullopt;
    return fields.toList();
}

FileWidth EventsCsvReader::width(const DecodedLines &lines, const EventsCsvHeader &header, CutInLine cutIn)
{
    // Cut as the cleaning cuts them, to tell whether the file leaves off empty last cells.
    const auto fieldsOf = [](QStringView line) -> std::optional<qsizetype> {
        CsvFieldViews cut;
        QString broken;
        return cutCells(line, cut, broken) ? std::optional<qsizetype>(cut.size()) : std::nullopt;
    };
    return FileWidth::belowHeading(lines, header.linesBefore - 1, header.fields, std::move(cutIn), fieldsOf);
}

} // namespace import::readers
