// A Quarnel line read: its fields, the record and herd header they make, its kind, dates and amounts.
#include "import/readers/QuarnelLineReading.h"

#include "vb/Conversions.h"
#include "vb/VbError.h"

#include <algorithm>
#include <cmath>

namespace import::readers::quarnel {

namespace {

// Scales up, rounds a half away from zero and scales back: 12.346 to 2 decimals goes 1234.6, 1235,
// 12.35.
double rounded(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// Judges the field's text, not its number: "10000.0" reads as the number 10000 but has seven
// characters, so it is neither a medicine nor an action.
bool isFiveDigitKind(const QString &field, QChar first)
{
    if (field.size() != 5 || field.at(0) != first)
        return false;
    return std::all_of(field.begin(), field.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

[[noreturn]] void notADate(const QuarnelRecord &line)
{
    // The value and the line go in through one two-argument arg call, so a "%3" typed in the value
    // is not taken for a place marker.
    throw vb::VbError(vb::err::TypeMismatch, QStringLiteral("ImportQuarnelData"),
                      QStringLiteral("Line %1: '%2' is not a valid date: %3")
                          .arg(line.lineNumber)
                          .arg(line.at(3), line.text));
}

} // namespace

QStringList fieldsAsTyped(const QString &text)
{
    // Empty parts are kept, so "101,,13" gives three fields and each later field keeps its
    // position.
    return text.split(QLatin1Char(','));
}

QStringList trimmedFields(QStringList fields)
{
    for (QString &field : fields)
        field = field.trimmed();
    return fields;
}

std::optional<QuarnelRecord> recordOf(QStringList fields, const QString &text, std::int32_t lineNumber)
{
    // Field 2 is read below and field 3 holds the date of most kinds, so a line cut into three
    // fields or fewer is no record.
    if (fields.size() < 4)
        return std::nullopt;
    fields = trimmedFields(std::move(fields));
    const std::optional<double> kind = fieldNumber(fields.at(2));
    if (!kind)
        return std::nullopt;
    // Counted before the fields are moved into the record, which leaves the list without a known
    // content.
    const qsizetype count = fields.size();
    return QuarnelRecord{lineNumber, text, std::move(fields), wholeOf<std::int32_t>(*kind), count};
}

HerdHeader herdHeaderOf(const QStringList &lines)
{
    // value() gives an empty text past the end, so an empty file or a short first line yields
    // blank names and variant 1. The variant is compared as text: " 2 " is 2 once trimmed, but
    // "2.0" is variant 1.
    const QStringList fields = lines.isEmpty() ? QStringList() : trimmedFields(fieldsAsTyped(lines.first()));
    return {fields.value(0), fields.value(1), fields.value(2) == QLatin1String("2") ? 2 : 1};
}

std::optional<double> fieldNumber(const QString &text)
{
    const std::optional<double> value = vb::numberFromText(text);
    // A NaN would pass the clamp in wholeOf and make its cast to an integer undefined.
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

double amountAt(const QuarnelRecord &line, int field, int decimals)
{
    const std::optional<double> value = fieldNumber(line.at(field));
    return value ? rounded(*value, decimals) : 0.0;
}

vb::Currency moneyOf(double amount)
{
    // The bound holds for both signs and shuts out 9.0e14 itself; such an amount gives a default
    // Currency instead of being converted.
    return std::fabs(amount) < 9.0e14 ? vb::Currency::fromDouble(amount) : vb::Currency{};
}

bool isMedicine(const QuarnelRecord &line) { return isFiveDigitKind(line.at(2), u'1'); }
bool isAction(const QuarnelRecord &line) { return isFiveDigitKind(line.at(2), u'2'); }

QString actionKey(const QString &name)
{
    const QString upper = name.toUpper();
    // The name is matched in any case but keeps its own: "Foster" becomes "XFoster".
    return upper == QLatin1String("FOSTER") || upper == QLatin1String("IMPLANT") ? QLatin1Char('X') + name : name;
}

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
    // Kind 64 and the five-digit kinds are tested by themselves because fixedCode gives them an
    // empty code.
    return line.kind == 64 || isMedicine(line) || isAction(line) || !fixedCode(line.kind).isEmpty();
}

KindFields kindLength(const QuarnelRecord &line)
{
    // Tested before the switch, as these kinds are known by a pattern. In each pair the most
    // fields come first, then the fewest: a medicine line gives 5 or 6.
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

KindFields kindFields(const QuarnelRecord &line)
{
    KindFields kind = kindLength(line);
    // Kind 13 (15 fields, 8 needed) is open ended; kind 64 (11 and 11) is not, nor is an unknown
    // kind.
    kind.openEnded = kind.fewest < kind.fields;
    return kind;
}

bool isReadKind(const QuarnelRecord &line) { return kindLength(line).fields > 0; }

std::optional<LineKind> lineKindOf(QStringView text)
{
    // FileWidth calls this function to learn the kinds of a file's lines, so the line is read here
    // with a default width; only its kind is used.
    const std::optional<QuarnelRecord> line = quarnel::record(text.toString(), 0, FileWidth());
    const qsizetype most = line ? kindFields(*line).fields : 0;
    if (most == 0)
        return std::nullopt;
    return LineKind{most, false};
}

// Gives the first lack found, in the order date, then ear tag. It does not look at the kind, which
// isAnimalLine tests first.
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

QString whyNoEventOf(const QuarnelRecord &line)
{
    if (line.kind == 43 && line.at(4).isEmpty())
        return QStringLiteral("field 4 of a calving is blank");
    if ((isMedicine(line) || isAction(line)) && line.at(1).isEmpty())
        return QStringLiteral("field 1 names no item");
    if (line.kind == 96) {
        // A bull run needs both dates, and the first that fails is named: a good field 3 with a
        // blank field 4 gives "field 4 of a bull run gives no date".
        for (const int field : {3, 4})
            if (!quarnel::dateOf(line.at(field)))
                return line.at(field).isEmpty() ? QStringLiteral("field %1 of a bull run gives no date").arg(field)
                                                 : QStringLiteral("the date '%1' of field %2 is no date").arg(line.at(field)).arg(field);
    }
    if ((line.kind == 95 || line.kind == 96) && line.at(5).isEmpty())
        return QStringLiteral("field 5 names no animal");
    return {};
}

bool dateRequired(const QuarnelRecord &line)
{
    // These kinds are no events by isEvent, yet their date must be converted.
    if (line.kind == 13 || line.kind == 79 || line.kind == 82)
        return true;
    // Kind 96 is left out because whyNoEventOf already tests both its dates, and a bad one passes
    // the line over instead of throwing. An event line passed over for another reason, such as a
    // calving with a blank field 4, is not held to its date either.
    return line.kind != 96 && isEvent(line) && whyNoEventOf(line).isEmpty();
}

vb::Date requiredDate(const QuarnelRecord &line)
{
    const std::optional<vb::Date> date = quarnel::dateOf(line.at(3));
    // notADate throws and never returns, so the dereference below always has a date.
    if (!date)
        notADate(line);
    return *date;
}

QString dateTableKind(const QuarnelRecord &line)
{
    // forEachDate compares this text with the table's record names, so 12345 must come out as
    // "1####" exactly, while kind 43 comes out as "43".
    if (isMedicine(line))
        return QStringLiteral("1####");
    if (isAction(line))
        return QStringLiteral("2####");
    return QString::number(line.kind);
}

bool datesRead(const QuarnelRecord &line)
{
    // Kinds 11 and 96 are named here because dateRequired is false for both, though their date
    // fields are read.
    return line.kind == 11 || line.kind == 96 || dateRequired(line);
}

QStringList lines(const QByteArray &bytes)
{
    return DecodedLines::list(bytes);
}

std::optional<QuarnelRecord> record(const QString &line, std::int32_t lineNumber, const FileWidth &width)
{
    if (line.isEmpty())
        return std::nullopt;
    // recordOf counts every field; the count is then taken anew for a kind of known length, while
    // an unknown kind keeps the whole count.
    std::optional<QuarnelRecord> record = recordOf(fieldsAsTyped(line), line, lineNumber);
    // Empty fields past the kind's last that a spreadsheet or a separator ending each line padded
    // it with move nothing.
    if (record)
        if (const qsizetype most = kindFields(*record).fields; most > 0)
            record->counted = countedFields(record->fields, most, width);
    return record;
}

std::optional<vb::Date> dateOf(const QString &text)
{
    const std::optional<vb::Date> date = vb::dateFromText(text);
    if (!date)
        return std::nullopt;
    // Drops the time of day: serial 43997.75 becomes 43997, so a date typed with a time equals the
    // same day typed without one.
    return vb::Date{std::floor(date->serial)};
}

std::int32_t variant(const QStringList &lines)
{
    return herdHeaderOf(lines).variant;
}

} // namespace import::readers::quarnel
