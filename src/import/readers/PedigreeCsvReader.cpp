#include "import/readers/PedigreeCsvReader.h"

#include "import/readers/AnimalKeyFunction.h"
#include "import/readers/FieldRanges.h"
#include "import/readers/TypedCommaReading.h"
#include "import/readers/FirstGiven.h"
#include "import/readers/HeadedLists.h"
#include "import/readers/HerdDates.h"
#include "import/readers/TextLines.h"
#include "vb/Conversions.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"
#include "veyanimals/HerdObjects.h"

#include <QMap>
#include <QSet>
#include <algorithm>
#include <QStringList>
#include <optional>

namespace import::readers {

namespace {

using veyanimals::CLivestock;

const QString kSource = QStringLiteral("ReadBreedPlanData");

QString headingName(const QString &text)
{
    return text.toUpper().trimmed().replace(QLatin1Char(' '), QLatin1Char('_'));
}

QStringList headingsOf(const QStringList &lines)
{
    QStringList names;
    if (lines.isEmpty())
        return names;
    for (const QString &field : lines.first().split(QLatin1Char(',')))
        names << headingName(field);
    return names;
}

// One data line: its fields by heading, read only where the reader needs them.
class Line {
public:
    Line(const QMap<QString, int> &columns, const QString &text, std::int32_t number)
        : m_columns(columns), m_text(text), m_number(number)
    {
        for (const QString &field : text.split(QLatin1Char(',')))
            m_fields << field.trimmed();
    }
    bool has(const QString &heading) const { return m_columns.contains(heading); }
    std::int32_t number() const { return m_number; }
    QString field(const QString &heading) const
    {
        const auto at = m_columns.constFind(heading);
        if (at == m_columns.constEnd())
            throw vb::VbError(vb::err::SubscriptRange, kSource,
                              QStringLiteral("The header has no %1 column").arg(heading));
        if (at.value() >= m_fields.size())
            throw vb::VbError(vb::err::SubscriptRange, kSource,
                              QStringLiteral("Line %1 has %2 fields, %3 needed for %4")
                                  .arg(m_number).arg(m_fields.size()).arg(at.value() + 1).arg(heading));
        return m_fields.at(at.value());
    }
    // A field that is read only when its column exists; empty otherwise.
    std::optional<QString> optional(const QString &heading) const
    {
        return has(heading) ? std::optional(field(heading)) : std::nullopt;
    }

    // The line refused for a reason, as its reject gives it.
    ReaderReject reject(const QString &reason) const { return {m_number, rejectText(m_text), reason}; }

private:
    const QMap<QString, int> &m_columns;
    const QString &m_text;
    QStringList m_fields;
    std::int32_t m_number;
};

// The birth date of a parent the list links without a date of its own.
vb::Date unknownParentBirth() { return vb::DateSerial(1996, 6, 1); }

// A parent's date of birth as the list gives it; nothing for a field that is no date.
std::optional<vb::Date> parentBirth(const QString &text)
{
    if (!vb::IsDate(vb::Variant(text)))
        return std::nullopt;
    return vb::DateValue(vb::CDate(vb::Variant(text)));
}

// An animal's own registration number: two characters or fewer are no number.
QString ownPedNo(const QString &text)
{
    return text.size() <= 2 ? QString() : text;
}

// The columns of one parent, and what the parent is.
struct ParentColumns {
    QString tag, regNo, dob, name;
    QString role;    // "sire", "dam"
    QString realSex; // "M", "F"
};
const ParentColumns kSire{QStringLiteral("SIRE_TAG"), QStringLiteral("SIRE_REG_NO"), QStringLiteral("SIRE_DOB"),
                          QStringLiteral("SIRE_NAME"), QStringLiteral("sire"), QStringLiteral("M")};
const ParentColumns kDam{QStringLiteral("DAM_TAG"), QStringLiteral("DAM_REG_NO"), QStringLiteral("DAM_DOB"),
                         QStringLiteral("DAM_NAME"), QStringLiteral("dam"), QStringLiteral("F")};

class PedigreeReading {
public:
    PedigreeReading(const QStringList &lines, const PedigreeCsvReader::Target &target)
        : m_lines(lines), m_target(target), m_kept(static_cast<std::size_t>(lines.size()), false)
    {
        const QStringList names = headingsOf(lines);
        for (int i = 0; i < names.size(); ++i) {
            // An empty heading names no column: a spreadsheet pads the header line with them.
            if (names.at(i).isEmpty())
                continue;
            if (m_columns.contains(names.at(i)))
                throw vb::VbError(vb::err::DuplicateKey, kSource,
                                  QStringLiteral("Line 1: the heading %1 stands twice").arg(names.at(i)));
            m_columns.insert(names.at(i), i);
        }
    }

    template <class Step>
    void eachDataLine(const Step &step) const
    {
        for (qsizetype i = 1; i < m_lines.size(); ++i)
            if (!m_lines.at(i).trimmed().isEmpty())
                step(Line(m_columns, m_lines.at(i), static_cast<std::int32_t>(i + 1)));
    }

    // The herd's animal with that tag copied into the import herd (an animal held already stays);
    // nothing when the herd has none.
    CLivestock *takeFromHerd(const QString &tag, const QString &key) const
    {
        const QString id = m_target.herd.GetMainID(tag, QString());
        if (id.isEmpty())
            return nullptr;
        return &m_target.animals.Add(m_target.herd.Item(id), key);
    }

    void listedAnimal(const Line &line) const
    {
        const QString tag = line.field(QStringLiteral("TAG_NO"));
        CLivestock *animal = takeFromHerd(tag, m_target.keyOf(tag));
        if (!animal)
            return;
        keep(line);
        // The list is the registry's: its numbers and names are stored as a society's are.
        animal->PedigreeRegistered = true;
        if (const auto regNo = line.optional(QStringLiteral("REG_NO")))
            animal->PedNo = ownPedNo(*regNo);
        if (const auto name = line.optional(QStringLiteral("NAME")))
            animal->PedName = *name;

        const QString ownKey = m_target.keyOf(tag);
        CLivestock &sire = animal->Sire();
        if (replaceable(sire, m_target.unknownSireId)) {
            const QString identifier = parentIdentifier(line, kSire);
            const QString key = m_target.keyOf(identifier);
            if (!refused(line, kSire, identifier, key == ownKey)) {
                sire.LSDeleteInd.clear();
                if (key != m_target.noKey)
                    link(sire, line, kSire, identifier, key, m_target.sireSex);
            }
        }

        CLivestock &genetic = animal->GeneticDam();
        if (!replaceable(genetic, m_target.unknownDamId))
            return;
        const QString identifier = parentIdentifier(line, kDam);
        const QString key = m_target.keyOf(identifier);
        if (refused(line, kDam, identifier, key == ownKey))
            return;
        genetic.LSDeleteInd.clear();
        if (key == m_target.noKey)
            return;
        link(genetic, line, kDam, identifier, key, m_target.damSex);
        CLivestock &surrogate = animal->SurrogateDam();
        if (surrogate.OldLSIDNo == genetic.OldLSIDNo || surrogate.OldLSIDNo == 0) {
            surrogate.LSDeleteInd.clear();
            link(surrogate, line, kDam, identifier, key, m_target.damSex);
        }
    }

    // A parent of the herd named by its own line's tag column; an animal taken already stays.
    void parentAnimal(const Line &line, const ParentColumns &columns) const
    {
        const QString tag = line.field(columns.tag);
        const QString key = m_target.keyOf(tag);
        if (m_target.animals.Exists(key) || refused(line, columns, tag, false))
            return;
        CLivestock *parent = takeFromHerd(tag, key);
        if (!parent)
            return;
        keep(line);
        parent->PedigreeRegistered = true;
        if (const auto regNo = line.optional(columns.regNo))
            parent->PedNo = ownPedNo(*regNo);
        if (const auto name = line.optional(columns.name))
            parent->PedName = *name;
    }

    // Each data line that took no animal of the herd, its own nor a parent, and has no note yet,
    // is noted as passed over: the list adds no animal the herd lacks. The header line and blank
    // lines are passed over by rule.
    void settle(LineAccount *account) const
    {
        lineByRule(account, 1);
        // The lines noted before this pass, looked up once a line.
        QSet<std::int32_t> noted;
        for (const ReaderReject &reject : m_rejects)
            noted.insert(reject.lineNumber);
        for (qsizetype i = 1; i < m_lines.size(); ++i) {
            const auto number = static_cast<std::int32_t>(i + 1);
            if (m_lines.at(i).trimmed().isEmpty()) {
                lineByRule(account, number);
                continue;
            }
            if (m_kept[static_cast<std::size_t>(i)]) {
                keptLine(account, number);
                continue;
            }
            if (!noted.contains(number)) {
                const Line line(m_columns, m_lines.at(i), number);
                note(line.reject(QStringLiteral("no animal of the herd is tagged '%1', and the line takes no parent "
                                                "from the herd: it is passed over")
                                     .arg(line.field(QStringLiteral("TAG_NO")))));
            }
            namedLine(account, number);
        }
    }

    // The lines noted so far, in line order.
    ReaderRejects rejects() const
    {
        ReaderRejects sorted = m_rejects;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const ReaderReject &a, const ReaderReject &b) { return a.lineNumber < b.lineNumber; });
        return sorted;
    }

private:
    // Whether the line's parent may not be linked or taken: the animal itself, or a herd animal of
    // the other sex. A refusal is noted once per line and reason.
    bool refused(const Line &line, const ParentColumns &columns, const QString &identifier, bool itself) const
    {
        QString reason;
        if (itself) {
            reason = QStringLiteral("the animal is named as its own %1; it is not linked").arg(columns.role);
        } else if (m_target.realSex && !identifier.isEmpty()) {
            const QString id = m_target.herd.GetMainID(identifier, QString());
            const QString sex = id.isEmpty() ? QString() : m_target.realSex(m_target.herd.Item(id).Sex);
            if (!sex.isEmpty() && sex != columns.realSex)
                reason = QStringLiteral("the %1 %2 is a %3 of the herd; it is not linked")
                             .arg(columns.role, identifier,
                                  sex == QLatin1String("F") ? QStringLiteral("female") : QStringLiteral("male"));
        }
        if (reason.isEmpty())
            return false;
        note(line.reject(reason));
        return true;
    }

    // A line is noted once per reason.
    void note(const ReaderReject &reject) const
    {
        if (std::find(m_rejects.begin(), m_rejects.end(), reject) == m_rejects.end())
            m_rejects.push_back(reject);
    }

    // A link the herd lacks, or holds only as a placeholder or a reference animal.
    static bool replaceable(const CLivestock &parent, std::int32_t unknownId)
    {
        return parent.LSIDNo == 0 || parent.LSIDNo == unknownId || parent.LSDeleteInd == QLatin1String("R");
    }

    static QString parentIdentifier(const Line &line, const ParentColumns &columns)
    {
        QString identifier = line.field(columns.tag);
        if (identifier.isEmpty() && line.has(columns.regNo))
            identifier = line.field(columns.regNo);
        return identifier;
    }

    // A parent's birth date that is no date (a placeholder for one not known) leaves the link's
    // default, and the line is noted with the value as typed.
    void link(CLivestock &parent, const Line &line, const ParentColumns &columns, const QString &identifier,
              const QString &key, const QString &sex) const
    {
        parent.Init(identifier, QString(), QString(), {}, true);
        parent.Identifier = key;
        parent.Sex = sex;
        parent.DOB = unknownParentBirth();
        if (const auto dob = line.optional(columns.dob)) {
            if (const std::optional<vb::Date> born = parentBirth(*dob))
                parent.DOB = *born;
            else if (!dob->isEmpty())
                note(line.reject(QStringLiteral("the %1 '%2' is no date: the %3 %4 is linked with the birth date 01/06/1996")
                                     .arg(columns.dob, *dob, columns.role, identifier)));
        }
        if (const auto regNo = line.optional(columns.regNo))
            parent.PedNo = *regNo;
        if (const auto name = line.optional(columns.name))
            parent.PedName = *name;
    }

    void keep(const Line &line) const { m_kept[static_cast<std::size_t>(line.number() - 1)] = true; }

    const QStringList &m_lines;
    const PedigreeCsvReader::Target &m_target;
    QMap<QString, int> m_columns;
    mutable ReaderRejects m_rejects;
    mutable std::vector<bool> m_kept; // by line index: the line took an animal of the herd
};

// The animal each line lists, by its tag as the keys compare it. A second line of one animal
// giving other values would leave the later line's values and links, the first line's parents
// never made, in silence: the list is refused naming both lines, as the generic list is. The same
// line again reads as the first did.
class ListedAnimals {
public:
    explicit ListedAnimals(const QStringList &headings) : m_headings(headings) {}

    QString repeated(const QStringList &fields, std::int32_t lineNumber)
    {
        const qsizetype tagAt = m_headings.indexOf(QStringLiteral("TAG_NO"));
        const QString tag = fields.value(tagAt).trimmed();
        if (animalKeyText(tag).isEmpty())
            return {}; // no animal: the read passes the line over, naming it
        QStringList values;
        for (qsizetype at = 0; at < m_headings.size(); ++at)
            if (!m_headings.at(at).isEmpty())
                values << (at == tagAt ? animalKeyText(tag) : fields.value(at).trimmed());
        const auto first = m_lines.otherThan(animalKeyText(tag), values, lineNumber);
        if (!first)
            return {};
        return QStringLiteral("Line %1 names the animal of line %2 again (%3) with other values: an animal has one line.")
            .arg(lineNumber)
            .arg(first->second)
            .arg(tag);
    }

private:
    const QStringList &m_headings;
    FirstGiven<QStringList> m_lines; // tag -> values
};

} // namespace

const QList<DateColumn> &PedigreeCsvReader::dateColumns()
{
    static const QList<DateColumn> columns = {{QString(), QStringLiteral("SIRE_DOB"), DateRole::Other},
                                              {QString(), QStringLiteral("DAM_DOB"), DateRole::Other}};
    return columns;
}

std::optional<QString> PedigreeCsvReader::problem(const QByteArray &bytes, std::optional<vb::Date> today)
{
    const vb::Date lastDay = today.value_or(checkDay());
    const QStringList lines = DecodedLines::list(bytes);
    if (const std::optional<QString> overlong = overlongLineProblem(lines))
        return overlong;
    if (!lines.isEmpty())
        if (const std::optional<QString> quoted = quotedFieldProblem(lines.first().split(QLatin1Char(',')), 1))
            return quoted;
    const QStringList headings = headingsOf(lines);
    for (const char *key : {"TAG_NO", "SIRE_TAG", "DAM_TAG"})
        if (!headings.contains(QLatin1String(key)))
            return QStringLiteral("The header is either not present or is missing fields.");
    // The list has no number column a decimal comma could cut in two: a line of a field too many
    // is named as it stands.
    const KindFields kind{namedFields(headings), namedFields(headings), false, true};
    const FileWidth width = FileWidth::belowHeading(lines, 0, kind.fields, commaCutIn({}, kind));
    ListedAnimals listed(headings);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList values = lines.at(i).split(QLatin1Char(','));
        // Empty fields past the header's that a spreadsheet or a separator ending each line padded
        // it with move nothing.
        CsvFieldViews cells;
        cells.setCells(values);
        cells.dropPadding(kind.fields, width);
        if (!lines.at(i).trimmed().isEmpty() && cells.size() > kind.fields) {
            // A quote is an ordinary character, but one opening a value that holds a comma is
            // what made the line too long.
            if (const std::optional<QString> quoted = quotedFieldProblem(values, i + 1))
                return quoted;
            return tooManyFields(i + 1, cells, {}, kind);
        }
        // A line whose count cannot tell a comma typed in a value (two values a comma and a blank
        // part, which no value of the list holds): one longer than its header only by empty
        // fields, or one ending with an empty field that a save to the used range cut back.
        if (!countTells(cells, kind, width))
            if (const QString typed = firstTextTypedWithComma(lines.at(i), cells); !typed.isEmpty())
                return QStringLiteral("Line %1: %2 reads as one value holding a comma; the list cuts its fields at every comma, "
                                      "which moves every value after it.")
                    .arg(i + 1)
                    .arg(typed);
        for (const DateColumn &date : dateColumns()) {
            if (!headings.contains(date.column))
                continue;
            const QString value = values.value(headings.indexOf(date.column)).trimmed();
            const std::optional<vb::Date> born = parentBirth(value);
            // Any other value that is no date stands for a date not known: the read notes it.
            if (!born && monthFirstDate(value))
                return QStringLiteral("Line %1: the %2 '%3' is not a date, day first.").arg(i + 1).arg(date.column, value);
            if (const QString fault = born ? dateFault(*born, date.role, lastDay) : QString(); !fault.isEmpty())
                return QStringLiteral("Line %1: the %2 '%3' %4.").arg(i + 1).arg(date.column, value, fault);
        }
        if (const QString again = listed.repeated(values, static_cast<std::int32_t>(i + 1)); !again.isEmpty())
            return again;
    }
    return std::nullopt;
}

bool PedigreeCsvReader::check(const QByteArray &bytes)
{
    return !problem(bytes);
}

ReaderRejects PedigreeCsvReader::read(const QByteArray &bytes, const Target &target, const Progress &progress,
                                      LineAccount *account)
{
    const auto report = [&](int step) {
        if (progress)
            progress(step);
    };
    report(0);
    const QStringList lines = DecodedLines::list(bytes);
    // The error ends the run: nothing of the list is stored, and its message names the file.
    return refusedWholeOnError(account, [&] {
        const PedigreeReading reading(lines, target);
        reading.eachDataLine([&](const Line &line) { reading.listedAnimal(line); });
        report(1);
        reading.eachDataLine([&](const Line &line) { reading.parentAnimal(line, kSire); });
        report(2);
        reading.eachDataLine([&](const Line &line) { reading.parentAnimal(line, kDam); });
        reading.settle(account);
        report(3);
        report(4);
        return reading.rejects();
    });
}

} // namespace import::readers
