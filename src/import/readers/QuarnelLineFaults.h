#pragma once

// What the Quarnel file check refuses and the reader notes: the faults of a line's values, the
// number a decimal comma may have cut, the dates an animal's lines make impossible, the lines that
// are no record but are named all the same, and a file that gives no animal. Internal to the
// reader; callers include QuarnelHerdFile.h.

#include "import/readers/HerdDates.h"
#include "import/readers/QuarnelHerdFile.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace import::readers {
class FileWidth;
}

namespace import::readers::quarnel {

// What breaks the line's fields: a line longer than its kind (naming the number a decimal comma
// cut), a text longer than its column, a date after today, a number its column cannot hold (named
// as typed where a decimal comma cut it). Empty when nothing does.
QString rangeFault(const QuarnelRecord &line, const vb::Date &today);
// Modes 1 and 2 have no check: a value past what it can mean ends the read, as a missing date
// does, naming the line.
void requireInRange(const QuarnelRecord &line, const std::optional<vb::Date> &today);
// For a line the reader takes, every column holding what it may: the number a decimal comma may
// have cut where the line reads a second way ("4,6 reads as ...; the line is loaded as its commas
// split it"); empty for a line that reads one way.
QString recordTwoWayNote(const QuarnelRecord &line, const FileWidth &width, const std::optional<vb::Date> &today);
// Fields are cut at every comma: a quoted value ("23,4") is read in pieces, which move every later
// field; the first of the fields (up to count) that begins or ends with a quote is named as quoted.
QString quotedField(const QStringList &fields, qsizetype count);
// The line as the rule of a value typed with its comma reads it ("Lame, left": a comma and a blank
// part two values). A line whose writer put a blank after every comma ("101, , 13, 15/06/2020")
// shows nothing by its blanks, which are its separators': it is given as none, and reads as its
// commas split it.
QString commaTypedIn(const QString &text);

// The herd animal an animal line is read onto, if any: what the dataset holds of its calvings.
using StoredCalvingsOf = std::function<std::optional<StoredCalvings>(const QuarnelRecord &)>;
// The dates of an animal's lines that cannot be beside its entry (a recording or event before its
// birth, a move off before its birth or entry) and the calvings (type 43 lines read as events) no
// cow can have had, each against the birth date and entry of the animal line before it and the
// calvings before it, and a herd animal's also against the birth date (where the line gives none)
// and calvings the dataset holds: line number -> why.
QMap<std::int32_t, QString> impossibleDates(const QStringList &lines, const StoredCalvingsOf &storedOf = {});

// The lines of a file that holds an animal that are no record the reader reads but are named all
// the same (a herd header whose name holds a comma, a record whose kind a typed comma moved), in
// line order: line number and why. A file of no animal is named once for that, its lines (quoted,
// or of another format) with it.
void forEachUnreadLineFault(const QStringList &lines, const std::function<void(std::int32_t, const QString &)> &visit);

// Why a file with no animal is no herd file, on the line to blame: its first animal line, naming
// what it lacks; else line 1, a file of another format, quoted or cut by another separator
// reading as no record at all.
struct NoAnimal {
    std::int32_t lineNumber = 1;
    std::array<QString, 2> reason;
};
NoAnimal noAnimalReason(const QStringList &lines);

} // namespace import::readers::quarnel
