#pragma once

// What the matching tests and the matching benchmark share: the checks' arguments and working
// values around one import object, and file animals made from an events file's lines as the
// events reader makes them.

#include "import/CImportFile.h"
#include "import/PreImportChecks.h"
#include "vb/DateFunctions.h"
#include "veyanimals/HerdObjects.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

namespace importtest {

// The run's report dictionaries and latest weighings as the checks read and fill them, by short
// names.
struct Reports {
    import::ImportRunData data;
    import::readers::NoteMap &rejectedAnimals = data.dicRejectedAnimals, &unmatched = data.dicUnmatchedAnimals,
                       &warnings = data.dicWarnings, &rejectedEvents = data.dicRejectedEvents,
                       &amalgamated = data.dicAmalgamatedEvents;
    QMap<std::int32_t, QPair<double, double>> &lastWeighing = data.lastWeighing.emplace();
    QMap<QString, double> &lastEventDates = data.lastEventDates.emplace();
};

// The checks' working values for one import object. They start empty.
struct MatchingRun {
    explicit MatchingRun(import::CImportFile &importer) : run{importer, reports.data} {}
    Reports reports;
    import::PreImportCheckRun run;
};

// File animals as the events reader makes them: one per line, keyed by the six-character line
// number, "ID" and its count on that number; the line number is the management code and, when
// numeric, the line number of the animal too.
inline void fileAnimalsFromEvents(import::CImportFile &importer, const QString &csv)
{
    const QStringList lines = csv.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const QStringList headings = lines.first().split(QLatin1Char(','));
    const auto column = [&](const char *name) { return headings.indexOf(QLatin1String(name)); };
    const int dateColumn = column("DATE"), lineColumn = column("LINENO"), eventColumn = column("EVENT");
    QHash<QString, int> counts;
    int temporary = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList cells = lines[i].split(QLatin1Char(','));
        const QString lineNo = (QStringLiteral("000000") + cells[lineColumn].trimmed()).right(6);
        const QString key = lineNo + QStringLiteral("ID") + QString::number(++counts[lineNo]);
        veyanimals::CLivestock &animal =
            importer.ImportAnimals()->Animals.Create(QStringLiteral("EVENTSMERGE%1").arg(++temporary), {}, key);
        animal.MgtCode = lineNo;
        bool numeric = false;
        const int number = lineNo.toInt(&numeric);
        if (numeric)
            animal.MROID = number;
        const auto &item = importer.Deadstock()->DeadstockList.Item(cells[eventColumn].trimmed().toUpper());
        animal.Usages.Create(vb::fromQDate(QDate::fromString(cells[dateColumn], QStringLiteral("dd/MM/yyyy"))),
                             item.DSIDNo, {}, {}, 0, item.DSIDType, {}, 1);
    }
}

} // namespace importtest
