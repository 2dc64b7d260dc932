// The generic animal list's columns, holdings and the values of one data line.
#include "import/readers/GenericAnimalList.h"
#include "import/readers/FieldRanges.h"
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
        for (const char *name : names) {
            if (has(QLatin1String(name)))
                return at(QLatin1String(name));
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

std::optional<vb::Date> date(const std::optional<QString> &field)
{
    return field ? genericListDate(*field) : std::nullopt;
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
    v.dateOn = date(line.first({"DATE ON", "ON DATE", "PURCHASE DATE"}));
    v.source = upper(line.first({"SOURCE"}));
    v.firstHolding = line.first({"1ST HOLDING", "ON HOLDING"}).value_or(homeHolding).toUpper();
    v.purchaseGross = money(line, "PURCHASE GROSS");
    v.purchaseNet = money(line, "PURCHASE NET");
    v.purchaseVAT = money(line, "PURCHASE VAT");
    v.dateOff = date(line.first({"DATE OFF", "OFF DATE", "SALE DATE"}));
    v.destination = upper(line.first({"DESTINATION"}));
    v.deathDate = date(line.first({"SALE DOD", "SALE DATE OF DEATH", "DATE OF DEATH"}));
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

// The list's columns read as numbers, in column order, with what each can hold.
std::vector<NumberColumn> numberColumns(const GenericColumns &columns)
{
    std::vector<NumberColumn> numbers;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        const QString name = QString(it.key()).remove(QStringLiteral(" \u00A3"));
        static const QStringList weights = {QStringLiteral("SALE LWT"), QStringLiteral("LWT"), QStringLiteral("SALE DWT"),
                                            QStringLiteral("DWT")};
        static const QStringList lactations = {QStringLiteral("LACT NO"), QStringLiteral("LACTATION"),
                                               QStringLiteral("LACTATION NO")};
        static const QStringList amounts = {QStringLiteral("PURCHASE GROSS"), QStringLiteral("PURCHASE NET"),
                                            QStringLiteral("PURCHASE VAT"),   QStringLiteral("SALE GROSS"),
                                            QStringLiteral("SALE NET"),       QStringLiteral("SALE VAT")};
        if (weights.contains(name))
            numbers.push_back({it.value(), kWeightKg});
        else if (lactations.contains(name))
            numbers.push_back({it.value(), kAnyQuantity, true});
        else if (amounts.contains(name))
            numbers.push_back({it.value(), kAnyQuantity});
    }
    std::sort(numbers.begin(), numbers.end(), [](const NumberColumn &a, const NumberColumn &b) { return a.at < b.at; });
    return numbers;
}

} // namespace

bool genericBlankLine(const QString &line)
{
    return trimBlanks(line).isEmpty();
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
    for (const QString &line : lines) {
        if (genericBlankLine(line))
            continue;
        GenericColumns columns;
        const QStringList pieces = line.split(QLatin1Char(','));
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

std::optional<QString> GenericAnimalList::lineProblem(const QStringList &lines, const GenericColumns &columns,
                                                      std::optional<vb::Date> today)
{
    const vb::Date lastDay = today.value_or(checkDay());
    const qsizetype heading = std::find_if(lines.begin(), lines.end(), [](const QString &l) { return !genericBlankLine(l); }) -
                              lines.begin();
    if (heading == lines.size())
        return std::nullopt; // blank lines alone: no line to find fault with
    const qsizetype headings = lines.at(heading).count(QLatin1Char(',')) + 1;
    const FileWidth width = FileWidth::belowHeading(lines, heading, headings);
    bool dataLine = false;
    for (qsizetype i = heading + 1; i < lines.size(); ++i) {
        const QString &text = lines.at(i);
        if (genericBlankLine(text))
            continue;
        dataLine = true;
        const QString line = QStringLiteral("Line %1").arg(i + 1);
        QStringList fields = text.split(QLatin1Char(','));
        // Empty fields past the header's that a spreadsheet or a separator ending each line padded
        // it with move nothing.
        dropPadding(fields, headings, width);
        if (fields.size() > headings) {
            QStringList trimmed;
            for (const QString &field : std::as_const(fields))
                trimmed << trimBlanks(field);
            const QString cut = cutNumberNote(trimmed, numberColumns(columns));
            return line + QStringLiteral(" has %1 fields, its header line %2").arg(fields.size()).arg(headings) +
                   (cut.isEmpty() ? QString() : QStringLiteral(": ") + cut) + paddingNote(width) + QLatin1Char('.');
        }
        for (qsizetype k = 0; k < fields.size(); ++k) {
            const QString field = trimBlanks(fields.at(k));
            if (field.startsWith(QLatin1Char('"')) || field.endsWith(QLatin1Char('"')))
                return line + QStringLiteral(": field %1 (%2) is quoted; the fields are cut at every comma, unquoted.")
                                  .arg(k + 1)
                                  .arg(field);
        }
        // The line's birth and arrival as the read takes them: the first column of each that
        // gives one.
        std::optional<vb::Date> born, arrived;
        const auto valueOf = [&](const DateColumn &date) {
            const auto column = columns.constFind(date.column);
            return column == columns.constEnd() || *column >= fields.size() ? QString() : trimBlanks(fields.at(*column));
        };
        for (const DateColumn &date : dateColumns()) {
            const QString value = valueOf(date);
            const std::optional<vb::Date> day = genericListDate(value);
            // A birth date that is no date, unless written month first, is one not known: the
            // read notes it and sets none.
            const bool unknownBirth = date.role == DateRole::Birth && !monthFirstDate(value);
            if (!value.isEmpty() && !day && !unknownBirth)
                return line + QStringLiteral(": the %1 '%2' is not a date, day first.").arg(date.column, value);
            if (const QString fault = day ? dateFault(*day, date.role, lastDay) : QString(); !fault.isEmpty())
                return line + QStringLiteral(": the %1 '%2' %3.").arg(date.column, value, fault);
            if (day && date.role == DateRole::Birth && !born)
                born = day;
            if (day && date.role == DateRole::Entry && !arrived)
                arrived = day;
        }
        for (const DateColumn &date : dateColumns()) {
            const std::optional<vb::Date> day = genericListDate(valueOf(date));
            if (const QString fault = day ? beforeEntryFault(*day, date.role, born, arrived) : QString(); !fault.isEmpty())
                return line + QStringLiteral(": the %1 '%2' %3.").arg(date.column, valueOf(date), fault);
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
