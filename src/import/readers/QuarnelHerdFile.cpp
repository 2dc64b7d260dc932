// The Quarnel reader: its notes, the herd header, the animals with their parents and entries, and
// the stock items the events name.
#include "import/readers/QuarnelHerdFile.h"

#include "import/readers/QuarnelLineFaults.h"
#include "import/readers/QuarnelLineReading.h"
#include "import/readers/TextLines.h"
#include "vb/VbError.h"
#include "veyanimals/CHerdDetails.h"
#include "veyanimals/HerdObjects.h"
#include "veyshared/ImportModeCodes.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace import::readers {

namespace {

const vb::Date kDefaultDOB{35217}; // 1 June 1996

} // namespace

// The settings are taken by value and moved in because the reader writes to them: madeUp() counts
// the sire and dam numbers up in this copy.
QuarnelReader::QuarnelReader(QuarnelSettings settings, QuarnelTarget target)
    : m_settings(std::move(settings)), m_target(target)
{
}

// noteTwoWays() and notePassedOver() both store under the line number, so a line carries at most
// one of their notes, the later one.
ReaderRejects QuarnelReader::notes() const
{
    ReaderRejects notes;
    for (const auto &[lineNumber, note] : m_notes)
        notes.push_back(note);
    return notes;
}

void QuarnelReader::noteTwoWays(const QuarnelRecord &line, const FileWidth &width)
{
    if (const QString note = quarnel::recordTwoWayNote(line, width, m_settings.today); !note.isEmpty())
        m_notes.insert_or_assign(line.lineNumber, ReaderReject{line.lineNumber, line.text, note});
}

void QuarnelReader::readHeader(const QStringList &lines)
{
    const quarnel::HerdHeader header = quarnel::herdHeaderOf(lines);
    m_target.herd.HerdNumber = header.number;
    m_target.herd.HerdName1 = header.name;
}

// The key that ties the lines of one animal together: m_animalLines, m_firstAnimalLines,
// m_sexCodes, m_purchaseDates and the imported animals are all filed under it. The tag goes in
// upper case without a leading OTHER, so other123 and 123 both enter as 123. It is the tag as the
// line gives it, before checkEartag has changed it. The prefix is cut in the same way in
// readAnimal().
QString QuarnelReader::animalKey(const QuarnelRecord &line) const
{
    QString earTag = line.at(8).toUpper();
    if (earTag.startsWith(QLatin1String("OTHER")))
        earTag = earTag.mid(5);
    return m_settings.animalKey({}, {}, earTag, m_settings.enterprise.right(1), line.at(0));
}

namespace {

// The first letter of the enterprise picks the table, and a code outside that table falls to a
// default: F becomes C under B but L under S, and an empty code becomes C or E. The comparison is
// case-sensitive. Any other family gives an empty sex.
QString sexOf(const QString &enterprise, const QuarnelRecord &line)
{
    const QString code = line.at(20);
    const QString family = enterprise.left(1);
    const auto in = [&](std::initializer_list<const char *> codes) {
        return std::any_of(codes.begin(), codes.end(), [&](const char *c) { return code == QLatin1String(c); });
    };
    if (family == QLatin1String("B")) {
        if (in({"M", "B"}))
            return QStringLiteral("B");
        return in({"H", "S"}) ? code : QStringLiteral("C");
    }
    if (family == QLatin1String("S")) {
        if (in({"E", "R", "G", "S", "U", "M"}))
            return code;
        return in({"F", "L"}) ? QStringLiteral("L") : QStringLiteral("E");
    }
    return QString();
}

} // namespace

// readAnimalLines() ends a bad read by throwing, so it runs inside refusedWholeOnError(), given
// the same account that notePassedOver() names its lines to.
void QuarnelReader::readAnimals(const QStringList &lines)
{
    refusedWholeOnError(m_settings.account, [&] { readAnimalLines(lines); });
}

void QuarnelReader::readAnimalRecords(const QStringList &lines)
{
    refusedWholeOnError(m_settings.account, [&] { readRecordLines(lines); });
}

// Builds the animals in file order, one line at a time. The tests after the loop therefore throw
// when m_target.imported may already hold animals of this file.
void QuarnelReader::readAnimalLines(const QStringList &lines)
{
    bool any = false;
    const FileWidth width(lines, quarnel::lineKindOf);
    quarnel::forEachRecord(lines, width, [&](const QuarnelRecord &line) {
        // Comes before the isAnimalLine() test, so a line of type 11 that is then skipped as no
        // animal has still had its ranges checked.
        if (line.kind == 11)
            quarnel::requireInRange(line, m_settings.today);
        if (!quarnel::isAnimalLine(line))
            return;
        any = true;
        // A line passed over here gets no two-way note and is not added to m_animalLines, so
        // nothing of it reaches the animal.
        if (isOtherLineOfAnimal(line))
            return;
        if (!m_settings.recordingsLoad) // else only found: nothing of its own is read
            noteTwoWays(line, width);
        readAnimal(line);
        // A repeat line with the same values is added as well, so one key can hold several lines.
        m_animalLines[animalKey(line)].push_back({line.lineNumber, line.text, {}});
    });
    // Modes 1 and 2 are not checked first: a file that gives no animal is no success, and a line
    // the check names though it is no record ends the read as the check refuses it.
    if (!m_settings.today)
        return;
    if (!any) {
        const quarnel::NoAnimal none = quarnel::noAnimalReason(lines);
        throw vb::VbError(vb::err::Overflow, QStringLiteral("ImportQuarnelData"),
                          QStringLiteral("Line %1: %2 %3").arg(none.lineNumber).arg(none.reason[0], none.reason[1]));
    }
    // The lines are visited in file order and the first fault throws, so the message names the
    // earliest such line. Numbers count from 1, hence number - 1 for the index.
    quarnel::forEachUnreadLineFault(lines, [&](std::int32_t number, const QString &fault) {
        throw vb::VbError(vb::err::Overflow, QStringLiteral("ImportQuarnelData"),
                          QStringLiteral("Line %1: %2 %3").arg(number).arg(fault, lines.at(number - 1)));
    });
}

namespace {

// Whether two texts of an animal line's field say the same: as typed, or as the same date or number.
bool sameAnimalValue(const QString &first, const QString &later)
{
    // The date test comes first and settles the matter when both texts read as dates. Numbers are
    // compared only otherwise, and texts that are neither must match exactly, upper and lower case
    // included.
    if (first == later)
        return true;
    if (const auto a = quarnel::dateOf(first), b = quarnel::dateOf(later); a && b)
        return *a == *b;
    const std::optional<double> a = quarnel::fieldNumber(first), b = quarnel::fieldNumber(later);
    return a && b && *a == *b;
}

} // namespace

// Returns false for the first line of a key, which it remembers, and for a later line that agrees
// with it; true only when a compared field differs. The comparison is with the first line each
// time, not with the one before. In a recordings load without advanced matching the list stays
// empty, so no repeat counts as different.
bool QuarnelReader::isOtherLineOfAnimal(const QuarnelRecord &line)
{
    // What the read takes of an animal line: all of it, or in a recordings load the code,
    // lactation and sex code that advanced matching reads, or nothing.
    QList<int> read;
    if (!m_settings.recordingsLoad)
        read = {0, 3, 4, 5, 6, 7, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
    else if (m_settings.advancedMatching)
        read = {0, 11, 20};
    // In this mode setParents() takes the dam's pedigree number from field 16 and does not read
    // field 17, so a difference there must not turn a line away.
    if (m_settings.mode == vey::modes::kModeQuarnel2)
        read.removeOne(17);
    const QString key = animalKey(line);
    const auto first = m_firstAnimalLines.constFind(key);
    if (first == m_firstAnimalLines.constEnd()) {
        m_firstAnimalLines.insert(key, line);
        return false;
    }
    QStringList other;
    // The later line's value is named first: with A in field 4 of the first line and B in this
    // one, the text is "field 4 gives 'B', not 'A'".
    for (const int field : std::as_const(read))
        if (!sameAnimalValue(first->at(field), line.at(field)))
            other << QStringLiteral("field %1 gives '%2', not '%3'").arg(field).arg(line.at(field), first->at(field));
    if (other.isEmpty())
        return false;
    // One animal, one set of values: the first line's stand whole, never mixed with a later one's.
    notePassedOver(line, QStringLiteral("the line names the animal of line %1 again (%2) with other values (%3): the "
                                        "animal of line %1 stands, and this line's values are not loaded; the lines after "
                                        "it are read onto that animal")
                             .arg(first->lineNumber)
                             .arg(m_target.imported.Exists(key) ? m_target.imported.Item(key).EarTag() : line.at(8),
                                  other.join(QStringLiteral("; "))));
    m_otherAnimalLines.insert(line.lineNumber);
    return true;
}

// Finds or makes the animal under its key, then fills it from the line. A recordings load stops
// after the finding, or after code, lactation and sex where advanced matching is on. The line must
// have passed isAnimalLine(), because the entry date of field 3 is dereferenced without a test.
void QuarnelReader::readAnimal(const QuarnelRecord &line)
{
    const QString mgtCode = line.at(0);
    const QString key = animalKey(line);
    const QString sex = sexOf(m_settings.enterprise, line);
    const std::optional<vb::Date> born = quarnel::dateOf(line.at(7));
    const vb::Date dob = born.value_or(kDefaultDOB);
    QString earTag = line.at(8).toUpper();
    if (earTag.startsWith(QLatin1String("OTHER")))
        earTag = earTag.mid(5);
    if (m_settings.checkEartag)
        earTag = m_settings.checkEartag(earTag, dob);

    // A second line of the same animal reads onto the animal the first one made.
    if (!m_target.imported.Exists(key)) {
        // The lookup uses the tag as checkEartag returned it. A stored animal is cloned into the
        // imported list, so the values set below go onto the clone.
        const QString id = m_target.existing.GetMainID(earTag, QString());
        if (!id.isEmpty())
            m_target.imported.Add(m_target.existing.Item(id).Clone(), key);
        else
            m_target.imported.Create(earTag, QString(), key);
    }
    veyanimals::CLivestock &animal = m_target.imported.Item(key);

    // Runs twice when advanced matching is on outside a recordings load. That does no harm: the
    // second run writes the same values, and the lactation is by then no longer higher.
    const auto setCodeLactationSex = [&] {
        animal.MgtCode = mgtCode;
        if (m_settings.numericMgtCode && m_settings.numericMgtCode(animal.MgtCode))
            if (const std::optional<double> number = quarnel::fieldNumber(animal.MgtCode))
                animal.MROID = quarnel::wholeOf<std::int32_t>(*number);
        // The lactation is only ever raised: with 4 on the animal, a line giving 3 changes nothing
        // and a line giving 5 sets 5. FileLine moves with it and so names the line that last
        // raised it.
        if (const std::optional<double> lactation = quarnel::fieldNumber(line.at(11)); lactation && *lactation > animal.LactNo) {
            animal.LactNo = quarnel::wholeOf<std::int32_t>(*lactation);
            animal.FileLine = line.lineNumber;
        }
        animal.Sex = sex;
        m_sexCodes.insert(key, {line.at(20), sex});
    };
    if (m_settings.advancedMatching)
        setCodeLactationSex();
    if (m_settings.recordingsLoad)
        return;
    // An animal that already has an LSIDNo keeps the type it came with.
    if (animal.LSIDNo == 0)
        animal.LSIDType = m_settings.enterprise;
    animal.LSDeleteInd.clear();
    setCodeLactationSex();
    animal.PedName = line.at(4).isEmpty() ? line.at(5) : line.at(4);
    animal.PedNo = line.at(9);
    // A name that only repeats the management code is dropped: 101 in both field 0 and field 4
    // leaves PedName empty.
    if (animal.MgtCode == animal.PedName)
        animal.PedName.clear();
    // Must be set before setEntry(), which compares the entry date with animal.DOB to tell a birth
    // from a purchase.
    animal.DOB = dob;
    animal.DOBDefault = !born.has_value();
    setParents(animal, line);
    animal.Breed = line.at(6);
    setEntry(animal, line, *quarnel::dateOf(line.at(3)));
}

// The first name uses the configured number as it stands and each later one counts up first:
// prefix S and number 7 give S7, then S8. The setting thus holds the last number used, not the
// next free one. At the largest 32-bit value the count stays put instead of overflowing.
QString QuarnelReader::madeUp(bool sire)
{
    QString &last = sire ? m_lastSire : m_lastDam;
    std::int32_t &number = sire ? m_settings.sireNumber : m_settings.damNumber;
    if (!last.isEmpty() && number < std::numeric_limits<std::int32_t>::max())
        ++number;
    last = (sire ? m_settings.sirePrefix : m_settings.damPrefix) + QString::number(number);
    return last;
}

// An identity on the line wins. Without one, the pedigree number is looked up in upper case in the
// sire or dam index, and a number not found there gets a made-up identity that is put in the
// index. If AB12 gets S7 on one line, a later line with ab12 gets S7 too. With neither value the
// parent is empty.
QuarnelReader::Parent QuarnelReader::parentOf(const QString &identity, const QString &pedNo, bool readPedNo,
                                              bool sire)
{
    if (!identity.isEmpty())
        return {identity, 0};
    const QString number = pedNo.toUpper();
    if (!readPedNo || number.isEmpty())
        return {};
    PedigreeIndex &index = sire ? m_target.sires : m_target.dams;
    // The index holds the pair as number then identity, while Parent takes identity then number,
    // hence second before first.
    if (const auto found = index.constFind(number); found != index.constEnd())
        return {found->second, found->first};
    const QString made = madeUp(sire);
    index.insert(number, {0, made});
    return {made, 0};
}

void QuarnelReader::setParents(veyanimals::CLivestock &animal, const QuarnelRecord &line)
{
    const bool first = m_settings.mode != vey::modes::kModeQuarnel2;
    const auto name = [](veyanimals::CLivestock &reference, const Parent &parent, const QString &key) {
        reference.Init(parent.identity, QString(), QString());
        reference.LSIDNo = parent.lsid;
        reference.Identifier = key;
        reference.DOB = kDefaultDOB;
    };
    // In mode kModeQuarnel2, field 13 is the sire's pedigree number and no identity is read, so
    // parentOf() can go by the number alone. In the other modes field 13 is the identity and field
    // 14 the pedigree number.
    if (line.has(13)) {
        const int pedField = first ? 14 : 13;
        const Parent sire = parentOf(first ? line.at(13).toUpper() : QString(), line.at(pedField), line.has(pedField), true);
        const QString key = m_settings.animalKey({}, {}, sire.identity, {}, {});
        if (key != kNoAnimalKey) { // a parent without a usable key is not attached
            veyanimals::CLivestock &reference = animal.Sire();
            name(reference, sire, key);
            reference.Breed = line.at(12);
            reference.Sex = m_settings.sireSex;
            if (line.has(pedField))
                reference.PedNo = line.at(pedField);
        }
    }
    // Breed, identity and pedigree number lie side by side: fields 15, 16 and 17, or 14, 15 and 16
    // in mode kModeQuarnel2.
    const int identityField = first ? 16 : 15, pedField = identityField + 1, breedField = identityField - 1;
    const Parent dam = parentOf(line.at(identityField).toUpper(), line.at(pedField), line.has(pedField), false);
    const QString key = m_settings.animalKey({}, {}, dam.identity, {}, {});
    if (key == kNoAnimalKey)
        return;
    // The line names one dam, so the genetic and the surrogate dam are both given the same values.
    for (veyanimals::CLivestock *reference : {&animal.GeneticDam(), &animal.SurrogateDam()}) {
        name(*reference, dam, key);
        reference->Sex = m_settings.damSex;
        reference->Breed = line.at(breedField);
        if (line.has(pedField))
            reference->PedNo = line.at(pedField);
    }
}

// An entry on the animal's birth date becomes a movement of type B, any other one of type P. Price
// and remark are read only where field 18 has a value. Where it is empty, the home business is set
// for a birth, and a purchase gets neither name nor business.
void QuarnelReader::setEntry(veyanimals::CLivestock &animal, const QuarnelRecord &line, const vb::Date &entry)
{
    QString name, remark;
    std::int32_t business = 0;
    double value = 0;
    const bool born = entry == animal.DOB;
    if (!line.has(18)) {
        if (born)
            business = m_settings.homeNAID;
    } else {
        if (line.at(18).toUpper() == QLatin1String("HOME BRED"))
            business = m_settings.homeNAID;
        else
            name = line.at(18);
        value = quarnel::amountAt(line, 19, 2);
        remark = line.at(21);
    }
    const QString type = born ? QStringLiteral("B") : QStringLiteral("P");
    // Stored before the test for an existing movement, so the purchase date is known even where no
    // new movement is made.
    if (!born)
        m_purchaseDates.insert(animalKey(line), entry);
    // Date and type together identify a movement. One already there, from the cloned animal or an
    // earlier line, is left as it is.
    if (animal.Movements.Movements.Exists(veyanimals::DayNumberKey(entry) + type))
        return;
    veyanimals::CMovement &movement =
        animal.Movements.Create(entry, type, name, business, quarnel::moneyOf(value));
    movement.MoveDesc = remark;
}

// Relies on the sires index that parentOf() fills while the animals are read. Once AB12 has been
// given the identity S7, an event naming AB12 leads to S7; before that it would give AB12 itself,
// so the stock items belong after the animals.
QString QuarnelReader::sireKeyOf(const QString &field) const
{
    const QString sire = field.toUpper();
    if (sire.isEmpty())
        return m_settings.unspecifiedSire;
    const auto found = m_target.sires.constFind(sire);
    return found != m_target.sires.constEnd() ? found->second : sire;
}

void QuarnelReader::readStockItems(const QStringList &lines)
{
    veyanimals::CDeadstockList &stock = m_target.stock;
    // Returns null for an empty key or one already in stock, so the first line to name an item
    // decides its details and later ones change nothing. The key is in upper case, while the name
    // keeps the spelling of the text passed in.
    const auto create = [&](const QString &key, const QString &type, const QString &group) -> veyanimals::CDeadstock * {
        if (key.isEmpty() || stock.Exists(key.toUpper()))
            return nullptr;
        veyanimals::CDeadstock &item = stock.Create(key.toUpper(), 0, type, key);
        item.DSGroupDescription = group;
        return &item;
    };
    quarnel::forEachRecord(lines, [&](const QuarnelRecord &line) {
        if (line.kind == 64 || line.kind == 96) {
            const QString key = sireKeyOf(line.at(line.kind == 64 ? 10 : 5));
            if (veyanimals::CDeadstock *item = create(key, QStringLiteral("ZI"), QStringLiteral("Semen"))) {
                // The length of the key decides where it goes: up to 7 characters it is stored as
                // the AI number, from 8 on as the ear tag.
                item->DSUseUoMDesc = item->DSPurchUoMDesc = QStringLiteral("Straws");
                (key.size() < 8 ? item->SireAINumber : item->SireEarTag) = key;
                // Only kind 64 gives a breed here; an item first named by a line of kind 96 is
                // made without one.
                if (line.kind == 64)
                    item->SireBreed = line.at(9);
            }
        } else if (quarnel::isMedicine(line)) {
            create(line.at(1), QStringLiteral("ZM"), QStringLiteral("Medicines/Drugs"));
        } else if (quarnel::isAction(line)) {
            // The group goes by the whole name in upper case, so foster matches but a longer text
            // that merely contains it falls to Livestock Observations. The key is made separately
            // by actionKey().
            const QString name = line.at(1).toUpper();
            const QString group = name == QLatin1String("FOSTER")    ? QStringLiteral("Livestock Actions")
                                  : name == QLatin1String("IMPLANT") ? QStringLiteral("Livestock Fertility")
                                                                     : QStringLiteral("Livestock Observations");
            create(quarnel::actionKey(line.at(1)), QStringLiteral("ZZ"), group);
        }
    });
}

// Replaces a note the line already had, and also reports the line number to the account.
void QuarnelReader::notePassedOver(const QuarnelRecord &line, const QString &why)
{
    m_notes.insert_or_assign(line.lineNumber, ReaderReject{line.lineNumber, line.text, why});
    namedLine(m_settings.account, line.lineNumber);
}

} // namespace import::readers
