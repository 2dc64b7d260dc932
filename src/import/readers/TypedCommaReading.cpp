// The second reading of a line a comma typed in a value may have lengthened (TypedCommaReading.h).
#include "import/readers/TypedCommaReading.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace import::readers {

namespace {

// A whole number followed by one to three digits, as a decimal comma leaves a number in two
// cells. Quotes are judged cell by cell: a writer that quotes only what holds a comma writes "2,1"
// as one cell, so a quoted cell of digits alone was quoted by a save that quotes more than that (a
// cell, a column or every cell), whatever the line's other cells, and says nothing of a cut made
// before it.
bool cutPair(const CsvFieldViews &cells, qsizetype at)
{
    if (at < 0 || at + 1 >= cells.size())
        return false;
    // The fraction first: nearly every pair of cells fails there, and each line of a file is asked.
    const QStringView fraction = cells.at(at + 1).trimmed();
    if (fraction.size() > 3 || !digitsAlone(fraction))
        return false;
    const QStringView whole = cells.at(at).trimmed();
    return digitsAlone(whole.startsWith(u'-') ? whole.sliced(1) : whole);
}

QString typedCut(const CsvFieldViews &cells, qsizetype at)
{
    return cells.at(at).trimmed().toString() + u',' + cells.at(at + 1).trimmed().toString();
}

// The number the two cells make joined at a decimal point.
double joinedNumber(const CsvFieldViews &cells, qsizetype at)
{
    const QStringView whole = cells.at(at).trimmed();
    const QStringView fraction = cells.at(at + 1).trimmed();
    const double part = QLocale::c().toDouble(fraction) / std::pow(10.0, double(fraction.size()));
    const double number = std::abs(QLocale::c().toDouble(whole)) + part;
    return whole.startsWith(u'-') ? -number : number;
}

// Whether the column holds the number two cells make joined: in its range, whole where only whole
// ones are its form, and not between 0 and 1 where no value of the column is (NumberRange::fromOne),
// unless belowOne: a 0 typed before a decimal comma there is still a cut where the split reading
// cannot be either.
bool joinFits(const ColumnRule &column, double number, bool belowOne = false)
{
    const NumberRange &range = *column.range();
    return range.holds(number) && (!column.wholeForm() || number == std::floor(number)) &&
           (belowOne || !range.fromOne || number == 0 || std::abs(number) >= 1);
}

// Whether the digits after the cut are no more than the column's writer gives after its point
// (ColumnRule::places): money is written to the penny, so 1000,200 is two sums, no cut.
bool placesFit(const ColumnRule &column, const CsvFieldViews &cells, qsizetype at)
{
    return column.places() == 0 || cells.at(at + 1).trimmed().size() <= column.places();
}

// Whether the line read with the number at `at` joined holds in every column from it on: the
// joined number in its own, each later value one column to the left. Where moved, a value holds
// its column's range itself, not the 0 a column may hold for none (a cell count of 0 is no lactose
// not analysed).
bool movedHold(const CsvFieldViews &cells, const ColumnRules &rules, const ColumnRule &joinedAt, bool moved);

bool joinHolds(const CsvFieldViews &cells, const ColumnRules &rules, const ColumnRule &joinedAt, bool moved,
               bool belowOne = false)
{
    return placesFit(joinedAt, cells, joinedAt.at()) && joinFits(joinedAt, joinedNumber(cells, joinedAt.at()), belowOne) &&
           movedHold(cells, rules, joinedAt, moved);
}

// Whether each value past a joined number holds the column to its left (joinHolds).
bool movedHold(const CsvFieldViews &cells, const ColumnRules &rules, const ColumnRule &joinedAt, bool moved)
{
    return std::all_of(rules.begin(), rules.end(), [&](const ColumnRule &rule) {
        if (rule.at() <= joinedAt.at())
            return true;
        const qsizetype from = rule.at() + 1;
        const QStringView value = from < cells.size() ? cells.at(from).trimmed() : QStringView();
        const bool none = moved && rule.range() && rule.range()->orNone && rule.range()->low > 0 && value == u"0";
        return !none && rule.holds(value);
    });
}

// "4,6 or 12,5 reads as a number cut at a decimal comma", of the numbers as typed; empty for none.
QString cutNumbersReason(const QStringList &typed)
{
    return typed.isEmpty() ? QString()
                           : typed.join(QStringLiteral(" or ")) + QStringLiteral(" reads as a number cut at a decimal comma");
}

} // namespace

QString withCutBefore(const QString &reason, const CsvFieldViews &cells, const ColumnRules &rules, qsizetype at)
{
    const auto before = std::find_if(rules.begin(), rules.end(), [at](const ColumnRule &rule) { return rule.at() == at - 1; });
    if (before == rules.end() || !before->range() || !cutPair(cells, at - 1))
        return reason;
    if (!placesFit(*before, cells, at - 1) || !joinFits(*before, joinedNumber(cells, at - 1)))
        return reason;
    return reason + QStringLiteral(": ") + cutNumbersReason({typedCut(cells, at - 1)});
}

namespace {

// A whole value followed by zeros alone, or a pair that joins to zero (11,0 or 0,0,0): forms the
// files write of their own, never taken for a number a decimal comma cut.
bool writtenForm(const CsvFieldViews &cells, qsizetype at)
{
    const QStringView fraction = cells.at(at + 1).trimmed();
    return std::all_of(fraction.begin(), fraction.end(), [](QChar c) { return c == u'0'; }) ||
           joinedNumber(cells, at) == 0;
}

// Whether the number as typed at one rule's column, joined, reads the line at its kind's count
// (cutNumberNote); forms: of those whose fraction is zeros alone or that join to zero instead,
// the forms a whole value followed by 0 is written in (a severity 1 then a flag 0), which alone
// prove no cut.
bool joinReadsAtCount(const CsvFieldViews &cells, const ColumnRules &rules, const KindFields &kind, const ColumnRule &rule,
                bool forms, bool belowOne = false)
{
    if (!rule.range() || !cutPair(cells, rule.at()) || writtenForm(cells, rule.at()) != forms)
        return false;
    for (qsizetype i = kind.fields + 1; i < cells.size(); ++i) // the joined line at its kind's count: past it, padding alone
        if (!isBlank(cells.at(i)))
            return false;
    return joinHolds(cells, rules, rule, false, belowOne);
}

// The numbers of every column whose join reads the line at its kind's count
// (joinReadsAtCount), as typed.
QStringList typedCutsAtCount(const CsvFieldViews &cells, const ColumnRules &rules, const KindFields &kind, bool forms = false,
                        bool belowOne = false)
{
    QStringList typed;
    for (const ColumnRule &rule : rules)
        if (joinReadsAtCount(cells, rules, kind, rule, forms, belowOne))
            typed << typedCut(cells, rule.at());
    return typed;
}

// The rule of the column at `at`; none where no rule holds it.
const ColumnRule *ruleAt(const ColumnRules &rules, qsizetype at)
{
    const auto found = std::find_if(rules.begin(), rules.end(), [at](const ColumnRule &rule) { return rule.at() == at; });
    return found == rules.end() ? nullptr : &*found;
}

// Whether the line's last value stands in a column its kind leaves empty, where a comma typed in
// a value before it moves the value it ends with; its index, or -1 for none.
qsizetype lastValueInEmptyColumn(const CsvFieldViews &cells, const ColumnRules &rules)
{
    qsizetype last = cells.size() - 1;
    while (last > 0 && isBlank(cells.at(last)))
        --last;
    const ColumnRule *column = ruleAt(rules, last);
    return last > 0 && column && column->leftEmptyColumn() ? last : -1;
}

// What a reading of the line leaves in the columns past the cell at `at`: the first value its
// column never holds (a flag of 5, a value in a column the line's kind leaves empty), and whether
// any value is one its column seldom holds. Read as its commas split it (shift 0), or with the
// number at `at` joined, each later value one column to the left (shift 1).
struct ReadingLeaves {
    const ColumnRule *never = nullptr;
    bool seldom = false;
    bool refused = false; // a value its column's reading cannot take (ColumnRule::refuses)
    // The same in a column of the kind's own: a value of another kind's column is carried as read.
    bool refusedOwn = false;
    int odd = 0;          // how many values their columns never or seldom hold
};

ReadingLeaves readingLeaves(const CsvFieldViews &cells, const ColumnRules &rules, qsizetype at, qsizetype shift)
{
    ReadingLeaves left;
    for (const ColumnRule &rule : rules) {
        const qsizetype from = rule.at() + shift;
        if (rule.at() <= at || from >= cells.size())
            continue;
        const QStringView value = cells.at(from).trimmed();
        if (!left.never && rule.neverHolds(value))
            left.never = &rule;
        left.refused = left.refused || rule.refuses(value);
        left.refusedOwn = left.refusedOwn || (!rule.leftEmptyColumn() && rule.refuses(value));
        left.seldom = left.seldom || rule.seldomHolds(value);
        left.odd += rule.neverHolds(value) || rule.seldomHolds(value) ? 1 : 0;
    }
    return left;
}

// Whether the line read with the cell at `at` and the one after it as one value, each later value
// one column to the left, leaves every moved value where its column's reading takes it (a DATE
// "06/01/2026, 21" leaves no EVENT where its column is: a blank before a line number is no text's).
// A value of another kind's column is carried as read.
bool joinedReadingTakes(const CsvFieldViews &cells, const ColumnRules &rules, qsizetype at)
{
    return !readingLeaves(cells, rules, at, 1).refusedOwn;
}

// The joins of a whole number then zeros alone that read the line at its kind's count
// (typedCutsAtCount's forms) and explain it: read as its commas split it, the line leaves past the
// whole number a value its column never or seldom holds, joined none it never holds. A severity
// 1 then a flag 0 that leaves every column holding what it may is the form of two values, no cut
// made up for a line a comma lengthened elsewhere.
QStringList zerosExplaining(const CsvFieldViews &cells, const ColumnRules &rules, const KindFields &kind)
{
    QStringList typed;
    for (const ColumnRule &rule : rules) {
        if (!joinReadsAtCount(cells, rules, kind, rule, true))
            continue;
        const ReadingLeaves split = readingLeaves(cells, rules, rule.at(), 0);
        if ((split.never || split.seldom) && !readingLeaves(cells, rules, rule.at(), 1).never)
            typed << typedCut(cells, rule.at());
    }
    return typed;
}

// A whole number followed by exactly three digits in a column of whole numbers, the pair making
// one the column holds with each later value one column to the left: a number typed with a
// thousands comma (2,500 cells), which a whole-number column never holds as a decimal.
bool thousandsHold(const CsvFieldViews &cells, const ColumnRules &rules, const ColumnRule &rule)
{
    if (!rule.range() || !rule.whole() || !cutPair(cells, rule.at()) || cells.at(rule.at() + 1).trimmed().size() != 3 ||
        cells.at(rule.at()).trimmed().startsWith(u'-') || cells.at(rule.at()).trimmed().toInt() == 0)
        return false;
    const double number = cells.at(rule.at()).trimmed().toDouble() * 1000 + cells.at(rule.at() + 1).trimmed().toDouble();
    return rule.range()->holds(number) && movedHold(cells, rules, rule, true);
}

// The numbers typed with a thousands comma (thousandsHold) whose join reads the line at its
// kind's count, as typed.
QStringList thousandsAtCount(const CsvFieldViews &cells, const ColumnRules &rules, const KindFields &kind)
{
    QStringList typed;
    for (const ColumnRule &rule : rules) {
        bool fits = true; // the joined line at its kind's count: past it, padding alone
        for (qsizetype i = kind.fields + 1; i < cells.size() && fits; ++i)
            fits = isBlank(cells.at(i));
        if (fits && thousandsHold(cells, rules, rule))
            typed << typedCut(cells, rule.at());
    }
    return typed;
}

QString thousandsText(const QStringList &typed)
{
    return typed.join(QStringLiteral(" or ")) + QStringLiteral(" reads as a number with a thousands comma");
}

// Whether the line holds value, a comma and then next, with one blank or more after the comma and
// any before it: a text typed with its comma is typed so whatever its blanks ("Hill Farm,  Ballyx",
// "Hill Farm , Ballyx"), where the cells as cut no longer show them.
bool typedWithBlankAfterComma(QStringView line, QStringView value, QStringView next)
{
    for (qsizetype from = line.indexOf(value); from >= 0; from = line.indexOf(value, from + 1)) {
        qsizetype at = from + value.size();
        while (at < line.size() && line[at] == u' ')
            ++at;
        if (at == line.size() || line[at] != u',')
            continue;
        qsizetype after = ++at;
        while (after < line.size() && line[after] == u' ')
            ++after;
        if (after > at && line.sliced(after).startsWith(next))
            return true;
    }
    return false;
}

} // namespace

namespace {

// Whether a blank follows a comma or a quote anywhere in the line, which a text typed with its comma
// always shows ("Mild, hind", or "Mild"," hind" once a save quoted each part). Nearly every line
// holds no blank, or none after a comma: one scan for the blank tells, where two text searches
// per line cost the extract's reading some 3 %.
bool blankAfterCommaOrQuote(QStringView line)
{
    // Qt's own vectorised search for one character, which QStringView::indexOf reaches only
    // through its general text search.
    const char16_t *begin = line.utf16(), *end = begin + line.size();
    for (const char16_t *blank = QtPrivate::qustrchr(line, u' '); blank != end;
         blank = QtPrivate::qustrchr(QStringView(blank + 1, end), u' '))
        if (blank != begin && (blank[-1] == u',' || blank[-1] == u'"'))
            return true;
    return false;
}

} // namespace

bool blankAfterEverySeparator(QStringView line)
{
    qsizetype blankStarted = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] != u',')
            continue;
        qsizetype next = i + 1;
        while (next < line.size() && line[next] == u' ')
            ++next;
        if (next == line.size() || line[next] == u',')
            continue; // an empty value
        if (next == i + 1)
            return false;
        ++blankStarted;
    }
    return blankStarted > 1;
}

QString typedAsOne(const CsvFieldViews &cells, qsizetype at, bool blank)
{
    return cells.at(at).trimmed().toString() + (blank ? QStringLiteral(", ") : QStringLiteral(",")) +
           cells.at(at + 1).trimmed().toString();
}

QString textTypedWithCommaAt(QStringView line, const CsvFieldViews &cells, qsizetype at)
{
    if (at < 0 || at + 1 >= cells.size())
        return {};
    // A save that starts every value with a blank leaves one after a comma typed in a text too:
    // there the blank tells nothing (textTypedBare judges such a line).
    if (blankAfterEverySeparator(line))
        return {};
    const QStringView value = cells.at(at).trimmed(), next = cells.at(at + 1).trimmed();
    if (value.isEmpty() || next.isEmpty())
        return {};
    QString typed = typedAsOne(cells, at, true);
    // A save that quotes every cell keeps the blank the comma left in the second part.
    if (cells.quoted(at + 1) ? cells.at(at + 1).startsWith(u' ')
                             : !cells.quoted(at) && typedWithBlankAfterComma(line, value, next))
        return typed;
    return {};
}

QString loadedAsSplit(const QString &reason)
{
    return reason + QStringLiteral("; the line is loaded as its commas split it");
}

QString textWithCommaReason(const QString &typed)
{
    return typed + QStringLiteral(" reads as one value holding a comma, which it keeps only in double quotes");
}

std::vector<TypedText> textsTypedWithComma(QStringView line, const CsvFieldViews &cells)
{
    // Nearly every line shows no blank after a comma or a quote, which each such text does: told
    // without a look at its cells.
    if (!cells.mayHoldBlankAfterComma() || !blankAfterCommaOrQuote(line) || blankAfterEverySeparator(line))
        return {};
    std::vector<TypedText> texts;
    for (qsizetype i = 0; i + 1 < cells.size(); ++i)
        if (QString typed = textTypedWithCommaAt(line, cells, i); !typed.isEmpty())
            texts.push_back({i, std::move(typed)});
    return texts;
}

QString firstTextTypedWithComma(QStringView line, const CsvFieldViews &cells)
{
    std::vector<TypedText> texts = textsTypedWithComma(line, cells);
    return texts.empty() ? QString() : std::move(texts.front().typed);
}

namespace {

bool readsAsNumber(QStringView value)
{
    bool ok = false;
    QLocale::c().toDouble(value, &ok);
    return ok;
}

qsizetype letterCount(QStringView value)
{
    return std::count_if(value.begin(), value.end(), [](QChar c) { return c.isLetter(); });
}

} // namespace

QString textTypedBare(QStringView line, const CsvFieldViews &cells, const ColumnRules &rules)
{
    const qsizetype last = lastValueInEmptyColumn(cells, rules);
    const ColumnRule *never = last > 0 ? readingLeaves(cells, rules, -1, 0).never : nullptr;
    for (qsizetype i = 0; never && i < last && i < never->at(); ++i) {
        const QStringView first = cells.at(i).trimmed(), second = cells.at(i + 1).trimmed();
        if (first.isEmpty() || second.isEmpty() || readsAsNumber(second) || letterCount(second) == 0)
            continue;
        // A number then a word is the form of two values too (a score 2 then a flag x), but a
        // word of two letters or more after it, the split moving the line's last value out of its
        // event's columns, is a text typed with its comma (a severity 1,hind).
        if (readsAsNumber(first) && letterCount(second) < 2)
            continue;
        // Nor does a word that is the line's last value (a flag 1 then a lesion Foul on a mastitis
        // line): read as one, nothing else moves, and a value in another event's column is carried
        // as read.
        if (readsAsNumber(first) && i + 1 == last)
            continue;
        if (readingLeaves(cells, rules, i, 1).never)
            continue;
        return typedAsOne(cells, i, blankAfterEverySeparator(line));
    }
    return {};
}

QString textTakenByCatchAll(QStringView line, const CsvFieldViews &cells, const ColumnRules &rules)
{
    for (qsizetype i = 0; i + 1 < cells.size(); ++i) {
        const QStringView first = cells.at(i).trimmed(), second = cells.at(i + 1).trimmed();
        if (first.isEmpty() || second.isEmpty() || readsAsNumber(first) || readsAsNumber(second) ||
            letterCount(second) == 0)
            continue;
        // A mark of one letter (a severity "x") is a value of its own; a text's second part is a word,
        // no tag or code holding digits (a calf's tag "UK999002" after its event).
        const qsizetype letters = letterCount(second);
        if (std::any_of(second.begin(), second.end(), [](QChar c) { return c.isDigit(); }))
            continue;
        const ColumnRule *column = ruleAt(rules, i + 1);
        const bool byCatchAll = column && column->takesAnyValue() && !column->holds(second);
        if (letters < 2 || !column || !(byCatchAll || column->leftEmptyColumn()))
            continue;
        return typedAsOne(cells, i, blankAfterEverySeparator(line) || !textTypedWithCommaAt(line, cells, i).isEmpty());
    }
    return {};
}

bool commaMayCut(QStringView line, const CsvFieldViews &cells, const ColumnRules &rules, const KindFields &kind)
{
    if (!typedCutsAtCount(cells, rules, kind).isEmpty())
        return true;
    const bool moved = std::any_of(rules.begin(), rules.end(), [&](const ColumnRule &rule) {
        return rule.at() < cells.size() && rule.at() < kind.fields && !rule.holds(cells.at(rule.at()));
    });
    return moved || !firstTextTypedWithComma(line, cells).isEmpty();
}

CutInLine commaCutIn(ColumnRules rules, KindFields kind, bool quoted)
{
    return [rules = std::move(rules), kind, quoted](QStringView line) {
        CsvFieldViews cells;
        QString reason;
        const QStringList unquoted = quoted ? QStringList() : line.toString().split(u',');
        if (quoted) {
            if (!cells.split(line, reason))
                return true; // a line whose cells cannot be told apart proves no padding
        } else {
            cells.setCells(unquoted);
        }
        return commaMayCut(line, cells, rules, kind);
    };
}

QString cutNumberNote(const CsvFieldViews &cells, const ColumnRules &rules, const KindFields &kind, bool zeros)
{
    if (const QStringList cuts = typedCutsAtCount(cells, rules, kind); !cuts.isEmpty())
        return cutNumbersReason(cuts);
    // A whole-number column never holds a decimal: a whole number then three digits there that
    // reads the line at its count was typed with a thousands comma (a cell count 2,500).
    if (const QStringList thousands = thousandsAtCount(cells, rules, kind); !thousands.isEmpty())
        return thousandsText(thousands);
    return zeros ? cutNumbersReason(zerosExplaining(cells, rules, kind)) : QString();
}

QString withCutNumberNote(const QString &reason, const CsvFieldViews &cells, const ColumnRules &rules,
                          const KindFields &kind)
{
    const QString cut = cutNumberNote(cells, rules, kind);
    return cut.isEmpty() ? reason : reason + QStringLiteral(": ") + cut;
}

bool readsPadded(const CsvFieldViews &cells, qsizetype counted, const ColumnRules &rules, const KindFields &kind,
                 QStringView line)
{
    if (kind.fields <= 0 || counted <= kind.fields || counted > cells.size())
        return false;
    for (qsizetype i = kind.fields; i < counted; ++i)
        if (!isBlank(cells.at(i)))
            return false;
    // A text typed with its comma moves every value after it a column on, which its columns may
    // all hold (a sex "F, left" leaving a breed "left"): the empty last field is then a column.
    // Only where the two read as one leave every value where its column's reading takes it: a
    // blank before a cell's value (" 84 ", trimmed as every cell is) makes no text of a date and
    // a line number.
    for (const TypedText &text : textsTypedWithComma(line, cells))
        if (joinedReadingTakes(cells, rules, text.at))
            return false;
    if (!textTypedBare(line, cells, rules).isEmpty())
        return false;
    // A value its column's reading takes is no sign of a cut on its own (a severity "x" is read
    // as not stated, a flag "TRUE" as no): only a value no reading takes is.
    const ReadingLeaves split = readingLeaves(cells, rules, -1, 0);
    if (split.refusedOwn || !typedCutsAtCount(cells, rules, kind).isEmpty())
        return false;
    // Such a value a number cut before it explains, a 0 before its digits too (a severity 0,5
    // leaving a flag 5), as the line held to its columns would be judged, is no padding either.
    if (split.never && !typedCutsAtCount(cells, rules, kind, false, true).isEmpty())
        return false;
    // A whole value then a 0 is the form of two values (a severity 1 then a flag 0), unless the
    // split leaves digits where their column seldom holds them (a cell count 258,0 leaving a sample
    // id 0, a flag 5 before a DAYS 5,0); the whole number itself is no sign where its own column
    // seldom holds it (a severity 04 before a flag 0).
    if (!split.seldom)
        return true;
    for (const ColumnRule &rule : rules) {
        if (!joinReadsAtCount(cells, rules, kind, rule, true))
            continue;
        for (const ColumnRule &other : rules)
            if (other.at() != rule.at() && other.at() < cells.size() && other.seldomHolds(cells.at(other.at())))
                return false;
    }
    return true;
}

namespace {

// "1,5 reads as a number cut at a decimal comma: read as its commas split it, SUB-CLINICAL would
// hold 5, which it never does".
QString splitRefusal(const CsvFieldViews &cells, qsizetype at, const ColumnRule &never)
{
    const QString value = cells.at(never.at()).trimmed().toString();
    const QString column = never.heading().isEmpty() ? QStringLiteral("column %1").arg(never.at() + 1) : never.heading();
    const QString why = never.holds(value) ? QStringLiteral(", a column such a line leaves empty")
                                           : QStringLiteral(", which it never does");
    return cutNumbersReason({typedCut(cells, at)}) + QStringLiteral(": read as its commas split it, ") + column +
           QStringLiteral(" would hold ") + value + why;
}

// The numbers a decimal comma may have cut in a line its reader took (twoWayNote), as typed; held:
// where the count cannot tell, by the split reading held to its columns (heldToColumns), with the
// reason the line is refused where it leaves a value its column never holds.
struct TwoWays {
    QStringList typed;
    QStringList thousands; // whole numbers that may hold a thousands comma, as typed
    QString text;          // a text typed with its comma, as typed
    QString refused;
    // Of numbers whose join is no value of its column (joinOfNoValue): named only where no other
    // number is.
    QStringList noValue;
    QString noValueRefused;
    // Of a whole number then zeros alone (1,000 DAYS), the form valid lines write too: named only
    // where nothing else explains the line.
    QString zerosRefused;
    QStringList zerosNoted;
    // Of a value of no number column then zeros alone (a date typed 20200115,000): named as a
    // value typed with its comma where nothing else names the line.
    QStringList zerosValue;
};

// For a line held to its columns: two values a comma and a blank part, not quoted ("Mild, hind"),
// or quoted apart by a save that quotes every cell after the comma was typed ("Mild"," hind";
// textTypedWithCommaAt), where the split reading leaves a value its column never holds from the first of them on and
// the two read as one value (each later value one column to the left) leave none: a text typed
// with its comma, which moved every cell after it. Its reason; empty where there is none.
QString typedTextRefusal(QStringView line, const CsvFieldViews &cells, const ColumnRules &rules, bool bare = false)
{
    const ReadingLeaves split = readingLeaves(cells, rules, -1, 0);
    if (line.isEmpty() || !split.never)
        return {};
    for (const TypedText &text : textsTypedWithComma(line, cells)) {
        if (text.at > split.never->at())
            break;
        if (!readingLeaves(cells, rules, text.at, 1).never)
            return textWithCommaReason(text.typed);
    }
    // A text typed with no blank after its comma, where no number typed with a thousands comma
    // explains the line.
    if (bare)
        if (const QString typed = textTypedBare(line, cells, rules); !typed.isEmpty())
            return textWithCommaReason(typed);
    return {};
}

// Whether the pair at `at` holds the line's last value, digits its column never holds where the
// column before holds the whole number (a flag 0 then a DAYS 5): joined, nothing else moves.
bool lastValueOfAnother(const CsvFieldViews &cells, const ColumnRule &rule)
{
    for (qsizetype i = rule.at() + 2; i < cells.size(); ++i)
        if (!isBlank(cells.at(i)))
            return false;
    return !rule.holds(cells.at(rule.at() + 1));
}

// A whole number then digits, where the count cannot tell, whose join is no value of its column
// (a fraction in a column of whole numbers or of flags: cells typed 32,5, a flag typed 0,5). The
// join reads no line, but the split reading is judged by it all the same: a comma typed there
// moved every later value a column on. Where the split leaves past the whole number a value its
// column never or seldom holds (a sample id 5 after 32 cells, a flag 5) and the join none, the
// line is named: refused, held to its columns, where the value is one its column never holds,
// else noted. Held to its columns, so is a pair whose digits are the line's last value and no
// value of the whole number's column (a flag 0 then a DAYS 5 that ends the line): joined,
// nothing else moves, so that only the count could tell, and it cannot. Read as it is told,
// only a column of whole numbers is judged so; held, any whose cell holds the whole number as
// the column usually does (a lesion code 1, not a lesion 5 no list has).
void joinOfNoValue(const CsvFieldViews &cells, const ColumnRules &rules, const ColumnRule &rule, bool held, TwoWays &found)
{
    if (!held && !(rule.range() && rule.wholeForm()))
        return;
    if (!rule.holds(cells.at(rule.at())) || rule.seldomHolds(cells.at(rule.at())))
        return;
    // Held, two values its column usually holds are the form of two such values (flags 0 then 1).
    // Unless the column they stand in seldom holds them (a calf's weight 5 after a line number 2).
    const QStringView digits = cells.at(rule.at() + 1);
    const ColumnRule *next = ruleAt(rules, rule.at() + 1);
    if (held && rule.holds(digits) && !rule.seldomHolds(digits) && !(rule.range() && next && next->seldomHolds(digits)))
        return;
    const ReadingLeaves split = readingLeaves(cells, rules, rule.at(), 0);
    if (const ReadingLeaves joined = readingLeaves(cells, rules, rule.at(), 1); joined.never || joined.seldom) {
        // Held, a join that leaves fewer odd values than the split (a flag 0,5 before a TRUE the
        // split moves a column on, where it leaves a severity word in a flag too) is noted.
        if (held && joined.odd < split.odd)
            found.noValue << typedCut(cells, rule.at());
        return;
    }
    // A value then digits in a column of no numbers (a quarter 0 then a quarter 2) may be two values
    // its reading takes (a flag reads any number but 0 as yes): the line is refused only where the
    // split leaves a value no reading takes or its last value in a column its kind leaves empty,
    // the comma typed there having moved it out of the line's own columns; else noted.
    const bool readAsSplit = !rule.range() && !rule.freeText() && !split.refused && lastValueInEmptyColumn(cells, rules) < 0;
    if (held && split.never && !readAsSplit) {
        if (found.noValueRefused.isEmpty())
            found.noValueRefused = splitRefusal(cells, rule.at(), *split.never);
    } else if (split.never || split.seldom || (held && lastValueOfAnother(cells, rule))) {
        found.noValue << typedCut(cells, rule.at());
    }
}

// A whole number then zeros alone, where the count cannot tell (DAYS typed 1,000, a score 3,00,
// a lesion code 1,000): valid lines write such pairs (a severity 1 then a flag 0), so the pair
// alone proves nothing; but where the split leaves past the whole number a value its column never
// holds (000 in a calf's tag on a mastitis line) and the joined reading (the number joined in a
// number column, else the whole number its column holds) leaves none, the comma typed there moved
// every later value, and the line is refused; where it leaves only a value its column seldom holds
// (a sub-clinical flag 000) and the joined reading none, it is noted.
void judgeZeros(const CsvFieldViews &cells, const ColumnRules &rules, const ColumnRule &rule, TwoWays &found)
{
    // The split first: nearly every such pair of a valid line leaves nothing odd, and is done.
    const ReadingLeaves split = readingLeaves(cells, rules, rule.at(), 0);
    if (!split.never && !split.seldom)
        return;
    // The whole number is one its column usually holds (a lesion code 1, not a value in a column
    // the line's kind leaves empty).
    if (rule.seldomHolds(cells.at(rule.at())) ||
        (rule.range() ? !joinHolds(cells, rules, rule, true, true) : !rule.holds(cells.at(rule.at()))))
        return;
    const ReadingLeaves joined = readingLeaves(cells, rules, rule.at(), 1);
    if (joined.never)
        return;
    if (split.never) {
        if (found.zerosRefused.isEmpty())
            found.zerosRefused = splitRefusal(cells, rule.at(), *split.never);
    } else if (split.seldom && !joined.seldom) {
        found.zerosNoted << typedCut(cells, rule.at());
    }
}

// A whole value then a cell of two or more zeros alone, where the count cannot tell (a milking
// 10,000, a lactation 1,000, a date 20200115,000): a writer writes a value of none as 0, never 00
// or 000, so the pair is a value typed with its comma, whatever the split reading leaves (000 in a
// free text column holds). Named where the whole value is one its column usually holds and the
// joined reading, each later value one column to the left, leaves none its column never holds.
void zerosAfterValue(const CsvFieldViews &cells, const ColumnRules &rules, const ColumnRule &rule, TwoWays &found)
{
    if (cells.at(rule.at() + 1).trimmed().size() < 2)
        return;
    const QStringView value = cells.at(rule.at());
    if (!rule.holds(value) || rule.seldomHolds(value) || readingLeaves(cells, rules, rule.at(), 1).never)
        return;
    const QString typed = typedCut(cells, rule.at());
    QStringList &named = rule.range() ? found.zerosNoted : found.zerosValue;
    if (!named.contains(typed))
        named << typed;
}

// The fields the line gives: a separator ending every line adds an empty one.
qsizetype givenFields(const CsvFieldViews &cells, const FileWidth &file)
{
    return cells.size() - (file.lineEnded() && isBlank(cells.at(cells.size() - 1)) ? 1 : 0);
}

TwoWays judgeTwoWays(const CsvFieldViews &cells, const ColumnRules &rules, const KindFields &kind, const FileWidth &file,
                     bool held, QStringView line = {})
{
    TwoWays found;
    if (givenFields(cells, file) - 1 < kind.fewest)
        return found;
    const bool countTells = readers::countTells(cells, kind, file, held ? LineCount::KindAlone : LineCount::AsFileEnds);
    const auto join = [&](const ColumnRule &rule) {
        const bool thousands = !countTells && thousandsHold(cells, rules, rule);
        if (thousands)
            found.thousands << typedCut(cells, rule.at());
        if (!cutPair(cells, rule.at()))
            return;
        if (writtenForm(cells, rule.at())) {
            if (held && !countTells)
                judgeZeros(cells, rules, rule, found);
            if (!countTells && !thousands)
                zerosAfterValue(cells, rules, rule, found);
            return;
        }
        if (!rule.range() || !joinFits(rule, joinedNumber(cells, rule.at()), held)) {
            if (!countTells && !thousands)
                joinOfNoValue(cells, rules, rule, held, found);
            return;
        }
        if (!held || countTells) {
            if (joinHolds(cells, rules, rule, true))
                found.typed << typedCut(cells, rule.at());
            return;
        }
        // Held to its columns, the line reads as split unless that reading leaves a value its
        // column never or seldom holds; then a 0 before the digits is a cut too (SEVERITY typed
        // 0,5), though no value of its column lies below one. The line is refused where the cut
        // explains such a value: joined, it leaves none (a value of another event's column that
        // stays one however the line is read is no sign of a cut, and is noted as before).
        if (!joinHolds(cells, rules, rule, true, true))
            return;
        const ReadingLeaves left = readingLeaves(cells, rules, rule.at(), 0);
        if (left.never && !readingLeaves(cells, rules, rule.at(), 1).never) {
            if (found.refused.isEmpty())
                found.refused = splitRefusal(cells, rule.at(), *left.never);
        } else if (left.never || left.seldom) {
            found.typed << typedCut(cells, rule.at());
        }
    };
    if (!countTells) {
        for (const ColumnRule &rule : rules)
            join(rule);
        if (held && found.refused.isEmpty())
            found.refused = typedTextRefusal(line, cells, rules, found.thousands.isEmpty());
        if (held && found.refused.isEmpty())
            found.text = textTakenByCatchAll(line, cells, rules);
        else if (!held)
            found.text = firstTextTypedWithComma(line, cells);
        if (found.refused.isEmpty())
            found.refused = found.noValueRefused;
        if (found.refused.isEmpty())
            found.refused = found.zerosRefused;
        if (found.typed.isEmpty())
            found.typed = found.noValue;
        if (found.typed.isEmpty())
            found.typed = found.zerosNoted;
    } else {
        // Only a number followed by digits its column seldom holds (asked of that column first, as
        // nearly every line holds there what the column usually holds).
        for (const ColumnRule &after : rules) {
            if (after.at() == 0 || after.at() >= cells.size() || !after.seldomHolds(cells.at(after.at())))
                continue;
            for (const ColumnRule &rule : rules)
                if (rule.at() == after.at() - 1)
                    join(rule);
        }
    }
    return found;
}

QString loadedSplitNote(const TwoWays &found)
{
    QStringList ways;
    if (!found.typed.isEmpty())
        ways << cutNumbersReason(found.typed);
    if (!found.text.isEmpty())
        ways << textWithCommaReason(found.text);
    if (found.typed.isEmpty() && !found.thousands.isEmpty())
        ways << thousandsText(found.thousands);
    if (ways.isEmpty() && !found.zerosValue.isEmpty())
        ways << found.zerosValue.join(QStringLiteral(" or ")) + QStringLiteral(" reads as one value typed with its comma");
    return ways.isEmpty() ? QString() : loadedAsSplit(ways.join(QStringLiteral("; ")));
}

} // namespace

bool countTells(const CsvFieldViews &cells, const KindFields &kind, const FileWidth &file, LineCount count)
{
    if (cells.size() == 0)
        return false;
    const bool emptyEnd = isBlank(cells.at(cells.size() - 1));
    // Held to its kind's count alone, the line's own last field is its last.
    const qsizetype given = count == LineCount::KindAlone ? cells.size() : givenFields(cells, file);
    const bool shows = count == LineCount::KindAlone ? cells.size() == kind.fields
                                                     : file.countShowsCuts(cells.size(), emptyEnd, kind.fields);
    const bool lastFilled = given > 0 && !isBlank(cells.at(given - 1));
    // The file's way is looked for last, as it takes a look through the file.
    if (kind.headed)
        return shows && lastFilled && !kind.openEnded && !file.leavesOffLastFields();
    // An empty last field shows the writer leaves nothing off.
    return shows && !(lastFilled && kind.openEnded);
}

QString textTypedWithCommaMoving(QStringView line, const CsvFieldViews &cells, const ColumnRules &rules)
{
    if (!cells.mayHoldBlankAfterComma() || !blankAfterCommaOrQuote(line))
        return {};
    return typedTextRefusal(line, cells, rules);
}

QString twoWayNote(const CsvFieldViews &cells, const ColumnRules &rules, const KindFields &kind, const FileWidth &file,
                   QStringView line)
{
    return loadedSplitNote(judgeTwoWays(cells, rules, kind, file, false, line));
}

HeldReading heldToColumns(const CsvFieldViews &cells, const ColumnRules &rules, const KindFields &kind,
                          const FileWidth &file, QStringView line)
{
    TwoWays found = judgeTwoWays(cells, rules, kind, file, true, line);
    if (!found.refused.isEmpty())
        return {std::move(found.refused), {}};
    return {{}, loadedSplitNote(found)};
}

} // namespace import::readers
