// The ICBF herd file's frame: its field maps, dates, animal keys, the file version and the check.
#include "import/readers/IcbfHerdFileReader.h"
#include "import/readers/FieldRanges.h"
#include "import/readers/TypedCommaReading.h"
#include "import/readers/FirstGiven.h"
#include "import/readers/HerdDates.h"
#include "import/readers/TextLines.h"

#include "vb/DateFunctions.h"
#include "vb/Format.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace import::readers {

namespace {

// The named animal's columns of the pedigree types (with "_S" and "_D" on an embryo implant).
const QStringList kNamedAnimal = {QStringLiteral("ANIMALTAG"), QStringLiteral("TAGTYPE"), QStringLiteral("JUMBOTAG"),
                                  QStringLiteral("BIRTHDATE"), QStringLiteral("HERDBOOK"), QStringLiteral("TATTOO"),
                                  QStringLiteral("PEDIGREENAME"), QStringLiteral("BREED1"), QStringLiteral("BREED2"),
                                  QStringLiteral("COUNTRY")};

QStringList columnsOf(const QString &type)
{
    const auto list = [](std::initializer_list<const char *> names) {
        QStringList out;
        for (const char *name : names)
            out << QLatin1String(name);
        return out;
    };
    if (type == QLatin1String("FIL"))
        return list({"VERSION"});
    if (type == QLatin1String("HRD"))
        return list({"HERDNUMBER", "OWNER", "HERDNAME", "VILLAGE", "TOWN", "COUNTY", "COUNTRY", "PHONE", "FAX",
                     "MOBILE", "EMAIL"});
    if (type == QLatin1String("AID"))
        return list({"ANIMALID", "ANIMALTAG", "TAGTYPE", "JUMBOTAG", "SEX", "BIRTHDATE", "BREED1", "BREED2",
                     "COLOUR", "LACTATION", "ANIMALTYPE", "ARRIVALDATE", "DEPARTDATE", "DATEDIED", "CASTRATEDATE",
                     "HERDBOOK", "TATTOO", "PEDIGREENAME"});
    if (type == QLatin1String("SIR") || type == QLatin1String("DAM") || type == QLatin1String("PBU"))
        return QStringList{QStringLiteral("ANIMALID")} + kNamedAnimal;
    if (type == QLatin1String("AIS"))
        return QStringList{QStringLiteral("ANIMALID"), QStringLiteral("AIDATE")} + kNamedAnimal;
    if (type == QLatin1String("EMI")) {
        QStringList out{QStringLiteral("ANIMALID"), QStringLiteral("IMPLANTDATE")};
        for (const QString &name : kNamedAnimal)
            out << name + QStringLiteral("_S");
        for (const QString &name : kNamedAnimal)
            out << name + QStringLiteral("_D");
        return out;
    }
    if (type == QLatin1String("MMR"))
        return list({"ANIMALID", "RECDATE", "YIELD", "FAT", "PROTEIN", "LACTOSE", "SCC"});
    if (type == QLatin1String("LAC"))
        return list({"ANIMALID", "CALVEDATE", "CALVEDIFF", "DRIEDDATE"});
    if (type == QLatin1String("CLS"))
        return list({"ANIMALID", "CLASSDATE", "LOCOMOTION", "CONDITION"});
    if (type == QLatin1String("PDS"))
        return list({"ANIMALID", "PDDATE", "LOCOMOTION", "CONDITION"});
    if (type == QLatin1String("BET"))
        return list({"ANIMALID", "EVALUATIONDATE", "CARCWT"});
    if (type == QLatin1String("BLR"))
        return list({"ANIMALID", "SCOREDATE", "LOCOMOTION"});
    if (type == QLatin1String("AWT"))
        return list({"ANIMALID", "WEIGHTDATE", "WEIGHT", "CARCASSEGRADE"});
    if (type == QLatin1String("EMF"))
        return list({"ANIMALID", "FLUSHDATE"});
    return {};
}

const QStringList kSireAncestors = {QStringLiteral("ASS"), QStringLiteral("ADS"), QStringLiteral("SSS"),
                                    QStringLiteral("SDS"), QStringLiteral("DSS"), QStringLiteral("DDS")};
const QStringList kDamAncestors = {QStringLiteral("ASD"), QStringLiteral("ADD"), QStringLiteral("SSD"),
                                   QStringLiteral("SDD"), QStringLiteral("DSD"), QStringLiteral("DDD")};

// The map a line of this type is read with, and whether the version's passes read it at all.
QString mapTypeOf(const QString &type)
{
    if (kSireAncestors.contains(type))
        return QStringLiteral("SIR");
    if (kDamAncestors.contains(type))
        return QStringLiteral("DAM");
    return type;
}

bool readInVersion(const QString &type, double version)
{
    if (type == QLatin1String("BET") || type == QLatin1String("BLR"))
        return version >= 1.2;
    return !columnsOf(mapTypeOf(type)).isEmpty();
}

// What the date column of a record type (read with its type's map) dates; none when the column
// holds no date.
std::optional<DateRole> dateRoleOf(const QString &mapType, const QString &column)
{
    for (const DateColumn &date : IcbfHerdFileReader::dateColumns())
        if (date.record == mapType && date.column == column)
            return date.role;
    return std::nullopt;
}

// An ICBF animal number: the registry's number of the animal, a whole number written in digits
// alone (so that 1,001 is a number typed with a thousands comma, never an animal 1 whose ear tag
// is 001). The read keeps it as written, so the column holds any text: only the number's form is
// judged.
constexpr NumberRange kIcbfAnimalNumber{0, 999999999999999};

// The range of a column the read keeps as a number, and whether only whole ones; nothing for a
// column of any other value. A calving difficulty is any text (a number 1 to 4 names one, anything
// else is "ICBF Event"), but a decimal comma may have cut one.
std::optional<std::pair<NumberRange, bool>> icbfNumberColumn(const QString &type, const QString &name)
{
    using Number = std::pair<NumberRange, bool>;
    if (name == QLatin1String("ANIMALID"))
        return Number{kIcbfAnimalNumber, true};
    if (type == QLatin1String("MMR")) {
        if (name == QLatin1String("YIELD"))
            return Number{kMilkKg, false};
        if (name == QLatin1String("FAT"))
            return Number{kFatPercent, false};
        if (name == QLatin1String("PROTEIN"))
            return Number{kProteinPercent, false};
        if (name == QLatin1String("LACTOSE"))
            return Number{kLactosePercent, false};
        if (name == QLatin1String("SCC"))
            return Number{kCellCount, false}; // 152.4 is read as 152
    }
    if (type == QLatin1String("AID") && name == QLatin1String("LACTATION"))
        // The most of any animal: the check holds each to its own age.
        return Number{{0, static_cast<double>(mostLactations(std::nullopt, vb::Date{}))}, true};
    if ((type == QLatin1String("AWT") && name == QLatin1String("WEIGHT")) ||
        (type == QLatin1String("BET") && name == QLatin1String("CARCWT")))
        return Number{kWeightKg, false};
    if ((type == QLatin1String("CLS") || type == QLatin1String("PDS") || type == QLatin1String("BLR")) &&
        (name == QLatin1String("LOCOMOTION") || name == QLatin1String("CONDITION")))
        return Number{kScore, false};
    if (type == QLatin1String("LAC") && name == QLatin1String("CALVEDIFF"))
        return Number{kAnyQuantity, false};
    return std::nullopt;
}

// What each column of a record type may hold, and how many fields its lines give: what a line
// read as its commas split it is held to, and what a number a decimal comma may have cut in it is
// judged by (FieldRanges.h).
struct IcbfKind {
    ColumnRules rules; // in column order, RECORDID left out
    KindFields fields;
};

// A column of any text its dataset column holds.
ColumnRule textColumn(int at)
{
    return ColumnRule::check(at, [](QStringView value) { return value.size() <= kTextColumn; });
}

IcbfKind icbfKind(const QString &type, const IcbfFieldMap &map)
{
    IcbfKind kind;
    const QString mapType = mapTypeOf(type);
    for (int at = 1; at < map.size(); ++at) {
        const QString name = map.key(at);
        if (const auto number = icbfNumberColumn(type, name)) {
            const ColumnRule rule = ColumnRule::number(at, number->first, number->second);
            kind.rules.push_back(name == QLatin1String("ANIMALID") ? rule.asWritten() : rule);
        }
        else if (dateRoleOf(mapType, name))
            kind.rules.push_back(ColumnRule::check(at, [](QStringView value) {
                return value.isEmpty() || icbfDate(value.toString());
            }));
        else if (type == QLatin1String("AWT") && name == QLatin1String("CARCASSEGRADE"))
            kind.rules.push_back(ColumnRule::text(at)); // any grade: the weight is a carcass weight
        else if (name == QLatin1String("ANIMALTYPE"))
            // A type is a code in letters ("AI", a reference animal): digits alone there are more
            // likely what a comma typed in the lactation before it left (0,5).
            kind.rules.push_back(textColumn(at).seldom([](QStringView value) {
                return !value.isEmpty() && std::all_of(value.begin(), value.end(), [](QChar c) { return c.isDigit(); });
            }));
        else
            kind.rules.push_back(textColumn(at));
    }
    // The herd header's last column only tells the version. A weight's grade is free text after
    // it: a weight and its grade as the commas split them (550,5) read again as one weight of a
    // line that leaves its grade off, the guess a line is noted for.
    const qsizetype unread = map.contains(QStringLiteral("HERDPLUS")) || type == QLatin1String("AWT") ? 1 : 0;
    kind.fields = {map.size(), map.size() - unread};
    return kind;
}

// Why the value of a column cannot stand (a number out of its range or no number, a date that is
// none or out of its range, a text too long); empty when it can. born: the animal's birth date,
// for its lactations.
QString icbfColumnFault(const QString &type, const QString &name, const ColumnRule &rule, const QString &value,
                    const vb::Date &today, std::optional<vb::Date> born)
{
    if (value.size() > kTextColumn)
        return QStringLiteral("a %1 longer than %2 characters").arg(name).arg(kTextColumn);
    if (const std::optional<DateRole> role = dateRoleOf(mapTypeOf(type), name)) {
        const std::optional<double> day = icbfDate(value);
        if (const QString fault = day ? dateFault(vb::Date{*day}, *role, today) : QString(); !fault.isEmpty())
            return QStringLiteral("a %1 of %2, which %3").arg(name, value, fault);
        // A date in another order (a month-first one) would be read as no date at all.
        if (!day && !value.isEmpty())
            return QStringLiteral("a %1 of %2, not a date of eight digits, year, month, day").arg(name, value);
        return {};
    }
    if (!rule.range() || value.isEmpty() || name == QLatin1String("CALVEDIFF") || name == QLatin1String("ANIMALID"))
        return {};
    const std::optional<double> number = icbfNumber(value);
    // A quoted value or a decimal comma would be read as no value.
    if (!number)
        return QStringLiteral("a %1 of %2, not a number").arg(name, value);
    NumberRange range = *rule.range();
    if (name == QLatin1String("LACTATION"))
        range.high = mostLactations(born, today);
    if (!range.holds(*number))
        return QStringLiteral("a %1 of %2, not %3").arg(name, value, range.text());
    if (rule.whole() && *number != std::floor(*number))
        return QStringLiteral("a %1 of %2, not a whole number").arg(name, value);
    return {};
}

// What the line's fields can mean: each value one its column can hold (icbfColumnFault), in column
// order, so that the first field at fault is the one named; where a decimal comma may have cut
// a number before it, the number as typed. Empty when every field fits.
QString outOfRange(const QString &type, const CsvFieldViews &cells, const IcbfFieldMap &map, const IcbfKind &kind,
                   const vb::Date &today)
{
    const std::optional<double> birth =
        type == QLatin1String("AID") ? icbfDate(cells.at(map.value(QStringLiteral("BIRTHDATE"))).toString()) : std::nullopt;
    const std::optional<vb::Date> born = birth ? std::optional<vb::Date>(vb::Date{*birth}) : std::nullopt;
    for (const ColumnRule &rule : kind.rules) {
        if (rule.at() >= cells.size())
            break;
        const QString fault = icbfColumnFault(type, map.key(rule.at()), rule, cells.at(rule.at()).toString(), today, born);
        if (!fault.isEmpty())
            return withCutBefore(fault, cells, kind.rules, rule.at());
    }
    return {};
}

// A line of too few fields, of more than its record type has, or of a value its column cannot
// hold: what is wrong (after "<type> record has "); empty when nothing is.
QString icbfLineFault(const QString &type, const CsvFieldViews &cells, const IcbfFieldMap &map, const IcbfKind &kind,
                  const FileWidth &width, const vb::Date &today)
{
    // The herd header's last column only tells the version: it is never read.
    const qsizetype needed = map.size() - (map.contains(QStringLiteral("HERDPLUS")) ? 1 : 0);
    if (cells.size() < needed)
        return QString::number(cells.size()) + QStringLiteral(" fields, ") + QString::number(needed) + QStringLiteral(" needed");
    // More fields than the type has: a value cut in two (a decimal comma) has moved each later
    // one a column on, where it would read as another column's value. The file line's date
    // after its version is never read. Empty fields past the last column that a spreadsheet
    // padded the line with move nothing, nor do those of a line ending with a separator more than
    // the file's others where its columns hold it (an empty field is no half of a cut: readsPadded).
    if (const qsizetype counted = countedFields(cells, map.size(), width);
        counted > map.size() && type != QLatin1String("FIL") && !readsPadded(cells, counted, kind.rules, kind.fields)) {
        // The file has no quotes: a quoted value holding a comma is what made the line too long.
        for (qsizetype i = 0; i < counted; ++i)
            if (cells.at(i).startsWith(u'"') || cells.at(i).endsWith(u'"'))
                return QStringLiteral("field %1 (%2) quoted; an ICBF file's fields are cut at every comma, unquoted")
                    .arg(i + 1)
                    .arg(cells.at(i));
        return withCutNumberNote(QString::number(counted) + QStringLiteral(" fields, at most ") + QString::number(map.size()),
                                 cells, kind.rules, kind.fields);
    }
    return outOfRange(type, cells, map, kind, today);
}

// A file line whose version a decimal comma cut (FIL,1,2,20240101): read as its commas split it,
// the version is the whole part (1), which drops the records of the version it gives (1.2) in
// silence; the field after it is the file's date, never one to three digits. Why, where the cut
// reads another version; empty otherwise (1,0 and 1,04 read as 1.0 either way).
QString versionCut(const QStringList &fields)
{
    static const QRegularExpression whole(QStringLiteral("^[0-9]+$")), fraction(QStringLiteral("^[0-9]{1,3}$"));
    const QString &number = fields.value(1), &after = fields.value(2);
    if (!whole.match(number).hasMatch() || !fraction.match(after).hasMatch())
        return {};
    const QString split = vb::formatNumber(number.toDouble(), QStringLiteral("###0.0"));
    const QString joined = vb::formatNumber((number + u'.' + after).toDouble(), QStringLiteral("###0.0"));
    if (split == joined)
        return {};
    return QStringLiteral("FIL record has a VERSION typed %1,%2: read as its commas split it the file is of version %3, "
                          "not %4; write the version with a decimal point")
        .arg(number, after, split, joined);
}

// Why a line written between quotes cannot be read: a spreadsheet that saves every cell quoted
// ("AID","1001",...) leaves each record type in quotes, which no pass would read. Empty for a
// line whose record type is unquoted, or no type of the file even in quotes.
QString icbfQuotedRecord(const QStringList &fields)
{
    const QString &first = fields.value(0);
    if (first.size() < 3 || !first.startsWith(QLatin1Char('"')) || !first.endsWith(QLatin1Char('"')))
        return {};
    const QString type = first.mid(1, first.size() - 2).trimmed().toUpper();
    if (columnsOf(mapTypeOf(type)).isEmpty())
        return {};
    return QStringLiteral("the cells are quoted (%1), as a spreadsheet saves a file with every cell between quotes; an "
                          "ICBF file has no quotes: save it again without them")
        .arg(QStringList(fields.mid(0, 3)).join(QLatin1Char(',')));
}

// The file's calvings of one animal against its birth date and one another, in the file's order;
// a herd animal's also against the birth date and calvings the dataset holds for it.
class CalvingLimits {
public:
    void born(const QString &animal, double day) { m_births.insert(animal, vb::Date{day}); }
    // The herd animal the file's animal is read onto: its stored birth date counts where the file
    // gives none.
    void stored(const QString &animal, StoredCalvings held)
    {
        if (m_stored.contains(animal))
            return;
        if (held.born && !m_births.contains(animal))
            m_births.insert(animal, *held.born);
        std::vector<vb::Date> &earlier = m_calvings[animal];
        earlier.insert(earlier.end(), held.calved.begin(), held.calved.end());
        m_stored.insert(animal);
    }
    // The birth date the animal's dates are held to: the file's, else the one the dataset holds.
    std::optional<vb::Date> bornOf(const QString &animal) const
    {
        const auto birth = m_births.constFind(animal);
        return birth == m_births.constEnd() ? std::nullopt : std::optional(*birth);
    }
    // Why the animal cannot have calved on day; empty when it can.
    QString calved(const QString &animal, double day)
    {
        const auto birth = m_births.constFind(animal);
        std::vector<vb::Date> &earlier = m_calvings[animal];
        const QString why = impossibleCalving(birth == m_births.constEnd() ? std::nullopt : std::optional(*birth),
                                              vb::Date{day}, earlier);
        earlier.push_back(vb::Date{day});
        return why;
    }

private:
    QHash<QString, vb::Date> m_births;
    QHash<QString, std::vector<vb::Date>> m_calvings;
    QSet<QString> m_stored;
};

// A date of the line before its animal's birth (a recording, an event, an exit) or an exit
// before its arrival: what breaks it, empty when nothing does.
QString beforeEntry(const QString &type, const QStringList &fields, const IcbfFieldMap &map, const CalvingLimits &births)
{
    const auto at = [&](const QString &name) { return fields.value(map.value(name)); };
    const std::optional<vb::Date> born = births.bornOf(at(QStringLiteral("ANIMALID")));
    std::optional<vb::Date> arrived;
    if (type == QLatin1String("AID"))
        if (const auto day = icbfDate(at(QStringLiteral("ARRIVALDATE"))))
            arrived = vb::Date{*day};
    for (const DateColumn &date : IcbfHerdFileReader::dateColumns()) {
        if (date.record != mapTypeOf(type))
            continue;
        const auto day = icbfDate(at(date.column));
        if (const QString fault = day ? beforeEntryFault(vb::Date{*day}, date.role, born, arrived) : QString();
            !fault.isEmpty())
            return QStringLiteral("a %1 of %2, which %3").arg(date.column, at(date.column), fault);
    }
    return {};
}

// Two animal numbers of one ear tag (or, without one, one jumbo tag) would be keyed as one animal:
// the first line names the tag, the second its own number. One animal number of two tags would be
// two animals, of which the later records find only the last.
class AnimalIdentities {
public:
    // Why the AID line may not be read; empty when its tag is its animal number's alone, and it
    // is the animal's first record or one giving the same values.
    QString repeated(const QStringList &fields, const IcbfFieldMap &map, std::int32_t lineNumber)
    {
        const QString tagged = tagsRepeated(fields, map, lineNumber);
        return tagged.isEmpty() ? recordRepeated(fields, map, lineNumber) : tagged;
    }

private:
    QString tagsRepeated(const QStringList &fields, const IcbfFieldMap &map, std::int32_t lineNumber)
    {
        const auto at = [&](const char *name) { return fields.value(map.value(QLatin1String(name))); };
        const QString number = keyText(at("ANIMALID"));
        const QString earTag = isPedigreeTagType(at("TAGTYPE").toUpper()) ? QString() : keyText(at("ANIMALTAG"));
        const QString jumbo = keyText(at("JUMBOTAG"));
        if (earTag.isEmpty() && jumbo.isEmpty())
            return {};
        const QString what = earTag.isEmpty() ? QStringLiteral("jumbo tag ") + jumbo : QStringLiteral("ear tag ") + earTag;
        if (!number.isEmpty())
            if (const auto before = m_tagOf.otherThan(number, what, lineNumber))
                return QStringLiteral("gives animal %1 %2, where line %3 gives it %4")
                    .arg(number, what)
                    .arg(before->second)
                    .arg(before->first);
        const auto first = m_given.otherThan(what, number, lineNumber);
        if (!first)
            return {};
        return QStringLiteral("gives %1 to animal %2, which line %3 gives to animal %4")
            .arg(what, number)
            .arg(first->second)
            .arg(first->first);
    }

    // A second record of one animal (by the identity its key is made of) that gives other values
    // would leave a mix of the two, each value from the line that set it last or first: one
    // record an animal, as the generic list holds its lines. The same record again reads as the
    // first did.
    QString recordRepeated(const QStringList &fields, const IcbfFieldMap &map, std::int32_t lineNumber)
    {
        const auto at = [&](const QString &name) { return fields.value(map.value(name)); };
        // The number finds the key its first record gave, whatever tags a later one gives.
        const bool pedigreeTag = isPedigreeTagType(at(QStringLiteral("TAGTYPE")).toUpper());
        QString identity = keyText(at(QStringLiteral("ANIMALID")));
        identity = !identity.isEmpty() ? QStringLiteral("#") + identity
                   : pedigreeTag       ? QString()
                                       : keyText(at(QStringLiteral("ANIMALTAG")));
        if (identity.isEmpty())
            identity = keyText(at(QStringLiteral("JUMBOTAG")));
        if (identity.isEmpty())
            return {};
        // Each value as the read sets it, the codes in upper case. An ear tag is the animal's
        // identity, which the tags' own rule holds; a pedigree tag type's is its pedigree number.
        static const QStringList upper = {QStringLiteral("JUMBOTAG"), QStringLiteral("ANIMALTYPE"), QStringLiteral("COLOUR")};
        QStringList values{pedigreeTag ? at(QStringLiteral("ANIMALTAG")) : QString()};
        for (int column = 1; column < map.size(); ++column) {
            const QString name = map.key(column);
            if (name == QLatin1String("ANIMALTAG") || name == QLatin1String("TAGTYPE"))
                continue;
            values << (upper.contains(name) ? at(name).toUpper() : at(name));
        }
        const auto first = m_records.otherThan(identity, values, lineNumber);
        if (!first)
            return {};
        return QStringLiteral("names the animal of line %1 again (%2) with other values: an animal has one record")
            .arg(first->second)
            .arg(at(QStringLiteral("ANIMALID")));
    }

    static QString keyText(const QString &text) { return animalKeyText(text); }

    FirstGiven<QStringList> m_records; // identity -> values

    FirstGiven<QString> m_given; // tag -> animal number
    FirstGiven<QString> m_tagOf; // animal number -> tag
};

} // namespace

const QList<DateColumn> &IcbfHerdFileReader::dateColumns()
{
    const auto column = [](const char *record, const char *name, DateRole role) {
        return DateColumn{QLatin1String(record), QLatin1String(name), role};
    };
    // The ancestor types are read with the sire's and the dam's maps.
    static const QList<DateColumn> columns = {
        column("AID", "BIRTHDATE", DateRole::Birth),      column("AID", "ARRIVALDATE", DateRole::Entry),
        column("AID", "DEPARTDATE", DateRole::Exit),      column("AID", "DATEDIED", DateRole::Exit),
        column("AID", "CASTRATEDATE", DateRole::Record),  column("SIR", "BIRTHDATE", DateRole::Other),
        column("DAM", "BIRTHDATE", DateRole::Other),      column("PBU", "BIRTHDATE", DateRole::Other),
        column("AIS", "AIDATE", DateRole::Record),        column("AIS", "BIRTHDATE", DateRole::Other),
        column("EMI", "IMPLANTDATE", DateRole::Record),   column("EMI", "BIRTHDATE_S", DateRole::Other),
        column("EMI", "BIRTHDATE_D", DateRole::Other),    column("MMR", "RECDATE", DateRole::Record),
        column("LAC", "CALVEDATE", DateRole::Record),     column("LAC", "DRIEDDATE", DateRole::Record),
        column("CLS", "CLASSDATE", DateRole::Record),     column("PDS", "PDDATE", DateRole::Record),
        column("BET", "EVALUATIONDATE", DateRole::Record), column("BLR", "SCOREDATE", DateRole::Record),
        column("AWT", "WEIGHTDATE", DateRole::Record),    column("EMF", "FLUSHDATE", DateRole::Record),
    };
    return columns;
}

bool isPedigreeTagType(const QString &tagType)
{
    static const QStringList types = {QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                                      QStringLiteral("8"), QStringLiteral("9")};
    return types.contains(tagType);
}

std::optional<double> icbfNumber(const QString &field)
{
    bool ok = false;
    const double value = field.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> icbfDate(const QString &field)
{
    if (field.size() < 8)
        return std::nullopt;
    for (int i = 0; i < 8; ++i)
        if (!field.at(i).isDigit() || field.at(i).unicode() > 0x7f)
            return std::nullopt;
    const QDate date(field.left(4).toInt(), field.mid(4, 2).toInt(), field.mid(6, 2).toInt());
    if (!date.isValid() || date.year() < 100)
        return std::nullopt;
    return vb::fromQDate(date).serial;
}

namespace {
// A line's record kind for the padding rule: the most fields of its type's map in the newest
// version (the version is read from lines so counted). The file line (FIL), whose fields past its
// version are never read, tells nothing of the padding.
std::optional<LineKind> icbfLineKind(QStringView line)
{
    const QString type = line.first(std::max<qsizetype>(line.indexOf(u','), 0)).trimmed().toString().toUpper();
    if (type == QLatin1String("FIL"))
        return std::nullopt;
    const QStringList columns = columnsOf(mapTypeOf(type));
    if (columns.isEmpty())
        return std::nullopt;
    // Its record type first, then its columns; the herd header's last tells the newer version.
    const qsizetype fields = 1 + columns.size() + (type == QLatin1String("HRD") ? 1 : 0);
    return LineKind{fields, false};
}

// A text typed with its comma in the line (the readers' one rule), as typed; empty for none. A
// record type and one value after it alone (FIL, 1.2: a file line without its date, padded with
// blanks) is no such text: the rule cannot tell one value padded from a text typed with its comma,
// but a record type is no text, and a comma typed in the one value would have left two.
QString icbfTextTypedWithComma(const QString &line, const QStringList &fields)
{
    CsvFieldViews cells;
    cells.setCells(fields);
    const QString typed = firstTextTypedWithComma(line, cells);
    const bool oneValue = std::all_of(fields.begin() + std::min<qsizetype>(2, fields.size()), fields.end(),
                                      [](const QString &field) { return field.trimmed().isEmpty(); });
    return oneValue ? QString() : typed;
}
} // namespace

IcbfHerdFileReader::Records IcbfHerdFileReader::records(const QByteArray &bytes)
{
    Records out;
    const QStringList lines = DecodedLines::list(bytes);
    out.width = FileWidth(lines, icbfLineKind);
    for (int i = 0; i < lines.size(); ++i) {
        // A blank line is no record: passing over it keeps the rest of the file readable.
        if (lines.at(i).trimmed().isEmpty())
            continue;
        if (isOverlong(lines.at(i)) && !out.overlongLine)
            out.overlongLine = i + 1;
        QStringList fields = lines.at(i).split(QLatin1Char(','));
        // A writer of the file never starts a value with a blank: a value that does after a filled
        // one is a text typed with its comma (the readers' one rule, which passes over a line
        // padding every value with blanks). Refused whatever the line's count: the herd header's,
        // which may carry its newer column, cannot show it.
        if (!out.commaTyped && lines.at(i).contains(QStringLiteral(", ")))
            if (const QString text = icbfTextTypedWithComma(lines.at(i), fields); !text.isEmpty())
                out.commaTyped = std::pair{static_cast<std::int32_t>(i + 1), text};
        for (QString &field : fields) {
            qsizetype start = 0, end = field.size();
            while (start < end && field.at(start) == QLatin1Char(' '))
                ++start;
            while (end > start && field.at(end - 1) == QLatin1Char(' '))
                --end;
            field = field.mid(start, end - start);
        }
        out.fields << fields;
        out.lineNumbers << i + 1;
    }
    return out;
}

double IcbfHerdFileReader::fileVersion(const Records &records, const veyanimals::cImport_Functions &functions)
{
    double version = 1.0;
    for (const QStringList &fields : records.fields) {
        const QString type = fields.value(0).toUpper();
        if (type == QLatin1String("FIL")) {
            const IcbfFieldMap map = functions.SetICBFFieldMap(type, version);
            if (const auto value = icbfNumber(fields.value(map.value(QStringLiteral("VERSION")))))
                version = vb::formatNumber(*value, QStringLiteral("###0.0")).toDouble();
            if (version > 1.0)
                return version;
        } else if (type == QLatin1String("BET") || type == QLatin1String("BLR") || type == QLatin1String("PBU")) {
            return 1.2;
        } else if (type == QLatin1String("HRD")) {
            // The herd header's test reads the newer map whatever the version so far.
            double newer = 1.2;
            const IcbfFieldMap map = functions.SetICBFFieldMap(type, newer);
            if (map.value(QStringLiteral("HERDPLUS")) == countedFields(fields, map.size(), records.width) - 1)
                return 1.2;
        }
    }
    return version;
}

std::optional<QString> IcbfHerdFileReader::check(const QByteArray &bytes, const vb::Date &today,
                                                 const veyanimals::CAnimals *herd, ReaderRejects *notes)
{
    const veyanimals::cImport_Functions functions;
    const Records file = records(bytes);
    if (file.overlongLine)
        return QStringLiteral("Line ") + QString::number(*file.overlongLine) + QStringLiteral(": ") + overlongReason();
    if (file.commaTyped)
        return QStringLiteral("Line %1: %2 reads as one value holding a comma; an ICBF file's fields are cut at every "
                              "comma, which moves every value after it")
            .arg(file.commaTyped->first)
            .arg(file.commaTyped->second);
    double version = fileVersion(file, functions);
    bool anyRecord = false, anyAnimal = false, headerSeen = false;
    AnimalIdentities identities;
    // The birth dates first: an animal's calvings may stand before its own record.
    CalvingLimits calvings;
    const IcbfFieldMap animals = functions.SetICBFFieldMap(QStringLiteral("AID"), version);
    for (const QStringList &fields : file.fields) {
        if (fields.value(0).toUpper() != QLatin1String("AID"))
            continue;
        const QString animal = fields.value(animals.value(QStringLiteral("ANIMALID")));
        if (const auto born = icbfDate(fields.value(animals.value(QStringLiteral("BIRTHDATE")))))
            calvings.born(animal, *born);
    }
    // Then the herd's, for the animals the read puts onto a herd animal (by ear tag, as it does).
    for (const QStringList &fields : file.fields) {
        if (!herd || fields.value(0).toUpper() != QLatin1String("AID") ||
            isPedigreeTagType(fields.value(animals.value(QStringLiteral("TAGTYPE"))).toUpper()))
            continue;
        const QString earTag = fields.value(animals.value(QStringLiteral("ANIMALTAG")));
        const QString id = earTag.isEmpty() ? QString() : herd->GetMainID(earTag, QString());
        if (!id.isEmpty())
            calvings.stored(fields.value(animals.value(QStringLiteral("ANIMALID"))), storedCalvings(herd->Item(id)));
    }
    QHash<QString, IcbfKind> kinds; // by record type
    CsvFieldViews cells;
    for (int i = 0; i < file.fields.size(); ++i) {
        const QStringList &fields = file.fields.at(i);
        const QString type = fields.value(0).toUpper();
        const QString line = QStringLiteral("Line ") + QString::number(file.lineNumbers.at(i)) + QStringLiteral(": ");
        if (const QString quoted = icbfQuotedRecord(fields); !quoted.isEmpty())
            return line + quoted;
        if (const QString cut = type == QLatin1String("FIL") ? versionCut(fields) : QString(); !cut.isEmpty())
            return line + cut;
        if (!readInVersion(type, version) || (type == QLatin1String("HRD") && headerSeen))
            continue;
        anyRecord = true;
        headerSeen = headerSeen || type == QLatin1String("HRD");
        const IcbfFieldMap map = functions.SetICBFFieldMap(mapTypeOf(type), version);
        auto kind = kinds.constFind(type);
        if (kind == kinds.constEnd())
            kind = kinds.insert(type, icbfKind(type, map));
        cells.setCells(fields);
        if (const QString problem = icbfLineFault(type, cells, map, *kind, file.width, today); !problem.isEmpty())
            return line + type + QStringLiteral(" record has ") + problem;
        if (const QString problem = beforeEntry(type, fields, map, calvings); !problem.isEmpty())
            return line + type + QStringLiteral(" record has ") + problem;
        // Read as its commas split it, the line may also read as a number a decimal comma cut.
        if (const QString note = type == QLatin1String("FIL") ? QString() : twoWayNote(cells, kind->rules, kind->fields, file.width);
            notes && !note.isEmpty())
            notes->push_back({file.lineNumbers.at(i), fields.join(QLatin1Char(',')), note});
        if (type == QLatin1String("LAC")) {
            const QString animal = fields.value(map.value(QStringLiteral("ANIMALID")));
            if (const auto day = icbfDate(fields.value(map.value(QStringLiteral("CALVEDATE")))))
                if (const QString why = calvings.calved(animal, *day); !why.isEmpty())
                    return line + QStringLiteral("LAC record has a CALVEDATE of %1: %2")
                                      .arg(fields.value(map.value(QStringLiteral("CALVEDATE"))), why);
        }
        if (type == QLatin1String("AID")) {
            anyAnimal = true;
            const QString again = identities.repeated(fields, map, file.lineNumbers.at(i));
            if (!again.isEmpty())
                return line + type + QStringLiteral(" record ") + again;
        }
    }
    if (!anyRecord)
        return QStringLiteral("The file holds no ICBF records.");
    // A file of its headers alone reads nothing.
    if (!anyAnimal)
        return QStringLiteral("The file holds no animal (AID) record.");
    return std::nullopt;
}

} // namespace import::readers

namespace veyanimals {

cImport_Functions::ICBFFieldMap cImport_Functions::SetICBFFieldMap(const QString &recordType, double &version) const
{
    ICBFFieldMap map;
    const QString type = recordType.toUpper();
    QStringList columns = import::readers::columnsOf(type);
    if (columns.isEmpty())
        return map;
    if (type == QLatin1String("HRD") && version >= 1.2)
        columns << QStringLiteral("HERDPLUS");
    map.insert(QStringLiteral("RECORDID"), 0);
    for (int i = 0; i < columns.size(); ++i)
        map.insert(columns.at(i), i + 1);
    return map;
}

} // namespace veyanimals
