#include "import/readers/JvrExtractReader.h"

#include "import/readers/FieldRanges.h"
#include "import/readers/TextLines.h"
#include "dao/Shortcuts.h"
#include "vb/DateFunctions.h"
#include "vb/TextHash.h"
#include "veyanimals/CHerdDetails.h"
#include "veyanimals/HerdObjects.h"
#include "veyanimals/MovementDay.h"

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QStringView>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_set>
#include <utility>

namespace import::readers {

namespace {

using veyanimals::CLivestock;
using Fields = CsvFieldViews;

const QString kFormatTag = QStringLiteral("JVREXTRACT");
constexpr std::int32_t kMaxLineNumber = 999999;
constexpr qsizetype kMaxEarTag = 20;
constexpr qsizetype kProgressEvery = 1000;

// The record type of a first field, in capitals; 0 for a field of more than one character.
char16_t recordTag(QStringView field)
{
    return field.size() == 1 ? field.front().toUpper().unicode() : char16_t(0);
}

// Whether a line is blank: the reader skips such lines wherever they are, before the header too.
// A spreadsheet that saves the file again writes a blank line as a line of commas.
bool isBlankLine(QStringView line)
{
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c == u',' || c.isSpace(); });
}

// Fields a record must have, its tag included; 0 for a tag that is no record type.
int fieldsOf(char16_t tag)
{
    switch (tag) {
    case u'H':
    case u'T':
        return 11;
    case u'A':
        return 9;
    case u'S':
        return 5;
    case u'P':
    case u'I':
        return 4;
    case u'E':
        return 2;
    case u'C':
    case u'D':
    case u'O':
    case u'Z':
        return 3;
    default:
        return 0;
    }
}

// The fewest fields a record of the kind may give: a test day may leave off its sample id, which
// most herds do not use; every other kind gives all of its fields.
int fewestOf(char16_t tag)
{
    return tag == u'T' ? fieldsOf(tag) - 1 : fieldsOf(tag);
}

// A line's record kind for the padding rule, by its tag as its first field gives it (quoted or not).
std::optional<LineKind> lineKind(QStringView line)
{
    const qsizetype comma = line.indexOf(u',');
    QStringView first = trimmedCell(comma < 0 ? line : line.first(comma));
    if (first.size() == 3 && first.front() == u'"' && first.back() == u'"')
        first = first.sliced(1, 1);
    if (first.compare(kFormatTag, Qt::CaseInsensitive) == 0)
        return LineKind{2, false}; // the version line
    const char16_t tag = recordTag(first);
    if (const int fields = fieldsOf(tag); fields > 0)
        return LineKind{fields, false};
    return std::nullopt;
}

// The padding of the extract's lines.
FileWidth extractWidth(const DecodedLines &lines)
{
    return FileWidth(lines, lineKind);
}

// "a C record", "an A record": the article as the tag letter is said.
QString kindOf(char16_t tag)
{
    const bool vowelSound = QStringView(u"AEFHILMNORSX").contains(QChar(tag));
    return (vowelSound ? QStringLiteral("an ") : QStringLiteral("a ")) + QChar(tag) + QStringLiteral(" record");
}

// The ASCII digits of text as a number; nothing when its length is outside the widths or it holds
// anything else.
std::optional<int> digitRun(QStringView text, qsizetype minWidth, qsizetype maxWidth)
{
    if (text.size() < minWidth || text.size() > maxWidth)
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// A date field as read: the date, or why it is none.
struct DateField {
    std::optional<vb::Date> date;
    enum class Fault { None, Form, Calendar, Before1900 } fault = Fault::None;
    // No day-first date, but a date when read month first (4/13/2025): the file was saved by
    // something that writes dates month first, and none of its dates can be trusted.
    bool monthFirst = false;
};

// d/m/yyyy, the day and month of one or two digits.
DateField parseDate(QStringView view)
{
    DateField read;
    read.fault = DateField::Fault::Form;
    const qsizetype dayEnd = view.indexOf(u'/');
    const qsizetype monthEnd = dayEnd < 0 ? -1 : view.indexOf(u'/', dayEnd + 1);
    if (monthEnd < 0)
        return read;
    const auto day = digitRun(view.first(dayEnd), 1, 2);
    const auto month = digitRun(view.sliced(dayEnd + 1, monthEnd - dayEnd - 1), 1, 2);
    const auto year = digitRun(view.sliced(monthEnd + 1), 4, 4);
    if (!day || !month || !year)
        return read;
    const QDate date(*year, *month, *day);
    if (!date.isValid()) {
        read.fault = DateField::Fault::Calendar;
        read.monthFirst = *month > 12 && QDate(*year, *day, *month).isValid();
    } else if (date.year() < 1900) {
        read.fault = DateField::Fault::Before1900;
    } else {
        read.fault = DateField::Fault::None;
        read.date = vb::fromQDate(date);
    }
    return read;
}

// Why a date field holds no date; what names the field ("the date", "the birth date").
QString dateFault(const DateField &read, QStringView text, const QString &what)
{
    switch (read.fault) {
    case DateField::Fault::Calendar:
        return what + QLatin1Char(' ') + text.toString() + QStringLiteral(" is not a calendar date");
    case DateField::Fault::Before1900:
        return what + QStringLiteral(" is before 1900");
    default:
        return what + QStringLiteral(" is not a date written dd/mm/yyyy");
    }
}

std::optional<std::int32_t> parseWhole(QStringView text, std::int32_t low, std::int32_t high)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high || text.startsWith(QLatin1Char('+')))
        return std::nullopt;
    return value;
}

// A line number, as the Merge reads it too: a whole number, or one a spreadsheet's number format
// wrote ("2.0").
std::optional<std::int32_t> lineNumberOf(QStringView text)
{
    if (text.contains(u'.'))
        return parseWhole(wholeLineNumber(text.toString()), 1, kMaxLineNumber);
    return parseWhole(text, 1, kMaxLineNumber);
}

// Digits with an optional decimal part, as nearly every number of an extract is written: read
// without the locale's general parser, whose correctly rounded answer for them is the same.
// Nothing for any other form (signs, exponents, leading zeros, a bare point, long texts).
std::optional<double> plainDecimal(QStringView text)
{
    constexpr qsizetype kLongest = 15;
    const qsizetype size = text.size();
    if (size == 0 || size > kLongest)
        return std::nullopt;
    char digits[kLongest];
    qsizetype point = -1;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'.' && point < 0)
            point = i;
        else if (c < u'0' || c > u'9')
            return std::nullopt;
        digits[i] = static_cast<char>(c);
    }
    if (point == 0 || point == size - 1 || (digits[0] == '0' && size > 1 && point != 1))
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(digits, digits + size, value);
    if (error != std::errc() || end != digits + size)
        return std::nullopt;
    return value;
}

// An empty field is "not given" (the answer holds fallback); a field that is not a number in
// range answers nothing.
std::optional<double> parseNumber(QStringView text, double low, double high, double fallback)
{
    if (text.isEmpty())
        return fallback;
    bool ok = true;
    static const bool byHand = dao::shortcutOn("hand-read-numbers");
    const std::optional<double> plain = byHand ? plainDecimal(text) : std::nullopt;
    const double value = plain ? *plain : QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(value) || value < low || value > high)
        return std::nullopt;
    return value;
}

bool afterToday(const vb::Date &date, const std::optional<vb::Date> &today)
{
    return today && date.serial > today->serial;
}

std::optional<vb::Date> parseEventDate(const DateField &read, QStringView text, const CLivestock &animal,
                                       const std::optional<vb::Date> &today, QString &reason)
{
    const auto &date = read.date;
    if (!date)
        reason = dateFault(read, text, QStringLiteral("the date"));
    else if (date->serial < animal.DOB.serial)
        reason = QStringLiteral("the date is before the animal's birth date");
    else if (afterToday(*date, today))
        reason = QStringLiteral("the date is later than today");
    else
        return date;
    return std::nullopt;
}

QString shownDay(const vb::Date &date)
{
    return vb::toQDate(date).toString(QStringLiteral("dd/MM/yyyy"));
}

// Every field of a record goes to a text column of the dataset (or is a short number).
QString tooLongField(const CsvFieldViews &fields)
{
    for (qsizetype i = 1; i < fields.size(); ++i)
        if (fields.at(i).size() > kTextColumn)
            return QStringLiteral("field %1 is longer than %2 characters").arg(i + 1).arg(kTextColumn);
    return {};
}

// The ways an animal can come in: P purchased (the default, written empty) or B born here.
bool comeInHow(QStringView how)
{
    return how.isEmpty() || how.compare(QLatin1String("P"), Qt::CaseInsensitive) == 0 ||
           how.compare(QLatin1String("B"), Qt::CaseInsensitive) == 0;
}

// The herd's type letter of a movement record: I gives P (the default) or B, as its how says; O
// gives X; Z stays Z.
char16_t movementType(char16_t tag, QStringView how)
{
    if (tag == u'O')
        return u'X';
    if (tag == u'I')
        return how.isEmpty() ? u'P' : how.front().toUpper().unicode();
    return tag;
}

// The sexes an animal record may give (the dataset's cattle sex codes) and the results of a
// pregnancy diagnosis.
const QStringList kSexes{QStringLiteral("F"), QStringLiteral("H"), QStringLiteral("M"), QStringLiteral("B"),
                         QStringLiteral("S")};
const QStringList kPdResults{QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("T"), QStringLiteral("?")};

// What each column of a record kind may hold, as a number typed with a decimal comma is judged
// by it (docs/formats/jvr-extract.md): the kind's fields, its tag included (a test day's sample
// id may be left off, so a test day at its full count may be a shorter one a cut lengthened), and
// its columns' rules. Columns with no rule (names of sires, breeds, parents) hold any text.
struct RecordRules {
    KindFields fields;
    ColumnRules columns;
};

ColumnRule lineNumberColumn(int at)
{
    return ColumnRule::number(at, {1, kMaxLineNumber}, true, false);
}

ColumnRule dateColumn(int at)
{
    return ColumnRule::check(at, [](QStringView text) { return parseDate(text).date.has_value(); });
}

RecordRules recordRules(char16_t tag)
{
    const qsizetype fields = fieldsOf(tag);
    RecordRules rules{{fields, fewestOf(tag), fewestOf(tag) < fields}, {}};
    switch (tag) {
    case u'A':
        rules.columns = {ColumnRule::check(1, [](QStringView earTag) { return !earTag.isEmpty() && earTag.size() <= kMaxEarTag; }),
                         lineNumberColumn(2),
                         ColumnRule::text(3),
                         dateColumn(4),
                         ColumnRule::codes(5, kSexes, false)};
        break;
    case u'T':
        rules.columns = {lineNumberColumn(1),
                         dateColumn(2),
                         ColumnRule::number(3, kMilkKg),
                         ColumnRule::number(4, kMilkKg),
                         ColumnRule::number(5, kMilkKg),
                         ColumnRule::number(6, kFatPercent),
                         ColumnRule::number(7, kProteinPercent),
                         ColumnRule::number(8, kLactosePercent),
                         ColumnRule::number(9, kCellCount, true),
                         ColumnRule::text(10)};
        break;
    case u'P':
        rules.columns = {lineNumberColumn(1), dateColumn(2), ColumnRule::codes(3, kPdResults, false)};
        break;
    case u'I':
        rules.columns = {lineNumberColumn(1), dateColumn(2),
                         ColumnRule::check(3, [](QStringView how) { return comeInHow(how); })};
        break;
    case u'C':
    case u'D':
    case u'S':
    case u'O':
    case u'Z':
        rules.columns = {lineNumberColumn(1), dateColumn(2)};
        break;
    default: // the herd header and the end record, which refuse the file instead
        break;
    }
    return rules;
}

// The rules of a record kind's tag (one fieldsOf knows).
const RecordRules &rulesOf(char16_t tag)
{
    static const std::array<RecordRules, 26> byLetter = [] {
        std::array<RecordRules, 26> rules;
        for (char16_t letter = u'A'; letter <= u'Z'; ++letter)
            rules[letter - u'A'] = recordRules(letter);
        return rules;
    }();
    return byLetter.at(static_cast<std::size_t>(tag - u'A'));
}

// Whether a record of the kind may give so many fields (counted of them).
bool fieldsFit(char16_t tag, qsizetype counted)
{
    return counted >= fewestOf(tag) && counted <= fieldsOf(tag);
}

// Why a record has other than its kind's fields (counted of them): how many it has, and for one
// with more, each number a decimal comma may have cut, as typed, else the text typed with its
// comma (line: as typed), else a whole number then zeros that explains it.
QString fieldCountFault(char16_t tag, const CsvFieldViews &fields, qsizetype counted, QStringView line)
{
    const bool fewer = counted < fewestOf(tag);
    const QString given = fewer && fewestOf(tag) < fieldsOf(tag)
                              ? QStringLiteral("%1 or %2").arg(fewestOf(tag) - 1).arg(fieldsOf(tag) - 1)
                              : QString::number(fieldsOf(tag) - 1);
    const QString count =
        QStringLiteral("%1 has %2 fields after its tag; this one has %3").arg(kindOf(tag), given).arg(counted - 1);
    if (fewer)
        return count;
    const RecordRules &rules = rulesOf(tag);
    if (const QString cut = cutNumberNote(fields, rules.columns, rules.fields, false); !cut.isEmpty())
        return count + QStringLiteral(": ") + cut;
    if (const QString text = textTypedWithComma(line, fields); !text.isEmpty())
        return count + QStringLiteral(": ") + textWithCommaReason(text);
    return withCutNumberNote(count, fields, rules.columns, rules.fields);
}

// How many of a record's fields count (countedFields); a line longer than its kind only by empty
// fields, its columns holding what they may and no text typed with its comma in it, counts as its
// padded copy (readsPadded): an empty field past a record's last is no half of a value a comma
// cut. So do the herd header and the end record, which have no columns to hold the line to,
// where their last field is filled (the recording number, the count of records): a comma typed
// before it would have pushed that value past it. The end record's one value is a count, no text
// a comma was typed in: its blank after a comma is the save's (`E, 3130,`), which on a line of one
// value cannot show as a blank after every comma.
qsizetype recordFields(char16_t tag, const Fields &fields, QStringView line, const FileWidth &width)
{
    const qsizetype counted = countedFields(fields, fieldsOf(tag), width);
    const RecordRules &rules = rulesOf(tag);
    if (rules.columns.empty() && (counted <= fieldsOf(tag) || fields.at(fieldsOf(tag) - 1).trimmed().isEmpty()))
        return counted;
    const QStringView typed = tag == u'E' ? QStringView() : line;
    return readsPadded(fields, counted, rules.columns, rules.fields, typed) ? fieldsOf(tag) : counted;
}


// The line number an animal record gives, read from its first three fields alone: the rest of a
// rejected line may be too long, or too broken, to be split.
std::optional<std::int32_t> animalNumberOf(QStringView line)
{
    bool quoted = false;
    int commas = 0;
    qsizetype end = 0;
    for (; end < std::min(line.size(), kLongestLine) && commas < 3; ++end) {
        if (line.at(end) == u'"')
            quoted = !quoted;
        else if (line.at(end) == u',' && !quoted)
            ++commas;
    }
    CsvFieldViews fields;
    QString reason;
    if (commas < 3 || !fields.split(line.first(end - 1), reason) || recordTag(fields.at(0)) != u'A')
        return std::nullopt;
    return lineNumberOf(fields.at(2));
}

// How many records of each kind name an animal's line number.
struct RecordCounts {
    std::size_t usages = 0, calvings = 0, movements = 0, recordings = 0;
};
using CountsByLine = QHash<std::int32_t, RecordCounts>;

// A movement as the look ahead finds it: where it is, its type as the herd files it (B or P for a
// move-in, X for a move-out, Z for a death) and its day.
struct AheadMove {
    std::int32_t fileLine = 0;
    char16_t type = 0;
    vb::Date date;
};

// What the reading needs to know of the whole file before it takes the first record: records come
// in any order, so a test day may come before the move-out that ends its cow's stay.
struct LookAhead {
    CountsByLine counts;
    // By line number: the movements that could be taken, and the file lines of every animal
    // record giving the number.
    QHash<std::int32_t, std::vector<AheadMove>> moves;
    QHash<std::int32_t, std::vector<std::int32_t>> animalLines;
    // The ear tags the animal lines give, upper-cased: a dam's ear tag names one of them or an
    // animal outside the herd.
    QSet<QString> earTags;
};

// Counted ahead from each line's tag and line number as most lines write them (a one-letter tag,
// a comma, the digits), so that an animal's holders are made to size once: a line written
// otherwise is only left out of the counts. Animal and movement lines, a few per animal, are read
// whole, and so is a line that starts with a quote, which may be one.
class LookingAhead {
public:
    LookingAhead(LookAhead &ahead, const FileWidth &width) : m_ahead(ahead), m_width(width) {}

    void line(QStringView line, std::int32_t fileLine)
    {
        const qsizetype first = firstNonBlank(line);
        if (first < line.size() && QStringLiteral("AIOZaioz\"").contains(line.at(first))) {
            wholeLine(line, fileLine);
            return;
        }
        if (line.size() < 3 || line.at(1) != u',')
            return;
        std::int32_t number = 0;
        qsizetype i = 2;
        for (; i < line.size() && line.at(i) >= u'0' && line.at(i) <= u'9' && number <= kMaxLineNumber; ++i)
            number = number * 10 + (line.at(i).unicode() - u'0');
        if (i == 2 || number == 0)
            return;
        count(number, line.front().toUpper().unicode());
    }

    void finish() { flush(); }

private:
    static qsizetype firstNonBlank(QStringView line)
    {
        qsizetype i = 0;
        while (i < line.size() && line.at(i).isSpace())
            ++i;
        return i;
    }

    void wholeLine(QStringView line, std::int32_t fileLine)
    {
        QString reason;
        if (isOverlong(line) || !m_fields.split(line, reason))
            return;
        const char16_t tag = recordTag(m_fields.at(0));
        const int wanted = tag == u'A' ? 3 : fewestOf(tag);
        if (wanted == 0 || m_fields.size() < wanted)
            return;
        const auto number = lineNumberOf(m_fields.at(tag == u'A' ? 2 : 1));
        if (!number)
            return;
        if (tag == u'A') {
            m_ahead.animalLines[*number].push_back(fileLine);
            m_ahead.earTags.insert(m_fields.at(1).trimmed().toString().toUpper());
            return;
        }
        count(*number, tag);
        if (tag != u'I' && tag != u'O' && tag != u'Z')
            return;
        const DateField date = parseDate(m_fields.at(2));
        if (!fieldsFit(tag, recordFields(tag, m_fields, line, m_width)) || !date.date || !tooLongField(m_fields).isEmpty())
            return;
        if (tag == u'I' && !comeInHow(m_fields.at(3)))
            return;
        const QStringView how = tag == u'I' ? m_fields.at(3) : QStringView();
        m_ahead.moves[*number].push_back({fileLine, movementType(tag, how), *date.date});
    }

    void count(std::int32_t number, char16_t tag)
    {
        if (number != m_runNumber) {
            flush();
            m_runNumber = number;
        }
        switch (tag) {
        case u'T':
            ++m_run.recordings;
            break;
        case u'C':
            ++m_run.calvings;
            break;
        case u'D':
        case u'S':
        case u'P':
            ++m_run.usages;
            break;
        case u'I':
        case u'O':
        case u'Z':
            ++m_run.movements;
            break;
        default:
            break;
        }
    }

    void flush()
    {
        if (m_runNumber == 0)
            return;
        RecordCounts &total = m_ahead.counts[m_runNumber];
        total.usages += m_run.usages;
        total.calvings += m_run.calvings;
        total.movements += m_run.movements;
        total.recordings += m_run.recordings;
        m_run = {};
    }

    LookAhead &m_ahead;
    const FileWidth &m_width;
    CsvFieldViews m_fields;
    RecordCounts m_run; // the lines of one animal in a row, added up before one look-up
    std::int32_t m_runNumber = 0;
};

LookAhead lookAhead(const DecodedLines &lines, qsizetype endLine, const FileWidth &width)
{
    LookAhead ahead;
    LookingAhead looking(ahead, width);
    for (qsizetype at = 2; at < endLine; ++at)
        looking.line(lines.view(at), static_cast<std::int32_t>(at + 1));
    looking.finish();
    return ahead;
}

// An animal's movements taken as the Load's livestock stage takes them (veyanimals/MovementDay.h),
// which gives each movement line its verdict and, from the movements taken, the days she is away.
// The stage passes over a move-in while she is on the farm, and a move-out or a death while she
// is off it; the reader rejects each such line with its reason instead. She comes in with her
// first move-in; one with none is born in the herd on her birth date (the checks make her that
// movement), and so is one whose move-ins all come after her death. A move-out before her first
// move-in is one the stage would pass over. Records other than movements may be dated before her
// first move-in (her history from another herd), and are held only to her days away: after a
// move-out until the move-in that brings her back (that day she is home again), and after her
// death. The day she leaves is still a day on the farm.
class StaysAway {
public:
    void add(const AheadMove &move) { m_moves.push_back(move); }
    bool empty() const { return m_moves.empty(); }

    // Takes the movements added, in the stage's order.
    void settle(const vb::Date &birth)
    {
        dropRepeats();
        std::stable_sort(m_moves.begin(), m_moves.end(),
                         [](const AheadMove &a, const AheadMove &b) { return dayOf(a.date) < dayOf(b.date); });
        for (auto day = m_moves.begin(); day != m_moves.end();) {
            const auto end = std::find_if(day, m_moves.end(),
                                          [&](const AheadMove &move) { return dayOf(move.date) != dayOf(day->date); });
            // In key order first: entries B and P, then X and Z.
            std::sort(day, end, [](const AheadMove &a, const AheadMove &b) { return a.type < b.type; });
            veyanimals::OrderMovementDay(day, end, m_state.where == Where::On,
                                         [](const AheadMove &move) { return QChar(move.type); });
            for (; day != end; ++day)
                take(*day);
        }
        if (!m_enteredOnce)
            for (auto &[line, reason] : m_verdicts)
                if (std::find(m_refusedEntries.begin(), m_refusedEntries.end(), line) != m_refusedEntries.end())
                    reason += QStringLiteral("; with no other move-in she is loaded as born in the herd on ") +
                              shownDay(birth);
        // Held for each animal of the herd while it is read: only what the records need is kept.
        m_moves = {};
        m_refusedEntries = {};
        m_taken.shrink_to_fit();
        m_verdicts.shrink_to_fit();
    }

    // For a movement line the stage's walk took: empty when it is taken, else why not. Nothing for
    // a line it did not see.
    std::optional<QString> verdict(std::int32_t fileLine) const
    {
        for (const auto &[line, reason] : m_verdicts)
            if (line == fileLine)
                return reason;
        return std::nullopt;
    }

    // Why an animal cannot have a record on date; empty when it can.
    QString offFarm(const vb::Date &date) const
    {
        const double day = dayOf(date);
        const State *before = nullptr;
        bool comesBack = false;
        for (const Step &step : m_taken) {
            if (step.day < day)
                before = &step.after;
            else if (step.day == day && veyanimals::IsEntryType(QChar(step.type)))
                comesBack = true;
        }
        if (!before)
            return {};
        if (before->where == Where::Dead)
            return QStringLiteral("the date is after the animal died on ") + shownDay(before->since);
        if (before->where == Where::Off && !comesBack)
            return QStringLiteral("the date is after the animal left the herd on ") + shownDay(before->since);
        return {};
    }

private:
    // Not yet come in: on the farm for her records, and, with no move-in to come, born in the herd.
    enum class Where { NotYetIn, On, Off, Dead };
    struct State {
        Where where = Where::NotYetIn;
        vb::Date since; // the move-in, move-out or death that put her there
    };
    struct Step {
        double day = 0;
        char16_t type = 0;
        State after;
    };

    static double dayOf(const vb::Date &date) { return std::floor(date.serial); }

    // A second movement of one type on one day is no movement (the reading refuses it as given
    // already), whatever the walk makes of the first.
    void dropRepeats()
    {
        QSet<std::pair<double, char16_t>> seen;
        std::vector<AheadMove> kept;
        kept.reserve(m_moves.size());
        for (const AheadMove &move : m_moves) {
            if (seen.contains({dayOf(move.date), move.type})) {
                m_verdicts.emplace_back(move.fileLine, QStringLiteral("this movement on this day is already given"));
            } else {
                seen.insert({dayOf(move.date), move.type});
                kept.push_back(move);
            }
        }
        m_moves = std::move(kept);
    }

    void take(const AheadMove &move)
    {
        const bool entering = veyanimals::IsEntryType(QChar(move.type));
        const QString reason = entering ? entry(move) : exit(move);
        m_verdicts.emplace_back(move.fileLine, reason);
        if (reason.isEmpty())
            m_taken.push_back({dayOf(move.date), move.type, m_state});
        else if (entering)
            m_refusedEntries.push_back(move.fileLine);
    }

    QString entry(const AheadMove &move)
    {
        switch (m_state.where) {
        case Where::Dead:
            return QStringLiteral("the date is after the animal died on ") + shownDay(m_state.since);
        case Where::On:
            return QStringLiteral("the animal is already on the farm: she came in on %1 and has not left")
                .arg(shownDay(m_state.since));
        default:
            m_state = {Where::On, move.date};
            m_enteredOnce = true;
            return {};
        }
    }

    QString exit(const AheadMove &move)
    {
        switch (m_state.where) {
        case Where::Dead:
            return QStringLiteral("the date is after the animal died on ") + shownDay(m_state.since);
        case Where::Off:
            return QStringLiteral("the date is after the animal left the herd on ") + shownDay(m_state.since);
        case Where::NotYetIn:
            if (move.type == u'X')
                if (const AheadMove *in = laterEntry(move); in)
                    return QStringLiteral("the animal has not come in yet: the extract moves her in on ") +
                           shownDay(in->date);
            break;
        case Where::On:
            break;
        }
        m_state = {move.type == u'Z' ? Where::Dead : Where::Off, move.date};
        return {};
    }

    // Her first move-in after the day of move, if any.
    const AheadMove *laterEntry(const AheadMove &move) const
    {
        for (const AheadMove &other : m_moves)
            if (dayOf(other.date) > dayOf(move.date) && veyanimals::IsEntryType(QChar(other.type)))
                return &other;
        return nullptr;
    }

    std::vector<AheadMove> m_moves;
    State m_state;
    bool m_enteredOnce = false;
    std::vector<Step> m_taken; // in the walk's order
    std::vector<std::int32_t> m_refusedEntries;                // their file lines
    std::vector<std::pair<std::int32_t, QString>> m_verdicts; // file line, reason (empty: taken)
};

class ExtractReading {
public:
    ExtractReading(const JvrExtractReader::Target &target, LookAhead ahead, const FileWidth &width)
        : m_target(target), m_ahead(std::move(ahead)), m_width(width)
    {
        m_calvingItem = fixedItem(QStringLiteral("B"));
        m_dryOffItem = fixedItem(QStringLiteral("D"));
        m_pdItem = fixedItem(QStringLiteral("P"));
    }

    // Empty when the record was taken, else why not. fileLine: where it is, from 1.
    QString take(const Fields &fields, QStringView line, std::int32_t fileLine)
    {
        m_line = line;
        const char16_t tag = recordTag(fields.at(0));
        const int needed = fieldsOf(tag);
        if (needed == 0)
            return QStringLiteral("unknown record type \"") + fields.at(0).toString() + QLatin1Char('"');
        if (const qsizetype counted = recordFields(tag, fields, line, m_width); !fieldsFit(tag, counted))
            return fieldCountFault(tag, fields, counted, line);
        // Where the count cannot tell (a padded or short line), a text typed with its comma that
        // leaves a value where its column never holds one is named as typed, not by that value.
        if (const QString text = textTypedWithCommaMoving(line, fields, rulesOf(tag).columns); !text.isEmpty())
            return text;
        if (tag == u'H')
            return QStringLiteral("the herd header is given twice");
        if (const QString tooLong = tooLongField(fields); !tooLong.isEmpty())
            return tooLong;
        if (tag == u'E')
            return QStringLiteral("an end record before the last line");
        if (tag == u'A')
            return animal(fields, fileLine);
        QString reason;
        std::int32_t number = 0;
        CLivestock *cow = animalOf(fields.at(1), number, reason);
        if (!cow) {
            if (tag == u'C' && m_repeatedAt.contains(number) && !m_lostCalvings.contains(number))
                m_lostCalvings.insert(number, fileLine);
            return reason;
        }
        const DateField read = dated(fields.at(2), fileLine);
        const auto date = parseEventDate(read, fields.at(2), *cow, m_target.today, reason);
        if (!date)
            return reason;
        if (const auto away = m_away.constFind(number); away != m_away.constEnd()) {
            const bool moves = tag == u'I' || tag == u'O' || tag == u'Z';
            const std::optional<QString> verdict = moves ? away->verdict(fileLine) : std::nullopt;
            if (QString off = verdict ? *verdict : away->offFarm(*date); !off.isEmpty())
                return off;
        }
        return event(tag, fields, *cow, *date, fileLine);
    }

    // A line taken that reads a second way, a number cut at a decimal comma (twoWayNote) or an
    // animal's breed typed with its comma (movedDamNote): loaded as its commas split it, and
    // noted. Decided from the line alone and the file's ear tags, as it is read: only the lines
    // noted are kept.
    void noteIfTwoWay(const Fields &fields, std::int32_t fileLine)
    {
        const char16_t tag = recordTag(fields.at(0));
        const RecordRules &rules = rulesOf(tag);
        QString note = twoWayNote(fields, rules.columns, rules.fields, m_width, m_line);
        if (note.isEmpty() && tag == u'A')
            note = movedDamNote(fields);
        if (!note.isEmpty())
            m_notes.push_back({fileLine, rejectText(m_line), note});
    }

    // The lines noted (noteIfTwoWay), in file order.
    ReaderRejects takeNotes() { return std::move(m_notes); }

    // A rejected animal line takes the records naming its line number with it: a number held
    // already is then given twice. Its number is read from the line itself, so that a line refused
    // before it is split, or for its fields, counts too.
    void rejected(QStringView line, std::int32_t fileLine)
    {
        const auto number = animalNumberOf(line);
        if (!number)
            return;
        if (m_byLine.contains(*number)) {
            if (!m_repeatedAt.contains(*number))
                m_repeatedAt.insert(*number, fileLine);
        } else if (!m_rejectedAt.contains(*number)) {
            m_rejectedAt.insert(*number, fileLine);
            if (isOverlong(line))
                m_overlongAnimals.insert(fileLine);
        }
    }

    // A line number given again takes the calvings after it with it. A first holder left so with
    // none is one the Load leaves out, as it loads calved cows only: she leaves the herd read here,
    // and her animal line the rejects, so that the user is told why.
    void leaveOutUncalvedHolders(ReaderRejects &rejects)
    {
        const std::size_t before = rejects.size();
        for (auto lost = m_lostCalvings.cbegin(); lost != m_lostCalvings.cend(); ++lost) {
            const std::int32_t number = lost.key();
            CLivestock *cow = m_byLine.value(number);
            if (!cow || cow->Calvings.Usages.count() > 0)
                continue;
            rejects.push_back({m_fileLines.value(number), m_holderTexts.value(number),
                               QStringLiteral("line number %1 is given again at line %2, so her calving at line %3 is "
                                              "rejected and she has none: a cow without a calving is not loaded")
                                   .arg(number)
                                   .arg(m_repeatedAt.value(number))
                                   .arg(lost.value())});
            if (const QString key = m_functions.CreateExistingAnimalKey(cow->EarTag()); m_target.animals.Exists(key))
                m_target.animals.Remove(key);
            m_byLine.remove(number);
        }
        if (rejects.size() != before)
            std::stable_sort(rejects.begin(), rejects.end(),
                             [](const ReaderReject &a, const ReaderReject &b) { return a.lineNumber < b.lineNumber; });
    }

    qsizetype animalsRead() const { return m_byLine.size(); }

    // The first line whose date is one only when read month first (0: none), and that date.
    std::int32_t monthFirstLine() const { return m_monthFirstLine; }
    const QString &monthFirstDate() const { return m_monthFirstDate; }

    static void header(const QStringList &fields, veyanimals::CHerdDetails &herd)
    {
        herd.HerdNumber = fields.at(1);
        herd.HerdName1 = fields.at(2);
        herd.HerdName2 = fields.at(3);
        herd.ContactName = fields.at(4);
        herd.HerdAddress1 = fields.at(5);
        herd.HerdAddress2 = fields.at(6);
        herd.HerdAddress3 = fields.at(7);
        herd.HerdPrefix = fields.at(8);
        herd.RecordingOrganisation = fields.at(9);
        herd.RecordingNumber = fields.at(10);
    }

private:
    // An animal's columns read by position: the breed, the dam's ear tag, the sire.
    static constexpr qsizetype kBreedAt = 6, kDamAt = 7, kSireAt = 8;

    // A dam the dam's column takes only because it takes any text: it names no animal of the
    // file and holds no number, as every ear tag does.
    bool damOfNoAnimal(QStringView dam) const
    {
        return !dam.isEmpty() && std::none_of(dam.begin(), dam.end(), [](QChar c) { return c.isDigit(); }) &&
               !m_ahead.earTags.contains(dam.toString().toUpper());
    }

    // An animal line whose count cannot tell (an empty field past its sire, a hand edit's or a
    // save's) may hold its breed typed with its comma, a blank after it or not: "HO,FR" is read as
    // breed HO and dam FR, the dam's ear tag left a column on as the sire. The dam's column takes
    // any text, so the line reads; where its dam is one of no animal (damOfNoAnimal), a value moved
    // there by a comma typed before it (in the breed, or the sex before it), the line is named:
    // "HO,FR reads as one value typed with its comma: ...". Empty where there is none.
    QString movedDamNote(const Fields &fields) const
    {
        if (fields.size() <= kSireAt + 1 ||
            m_width.countShowsCuts(fields.size(), isBlank(fields.at(fields.size() - 1)), fieldsOf(u'A')))
            return {};
        const QStringView breed = fields.at(kBreedAt).trimmed(), dam = fields.at(kDamAt).trimmed();
        if (breed.isEmpty() || !damOfNoAnimal(dam))
            return {};
        QString typed = textTypedWithCommaAt(m_line, fields, kBreedAt);
        if (typed.isEmpty())
            typed = breed.toString() + u',' + dam.toString();
        return loadedAsSplit(QStringLiteral("%1 reads as one value typed with its comma: read as its commas split it, "
                                            "the dam's ear tag would be %2, which names no animal of the file and "
                                            "holds no number")
                                 .arg(typed, dam));
    }

    std::int32_t fixedItem(const QString &letter) const
    {
        const auto *item = m_target.items ? m_target.items->Find(letter) : nullptr;
        return item ? item->DSIDNo : 0;
    }

    static bool isSireItem(const veyanimals::CDeadstock &item)
    {
        return item.DSIDType.compare(QLatin1String("ZI"), Qt::CaseInsensitive) == 0;
    }

    std::int32_t sireItem(const QString &name) const
    {
        const auto *items = m_target.items;
        const QString key = name.trimmed().toUpper();
        const veyanimals::CDeadstock *item = items && !key.isEmpty() ? items->Find(key) : nullptr;
        return item && isSireItem(*item) ? item->DSIDNo : 0;
    }

    // The key of a sire the dataset does not know by name: its code (else its name). The commit
    // writes the item, and the bull it needs, from what is filed here; a sire met again takes the
    // same item. Empty when the key belongs to a stock item of another kind.
    QString newSireKey(const QString &code, const QString &name)
    {
        const QString key = (code.isEmpty() ? name : code).trimmed().toUpper();
        auto *items = m_target.items;
        if (!items)
            return key;
        const veyanimals::CDeadstock *held = items->Find(key);
        if (!held) {
            veyanimals::CDeadstock &item = items->Create(key, 0, QStringLiteral("ZI"), name.isEmpty() ? code : name);
            item.SireAINumber = code;
            return key;
        }
        return isSireItem(*held) ? key : QString();
    }

    DateField dated(QStringView text, std::int32_t fileLine)
    {
        DateField read = parseDate(text);
        if (read.monthFirst && m_monthFirstLine == 0) {
            m_monthFirstLine = fileLine;
            m_monthFirstDate = text.toString();
        }
        return read;
    }

    CLivestock *animalOf(QStringView lineNumber, std::int32_t &number, QString &reason) const
    {
        const auto given = lineNumberOf(lineNumber);
        if (!given) {
            reason = QStringLiteral("the line number is not a whole number from 1 to 999999");
            return nullptr;
        }
        number = *given;
        if (const std::int32_t again = m_repeatedAt.value(number); again != 0) {
            reason = QStringLiteral("line number %1 is given to two animals, at lines %2 and %3")
                         .arg(number)
                         .arg(m_fileLines.value(number))
                         .arg(again);
            return nullptr;
        }
        CLivestock *cow = m_byLine.value(number);
        if (cow)
            return cow;
        if (const std::int32_t rejected = m_rejectedAt.value(number); rejected != 0)
            reason = QStringLiteral("its animal (line %1) was rejected").arg(rejected) +
                     (m_overlongAnimals.contains(rejected) ? QStringLiteral(": ") + overlongReason() : QString());
        else
            reason = QStringLiteral("no animal with line number %1 comes before this line").arg(number);
        return nullptr;
    }

    // An animal record; one that is rejected takes the records naming its line number with it
    // (rejected).
    QString animal(const Fields &f, std::int32_t fileLine)
    {
        const auto number = lineNumberOf(f.at(2));
        if (!number)
            return QStringLiteral("the line number is not a whole number from 1 to 999999");
        if (m_byLine.contains(*number))
            return QStringLiteral("line number %1 is already given to the animal at line %2")
                .arg(*number)
                .arg(m_fileLines.value(*number));
        const QString reason = newAnimal(f, *number, fileLine);
        const auto holders = m_ahead.animalLines.constFind(*number);
        if (reason.isEmpty() && holders != m_ahead.animalLines.constEnd() && holders->size() > 1)
            m_holderTexts.insert(*number, rejectText(m_line));
        return reason;
    }

    QString newAnimal(const Fields &f, std::int32_t number, std::int32_t fileLine)
    {
        const QString earTag = f.at(1).toString();
        if (earTag.isEmpty())
            return QStringLiteral("the ear tag is missing");
        if (earTag.size() > kMaxEarTag)
            return QStringLiteral("the ear tag is longer than 20 characters");
        const QString key = m_functions.CreateExistingAnimalKey(earTag);
        if (m_target.animals.Exists(key))
            return repeatedEarTag(earTag, m_target.animals.Item(key));
        const DateField born = dated(f.at(4), fileLine);
        const auto &dob = born.date;
        if (!dob)
            return dateFault(born, f.at(4), QStringLiteral("the birth date"));
        if (afterToday(*dob, m_target.today))
            return QStringLiteral("the birth date is later than today");
        const QString sex = f.at(5).toString().toUpper();
        if (!kSexes.contains(sex))
            return QStringLiteral("the sex is not one of F, H, M, B, S");
        CLivestock &cow = m_target.animals.Create(earTag, {}, key, std::nullopt, QString::number(number));
        cow.MROID = number;
        cow.FileLine = fileLine;
        const RecordCounts counts = m_ahead.counts.value(number);
        cow.Usages.Usages.reserve(counts.usages);
        cow.Calvings.Usages.reserve(counts.calvings);
        cow.Movements.Movements.reserve(counts.movements);
        cow.MilkRecordings.Recordings.reserve(counts.recordings);
        cow.PedName = f.at(3).toString();
        cow.DOB = *dob;
        cow.Sex = sex;
        cow.Breed = f.at(6).toString().toUpper();
        if (!f.at(7).isEmpty())
            cow.GeneticDam().setEarTag(f.at(7).toString());
        if (!f.at(8).isEmpty())
            cow.Sire().setEarTag(f.at(8).toString());
        m_byLine.insert(number, &cow);
        m_fileLines.insert(number, fileLine);
        staysAway(number, fileLine, cow.DOB);
        return {};
    }

    // The animal's movements from the look ahead: those after its record and before the next
    // animal record giving its line number, on days it could have moved.
    void staysAway(std::int32_t number, std::int32_t fileLine, const vb::Date &dob)
    {
        const auto moves = m_ahead.moves.constFind(number);
        if (moves == m_ahead.moves.constEnd())
            return;
        const std::vector<std::int32_t> &animals = m_ahead.animalLines.value(number);
        const auto next = std::upper_bound(animals.begin(), animals.end(), fileLine);
        const std::int32_t before = next == animals.end() ? std::numeric_limits<std::int32_t>::max() : *next;
        StaysAway away;
        for (const AheadMove &move : *moves)
            if (move.fileLine > fileLine && move.fileLine < before && move.date.serial >= dob.serial &&
                !afterToday(move.date, m_target.today))
                away.add(move);
        if (away.empty())
            return;
        away.settle(dob);
        m_away.insert(number, std::move(away));
    }

    // Names the line that gave the ear tag first, so the two animals can be told apart.
    QString repeatedEarTag(const QString &earTag, const CLivestock &holder) const
    {
        const std::int32_t line = m_fileLines.value(holder.MROID);
        if (line == 0)
            return QStringLiteral("ear tag %1 is already given").arg(earTag);
        return QStringLiteral("ear tag %1 is already given to the animal at line %2").arg(earTag).arg(line);
    }

    // An event of one of the dataset's built-in items, filed as the dataset files them.
    static void builtIn(veyanimals::CUsage &u, const QString &code)
    {
        u.DSIdentifier = code;
        u.UseDSIDType = QStringLiteral("ZZ");
    }

    // An event as an events file gives one without quantity or days: no quantity, one day (a
    // pregnancy diagnosis none). It keeps its line, for what the checks note of it.
    template <class Fill>
    static QString usage(veyanimals::CUsages &holder, const vb::Date &date, std::int32_t item, const QString &what,
                         std::int32_t fileLine, const Fill &fill)
    {
        veyanimals::CUsage *event = holder.CreateNew(date, item);
        if (!event)
            return what + QStringLiteral(" on this day is already given");
        event->UseDays = 1;
        event->FileLine = fileLine;
        fill(*event);
        return {};
    }

    QString event(char16_t tag, const Fields &f, CLivestock &cow, const vb::Date &date, std::int32_t fileLine)
    {
        if (tag == u'C') {
            if (QString impossible = impossibleCalving(cow.DOB, date, calvedOn(cow)); !impossible.isEmpty())
                return impossible;
            const QString reason = usage(cow.Calvings, date, m_calvingItem, QStringLiteral("a calving"), fileLine,
                                         [](veyanimals::CUsage &u) { builtIn(u, QStringLiteral("B")); });
            if (reason.isEmpty())
                ++cow.LactNo;
            return reason;
        }
        if (tag == u'D')
            return usage(cow.Usages, date, m_dryOffItem, QStringLiteral("a drying off"), fileLine,
                         [](veyanimals::CUsage &u) { builtIn(u, QStringLiteral("D")); });
        if (tag == u'S') {
            const QString code = shared(f.at(3)), name = shared(f.at(4));
            if (code.isEmpty() && name.isEmpty())
                return QStringLiteral("the service names no sire");
            std::int32_t item = sireItem(name);
            const QString key = item != 0 ? code : newSireKey(code, name);
            if (key.isEmpty())
                return QStringLiteral("the sire's code names a stock item that is no service sire");
            if (item == 0 && m_target.items)
                item = m_target.items->Item(key).DSIDNo;
            return usage(cow.Usages, date, item, QStringLiteral("a service of this sire"), fileLine, [&](veyanimals::CUsage &u) {
                             u.DSIdentifier = shared(key);
                             u.UseDSIDType = QStringLiteral("ZI");
                             u.ImplantSireName = name;
                         });
        }
        if (tag == u'P') {
            const QString result = f.at(3).toString().toUpper();
            if (!kPdResults.contains(result))
                return QStringLiteral("the result is not one of +, -, T, ?");
            return usage(cow.Usages, date, m_pdItem, QStringLiteral("a pregnancy diagnosis"), fileLine,
                         [&](veyanimals::CUsage &u) {
                             builtIn(u, QStringLiteral("P"));
                             u.UseSubType = result;
                             u.UseDays = 0;
                         });
        }
        if (tag == u'T')
            return recording(f, cow, date);
        return movement(tag, f, cow, date);
    }

    static std::vector<vb::Date> calvedOn(const CLivestock &cow)
    {
        std::vector<vb::Date> days;
        days.reserve(static_cast<std::size_t>(cow.Calvings.Usages.count()));
        for (const veyanimals::CUsage &calving : cow.Calvings.Usages)
            days.push_back(calving.UseDate);
        return days;
    }

    // A value refused names the number a decimal comma cut as typed where the field before it
    // holds a whole number and it a fraction's digits ("4,44": fat 4 and protein 44).
    static QString recording(const Fields &f, CLivestock &cow, const vb::Date &date)
    {
        std::optional<double> milk[3];
        for (int i = 0; i < 3; ++i) {
            milk[i] = parseNumber(f.at(3 + i), kMilkKg.low, kMilkKg.high, -1);
            if (!milk[i])
                return withCutBefore(QStringLiteral("milking %1 is not a number of kg %2").arg(i + 1).arg(kMilkKg.text()),
                                     f, rulesOf(u'T').columns, 3 + i);
        }
        if (*milk[0] < 0 && *milk[1] < 0 && *milk[2] < 0)
            return QStringLiteral("no milking is weighed");
        std::optional<double> shares[3];
        const std::array<QString, 3> names{QStringLiteral("fat"), QStringLiteral("protein"), QStringLiteral("lactose")};
        const std::array<NumberRange, 3> ranges{kFatPercent, kProteinPercent, kLactosePercent};
        for (int i = 0; i < 3; ++i) {
            const NumberRange &range = ranges.at(i);
            shares[i] = parseNumber(f.at(6 + i), range.low, range.high, 0);
            if (!shares[i] && range.orNone && parseNumber(f.at(6 + i), 0, 0, 0))
                shares[i] = 0;
            if (!shares[i])
                return withCutBefore(QStringLiteral("the %1 is not a percentage %2").arg(names.at(i), range.text()), f,
                                     rulesOf(u'T').columns, 6 + i);
        }
        const auto &[fat, protein, lactose] = shares;
        const auto cells = f.at(9).isEmpty() ? std::optional<std::int32_t>(0) : parseWhole(f.at(9), 0, 99999);
        if (!cells)
            return withCutBefore(QStringLiteral("the cell count is not a whole number %1").arg(kCellCount.text()), f,
                                 rulesOf(u'T').columns, 9);
        veyanimals::CRecording *filed = cow.MilkRecordings.CreateNew(date);
        if (!filed)
            return QStringLiteral("a recording on this day is already given");
        veyanimals::CRecording &r = *filed;
        r.Qty1 = *milk[0];
        r.Qty2 = *milk[1];
        r.Qty3 = *milk[2];
        r.Fat = *fat;
        r.Protein = *protein;
        r.Lactose = *lactose;
        r.CellCount = *cells;
        r.SampleID = f.size() > 10 ? f.at(10).toString() : QString();
        return {};
    }

    static QString movement(char16_t tag, const Fields &f, CLivestock &cow, const vb::Date &date)
    {
        const QStringView how = tag == u'I' ? f.at(3) : QStringView();
        if (!comeInHow(how))
            return QStringLiteral("how it came in is not P or B");
        if (!cow.Movements.CreateNew(date, QString(QChar(movementType(tag, how)))))
            return QStringLiteral("this movement on this day is already given");
        return {};
    }

    // One copy of each text that repeats from record to record (sire codes, names and item keys):
    // a herd's services name a few dozen sires thousands of times.
    // A text is looked up as it lies in the line, and copied only the first time.
    const QString &shared(QStringView text)
    {
        auto held = m_texts.find(text);
        if (held == m_texts.end())
            held = m_texts.insert(text.toString()).first;
        return *held;
    }

    const JvrExtractReader::Target &m_target;
    veyanimals::cImport_Functions m_functions;
    struct PoolHash {
        using is_transparent = void;
        std::size_t operator()(QStringView text) const noexcept { return vb::textHash(text); }
    };
    struct PoolEqual {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const noexcept { return a == b; }
    };
    std::unordered_set<QString, PoolHash, PoolEqual> m_texts;
    QHash<std::int32_t, CLivestock *> m_byLine;
    QHash<std::int32_t, std::int32_t> m_fileLines; // an animal's line number -> its line in the file
    QHash<std::int32_t, std::int32_t> m_repeatedAt; // a line number -> the file line giving it again
    QHash<std::int32_t, std::int32_t> m_rejectedAt; // a line number -> the file line of its rejected animal
    QSet<std::int32_t> m_overlongAnimals;            // file lines of animals rejected as too long
    QHash<std::int32_t, std::int32_t> m_lostCalvings; // a line number given twice -> its first calving after
    QHash<std::int32_t, QString> m_holderTexts;       // a line number given twice -> its first holder's line
    QStringView m_line;                               // the line being taken
    ReaderRejects m_notes;                            // the lines taken that read two ways
    QHash<std::int32_t, StaysAway> m_away;           // by line number, animals that ever leave
    const LookAhead m_ahead;
    const FileWidth &m_width;
    std::int32_t m_monthFirstLine = 0;
    QString m_monthFirstDate;
    std::int32_t m_calvingItem = 0, m_dryOffItem = 0, m_pdItem = 0;
};

// Whether the line's fields start with the format's tag; fields then holds them.
bool startsWithFormatTag(QStringView line, CsvFieldViews &fields)
{
    QString reason;
    return !isOverlong(line) && fields.split(line, reason) && fields.size() >= 2 &&
           fields.at(0).compare(kFormatTag, Qt::CaseInsensitive) == 0;
}

bool isVersionLine(QStringView line)
{
    CsvFieldViews fields;
    return startsWithFormatTag(line, fields) && fields.at(1) == QString::number(JvrExtractReader::kVersion);
}

std::optional<QStringList> headerFields(QStringView line, const FileWidth &width)
{
    if (isOverlong(line))
        return std::nullopt;
    CsvFieldViews fields;
    QString reason;
    if (!fields.split(line, reason) || recordFields(u'H', fields, line, width) != fieldsOf(u'H') ||
        fields.at(0).compare(QLatin1String("H"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return fields.toList().first(fieldsOf(u'H'));
}

// Where the version line and the herd header are among count lines (lineAt(i) gives one): the
// first two that are not blank (-1 for one that is missing).
template <typename LineAt>
std::pair<qsizetype, qsizetype> headerLines(qsizetype count, const LineAt &lineAt)
{
    std::array<qsizetype, 2> at{-1, -1};
    qsizetype i = 0;
    for (qsizetype &line : at) {
        while (i < count && isBlankLine(lineAt(i)))
            ++i;
        if (i == count)
            break;
        line = i++;
    }
    return {at[0], at[1]};
}

// A line as a message shows it: between quotes, cut short when long.
QString shownLine(QStringView line)
{
    constexpr qsizetype kShown = 40;
    const QStringView text = line.trimmed();
    return QLatin1Char('"') + escapeControls(text.first(std::min(text.size(), kShown))) +
           (text.size() > kShown ? QStringLiteral("...\"") : QStringLiteral("\""));
}

// The records between the herd header and the end record, which must be the last line that is
// not empty and count them: a file cut short, or added to, is told by it.
struct RecordsExtent {
    qsizetype endLine = 0; // index of the end record
    qsizetype records = 0; // lines that are not empty between the header and the end record
    QString refusal;
};

// The first herd header among the records (-1: none): a second extract pasted after the first.
qsizetype secondHerdLine(const DecodedLines &lines, qsizetype firstRecord, qsizetype endLine)
{
    CsvFieldViews fields;
    QString reason;
    for (qsizetype i = firstRecord; i < endLine; ++i) {
        const QStringView line = lines.view(i).trimmed();
        if (!line.isEmpty() && QStringView(u"Hh\"").contains(line.front()) && fields.split(line, reason) &&
            recordTag(fields.at(0)) == u'H')
            return i;
    }
    return -1;
}

// Where a line among the records ends inside a quoted field, the first: a field that holds a line
// break (a name typed over two lines in a spreadsheet) splits its record over two lines, which
// the count of records then tells. Empty where none does.
QString lineBreakNote(const DecodedLines &lines, qsizetype firstRecord, qsizetype endLine)
{
    CsvFieldViews fields;
    QString reason;
    for (qsizetype i = firstRecord; i < endLine; ++i) {
        const QStringView line = lines.view(i);
        if (line.count(u'"') % 2 == 1 && !isOverlong(line) && !fields.split(line, reason))
            return QStringLiteral(" Line %1 (%2) ends inside a quoted field: a field that holds a line break splits "
                                  "its record over two lines.")
                .arg(i + 1)
                .arg(shownLine(line));
    }
    return {};
}

RecordsExtent recordsExtent(const DecodedLines &lines, qsizetype firstRecord, const FileWidth &width)
{
    RecordsExtent extent;
    qsizetype last = lines.size() - 1;
    while (last >= firstRecord && isBlankLine(lines.view(last)))
        --last;
    const QString where = QString::number(last + 1);
    const QStringView lastLine = last >= 0 ? lines.view(last) : QStringView();
    CsvFieldViews fields;
    QString reason;
    if (last < firstRecord || !fields.split(lastLine, reason) || recordTag(fields.at(0)) != u'E') {
        extent.refusal = QStringLiteral("The extract is incomplete: it ends at line %1 (%2) without its end record.")
                             .arg(where, shownLine(lastLine));
        return extent;
    }
    if (const qsizetype given = recordFields(u'E', fields, lastLine, width); given != fieldsOf(u'E')) {
        extent.refusal = QStringLiteral("The extract's end record at line %1 has %2 fields after its tag, it must have "
                                        "%3 (the count of records): it reads %4.")
                             .arg(where)
                             .arg(given - 1)
                             .arg(fieldsOf(u'E') - 1)
                             .arg(shownLine(lastLine));
        return extent;
    }
    const auto counted = parseWhole(fields.at(1), 0, std::numeric_limits<std::int32_t>::max());
    if (!counted) {
        extent.refusal = QStringLiteral("The extract is incomplete: its end record at line %1 gives no count of records: "
                                        "it reads %2.")
                             .arg(where, shownLine(lastLine));
        return extent;
    }
    extent.endLine = last;
    for (qsizetype i = firstRecord; i < last; ++i)
        if (!isBlankLine(lines.view(i)))
            ++extent.records;
    if (extent.records == *counted)
        return extent;
    if (const qsizetype second = secondHerdLine(lines, firstRecord, last); second >= 0)
        extent.refusal = QStringLiteral("The file holds more than one extract: line %1 (%2) is a second herd line. "
                                        "Each extract is to be loaded on its own.")
                             .arg(second + 1)
                             .arg(shownLine(lines.view(second)));
    else
        extent.refusal = QStringLiteral("The extract is incomplete: its end record at line %1 counts %2 records, "
                                        "but %3 come before it.")
                             .arg(where)
                             .arg(*counted)
                             .arg(extent.records) +
                         lineBreakNote(lines, firstRecord, last);
    return extent;
}

// A file of which no animal, or under half of the records, could be read is not the herd it
// claims to be (another format, another separator, a damaged copy): nothing of it is taken.
QString tooLittleRead(const ReaderRejects &rejects, qsizetype records, qsizetype animals)
{
    const auto rejected = static_cast<qsizetype>(rejects.size());
    QString refusal;
    if (animals == 0 && rejects.empty())
        return QStringLiteral("The extract holds no animal.");
    if (animals == 0)
        refusal = QStringLiteral("No animal of the extract could be read.");
    else if (2 * rejected > records)
        refusal = QStringLiteral("Only %1 of the extract's %2 records could be read.").arg(records - rejected).arg(records);
    else
        return {};
    const ReaderReject &first = rejects.front();
    return refusal + QStringLiteral(" The first line refused is line %1 (%2): %3.")
                         .arg(first.lineNumber)
                         .arg(shownLine(first.text), first.reason);
}

// Dates saved month first read day first where they can (4/3/2023 as 4 March): one that cannot be
// shows that none of them can be trusted.
QString monthFirstRefusal(const ExtractReading &reading)
{
    return QStringLiteral("The extract's dates are written month first: %1 at line %2 is a date only when read month "
                          "first, so none of its dates can be trusted.")
        .arg(reading.monthFirstDate())
        .arg(reading.monthFirstLine());
}

} // namespace

bool JvrExtractReader::check(const QByteArray &bytes)
{
    const DecodedLines lines(bytes, DecodedLines::kWhole);
    const auto [version, header] = headerLines(lines.size(), [&](qsizetype i) { return lines.at(i); });
    return header >= 0 && isVersionLine(lines.at(version)) && headerFields(lines.at(header), extractWidth(lines)).has_value();
}

QString JvrExtractReader::problem(const QByteArray &bytes)
{
    if (check(bytes))
        return {};
    const DecodedLines lines(bytes, DecodedLines::kWhole);
    const auto [version, header] = headerLines(lines.size(), [&](qsizetype i) { return lines.at(i); });
    if (version < 0)
        return QStringLiteral("it is empty");
    const QString first = lines.at(version);
    // Only text is blamed on a spreadsheet: bytes that are no text (an archive, say) hold tabs by
    // chance, among characters no text file has.
    const bool text = std::none_of(first.cbegin(), first.cend(), [](QChar c) {
        return (c.unicode() < 0x20 && c != u'\t') || c == QChar::ReplacementCharacter;
    });
    if (text && first.count(u'\t') > first.count(u','))
        return QStringLiteral("its fields are separated by tabs, not commas: it is no extract as the recording service "
                              "sends it (a spreadsheet's \"save as text\" writes such files)");
    if (!isVersionLine(first)) {
        CsvFieldViews fields;
        if (startsWithFormatTag(first, fields))
            return QStringLiteral("it is a JVR extract of version %1, and the program reads version %2")
                .arg(shownLine(fields.at(1)))
                .arg(kVersion);
        return QStringLiteral("it does not begin with the line \"%1,%2\" of a JVR extract: its line %3 reads %4")
            .arg(kFormatTag)
            .arg(kVersion)
            .arg(version + 1)
            .arg(shownLine(first));
    }
    if (header < 0)
        return QStringLiteral("it has no herd line (the line starting \"H,\" after \"%1,%2\")").arg(kFormatTag).arg(kVersion);
    CsvFieldViews fields;
    QString reason;
    const QString herdLine = lines.at(header);
    if (fields.split(herdLine, reason) && recordTag(fields.at(0)) == u'H') {
        const FileWidth width = extractWidth(lines);
        if (const qsizetype counted = countedFields(fields, fieldsOf(u'H'), width); counted > fieldsOf(u'H')) {
            qsizetype filled = counted - 1;
            while (filled > 0 && fields.at(filled).isEmpty())
                --filled;
            return QStringLiteral("its herd line (line %1) has %2 fields after its tag, it must have %3: the last "
                                  "filled reads %4")
                .arg(header + 1)
                .arg(counted - 1)
                .arg(fieldsOf(u'H') - 1)
                .arg(shownLine(fields.at(filled)));
        }
    }
    return QStringLiteral("its herd line is missing or short: the line after \"%1,%2\" must be the herd line "
                          "(\"H,\" and %3 fields), and its line %4 reads %5")
        .arg(kFormatTag)
        .arg(kVersion)
        .arg(fieldsOf(u'H') - 1)
        .arg(header + 1)
        .arg(shownLine(herdLine));
}

namespace {
// A refused file: its refusal names every line, those read before it too, for nothing is stored.
void refusedWhole(LineAccount *account)
{
    if (account)
        account->refusedWhole();
}
} // namespace

JvrExtractReader::Result JvrExtractReader::read(QByteArray bytes, const Target &target, const Progress &progress)
{
    DecodedLines lines(std::exchange(bytes, QByteArray()));
    // The look ahead and the reading each go through the lines: decoded once, for both.
    lines.keepDecoded();
    // Found before the reading lets go of the lines it has passed.
    const FileWidth width = extractWidth(lines);
    width.width();
    Result result;
    const auto [versionLine, headerLine] = headerLines(lines.size(), [&](qsizetype i) { return lines.view(i); });
    const auto header = headerLine >= 0 && !isOverlong(lines.view(versionLine)) && !isOverlong(lines.view(headerLine)) &&
                                isVersionLine(lines.view(versionLine))
                            ? headerFields(lines.view(headerLine), width)
                            : std::nullopt;
    if (!header) {
        const qsizetype first = std::max<qsizetype>(versionLine, 0);
        const QString why = QStringLiteral("not a JVR extract of version 1 with its herd header");
        result.rejects.push_back({static_cast<std::int32_t>(first + 1),
                                  rejectText(first < lines.size() ? lines.view(first) : QStringView()), why});
        result.refusal = QStringLiteral("It is %1.").arg(why);
        refusedWhole(target.account);
        return result;
    }
    const RecordsExtent extent = recordsExtent(lines, headerLine + 1, width);
    if (!extent.refusal.isEmpty()) {
        result.refusal = extent.refusal;
        refusedWhole(target.account);
        return result;
    }
    if (target.account) {
        for (qsizetype i = 0; i <= headerLine; ++i)
            target.account->byRule(static_cast<std::int32_t>(i + 1));
        target.account->kept(static_cast<std::int32_t>(headerLine + 1)); // the herd header
        for (qsizetype i = extent.endLine; i < lines.size(); ++i)
            target.account->byRule(static_cast<std::int32_t>(i + 1)); // the end record, blank lines
    }
    ExtractReading::header(*header, target.herd);
    ExtractReading reading(target, lookAhead(lines, extent.endLine, width), width);
    const qsizetype total = extent.endLine;
    Fields fields;
    for (qsizetype i = headerLine + 1; i < total; ++i) {
        if (i % kProgressEvery == 0) {
            lines.dropBefore(i); // the herd read so far takes the room of the bytes read
            if (progress)
                progress(i, total);
        }
        const QStringView line = lines.view(i);
        const auto fileLine = static_cast<std::int32_t>(i + 1);
        if (isBlankLine(line)) {
            lineByRule(target.account, fileLine);
            continue;
        }
        QString reason;
        if (isOverlong(line))
            reason = overlongReason();
        else if (fields.split(line, reason))
            reason = reading.take(fields, line, fileLine);
        if (!reason.isEmpty()) {
            reading.rejected(line, fileLine);
            result.rejects.push_back({fileLine, rejectText(line), reason});
            namedLine(target.account, fileLine);
        } else {
            reading.noteIfTwoWay(fields, fileLine);
            keptLine(target.account, fileLine);
        }
    }
    reading.leaveOutUncalvedHolders(result.rejects);
    result.notes = reading.takeNotes();
    result.refusal = reading.monthFirstLine() != 0 ? monthFirstRefusal(reading)
                                                   : tooLittleRead(result.rejects, extent.records, reading.animalsRead());
    if (!result.refusal.isEmpty())
        refusedWhole(target.account);
    if (progress)
        progress(total, total);
    return result;
}

} // namespace import::readers
