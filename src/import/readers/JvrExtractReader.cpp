#include "import/readers/JvrExtractReader.h"

#include "import/readers/FieldRanges.h"
#include "import/readers/TextLines.h"
#include "vb/DateFunctions.h"
#include "veyanimals/CHerdDetails.h"
#include "veyanimals/HerdObjects.h"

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

// d/m/yyyy, the day and month of one or two digits.
std::optional<vb::Date> parseDate(QStringView view)
{
    const qsizetype dayEnd = view.indexOf(u'/');
    const qsizetype monthEnd = dayEnd < 0 ? -1 : view.indexOf(u'/', dayEnd + 1);
    if (monthEnd < 0)
        return std::nullopt;
    const auto day = digitRun(view.first(dayEnd), 1, 2);
    const auto month = digitRun(view.sliced(dayEnd + 1, monthEnd - dayEnd - 1), 1, 2);
    const auto year = digitRun(view.sliced(monthEnd + 1), 4, 4);
    if (!day || !month || !year)
        return std::nullopt;
    const QDate date(*year, *month, *day);
    if (!date.isValid() || date.year() < 1900)
        return std::nullopt;
    return vb::fromQDate(date);
}

std::optional<std::int32_t> parseWhole(QStringView text, std::int32_t low, std::int32_t high)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high || text.startsWith(QLatin1Char('+')))
        return std::nullopt;
    return value;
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
    const std::optional<double> plain = plainDecimal(text);
    const double value = plain ? *plain : QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(value) || value < low || value > high)
        return std::nullopt;
    return value;
}

bool afterToday(const vb::Date &date, const std::optional<vb::Date> &today)
{
    return today && date.serial > today->serial;
}

std::optional<vb::Date> parseEventDate(QStringView text, const CLivestock &animal,
                                       const std::optional<vb::Date> &today, QString &reason)
{
    const auto date = parseDate(text);
    if (!date)
        reason = QStringLiteral("the date is not a date written dd/mm/yyyy");
    else if (date->serial < animal.DOB.serial)
        reason = QStringLiteral("the date is before the animal's birth date");
    else if (afterToday(*date, today))
        reason = QStringLiteral("the date is later than today");
    else
        return date;
    return std::nullopt;
}

// Every field of a record goes to a text column of the dataset (or is a short number).
QString tooLongField(const CsvFieldViews &fields)
{
    for (qsizetype i = 1; i < fields.size(); ++i)
        if (fields.at(i).size() > kTextColumn)
            return QStringLiteral("field %1 is longer than %2 characters").arg(i + 1).arg(kTextColumn);
    return {};
}

// How many records of each kind name an animal's line number.
struct RecordCounts {
    std::size_t usages = 0, calvings = 0, movements = 0, recordings = 0;
};
using CountsByLine = QHash<std::int32_t, RecordCounts>;

// Counted ahead from each line's tag and line number as most lines write them (a one-letter tag,
// a comma, the digits), so that an animal's holders are made to size once: a line written
// otherwise is only left out of the counts.
CountsByLine countRecords(const DecodedLines &lines)
{
    CountsByLine counts;
    RecordCounts run; // the lines of one animal in a row, added up before one look-up
    std::int32_t runNumber = 0;
    const auto flush = [&] {
        if (runNumber == 0)
            return;
        RecordCounts &total = counts[runNumber];
        total.usages += run.usages;
        total.calvings += run.calvings;
        total.movements += run.movements;
        total.recordings += run.recordings;
        run = {};
    };
    for (qsizetype at = 0; at < lines.size(); ++at) {
        const QString line = lines.at(at);
        if (line.size() < 3 || line.at(1) != u',')
            continue;
        std::int32_t number = 0;
        qsizetype i = 2;
        for (; i < line.size() && line.at(i) >= u'0' && line.at(i) <= u'9' && number <= kMaxLineNumber; ++i)
            number = number * 10 + (line.at(i).unicode() - u'0');
        if (i == 2 || number == 0)
            continue;
        if (number != runNumber) {
            flush();
            runNumber = number;
        }
        switch (line.front().toUpper().unicode()) {
        case u'T':
            ++run.recordings;
            break;
        case u'C':
            ++run.calvings;
            break;
        case u'D':
        case u'S':
        case u'P':
            ++run.usages;
            break;
        case u'I':
        case u'O':
        case u'Z':
            ++run.movements;
            break;
        default:
            break;
        }
    }
    flush();
    return counts;
}

class ExtractReading {
public:
    ExtractReading(const JvrExtractReader::Target &target, CountsByLine counts) : m_target(target), m_counts(std::move(counts))
    {
        m_calvingItem = fixedItem(QStringLiteral("B"));
        m_dryOffItem = fixedItem(QStringLiteral("D"));
        m_pdItem = fixedItem(QStringLiteral("P"));
    }

    // Empty when the record was taken, else why not. fileLine: where it is, from 1.
    QString take(const Fields &fields, std::int32_t fileLine)
    {
        const char16_t tag = recordTag(fields.at(0));
        const int needed = fieldsOf(tag);
        if (needed == 0)
            return QStringLiteral("unknown record type \"") + fields.at(0).toString() + QLatin1Char('"');
        if (fields.size() < needed)
            return QStringLiteral("too few fields: %1 of %2").arg(fields.size()).arg(needed);
        if (tag == u'H')
            return QStringLiteral("the herd header is given twice");
        if (const QString tooLong = tooLongField(fields); !tooLong.isEmpty())
            return tooLong;
        if (tag == u'E')
            return QStringLiteral("an end record before the last line");
        if (tag == u'A')
            return animal(fields, fileLine);
        QString reason;
        CLivestock *cow = animalOf(fields.at(1), reason);
        if (!cow)
            return reason;
        const auto date = parseEventDate(fields.at(2), *cow, m_target.today, reason);
        if (!date)
            return reason;
        return event(tag, fields, *cow, *date);
    }

    qsizetype animalsRead() const { return m_byLine.size(); }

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

    CLivestock *animalOf(QStringView lineNumber, QString &reason) const
    {
        const auto number = parseWhole(lineNumber, 1, kMaxLineNumber);
        if (!number) {
            reason = QStringLiteral("the line number is not a whole number from 1 to 999999");
            return nullptr;
        }
        CLivestock *cow = m_byLine.value(*number);
        if (!cow)
            reason = QStringLiteral("no animal with line number %1 comes before this line").arg(*number);
        return cow;
    }

    QString animal(const Fields &f, std::int32_t fileLine)
    {
        const QString earTag = f.at(1).toString();
        if (earTag.isEmpty())
            return QStringLiteral("the ear tag is missing");
        if (earTag.size() > kMaxEarTag)
            return QStringLiteral("the ear tag is longer than 20 characters");
        const auto number = parseWhole(f.at(2), 1, kMaxLineNumber);
        if (!number)
            return QStringLiteral("the line number is not a whole number from 1 to 999999");
        if (m_byLine.contains(*number))
            return QStringLiteral("line number %1 is already given").arg(*number);
        const QString key = m_functions.CreateExistingAnimalKey(earTag);
        if (m_target.animals.Exists(key))
            return repeatedEarTag(earTag, m_target.animals.Item(key));
        const auto dob = parseDate(f.at(4));
        if (!dob)
            return QStringLiteral("the birth date is not a date written dd/mm/yyyy");
        if (afterToday(*dob, m_target.today))
            return QStringLiteral("the birth date is later than today");
        const QString sex = f.at(5).toString().toUpper();
        static const QStringList sexes{QStringLiteral("F"), QStringLiteral("H"), QStringLiteral("M"),
                                       QStringLiteral("B"), QStringLiteral("S")};
        if (!sexes.contains(sex))
            return QStringLiteral("the sex is not one of F, H, M, B, S");
        CLivestock &cow = m_target.animals.Create(earTag, {}, key, std::nullopt, QString::number(*number));
        cow.MROID = *number;
        const RecordCounts counts = m_counts.value(*number);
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
        m_byLine.insert(*number, &cow);
        m_fileLines.insert(*number, fileLine);
        return {};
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
    // pregnancy diagnosis none).
    template <class Fill>
    static QString usage(veyanimals::CUsages &holder, const vb::Date &date, std::int32_t item, const QString &what,
                         const Fill &fill)
    {
        veyanimals::CUsage *event = holder.CreateNew(date, item);
        if (!event)
            return what + QStringLiteral(" on this day is already given");
        event->UseDays = 1;
        fill(*event);
        return {};
    }

    QString event(char16_t tag, const Fields &f, CLivestock &cow, const vb::Date &date)
    {
        if (tag == u'C') {
            const QString reason = usage(cow.Calvings, date, m_calvingItem, QStringLiteral("a calving"),
                                         [](veyanimals::CUsage &u) { builtIn(u, QStringLiteral("B")); });
            if (reason.isEmpty())
                ++cow.LactNo;
            return reason;
        }
        if (tag == u'D')
            return usage(cow.Usages, date, m_dryOffItem, QStringLiteral("a drying off"),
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
            return usage(cow.Usages, date, item, QStringLiteral("a service of this sire"), [&](veyanimals::CUsage &u) {
                             u.DSIdentifier = shared(key);
                             u.UseDSIDType = QStringLiteral("ZI");
                             u.ImplantSireName = name;
                         });
        }
        if (tag == u'P') {
            const QString result = f.at(3).toString().toUpper();
            static const QStringList results{QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("T"),
                                             QStringLiteral("?")};
            if (!results.contains(result))
                return QStringLiteral("the result is not one of +, -, T, ?");
            return usage(cow.Usages, date, m_pdItem, QStringLiteral("a pregnancy diagnosis"),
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

    static QString recording(const Fields &f, CLivestock &cow, const vb::Date &date)
    {
        std::optional<double> milk[3];
        for (int i = 0; i < 3; ++i) {
            milk[i] = parseNumber(f.at(3 + i), 0, 200, -1);
            if (!milk[i])
                return QStringLiteral("milking %1 is not a number of kg from 0 to 200").arg(i + 1);
        }
        if (*milk[0] < 0 && *milk[1] < 0 && *milk[2] < 0)
            return QStringLiteral("no milking is weighed");
        const auto fat = parseNumber(f.at(6), 0, 100, 0), protein = parseNumber(f.at(7), 0, 100, 0),
                   lactose = parseNumber(f.at(8), 0, 100, 0);
        if (!fat || !protein || !lactose)
            return QStringLiteral("fat, protein and lactose must be percentages from 0 to 100");
        const auto cells = f.at(9).isEmpty() ? std::optional<std::int32_t>(0) : parseWhole(f.at(9), 0, 99999);
        if (!cells)
            return QStringLiteral("the cell count is not a whole number from 0 to 99999");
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
        r.SampleID = f.at(10).toString();
        return {};
    }

    static QString movement(char16_t tag, const Fields &f, CLivestock &cow, const vb::Date &date)
    {
        QString type = tag == u'O' ? QStringLiteral("X") : QString(QChar(tag));
        if (tag == u'I') {
            const QString how = f.at(3).toString().toUpper();
            if (!how.isEmpty() && how != QLatin1String("P") && how != QLatin1String("B"))
                return QStringLiteral("how it came in is not P or B");
            type = how.isEmpty() ? QStringLiteral("P") : how;
        }
        if (!cow.Movements.CreateNew(date, type))
            return QStringLiteral("this movement on this day is already given");
        return {};
    }

    // One copy of each text that repeats from record to record (sire codes, names and item keys):
    // a herd's services name a few dozen sires thousands of times.
    const QString &shared(QStringView text)
    {
        const QString copy = text.toString();
        auto held = m_texts.constFind(copy);
        if (held == m_texts.constEnd())
            held = m_texts.insert(copy);
        return *held;
    }

    const JvrExtractReader::Target &m_target;
    veyanimals::cImport_Functions m_functions;
    QSet<QString> m_texts;
    QHash<std::int32_t, CLivestock *> m_byLine;
    QHash<std::int32_t, std::int32_t> m_fileLines; // an animal's line number -> its line in the file
    const CountsByLine m_counts;
    std::int32_t m_calvingItem = 0, m_dryOffItem = 0, m_pdItem = 0;
};

bool isVersionLine(const QString &line)
{
    if (isOverlong(line))
        return false;
    QString reason;
    const auto fields = splitCsvFields(line, reason);
    return fields && fields->size() >= 2 && fields->at(0).compare(kFormatTag, Qt::CaseInsensitive) == 0 &&
           fields->at(1) == QString::number(JvrExtractReader::kVersion);
}

std::optional<QStringList> headerFields(const QString &line)
{
    if (isOverlong(line))
        return std::nullopt;
    QString reason;
    auto fields = splitCsvFields(line, reason);
    if (!fields || fields->size() < fieldsOf(u'H') ||
        fields->at(0).compare(QLatin1String("H"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return fields;
}

// The first two lines, when their bytes are plain ASCII and a third line follows: every decoding
// of the file reads such bytes alike, so the rest of the file need not be decoded to know them.
std::optional<std::pair<QString, QString>> leadingAsciiLines(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    std::array<QString, 2> lines;
    qsizetype start = 0;
    for (QString &line : lines) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') {
            if (static_cast<unsigned char>(bytes[end]) >= 0x80)
                return std::nullopt;
            ++end;
        }
        if (end == bytes.size())
            return std::nullopt;
        line = QString::fromLatin1(bytes.sliced(start, end - start));
        start = end + (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1);
    }
    return std::pair{lines[0], lines[1]};
}

// A line as a message shows it: between quotes, cut short when long.
QString shownLine(QStringView line)
{
    constexpr qsizetype kShown = 40;
    const QStringView text = line.trimmed();
    return QLatin1Char('"') + text.first(std::min(text.size(), kShown)).toString() +
           (text.size() > kShown ? QStringLiteral("...\"") : QStringLiteral("\""));
}

// The records between the herd header and the end record, which must be the last line that is
// not empty and count them: a file cut short, or added to, is told by it.
struct RecordsExtent {
    qsizetype endLine = 0; // index of the end record
    qsizetype records = 0; // lines that are not empty between the header and the end record
    QString refusal;
};

RecordsExtent recordsExtent(const DecodedLines &lines)
{
    RecordsExtent extent;
    qsizetype last = lines.size() - 1;
    while (last > 1 && lines.at(last).trimmed().isEmpty())
        --last;
    const QString where = QString::number(last + 1);
    const QString lastLine = lines.at(last);
    CsvFieldViews fields;
    QString reason;
    if (last < 2 || !fields.split(lastLine, reason) || recordTag(fields.at(0)) != u'E') {
        extent.refusal = QStringLiteral("The extract is incomplete: it ends at line %1 (%2) without its end record.")
                             .arg(where, shownLine(lastLine));
        return extent;
    }
    const auto counted = fields.size() >= 2 ? parseWhole(fields.at(1), 0, std::numeric_limits<std::int32_t>::max())
                                            : std::nullopt;
    if (!counted) {
        extent.refusal = QStringLiteral("The extract is incomplete: its end record at line %1 gives no count of records.")
                             .arg(where);
        return extent;
    }
    extent.endLine = last;
    for (qsizetype i = 2; i < last; ++i)
        if (!lines.at(i).trimmed().isEmpty())
            ++extent.records;
    if (extent.records != *counted)
        extent.refusal = QStringLiteral("The extract is incomplete: its end record at line %1 counts %2 records, "
                                        "but %3 come before it.")
                             .arg(where)
                             .arg(*counted)
                             .arg(extent.records);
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

} // namespace

bool JvrExtractReader::check(const QByteArray &bytes)
{
    if (const auto leading = leadingAsciiLines(bytes))
        return isVersionLine(leading->first) && headerFields(leading->second).has_value();
    const QStringList lines = decodeLines(bytes);
    return lines.size() >= 2 && isVersionLine(lines.at(0)) && headerFields(lines.at(1)).has_value();
}

JvrExtractReader::Result JvrExtractReader::read(QByteArray bytes, const Target &target, const Progress &progress)
{
    DecodedLines lines(std::exchange(bytes, QByteArray()));
    Result result;
    const auto header =
        lines.size() >= 2 && !isOverlong(lines.at(0)) && !isOverlong(lines.at(1)) && isVersionLine(lines.at(0))
            ? headerFields(lines.at(1))
            : std::nullopt;
    if (!header) {
        result.rejects.push_back(
            {1, rejectText(lines.value(0)), QStringLiteral("not a JVR extract of version 1 with its herd header")});
        result.refusal = QStringLiteral("It is not a JVR extract of version 1 with its herd header.");
        return result;
    }
    const RecordsExtent extent = recordsExtent(lines);
    if (!extent.refusal.isEmpty()) {
        result.refusal = extent.refusal;
        return result;
    }
    ExtractReading::header(*header, target.herd);
    ExtractReading reading(target, countRecords(lines));
    const qsizetype total = extent.endLine;
    Fields fields;
    for (qsizetype i = 2; i < total; ++i) {
        if (i % kProgressEvery == 0) {
            lines.dropBefore(i); // the herd read so far takes the room of the bytes read
            if (progress)
                progress(i, total);
        }
        const QString line = lines.at(i);
        if (line.trimmed().isEmpty())
            continue;
        QString reason;
        const auto fileLine = static_cast<std::int32_t>(i + 1);
        if (isOverlong(line))
            reason = overlongReason();
        else if (fields.split(line, reason))
            reason = reading.take(fields, fileLine);
        if (!reason.isEmpty())
            result.rejects.push_back({fileLine, rejectText(line), reason});
    }
    result.refusal = tooLittleRead(result.rejects, extent.records, reading.animalsRead());
    if (progress)
        progress(total, total);
    return result;
}

} // namespace import::readers
