// The check of an events file before the Merge reads it: a header naming DATE, LINENO and EVENT;
// the heading map and the stock items the file names for the run.
#include "import/EventsCsvFile.h"
#include "import/ImportRunData.h"
#include "import/ProgramStages.h"
#include "import/readers/TextFileProblem.h"
#include "import/readers/TextLines.h"

#include "veyanimals/HerdObjects.h"

#include <QSet>
#include <QStringView>
#include <algorithm>

namespace import {

namespace {

// The line's cell at that place as the cleaning cuts it (nothing past its last cell, nothing of
// a line whose cells cannot be told apart), read within the start the reader keeps of an
// overlong line.
QString fieldAt(QStringView line, qsizetype place)
{
    line = line.first(std::min(line.size(), readers::kLongestLine + 1));
    readers::CsvFieldViews cells;
    QString broken;
    if (!readers::EventsCsvReader::cutCells(line, cells, broken) || place >= cells.size())
        return {};
    return cells.at(place).toString();
}

// The first line whose DATE is a date only when read month first: such a file's dates that read
// either way were saved swapped, so none of them can be trusted.
QString monthFirstProblem(const EventsCsvFile &file)
{
    const int dateAt = file.header.headings.position(QStringLiteral("DATE"));
    for (qsizetype i = file.header.linesBefore; dateAt >= 0 && i < file.lines.size(); ++i) {
        const QString date = fieldAt(file.lines.at(i), dateAt).trimmed();
        if (readers::IsMonthFirstDate(date))
            return QStringLiteral("Line %1 gives the date %2, which is a date only when read month first: the file's "
                                  "dates were saved month first, and none of them can be trusted.")
                .arg(i + 1)
                .arg(date);
    }
    return {};
}

} // namespace

std::optional<EventsCsvFile> readEventsCsvFile(const QString &path, QString &problem)
{
    // Said as it is: a file the system will not give or whose text no reader reads has no lines
    // to look for a header in.
    if (const QString unreadable = readers::textFileProblem(path); !unreadable.isEmpty()) {
        problem = QStringLiteral("The file ") + unreadable + QLatin1Char('.');
        return std::nullopt;
    }
    std::optional<QByteArray> bytes = readers::fileBytes(path);
    if (!bytes) {
        problem = QStringLiteral("The file could not be read.");
        return std::nullopt;
    }
    EventsCsvFile events;
    events.lines = readers::EventsCsvReader::lines(std::move(*bytes));
    auto header = readers::EventsCsvReader::findHeader(events.lines, problem);
    if (!header)
        return std::nullopt;
    events.header = std::move(*header);
    return events;
}

bool ValidUsageImportFile(CImportFile &importer, ImportRunData &run)
{
    QString problem;
    const std::optional<EventsCsvFile> file = readEventsCsvFile(importer.ImportFile(), problem);
    if (file && run.eventsStockItem == 0 && !file->header.headings.has(QStringLiteral("EVENT")))
        problem = QStringLiteral("The file has no EVENT column.");
    if (file && problem.isEmpty())
        problem = monthFirstProblem(*file);
    if (!file || !problem.isEmpty()) {
        run.messages[1] = problem;
        return false;
    }
    const readers::EventHeadings &headings = file->header.headings;
    run.columns.clear();
    for (qsizetype i = 0; i < headings.names().size(); ++i)
        run.columns.insert(headings.names().at(i), headings.positionAt(i));

    // The items the file names, so that the run loads the herd's stored events of those items.
    const veyanimals::CDeadstockList &items = importer.Deadstock()->DeadstockList;
    const int eventAt = headings.position(QStringLiteral("EVENT"));
    QStringList ids;
    QSet<QString> seen;
    const auto note = [&](std::int32_t id) {
        const QString text = QString::number(id);
        if (id > 0 && !seen.contains(text)) {
            seen.insert(text);
            ids << text;
        }
    };
    note(run.eventsStockItem);
    for (qsizetype i = file->header.linesBefore; eventAt >= 0 && i < file->lines.size(); ++i) {
        const QString line = file->lines.at(i);
        const QString named = fieldAt(line, eventAt).trimmed().toUpper();
        const bool legCheck = named == QLatin1String("LEG ABRASIONS") || named == QLatin1String("LEG ABRASION/LESION CHECK");
        const QString key = legCheck ? QStringLiteral("4") : named;
        if (!key.isEmpty() && items.Exists(key))
            note(items.Item(key).DSIDNo);
    }
    run.stockItemList = ids.join(QLatin1Char(','));
    return true;
}

} // namespace import
