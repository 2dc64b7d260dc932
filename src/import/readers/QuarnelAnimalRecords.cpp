// The Quarnel reader's pass over each animal's recordings, moves off and events, and the account
// of what became of each line.
#include "import/readers/QuarnelHerdFile.h"

#include "import/readers/HeldEvents.h"
#include "import/readers/QuarnelLineFaults.h"
#include "import/readers/QuarnelLineReading.h"
#include "import/readers/TextLines.h"
#include "vb/Format.h"
#include "vb/VbError.h"
#include "veyanimals/HerdObjects.h"
#include "veyanimals/MovementDay.h"
#include "veyshared/ImportModeCodes.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace import::readers {

namespace {

// The herd's move off in its own words where a line gives it another destination or remark ("to
// 'Meat Co', remark 'sold'"); empty where it gives the herd's. A line naming no destination says
// nothing of it. Its value the dataset keeps on the sale's invoice, not on the move.
QString otherMoveValues(const veyanimals::CMovement &stored, const QString &destination, const QString &remark)
{
    QStringList other;
    if (!destination.isEmpty() && !stored.MoveSorDest.isEmpty() &&
        stored.MoveSorDest.trimmed().compare(destination, Qt::CaseInsensitive) != 0)
        other << QStringLiteral("to '%1'").arg(stored.MoveSorDest.trimmed());
    if (stored.MoveDesc != remark)
        other << QStringLiteral("remark '%1'").arg(stored.MoveDesc);
    return other.join(QStringLiteral(", "));
}

// The move off the farm the dataset holds that a line's move off of another day or type would be a
// second of: she came back on no day between the two. Null where there is none.
const veyanimals::CMovement *heldMoveOffBeside(const veyanimals::CLivestock &animal, const vb::Date &date)
{
    const auto dayOf = [](const veyanimals::CMovement &move) { return std::floor(move.MoveDate.serial); };
    const auto typeOf = [](const veyanimals::CMovement &move) { return move.MoveType.size() == 1 ? move.MoveType.front() : QChar(); };
    const double day = std::floor(date.serial);
    for (const veyanimals::CMovement &held : animal.Movements.Movements) {
        if (held.MoveID == 0 || typeOf(held).isNull() || veyanimals::OnFarmAfter(typeOf(held), true))
            continue;
        const double from = std::min(day, dayOf(held)), to = std::max(day, dayOf(held));
        bool cameBack = false;
        for (const veyanimals::CMovement &move : animal.Movements.Movements)
            cameBack = cameBack || (veyanimals::IsEntryType(typeOf(move)) && dayOf(move) > from && dayOf(move) <= to);
        if (!cameBack)
            return &held;
    }
    return nullptr;
}

// Whether an event the dataset holds is what a line gives: the values the line sets that the
// dataset keeps as given (a fostering's dams and a bull run's bull are found at the commit).
bool sameEvent(const veyanimals::CUsage &held, const veyanimals::CUsage &given, bool calving)
{
    const bool sameText = held.UseDesc.text() == given.UseDesc.text().left(veyanimals::CUsage::kDescriptionLength);
    if (calving)
        return sameText; // a calving keeps its description alone
    return sameText && held.UseSubType.text() == given.UseSubType.text() && std::fabs(held.UseQtyPerDay - given.UseQtyPerDay) < 0.005 &&
           held.UseAddInfo1 == given.UseAddInfo1 && held.UseDays == given.UseDays &&
           held.UseQuarterFL == given.UseQuarterFL && held.UseQuarterFR == given.UseQuarterFR &&
           held.UseQuarterBL == given.UseQuarterBL && held.UseQuarterBR == given.UseQuarterBR &&
           (given.UseDSLoc == 0 || held.UseDSLoc == given.UseDSLoc);
}

QString calvedAlready(const vb::Date &date, std::int32_t line)
{
    return QStringLiteral("the animal calved on %1 by line %2 already, and a cow calves once a day: the calving of line %2 "
                          "stands for both")
        .arg(vb::formatDate(date, QStringLiteral("dd/mm/yyyy")))
        .arg(line);
}

// How many recordings, moves and events the animal holds: a line read that adds none stored nothing.
qsizetype heldRecords(const veyanimals::CLivestock &animal)
{
    return animal.MilkRecordings.Recordings.count() + animal.Movements.Movements.count() +
           animal.Usages.Usages.count() + animal.Calvings.Usages.count();
}

} // namespace

QMap<std::int32_t, QString> QuarnelReader::impossibleDatesInHerd(const QStringList &lines) const
{
    // Modes 1 and 2 end the read on the first date or calving that cannot be, as on any other fault.
    if (!m_settings.today)
        return {};
    const auto storedOf = [this](const QuarnelRecord &line) -> std::optional<StoredCalvings> {
        const QString key = quarnel::isAnimalLine(line) ? animalKey(line) : QString();
        if (key.isEmpty() || !m_target.imported.Exists(key))
            return std::nullopt;
        const QString id = m_target.existing.GetMainID(m_target.imported.Item(key).EarTag(), QString());
        return id.isEmpty() ? std::nullopt : std::optional(storedCalvings(m_target.existing.Item(id)));
    };
    return quarnel::impossibleDates(lines, storedOf);
}

void QuarnelReader::refuseWhatTheCheckRefuses(const QuarnelRecord &line, const QMap<std::int32_t, QString> &dates) const
{
    // A value out of range or a date the animal's others make impossible ends the read, as the file
    // check refuses the line.
    quarnel::requireInRange(line, m_settings.today);
    if (const auto fault = dates.constFind(line.lineNumber); fault != dates.constEnd())
        throw vb::VbError(vb::err::Overflow, QStringLiteral("ImportQuarnelData"),
                          QStringLiteral("Line %1: %2 %3").arg(line.lineNumber).arg(*fault, line.text));
}

void QuarnelReader::readRecordLines(const QStringList &lines)
{
    const QMap<std::int32_t, QString> dates = impossibleDatesInHerd(lines);
    const FileWidth width(lines, quarnel::lineKindOf);
    QString current;
    bool animalLineSeen = false;
    quarnel::forEachRecord(lines, width, [&](const QuarnelRecord &line) {
        // A dated record of a kind the file has not (a type typed 44) is passed over, and says so.
        if (line.lineNumber > 1 && !quarnel::isReadKind(line) && quarnel::dateOf(line.at(3))) {
            quarnel::requireInRange(line, m_settings.today);
            notePassedOver(line, QStringLiteral("field 2 gives %1, no record type the file has: the line is passed over")
                                     .arg(line.at(2)));
            return;
        }
        if (line.kind == 11) {
            animalLineSeen = true;
            current = animalOfRecords(line);
            return;
        }
        if (!readsRecordOf(line))
            return;
        if (!animalLineSeen) {
            // What the file check refuses in it ends the read first, as for any other line.
            refuseWhatTheCheckRefuses(line, dates);
            if (quarnel::dateRequired(line))
                quarnel::requiredDate(line);
            notePassedOver(line, QStringLiteral("the line comes before the first animal line, so it belongs to no animal: "
                                                "it is passed over"));
            return;
        }
        if (current.isEmpty() || !m_target.imported.Exists(current))
            return;
        refuseWhatTheCheckRefuses(line, dates);
        readAnimalRecord(m_target.imported.Item(current), line, current, width);
    });
    settleAccount(lines, width);
}

QString QuarnelReader::animalOfRecords(const QuarnelRecord &line)
{
    const QString why = quarnel::whyNoAnimal(line);
    if (why.isEmpty())
        return animalKey(line);
    notePassedOver(line, why + QStringLiteral(": the animal line makes no animal, and the lines after it "
                                              "up to the next animal line are passed over with it"));
    return {};
}

void QuarnelReader::readAnimalRecord(veyanimals::CLivestock &animal, const QuarnelRecord &line, const QString &key,
                                     const FileWidth &width)
{
    // An event line whose own text makes no event is passed over before its date is read; one
    // that names an animal the herd lacks has its date read first, as the check reads it.
    if (const QString why = quarnel::isEvent(line) ? quarnel::whyNoEventOf(line) : QString(); !why.isEmpty()) {
        notePassedOver(line, why + QStringLiteral(": the line makes no event"));
        return;
    }
    const qsizetype held = heldRecords(animal);
    if (line.kind == 13) {
        noteTwoWays(line, width);
        readRecording(animal, line, key);
    } else if (line.kind == 79 || line.kind == 82) {
        noteTwoWays(line, width);
        readMoveOff(animal, line, key);
    } else {
        quarnel::requiredDate(line); // a date that is no date ends the read, as the check refuses it
        if (const QString why = whyNoEvent(line); !why.isEmpty()) {
            notePassedOver(line, why + QStringLiteral(": the line makes no event"));
            return;
        }
        noteTwoWays(line, width);
        readEvent(animal, line, key);
    }
    if (heldRecords(animal) > held)
        keptLine(m_settings.account, line.lineNumber);
}

bool QuarnelReader::readsRecordOf(const QuarnelRecord &line) const
{
    return line.kind == 13 || (!m_settings.recordingsLoad && (line.kind == 79 || line.kind == 82 || quarnel::isEvent(line)));
}

void QuarnelReader::settleAccount(const QStringList &lines, const FileWidth &width) const
{
    LineAccount *account = m_settings.account;
    if (!account)
        return;
    if (!lines.isEmpty())
        account->kept(1); // the herd header
    bool animalPassedOver = false;
    // The herd header too, where it reads as a record: the read takes it as one.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto number = static_cast<std::int32_t>(i + 1);
        const std::optional<QuarnelRecord> line = quarnel::record(lines.at(i), number, width);
        if (!line) {
            account->byRule(number); // blank, or no record: fewer than four fields, no kind in field 2
            continue;
        }
        if (line->kind == 11) {
            animalPassedOver = !quarnel::whyNoAnimal(*line).isEmpty(); // its note names it
            if (!animalPassedOver && !m_otherAnimalLines.contains(number))
                account->kept(number);
            continue;
        }
        if (!readsRecordOf(*line))
            account->byRule(number); // a kind the read takes nothing of, in this mode
        else if (animalPassedOver)
            account->named(number); // passed over with its animal line, whose note says so
    }
}

void QuarnelReader::readRecording(veyanimals::CLivestock &animal, const QuarnelRecord &line, const QString &key)
{
    const vb::Date date = quarnel::requiredDate(line);
    // The dataset holds one recording of an animal a day: a second test day of one date is named.
    const QString record = key + QStringLiteral("|13|") + veyanimals::DayNumberKey(date);
    if (const std::int32_t first = m_recordLines.value(record); first != 0) {
        notePassedOver(line, QStringLiteral("the animal has a test day on %1 by line %2 already, and the dataset holds one "
                                            "recording of an animal a day: the test day of line %2 stands, and this line "
                                            "is not loaded")
                                 .arg(vb::formatDate(date, QStringLiteral("dd/mm/yyyy")))
                                 .arg(first));
        return;
    }
    m_recordLines.insert(record, line.lineNumber);
    double quantities[3] = {quarnel::amountAt(line, 4, 2), quarnel::amountAt(line, 5, 2), quarnel::amountAt(line, 6, 2)};
    if (quantities[0] == 0 && quantities[1] == 0 && quantities[2] == 0)
        quantities[0] = quarnel::amountAt(line, 7, 2);
    const std::optional<double> cells = quarnel::fieldNumber(line.at(14));
    veyanimals::CRecording given;
    given.RecordingDate = date;
    given.Qty1 = quantities[0];
    given.Qty2 = quantities[1];
    given.Qty3 = quantities[2];
    given.Fat = quarnel::amountAt(line, 11, 2);
    given.Protein = quarnel::amountAt(line, 12, 2);
    given.Lactose = quarnel::amountAt(line, 13, 2);
    given.CellCount = cells ? quarnel::wholeOf<std::int32_t>(*cells) : 0;
    given.SampleID = m_settings.mode == vey::modes::kModeQuarnel2 ? line.at(8) : QString();
    // The dataset keeps one recording of an animal a day, and the commit edits the one it holds
    // with the values a file gives: a test day the animal holds already takes the line's values.
    const QString day = veyanimals::DayNumberKey(date);
    if (animal.MilkRecordings.Recordings.Exists(day)) {
        veyanimals::CRecording &held = animal.MilkRecordings.Recordings.Item(day);
        given.MAID = held.MAID;
        given.UpdateFlag = held.UpdateFlag;
        held = given;
        keptLine(m_settings.account, line.lineNumber);
        return;
    }
    animal.MilkRecordings.Create(date, given.Qty1, given.Qty2, given.Qty3, given.Fat, given.Lactose, given.Protein,
                                 given.CellCount, given.SampleID.text());
}

void QuarnelReader::readMoveOff(veyanimals::CLivestock &animal, const QuarnelRecord &line, const QString &key)
{
    const vb::Date date = quarnel::requiredDate(line);
    const QString type = line.kind == 79 ? QStringLiteral("Z") : QStringLiteral("Y");
    // An animal leaves the farm once: the Load writes her first move off (by day, and on one day a
    // sale before a death) and no later one, so only that one is read; every other is named with it.
    const auto moveText = [](const MoveOff &move) {
        return QStringLiteral("(type %1) on %2 by line %3")
            .arg(move.line.kind)
            .arg(vb::formatDate(move.date, QStringLiteral("dd/mm/yyyy")))
            .arg(move.line.lineNumber);
    };
    const MoveOff here{date, type, line};
    if (const auto held = m_moveOffs.find(key); held != m_moveOffs.end()) {
        const auto order = [](const MoveOff &move) { return std::pair(std::floor(move.date.serial), move.type); };
        if (order(here) < order(*held)) {
            // This line's move comes first: the one read before gives way to it.
            animal.Movements.Movements.Remove(veyanimals::CMovement::MovementKey(held->date, held->type));
            notePassedOver(held->line, QStringLiteral("the animal moves off the farm %1, and leaves it once, by its first move "
                                                      "off: the move of line %2 stands, and this line is not loaded")
                                           .arg(moveText(here))
                                           .arg(line.lineNumber));
            if (m_settings.account)
                m_settings.account->retracted(held->line.lineNumber);
            m_moveOffs.erase(held);
        } else if (order(here) == order(*held)) {
            notePassedOver(line, QStringLiteral("the animal moves off the farm (type %1) on %2 by line %3 already: the move of "
                                                "line %3 stands, and this line is not loaded")
                                     .arg(line.kind)
                                     .arg(vb::formatDate(date, QStringLiteral("dd/mm/yyyy")))
                                     .arg(held->line.lineNumber));
            return;
        } else {
            notePassedOver(line, QStringLiteral("the animal moves off the farm %1, and leaves it once, by its first move off: "
                                                "the move of line %2 stands, and this line is not loaded")
                                     .arg(moveText(*held))
                                     .arg(held->line.lineNumber));
            return;
        }
    }
    const vb::Currency value = quarnel::moneyOf(quarnel::amountAt(line, 5, 2));
    if (const QString moveKey = veyanimals::DayNumberKey(date) + type; animal.Movements.Movements.Exists(moveKey)) {
        // The herd holds the move: read again it adds nothing; given with another remark, the move
        // the herd holds stands (she leaves once), and the line says so.
        const veyanimals::CMovement &stored = animal.Movements.Movements.Item(moveKey);
        if (const QString other = otherMoveValues(stored, line.at(4), line.at(6)); !other.isEmpty()) {
            notePassedOver(line, QStringLiteral("the herd holds the animal's move off the farm (type %1) on %2 already, %3: "
                                                "the move the herd holds stands, and this line is not loaded")
                                     .arg(line.kind)
                                     .arg(vb::formatDate(date, QStringLiteral("dd/mm/yyyy")), other));
            return;
        }
        keptLine(m_settings.account, line.lineNumber);
        return;
    }
    if (const veyanimals::CMovement *held = heldMoveOffBeside(animal, date)) {
        // She left by the move the herd holds and never came back: the Load writes no second one.
        notePassedOver(line, QStringLiteral("the herd holds the animal's move off the farm (%1) on %2 already, and she leaves "
                                            "it once: the move the herd holds stands, and this line is not loaded")
                                 .arg(held->MoveType == QLatin1String("Z")   ? QStringLiteral("a death")
                                      : held->MoveType == QLatin1String("X") ? QStringLiteral("a cull")
                                                                             : QStringLiteral("a sale"),
                                      vb::formatDate(held->MoveDate, QStringLiteral("dd/mm/yyyy"))));
        return;
    }
    m_moveOffs.insert(key, here);
    veyanimals::CMovement &movement = animal.Movements.Create(date, type, line.at(4), 0, value);
    movement.MoveDesc = line.at(6);
    keptLine(m_settings.account, line.lineNumber); // in place of another, it adds no record
}

std::optional<QString> QuarnelReader::heldEventOf(const veyanimals::CUsages &events, const QString &eventKey,
                                                 const veyanimals::CUsage &given, const QString &animalKey,
                                                 bool calving) const
{
    return unclaimedHeldEvent(events, eventKey, animalKey, m_heldClaims,
                              [&](const veyanimals::CUsage &held) { return sameEvent(held, given, calving); });
}

bool QuarnelReader::herdHolds(const QString &name) const
{
    return !m_target.existing.GetMainID(name, QString()).isEmpty() ||
           !m_target.imported.GetMainID(name, QString()).isEmpty();
}

namespace {

std::int16_t yes(const QuarnelRecord &line, int field) { return line.at(field) == QLatin1String("Y") ? 1 : 0; }

// A quarter's number as the event holds it: a fraction rounded, a text none.
std::int16_t quarterNumberAt(const QuarnelRecord &line, int field)
{
    const std::optional<double> value = quarnel::fieldNumber(line.at(field));
    return value ? quarnel::wholeOf<std::int16_t>(*value) : std::int16_t{0};
}

void setQuarters(veyanimals::CUsage &use, std::int16_t fl, std::int16_t fr, std::int16_t bl, std::int16_t br)
{
    use.UseQuarterFL = fl;
    use.UseQuarterFR = fr;
    use.UseQuarterBL = bl;
    use.UseQuarterBR = br;
}

// The event of a line with the item its kind names (a built-in one, a medicine or an action named
// in field 1); no item for a kind no event is made of, or for a service, whose bull is its item.
veyanimals::CUsage eventItemOf(const QuarnelRecord &line)
{
    veyanimals::CUsage use;
    use.DSIdentifier = quarnel::fixedCode(line.kind);
    use.UseDSIDType = QStringLiteral("ZZ");
    use.UseDays = 1;
    use.UseLSSize = 1;
    if (quarnel::isMedicine(line) || quarnel::isAction(line)) {
        use.DSIdentifier = quarnel::isAction(line) ? quarnel::actionKey(line.at(1)) : line.at(1);
        use.UseDSIDType = quarnel::isMedicine(line) ? QStringLiteral("ZM") : QStringLiteral("ZZ");
    }
    return use;
}

} // namespace

QString QuarnelReader::whyNoEvent(const QuarnelRecord &line) const
{
    if ((line.kind == 95 || line.kind == 96) && !herdHolds(line.at(5).toUpper()))
        return QStringLiteral("the animal '%1' of field 5 is neither in the file nor in the herd").arg(line.at(5));
    return {};
}

void QuarnelReader::readEvent(veyanimals::CLivestock &animal, const QuarnelRecord &line, const QString &key)
{
    veyanimals::CUsage use = eventItemOf(line);
    if (use.DSIdentifier.isEmpty() && line.kind != 64)
        return; // a kind no event is made of
    use.UseDate = quarnel::requiredDate(line);
    setEventValues(use, line);
    const bool lactationBeforePurchase = line.kind == 43 && calvedBeforePurchase(animal, use.UseDate, key);
    if (use.DSIdentifier.isEmpty())
        return;
    fileEvent(animal, line, key, std::move(use), lactationBeforePurchase);
}

bool QuarnelReader::calvedBeforePurchase(const veyanimals::CLivestock &animal, const vb::Date &calved, const QString &key) const
{
    const auto bought = m_purchaseDates.constFind(key);
    return bought != m_purchaseDates.constEnd() && calved.serial < bought->serial && animal.LactNo > 0;
}

void QuarnelReader::setEventValues(veyanimals::CUsage &use, const QuarnelRecord &line) const
{
    const QString named = line.at(5).toUpper();
    const QString herdId = m_target.existing.GetMainID(named, QString());
    const std::int32_t herdLsid = herdId.isEmpty() ? 0 : m_target.existing.Item(herdId).LSIDNo;
    switch (line.kind) {
    case 43:
        use.UseDesc = line.at(12);
        break;
    case 64:
        use.DSIdentifier = sireKeyOf(line.at(10));
        use.UseDSIDType = QStringLiteral("ZI");
        use.UseQtyPerDay = 1;
        break;
    case 65: case 66:
        use.UseSubType = line.kind == 65 ? QStringLiteral("-") : QStringLiteral("+");
        use.UseDays = line.kind == 66 ? (quarnel::fieldNumber(line.at(5)) ? quarnel::wholeOf<std::int32_t>(*quarnel::fieldNumber(line.at(5))) : 0) : 0;
        use.UseDesc = line.at(6);
        break;
    case 67:
        use.UseDesc = line.has(6) ? (QStringLiteral("BARREN ") + line.at(6)).trimmed() : QStringLiteral("BARREN ");
        break;
    case 73:
        use.UseDesc = line.at(4);
        setQuarters(use, yes(line, 5), yes(line, 6), yes(line, 7), yes(line, 8));
        break;
    case 76:
        use.UseDesc = line.at(4);
        setQuarters(use, yes(line, 5), yes(line, 6), yes(line, 7), yes(line, 8));
        use.UseDSLoc = yes(line, 9);
        if (const std::optional<double> extra = quarnel::fieldNumber(line.at(10)))
            use.UseAddInfo1 = std::clamp(quarnel::wholeOf<std::int32_t>(*extra), 0, 4);
        break;
    case 91:
        use.UseDesc = line.at(4);
        use.UseSubType = QStringLiteral("-");
        if (const std::optional<double> result = quarnel::fieldNumber(line.at(5)))
            use.UseSubType = *result == 2 ? QStringLiteral("+") : *result == 0 ? QStringLiteral("-") : QStringLiteral("I");
        break;
    case 92: case 93: case 94:
        use.UseDesc = line.at(4);
        use.UseSubType = line.kind == 92 ? QStringLiteral("L") : QString();
        use.UseQtyPerDay = quarnel::amountAt(line, 5, 1);
        break;
    case 95:
        use.UseDesc = line.at(4);
        if (!herdId.isEmpty()) {
            use.UseLSSize = herdLsid;
        } else {
            use.ImplantDamName = named;
            use.UseLSSize = 0;
        }
        break;
    case 96:
        use.UseDesc = line.at(4);
        if (!herdId.isEmpty())
            use.UseDSLoc = herdLsid;
        else
            use.ImplantSireName = named;
        use.UseDays = quarnel::wholeOf<std::int32_t>(quarnel::dateOf(line.at(4))->serial - use.UseDate.serial + 1);
        break;
    case 97:
        use.UseDesc = line.at(4);
        setQuarters(use, quarterNumberAt(line, 5), quarterNumberAt(line, 6), quarterNumberAt(line, 7), quarterNumberAt(line, 8));
        break;
    default: // 55, 61, 68, 90 and the stock-item kinds
        if (line.kind == 68 || line.kind == 90)
            use.UseDesc = line.at(4);
        break;
    }
}

void QuarnelReader::fileEvent(veyanimals::CLivestock &animal, const QuarnelRecord &line, const QString &key,
                              veyanimals::CUsage use, bool lactationBeforePurchase)
{
    const QString code = use.DSIdentifier.toUpper();
    use.UseDSID = m_target.stock.Exists(code) ? m_target.stock.Item(code).DSIDNo : 0;
    veyanimals::CUsages &events = line.kind == 43 ? animal.Calvings : animal.Usages;
    // An item new to the dataset has no id yet: its code tells it from the other new items.
    QString eventKey = use.UsageKey();
    if (use.UseDSID == 0)
        eventKey += QLatin1Char('|') + code;
    const veyanimals::CUsage *held = events.Usages.Exists(eventKey) ? &events.Usages.Item(eventKey) : nullptr;
    // A lactation before the purchase is counted by its calving; a second calving line of one day,
    // named, is none.
    if (lactationBeforePurchase && !(held && held->UseID == 0))
        --animal.LactNo;
    if (held) {
        if (held->UseID != 0) {
            // The dataset holds events of the item and day: a line whose values one of them holds
            // (the file read again) is that event and adds nothing, each held event one line's.
            if (const auto stored = heldEventOf(events, eventKey, use, key, line.kind == 43)) {
                m_heldClaims.insert(key + QLatin1Char('|') + *stored, line.lineNumber);
                keptLine(m_settings.account, line.lineNumber);
                return;
            }
            if (line.kind == 43) {
                const std::int32_t by = m_heldClaims.value(key + QLatin1Char('|') + eventKey);
                notePassedOver(line, by != 0 ? calvedAlready(use.UseDate, by)
                                             : QStringLiteral("the herd holds a calving of the animal on %1 already ('%2'), "
                                                              "and a cow calves once a day: the calving the herd holds "
                                                              "stands, and this line is not loaded")
                                                   .arg(vb::formatDate(use.UseDate, QStringLiteral("dd/mm/yyyy")),
                                                        held->UseDesc.text()));
                return;
            }
        } else if (line.kind == 43) {
            notePassedOver(line, calvedAlready(use.UseDate, held->FileLine));
            return;
        }
        // Every event line adds its event, a second of one item on one day too, and one the herd
        // holds given with other values.
        eventKey += QLatin1Char('#') + QString::number(line.lineNumber);
    }
    // The event keeps its line, for what the commit notes of it.
    use.FileLine = line.lineNumber;
    events.Usages.Add(std::make_shared<veyanimals::CUsage>(std::move(use)), eventKey);
}

} // namespace import::readers
