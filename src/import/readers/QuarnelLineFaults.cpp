// The faults of a Quarnel line's values: what the check refuses and the reader notes of each line.
#include "import/readers/QuarnelLineFaults.h"

#include "import/readers/FieldRanges.h"
#include "import/readers/TypedCommaReading.h"
#include "import/readers/QuarnelLineReading.h"
#include "import/readers/TextLines.h"
#include "vb/VbError.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace import::readers::quarnel {

namespace {

// Any number, for a column the reader holds to no range of its own: one past what its value can
// hold reads as none, as a text does.
constexpr NumberRange kAnyQuarnelNumber{-std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};

// What an event's quarter holds.
constexpr NumberRange kQuarterNumber{std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()};

// What each column of the line's kind may hold, by the format: its numbers with their ranges (an
// animal's lactation number to what its age allows by latest), and the texts a whole number
// followed by digits alone can be the fraction of (a remark, a description, a sample id, the sex
// code, which reads any text). Dates are held where they are read; the other columns hold anything.
ColumnRules columnRules(const QuarnelRecord &line, const vb::Date &latest)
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
CsvFieldViews cellsOf(const QuarnelRecord &line)
{
    CsvFieldViews cells;
    cells.setCells(line.fields);
    return cells;
}

// Why a number column of the line cannot hold its value, named as typed where a decimal comma cut
// it; empty where it can. A field that is no number reads as 0, as before: only a given number is
// held to its column.
QString columnNumberFault(const QuarnelRecord &line, const ColumnRules &rules)
{
    for (const ColumnRule &rule : rules) {
        const std::optional<double> value = rule.range() ? fieldNumber(line.at(rule.at())) : std::nullopt;
        const bool inRange = value && rule.range()->holds(*value);
        if (!value || (inRange && (!rule.whole() || *value == std::floor(*value))))
            continue;
        const QString reason = QStringLiteral("The value '%1' of field %2 is not %3")
                                   .arg(line.at(rule.at()))
                                   .arg(rule.at())
                                   .arg(inRange ? QStringLiteral("a whole number") : rule.range()->text());
        return withCutBefore(reason, cellsOf(line), rules, rule.at()) + QLatin1Char('.');
    }
    return {};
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

// The last day any record can name: the rules of a read not held to today.
constexpr vb::Date kQuarnelLastDay{2958465}; // 31 December 9999

} // namespace

QString quotedField(const QStringList &fields, qsizetype count)
{
    for (qsizetype i = 0; i < std::min(count, fields.size()); ++i)
        if (fields.at(i).startsWith(QLatin1Char('"')) || fields.at(i).endsWith(QLatin1Char('"')))
            return QStringLiteral("Field %1 (%2) is quoted: the file's fields are cut at every comma, unquoted.")
                .arg(i)
                .arg(fields.at(i));
    return {};
}

QString commaTypedIn(const QString &text)
{
    return blankAfterEverySeparator(text) ? QString() : text;
}

QString rangeFault(const QuarnelRecord &line, const vb::Date &today)
{
    if (isOverlong(line.text))
        return overlongReason();
    const ColumnRules rules = columnRules(line, today);
    if (const QString quoted = quotedField(line.fields, line.counted); !quoted.isEmpty())
        return quoted;
    if (const KindFields kind = kindFields(line);
        kind.fields > 0 && line.counted > kind.fields &&
        !readsPadded(cellsOf(line), line.counted, rules, kind, recordCommaTypedIn(line.text))) {
        const QString reason = QStringLiteral("A record of type %1 has at most %2 fields; this one has %3")
                                   .arg(line.kind)
                                   .arg(kind.fields)
                                   .arg(line.counted);
        return withCutNumberNote(reason, cellsOf(line), rules, kind) + QLatin1Char('.');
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
    return columnNumberFault(line, rules);
}

void requireInRange(const QuarnelRecord &line, const std::optional<vb::Date> &today)
{
    if (!today)
        return;
    const QString fault = rangeFault(line, *today);
    if (!fault.isEmpty())
        throw vb::VbError(vb::err::Overflow, QStringLiteral("ImportQuarnelData"),
                          QStringLiteral("Line %1: %2 %3").arg(line.lineNumber).arg(fault, line.text));
}

QString recordTwoWayNote(const QuarnelRecord &line, const FileWidth &width, const std::optional<vb::Date> &today)
{
    const KindFields kind = kindFields(line);
    const ColumnRules rules = columnRules(line, today.value_or(kQuarnelLastDay));
    if (kind.fields == 0 ||
        (line.counted > kind.fields && !readsPadded(cellsOf(line), line.counted, rules, kind, recordCommaTypedIn(line.text))))
        return {};
    const QString number = twoWayNote(cellsOf(line), rules, kind, width);
    // The file quotes nothing: two values a comma and a blank part ("Foot trim, left") are one typed
    // with its comma, which moved every later field one place on, whatever the line's count.
    const QString typed = firstTextTypedWithComma(recordCommaTypedIn(line.text), cellsOf(line));
    if (typed.isEmpty())
        return number;
    const QString reason = typed + QStringLiteral(" reads as one value holding a comma, which no field of the file holds");
    return number.isEmpty() ? loadedAsSplit(reason) : reason + QStringLiteral("; ") + number;
}

} // namespace import::readers::quarnel
