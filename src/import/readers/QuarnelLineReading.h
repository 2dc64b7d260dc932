#pragma once

// How the Quarnel reader and its file check read a line: its fields (one cut at every comma, for
// every line), the record it makes, what its kind is and what its dates and amounts read as, and
// the herd header. Internal to the reader; callers include QuarnelHerdFile.h.

#include "import/readers/FieldRanges.h"
#include "import/readers/HerdDates.h"
#include "import/readers/QuarnelHerdFile.h"
#include "import/readers/TextLines.h"
#include "vb/Variant.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace import::readers::quarnel {

// A line's fields as typed: the file quotes nothing, so every comma cuts, one typed inside a value
// too. Every reading of a line (a record's, the herd header's, a fault's) takes its fields from here.
QStringList fieldsAsTyped(const QString &text);
// The fields as a record reads each: trimmed.
QStringList trimmedFields(QStringList fields);
// The fields of a line (as typed) as a record, trimmed, where field 2 is a number (its kind),
// counted whole; nothing where they read as none.
std::optional<QuarnelRecord> recordOf(QStringList fields, const QString &text, std::int32_t lineNumber);

// The herd header as the read takes it: the herd number, the herd name and the variant (fields 0 to
// 2), a line of names cut as every line is. A variant that is not 2, or none, is variant 1.
struct HerdHeader {
    QString number, name;
    std::int32_t variant = 1;
};
HerdHeader herdHeaderOf(const QStringList &lines);

// A field's number as the program's number recognition reads it, finite; none for a text.
std::optional<double> fieldNumber(const QString &text);
// A field present and numeric, rounded to the decimals its format keeps; else 0.
double amountAt(const QuarnelRecord &line, int field, int decimals);
// An amount as money; one beyond what money can hold reads as no amount, as a field that is no
// number does.
vb::Currency moneyOf(double amount);

template <class Int>
Int wholeOf(double value)
{
    const double low = static_cast<double>(std::numeric_limits<Int>::min());
    const double high = static_cast<double>(std::numeric_limits<Int>::max());
    return static_cast<Int>(std::clamp(std::round(value), low, high));
}

bool isMedicine(const QuarnelRecord &line);
bool isAction(const QuarnelRecord &line);
// The stock item key of a "2####" line: FOSTER and IMPLANT are kept apart from the built-in items.
QString actionKey(const QString &name);
// The built-in item code of an event kind; "" for a kind that is not an event or names its own.
QString fixedCode(std::int32_t kind);
bool isEvent(const QuarnelRecord &line);
// How many fields a record of the kind gives: at most (a line with more has a value cut in two, a
// decimal comma, and each later field read one place on) and at least (the fields its kind needs).
// None for a kind of no known length.
KindFields kindLength(const QuarnelRecord &line);
// The kind's length as the decimal comma is judged by it: no heading names the count, and a line
// stops wherever its writer has no more to give (a test day without its cell count), so a kind of
// more fields than it needs is open ended.
KindFields kindFields(const QuarnelRecord &line);
bool isReadKind(const QuarnelRecord &line);
// A line's record kind for the padding rule: the most fields of its kind; none for a kind of no
// known length.
std::optional<LineKind> lineKindOf(QStringView text);

// Why an animal line (a line of kind 11 read as its padded copy: a field it leaves off at its end
// is an empty one) makes no animal; empty where it makes one.
QString whyNoAnimal(const QuarnelRecord &line);
bool isAnimalLine(const QuarnelRecord &line);
// Why an event line makes no event, by the line alone (a calving of blank field 4, an item
// without its name, a bull run without its dates, a fostering or bull run that names no animal);
// empty where the line may make one. Such a line is passed over before its date is read.
QString whyNoEventOf(const QuarnelRecord &line);

// Whether the line's field 3 is converted as a date wherever it is read.
bool dateRequired(const QuarnelRecord &line);
// The date of field 3 that the line must have; one that is no date ends the read with error 13
// naming the line.
vb::Date requiredDate(const QuarnelRecord &line);
// The kind of a line as the table of date fields names it: a medicine's and an action's by their
// pattern, any other by its number.
QString dateTableKind(const QuarnelRecord &line);
// Whether the line's date fields are read: an animal's and a service period's always, any other
// kind's where it converts its date.
bool datesRead(const QuarnelRecord &line);

// The line's date fields with what each dates, as the table holds them for its kind.
template <class Visit>
void forEachDate(const QuarnelRecord &line, Visit visit)
{
    if (!datesRead(line))
        return;
    const QString record = dateTableKind(line);
    for (const DateColumn &date : dateColumns())
        if (date.record == record)
            visit(date.column.toInt(), date.role);
}

// The file's records in turn, their padding told by the file's width.
template <class Visit>
void forEachRecord(const QStringList &lines, const FileWidth &width, Visit visit)
{
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (const std::optional<QuarnelRecord> line = record(lines.at(i), static_cast<std::int32_t>(i + 1), width))
            visit(*line);
}

template <class Visit>
void forEachRecord(const QStringList &lines, Visit visit)
{
    forEachRecord(lines, FileWidth(lines, lineKindOf), visit);
}

} // namespace import::readers::quarnel
