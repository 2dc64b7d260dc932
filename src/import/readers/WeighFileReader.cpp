/*
 * Turns the lines of a weigh-scale file into animals with dated events, and files a note for what
 * is refused or doubtful. Free functions split the text, skip the heading line and read fields;
 * the reader then works on one line at a time. startLine must come first, since it sets the text
 * and number that later notes carry; takeCells must precede withinHeading and noteCut, which read
 * the cells. lineAnimal then yields the animal, the value checks follow, addEvent stores the
 * event, and endLine catches a line that left no trace. A flag reset by startLine and set by notes
 * and events carries that last decision.
 */
#include "import/readers/WeighFileReader.h"

#include "import/readers/FieldRanges.h"
#include "import/readers/TextLines.h"
#include "veyanimals/HerdObjects.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace import::readers {

using veyanimals::CLivestock;

QStringList weighFields(const QString &line, QChar separator)
{
    // The trim runs before the quotes go, so blanks inside quotes survive: a quoted " 12" comes
    // out with its leading space. weighNumber trims again for that reason.
    QStringList fields = line.split(separator);
    for (QString &field : fields)
        field = field.trimmed().remove(QLatin1Char('"'));
    return fields;
}

void forEachWeighLine(const QStringList &lines, const std::function<void(const QString &, std::int32_t)> &take,
                      LineAccount *account)
{
    bool headingSeen = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto number = static_cast<std::int32_t>(i + 1);
        if (lines.at(i).isEmpty()) {
            lineByRule(account, number);
            continue;
        }
        if (headingSeen)
            take(lines.at(i), number);
        else
            lineByRule(account, number);
        headingSeen = true;
    }
}

qsizetype headingFieldCount(const QStringList &lines, QChar separator)
{
    // Counts separators plus one, which matches the number of fields weighFields gives for the
    // same line: "EID,Tag,Weight" has two commas, so 3.
    for (const QString &line : lines)
        if (!line.isEmpty())
            return line.count(separator) + 1;
    return 0;
}

FileWidth weighWidth(const QStringList &lines, qsizetype headings, QChar separator, bool quoted, CutInLine cutIn)
{
    const auto heading = std::find_if(lines.begin(), lines.end(), [](const QString &l) { return !l.isEmpty(); });
    if (heading == lines.end())
        return FileWidth();
    return FileWidth::belowHeading(lines, heading - lines.begin(), headings, std::move(cutIn), separator, quoted);
}

std::optional<QString> nothingBelowHeading(const QStringList &lines)
{
    // The test against end() must stay first: heading + 1 is valid only when a heading was found.
    // A file with no text at all gets the same message as one with a heading alone.
    const auto heading = std::find_if(lines.begin(), lines.end(), [](const QString &l) { return !l.isEmpty(); });
    if (heading != lines.end() && std::any_of(heading + 1, lines.end(), [](const QString &l) { return !l.isEmpty(); }))
        return std::nullopt;
    return QStringLiteral("The file holds no line below its heading line.");
}

QString weighField(const QStringList &fields, int position)
{
    // A negative position is how positionOf reports a column the file lacks, so optional columns
    // read as blank without a check by the caller.
    return position >= 0 && position < fields.size() ? fields.at(position) : QString();
}

std::optional<double> weighNumber(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

WeighFileReader::WeighFileReader(WeighTarget &target, WeighNoteMaps &notes, QString temporaryPrefix)
    : m_target(target), m_notes(notes), m_prefix(std::move(temporaryPrefix))
{
}

bool WeighFileReader::startLine(const QString &text, std::int32_t number)
{
    // The line's state is replaced before the length check, because lineNote files the note under
    // the text and number held here. Clearing the told flag keeps the previous line's outcome from
    // hiding this one in endLine.
    m_lineText = rejectText(text);
    m_lineNumber = number;
    m_lineTold = false;
    if (!isOverlong(text))
        return true;
    lineNote(overlongReason());
    return false;
}

void WeighFileReader::takeCells(const CsvFieldViews &cells, const ColumnRules &rules)
{
    m_cells = &cells;
    m_rules = &rules;
}

bool WeighFileReader::withinHeading(const KindFields &kind, const FileWidth &file)
{
    // Extra fields refuse the whole line, since a value's column can no longer be relied on: with
    // 4 headings, a count of 5 is refused and 4 or fewer passes. Shorter lines are fine because
    // weighField reads the absent fields as blank.
    const qsizetype counted = countedFields(*m_cells, kind.fields, file);
    if (counted <= kind.fields)
        return true;
    lineNote(withCutNumberNote(QStringLiteral("The line has %1 fields, its heading line %2").arg(counted).arg(kind.fields),
                               *m_cells, *m_rules, kind));
    return false;
}

void WeighFileReader::noteCut(const KindFields &kind, const FileWidth &file, const QMap<int, QString> &labels)
{
    const QString note = twoWayNote(*m_cells, *m_rules, kind, file);
    if (note.isEmpty())
        return;
    // The note names the numbers as typed, in column order: the first is the whole number of the
    // column it is under.
    const auto named = std::find_if(m_rules->begin(), m_rules->end(), [&](const ColumnRule &rule) {
        // Rebuilds the start of the note from two neighbouring cells: "45" and "5" match a note
        // starting "45,5 ". The closing space stops them from matching "45,55". The size test
        // guards the second cell, and without a match the warning is filed with an empty label.
        return rule.range() && rule.at() + 1 < m_cells->size() &&
               note.startsWith(m_cells->at(rule.at()).trimmed().toString() + u',' +
                               m_cells->at(rule.at() + 1).trimmed().toString() + u' ');
    });
    eventNote(m_notes.warnings, note, named == m_rules->end() ? QString() : labels.value(named->at()));
}

CLivestock *WeighFileReader::lineAnimal(const QString &typedTag, const QString &typedEid, const QString &typedCode)
{
    // A value of control characters alone (a Ctrl-Z ending the file) names no animal.
    const auto given = [](const QString &value) { return holdsNoText(value) ? QString() : value; };
    const QString tag = given(typedTag), eid = given(typedEid), code = given(typedCode);
    veyanimals::CAnimals &imported = m_target.importAnimals;
    // Copies the herd animal into the import on its first line and returns that same copy for
    // later lines with the same key, so their events gather on one animal. The herd's own object
    // is left unchanged.
    const auto takeHerdAnimal = [&](const QString &mainId, const QString &identity) -> CLivestock & {
        const QString key = m_target.animalKey(identity);
        if (!imported.Exists(key))
            imported.Add(m_target.cloneExisting(m_target.existingAnimals.Item(mainId)), key);
        return imported.Item(key);
    };
    if (tag.size() > kTextColumn) {
        lineNote(QStringLiteral("Tag Number is longer than %1 characters").arg(kTextColumn));
        return nullptr;
    }
    CLivestock *animal = nullptr;
    // An EID the herd does not know is no refusal by itself; the ear tag is tried next.
    if (!eid.isEmpty()) {
        const QString mainId = m_target.linkEID2 ? m_target.existingAnimals.GetMainID(QString(), QString(), {}, {}, eid)
                                                 : m_target.existingAnimals.GetMainID(QString(), eid);
        if (!mainId.isEmpty())
            animal = &takeHerdAnimal(mainId, eid);
    }
    if (!animal && !tag.isEmpty()) {
        const QString mainId = m_target.existingAnimals.GetMainID(tag, QString());
        // A tag that is given but unknown ends the search, even when the line has a management
        // code. The code is used only where the tag is blank.
        if (mainId.isEmpty()) {
            lineNote(QStringLiteral("No match on Tag Number"));
            return nullptr;
        }
        animal = &takeHerdAnimal(mainId, tag);
        // The tag matched but the EID did not, so the imported copy takes the EID from the file.
        if (!eid.isEmpty())
            animal->setEID(eid);
    }
    if (!animal && tag.isEmpty() && !code.isEmpty()) {
        animal = temporaryAnimal(code);
        if (!animal)
            return nullptr;
    }
    if (!animal) {
        lineNote(QStringLiteral("No valid field to match animal to"));
        return nullptr;
    }
    if (animal->LSIDNo == 0)
        animal->LSIDType = m_target.enterprise;
    return animal;
}

// Each line of a management code is an animal of its own (code, "ID", count) until the matching
// finds it in the herd. The format keys these by count, not through the run's key maker.
CLivestock *WeighFileReader::temporaryAnimal(const QString &rawCode)
{
    // Short codes are padded to six characters and longer ones kept whole, so "42" and "000042"
    // share one count. Their first two lines get the keys "000042ID1" and "000042ID2".
    const QString code = rawCode.rightJustified(6, QLatin1Char('0'));
    const std::int32_t count = ++m_codeCount[code];
    const QString key = code + QStringLiteral("ID") + QString::number(count);
    veyanimals::CAnimals &imported = m_target.importAnimals;
    if (!imported.Exists(key)) {
        // The last number is never handed out, so the count after it cannot wrap.
        if (m_target.nextTemporaryNumber >= std::numeric_limits<std::int64_t>::max()) {
            lineNote(QStringLiteral("No temporary ear tag number is left"));
            return nullptr;
        }
        // The number lives in the target, so it runs on past this reader. It is used up even when
        // the herd already holds the resulting tag, in which case that animal is copied and no
        // unmatched entry is written.
        const QString tag = m_prefix + QString::number(m_target.nextTemporaryNumber++);
        const QString mainId = m_target.existingAnimals.GetMainID(tag, QString());
        if (!mainId.isEmpty()) {
            imported.Add(m_target.cloneExisting(m_target.existingAnimals.Item(mainId)), key);
        } else {
            // Filed under the animal's own import key, so lastUnmatchedLine can find the line
            // again from that key.
            addUnmatchedLine(m_notes.unmatchedAnimals, key, m_lineText, m_lineNumber);
            CLivestock &animal = imported.Create(tag, QString(), key);
            animal.MgtCode = code;
            if (m_target.numericMgtCode && m_target.numericMgtCode(code))
                animal.MROID = code.toInt();
        }
    }
    return &imported.Item(key);
}

void WeighFileReader::checkWeight(const CLivestock &animal, double value, const QString &label)
{
    // The birth weight test returns at once, so a weighing gets at most one of the two warnings.
    if (value <= m_target.birthWeight) {
        eventNote(m_notes.warnings, QStringLiteral("Weight in file less than or equal to default birth weight"), label);
        return;
    }
    // Latest weights are held by LSIDNo, so an animal without a positive number has nothing to
    // compare with.
    const auto current = m_target.currentWeights.constFind(animal.LSIDNo);
    if (animal.LSIDNo <= 0 || current == m_target.currentWeights.constEnd())
        return;
    if (const std::optional<QString> warning =
            currentWeightWarning(value, *current, m_target.enterprise.startsWith(QLatin1Char('B'))))
        eventNote(m_notes.warnings, *warning, label);
}

void WeighFileReader::rejectValue(const QString &message, int at, const QString &label)
{
    // takeCells sets cells and rules together, so testing the rules covers both. A reader that
    // gave none gets the plain message.
    eventNote(m_notes.rejectedEvents, m_rules ? withCutBefore(message, *m_cells, *m_rules, at) : message, label);
}

std::optional<double> WeighFileReader::eventValue(const QString &text, int at, const QString &label)
{
    const std::optional<double> value = weighNumber(text);
    // A blank field returns nothing without a note, which lets a line fill just some of its
    // columns. If all of them are blank, endLine names the line.
    if (!value && !text.trimmed().isEmpty())
        rejectValue(QStringLiteral("Quantity must be numeric"), at, label);
    return value;
}

bool WeighFileReader::positive(double value, int at, const QString &label)
{
    if (value > 0)
        return true;
    rejectValue(QStringLiteral("Quantity cannot be less than or equal to zero"), at, label);
    return false;
}

bool WeighFileReader::notAbove(double value, double most, int at, const QString &label)
{
    if (value <= most)
        return true;
    rejectValue(QStringLiteral("Quantity cannot be more than ") + QString::number(most), at, label);
    return false;
}

void WeighFileReader::addEvent(veyanimals::CUsages &usages, bool calving, std::int32_t item, const QString &subType,
                               const QString &itemType, const QString &note, double value, const QString &label)
{
    // The probe exists only to build the key from date and item, the same key under which a clash
    // is looked up.
    veyanimals::CUsage probe;
    probe.UseDate = m_target.thisDate;
    probe.UseDSID = item;
    const QString key = probe.UsageKey();
    // The line that made each event of the read, by the animal's events and the event's key.
    const QString made = QString::number(reinterpret_cast<quintptr>(&usages)) + QLatin1Char('|') + key;
    if (usages.Usages.Exists(key)) {
        veyanimals::CUsage &held = usages.Usages.Item(key);
        // With 45 already held for the date, another 45 is refused and changes nothing, while 47
        // replaces it. A calving carries no quantity to compare, so it is always amalgamated and
        // only its note can change.
        if (!calving && held.UseQtyPerDay == value) {
            eventNote(m_notes.rejectedEvents, QStringLiteral("Duplicated event on same date, will be rejected"), label);
            return;
        }
        eventNote(m_notes.amalgamatedEvents, QStringLiteral("Existing event on same date, will be amalgamated"), label);
        if (!calving)
            held.UseQtyPerDay = value;
        if (!note.isEmpty())
            held.UseDesc = note;
        // A weighing or score the dataset holds is written again with the line's value: the commit
        // amends a held event only where it is marked so.
        if (held.UseID != 0 && !calving)
            held.UpdateFlag = 1;
        // Its value now stands; the earlier line of the file whose value it replaced is named.
        if (const auto before = m_madeBy.constFind(made); before != m_madeBy.constEnd() && !calving) {
            // Calls addEventNote directly because the note belongs to the earlier line; eventNote
            // would file it under the current one.
            addEventNote(m_notes.amalgamatedEvents,
                         QStringLiteral("Its value is replaced by line %1's, amalgamated on the same date").arg(m_lineNumber),
                         before->text, before->number, before->label);
            if (m_target.account)
                m_target.account->retracted(before->number);
        }
        m_madeBy.insert(made, {m_lineText, m_lineNumber, label});
        keptLine(m_target.account, m_lineNumber);
        m_lineTold = true;
        return;
    }
    // A calving is stored with an empty subtype and quantity 0, whatever the caller passed.
    usages.Create(m_target.thisDate, item, {}, calving ? QString() : subType, 0, itemType, note, calving ? 0 : value, 0,
                  {}, 0, 0, 0, 0, 0, {}, m_target.thisOperator);
    m_madeBy.insert(made, {m_lineText, m_lineNumber, label});
    keptLine(m_target.account, m_lineNumber);
    m_lineTold = true;
}

void WeighFileReader::endLine()
{
    if (!m_lineTold)
        lineNote(QStringLiteral("The line gives no value to load"));
}

} // namespace import::readers
