/*
 * Turns a comma-separated weighing file with a heading line into weights and other events of the
 * herd's animals. columns() comes first: it matches the headings to event items, refuses a file
 * without a usable weight or identity column, and packs each column into a map entry. read() takes
 * the same lines with that map, derives the rules of the columns once, then passes each line
 * through a WeighFileReader, which finds the animal, judges the values and adds the events. What
 * is rejected or doubtful ends up in the caller's note maps.
 */
#include "import/readers/GallagherSmartTsiReader.h"

#include "import/readers/FieldRanges.h"
#include "import/readers/TypedCommaReading.h"
#include "import/readers/TextLines.h"
#include "veyanimals/HerdObjects.h"

#include <algorithm>

namespace import::readers {

namespace {

const QChar kBar = QLatin1Char('|');
const QString kTagNumber = QStringLiteral("TAG NUMBER");
const QString kElectronicId = QStringLiteral("ELECTRONIC ID");
const QString kNotes = QStringLiteral("NOTES");
const QString kLiveWeight = QStringLiteral("LIVE WEIGHT");

// The fields of a line cut at its commas, a quoted field whole (a note may hold a comma), each
// trimmed and rid of any stray quote.
QStringList gallagherFields(const CsvFieldViews &cells)
{
    QStringList fields = cells.toList();
    // Trimming comes first, then every double quote goes, including one in the middle of a text.
    for (QString &field : fields)
        field = field.trimmed().remove(QLatin1Char('"'));
    return fields;
}

// The same of a line; nothing when the quoting is broken (reason says how).
std::optional<QStringList> gallagherFields(const QString &line, QString &reason)
{
    CsvFieldViews cells;
    if (!cells.split(line, reason))
        return std::nullopt;
    return gallagherFields(cells);
}

// The heading line's fields, to its last heading.
qsizetype headingCount(const QStringList &lines)
{
    // The first line that is not empty is the heading, the same choice columns() makes, so both
    // speak of the same line.
    const auto heading = std::find_if(lines.begin(), lines.end(), [](const QString &l) { return !l.isEmpty(); });
    QString reason;
    const std::optional<QStringList> names = heading == lines.end() ? std::nullopt : gallagherFields(*heading, reason);
    qsizetype count = names ? names->size() : 0;
    // Empty headings at the end do not count: "TAG NUMBER,LIVE WEIGHT,," has four fields but gives
    // 2. With no heading line, or one whose quoting is broken, the count is 0.
    while (count > 0 && names->at(count - 1).isEmpty())
        --count;
    return count;
}

// What the columns of a line may hold, in column order: a live weight what a beast can weigh, any
// other event column a quantity, the note free text; the identities and the columns not read
// anything. The number of fields a line gives: the heading's, or no fewer than its weight's.
struct GallagherLine {
    ColumnRules rules;
    KindFields kind;
    QMap<int, QString> labels; // the event columns' headings
    std::vector<std::pair<QString, GallagherColumn>> events; // the columns read, in column order
};

// Walks the columns in file order, since the rules and the events are both kept in that order.
GallagherLine gallagherLine(const ColumnMap &columns, qsizetype headings)
{
    GallagherLine line;
    for (const QString &heading : headingsInColumnOrder(columns)) {
        const GallagherColumn column = GallagherColumn::from(columns.value(heading));
        if (heading == kNotes)
            line.rules.push_back(ColumnRule::text(column.position));
        // Identities, skipped columns and headings with no event item get no rule and no event, so
        // read() never looks at them as values. The notes column also stops here, having only its
        // text rule.
        if (column.kind != QLatin1String("E") || !column.skip.isEmpty() || column.item <= 0)
            continue;
        line.rules.push_back(ColumnRule::number(column.position, heading == kLiveWeight ? kWeightKg : kAnyQuantity));
        line.labels.insert(column.position, heading);
        line.events.emplace_back(heading, column);
    }
    // Positions count from 0: with six headings and the weight at position 3, a line may give from
    // four to six fields.
    line.kind = {headings, positionOf(columns, kLiveWeight) + 1};
    return line;
}

} // namespace

// The order of the parts is the one from() reads back, so both must change together, and no part
// may hold a bar itself. Position 3 with item 12 of type "X" becomes "3|E|12|X|".
vb::Variant GallagherColumn::entry() const
{
    return QStringList{QString::number(position), kind, QString::number(item), itemType, skip}.join(kBar);
}

// A part that is absent reads as empty and an item that is no number as 0, which gallagherLine
// leaves out of the events.
GallagherColumn GallagherColumn::from(const vb::Variant &entry)
{
    const QStringList parts = entry.toString().split(kBar);
    GallagherColumn column;
    column.position = columnPosition(entry);
    column.kind = parts.value(1);
    column.item = parts.value(2).toInt();
    column.itemType = parts.value(3);
    column.skip = parts.value(4);
    return column;
}

// Gives nothing and fills in problem when the file cannot be used. The map entries are all that
// read() learns about the event items.
std::optional<ColumnMap> GallagherSmartTsiReader::columns(
    const QStringList &lines, const std::function<std::optional<EventItem>(const QString &)> &eventItem,
    QString &problem)
{
    const auto heading = std::find_if(lines.begin(), lines.end(), [](const QString &l) { return !l.isEmpty(); });
    if (heading == lines.end()) {
        problem = QStringLiteral("The file has no heading line.");
        return std::nullopt;
    }
    QString reason;
    const std::optional<QStringList> names = gallagherFields(*heading, reason);
    if (!names) {
        problem = QStringLiteral("The heading line's quoting is broken: ") + reason + QLatin1Char('.');
        return std::nullopt;
    }
    const std::optional<QMap<QString, int>> positions = headingPositions(*names, problem);
    if (!positions)
        return std::nullopt;
    ColumnMap columns;
    for (auto it = positions->constBegin(); it != positions->constEnd(); ++it) {
        const QString &name = it.key();
        GallagherColumn column;
        column.position = it.value();
        const bool identity = name == kTagNumber || name == kElectronicId || name == kNotes;
        // The identity and notes headings are never looked up, so an event item of the same name
        // cannot claim their columns. Any other heading without an item is kept as kind "I".
        if (const std::optional<EventItem> item = identity ? std::nullopt : eventItem(name)) {
            column.kind = QStringLiteral("E");
            column.item = item->item;
            column.itemType = item->itemType;
        } else {
            column.kind = QStringLiteral("I");
        }
        columns.insert(name, column.entry());
    }
    // A LIVE WEIGHT heading that matched no event item is refused just like an absent one, since
    // its weights could not be stored.
    if (!columns.contains(kLiveWeight) || GallagherColumn::from(columns.value(kLiveWeight)).item <= 0) {
        problem = QStringLiteral("The file has no LIVE WEIGHT column.");
        return std::nullopt;
    }
    if (!columns.contains(kTagNumber) && !columns.contains(kElectronicId)) {
        problem = QStringLiteral("The file has neither a TAG NUMBER nor an ELECTRONIC ID column.");
        return std::nullopt;
    }
    // Checked last, so a fault in the headings is reported before the lack of lines below them.
    if (const std::optional<QString> empty = nothingBelowHeading(lines)) {
        problem = *empty;
        return std::nullopt;
    }
    return columns;
}

// Expects a map that columns() accepted for these same lines. The notes are emptied first, so they
// hold this run's findings alone.
void GallagherSmartTsiReader::read(const QStringList &lines, const ColumnMap &columns, WeighTarget &target,
                                   std::int32_t calvingItem, WeighNoteMaps &notes)
{
    notes = WeighNoteMaps();
    WeighFileReader reader(target, notes, QLatin1String(kTemporaryPrefix));
    const int tagAt = positionOf(columns, kTagNumber);
    const int eidAt = positionOf(columns, kElectronicId);
    const int notesAt = positionOf(columns, kNotes);
    const GallagherLine judged = gallagherLine(columns, headingCount(lines));
    // Measured over all the lines before the first is read, because each line is then judged
    // against the width of the file as a whole.
    const FileWidth width = weighWidth(lines, judged.kind.fields, u',', true, commaCutIn(judged.rules, judged.kind, true));
    CsvFieldViews cells;
    // A return in here leaves only the current line, and reading goes on with the next. endLine is
    // reached only by a line whose animal was found.
    forEachWeighLine(lines, [&](const QString &line, std::int32_t number) {
        if (!reader.startLine(line, number))
            return;
        QString reason;
        if (!cells.split(line, reason)) {
            reader.lineNote(QStringLiteral("The line's quoting is broken: ") + reason);
            return;
        }
        // Must come before withinHeading and noteCut, which are given no cells of their own.
        reader.takeCells(cells, judged.rules);
        if (!reader.withinHeading(judged.kind, width))
            return;
        const QStringList fields = gallagherFields(cells);
        QString tag = weighField(fields, tagAt).toUpper();
        QString code;
        // A tag of at most six characters is taken as the short code instead: "1234" leaves the
        // tag empty and the code "1234", while a longer one stays the tag.
        if (tag.size() <= 6)
            std::swap(tag, code);
        // Blanks within the number are dropped, so "982 000123" is looked up as "982000123".
        const QString eid = weighField(fields, eidAt).toUpper().remove(QLatin1Char(' '));
        veyanimals::CLivestock *animal = reader.lineAnimal(tag, eid, code);
        if (!animal)
            return;
        // Follows the search for the animal, so a line without one gets no note of a cut number.
        reader.noteCut(judged.kind, width, judged.labels);
        for (const auto &[heading, column] : judged.events) {
            const bool weight = heading == kLiveWeight;
            // Only a missing weight is recorded as a line that ends too early; the other events of
            // the line are still tried.
            if (weight && column.position >= fields.size()) {
                reader.eventNote(notes.rejectedEvents, QStringLiteral("The line ends before this column"), heading);
                continue;
            }
            const int at = column.position;
            const std::optional<double> value = reader.eventValue(weighField(fields, at), at, heading);
            // The order matters: the value is used only once it is known to exist. Zero and below
            // are left to positive(), and the upper limit of 3000 kg applies to the weight alone.
            if (!value || !reader.positive(*value, at, heading) || (weight && !reader.notAbove(*value, kWeightKg.high, at, heading)))
                continue;
            if (weight)
                reader.checkWeight(*animal, *value, heading);
            // A calving item of 0 or less means there is none, and the event then goes among the
            // usages.
            const bool calving = calvingItem > 0 && column.item == calvingItem;
            // Only the weight takes the text of the notes column with it; other events of the same
            // line get an empty one, so the note is not repeated.
            reader.addEvent(calving ? animal->Calvings : animal->Usages, calving, column.item,
                            weight ? QStringLiteral("L") : QString(), column.itemType,
                            weight ? weighField(fields, notesAt) : QString(), *value, heading);
        }
        reader.endLine();
    }, target.account);
}

} // namespace import::readers
