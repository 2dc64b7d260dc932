#pragma once

// What a weigh-scale import notes about its file while reading and checking it, and the report
// of those notes the user reads before deciding whether the import goes on
// (docs/formats/weigh-notes.md). Each note collection is keyed by its count + 1 at the moment
// of adding, so that its notes read back in the order they were added.

#include "vb/Variant.h"

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace import::readers {

// A note collection: a note number ("1", "2", ...) or a temporary animal's key -> the note's text
// (its fields tab-separated, as the functions below write and read them).
using NoteMap = QMap<QString, QString>;
// A column dictionary: column heading -> its position, a number or a text whose first
// "|"-separated value is the number (columnPosition).
using ColumnMap = QMap<QString, vb::Variant>;

// One note as it reads back: an animal note has no label; a line of an unmatched animal has
// neither message nor label.
struct WeighNote {
    QString message;
    QString lineText;
    std::int32_t lineNumber = -1;
    QString label;
};

// Rejected animals: message, the file line as read and its number.
void addAnimalNote(NoteMap &notes, const QString &message, const QString &lineText, std::int32_t lineNumber);
// Rejected events, warnings and amalgamated events: the same with the event's label.
void addEventNote(NoteMap &notes, const QString &message, const QString &lineText, std::int32_t lineNumber,
                  const QString &label);
// One more file line naming the temporary animal under key.
void addUnmatchedLine(NoteMap &unmatched, const QString &key, const QString &lineText, std::int32_t lineNumber);

// The notes of a collection in the order they were added.
std::vector<WeighNote> animalNotes(const NoteMap &notes);
std::vector<WeighNote> eventNotes(const NoteMap &notes);
// The lines of one unmatched animal, first to last.
std::vector<WeighNote> unmatchedLines(const QString &entry);
// The last line noted for the temporary animal under key; an animal without one gives the text
// "Unable to locate the line in the file." and line -1.
WeighNote lastUnmatchedLine(const NoteMap &unmatched, const QString &key);

// The warning for a weighing well below the animal's latest one (day number, weight): cattle
// allow 10 kg, other families 1 kg. Nothing when the weighing is not below that.
std::optional<QString> currentWeightWarning(double weight, const QPair<double, double> &latest, bool cattle);

// The five note collections of one weigh-scale import.
struct WeighNoteSet {
    const NoteMap &rejectedAnimals;
    const NoteMap &rejectedEvents;
    const NoteMap &amalgamatedEvents;
    const NoteMap &unmatchedAnimals;
    const NoteMap &warnings;

    bool empty() const;
    // Something of the file will not be imported (rather than only needing a look).
    bool dropsData() const;
};

// The column position a column dictionary's entry holds: the entry itself, or the first of its
// "|"-separated values.
int columnPosition(const vb::Variant &entry);
// The position of a heading in a column dictionary; -1 when the file has no such column.
int positionOf(const ColumnMap &columns, const QString &heading);
// Upper-cased headings to their positions (blank headings left out); nothing, with problem,
// when a heading stands twice.
std::optional<QMap<QString, int>> headingPositions(const QStringList &names, QString &problem);
// The headings of a column dictionary in the file's column order.
QStringList headingsInColumnOrder(const ColumnMap &columns);

// The report's name for the device of a weigh-scale mode.
QString weighDeviceName(std::int32_t mode);
// The report's lines (each written with CR LF).
QStringList rejectWarnReportLines(const QStringList &headings, const WeighNoteSet &notes);

} // namespace import::readers
