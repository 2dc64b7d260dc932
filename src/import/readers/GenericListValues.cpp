// The generic animal list's columns, holdings and the values of one data line.
#include "import/readers/GenericAnimalList.h"
#include "import/readers/FieldRanges.h"
#include "import/readers/TypedCommaReading.h"
#include "import/readers/HeadedLists.h"
#include "import/readers/HerdDates.h"
#include "import/readers/TextLines.h"
#include "vb/Conversions.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <utility>
#include <initializer_list>

namespace import::readers {

namespace {

// Only blanks count: a tab is part of the field.
QString trimBlanks(const QString &text)
{
    qsizetype start = 0, end = text.size();
    while (start < end && text.at(start) == u' ')
        ++start;
    while (end > start && text.at(end - 1) == u' ')
        --end;
    return text.mid(start, end - start);
}

QString heading(const QString &piece) { return trimBlanks(piece).toUpper(); }

QString pound(const char *name) { return QLatin1String(name) + QStringLiteral(" \u00A3"); }

// The fields of one data line and the columns that name them.
class LineFields {
public:
    LineFields(const GenericColumns &columns, const QStringList &fields, std::int32_t lineNumber)
        : m_columns(columns), m_fields(fields), m_lineNumber(lineNumber)
    {
    }
    bool has(const QString &name) const { return m_columns.contains(name); }
    // The trimmed field of the first heading present; nothing when none is.
    std::optional<QString> first(std::initializer_list<QString> names) const
    {
        for (const QString &name : names) {
            if (has(name))
                return at(name);
        }
        return std::nullopt;
    }
    std::optional<QString> first(std::initializer_list<const char *> names) const
    {
        const std::optional<QString> heading = firstHeading(names);
        return heading ? std::optional(at(*heading)) : std::nullopt;
    }
    // The first of the headings present; nothing when none is.
    std::optional<QString> firstHeading(std::initializer_list<const char *> names) const
    {
        for (const char *name : names) {
            if (has(QLatin1String(name)))
                return QLatin1String(name);
        }
        return std::nullopt;
    }
    QString at(const QString &name) const
    {
        const int position = m_columns.value(name);
        if (position >= m_fields.size())
            throw vb::VbError(vb::err::SubscriptRange, QStringLiteral("ImportGenericData"),
                              QStringLiteral("Subscript out of range: line %1 has no %2 field: %3")
                                  .arg(m_lineNumber)
                                  .arg(name, m_fields.join(QLatin1Char(','))));
        return trimBlanks(m_fields.at(position));
    }

private:
    const GenericColumns &m_columns;
    const QStringList &m_fields;
    std::int32_t m_lineNumber;
};

double amount(const std::optional<QString> &field)
{
    if (!field)
        return 0;
    return vb::numberFromText(*field).value_or(0);
}

// The money column with the pound sign, else the one without; an amount too large for a
// currency value counts as no number.
double money(const LineFields &line, const char *name)
{
    constexpr double kLargestAmount = 922337203685477.0;
    const double value = amount(line.first({pound(name), QLatin1String(name)}));
    return std::fabs(value) <= kLargestAmount ? value : 0;
}

// The date of the first heading present; a value that is no date leaves none, and where it stands
// for a date not known the line notes it.
std::optional<vb::Date> date(const LineFields &line, std::initializer_list<const char *> names, GenericLineValues &v)
{
    const std::optional<QString> heading = line.firstHeading(names);
    if (!heading)
        return std::nullopt;
    const QString value = line.at(*heading);
    if (genericDateNotKnown(value))
        v.unknownDates.append({*heading, value});
    return genericListDate(value);
}

QString upper(const std::optional<QString> &field) { return field.value_or(QString()).toUpper(); }

void readAnimalValues(const LineFields &line, GenericLineValues &v)
{
    v.animalId = line.first({"ANIMAL ID"}).value_or(QString());
    v.earTag = line.first({"EARTAG", "ANIMAL EARTAG"}).value_or(QString());
    v.mgtCode = line.first({"MGT CODE", "LINE NO"}).value_or(QString());
    v.eid = line.first({"EID", "ELECTRONIC ID"}).value_or(QString());
    v.dob = line.first({"DOB", "DATE OF BIRTH"}).value_or(QString());
    v.sex = line.first({"SEX"}).value_or(QStringLiteral("F")).toUpper();
    v.breedCode = upper(line.first({"BREED CODE"}));
    if (line.has(QStringLiteral("BREED"))) {
        const QString breed = line.at(QStringLiteral("BREED"));
        if (breed.size() <= 3)
            v.breedCode = breed;
        else
            v.breedDesc = breed;
    } else {
        v.breedDesc = line.first({"BREED DESCRIPTION"}).value_or(QString());
    }
    v.colour = upper(line.first({"COLOUR"}));
    v.damEarTag = line.first({"DAM EARTAG", "GENETIC DAM EARTAG"}).value_or(QString());
    v.damId = line.first({"DAM ID", "GENETIC DAM ID"}).value_or(QString());
    v.surrogateDamEarTag = line.first({"SURROGATE DAM EARTAG"}).value_or(QString());
    v.surrogateDamId = line.first({"SURROGATE DAM ID"}).value_or(QString());
    v.sireEarTag = line.first({"SIRE EARTAG"}).value_or(QString());
    v.sireId = line.first({"SIRE ID"}).value_or(QString());
    v.lactNo = amount(line.first({"LACT NO", "LACTATION", "LACTATION NO"}));
    v.pedNo = line.first({"PED NO", "PEDIGREE NO", "PEDIGREE NUMBER", "HERDBOOK"}).value_or(QString());
    v.pedName = line.first({"PED NAME", "PEDIGREE NAME", "NAME"}).value_or(QString());
}

void readMoveValues(const LineFields &line, const QString &homeHolding, GenericLineValues &v)
{
    v.dateOn = date(line, {"DATE ON", "ON DATE", "PURCHASE DATE"}, v);
    v.source = upper(line.first({"SOURCE"}));
    v.firstHolding = line.first({"1ST HOLDING", "ON HOLDING"}).value_or(homeHolding).toUpper();
    v.purchaseGross = money(line, "PURCHASE GROSS");
    v.purchaseNet = money(line, "PURCHASE NET");
    v.purchaseVAT = money(line, "PURCHASE VAT");
    v.dateOff = date(line, {"DATE OFF", "OFF DATE", "SALE DATE"}, v);
    v.destination = upper(line.first({"DESTINATION"}));
    v.deathDate = date(line, {"SALE DOD", "SALE DATE OF DEATH", "DATE OF DEATH"}, v);
    v.saleLiveWeight = amount(line.first({"SALE LWT", "LWT"}));
    v.saleDeadWeight = amount(line.first({"SALE DWT", "DWT"}));
    if (line.has(QStringLiteral("GRADE")))
        v.grade = line.at(QStringLiteral("GRADE"));
    else
        v.grade = trimBlanks(line.first({"STOCK GRADE"}).value_or(QString()) + QLatin1Char(' ') +
                             line.first({"FAT CLASS"}).value_or(QString()));
    v.saleGross = money(line, "SALE GROSS");
    v.saleNet = money(line, "SALE NET");
    v.saleVAT = money(line, "SALE VAT");
}

// What a column of the list holds, by its heading.
enum class Holds {
    Text,      // a tag, code or holding the reader takes as it is
    FreeText,  // a name or a grade
    Weight,    // a live or dead weight
    Lactation, // a whole count of lactations
    Money,     // an amount
    Date,
    Ignored, // a heading the reader does not know: free text it never reads
};

Holds holdsOf(const QString &heading)
{
    static const QHash<QString, Holds> known = [] {
        QHash<QString, Holds> holds;
        const auto enter = [&holds](std::initializer_list<const char *> names, Holds what) {
            for (const char *name : names)
                holds.insert(QLatin1String(name), what);
        };
        enter({"ANIMAL ID", "EARTAG", "ANIMAL EARTAG", "MGT CODE", "LINE NO", "EID", "ELECTRONIC ID", "SEX", "BREED CODE",
               "BREED", "COLOUR", "DAM EARTAG", "GENETIC DAM EARTAG", "DAM ID", "GENETIC DAM ID", "SURROGATE DAM EARTAG",
               "SURROGATE DAM ID", "SIRE EARTAG", "SIRE ID", "PED NO", "PEDIGREE NO", "PEDIGREE NUMBER", "HERDBOOK", "SOURCE",
               "1ST HOLDING", "ON HOLDING", "DESTINATION"},
              Holds::Text);
        enter({"BREED DESCRIPTION", "PED NAME", "PEDIGREE NAME", "NAME", "GRADE", "STOCK GRADE", "FAT CLASS"}, Holds::FreeText);
        enter({"SALE LWT", "LWT", "SALE DWT", "DWT"}, Holds::Weight);
        enter({"LACT NO", "LACTATION", "LACTATION NO"}, Holds::Lactation);
        for (const char *name : {"PURCHASE GROSS", "PURCHASE NET", "PURCHASE VAT", "SALE GROSS", "SALE NET", "SALE VAT"}) {
            holds.insert(QLatin1String(name), Holds::Money);
            holds.insert(pound(name), Holds::Money);
        }
        for (const DateColumn &date : GenericAnimalList::dateColumns())
            holds.insert(date.column, Holds::Date);
        return holds;
    }();
    return known.value(heading, Holds::Ignored);
}

// No animal has had more lactations.
NumberRange lactations()
{
    return {0, static_cast<double>(mostLactations(std::nullopt, vb::Date{}))};
}

std::optional<ColumnRule> ruleOf(Holds holds, int at)
{
    switch (holds) {
    case Holds::Weight:
        return ColumnRule::number(at, kWeightKg);
    case Holds::Lactation:
        return ColumnRule::number(at, lactations(), true);
    case Holds::Money:
        return ColumnRule::number(at, kAnyQuantity).places(2);
    case Holds::Date:
        // Any value that is no date stands for one not known, but one written month first.
        return ColumnRule::check(at, [](QStringView value) { return !monthFirstDate(value.toString()); });
    case Holds::FreeText:
    case Holds::Ignored:
        return ColumnRule::text(at);
    case Holds::Text:
        break;
    }
    return std::nullopt;
}

// Why a number column's value cannot be taken: a number out of its column's range, or not whole
// where only whole ones are. A value that is no number at all reads as 0.
QString numberFault(const ColumnRule &rule, const QString &value)
{
    const std::optional<double> number = vb::numberFromText(value);
    if (!number || (rule.range()->holds(*number) && (!rule.whole() || *number == std::floor(*number))))
        return {};
    return (rule.whole() ? QStringLiteral("is not a whole number ") : QStringLiteral("is not a number ")) +
           rule.range()->text();
}

qsizetype headingLine(const QStringList &lines)
{
    return std::find_if(lines.begin(), lines.end(), [](const QString &l) { return !genericBlankLine(l); }) - lines.begin();
}

} // namespace

bool genericMale(const QString &sex)
{
    return sex.startsWith(QLatin1Char('M'), Qt::CaseInsensitive);
}

bool genericBlankLine(const QString &line)
{
    return trimBlanks(line).isEmpty();
}

bool genericDateNotKnown(const QString &text)
{
    return !text.isEmpty() && !genericListDate(text) && !monthFirstDate(text);
}

std::optional<vb::Date> genericListDate(const QString &text)
{
    static const QRegularExpression dayFirst(QStringLiteral(R"(^\s*(\d{1,2})([/\-. ])(\d{1,2})\2(\d{2,4})\s*$)"));
    const QRegularExpressionMatch match = dayFirst.match(text);
    if (match.hasMatch()) {
        int year = match.captured(4).toInt();
        if (match.captured(4).size() <= 2)
            year += year < 30 ? 2000 : 1900;
        const QDate day(year, match.captured(3).toInt(), match.captured(1).toInt());
        if (!day.isValid() || year < 100)
            return std::nullopt;
        return vb::fromQDate(day);
    }
    const std::optional<vb::Date> other = vb::dateFromText(text);
    // A time alone is no date of an animal's life.
    if (!other || (other->serial < 1 && other->serial >= 0))
        return std::nullopt;
    return vb::Date{std::floor(other->serial)};
}

void GenericHoldings::enter(const QString &key, std::int32_t naid, const QString &letters)
{
    if (key.isEmpty())
        return;
    auto held = m_entries.find(key);
    if (held == m_entries.end()) {
        m_entries.insert(key, {naid, letters});
        return;
    }
    if (held->naid == 0 && !letters.isEmpty() && !held->letters.contains(letters))
        held->letters += letters;
}

QStringList GenericAnimalList::lines(const QByteArray &bytes)
{
    return DecodedLines::list(bytes);
}

std::optional<GenericColumns> GenericAnimalList::columns(const QStringList &lines, QString &problem)
{
    if (const std::optional<QString> overlong = overlongLineProblem(lines)) {
        problem = *overlong;
        return std::nullopt;
    }
    const qsizetype at = headingLine(lines);
    if (at < lines.size()) {
        GenericColumns columns;
        const QStringList pieces = lines.at(at).split(QLatin1Char(','));
        if (const std::optional<QString> quoted = quotedFieldProblem(pieces, at + 1)) {
            problem = *quoted;
            return std::nullopt;
        }
        for (int k = 0; k < pieces.size(); ++k) {
            const QString name = heading(pieces.at(k));
            if (name.isEmpty())
                continue;
            if (columns.contains(name)) {
                problem = QStringLiteral("The heading %1 stands twice.").arg(name);
                return std::nullopt;
            }
            columns.insert(name, k);
        }
        return columns;
    }
    problem = QStringLiteral("The file has no header line.");
    return std::nullopt;
}

const QList<DateColumn> &GenericAnimalList::dateColumns()
{
    const auto column = [](const char *name, DateRole role) { return DateColumn{QString(), QLatin1String(name), role}; };
    // Where two columns give one date, the first the line has is read.
    static const QList<DateColumn> columns = {
        column("DOB", DateRole::Birth),         column("DATE OF BIRTH", DateRole::Birth),
        column("DATE ON", DateRole::Entry),     column("ON DATE", DateRole::Entry),
        column("PURCHASE DATE", DateRole::Entry), column("DATE OFF", DateRole::Exit),
        column("OFF DATE", DateRole::Exit),     column("SALE DATE", DateRole::Exit),
        column("SALE DOD", DateRole::Exit),     column("SALE DATE OF DEATH", DateRole::Exit),
        column("DATE OF DEATH", DateRole::Exit),
    };
    return columns;
}

GenericLineShape GenericAnimalList::lineShape(const QStringList &lines)
{
    GenericLineShape shape;
    const qsizetype at = headingLine(lines);
    if (at == lines.size())
        return shape;
    for (const QString &piece : lines.at(at).split(QLatin1Char(',')))
        shape.headings << heading(piece);
    shape.kind.fields = namedFields(shape.headings);
    shape.kind.headed = true;
    for (int column = 0; column < shape.kind.fields; ++column) {
        const QString &name = shape.headings.at(column);
        if (name.isEmpty())
            continue;
        const Holds holds = holdsOf(name);
        if (const std::optional<ColumnRule> rule = ruleOf(holds, column))
            shape.rules.push_back(*rule);
        // A line may end before the columns the reader does not read.
        if (holds != Holds::Ignored)
            shape.kind.fewest = column + 1;
    }
    shape.width = FileWidth::belowHeading(lines, at, shape.kind.fields, commaCutIn(shape.rules, shape.kind));
    return shape;
}

std::optional<QString> GenericAnimalList::lineProblem(const QStringList &lines, const GenericColumns &columns,
                                                      std::optional<vb::Date> today)
{
    const vb::Date lastDay = today.value_or(checkDay());
    const qsizetype heading = headingLine(lines);
    if (heading == lines.size())
        return std::nullopt; // blank lines alone: no line to find fault with
    const GenericLineShape shape = lineShape(lines);
    bool dataLine = false;
    for (qsizetype i = heading + 1; i < lines.size(); ++i) {
        const QString &text = lines.at(i);
        if (genericBlankLine(text))
            continue;
        dataLine = true;
        const QString line = QStringLiteral("Line %1").arg(i + 1);
        const QStringList fields = text.split(QLatin1Char(','));
        CsvFieldViews cells;
        cells.setCells(fields);
        // Empty fields past the header's that a spreadsheet or a separator ending each line padded
        // it with move nothing; but a text typed with its comma ("Hol, Fr") moved every value after
        // it a column on, so that its empty last field may be a column's: the line is counted whole
        // whatever the file's other lines end with.
        if (firstTextTypedWithComma(text, cells).isEmpty())
            cells.dropPadding(shape.kind.fields, shape.width);
        // A quoted value holding a comma makes the line too long: it is named as quoted.
        if (const std::optional<QString> quoted = quotedFieldProblem(fields, i + 1))
            return quoted;
        // An empty field past the line's last value is no second half of a number cut (its digits
        // would be there): a line ending with separators more reads as its padded copy where its
        // columns hold it (readsPadded).
        if (cells.size() > shape.kind.fields &&
            !readsPadded(cells, cells.size(), shape.rules, shape.kind, text))
            return tooManyFields(i + 1, cells, shape.rules, shape.kind);
        const auto valueOf = [&](const QString &column) {
            const auto at = columns.constFind(column);
            return at == columns.constEnd() || *at >= fields.size() ? QString() : trimBlanks(fields.at(*at));
        };
        // A value its column cannot hold, named as typed where a decimal comma cut it there.
        const auto fault = [&](int at, const QString &reason) {
            return withCutBefore(line + QStringLiteral(": the %1 '%2' %3").arg(shape.headings.at(at), trimBlanks(fields.at(at)), reason),
                                 cells, shape.rules, at) +
                   QLatin1Char('.');
        };
        // A male's lactation is neither read nor stored: it is held to no range.
        const bool male = genericMale(columns.contains(QStringLiteral("SEX")) ? valueOf(QStringLiteral("SEX")) : QString());
        for (const ColumnRule &rule : shape.rules) {
            if (!rule.range() || rule.at() >= fields.size())
                continue;
            if (male && holdsOf(shape.headings.at(rule.at())) == Holds::Lactation)
                continue;
            if (const QString why = numberFault(rule, trimBlanks(fields.at(rule.at()))); !why.isEmpty())
                return fault(rule.at(), why);
        }
        // The line's birth and arrival as the read takes them: the first column of each that
        // gives one.
        std::optional<vb::Date> born, arrived;
        for (const DateColumn &date : dateColumns()) {
            const QString value = valueOf(date.column);
            const std::optional<vb::Date> day = genericListDate(value);
            // Any other value that is no date stands for a date not known: the read notes it.
            if (!value.isEmpty() && !day && !genericDateNotKnown(value))
                return fault(columns.value(date.column), QStringLiteral("is not a date, day first"));
            if (const QString why = day ? dateFault(*day, date.role, lastDay) : QString(); !why.isEmpty())
                return fault(columns.value(date.column), why);
            if (day && date.role == DateRole::Birth && !born)
                born = day;
            if (day && date.role == DateRole::Entry && !arrived)
                arrived = day;
        }
        for (const DateColumn &date : dateColumns()) {
            const std::optional<vb::Date> day = genericListDate(valueOf(date.column));
            if (const QString why = day ? beforeEntryFault(*day, date.role, born, arrived) : QString(); !why.isEmpty())
                return fault(columns.value(date.column), why);
        }
    }
    if (!dataLine)
        return QStringLiteral("The file holds no animal line after its header line.");
    return std::nullopt;
}

GenericHoldings GenericAnimalList::holdings(const QList<GenericCustomer> &customers, const QStringList &lines,
                                            const GenericColumns &columns, const QString &homeHolding,
                                            std::int32_t homeNAID)
{
    GenericHoldings holdings;
    for (const GenericCustomer &customer : customers) {
        holdings.enter(heading(customer.holding), customer.naid, customer.recType);
        holdings.enter(heading(customer.busName), customer.naid, customer.recType);
    }
    const std::pair<QString, QString> named[] = {
        {QStringLiteral("SOURCE"), QStringLiteral("B")},
        {QStringLiteral("1ST HOLDING"), QStringLiteral("@")},
        {QStringLiteral("DESTINATION"), QStringLiteral("B")},
    };
    bool headerSeen = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (genericBlankLine(lines.at(i)))
            continue;
        if (!std::exchange(headerSeen, true))
            continue;
        const QStringList fields = lines.at(i).split(QLatin1Char(','));
        const LineFields line(columns, fields, static_cast<std::int32_t>(i + 1));
        for (const auto &[name, letters] : named) {
            if (line.has(name))
                holdings.enter(line.at(name).toUpper(), 0, letters);
        }
    }
    holdings.enter(homeHolding.toUpper(), homeNAID, QString());
    return holdings;
}

GenericLineValues GenericAnimalList::values(const GenericColumns &columns, const QStringList &fields,
                                            std::int32_t lineNumber, const QString &homeHolding)
{
    const LineFields line(columns, fields, lineNumber);
    GenericLineValues v;
    v.lineNumber = lineNumber;
    readAnimalValues(line, v);
    readMoveValues(line, homeHolding, v);
    return v;
}

} // namespace import::readers
