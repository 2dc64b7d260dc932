#pragma once

// The events CSV file of the Merge (docs/formats/events-csv.md): its header found, its lines
// cleaned (rejected, normalised, keyed, amalgamated), then read into import animals, events,
// births and grazing policies of the herd object model. Never touches the dataset: whatever the
// dataset knows comes in through the settings and the target. A line it cannot use becomes a
// reject (line number, text, reason) and reading goes on.

#include "import/readers/LineAccount.h"
#include "import/readers/ReaderReject.h"
#include "import/readers/TextLines.h"
#include "vb/Dictionary.h"
#include "vb/Variant.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace veyanimals {
class CAnimals;
class CDeadstockList;
class CGrazingPolicies;
class CLivestock;
} // namespace veyanimals

namespace import::readers {

// The headings of an events file in column order, each upper-cased with its column position.
class EventHeadings {
public:
    // 457 when the heading is there already.
    void add(const QString &heading, int position);
    // Counts columns without a heading of their own into the width.
    void coverColumns(int count);
    // -1 when the file has no such column.
    int position(const QString &heading) const;
    // The same for a heading the code names by a literal, found once and then by its address:
    // the readers ask for a few of them on every line of a large file.
    int position(const char *literal) const;
    bool has(const QString &heading) const { return m_index.contains(heading); }
    // The headings in the order added.
    const QStringList &names() const { return m_names; }
    int positionAt(qsizetype i) const { return m_positions.at(i); }
    // One past the highest position: the number of cells every line is padded to.
    int width() const { return m_width; }

private:
    QStringList m_names;
    QList<int> m_positions;
    QHash<QString, int> m_index;
    mutable std::vector<std::pair<const char *, int>> m_literals;
    int m_width = 0;
};

// A code list of the dataset (mastitis severities, lameness lesions): code and description.
struct EventCode {
    QString code;
    QString description;
};
using EventCodes = QList<EventCode>;

// The header of a file: the lines before the first data line and the heading map.
struct EventsCsvHeader {
    int linesBefore = 0; // the header line and every line above it
    EventHeadings headings;
    // The header line's cells up to its last heading: empty ones past it are padding, as a
    // spreadsheet pads every line to the widest one.
    int fields = 0;
};

// One cleaned line: its cells up to the last one given (a missing cell is a blank one) and the
// file line it came from (the first line of an amalgamation).
struct CleanLine {
    QStringList cells;
    std::int32_t lineNumber = 0;
};

// What the cleaning leaves: the cleaned lines by line key in filing order, the data lines read,
// the rejects, the notes of the lines amalgamated, and the lines kept with a note (a number a
// decimal comma may have cut, read as the line's commas split it).
struct CleanedEvents {
    vb::Dictionary<CleanLine> lines;
    std::int32_t linesRead = 0;
    ReaderRejects rejects;
    QStringList amalgamated;
    ReaderRejects notes;
};

// Called now and then while lines are cleaned or read: lines done, lines in all.
using EventsProgress = std::function<void(qsizetype done, qsizetype total)>;
// Lines between two progress calls: few enough that the window is told well within a tenth of a
// second, however slow a line.
constexpr qsizetype kEventsProgressEvery = 200;

// What the cleaning needs to know of the dataset.
struct CleaningSettings {
    // The upper-cased event of every line when the file records one event; empty when each line
    // names its own in EVENT.
    QString fileEvent;
    EventCodes severities; // mastitis severity list
    EventCodes lesions;    // lameness lesion list of the herd's species
    // The description of the built-in leg-abrasion check item, asked for when a line uses one of
    // its alias names.
    std::function<QString()> legAbrasionName;
    // Told every few hundred lines: lines done, lines in all.
    EventsProgress progress;
    // The last day an event may have (the run's today); none sets no limit.
    std::optional<vb::Date> today;
    // What became of each line, where the caller asks: the header line, the lines above it and
    // blank lines passed over by rule, a rejected or amalgamated line named; the read keeps the
    // rest (EventsTarget::account).
    LineAccount *account = nullptr;
};

// A stock item's type and whether it records a quantity.
struct EventItemFacts {
    QString dsidType;
    bool qtyFlag = false;
};

// Where the read files what it makes, and what it asks of the herd.
struct EventsTarget {
    EventsTarget(veyanimals::CAnimals &imported, const veyanimals::CAnimals &existing,
                 const veyanimals::CDeadstockList &stockItems, veyanimals::CGrazingPolicies &grazing)
        : importAnimals(imported), existingAnimals(existing), items(stockItems), grazingPolicies(grazing)
    {
    }
    veyanimals::CAnimals &importAnimals;
    const veyanimals::CAnimals &existingAnimals;
    const veyanimals::CDeadstockList &items;
    veyanimals::CGrazingPolicies &grazingPolicies;
    QString enterprise = QStringLiteral("B");
    bool bovineDairy = false;
    bool linkEID2 = false;
    // The file's event item (0: each line names its own), and whether it is the grazing policy.
    std::int32_t fileEventItem = 0;
    bool fileIsGrazing = false;
    QString fileEvent;
    // The suffix of the next temporary ear tag "EVENTSMERGE<n>"; counts up per new animal.
    std::int64_t nextTemporaryNumber = 1;
    std::function<EventItemFacts(std::int32_t item)> itemFacts;
    std::function<std::shared_ptr<veyanimals::CLivestock>(const veyanimals::CLivestock &)> cloneExisting;
    std::function<bool(const QString &stockType, const QString &sex)> sexValid;
    QString damSex;
    EventsProgress progress;
    // Each cleaned line read is kept, one rejected named (CleaningSettings::account).
    LineAccount *account = nullptr;
};

class EventsCsvReader {
public:
    static constexpr const char *kTemporaryPrefix = "EVENTSMERGE";

    // The file's lines (byte-order mark dropped; UTF-8, else Windows-1252; CR, LF or CR LF).
    static DecodedLines lines(QByteArray bytes);
    // A line's cells: cut at each comma, but a cell that opens and closes with double quotes before
    // a comma or the line end is one cell, its quotes dropped ("left, ""hind""" is left, "hind");
    // a quote anywhere else is an ordinary character ("Daisy" lame). Nothing when a cell's quotes
    // hold a comma but do not close it so, which no cutting reads whole; problem then says why.
    static std::optional<QStringList> cells(QStringView line, QString &problem);
    // The same cells as views, for a look at one or two of every line.
    static bool cutCells(QStringView line, CsvFieldViews &cells, QString &problem);
    // The header: the first line that names both DATE and LINENO. Nothing when there is none or a
    // heading repeats; problem then says why (and, of a line that would be the header but for its
    // separator, what it found). A USERCODE column of the file is left out of the map.
    static std::optional<EventsCsvHeader> findHeader(const DecodedLines &lines, QString &problem);

    // How the data lines are padded past the header's headings (FileWidth::belowHeading; cutIn:
    // whether a line holds a number a decimal comma cut): its lines must be there while it is asked.
    static FileWidth width(const DecodedLines &lines, const EventsCsvHeader &header, CutInLine cutIn);

    // Cleans the data lines after the header; adds COMMENT (when absent) and USERCODE to headings.
    static CleanedEvents clean(const DecodedLines &lines, const EventsCsvHeader &header, EventHeadings &headings,
                               const CleaningSettings &settings);

    // Reads the cleaned lines into the target; a line it cannot use is added to rejects. True
    // when a calf or lamb was added to the import animals.
    static bool read(const CleanedEvents &cleaned, const EventHeadings &headings, const EventsTarget &target,
                     ReaderRejects &rejects);
    // As above, letting each line's cells go once it is read, so that a large file's cleaned
    // lines and the animals read from them are not held at once; the rest of cleaned stays.
    static bool read(CleanedEvents &&cleaned, const EventHeadings &headings, const EventsTarget &target,
                     ReaderRejects &rejects);
};

// A date written as 7 or 8 bare digits (DMMYYYY, DDMMYYYY) as d/mm/yyyy; a text that reads as a
// date unchanged; anything else empty.
QString ConvertNumericDate(const QString &text);

// A DATE cell that is no date read day first but one read month first (4/13/2025): the file was
// saved by something that writes dates month first, and its dates that read either way (4/3/2023)
// cannot be trusted.
bool IsMonthFirstDate(const QString &cell);

// One cleaned line as aligned report text.
QString FormatEventLineText(const QStringList &cells, const EventHeadings &headings, const EventCodes &severities,
                            const EventCodes &lesions);

// The sex of a calf or lamb as a sex code of the enterprise's species.
QString ConvertOffspringSex(const QString &sex, const QString &enterprise,
                            const std::function<bool(const QString &, const QString &)> &sexValid);

} // namespace import::readers
