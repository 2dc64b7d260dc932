// The extract's animal records: each files an animal of the herd, and one rejected, or given a
// line number held already, takes the records naming its line number with it.
#include "import/readers/JvrExtractReading.h"

#include <algorithm>
#include <limits>

namespace import::readers::jvrextract {

namespace {

using veyanimals::CLivestock;

// An animal's columns read by position: the breed, the dam's ear tag, the sire.
constexpr qsizetype kBreedAt = 6, kDamAt = 7, kSireAt = 8;

// The line number an animal record gives, read from its first three fields alone: the rest of a
// rejected line may be too long, or too broken, to be split.
std::optional<std::int32_t> animalNumberOf(QStringView line)
{
    bool quoted = false;
    int commas = 0;
    qsizetype end = 0;
    for (; end < std::min(line.size(), kLongestLine) && commas < 3; ++end) {
        if (line.at(end) == u'"')
            quoted = !quoted;
        else if (line.at(end) == u',' && !quoted)
            ++commas;
    }
    CsvFieldViews fields;
    QString reason;
    if (commas < 3 || !fields.split(line.first(end - 1), reason) || recordTag(fields.at(0)) != u'A')
        return std::nullopt;
    return lineNumberOf(fields.at(2));
}

} // namespace

void ExtractReading::rejected(QStringView line, std::int32_t fileLine)
{
    const auto number = animalNumberOf(line);
    if (!number)
        return;
    if (m_byLine.contains(*number)) {
        if (!m_repeatedAt.contains(*number))
            m_repeatedAt.insert(*number, fileLine);
    } else if (!m_rejectedAt.contains(*number)) {
        m_rejectedAt.insert(*number, fileLine);
        if (isOverlong(line))
            m_overlongAnimals.insert(fileLine);
    }
}

void ExtractReading::leaveOutUncalvedHolders(ReaderRejects &rejects)
{
    const std::size_t before = rejects.size();
    for (auto lost = m_lostCalvings.cbegin(); lost != m_lostCalvings.cend(); ++lost) {
        const std::int32_t number = lost.key();
        CLivestock *cow = m_byLine.value(number);
        if (!cow || cow->Calvings.Usages.count() > 0)
            continue;
        rejects.push_back({m_fileLines.value(number), m_holderTexts.value(number),
                           QStringLiteral("line number %1 is given again at line %2, so her calving at line %3 is "
                                          "rejected and she has none: a cow without a calving is not loaded")
                               .arg(number)
                               .arg(m_repeatedAt.value(number))
                               .arg(lost.value())});
        if (const QString key = m_functions.CreateExistingAnimalKey(cow->EarTag()); m_target.animals.Exists(key))
            m_target.animals.Remove(key);
        m_byLine.remove(number);
    }
    if (rejects.size() != before)
        std::stable_sort(rejects.begin(), rejects.end(),
                         [](const ReaderReject &a, const ReaderReject &b) { return a.lineNumber < b.lineNumber; });
}

// A dam the dam's column takes only because it takes any text: it names no animal of the
// file and holds no number, as every ear tag does.
bool ExtractReading::damOfNoAnimal(QStringView dam) const
{
    return !dam.isEmpty() && std::none_of(dam.begin(), dam.end(), [](QChar c) { return c.isDigit(); }) &&
           !m_ahead.earTags.contains(dam.toString().toUpper());
}

// An animal line whose count cannot tell (an empty field past its sire, a hand edit's or a
// save's) may hold its breed typed with its comma, a blank after it or not: "HO,FR" is read as
// breed HO and dam FR, the dam's ear tag left a column on as the sire. The dam's column takes
// any text, so the line reads; where its dam is one of no animal (damOfNoAnimal), a value moved
// there by a comma typed before it (in the breed, or the sex before it), the line is named:
// "HO,FR reads as one value typed with its comma: ...". Empty where there is none.
QString ExtractReading::movedDamNote(const Fields &fields) const
{
    if (fields.size() <= kSireAt + 1 || countTells(fields, rulesOf(u'A').fields, m_width))
        return {};
    const QStringView breed = fields.at(kBreedAt).trimmed(), dam = fields.at(kDamAt).trimmed();
    if (breed.isEmpty() || !damOfNoAnimal(dam))
        return {};
    QString typed = textTypedWithCommaAt(m_line, fields, kBreedAt);
    if (typed.isEmpty())
        typed = breed.toString() + u',' + dam.toString();
    return loadedAsSplit(QStringLiteral("%1 reads as one value typed with its comma: read as its commas split it, "
                                        "the dam's ear tag would be %2, which names no animal of the file and "
                                        "holds no number")
                             .arg(typed, dam));
}

// An animal record; one that is rejected takes the records naming its line number with it
// (rejected).
QString ExtractReading::animal(const Fields &f, std::int32_t fileLine)
{
    const auto number = lineNumberOf(f.at(2));
    if (!number)
        return QStringLiteral("the line number is not a whole number from 1 to 999999");
    if (m_byLine.contains(*number))
        return QStringLiteral("line number %1 is already given to the animal at line %2")
            .arg(*number)
            .arg(m_fileLines.value(*number));
    const QString reason = newAnimal(f, *number, fileLine);
    const auto holders = m_ahead.animalLines.constFind(*number);
    if (reason.isEmpty() && holders != m_ahead.animalLines.constEnd() && holders->size() > 1)
        m_holderTexts.insert(*number, rejectText(m_line));
    return reason;
}

QString ExtractReading::newAnimal(const Fields &f, std::int32_t number, std::int32_t fileLine)
{
    const QString earTag = f.at(1).toString();
    if (earTag.isEmpty())
        return QStringLiteral("the ear tag is missing");
    if (earTag.size() > kMaxEarTag)
        return QStringLiteral("the ear tag is longer than 20 characters");
    const QString key = m_functions.CreateExistingAnimalKey(earTag);
    if (m_target.animals.Exists(key))
        return repeatedEarTag(earTag, m_target.animals.Item(key));
    const DateField born = dated(f.at(4), fileLine);
    const auto &dob = born.date;
    if (!dob)
        return dateFault(born, f.at(4), QStringLiteral("the birth date"));
    if (afterToday(*dob, m_target.today))
        return QStringLiteral("the birth date is later than today");
    const QString sex = f.at(5).toString().toUpper();
    if (!kSexes.contains(sex))
        return QStringLiteral("the sex is not one of F, H, M, B, S");
    CLivestock &cow = m_target.animals.Create(earTag, {}, key, std::nullopt, QString::number(number));
    cow.MROID = number;
    cow.FileLine = fileLine;
    const RecordCounts counts = m_ahead.counts.value(number);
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
    m_byLine.insert(number, &cow);
    m_fileLines.insert(number, fileLine);
    staysAway(number, fileLine, cow.DOB);
    return {};
}

// The animal's movements from the look ahead: those after its record and before the next
// animal record giving its line number, on days it could have moved.
void ExtractReading::staysAway(std::int32_t number, std::int32_t fileLine, const vb::Date &dob)
{
    const auto moves = m_ahead.moves.constFind(number);
    if (moves == m_ahead.moves.constEnd())
        return;
    const std::vector<std::int32_t> &animals = m_ahead.animalLines.value(number);
    const auto next = std::upper_bound(animals.begin(), animals.end(), fileLine);
    const std::int32_t before = next == animals.end() ? std::numeric_limits<std::int32_t>::max() : *next;
    StaysAway away;
    for (const AheadMove &move : *moves)
        if (move.fileLine > fileLine && move.fileLine < before && move.date.serial >= dob.serial &&
            !afterToday(move.date, m_target.today))
            away.add(move);
    if (away.empty())
        return;
    away.settle(dob);
    m_away.insert(number, std::move(away));
}

// Names the line that gave the ear tag first, so the two animals can be told apart.
QString ExtractReading::repeatedEarTag(const QString &earTag, const CLivestock &holder) const
{
    const std::int32_t line = m_fileLines.value(holder.MROID);
    if (line == 0)
        return QStringLiteral("ear tag %1 is already given").arg(earTag);
    return QStringLiteral("ear tag %1 is already given to the animal at line %2").arg(earTag).arg(line);
}

} // namespace import::readers::jvrextract
