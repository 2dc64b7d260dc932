/*
 * Stores the notes of a weigh-scale read as tab-joined text and turns them back into records for
 * the reject and warning report. The add functions write an entry and the matching read functions
 * parse it, so both sides must agree on the field order and on whether a label ends the text.
 * Unmatched animals are held differently, with one entry per animal that gathers its lines. The
 * remaining functions find a heading's column position and order headings for the report, which
 * opens with them.
 */
#include "import/readers/WeighNotes.h"

#include "vb/Format.h"
#include "veyshared/ImportModeCodes.h"

#include <algorithm>
#include <utility>

namespace import::readers {

namespace {

const QChar kTabChar = QLatin1Char('\t');
const QChar kNewLine = QLatin1Char('\n');

// Numbers notes from 1 by the size of the map. This gives a fresh key only while notes are added
// and none removed; after a removal, a key could repeat and overwrite a note.
QString nextKey(const NoteMap &notes) { return QString::number(notes.size() + 1); }

// A note is kept as one text: message, line text, line number (and label), tab-separated. The
// line text may hold tabs itself (tab-separated files), so the message is taken up to the first
// tab and the number and label from the end.
WeighNote parseNote(const QString &text, bool labelled)
{
    WeighNote note;
    const qsizetype first = text.indexOf(kTabChar);
    if (first < 0) {
        note.message = text;
        return note;
    }
    note.message = text.left(first);
    QString rest = text.mid(first + 1);
    // For "msg, A1, 45, 7, Weight" joined by tabs, the label "Weight" is cut off first, then 7 is
    // taken as the number, and "A1<tab>45" remains as the line text. Taking the number before the
    // label would read "Weight" as a number.
    if (labelled) {
        const qsizetype last = rest.lastIndexOf(kTabChar);
        if (last >= 0) {
            note.label = rest.mid(last + 1);
            rest.truncate(last);
        }
    }
    // Without a further tab numberAt is -1, so the whole rest is tried as the number and the line
    // text stays empty. Text that is no number gives line -1.
    const qsizetype numberAt = rest.lastIndexOf(kTabChar);
    bool ok = false;
    const std::int32_t number = rest.mid(numberAt + 1).toInt(&ok);
    note.lineNumber = ok ? number : -1;
    note.lineText = numberAt >= 0 ? rest.left(numberAt) : QString();
    return note;
}

std::vector<WeighNote> inAddingOrder(const NoteMap &notes, bool labelled)
{
    // Keys are text, and as text "10" sorts before "2", so they are compared as numbers to bring
    // back the order of adding.
    std::vector<std::pair<std::int64_t, WeighNote>> keyed;
    for (auto it = notes.constBegin(); it != notes.constEnd(); ++it)
        keyed.emplace_back(it.key().toLongLong(), parseNote(it.value(), labelled));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<WeighNote> out;
    out.reserve(keyed.size());
    for (auto &entry : keyed)
        out.push_back(std::move(entry.second));
    return out;
}

QString lineHeading(std::int32_t number) { return QStringLiteral("Line ") + QString::number(number); }

void writeEventSection(QStringList &out, const QString &heading, const NoteMap &notes)
{
    // An empty collection leaves out its heading too, so the report shows no bare section.
    if (notes.isEmpty())
        return;
    out << heading << QString();
    for (const WeighNote &note : eventNotes(notes))
        out << lineHeading(note.lineNumber) + QStringLiteral(": ") + note.label + QStringLiteral(" - ") + note.message
            << note.lineText << QString();
}

} // namespace

void addAnimalNote(NoteMap &notes, const QString &message, const QString &lineText, std::int32_t lineNumber)
{
    // The message must hold no tab, because parseNote ends it at the first one. Tabs in the line
    // text do no harm, as the number is found from the end.
    notes.insert(nextKey(notes), QStringList{message, lineText, QString::number(lineNumber)}.join(kTabChar));
}

void addEventNote(NoteMap &notes, const QString &message, const QString &lineText, std::int32_t lineNumber,
                  const QString &label)
{
    // The label (a column heading) ends the note, so a tab in it would move the line number.
    QString plainLabel = label;
    plainLabel.replace(kTabChar, QLatin1Char(' '));
    notes.insert(nextKey(notes), QStringList{message, lineText, QString::number(lineNumber), plainLabel}.join(kTabChar));
}

// The lines of an unmatched animal: "text<TAB>number", one a line.
void addUnmatchedLine(NoteMap &unmatched, const QString &key, const QString &lineText, std::int32_t lineNumber)
{
    // A newline separates the lines of one animal, so the line text itself must not contain one.
    const QString line = lineText + kTabChar + QString::number(lineNumber);
    auto found = unmatched.find(key);
    if (found == unmatched.end())
        unmatched.insert(key, line);
    else
        *found += kNewLine + line;
}

// Reads what addAnimalNote wrote. The flag has to match the writer: a labelled note read this way
// would have its label tried as the line number.
std::vector<WeighNote> animalNotes(const NoteMap &notes) { return inAddingOrder(notes, false); }

std::vector<WeighNote> eventNotes(const NoteMap &notes) { return inAddingOrder(notes, true); }

std::vector<WeighNote> unmatchedLines(const QString &entry)
{
    std::vector<WeighNote> out;
    for (const QString &line : entry.split(kNewLine)) {
        // The leading tab stands for an empty message. Without it parseNote would take the line
        // text up to its first tab as the message and lose it from the text.
        WeighNote note = parseNote(QStringLiteral("\t") + line, false);
        note.message.clear();
        out.push_back(std::move(note));
    }
    return out;
}

WeighNote lastUnmatchedLine(const NoteMap &unmatched, const QString &key)
{
    const auto found = unmatched.constFind(key);
    if (found == unmatched.constEnd())
        return {QString(), QStringLiteral("Unable to locate the line in the file."), -1, QString()};
    // split returns at least one piece even for an empty entry, so back() has an element to
    // return.
    return unmatchedLines(*found).back();
}

std::optional<QString> currentWeightWarning(double weight, const QPair<double, double> &latest, bool cattle)
{
    // The allowed drop is 10 for cattle and 1 otherwise, and a drop of exactly that much passes.
    // From a latest weight of 450, cattle at 440 get no warning and at 439 they do; from 45, other
    // stock passes at 44 and is warned at 43.5.
    const int step = cattle ? 10 : 1;
    if (!(weight < latest.second - step))
        return std::nullopt;
    return QStringLiteral("Weight in file less than current weight (") +
           vb::formatNumber(latest.second, QStringLiteral("###0.0")) + QStringLiteral(" on ") +
           vb::formatDate(vb::Date{latest.first}, QStringLiteral("dd/mm/yy")) + QStringLiteral(") minus ") +
           QString::number(step) + QStringLiteral(" Kgs");
}

bool WeighNoteSet::empty() const
{
    return rejectedAnimals.isEmpty() && rejectedEvents.isEmpty() && amalgamatedEvents.isEmpty() &&
           unmatchedAnimals.isEmpty() && warnings.isEmpty();
}

bool WeighNoteSet::dropsData() const
{
    // Warnings and amalgamated events do not count here, since neither collection by itself means
    // that a line was left out.
    return !rejectedAnimals.isEmpty() || !rejectedEvents.isEmpty() || !unmatchedAnimals.isEmpty();
}

int positionOf(const ColumnMap &columns, const QString &heading)
{
    const auto found = columns.constFind(heading);
    return found == columns.constEnd() ? -1 : columnPosition(*found);
}

int columnPosition(const vb::Variant &entry)
{
    if (entry.isNumeric())
        return entry.toLong();
    bool ok = false;
    // A text entry may carry more after a bar, and only the part before the first bar is the
    // position: "3|kg" gives 3. Text without a number there gives -1, the same answer positionOf
    // gives for an absent heading.
    const int position = entry.toString().section(QLatin1Char('|'), 0, 0).trimmed().toInt(&ok);
    return ok ? position : -1;
}

std::optional<QMap<QString, int>> headingPositions(const QStringList &names, QString &problem)
{
    QMap<QString, int> positions;
    for (int position = 0; position < names.size(); ++position) {
        // Headings are compared in capitals, so "Weight" and "WEIGHT" clash and the result is
        // nothing, with the reason in problem. Callers must look headings up in capitals.
        const QString name = names.at(position).toUpper();
        // A blank heading is skipped but still takes up its place: "Tag", "", "Weight" gives TAG 0
        // and WEIGHT 2. Several blank headings are therefore no duplicates.
        if (name.isEmpty())
            continue;
        if (positions.contains(name)) {
            problem = QStringLiteral("The column '") + name + QStringLiteral("' appears more than once.");
            return std::nullopt;
        }
        positions.insert(name, position);
    }
    return positions;
}

QStringList headingsInColumnOrder(const ColumnMap &columns)
{
    std::vector<std::pair<int, QString>> placed;
    for (auto it = columns.constBegin(); it != columns.constEnd(); ++it)
        placed.emplace_back(columnPosition(it.value()), it.key());
    // Sorts by position, as the map is keyed by heading. Entries without a usable position have -1
    // and come first, and equal positions keep the map's order.
    std::stable_sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList out;
    for (const auto &entry : placed)
        out << entry.second;
    return out;
}

QString weighDeviceName(std::int32_t mode)
{
    switch (mode) {
    case vey::modes::kModeIconixSeries:
        return QStringLiteral("IconixSeries");
    case vey::modes::kModeTruTest3000:
        return QStringLiteral("TruTest3000");
    // Any mode other than the two above gets this name, so a new device needs a case of its own.
    default:
        return QStringLiteral("GallagherSmartTSI");
    }
}

QStringList rejectWarnReportLines(const QStringList &headings, const WeighNoteSet &notes)
{
    QStringList out{QStringLiteral("File Column Headers:"), headings.join(QLatin1Char(',')), QString()};
    if (!notes.rejectedAnimals.isEmpty()) {
        out << QStringLiteral("Rejected Animals:") << QString();
        for (const WeighNote &note : animalNotes(notes.rejectedAnimals))
            out << lineHeading(note.lineNumber) + QStringLiteral(": ") + note.message << note.lineText << QString();
    }
    if (!notes.unmatchedAnimals.isEmpty()) {
        out << QStringLiteral("Unmatched Animals:") << QString();
        // Animals come in the map's own order, and each one's lines in the order they were added.
        // Each line closes with an empty string, which sets the entries apart.
        for (const QString &animal : notes.unmatchedAnimals)
            for (const WeighNote &line : unmatchedLines(animal))
                out << lineHeading(line.lineNumber) << line.lineText << QString();
    }
    writeEventSection(out, QStringLiteral("Rejected Events:"), notes.rejectedEvents);
    writeEventSection(out, QStringLiteral("Warnings:"), notes.warnings);
    writeEventSection(out, QStringLiteral("Amalgamated Events:"), notes.amalgamatedEvents);
    return out;
}

} // namespace import::readers
