#pragma once

// A comma typed in a value of a separated line (a number cut at a decimal comma, a number typed
// with a thousands comma, a text typed with its comma): each adds a field and moves every later
// value a column on. The second reading of a line that such a comma may have lengthened, judged by
// what each column of the line's kind holds (ColumnRules), and whether the line's count of fields
// can show it. Every reader of a separated file asks these.

#include "import/readers/FieldRanges.h"
#include "import/readers/TextLines.h"

#include <QString>
#include <QStringView>
#include <vector>

namespace import::readers {

// How a line's count of fields is held to its kind's.
enum class LineCount {
    // As the file ends its lines (FileWidth::countShowsCuts): where every line ends with a
    // separator, one empty field more is that separator.
    AsFileEnds,
    // To the kind's count alone, as a reader holding each line to its columns does (heldToColumns):
    // a line one empty field longer where every line ends with a separator may be one that lost its
    // own, a cut making it as long again.
    KindAlone,
};

// Whether a line's count of fields shows every comma typed in a value (a number cut at a decimal
// comma, a text typed with its comma: each adds a field), so that the line reads one way: it gives
// its kind's full count (held as count says), and, of a kind no heading names, its last field is
// empty or the kind is not open ended (openEnded: a writer that leaves off what it has no value
// for may have written the line shorter); of a headed kind (KindFields::headed), its last field is
// filled in a file that writes every line whole. A line padded by a spreadsheet, or short of its
// kind's full count, cannot tell. cells: as cut, padding included. The one answer every reader's
// judgement of a second reading asks (twoWayNote, heldToColumns, the lists' typed texts).
bool countTells(const CsvFieldViews &cells, const KindFields &kind, const FileWidth &file,
                LineCount count = LineCount::AsFileEnds);

// A reason for the value at a column the split reading refuses, with the number a decimal comma
// cut there as typed added (": 1,5 reads as a number cut at a decimal comma"), where the cell
// before it and it make one: the column before is a number column of the rules, its cell holds a
// whole number and this one one to three digits (quoted or not: a cell of digits alone that a
// save quoted tells nothing of a cut made before it), and the number they make
// joined is one that column holds. A line number, a tag or a note before the value is no number
// cut, nor is a join its column cannot hold (1234,55 as a whole line number). The reason alone
// otherwise.
QString withCutBefore(const QString &reason, const CsvFieldViews &cells, const ColumnRules &rules, qsizetype at);

// Whether the line starts every value after a separator with blanks, two values or more (a save
// padding its cells, "FIL, 1.0, 20240101"): the blank after each comma is the save's, no text's.
bool blankAfterEverySeparator(QStringView line);
// The cell at `at` and the one after it as one value typed with its comma, a blank after the comma
// where `blank` ("Sole Ulcer, left hind"), none where not ("1,hind").
QString typedAsOne(const CsvFieldViews &cells, qsizetype at, bool blank);

// For a line of more fields than its kind: the numbers a decimal comma may have cut, as typed,
// each a number column holding a whole number followed by one to three digits (as for
// withCutBefore) that, joined again, leaves the line at its kind's count and every column
// holding what it may: "3,92 reads as a number cut at a decimal comma" ("12,5 or 4,6 reads ..."
// where more than one could be). Where none is, a whole number then exactly three digits in a
// column of whole numbers whose join as thousands reads the line so ("2,500 reads as a number with
// a thousands comma": a cell count, which is never a decimal). A join whose fraction is zeros alone (1,0: a severity 1 then a
// flag 0, or 850,00) is named only where no other is, and then only where zeros and the split
// reading leaves past it a value its column never or seldom holds that the join does not (a line
// a comma lengthened elsewhere is not given a made-up cut): a caller that has another way to name
// what moved the line (a text typed with its comma) asks without first.
// Empty when none could be.
QString cutNumberNote(const CsvFieldViews &cells, const ColumnRules &rules, const KindFields &kind, bool zeros = true);
// Two values a comma and a blank part in the line as typed, neither quoted ("Mild, hind": a text
// typed with its comma, which moved every value after it a column on; so too with more blanks
// after the comma or any before it, "Mild,  hind", "Mild , hind"), or a value followed by a
// quoted one that starts with a blank (a save quoting every cell keeps it: "F"," left"), as typed
// with one comma and blank between them; empty for none, and for a line that starts every value
// after a separator with a blank (a save padding its cells: "FIL, 1.0, 20240101"). The first of
// textsTypedWithComma.
QString firstTextTypedWithComma(QStringView line, const CsvFieldViews &cells);
// A text typed with its comma (textTypedWithCommaAt) and the cell its first part stands in.
struct TypedText {
    qsizetype at = 0;
    QString typed;
};
// Every text typed with its comma in the line (textTypedWithCommaAt of each cell and the one after
// it), in line order: the one list each question of such a text picks from (the first, the only
// one, the first whose joining explains a moved value).
std::vector<TypedText> textsTypedWithComma(QStringView line, const CsvFieldViews &cells);
// A text typed with its comma where no blank shows it ("Mild,hind"; or in a line that starts every
// value with a blank, where the blank is the save's): two values, neither a number and the second
// holding a letter, where the split leaves from the second on, and first there, a value its column
// never holds or takes only by its catch-all (ColumnRule::takesAny: "hind" as a flag's no), the
// line's last value stands in a column its kind leaves empty, and the two read as one leave no such
// value after them. As typed; empty where there is none.
QString textTypedBare(QStringView line, const CsvFieldViews &cells, const ColumnRules &rules);
// For a line whose count cannot tell: two values, neither a number and the second a word (two
// letters or more: a mark "x" is a value of its own),
// whose second stands in a column that takes it only by its catch-all ("Mild,hind" leaving a flag
// "hind", read as no) or that the line's event leaves empty ("CALVED,left" leaving a sub-clinical
// "left"): a text typed with its comma may have moved it there, with or without a
// blank after the comma, so the line is noted, never refused for it (the split reading is one the
// column takes). As typed; empty where there is none.
QString textTakenByCatchAll(QStringView line, const CsvFieldViews &cells, const ColumnRules &rules);
// "Mild, hind reads as one value holding a comma, which it keeps only in double quotes", of a text
// typed with its comma (firstTextTypedWithComma).
QString textWithCommaReason(const QString &typed);
// A reason a line is noted for, closed by what the read did with it: "…; the line is loaded as its
// commas split it".
QString loadedAsSplit(const QString &reason);
// The same for the cells at `at` and the one after it alone: the two as typed with their comma and
// blank, or empty.
QString textTypedWithCommaAt(QStringView line, const CsvFieldViews &cells, qsizetype at);
// For a line whose count cannot tell: a text typed with its comma (textTypedWithCommaAt) where
// the line read as its commas split it leaves from the first part on a value its column never
// holds (ColumnRule::neverHolds: a name "Daisy, red" leaving "red" as a birth date) and read as one
// value leaves none: "Daisy, red reads as one value holding a comma, which it keeps only in double
// quotes". Empty where there is none.
QString textTypedWithCommaMoving(QStringView line, const CsvFieldViews &cells, const ColumnRules &rules);
// Whether a comma typed in a value may be what made a line (as typed; cells: as cut) one empty
// field longer than its kind: a number cutNumberNote names, a value its column cannot hold with
// that field dropped (a value moved a column on), or two values that a comma and a blank part
// ("Smith, Daisy": a text typed with its comma). A line of none of these ends with a separator.
bool commaMayCut(QStringView line, const CsvFieldViews &cells, const ColumnRules &rules, const KindFields &kind);
// The same for FileWidth, of a line cut at commas (quoted fields whole where quoted).
CutInLine commaCutIn(ColumnRules rules, KindFields kind, bool quoted = false);
// Whether a line longer than its kind (counted fields of it, countedFields) reads as its padded
// copy: every field past its kind's is empty, read as its commas split it no value is left in a
// column that never holds it (ColumnRule::neverHolds), and no number a decimal comma may have cut
// reads it at its kind's count (cutNumberNote; a fraction of zeros alone only where the split leaves
// digits where its column seldom holds them). An empty field is
// never the second half of a cut (its digits would be there), so a line that only ends with a
// separator more than the file's other lines (a hand edit) is then taken at its kind's count and
// judged as any line whose count cannot tell (twoWayNote, heldToColumns). Any other is too long,
// its reason naming the cut.
// line: the line as typed, where the reader has it; a line holding a text typed with its comma
// (firstTextTypedWithComma) is then too long, whatever its columns make of it.
bool readsPadded(const CsvFieldViews &cells, qsizetype counted, const ColumnRules &rules, const KindFields &kind,
                 QStringView line = {});
// A reason with cutNumberNote added (": 4,6 reads as ..."); the reason alone where none was cut.
QString withCutNumberNote(const QString &reason, const CsvFieldViews &cells, const ColumnRules &rules,
                          const KindFields &kind);

// For a line its reader took, read as its commas split it (every column holding what it may):
// whether it reads a second way, a number cut at a decimal comma. A number column holding a whole
// number followed by one to three digits (as for withCutBefore), joined again, is a
// second reading where the joined number is not zero nor its fraction zeros alone (the forms 0,0,0
// and 11,0 are written so), nor between 0 and 1 in a column no value of which is there
// (NumberRange::fromOne), the line keeps its kind's fewest fields, each value the join moves holds
// its new column, and either the line's count cannot tell (FileWidth::countShowsCuts: padded by a
// spreadsheet, or shorter than its kind's full count; or, for an open-ended kind, at its full count
// with its last field filled, where an empty one would show the writer leaves nothing off) or the
// digits stand where their column seldom holds them (ColumnRule::seldom: a remark 12 after a price
// 1200, where the remark may be left off; a flag 5 after a score 2, where a score 2.5 may be). The
// note names each such number as typed: "4,6 reads as a number cut at a decimal comma; the line is
// loaded as its commas split it". Where the count cannot tell, a whole number followed by exactly
// three digits in a column of whole numbers that, joined as thousands, reads the line as well is
// noted too ("2,500 reads as a number with a thousands comma; the line is loaded as its commas
// split it"): the split reading may be right (a cell count 2, a sample id 500), so the line is kept
// and named, never joined on a guess. So is, where the count cannot tell, a whole number followed
// by digits whose join is no value of its whole-number column (cells typed 32,5) where the split
// leaves digits the next column seldom holds and the join does not; and, given the line as typed,
// a text typed with its comma (firstTextTypedWithComma: "F, left reads as one value holding a comma,
// which it keeps only in double quotes; ..."). Last, where the count cannot tell, a whole value
// followed by a cell of two or more zeros alone whose joined reading leaves every column holding
// what it may (a milking 10,000, a date 20200115,000): a writer writes a value of none as 0,
// never 00 or 000, so the line is noted ("10,000 reads as a number cut at a decimal comma; ...",
// of a column of no number "20200115,000 reads as one value typed with its comma; ..."); heldToColumns
// notes it the same where nothing else names the line. Empty for a line that reads one way. Decided from
// the line alone.
QString twoWayNote(const CsvFieldViews &cells, const ColumnRules &rules, const KindFields &kind, const FileWidth &file,
                   QStringView line = {});

// A line judged by heldToColumns: refused (the reason) or noted (the note); both empty for a line
// read as its commas split it with nothing said.
struct HeldReading {
    QString refused;
    QString note;
};
// For a line its reader took, a second way to judge it than twoWayNote's, where a value left in a
// column its line's kind leaves empty is as wrong as one out of its column's range: where the
// count cannot tell (shorter than its kind's full count, or longer, padded or one that lost the
// separator every other line ends with, a cut making it as long again), the line read as its
// commas split it is held to its columns. Where the joined reading holds (a 0 before the digits
// a cut too, SEVERITY typed 0,5, though no value of the column lies below one) and the split
// leaves past the whole number a value its column never holds (ColumnRule::neverHolds: a flag
// of 5, a RESULT on a score line) where the joined reading leaves none, the line is refused
// naming the number as typed and the value: "1,5 reads as a number cut at a decimal comma: read
// as its commas split it, SUB-CLINICAL would hold 5, which it never does". Where the split leaves
// only values its column seldom holds (digits alone in free text), or a value its column never
// holds that the join leaves too (a score on a mastitis line), the line is noted as twoWayNote
// notes it. A line both readings hold is read as split with nothing said. A line at its kind's
// full count is noted as twoWayNote notes it. Whatever else made the extra cell: where the count
// cannot tell, a split reading leaving a value its column never holds that two values the line
// (as typed) parts with a comma and a blank explain, read as one, refuses the line naming them:
// "Mild, hind reads as one value holding a comma, which it keeps only in double quotes". Last, a
// whole number then zeros alone in a number column (DAYS typed 1,000, 1,00 or 1,0), the form
// valid lines write too, refuses the line where the split leaves past it a value its column never
// holds and the joined reading none: "1,000 reads as a number cut at a decimal comma: read as its
// commas split it, CALFEARTAG would hold 000, a column such a line leaves empty".
HeldReading heldToColumns(const CsvFieldViews &cells, const ColumnRules &rules, const KindFields &kind,
                          const FileWidth &file, QStringView line = {});

} // namespace import::readers
