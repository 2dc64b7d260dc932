#pragma once

// What a field of an outside file can mean, shared by every reader and check: a value outside
// its range rejects its line (or refuses the file, where the format's check refuses whole files)
// instead of reaching the dataset. docs/formats/*.md give each field its range from these.

#include "import/readers/TextLines.h"
#include "vb/Variant.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace import::readers {

// A number of the herd's world, both ends allowed; where orNone, also 0 for a value not given.
// fromOne: no value lies between 0 and 1 (a day's milk, a score, a weight, a count of days), so
// that 0 followed by digits is two values, never a number a decimal comma cut (0,12 is no day's
// milk of 0.12 kg). A milking (a third one of 0.8 kg) or a dose may be less than one.
struct NumberRange {
    double low = 0, high = 0;
    bool orNone = false;
    bool fromOne = false;

    bool holds(double value) const { return (value >= low && value <= high) || (orNone && value == 0); }
    // "from 0 to 99999", "0 (none) or from 1.5 to 9"
    QString text() const;
};

// Milk of one milking or of one day, in kg.
inline constexpr NumberRange kMilkKg{0, 200};
// Milk of one day, in kg: a cow in milk gives kilos a day.
inline constexpr NumberRange kDayMilkKg{0, 200, false, true};
// A share of a whole, in percent.
inline constexpr NumberRange kPercent{0, 100};
// Fat, protein and lactose of a test day's sample, in percent, 0 where the sample was not
// analysed. Wide of what cows' milk has (fat some 2.5 to 6.5, protein 2.8 to 4.5, lactose 4.2 to
// 5.2, the breeds and the ends of lactation included), so that no real sample is refused, and
// narrow enough that a number cut at a decimal comma (3,95 read as fat 3 and protein 95) is.
inline constexpr NumberRange kFatPercent{1.5, 9, true};
inline constexpr NumberRange kProteinPercent{1.5, 6, true};
inline constexpr NumberRange kLactosePercent{3, 6, true};
// Somatic cells, in thousands per ml (99999 is the largest count a recording keeps).
inline constexpr NumberRange kCellCount{0, 99999};
// A live or carcass weight, in kg.
inline constexpr NumberRange kWeightKg{0, 3000, false, true};
// A locomotion, condition or similar score: each scale counts from 1, or in whole steps from 0.
inline constexpr NumberRange kScore{0, 10, false, true};

// A quantity of an event column that the reader holds to no range of its own.
inline constexpr NumberRange kAnyQuantity{-1e15, 1e15};
// A count of days that the reader holds to no range of its own (read as a whole number).
inline constexpr NumberRange kAnyDays{-1e15, 1e15, false, true};

// The most characters a text column of the dataset holds (TEXT(255)).
inline constexpr qsizetype kTextColumn = 255;

// A whole line number as a spreadsheet's number format writes it ("64.0"): the number ("64"), so
// that the line is of the animal of line number 64; any other text as it is.
QString wholeLineNumber(const QString &cell);

// What a column of a record kind may hold, as a decimal comma is judged by it: a line read as its
// commas split it rejects where a value is one its column cannot hold, and a line that holds in
// every column is read again as if a number had been cut in two, each later value one column on
// (ColumnRules). Columns no rule names hold anything.
class ColumnRule {
public:
    // A number of the range; whole: only whole ones; empty allowed where optional.
    static ColumnRule number(int at, NumberRange range, bool whole = false, bool optional = true);
    // A number of the range that the format rounds to a whole one: any number holds, but only a
    // whole one is a value its writer gives, so two cells that join to a fraction are no number a
    // decimal comma cut.
    static ColumnRule rounded(int at, NumberRange range);
    // One of the codes the format lists, compared without letter case; empty allowed where optional.
    static ColumnRule codes(int at, QStringList codes, bool optional = true);
    // A flag: 0 or 1 (or empty, where optional).
    static ColumnRule flag(int at, bool optional = true);
    // Free text of at most so many characters (a remark, a note, a grade, a comment, a sample id):
    // a whole number followed by digits alone there is the guess that notes a line.
    static ColumnRule text(int at, qsizetype longest = kTextColumn);
    // Whatever the check says of a value (a date, a tag): it is given the value, trimmed.
    static ColumnRule check(int at, std::function<bool(QStringView)> holds);
    // A column of other kinds of line, which a line of this kind leaves empty: whatever it holds
    // there is left as read, but any value is one the column never holds on this kind's lines;
    // but 0, which a file that writes 0 in every number cell it has no value for leaves there.
    static ColumnRule leftEmpty(int at);
    // The same rule, told which values its column holds but seldom (a flag of 5 where flags are 1
    // or 0): the check is given the value, trimmed. Free text seldom holds digits alone, unless
    // told otherwise (a column of codes or names, whose codes are digits).
    ColumnRule seldom(std::function<bool(QStringView)> rare) const;
    // The same number rule, its writer giving at most so many digits after the point (money to
    // the penny: 2): a cut leaving more after the comma is no number a decimal comma cut.
    ColumnRule places(int most) const;
    // The same number rule, where the column holds any text as written (an identity its registry
    // writes in digits, which a file may write otherwise): only the number's own form is judged,
    // so that 1,001 is one number typed with a thousands comma, never refused as text.
    ColumnRule asWritten() const;
    // The same rule, under the heading that names its column where a line is judged by it.
    ColumnRule named(QString heading) const;
    // The same number rule, its column also holding the words its reading names (a severity
    // written MILD, or as the herd's list describes it).
    ColumnRule orWords(std::function<bool(QStringView)> words) const;
    // The same rule, its reading taking any other value by a catch-all of its own (a flag's "no",
    // a severity's "not stated", a count's default): no value refuses its line, but one taken only
    // so stays no value the column holds, as a comma typed before it may have moved it there.
    ColumnRule takesAny() const;

    int at() const { return m_at; }
    bool holds(QStringView value) const;
    // The range of a number column; nothing for any other.
    const std::optional<NumberRange> &range() const { return m_range; }
    bool whole() const { return m_whole; }
    // Only a whole number is the column's own form (whole, or rounded).
    bool wholeForm() const { return m_whole || m_rounded; }
    bool freeText() const { return m_freeText; }
    // The most digits after the point its writer gives; 0 for any.
    int places() const { return m_places; }
    bool seldomHolds(QStringView value) const;
    // A value the column cannot hold, or any value where the kind leaves the column empty.
    bool neverHolds(QStringView value) const;
    // A value the column's reading cannot take, which rejects its line: one it never holds, unless
    // the reading takes any value (takesAny).
    bool refuses(QStringView value) const { return !m_takesAny && neverHolds(value); }
    bool takesAnyValue() const { return m_takesAny; }
    // Whether the kind leaves the column empty (leftEmpty).
    bool leftEmptyColumn() const { return m_leftEmpty; }
    const QString &heading() const { return m_heading; }

private:
    int m_at = 0;
    std::optional<NumberRange> m_range;
    bool m_whole = false;
    bool m_rounded = false;
    bool m_optional = true; // a number column: empty allowed
    bool m_freeText = false;
    bool m_leftEmpty = false;
    int m_places = 0;
    bool m_asWritten = false;
    bool m_takesAny = false;
    QString m_heading;
    std::function<bool(QStringView)> m_words; // of a number column: texts it holds as well
    std::function<bool(QStringView)> m_holds; // for any but a number
    std::function<bool(QStringView)> m_seldom;
};
// A kind's rules, in column order.
using ColumnRules = std::vector<ColumnRule>;

// How many fields a record kind gives: its full count, and the fewest a line of it may give (the
// same for a kind of fixed length). openEnded: no heading names the count, and a writer leaves off
// the last fields it has no value for (a test day's sample id, its cell count), so a line at the
// full count whose last field is filled may be a shorter one a decimal comma lengthened.
struct KindFields {
    qsizetype fields = 0;
    qsizetype fewest = 0;
    bool openEnded = false;
    // A heading names the count, but the kind's lines are open ended where the file's writer leaves
    // off a line's empty last fields (FileWidth::leavesOffLastFields).
    bool openEndedAsFile = false;
};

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
// its kind's full count (held as count says), and its last field is empty or the kind is not open
// ended (openEnded, or openEndedAsFile in a file that leaves off empty last fields: a writer that
// leaves off what it has no value for may have written the line shorter). A line padded by a
// spreadsheet, or short of its kind's full count, cannot tell. cells: as cut, padding included. The
// one answer every reader's judgement of a second reading asks (twoWayNote, heldToColumns).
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
QString textTypedWithComma(QStringView line, const CsvFieldViews &cells);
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
// typed with its comma (textTypedWithComma).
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
// (textTypedWithComma) is then too long, whatever its columns make of it.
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
// a text typed with its comma (textTypedWithComma: "F, left reads as one value holding a comma,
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

// The youngest an animal can calve, in days from its birth (docs/udder-health-rules.md, Calvings
// that cannot be): after the shortest pregnancy seen (262 days) a calving at a year old means
// conceiving some 100 days old, which no heifer can; herds calve heifers at two years or more.
inline constexpr std::int32_t kLeastFirstCalvingAgeDays = 365;
// The fewest days between two calvings of one animal (the same page): the shortest pregnancies
// are about 262 days, and a cow conceives no sooner than a few weeks after calving; 200 leaves two
// months for a premature or induced calving. Two calvings on one day are one calving (twins).
inline constexpr std::int32_t kLeastCalvingIntervalDays = 200;

// Why a calving on date cannot be: the animal born on dob is too young, or another of its calvings
// (calved, in any order) is too close; empty when it can be. A calving on the day of another is
// left to the caller, which tells twins from a record given twice.
QString impossibleCalving(std::optional<vb::Date> dob, const vb::Date &date, const std::vector<vb::Date> &calved);

// The most lactations an animal born on dob can have had by latest: none before its first
// possible calving (one year old), then one at most per gestation (280 days), never over 30.
// An animal of no known birth date is held to 30 alone.
std::int32_t mostLactations(std::optional<vb::Date> dob, const vb::Date &latest);

} // namespace import::readers
