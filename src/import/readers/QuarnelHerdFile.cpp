#include "import/readers/QuarnelHerdFile.h"

#include "import/readers/FieldRanges.h"
#include "import/readers/HeldEvents.h"
#include "import/readers/HerdDates.h"
#include "import/readers/TextLines.h"
#include "vb/Conversions.h"
#include "vb/Format.h"
#include "vb/VbError.h"
#include "veyanimals/CHerdDetails.h"
#include "veyanimals/HerdObjects.h"
#include "veyanimals/MovementDay.h"
#include "veyshared/ImportModeCodes.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace import::readers {

namespace {

const vb::Date kDefaultDOB{35217}; // 1 June 1996

// A line's fields as typed: the file quotes nothing, so every comma cuts, one typed inside a value
// too. Every reading of a line (a record's, the herd header's, a fault's) takes its fields from here.
QStringList fieldsAsTyped(const QString &text)
{
    return text.split(QLatin1Char(','));
}

// The fields as a record reads each: trimmed.
QStringList trimmedFields(QStringList fields)
{
    for (QString &field : fields)
        field = field.trimmed();
    return fields;
}

std::optional<double> quarnelNumber(const QString &text)
{
    const std::optional<double> value = vb::numberFromText(text);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

double rounded(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// A field present and numeric, rounded to the decimals its format keeps; else 0.
double amountAt(const QuarnelRecord &line, int field, int decimals)
{
    const std::optional<double> value = quarnelNumber(line.at(field));
    return value ? rounded(*value, decimals) : 0.0;
}

// An amount as money; one beyond what money can hold reads as no amount, as a field that is no
// number does.
vb::Currency moneyOf(double amount)
{
    return std::fabs(amount) < 9.0e14 ? vb::Currency::fromDouble(amount) : vb::Currency{};
}

template <class Int>
Int wholeOf(double value)
{
    const double low = static_cast<double>(std::numeric_limits<Int>::min());
    const double high = static_cast<double>(std::numeric_limits<Int>::max());
    return static_cast<Int>(std::clamp(std::round(value), low, high));
}

bool isFiveDigitKind(const QString &field, QChar first)
{
    if (field.size() != 5 || field.at(0) != first)
        return false;
    return std::all_of(field.begin(), field.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool isMedicine(const QuarnelRecord &line) { return isFiveDigitKind(line.at(2), u'1'); }
bool isAction(const QuarnelRecord &line) { return isFiveDigitKind(line.at(2), u'2'); }

// The stock item key of a "2####" line: FOSTER and IMPLANT are kept apart from the built-in items.
QString actionKey(const QString &name)
{
    const QString upper = name.toUpper();
    return upper == QLatin1String("FOSTER") || upper == QLatin1String("IMPLANT") ? QLatin1Char('X') + name : name;
}

// The built-in item code of an event kind; "" for a kind that is not an event or names its own.
QString fixedCode(std::int32_t kind)
{
    switch (kind) {
    case 43: return QStringLiteral("B");
    case 55: return QStringLiteral("D");
    case 61: return QStringLiteral("G");
    case 65: case 66: return QStringLiteral("P");
    case 67: return QStringLiteral("O");
    case 68: return QStringLiteral("A");
    case 73: return QStringLiteral("L");
    case 76: return QStringLiteral("Z");
    case 90: return QStringLiteral("H");
    case 91: return QStringLiteral("N");
    case 92: return QStringLiteral("V");
    case 93: return QStringLiteral("Q");
    case 94: return QStringLiteral("1");
    case 95: return QStringLiteral("F");
    case 96: return QStringLiteral("R");
    case 97: return QStringLiteral("X");
    default: return QString();
    }
}

bool isEvent(const QuarnelRecord &line)
{
    return line.kind == 64 || isMedicine(line) || isAction(line) || !fixedCode(line.kind).isEmpty();
}

// How many fields a record of the kind gives: at most (a line with more has a value cut in two, a
// decimal comma, and each later field read one place on) and at least (the fields its kind needs).
// None for a kind of no known length.
KindFields kindLength(const QuarnelRecord &line)
{
    if (isMedicine(line) || isAction(line))
        return {6, 5};
    switch (line.kind) {
    case 11: return {22, 10};
    case 13: return {15, 8};
    case 43: return {13, 12};
    case 55: case 61: case 68: case 90: return {5, 4};
    case 64: case 76: case 97: return {11, 11};
    case 65: case 66: case 67: case 79: case 82: return {7, 4};
    case 96: return {7, 7};
    case 73: return {9, 9};
    case 91: case 92: case 93: case 94: case 95: return {6, 6};
    default: return {};
    }
}

// The kind's length as the decimal comma is judged by it: no heading names the count, and a line
// stops wherever its writer has no more to give (a test day without its cell count), so a kind of
// more fields than it needs is open ended.
KindFields quarnelKindFields(const QuarnelRecord &line)
{
    KindFields kind = kindLength(line);
    kind.openEnded = kind.fewest < kind.fields;
    return kind;
}

// Any number, for a column the reader holds to no range of its own: one past what its value can
// hold reads as none, as a text does.
constexpr NumberRange kAnyQuarnelNumber{-std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};

// What an event's quarter holds.
constexpr NumberRange kQuarterNumber{std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()};

// What each column of the line's kind may hold, by the format: its numbers with their ranges (an
// animal's lactation number to what its age allows by latest), and the texts a whole number
// followed by digits alone can be the fraction of (a remark, a description, a sample id, the sex
// code, which reads any text). Dates are held where they are read; the other columns hold anything.
ColumnRules quarnelColumnRules(const QuarnelRecord &line, const vb::Date &latest)
{
    using Rule = ColumnRule;
    switch (line.kind) {
    case 11: {
        const double lactations = mostLactations(quarnel::dateOf(line.at(7)), latest);
        return {Rule::number(11, {0, lactations}, true), Rule::number(19, kAnyQuarnelNumber), Rule::text(20), Rule::text(21)};
    }
    case 13:
        return {Rule::number(4, kMilkKg),         Rule::number(5, kMilkKg),          Rule::number(6, kMilkKg),
                Rule::number(7, kDayMilkKg),      Rule::text(8),                     Rule::number(11, kFatPercent),
                Rule::number(12, kProteinPercent), Rule::number(13, kLactosePercent), Rule::number(14, kCellCount)};
    case 65: case 67: return {Rule::text(6)};
    case 66: return {Rule::number(5, kAnyQuarnelNumber), Rule::text(6)};
    case 76: return {Rule::text(4), Rule::number(10, kAnyQuarnelNumber)};
    case 79: case 82: return {Rule::text(4), Rule::number(5, kAnyQuarnelNumber), Rule::text(6)};
    case 91: return {Rule::text(4), Rule::number(5, kAnyQuarnelNumber)};
    case 92: return {Rule::text(4), Rule::number(5, kWeightKg)};
    case 93: case 94: return {Rule::text(4), Rule::number(5, kScore)};
    case 97: // the quarters are written whole (a fraction rounded), each as the event's quarter holds it
        return {Rule::text(4), Rule::rounded(5, kQuarterNumber), Rule::rounded(6, kQuarterNumber),
                Rule::rounded(7, kQuarterNumber), Rule::rounded(8, kQuarterNumber)};
    case 43: return {Rule::text(4), Rule::text(12)};
    case 68: case 73: case 90: case 95: return {Rule::text(4)};
    default: return {};
    }
}

// The line's fields as cut, its padding included, for the rules of a decimal comma.
CsvFieldViews quarnelCells(const QuarnelRecord &line)
{
    CsvFieldViews cells;
    cells.setCells(line.fields);
    return cells;
}

// Why an animal line (a line of kind 11 read as its padded copy: a field it leaves off at its end
// is an empty one) makes no animal; empty where it makes one.
QString whyNoAnimal(const QuarnelRecord &line)
{
    if (line.at(3).isEmpty())
        return QStringLiteral("field 3 gives no entry date");
    if (!quarnel::dateOf(line.at(3)))
        return QStringLiteral("the entry date '%1' of field 3 is no date").arg(line.at(3));
    if (line.at(8).isEmpty())
        return QStringLiteral("field 8 gives no ear tag");
    return {};
}

bool isAnimalLine(const QuarnelRecord &line)
{
    return line.kind == 11 && whyNoAnimal(line).isEmpty();
}

// Why an event line makes no event, by the line alone (a calving of blank field 4, an item
// without its name, a bull run without its dates, a fostering or bull run that names no animal);
// empty where the line may make one. Such a line is passed over before its date is read.
QString whyNoEventOf(const QuarnelRecord &line)
{
    if (line.kind == 43 && line.at(4).isEmpty())
        return QStringLiteral("field 4 of a calving is blank");
    if ((isMedicine(line) || isAction(line)) && line.at(1).isEmpty())
        return QStringLiteral("field 1 names no item");
    if (line.kind == 96) {
        for (const int field : {3, 4})
            if (!quarnel::dateOf(line.at(field)))
                return line.at(field).isEmpty() ? QStringLiteral("field %1 of a bull run gives no date").arg(field)
                                                 : QStringLiteral("the date '%1' of field %2 is no date").arg(line.at(field)).arg(field);
    }
    if ((line.kind == 95 || line.kind == 96) && line.at(5).isEmpty())
        return QStringLiteral("field 5 names no animal");
    return {};
}

// Whether the line's field 3 is converted as a date wherever it is read.
bool dateRequired(const QuarnelRecord &line)
{
    if (line.kind == 13 || line.kind == 79 || line.kind == 82)
        return true;
    return line.kind != 96 && isEvent(line) && whyNoEventOf(line).isEmpty();
}

// The kind of a line as the table of date fields names it: a medicine's and an action's by their
// pattern, any other by its number.
QString recordOf(const QuarnelRecord &line)
{
    if (isMedicine(line))
        return QStringLiteral("1####");
    if (isAction(line))
        return QStringLiteral("2####");
    return QString::number(line.kind);
}

// Whether the line's date fields are read: an animal's and a service period's always, any other
// kind's where it converts its date.
bool datesRead(const QuarnelRecord &line)
{
    return line.kind == 11 || line.kind == 96 || dateRequired(line);
}

// The line's date fields with what each dates, as the table holds them for its kind.
template <class Visit>
void forEachDate(const QuarnelRecord &line, Visit visit)
{
    if (!datesRead(line))
        return;
    const QString record = recordOf(line);
    for (const DateColumn &date : quarnel::dateColumns())
        if (date.record == record)
            visit(date.column.toInt(), date.role);
}

// Why a number column of the line cannot hold its value, named as typed where a decimal comma cut
// it; empty where it can. A field that is no number reads as 0, as before: only a given number is
// held to its column.
QString quarnelNumberFault(const QuarnelRecord &line, const ColumnRules &rules)
{
    for (const ColumnRule &rule : rules) {
        const std::optional<double> value = rule.range() ? quarnelNumber(line.at(rule.at())) : std::nullopt;
        const bool inRange = value && rule.range()->holds(*value);
        if (!value || (inRange && (!rule.whole() || *value == std::floor(*value))))
            continue;
        const QString reason = QStringLiteral("The value '%1' of field %2 is not %3")
                                   .arg(line.at(rule.at()))
                                   .arg(rule.at())
                                   .arg(inRange ? QStringLiteral("a whole number") : rule.range()->text());
        return withCutBefore(reason, quarnelCells(line), rules, rule.at()) + QLatin1Char('.');
    }
    return {};
}

// Fields are cut at every comma: a quoted value ("23,4") is read in pieces, which move every later
// field; the first of the fields (up to count) that begins or ends with a quote is named as quoted.
QString quotedField(const QStringList &fields, qsizetype count)
{
    for (qsizetype i = 0; i < std::min(count, fields.size()); ++i)
        if (fields.at(i).startsWith(QLatin1Char('"')) || fields.at(i).endsWith(QLatin1Char('"')))
            return QStringLiteral("Field %1 (%2) is quoted: the file's fields are cut at every comma, unquoted.")
                .arg(i)
                .arg(fields.at(i));
    return {};
}

// The line as the rule of a value typed with its comma reads it ("Lame, left": a comma and a blank
// part two values). A line whose writer put a blank after every comma ("101, , 13, 15/06/2020")
// shows nothing by its blanks, which are its separators': it is given as none, and reads as its
// commas split it.
QString commaTypedIn(const QString &text)
{
    return blankAfterEverySeparator(text) ? QString() : text;
}

// Whether every value of a record's fields after field 0 begins with a blank, but its kind and the
// date after it, and more than one does.
bool blankAfterEveryCommaButTheKinds(const QStringList &fields)
{
    qsizetype blankStarted = 0;
    for (qsizetype at = 1; at < fields.size(); ++at) {
        if (at == 2 || at == 3 || fields.at(at).trimmed().isEmpty())
            continue;
        if (!fields.at(at).startsWith(QLatin1Char(' ')))
            return false;
        ++blankStarted;
    }
    return blankStarted > 1;
}

// A record's line as the rule of a value typed with its comma reads it (commaTypedIn). Its kind
// (field 2) is never half of such a value, for the line reads as a record of that kind: a blank
// after the commas either side of it is its writer's ("101,,13, 15/06/2020"), and so is none
// there in a line whose writer put a blank after every other comma ("101, ,13, 15/06/2020, 10.5").
QString recordCommaTypedIn(const QString &text)
{
    QStringList fields = fieldsAsTyped(text);
    if (commaTypedIn(text).isEmpty() || blankAfterEveryCommaButTheKinds(fields))
        return {};
    for (const qsizetype at : {2, 3})
        if (at < fields.size())
            while (fields[at].startsWith(QLatin1Char(' ')))
                fields[at].remove(0, 1);
    return fields.join(QLatin1Char(','));
}

// What breaks the line's fields: a line longer than its kind (naming the number a decimal comma
// cut), a text longer than its column, a date after today, a number its column cannot hold (named
// as typed where a decimal comma cut it). Empty when nothing does.
QString rangeFault(const QuarnelRecord &line, const vb::Date &today)
{
    if (isOverlong(line.text))
        return overlongReason();
    const ColumnRules rules = quarnelColumnRules(line, today);
    if (const QString quoted = quotedField(line.fields, line.counted); !quoted.isEmpty())
        return quoted;
    if (const KindFields kind = quarnelKindFields(line);
        kind.fields > 0 && line.counted > kind.fields &&
        !readsPadded(quarnelCells(line), line.counted, rules, kind, recordCommaTypedIn(line.text))) {
        const QString reason = QStringLiteral("A record of type %1 has at most %2 fields; this one has %3")
                                   .arg(line.kind)
                                   .arg(kind.fields)
                                   .arg(line.counted);
        return withCutNumberNote(reason, quarnelCells(line), rules, kind) + QLatin1Char('.');
    }
    for (qsizetype i = 0; i < line.counted; ++i) {
        if (line.fields.at(i).size() > kTextColumn)
            return QStringLiteral("Field %1 is longer than %2 characters.").arg(i).arg(kTextColumn);
    }
    QString dateFaultText;
    forEachDate(line, [&](int field, DateRole role) {
        if (!dateFaultText.isEmpty())
            return;
        const std::optional<vb::Date> date = quarnel::dateOf(line.at(field));
        if (const QString fault = date ? dateFault(*date, role, today) : QString(); !fault.isEmpty())
            dateFaultText = QStringLiteral("The date '%1' of field %2 %3.").arg(line.at(field)).arg(field).arg(fault);
        // A date given that is no day-first date (a month-first one) is never read as another day
        // or as none; a date the line must have is refused where it is read. A birth date that is
        // none ("Unknown", "00/00/0000") reads as not known: the animal takes the default birth date.
        // A bull run without both its dates is passed over, its note naming the date.
        else if (!date && !line.at(field).isEmpty() && !(field == 3 && dateRequired(line)) && line.kind != 96 &&
                 (role != DateRole::Birth || monthFirstDate(line.at(field))))
            dateFaultText = QStringLiteral("The date '%1' of field %2 is not a valid date (day, month, year).")
                                .arg(line.at(field))
                                .arg(field);
    });
    if (!dateFaultText.isEmpty())
        return dateFaultText;
    return quarnelNumberFault(line, rules);
}

// Modes 1 and 2 have no check: a value past what it can mean ends the read, as a missing date
// does, naming the line.
void requireInRange(const QuarnelRecord &line, const std::optional<vb::Date> &today)
{
    if (!today)
        return;
    const QString fault = rangeFault(line, *today);
    if (!fault.isEmpty())
        throw vb::VbError(vb::err::Overflow, QStringLiteral("ImportQuarnelData"),
                          QStringLiteral("Line %1: %2 %3").arg(line.lineNumber).arg(fault, line.text));
}

// The last day any record can name: the rules of a read not held to today.
constexpr vb::Date kQuarnelLastDay{2958465}; // 31 December 9999

// For a line the reader takes, every column holding what it may: the number a decimal comma may
// have cut where the line reads a second way ("4,6 reads as ...; the line is loaded as its commas
// split it"); empty for a line that reads one way.
QString quarnelTwoWays(const QuarnelRecord &line, const FileWidth &width, const std::optional<vb::Date> &today)
{
    const KindFields kind = quarnelKindFields(line);
    const ColumnRules rules = quarnelColumnRules(line, today.value_or(kQuarnelLastDay));
    if (kind.fields == 0 ||
        (line.counted > kind.fields && !readsPadded(quarnelCells(line), line.counted, rules, kind, recordCommaTypedIn(line.text))))
        return {};
    const QString number = twoWayNote(quarnelCells(line), rules, kind, width);
    // The file quotes nothing: two values a comma and a blank part ("Foot trim, left") are one typed
    // with its comma, which moved every later field one place on, whatever the line's count.
    const QString typed = textTypedWithComma(recordCommaTypedIn(line.text), quarnelCells(line));
    if (typed.isEmpty())
        return number;
    const QString reason = typed + QStringLiteral(" reads as one value holding a comma, which no field of the file holds");
    return number.isEmpty() ? loadedAsSplit(reason) : reason + QStringLiteral("; ") + number;
}

[[noreturn]] void notADate(const QuarnelRecord &line)
{
    throw vb::VbError(vb::err::TypeMismatch, QStringLiteral("ImportQuarnelData"),
                      QStringLiteral("Line %1: '%2' is not a valid date: %3")
                          .arg(line.lineNumber)
                          .arg(line.at(3), line.text));
}

vb::Date requiredDate(const QuarnelRecord &line)
{
    const std::optional<vb::Date> date = quarnel::dateOf(line.at(3));
    if (!date)
        notADate(line);
    return *date;
}

// A line's record kind for the padding rule: the most fields of its kind; none for a kind of no
// known length.
std::optional<LineKind> quarnelLineKind(QStringView text)
{
    const std::optional<QuarnelRecord> line = quarnel::record(text.toString(), 0, FileWidth());
    const qsizetype most = line ? quarnelKindFields(*line).fields : 0;
    if (most == 0)
        return std::nullopt;
    return LineKind{most, false};
}

// The file's records in turn, their padding told by the file's width.
template <class Visit>
void forEachRecord(const QStringList &lines, const FileWidth &width, Visit visit)
{
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (const std::optional<QuarnelRecord> line = quarnel::record(lines.at(i), static_cast<std::int32_t>(i + 1), width))
            visit(*line);
}

template <class Visit>
void forEachRecord(const QStringList &lines, Visit visit)
{
    forEachRecord(lines, FileWidth(lines, quarnelLineKind), visit);
}

// The herd animal an animal line is read onto, if any: what the dataset holds of its calvings.
using StoredCalvingsOf = std::function<std::optional<StoredCalvings>(const QuarnelRecord &)>;

// The dates of an animal's lines that cannot be beside its entry (a recording or event before its
// birth, a move off before its birth or entry) and the calvings (type 43 lines read as events) no
// cow can have had, each against the birth date and entry of the animal line before it and the
// calvings before it, and a herd animal's also against the birth date (where the line gives none)
// and calvings the dataset holds: line number -> why.
QMap<std::int32_t, QString> impossibleDates(const QStringList &lines, const StoredCalvingsOf &storedOf = {})
{
    QMap<std::int32_t, QString> faults;
    std::optional<vb::Date> born, entered;
    std::vector<vb::Date> calved;
    forEachRecord(lines, [&](const QuarnelRecord &line) {
        if (line.kind == 11) {
            born = line.has(7) ? quarnel::dateOf(line.at(7)) : std::nullopt;
            entered = quarnel::dateOf(line.at(3));
            calved.clear();
            if (const std::optional<StoredCalvings> stored = storedOf ? storedOf(line) : std::nullopt) {
                born = born ? born : stored->born;
                calved = stored->calved;
            }
            return;
        }
        forEachDate(line, [&](int field, DateRole role) {
            const std::optional<vb::Date> date = quarnel::dateOf(line.at(field));
            if (const QString why = date ? beforeEntryFault(*date, role, born, entered) : QString();
                !why.isEmpty() && !faults.contains(line.lineNumber))
                faults.insert(line.lineNumber, QStringLiteral("The date '%1' of field %2 %3.").arg(line.at(field)).arg(field).arg(why));
        });
        if (faults.contains(line.lineNumber))
            return;
        if (line.kind == 43 && !line.at(4).isEmpty()) {
            if (const std::optional<vb::Date> date = quarnel::dateOf(line.at(3))) {
                if (const QString why = impossibleCalving(born, *date, calved); !why.isEmpty())
                    faults.insert(line.lineNumber, QStringLiteral("The calving on '%1' cannot be: %2.").arg(line.at(3), why));
                calved.push_back(*date);
            }
        }
    });
    return faults;
}

bool holdsAnimal(const QStringList &lines)
{
    bool found = false;
    forEachRecord(lines, [&found](const QuarnelRecord &line) { found = found || isAnimalLine(line); });
    return found;
}

bool isReadKind(const QuarnelRecord &line) { return kindLength(line).fields > 0; }

// The fields of a line as a record, trimmed, where field 2 is a number (its kind), counted whole;
// nothing where they read as none.
std::optional<QuarnelRecord> recordOf(QStringList fields, const QString &text, std::int32_t lineNumber)
{
    if (fields.size() < 4)
        return std::nullopt;
    fields = trimmedFields(std::move(fields));
    const std::optional<double> kind = quarnelNumber(fields.at(2));
    if (!kind)
        return std::nullopt;
    const qsizetype count = fields.size();
    return QuarnelRecord{lineNumber, text, std::move(fields), wholeOf<std::int32_t>(*kind), count};
}

// The kind of the fields as a record of a kind the reader reads, with the date in field 3 that every
// such line has; nothing where they read as none.
std::optional<std::int32_t> readKindOf(QStringList fields)
{
    const std::optional<QuarnelRecord> line = recordOf(std::move(fields), {}, 0);
    if (!line || !isReadKind(*line) || !quarnel::dateOf(line->at(3)))
        return std::nullopt;
    return line->kind;
}

// Why a line that is no record of a kind the reader reads is named all the same: it reads as one
// once its quotes are taken off, or once the commas (one or two) typed in a value of field 0, 1 or
// 2 are taken back (a management code 101,5, an item named "Foot trim, left", a kind 10,001), so
// that its kind and every later field moved one place on; empty for a line the format passes over
// (free text, a title or footer, a kind of no record the reader reads).
QString unreadRecordFault(const QString &text)
{
    const QStringList fields = fieldsAsTyped(text);
    const QStringList trimmed = trimmedFields(fields);
    QStringList unquoted;
    for (QString value : trimmed) {
        if (value.startsWith(QLatin1Char('"')))
            value.remove(0, 1);
        if (value.endsWith(QLatin1Char('"')))
            value.chop(1);
        unquoted << value;
    }
    const QString quoted = quotedField(trimmed, trimmed.size());
    if (!quoted.isEmpty() && readKindOf(unquoted))
        return quoted;
    // Which of two values around a comma were typed as one cannot be told where both joins read (a
    // management code 1,X or an item X, left): each is named. A value may hold two commas as well
    // (an item "Foot trim, left, hind").
    QStringList typed;
    std::optional<std::int32_t> kind;
    for (qsizetype i = 0; i < 3; ++i) {
        for (qsizetype commas = 1; commas <= 2 && i + commas < fields.size(); ++commas) {
            const auto values = trimmed.mid(i, commas + 1);
            if (std::any_of(values.begin(), values.end(), [](const QString &f) { return f.isEmpty(); }))
                break;
            const QString asTyped = fields.mid(i, commas + 1).join(QLatin1Char(',')).trimmed();
            QStringList joined = fields;
            joined[i] = asTyped;
            joined.remove(i + 1, commas);
            std::optional<std::int32_t> read = readKindOf(joined);
            // A kind typed with a thousands comma (10,001): its digits joined.
            if (!read && i == 2 && commas == 1 && trimmed.at(3).size() == 3) {
                joined[2] = trimmed.at(2) + trimmed.at(3);
                read = readKindOf(joined);
            }
            if (read) {
                kind = read;
                typed << asTyped;
            }
        }
    }
    if (!kind)
        return {};
    if (!quoted.isEmpty())
        return quoted;
    return QStringLiteral("Field 2 gives no record type the file has, but the line is a record of type %1 with %2 read as "
                          "one value: the file's fields are cut at every comma, which moves every later field one place on.")
        .arg(*kind)
        .arg(typed.join(QStringLiteral(" or ")));
}

// The herd header as the read takes it: the herd number, the herd name and the variant (fields 0 to
// 2), a line of names cut as every line is. A variant that is not 2, or none, is variant 1.
struct HerdHeader {
    QString number, name;
    std::int32_t variant = 1;
};

HerdHeader herdHeaderOf(const QStringList &lines)
{
    const QStringList fields = lines.isEmpty() ? QStringList() : trimmedFields(fieldsAsTyped(lines.first()));
    return {fields.value(0), fields.value(1), fields.value(2) == QLatin1String("2") ? 2 : 1};
}

// Why the herd header (where it is no record the reader reads) is named: a field quoted, or a herd
// name typed with its comma, which moves the variant of field 2 one field on: field 2 holds no
// variant, and a value follows it or a comma and a blank part it from the name. Empty for a header
// read as it stands (a variant that is not 2, or none, is variant 1).
QString headerFault(const QString &text)
{
    const QStringList fields = fieldsAsTyped(text);
    const QStringList trimmed = trimmedFields(fields);
    if (const QString quoted = quotedField(trimmed, trimmed.size()); !quoted.isEmpty())
        return quoted;
    if (trimmed.size() < 3 || trimmed.at(2).isEmpty() || trimmed.at(2) == QLatin1String("1") ||
        trimmed.at(2) == QLatin1String("2"))
        return {};
    const bool valueAfter = std::any_of(trimmed.begin() + 3, trimmed.end(), [](const QString &f) { return !f.isEmpty(); });
    const bool typedWithBlank = !trimmed.at(1).isEmpty() && commaTypedIn(text).contains(trimmed.at(1) + QStringLiteral(", ") + trimmed.at(2));
    if (!valueAfter && !typedWithBlank)
        return {};
    return QStringLiteral("%1 reads as a herd name holding a comma: the herd header is the herd number, the herd name and "
                          "the variant (fields 0 to 2), and its fields are cut at every comma, which moves the variant one "
                          "field on.")
        .arg((fields.at(1) + QLatin1Char(',') + fields.at(2)).trimmed());
}

// The lines of a file that holds an animal that are no record the reader reads but are named all
// the same (headerFault, unreadRecordFault), in line order: line number and why. A file of no
// animal is named once for that, its lines (quoted, or of another format) with it.
template <class Visit>
void forEachUnreadLineFault(const QStringList &lines, Visit visit)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto number = static_cast<std::int32_t>(i + 1);
        if (const std::optional<QuarnelRecord> line = quarnel::record(lines.at(i), number, FileWidth()); line && isReadKind(*line))
            continue;
        QString fault = i == 0 ? headerFault(lines.at(i)) : QString();
        if (fault.isEmpty())
            fault = unreadRecordFault(lines.at(i));
        if (!fault.isEmpty())
            visit(number, fault);
    }
}

// Why a file with no animal is no herd file, on the line to blame: its first animal line, naming
// what it lacks; else line 1, a file of another format, quoted or cut by another separator
// reading as no record at all.
struct NoAnimal {
    std::int32_t lineNumber = 1;
    std::array<QString, 2> reason;
};

NoAnimal noAnimalReason(const QStringList &lines)
{
    const QString none = QStringLiteral("The file holds no animal record (a line of type 11 with an entry date and an ear tag)");
    std::optional<QuarnelRecord> first;
    forEachRecord(lines, [&first](const QuarnelRecord &line) {
        if (!first && line.kind == 11)
            first = line;
    });
    if (first)
        return {first->lineNumber,
                {none + QStringLiteral(": ") + whyNoAnimal(*first) + QLatin1Char('.'),
                 QStringLiteral("The line reads: ") + rejectText(first->text)}};
    return {1,
            {none + QStringLiteral(": it is empty, of another format, quoted, or not cut by commas."),
             lines.isEmpty() ? QStringLiteral("The file holds no line.")
                             : QStringLiteral("The line reads: ") + rejectText(lines.first())}};
}

} // namespace

namespace quarnel {

QStringList lines(const QByteArray &bytes)
{
    return DecodedLines::list(bytes);
}

std::optional<QuarnelRecord> record(const QString &line, std::int32_t lineNumber, const FileWidth &width)
{
    if (line.isEmpty())
        return std::nullopt;
    std::optional<QuarnelRecord> record = recordOf(fieldsAsTyped(line), line, lineNumber);
    // Empty fields past the kind's last that a spreadsheet or a separator ending each line padded
    // it with move nothing.
    if (record)
        if (const qsizetype most = quarnelKindFields(*record).fields; most > 0)
            record->counted = countedFields(record->fields, most, width);
    return record;
}

std::optional<vb::Date> dateOf(const QString &text)
{
    const std::optional<vb::Date> date = vb::dateFromText(text);
    if (!date)
        return std::nullopt;
    return vb::Date{std::floor(date->serial)};
}

std::int32_t variant(const QStringList &lines)
{
    return herdHeaderOf(lines).variant;
}

QuarnelErrors check(const QStringList &lines, const vb::Date &today)
{
    QuarnelErrors errors;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (isOverlong(lines.at(i)))
            errors.insert(static_cast<std::int32_t>(i + 1),
                          {overlongReason(), QStringLiteral("The line reads: ") + rejectText(lines.at(i))});
    forEachRecord(lines, [&](const QuarnelRecord &line) {
        if (errors.contains(line.lineNumber))
            return;
        const QString reads = QStringLiteral("The line reads: ") + line.text;
        const QString fault = rangeFault(line, today);
        if (dateRequired(line) && !dateOf(line.at(3))) {
            errors.insert(line.lineNumber,
                          {QStringLiteral("The date '%1' of a record of type %2 is not a valid date.")
                               .arg(line.at(3))
                               .arg(line.kind),
                           reads});
        } else if (!fault.isEmpty()) {
            errors.insert(line.lineNumber, {fault, reads});
        }
    });
    const QMap<std::int32_t, QString> dates = impossibleDates(lines);
    for (auto it = dates.begin(); it != dates.end(); ++it)
        if (!errors.contains(it.key()))
            errors.insert(it.key(), {it.value(), QStringLiteral("The line reads: ") + lines.at(it.key() - 1)});
    if (!holdsAnimal(lines)) {
        const NoAnimal none = noAnimalReason(lines);
        if (!errors.contains(none.lineNumber))
            errors.insert(none.lineNumber, none.reason);
        return errors;
    }
    forEachUnreadLineFault(lines, [&](std::int32_t number, const QString &fault) {
        if (!errors.contains(number))
            errors.insert(number, {fault, QStringLiteral("The line reads: ") + lines.at(number - 1)});
    });
    return errors;
}

const QList<DateColumn> &dateColumns()
{
    const auto column = [](const char *kind, int field, DateRole role) {
        return DateColumn{QLatin1String(kind), QString::number(field), role};
    };
    static const QList<DateColumn> columns = [&] {
        // An animal's entry (field 3) is its birth or its arrival.
        QList<DateColumn> out = {column("11", 3, DateRole::Entry), column("11", 7, DateRole::Birth),
                                 column("13", 3, DateRole::Record), column("79", 3, DateRole::Exit),
                                 column("82", 3, DateRole::Exit),   column("96", 3, DateRole::Record),
                                 column("96", 4, DateRole::Record)};
        for (const char *kind : {"43", "55", "61", "64", "65", "66", "67", "68", "73", "76", "90", "91", "92", "93",
                                 "94", "95", "97", "1####", "2####"})
            out << column(kind, 3, DateRole::Record);
        return out;
    }();
    return columns;
}

QByteArray errorFileText(const QuarnelErrors &errors)
{
    QString text;
    const QString crLf = QStringLiteral("\r\n");
    for (auto it = errors.begin(); it != errors.end(); ++it)
        text += QStringLiteral("Line: ") + QString::number(it.key()) + crLf + it.value()[0] + crLf + it.value()[1] +
                crLf + crLf;
    return text.toUtf8();
}

} // namespace quarnel

QuarnelReader::QuarnelReader(QuarnelSettings settings, QuarnelTarget target)
    : m_settings(std::move(settings)), m_target(target)
{
}

ReaderRejects QuarnelReader::notes() const
{
    ReaderRejects notes;
    for (const auto &[lineNumber, note] : m_notes)
        notes.push_back(note);
    return notes;
}

void QuarnelReader::noteTwoWays(const QuarnelRecord &line, const FileWidth &width)
{
    if (const QString note = quarnelTwoWays(line, width, m_settings.today); !note.isEmpty())
        m_notes.insert_or_assign(line.lineNumber, ReaderReject{line.lineNumber, line.text, note});
}

void QuarnelReader::readHeader(const QStringList &lines)
{
    const HerdHeader header = herdHeaderOf(lines);
    m_target.herd.HerdNumber = header.number;
    m_target.herd.HerdName1 = header.name;
}

QString QuarnelReader::animalKey(const QuarnelRecord &line) const
{
    QString earTag = line.at(8).toUpper();
    if (earTag.startsWith(QLatin1String("OTHER")))
        earTag = earTag.mid(5);
    return m_settings.animalKey({}, {}, earTag, m_settings.enterprise.right(1), line.at(0));
}

namespace {

QString sexOf(const QString &enterprise, const QuarnelRecord &line)
{
    const QString code = line.at(20);
    const QString family = enterprise.left(1);
    const auto in = [&](std::initializer_list<const char *> codes) {
        return std::any_of(codes.begin(), codes.end(), [&](const char *c) { return code == QLatin1String(c); });
    };
    if (family == QLatin1String("B")) {
        if (in({"M", "B"}))
            return QStringLiteral("B");
        return in({"H", "S"}) ? code : QStringLiteral("C");
    }
    if (family == QLatin1String("S")) {
        if (in({"E", "R", "G", "S", "U", "M"}))
            return code;
        return in({"F", "L"}) ? QStringLiteral("L") : QStringLiteral("E");
    }
    return QString();
}

} // namespace

void QuarnelReader::readAnimals(const QStringList &lines)
{
    refusedWholeOnError([&] { readAnimalLines(lines); });
}

void QuarnelReader::readAnimalRecords(const QStringList &lines)
{
    refusedWholeOnError([&] { readRecordLines(lines); });
}

void QuarnelReader::refusedWholeOnError(const std::function<void()> &read) const
{
    try {
        read();
    } catch (const vb::VbError &) {
        // The read ends: its refusal names every line of the file, those kept before it too.
        if (m_settings.account)
            m_settings.account->refusedWhole();
        throw;
    }
}

void QuarnelReader::readAnimalLines(const QStringList &lines)
{
    bool any = false;
    const FileWidth width(lines, quarnelLineKind);
    forEachRecord(lines, width, [&](const QuarnelRecord &line) {
        if (line.kind == 11)
            requireInRange(line, m_settings.today);
        if (!isAnimalLine(line))
            return;
        any = true;
        if (isOtherLineOfAnimal(line))
            return;
        if (!m_settings.recordingsLoad) // else only found: nothing of its own is read
            noteTwoWays(line, width);
        readAnimal(line);
        m_animalLines[animalKey(line)].push_back({line.lineNumber, line.text, {}});
    });
    // Modes 1 and 2 are not checked first: a file that gives no animal is no success, and a line
    // the check names though it is no record ends the read as the check refuses it.
    if (!m_settings.today)
        return;
    if (!any) {
        const NoAnimal none = noAnimalReason(lines);
        throw vb::VbError(vb::err::Overflow, QStringLiteral("ImportQuarnelData"),
                          QStringLiteral("Line %1: %2 %3").arg(none.lineNumber).arg(none.reason[0], none.reason[1]));
    }
    forEachUnreadLineFault(lines, [&](std::int32_t number, const QString &fault) {
        throw vb::VbError(vb::err::Overflow, QStringLiteral("ImportQuarnelData"),
                          QStringLiteral("Line %1: %2 %3").arg(number).arg(fault, lines.at(number - 1)));
    });
}

namespace {

// Whether two texts of an animal line's field say the same: as typed, or as the same date or number.
bool sameAnimalValue(const QString &first, const QString &later)
{
    if (first == later)
        return true;
    if (const auto a = quarnel::dateOf(first), b = quarnel::dateOf(later); a && b)
        return *a == *b;
    const std::optional<double> a = quarnelNumber(first), b = quarnelNumber(later);
    return a && b && *a == *b;
}

} // namespace

bool QuarnelReader::isOtherLineOfAnimal(const QuarnelRecord &line)
{
    // What the read takes of an animal line: all of it, or in a recordings load the code,
    // lactation and sex code that advanced matching reads, or nothing.
    QList<int> read;
    if (!m_settings.recordingsLoad)
        read = {0, 3, 4, 5, 6, 7, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
    else if (m_settings.advancedMatching)
        read = {0, 11, 20};
    if (m_settings.mode == vey::modes::kModeQuarnel2)
        read.removeOne(17);
    const QString key = animalKey(line);
    const auto first = m_firstAnimalLines.constFind(key);
    if (first == m_firstAnimalLines.constEnd()) {
        m_firstAnimalLines.insert(key, line);
        return false;
    }
    QStringList other;
    for (const int field : std::as_const(read))
        if (!sameAnimalValue(first->at(field), line.at(field)))
            other << QStringLiteral("field %1 gives '%2', not '%3'").arg(field).arg(line.at(field), first->at(field));
    if (other.isEmpty())
        return false;
    // One animal, one set of values: the first line's stand whole, never mixed with a later one's.
    notePassedOver(line, QStringLiteral("the line names the animal of line %1 again (%2) with other values (%3): the "
                                        "animal of line %1 stands, and this line's values are not loaded; the lines after "
                                        "it are read onto that animal")
                             .arg(first->lineNumber)
                             .arg(m_target.imported.Exists(key) ? m_target.imported.Item(key).EarTag() : line.at(8),
                                  other.join(QStringLiteral("; "))));
    m_otherAnimalLines.insert(line.lineNumber);
    return true;
}

void QuarnelReader::readAnimal(const QuarnelRecord &line)
{
    const QString mgtCode = line.at(0);
    const QString key = animalKey(line);
    const QString sex = sexOf(m_settings.enterprise, line);
    const std::optional<vb::Date> born = quarnel::dateOf(line.at(7));
    const vb::Date dob = born.value_or(kDefaultDOB);
    QString earTag = line.at(8).toUpper();
    if (earTag.startsWith(QLatin1String("OTHER")))
        earTag = earTag.mid(5);
    if (m_settings.checkEartag)
        earTag = m_settings.checkEartag(earTag, dob);

    // A second line of the same animal reads onto the animal the first one made.
    if (!m_target.imported.Exists(key)) {
        const QString id = m_target.existing.GetMainID(earTag, QString());
        if (!id.isEmpty())
            m_target.imported.Add(m_target.existing.Item(id).Clone(), key);
        else
            m_target.imported.Create(earTag, QString(), key);
    }
    veyanimals::CLivestock &animal = m_target.imported.Item(key);

    const auto setCodeLactationSex = [&] {
        animal.MgtCode = mgtCode;
        if (m_settings.numericMgtCode && m_settings.numericMgtCode(animal.MgtCode))
            if (const std::optional<double> number = quarnelNumber(animal.MgtCode))
                animal.MROID = wholeOf<std::int32_t>(*number);
        if (const std::optional<double> lactation = quarnelNumber(line.at(11)); lactation && *lactation > animal.LactNo) {
            animal.LactNo = wholeOf<std::int32_t>(*lactation);
            animal.FileLine = line.lineNumber;
        }
        animal.Sex = sex;
        m_sexCodes.insert(key, {line.at(20), sex});
    };
    if (m_settings.advancedMatching)
        setCodeLactationSex();
    if (m_settings.recordingsLoad)
        return;
    if (animal.LSIDNo == 0)
        animal.LSIDType = m_settings.enterprise;
    animal.LSDeleteInd.clear();
    setCodeLactationSex();
    animal.PedName = line.at(4).isEmpty() ? line.at(5) : line.at(4);
    animal.PedNo = line.at(9);
    if (animal.MgtCode == animal.PedName)
        animal.PedName.clear();
    animal.DOB = dob;
    animal.DOBDefault = !born.has_value();
    setParents(animal, line);
    animal.Breed = line.at(6);
    setEntry(animal, line, *quarnel::dateOf(line.at(3)));
}

QString QuarnelReader::madeUp(bool sire)
{
    QString &last = sire ? m_lastSire : m_lastDam;
    std::int32_t &number = sire ? m_settings.sireNumber : m_settings.damNumber;
    if (!last.isEmpty() && number < std::numeric_limits<std::int32_t>::max())
        ++number;
    last = (sire ? m_settings.sirePrefix : m_settings.damPrefix) + QString::number(number);
    return last;
}

QuarnelReader::Parent QuarnelReader::parentOf(const QString &identity, const QString &pedNo, bool readPedNo,
                                              bool sire)
{
    if (!identity.isEmpty())
        return {identity, 0};
    const QString number = pedNo.toUpper();
    if (!readPedNo || number.isEmpty())
        return {};
    PedigreeIndex &index = sire ? m_target.sires : m_target.dams;
    if (const auto found = index.constFind(number); found != index.constEnd())
        return {found->second, found->first};
    const QString made = madeUp(sire);
    index.insert(number, {0, made});
    return {made, 0};
}

void QuarnelReader::setParents(veyanimals::CLivestock &animal, const QuarnelRecord &line)
{
    const bool first = m_settings.mode != vey::modes::kModeQuarnel2;
    const auto name = [](veyanimals::CLivestock &reference, const Parent &parent, const QString &key) {
        reference.Init(parent.identity, QString(), QString());
        reference.LSIDNo = parent.lsid;
        reference.Identifier = key;
        reference.DOB = kDefaultDOB;
    };
    if (line.has(13)) {
        const int pedField = first ? 14 : 13;
        const Parent sire = parentOf(first ? line.at(13).toUpper() : QString(), line.at(pedField), line.has(pedField), true);
        const QString key = m_settings.animalKey({}, {}, sire.identity, {}, {});
        if (key != kNoAnimalKey) { // a parent without a usable key is not attached
            veyanimals::CLivestock &reference = animal.Sire();
            name(reference, sire, key);
            reference.Breed = line.at(12);
            reference.Sex = m_settings.sireSex;
            if (line.has(pedField))
                reference.PedNo = line.at(pedField);
        }
    }
    const int identityField = first ? 16 : 15, pedField = identityField + 1, breedField = identityField - 1;
    const Parent dam = parentOf(line.at(identityField).toUpper(), line.at(pedField), line.has(pedField), false);
    const QString key = m_settings.animalKey({}, {}, dam.identity, {}, {});
    if (key == kNoAnimalKey)
        return;
    for (veyanimals::CLivestock *reference : {&animal.GeneticDam(), &animal.SurrogateDam()}) {
        name(*reference, dam, key);
        reference->Sex = m_settings.damSex;
        reference->Breed = line.at(breedField);
        if (line.has(pedField))
            reference->PedNo = line.at(pedField);
    }
}

void QuarnelReader::setEntry(veyanimals::CLivestock &animal, const QuarnelRecord &line, const vb::Date &entry)
{
    QString name, remark;
    std::int32_t business = 0;
    double value = 0;
    const bool born = entry == animal.DOB;
    if (!line.has(18)) {
        if (born)
            business = m_settings.homeNAID;
    } else {
        if (line.at(18).toUpper() == QLatin1String("HOME BRED"))
            business = m_settings.homeNAID;
        else
            name = line.at(18);
        value = amountAt(line, 19, 2);
        remark = line.at(21);
    }
    const QString type = born ? QStringLiteral("B") : QStringLiteral("P");
    if (!born)
        m_purchaseDates.insert(animalKey(line), entry);
    if (animal.Movements.Movements.Exists(veyanimals::DayNumberKey(entry) + type))
        return;
    veyanimals::CMovement &movement =
        animal.Movements.Create(entry, type, name, business, moneyOf(value));
    movement.MoveDesc = remark;
}

QString QuarnelReader::sireKeyOf(const QString &field) const
{
    const QString sire = field.toUpper();
    if (sire.isEmpty())
        return m_settings.unspecifiedSire;
    const auto found = m_target.sires.constFind(sire);
    return found != m_target.sires.constEnd() ? found->second : sire;
}

void QuarnelReader::readStockItems(const QStringList &lines)
{
    veyanimals::CDeadstockList &stock = m_target.stock;
    const auto create = [&](const QString &key, const QString &type, const QString &group) -> veyanimals::CDeadstock * {
        if (key.isEmpty() || stock.Exists(key.toUpper()))
            return nullptr;
        veyanimals::CDeadstock &item = stock.Create(key.toUpper(), 0, type, key);
        item.DSGroupDescription = group;
        return &item;
    };
    forEachRecord(lines, [&](const QuarnelRecord &line) {
        if (line.kind == 64 || line.kind == 96) {
            const QString key = sireKeyOf(line.at(line.kind == 64 ? 10 : 5));
            if (veyanimals::CDeadstock *item = create(key, QStringLiteral("ZI"), QStringLiteral("Semen"))) {
                item->DSUseUoMDesc = item->DSPurchUoMDesc = QStringLiteral("Straws");
                (key.size() < 8 ? item->SireAINumber : item->SireEarTag) = key;
                if (line.kind == 64)
                    item->SireBreed = line.at(9);
            }
        } else if (isMedicine(line)) {
            create(line.at(1), QStringLiteral("ZM"), QStringLiteral("Medicines/Drugs"));
        } else if (isAction(line)) {
            const QString name = line.at(1).toUpper();
            const QString group = name == QLatin1String("FOSTER")    ? QStringLiteral("Livestock Actions")
                                  : name == QLatin1String("IMPLANT") ? QStringLiteral("Livestock Fertility")
                                                                     : QStringLiteral("Livestock Observations");
            create(actionKey(line.at(1)), QStringLiteral("ZZ"), group);
        }
    });
}

namespace {

// The herd's move off in its own words where a line gives it another destination or remark ("to
// 'Meat Co', remark 'sold'"); empty where it gives the herd's. A line naming no destination says
// nothing of it. Its value the dataset keeps on the sale's invoice, not on the move.
QString otherMoveValues(const veyanimals::CMovement &stored, const QString &destination, const QString &remark)
{
    QStringList other;
    if (!destination.isEmpty() && !stored.MoveSorDest.isEmpty() &&
        stored.MoveSorDest.trimmed().compare(destination, Qt::CaseInsensitive) != 0)
        other << QStringLiteral("to '%1'").arg(stored.MoveSorDest.trimmed());
    if (stored.MoveDesc != remark)
        other << QStringLiteral("remark '%1'").arg(stored.MoveDesc);
    return other.join(QStringLiteral(", "));
}

// The move off the farm the dataset holds that a line's move off of another day or type would be a
// second of: she came back on no day between the two. Null where there is none.
const veyanimals::CMovement *heldMoveOffBeside(const veyanimals::CLivestock &animal, const vb::Date &date)
{
    const auto dayOf = [](const veyanimals::CMovement &move) { return std::floor(move.MoveDate.serial); };
    const auto typeOf = [](const veyanimals::CMovement &move) { return move.MoveType.size() == 1 ? move.MoveType.front() : QChar(); };
    const double day = std::floor(date.serial);
    for (const veyanimals::CMovement &held : animal.Movements.Movements) {
        if (held.MoveID == 0 || typeOf(held).isNull() || veyanimals::OnFarmAfter(typeOf(held), true))
            continue;
        const double from = std::min(day, dayOf(held)), to = std::max(day, dayOf(held));
        bool cameBack = false;
        for (const veyanimals::CMovement &move : animal.Movements.Movements)
            cameBack = cameBack || (veyanimals::IsEntryType(typeOf(move)) && dayOf(move) > from && dayOf(move) <= to);
        if (!cameBack)
            return &held;
    }
    return nullptr;
}

// Whether an event the dataset holds is what a line gives: the values the line sets that the
// dataset keeps as given (a fostering's dams and a bull run's bull are found at the commit).
bool sameEvent(const veyanimals::CUsage &held, const veyanimals::CUsage &given, bool calving)
{
    const bool sameText = held.UseDesc.text() == given.UseDesc.text().left(veyanimals::CUsage::kDescriptionLength);
    if (calving)
        return sameText; // a calving keeps its description alone
    return sameText && held.UseSubType.text() == given.UseSubType.text() && std::fabs(held.UseQtyPerDay - given.UseQtyPerDay) < 0.005 &&
           held.UseAddInfo1 == given.UseAddInfo1 && held.UseDays == given.UseDays &&
           held.UseQuarterFL == given.UseQuarterFL && held.UseQuarterFR == given.UseQuarterFR &&
           held.UseQuarterBL == given.UseQuarterBL && held.UseQuarterBR == given.UseQuarterBR &&
           (given.UseDSLoc == 0 || held.UseDSLoc == given.UseDSLoc);
}

QString calvedAlready(const vb::Date &date, std::int32_t line)
{
    return QStringLiteral("the animal calved on %1 by line %2 already, and a cow calves once a day: the calving of line %2 "
                          "stands for both")
        .arg(vb::formatDate(date, QStringLiteral("dd/mm/yyyy")))
        .arg(line);
}

// How many recordings, moves and events the animal holds: a line read that adds none stored nothing.
qsizetype heldRecords(const veyanimals::CLivestock &animal)
{
    return animal.MilkRecordings.Recordings.count() + animal.Movements.Movements.count() +
           animal.Usages.Usages.count() + animal.Calvings.Usages.count();
}

} // namespace

void QuarnelReader::readRecordLines(const QStringList &lines)
{
    // Modes 1 and 2 end the read on the first date or calving that cannot be, as on any other fault.
    const auto storedOf = [this](const QuarnelRecord &line) -> std::optional<StoredCalvings> {
        const QString key = isAnimalLine(line) ? animalKey(line) : QString();
        if (key.isEmpty() || !m_target.imported.Exists(key))
            return std::nullopt;
        const QString id = m_target.existing.GetMainID(m_target.imported.Item(key).EarTag(), QString());
        return id.isEmpty() ? std::nullopt : std::optional(storedCalvings(m_target.existing.Item(id)));
    };
    const QMap<std::int32_t, QString> dates =
        m_settings.today ? impossibleDates(lines, storedOf) : QMap<std::int32_t, QString>();
    // A value out of range or a date the animal's others make impossible ends the read, as the file
    // check refuses the line.
    const auto refuseWhatTheCheckRefuses = [&](const QuarnelRecord &line) {
        requireInRange(line, m_settings.today);
        if (const auto fault = dates.constFind(line.lineNumber); fault != dates.constEnd())
            throw vb::VbError(vb::err::Overflow, QStringLiteral("ImportQuarnelData"),
                              QStringLiteral("Line %1: %2 %3").arg(line.lineNumber).arg(*fault, line.text));
    };
    const FileWidth width(lines, quarnelLineKind);
    QString current;
    bool animalLineSeen = false;
    forEachRecord(lines, width, [&](const QuarnelRecord &line) {
        // A dated record of a kind the file has not (a type typed 44) is passed over, and says so.
        if (line.lineNumber > 1 && !isReadKind(line) && quarnel::dateOf(line.at(3))) {
            requireInRange(line, m_settings.today);
            notePassedOver(line, QStringLiteral("field 2 gives %1, no record type the file has: the line is passed over")
                                     .arg(line.at(2)));
            return;
        }
        if (line.kind == 11) {
            animalLineSeen = true;
            const QString why = whyNoAnimal(line);
            current = why.isEmpty() ? animalKey(line) : QString();
            if (!why.isEmpty())
                notePassedOver(line, why + QStringLiteral(": the animal line makes no animal, and the lines after it "
                                                          "up to the next animal line are passed over with it"));
            return;
        }
        const bool read = readsRecordOf(line);
        if (read && !animalLineSeen) {
            // What the file check refuses in it ends the read first, as for any other line.
            refuseWhatTheCheckRefuses(line);
            if (dateRequired(line))
                requiredDate(line);
            notePassedOver(line, QStringLiteral("the line comes before the first animal line, so it belongs to no animal: "
                                                "it is passed over"));
            return;
        }
        if (!read || current.isEmpty() || !m_target.imported.Exists(current))
            return;
        refuseWhatTheCheckRefuses(line);
        // An event line whose own text makes no event is passed over before its date is read; one
        // that names an animal the herd lacks has its date read first, as the check reads it.
        if (const QString why = isEvent(line) ? whyNoEventOf(line) : QString(); !why.isEmpty()) {
            notePassedOver(line, why + QStringLiteral(": the line makes no event"));
            return;
        }
        veyanimals::CLivestock &animal = m_target.imported.Item(current);
        const qsizetype held = heldRecords(animal);
        if (line.kind == 13) {
            noteTwoWays(line, width);
            readRecording(animal, line, current);
        } else if (line.kind == 79 || line.kind == 82) {
            noteTwoWays(line, width);
            readMoveOff(animal, line, current);
        } else {
            requiredDate(line); // a date that is no date ends the read, as the check refuses it
            if (const QString why = whyNoEvent(line); !why.isEmpty()) {
                notePassedOver(line, why + QStringLiteral(": the line makes no event"));
                return;
            }
            noteTwoWays(line, width);
            readEvent(animal, line, current);
        }
        if (heldRecords(animal) > held)
            keptLine(m_settings.account, line.lineNumber);
    });
    settleAccount(lines, width);
}

bool QuarnelReader::readsRecordOf(const QuarnelRecord &line) const
{
    return line.kind == 13 || (!m_settings.recordingsLoad && (line.kind == 79 || line.kind == 82 || isEvent(line)));
}

void QuarnelReader::settleAccount(const QStringList &lines, const FileWidth &width) const
{
    LineAccount *account = m_settings.account;
    if (!account)
        return;
    if (!lines.isEmpty())
        account->kept(1); // the herd header
    bool animalPassedOver = false;
    // The herd header too, where it reads as a record: the read takes it as one.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto number = static_cast<std::int32_t>(i + 1);
        const std::optional<QuarnelRecord> line = quarnel::record(lines.at(i), number, width);
        if (!line) {
            account->byRule(number); // blank, or no record: fewer than four fields, no kind in field 2
            continue;
        }
        if (line->kind == 11) {
            animalPassedOver = !whyNoAnimal(*line).isEmpty(); // its note names it
            if (!animalPassedOver && !m_otherAnimalLines.contains(number))
                account->kept(number);
            continue;
        }
        if (!readsRecordOf(*line))
            account->byRule(number); // a kind the read takes nothing of, in this mode
        else if (animalPassedOver)
            account->named(number); // passed over with its animal line, whose note says so
    }
}

void QuarnelReader::readRecording(veyanimals::CLivestock &animal, const QuarnelRecord &line, const QString &key)
{
    const vb::Date date = requiredDate(line);
    // The dataset holds one recording of an animal a day: a second test day of one date is named.
    const QString record = key + QStringLiteral("|13|") + veyanimals::DayNumberKey(date);
    if (const std::int32_t first = m_recordLines.value(record); first != 0) {
        notePassedOver(line, QStringLiteral("the animal has a test day on %1 by line %2 already, and the dataset holds one "
                                            "recording of an animal a day: the test day of line %2 stands, and this line "
                                            "is not loaded")
                                 .arg(vb::formatDate(date, QStringLiteral("dd/mm/yyyy")))
                                 .arg(first));
        return;
    }
    m_recordLines.insert(record, line.lineNumber);
    double quantities[3] = {amountAt(line, 4, 2), amountAt(line, 5, 2), amountAt(line, 6, 2)};
    if (quantities[0] == 0 && quantities[1] == 0 && quantities[2] == 0)
        quantities[0] = amountAt(line, 7, 2);
    const std::optional<double> cells = quarnelNumber(line.at(14));
    veyanimals::CRecording given;
    given.RecordingDate = date;
    given.Qty1 = quantities[0];
    given.Qty2 = quantities[1];
    given.Qty3 = quantities[2];
    given.Fat = amountAt(line, 11, 2);
    given.Protein = amountAt(line, 12, 2);
    given.Lactose = amountAt(line, 13, 2);
    given.CellCount = cells ? wholeOf<std::int32_t>(*cells) : 0;
    given.SampleID = m_settings.mode == vey::modes::kModeQuarnel2 ? line.at(8) : QString();
    // The dataset keeps one recording of an animal a day, and the commit edits the one it holds
    // with the values a file gives: a test day the animal holds already takes the line's values.
    const QString day = veyanimals::DayNumberKey(date);
    if (animal.MilkRecordings.Recordings.Exists(day)) {
        veyanimals::CRecording &held = animal.MilkRecordings.Recordings.Item(day);
        given.MAID = held.MAID;
        given.UpdateFlag = held.UpdateFlag;
        held = given;
        keptLine(m_settings.account, line.lineNumber);
        return;
    }
    animal.MilkRecordings.Create(date, given.Qty1, given.Qty2, given.Qty3, given.Fat, given.Lactose, given.Protein,
                                 given.CellCount, given.SampleID.text());
}

void QuarnelReader::readMoveOff(veyanimals::CLivestock &animal, const QuarnelRecord &line, const QString &key)
{
    const vb::Date date = requiredDate(line);
    const QString type = line.kind == 79 ? QStringLiteral("Z") : QStringLiteral("Y");
    // An animal leaves the farm once: the Load writes her first move off (by day, and on one day a
    // sale before a death) and no later one, so only that one is read; every other is named with it.
    const auto moveText = [](const MoveOff &move) {
        return QStringLiteral("(type %1) on %2 by line %3")
            .arg(move.line.kind)
            .arg(vb::formatDate(move.date, QStringLiteral("dd/mm/yyyy")))
            .arg(move.line.lineNumber);
    };
    const MoveOff here{date, type, line};
    if (const auto held = m_moveOffs.find(key); held != m_moveOffs.end()) {
        const auto order = [](const MoveOff &move) { return std::pair(std::floor(move.date.serial), move.type); };
        if (order(here) < order(*held)) {
            // This line's move comes first: the one read before gives way to it.
            animal.Movements.Movements.Remove(veyanimals::CMovement::MovementKey(held->date, held->type));
            notePassedOver(held->line, QStringLiteral("the animal moves off the farm %1, and leaves it once, by its first move "
                                                      "off: the move of line %2 stands, and this line is not loaded")
                                           .arg(moveText(here))
                                           .arg(line.lineNumber));
            if (m_settings.account)
                m_settings.account->retracted(held->line.lineNumber);
            m_moveOffs.erase(held);
        } else if (order(here) == order(*held)) {
            notePassedOver(line, QStringLiteral("the animal moves off the farm (type %1) on %2 by line %3 already: the move of "
                                                "line %3 stands, and this line is not loaded")
                                     .arg(line.kind)
                                     .arg(vb::formatDate(date, QStringLiteral("dd/mm/yyyy")))
                                     .arg(held->line.lineNumber));
            return;
        } else {
            notePassedOver(line, QStringLiteral("the animal moves off the farm %1, and leaves it once, by its first move off: "
                                                "the move of line %2 stands, and this line is not loaded")
                                     .arg(moveText(*held))
                                     .arg(held->line.lineNumber));
            return;
        }
    }
    const vb::Currency value = moneyOf(amountAt(line, 5, 2));
    if (const QString moveKey = veyanimals::DayNumberKey(date) + type; animal.Movements.Movements.Exists(moveKey)) {
        // The herd holds the move: read again it adds nothing; given with another remark, the move
        // the herd holds stands (she leaves once), and the line says so.
        const veyanimals::CMovement &stored = animal.Movements.Movements.Item(moveKey);
        if (const QString other = otherMoveValues(stored, line.at(4), line.at(6)); !other.isEmpty()) {
            notePassedOver(line, QStringLiteral("the herd holds the animal's move off the farm (type %1) on %2 already, %3: "
                                                "the move the herd holds stands, and this line is not loaded")
                                     .arg(line.kind)
                                     .arg(vb::formatDate(date, QStringLiteral("dd/mm/yyyy")), other));
            return;
        }
        keptLine(m_settings.account, line.lineNumber);
        return;
    }
    if (const veyanimals::CMovement *held = heldMoveOffBeside(animal, date)) {
        // She left by the move the herd holds and never came back: the Load writes no second one.
        notePassedOver(line, QStringLiteral("the herd holds the animal's move off the farm (%1) on %2 already, and she leaves "
                                            "it once: the move the herd holds stands, and this line is not loaded")
                                 .arg(held->MoveType == QLatin1String("Z")   ? QStringLiteral("a death")
                                      : held->MoveType == QLatin1String("X") ? QStringLiteral("a cull")
                                                                             : QStringLiteral("a sale"),
                                      vb::formatDate(held->MoveDate, QStringLiteral("dd/mm/yyyy"))));
        return;
    }
    m_moveOffs.insert(key, here);
    veyanimals::CMovement &movement = animal.Movements.Create(date, type, line.at(4), 0, value);
    movement.MoveDesc = line.at(6);
    keptLine(m_settings.account, line.lineNumber); // in place of another, it adds no record
}

std::optional<QString> QuarnelReader::heldEventOf(const veyanimals::CUsages &events, const QString &eventKey,
                                                 const veyanimals::CUsage &given, const QString &animalKey,
                                                 bool calving) const
{
    return unclaimedHeldEvent(events, eventKey, animalKey, m_heldClaims,
                              [&](const veyanimals::CUsage &held) { return sameEvent(held, given, calving); });
}

bool QuarnelReader::herdHolds(const QString &name) const
{
    return !m_target.existing.GetMainID(name, QString()).isEmpty() ||
           !m_target.imported.GetMainID(name, QString()).isEmpty();
}

namespace {

std::int16_t yes(const QuarnelRecord &line, int field) { return line.at(field) == QLatin1String("Y") ? 1 : 0; }

} // namespace

QString QuarnelReader::whyNoEvent(const QuarnelRecord &line) const
{
    if ((line.kind == 95 || line.kind == 96) && !herdHolds(line.at(5).toUpper()))
        return QStringLiteral("the animal '%1' of field 5 is neither in the file nor in the herd").arg(line.at(5));
    return {};
}

void QuarnelReader::notePassedOver(const QuarnelRecord &line, const QString &why)
{
    m_notes.insert_or_assign(line.lineNumber, ReaderReject{line.lineNumber, line.text, why});
    namedLine(m_settings.account, line.lineNumber);
}

void QuarnelReader::readEvent(veyanimals::CLivestock &animal, const QuarnelRecord &line, const QString &key)
{
    const QString named = line.at(5).toUpper();
    const std::optional<vb::Date> last = line.kind == 96 ? quarnel::dateOf(line.at(4)) : std::nullopt;

    veyanimals::CUsage use;
    use.DSIdentifier = fixedCode(line.kind);
    use.UseDSIDType = QStringLiteral("ZZ");
    use.UseDays = 1;
    use.UseLSSize = 1;
    if (isMedicine(line) || isAction(line)) {
        use.DSIdentifier = isAction(line) ? actionKey(line.at(1)) : line.at(1);
        use.UseDSIDType = isMedicine(line) ? QStringLiteral("ZM") : QStringLiteral("ZZ");
    }
    if (use.DSIdentifier.isEmpty() && line.kind != 64)
        return; // a kind no event is made of
    use.UseDate = requiredDate(line);
    bool calvedBeforePurchase = false;
    const QString herdId = m_target.existing.GetMainID(named, QString());
    const std::int32_t herdLsid = herdId.isEmpty() ? 0 : m_target.existing.Item(herdId).LSIDNo;
    const auto quarters = [&](std::int16_t fl, std::int16_t fr, std::int16_t bl, std::int16_t br) {
        use.UseQuarterFL = fl;
        use.UseQuarterFR = fr;
        use.UseQuarterBL = bl;
        use.UseQuarterBR = br;
    };
    const auto quarterNumber = [&](int field) {
        const std::optional<double> value = quarnelNumber(line.at(field));
        return value ? wholeOf<std::int16_t>(*value) : std::int16_t{0};
    };
    switch (line.kind) {
    case 43:
        use.UseDesc = line.at(12);
        if (const auto bought = m_purchaseDates.constFind(key);
            bought != m_purchaseDates.constEnd() && use.UseDate.serial < bought->serial && animal.LactNo > 0)
            calvedBeforePurchase = true;
        break;
    case 64:
        use.DSIdentifier = sireKeyOf(line.at(10));
        use.UseDSIDType = QStringLiteral("ZI");
        use.UseQtyPerDay = 1;
        break;
    case 65: case 66:
        use.UseSubType = line.kind == 65 ? QStringLiteral("-") : QStringLiteral("+");
        use.UseDays = line.kind == 66 ? (quarnelNumber(line.at(5)) ? wholeOf<std::int32_t>(*quarnelNumber(line.at(5))) : 0) : 0;
        use.UseDesc = line.at(6);
        break;
    case 67:
        use.UseDesc = line.has(6) ? (QStringLiteral("BARREN ") + line.at(6)).trimmed() : QStringLiteral("BARREN ");
        break;
    case 73:
        use.UseDesc = line.at(4);
        quarters(yes(line, 5), yes(line, 6), yes(line, 7), yes(line, 8));
        break;
    case 76:
        use.UseDesc = line.at(4);
        quarters(yes(line, 5), yes(line, 6), yes(line, 7), yes(line, 8));
        use.UseDSLoc = yes(line, 9);
        if (const std::optional<double> extra = quarnelNumber(line.at(10)))
            use.UseAddInfo1 = std::clamp(wholeOf<std::int32_t>(*extra), 0, 4);
        break;
    case 91:
        use.UseDesc = line.at(4);
        use.UseSubType = QStringLiteral("-");
        if (const std::optional<double> result = quarnelNumber(line.at(5)))
            use.UseSubType = *result == 2 ? QStringLiteral("+") : *result == 0 ? QStringLiteral("-") : QStringLiteral("I");
        break;
    case 92: case 93: case 94:
        use.UseDesc = line.at(4);
        use.UseSubType = line.kind == 92 ? QStringLiteral("L") : QString();
        use.UseQtyPerDay = amountAt(line, 5, 1);
        break;
    case 95:
        use.UseDesc = line.at(4);
        if (!herdId.isEmpty()) {
            use.UseLSSize = herdLsid;
        } else {
            use.ImplantDamName = named;
            use.UseLSSize = 0;
        }
        break;
    case 96:
        use.UseDesc = line.at(4);
        if (!herdId.isEmpty())
            use.UseDSLoc = herdLsid;
        else
            use.ImplantSireName = named;
        use.UseDays = wholeOf<std::int32_t>(last->serial - use.UseDate.serial + 1);
        break;
    case 97:
        use.UseDesc = line.at(4);
        quarters(quarterNumber(5), quarterNumber(6), quarterNumber(7), quarterNumber(8));
        break;
    default: // 55, 61, 68, 90 and the stock-item kinds
        if (line.kind == 68 || line.kind == 90)
            use.UseDesc = line.at(4);
        break;
    }
    if (use.DSIdentifier.isEmpty())
        return;
    const QString code = use.DSIdentifier.toUpper();
    use.UseDSID = m_target.stock.Exists(code) ? m_target.stock.Item(code).DSIDNo : 0;
    veyanimals::CUsages &events = line.kind == 43 ? animal.Calvings : animal.Usages;
    // An item new to the dataset has no id yet: its code tells it from the other new items.
    QString eventKey = use.UsageKey();
    if (use.UseDSID == 0)
        eventKey += QLatin1Char('|') + code;
    const veyanimals::CUsage *held = events.Usages.Exists(eventKey) ? &events.Usages.Item(eventKey) : nullptr;
    // A lactation before the purchase is counted by its calving; a second calving line of one day,
    // named, is none.
    if (calvedBeforePurchase && !(held && held->UseID == 0))
        --animal.LactNo;
    if (held) {
        if (held->UseID != 0) {
            // The dataset holds events of the item and day: a line whose values one of them holds
            // (the file read again) is that event and adds nothing, each held event one line's.
            if (const auto stored = heldEventOf(events, eventKey, use, key, line.kind == 43)) {
                m_heldClaims.insert(key + QLatin1Char('|') + *stored, line.lineNumber);
                keptLine(m_settings.account, line.lineNumber);
                return;
            }
            if (line.kind == 43) {
                const std::int32_t by = m_heldClaims.value(key + QLatin1Char('|') + eventKey);
                notePassedOver(line, by != 0 ? calvedAlready(use.UseDate, by)
                                             : QStringLiteral("the herd holds a calving of the animal on %1 already ('%2'), "
                                                              "and a cow calves once a day: the calving the herd holds "
                                                              "stands, and this line is not loaded")
                                                   .arg(vb::formatDate(use.UseDate, QStringLiteral("dd/mm/yyyy")),
                                                        held->UseDesc.text()));
                return;
            }
        } else if (line.kind == 43) {
            notePassedOver(line, calvedAlready(use.UseDate, held->FileLine));
            return;
        }
        // Every event line adds its event, a second of one item on one day too, and one the herd
        // holds given with other values.
        eventKey += QLatin1Char('#') + QString::number(line.lineNumber);
    }
    // The event keeps its line, for what the commit notes of it.
    use.FileLine = line.lineNumber;
    events.Usages.Add(std::make_shared<veyanimals::CUsage>(std::move(use)), eventKey);
}

} // namespace import::readers
