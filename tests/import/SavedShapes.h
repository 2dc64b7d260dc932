#pragma once

// A valid separated file saved again in every shape a spreadsheet or a hand edit gives it, and
// with a comma typed into one cell, for the readers' property tests: each shape must store what
// the plain file stores with nothing said, and a typed comma must be read as the value it joins or
// name its line, never move the line's values to other columns in silence.
//
// Shapes of the whole file: LF or CR LF line ends, every cell quoted, every cell padded with blanks
// to a width, every line padded with empty cells to a width, every line ending with a separator,
// every line's empty last cells left off, a blank after every separator (alone, and with a
// separator ending every line, the lines padded or their empty last cells left off). Shapes of
// one line (each line, or the first and last of each kind of a large file): the line ending with
// a separator, its empty last cells left off, one of its cells quoted alone. A comma typed into
// each filled cell of each data line: a number with a decimal point written with a decimal comma
// (3,5), a whole number of four digits or more with a thousands comma (2,500), a shorter one with
// a decimal comma and a 5 (12,5), a text with a comma and more text after it, a blank after the
// comma (Mild, left) and, where the format quotes a text holding a comma, none (Mild,left), and
// each whole number from 1 again as thousands before zeros alone (1,000: stored as 1000 or as 1,
// or named); where the options ask, commas typed into two cells of the line as well. In the plain
// file, and typed before a save that padded the lines, ended each with a separator, left off their
// empty last cells or quoted every cell, alone or with the lines padded or their empty last cells
// left off ("Mild"," left"), or after a save that wrote a blank after every separator (where the
// format quotes), alone or with one of those.
//
// And the saves a spreadsheet makes of a file it opened (each line split at every separator,
// quotes taken): every line written to the used range, the widest filled column of any line, with
// and without every filled cell quoted, with and without a blank after every separator. Each
// stores what the plain file stores, at that width and a column wider; and a comma typed into a
// cell in an editor before the file was opened makes the line a cell longer, then the save writes
// it back to the width of the others, so that a line whose last cells are empty keeps the header's
// count: the line must be named or the file stored as with the value meant, every other line
// written as in the plain file's save of the same width. These run apart from the others
// (SaveFamily).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <vector>

namespace importtest {

// What one read of a file gave: what the reader hands on, as text (HerdObjectsText), the lines it
// named (rejected or loaded with a note) with why, and why it refused the whole file.
struct ReadOutcome {
    QStringList stored;
    std::map<std::int32_t, QStringList> named; // line number (1 is the first) -> reasons
    QString refusal;

    void name(std::int32_t line, const QString &reason) { named[line] << reason; }
    // Whether the read says something of the line: a reason for it, or a refusal of the whole file
    // (which stores nothing, so stores nothing in silence).
    bool names(std::int32_t line) const;
};

using ReadFile = std::function<ReadOutcome(const QByteArray &bytes)>;

// One shape, by name, of the whole file or of one line.
enum class ShapeScope { File, Line, Cell };
struct SavedShape {
    QString name;
    ShapeScope scope;
};
// Every shape the test tries, in order.
const std::vector<SavedShape> &savedShapes();

// The saves one run tries: every shape of the lines, alone and with commas typed before it was
// made; or a spreadsheet's saves to the used range, alone and with commas typed before them. Run
// apart, each a share of a file's cost (a test of a large file under the sanitizers on a busy
// machine would take the time of several).
enum class SaveFamily { LineShapes, Spreadsheet };

// Whether a shape, as the report groups it (groupedShape), is one a run of the family tries.
bool ofFamily(const QString &shape, SaveFamily family);

// The family as the test list names it.
inline const char *familyName(SaveFamily family)
{
    return family == SaveFamily::Spreadsheet ? "SpreadsheetSaves" : "LineShapes";
}
inline void PrintTo(SaveFamily family, std::ostream *os) { *os << familyName(family); }

struct ShapeOptions {
    SaveFamily family = SaveFamily::LineShapes;
    QChar separator = u',';
    // The format reads a quoted cell as its text, so that a text holding a comma is written
    // between quotes; false: every quote is a character of its cell.
    bool quotes = true;
    // Lines before the first data line (the heading lines): no comma is typed into them.
    qsizetype headingLines = 0;
    // The kind of a line for the report, and for a large file which lines each line shape tries.
    std::function<QString(const QStringList &cells)> kindOf = [](const QStringList &) { return QString(); };
    // A large file: each line shape tries only the first and last line of each kind, and the typed
    // commas the first, not every line.
    bool sampleLines = false;
    // Shapes left out, by name, each with why the format cannot tell it from another file.
    std::map<QString, QString> excluded;
    // Cells whose number typed with a decimal comma the format documents as two values (why; empty
    // for none): no comma is typed into them.
    std::function<QString(const QStringList &cells, qsizetype cell)> commaParts =
        [](const QStringList &, qsizetype) { return QString(); };
    // Shapes the format cannot read, by name, each with where that is said: such a shape must
    // name its line (or refuse the file) where it does not store what the plain file stores.
    std::map<QString, QString> refused;
    // Lines of the plain file, by number, that a shape whose count cannot tell may note (never
    // refuse, and storing what the plain file stores), each with why: the values a comma typed
    // into one of its cells would leave, which no reader can tell from the line (flags 0 then 2,
    // a flag typed 0,2 with a decimal comma before a quarter's 0).
    std::map<std::int32_t, QString> mayBeNoted;
    // Commas typed into two cells of one line too (each filled cell with the next), for a reader
    // that holds a line's values to its columns.
    bool twoCells = false;
    // What the whole import of the bytes (read and commit) adds to their read's outcome: for the
    // plain file and every shape of the whole file (each shape of one line or cell reads alone,
    // for a whole import of each would take minutes).
    std::function<void(const QByteArray &bytes, ReadOutcome &outcome)> wholeImport;
};

// One shape that did not store what the plain file stores, or a typed comma stored in silence.
struct ShapeFailure {
    QString shape;    // a shape's name, or "comma typed in a number" / "comma typed in a text"
    // Of the line it was made on; for a file shape, the kind of line it fails on when made on
    // those lines alone, else the kinds of the lines that differ.
    QString lineKind;
    std::int32_t line = 0; // 0 for a file shape whose stored values differ without a line named
    QString detail;
};

// Reads the plain file, then every shape of it and every typed comma, and lists what fails.
std::vector<ShapeFailure> shapeFailures(const QByteArray &plain, const ReadFile &read, const ShapeOptions &options);

// The shape a failure is grouped under in the report: its name without the cell it was typed in.
QString groupedShape(const ShapeFailure &failure);

// The failures, one group per shape and kind of line: how many, and the first one in full.
QString failureReport(const QString &reader, const std::vector<ShapeFailure> &failures);

} // namespace importtest
