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
// Digits alone, at least one: a whole number as typed, with no sign.
inline bool digitsAlone(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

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
    // A heading line names the count (an events file, a list): set once, where the file's kinds are
    // made. A line at the count tells a comma typed in a value only where its last field is filled
    // and the file's writer writes every line whole (FileWidth::leavesOffLastFields): one that
    // leaves off empty last fields may have written it shorter, and a save to a spreadsheet's used
    // range writes a line whose comma pushed an empty cell past the header back at the header's
    // width, so that a line ending with an empty field can hide one too.
    bool headed = false;
};

} // namespace import::readers
