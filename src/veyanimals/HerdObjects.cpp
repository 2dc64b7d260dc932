/*
 * Builds and searches the herd in memory: animals with their usages, movements, recordings, tests
 * and parents, beside lists of deadstock items, sires and grazing policies. Records are made as
 * shared holders and mostly filed in keyed collections, often under a key that starts with the day
 * number, so the fields behind a key are set before filing. Parents come into being when first
 * asked for, and a clone rebuilds what a plain copy would share. Identity look-ups go through an
 * index brought up to date at the look-up itself, guided by a ledger that the animals' setters
 * mark. Two loaders read the Deadstock table through the global database.
 */
#include "veyanimals/HerdObjects.h"

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "dao/Shortcuts.h"
#include "vb/Conversions.h"
#include "vb/DateFunctions.h"
#include "veyshared/Declarations.h"

#include <QMap>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>

namespace veyanimals {

// The floor drops the time of day, so 45000.25 and 45000.75 both give "45000": records keyed by
// this alone are told apart by day and no finer.
QString DayNumberKey(const vb::Date &date)
{
    // Written by hand, as every record read is keyed by it; the same text as QString::number.
    char digits[24];
    // 24 characters hold any 64-bit number with its sign, so the conversion cannot run out of room
    // and its error code is not looked at.
    const auto written = std::to_chars(digits, digits + sizeof digits, static_cast<qint64>(std::floor(date.serial)));
    return QString::fromLatin1(digits, written.ptr - digits);
}

QString CUsage::UsageKey() const { return UsageKey(UseDate, UseDSID); }

// Day 45000 and item 123 give "45000|0000000123". Ten places fit the largest 32-bit number,
// 2147483647, so the item part keeps one width.
QString CUsage::UsageKey(const vb::Date &useDate, std::int32_t useDSID)
{
    // The item's number zero-filled to ten places; built by hand, as every event read is keyed.
    QString key = DayNumberKey(useDate);
    key += QLatin1Char('|');
    // Negative numbers leave here because the unsigned cast below would turn -1 into 4294967295.
    if (useDSID < 0)
        return key + QStringLiteral("%1").arg(useDSID, 10, 10, QLatin1Char('0'));
    char digits[10];
    std::uint32_t rest = static_cast<std::uint32_t>(useDSID);
    // Filled from the right: 123 puts 3, 2 and 1 in places 9, 8 and 7, and the remaining places
    // get '0' as rest stays 0.
    for (int i = 9; i >= 0; --i, rest /= 10)
        digits[i] = static_cast<char>('0' + rest % 10);
    key += QLatin1StringView(digits, 10);
    return key;
}

CUsage &CUsages::Create(const vb::Date &useDate, std::int32_t useDSID, const QString &dsIdentifier,
                        const QString &useSubType, std::int32_t useID, const QString &useDSIDType,
                        const QString &useDesc, double useQtyPerDay, std::int32_t useAddInfo1,
                        const QString &useBatchNo, std::int16_t quarterBL, std::int16_t quarterBR,
                        std::int16_t quarterFL, std::int16_t quarterFR, std::int32_t useDays,
                        const vb::Variant &useValue, std::int32_t useNAID, const QString &useNAIDDesc,
                        std::int32_t useDSLoc, const QString &implantSireName, double useLSSize,
                        const QString &implantDamName)
{
    auto usage = std::make_shared<CUsage>();
    usage->UseDate = useDate;
    usage->UseDSID = useDSID;
    usage->DSIdentifier = dsIdentifier;
    usage->UseSubType = useSubType;
    usage->UseID = useID;
    usage->UseDSIDType = useDSIDType;
    usage->UseDesc = useDesc;
    usage->UseQtyPerDay = useQtyPerDay;
    usage->UseAddInfo1 = useAddInfo1;
    usage->UseBatchNo = useBatchNo;
    usage->UseQuarterBL = quarterBL;
    usage->UseQuarterBR = quarterBR;
    usage->UseQuarterFL = quarterFL;
    usage->UseQuarterFR = quarterFR;
    usage->UseDays = useDays;
    usage->UseValue = useValue;
    usage->UseNAID = useNAID;
    usage->UseNAIDDesc = useNAIDDesc;
    usage->UseDSLoc = useDSLoc;
    usage->ImplantSireName = implantSireName;
    usage->UseLSSize = useLSSize;
    usage->ImplantDamName = implantDamName;
    // The key is read in a statement of its own: within the Add call the holder could already be
    // moved from when the key is worked out.
    const QString key = usage->UsageKey();
    return Usages.Add(std::move(usage), key);
}

// Sets only the two fields that make up the key; the rest keep their defaults for the caller to
// fill in. It hands on TryAdd's pointer, where Create hands on Add's reference.
CUsage *CUsages::CreateNew(const vb::Date &useDate, std::int32_t useDSID)
{
    auto usage = std::make_shared<CUsage>();
    usage->UseDate = useDate;
    usage->UseDSID = useDSID;
    const QString key = usage->UsageKey();
    return Usages.TryAdd(std::move(usage), key);
}

CMovement &CMovements::Create(const vb::Date &date, const QString &type, const QString &sorDest,
                              std::int32_t sorDestNAID, const vb::Variant &value, std::int32_t moveID)
{
    auto movement = std::make_shared<CMovement>();
    movement->MoveDate = date;
    movement->MoveType = type;
    movement->MoveSorDest = sorDest;
    movement->MoveSorDestNAID = sorDestNAID;
    movement->MoveValue = value;
    movement->MoveID = moveID;
    // MovementKey reads the movement itself, so this comes after the fields are set and before the
    // holder is moved away.
    const QString key = movement->MovementKey();
    return Movements.Add(std::move(movement), key);
}

// Only date and type are known here, so the key is worked out with the other fields still at their
// defaults.
CMovement *CMovements::CreateNew(const vb::Date &date, const QString &type)
{
    auto movement = std::make_shared<CMovement>();
    movement->MoveDate = date;
    movement->MoveType = type;
    const QString key = movement->MovementKey();
    return Movements.TryAdd(std::move(movement), key);
}

// Filed by day alone: a second recording of the same day has the same key, whatever its sample or
// time.
CRecording &CRecordings::Create(const vb::Date &recordingDate, double qty1, double qty2, double qty3, double fat,
                                double lactose, double protein, double cellCount, const QString &sampleID,
                                std::int32_t maid)
{
    auto recording = std::make_shared<CRecording>();
    recording->RecordingDate = recordingDate;
    recording->Qty1 = qty1;
    recording->Qty2 = qty2;
    recording->Qty3 = qty3;
    recording->Fat = fat;
    recording->Lactose = lactose;
    recording->Protein = protein;
    recording->CellCount = cellCount;
    recording->SampleID = sampleID;
    recording->MAID = maid;
    return Recordings.Add(std::move(recording), DayNumberKey(recordingDate));
}

CRecording *CRecordings::CreateNew(const vb::Date &recordingDate)
{
    auto recording = std::make_shared<CRecording>();
    recording->RecordingDate = recordingDate;
    return Recordings.TryAdd(std::move(recording), DayNumberKey(recordingDate));
}

// Quantities of zero or less are left out rather than subtracted: 12, -1 and 10 total 22.
double CRecording::TotQty() const
{
    double total = 0;
    for (const double quantity : {Qty1, Qty2, Qty3})
        if (quantity > 0)
            total += quantity;
    return total;
}

CJohnes &CJohnesResults::Create(const vb::Date &testDate)
{
    auto test = std::make_shared<CJohnes>();
    test->TestDate = testDate;
    return JohnesTests.Add(std::move(test), DayNumberKey(testDate));
}

// The group is not part of the key, so two moves on one day share a key even when they lead to
// different groups.
CGroupMove &CGroupMoves::Create(const vb::Date &moveDate, std::int32_t group, const QString &description,
                                std::int32_t gpmID)
{
    auto move = std::make_shared<CGroupMove>();
    move->MoveDate = moveDate;
    move->Group = group;
    move->Description = description;
    move->id = gpmID;
    return GroupMoves.Add(std::move(move), DayNumberKey(moveDate));
}

// Copies the array but not the animals in it: both copies point at the same parents until one
// side's slot is changed. Clone is what gives a copy parents of its own. No array is made when the
// source has none.
CLivestock::Parents::Parents(const Parents &other)
    : m_held(other.m_held ? std::make_unique<std::array<std::shared_ptr<CLivestock>, 3>>(*other.m_held) : nullptr)
{
}

CLivestock::Parents &CLivestock::Parents::operator=(const Parents &other)
{
    if (this != &other)
        m_held = other.m_held ? std::make_unique<std::array<std::shared_ptr<CLivestock>, 3>>(*other.m_held) : nullptr;
    return *this;
}

// Makes the three-place array on first use, so an animal whose parents are never touched carries
// just a null pointer. The reference lasts until this object is assigned to or destroyed; `which`
// must be a ParentSlot value, as it is not checked.
std::shared_ptr<CLivestock> &CLivestock::Parents::slot(int which)
{
    if (!m_held)
        m_held = std::make_unique<std::array<std::shared_ptr<CLivestock>, 3>>();
    return (*m_held)[static_cast<std::size_t>(which)];
}

// Looks without creating: null both when there is no array and when this one place is empty.
CLivestock *CLivestock::Parents::made(int which) const
{
    return m_held ? (*m_held)[static_cast<std::size_t>(which)].get() : nullptr;
}

namespace {
// Places in the Parents array. madeParents returns its pointers in this same order, and Clone uses
// these values to index both, so the two must change together.
enum ParentSlot { kSireSlot, kGeneticDamSlot, kSurrogateDamSlot };

// Fills an empty place with a blank animal, stored in the slot itself, so later calls return the
// same one.
CLivestock &parent(std::shared_ptr<CLivestock> &slot)
{
    if (!slot)
        slot = std::make_shared<CLivestock>();
    return *slot;
}
} // namespace

// Asking is enough to create the sire, so code that only wants to know whether there is one should
// go through madeParents.
CLivestock &CLivestock::Sire() { return parent(m_parents.slot(kSireSlot)); }

std::array<CLivestock *, 3> CLivestock::madeParents() const
{
    return {m_parents.made(kSireSlot), m_parents.made(kGeneticDamSlot), m_parents.made(kSurrogateDamSlot)};
}

namespace {
// Fresh holders with copies of the records: a copied collection would share its entries.
template <class T>
void copyRecords(KeyedCollection<T> &to, const KeyedCollection<T> &from)
{
    // `to` arrives from a plain copy with the same keys and the same shared entries; starting from
    // an empty collection lets the copies be added under those keys and leaves the source's
    // entries alone.
    to = KeyedCollection<T>();
    for (auto it = from.begin(); it != from.end(); ++it)
        to.Add(std::make_shared<T>(*it), it.key());
}
} // namespace

// Starts from a plain copy, then replaces the parents and record collections it would share.
// Parents are cloned in full, their own parents included, until an animal has none made; the
// parent links must therefore not form a loop. One animal standing in two places becomes two
// separate clones.
std::shared_ptr<CLivestock> CLivestock::Clone() const
{
    auto copy = std::make_shared<CLivestock>(*this);
    copy->m_parents = Parents();
    const auto parents = madeParents();
    for (int which : {kSireSlot, kGeneticDamSlot, kSurrogateDamSlot})
        if (const CLivestock *parent = parents[static_cast<std::size_t>(which)])
            copy->m_parents.slot(which) = parent->Clone();
    // A record collection added to CLivestock needs a line here too, or changing a record in the
    // clone would change it in the original.
    copyRecords(copy->Usages.Usages, Usages.Usages);
    copyRecords(copy->Calvings.Usages, Calvings.Usages);
    copyRecords(copy->Movements.Movements, Movements.Movements);
    copyRecords(copy->MilkRecordings.Recordings, MilkRecordings.Recordings);
    copyRecords(copy->JohnesResults.JohnesTests, JohnesResults.JohnesTests);
    copyRecords(copy->GroupMoves.GroupMoves, GroupMoves.GroupMoves);
    return copy;
}
CLivestock &CLivestock::GeneticDam() { return parent(m_parents.slot(kGeneticDamSlot)); }
CLivestock &CLivestock::SurrogateDam() { return parent(m_parents.slot(kSurrogateDamSlot)); }

// The tag and EID go through their setters, which mark the ledger the identity index depends on.
// EID2 and the records are left as they were, the unnamed argument has no effect, and the number
// is reset only on request.
void CLivestock::Init(const QString &earTag, const QString &eid, const QString &mgtCode, const vb::Variant &,
                      bool clearNumber)
{
    setEarTag(earTag);
    setEID(eid);
    MgtCode = mgtCode;
    if (clearNumber)
        LSIDNo = 0;
}

// The key is both the collection key and the animal's Identifier. The birth date starts at 1
// January 1985, for the caller to replace, and LSIDNo keeps its default when no number is given.
CLivestock &CAnimals::Create(const QString &earTag, const QString &eid, const QString &key,
                             std::optional<std::int32_t> lsidNo, const QString &mgtCode, bool, const QString &eid2)
{
    auto animal = std::make_shared<CLivestock>();
    animal->setEarTag(earTag);
    animal->setEID(eid);
    animal->setEID2(eid2);
    animal->MgtCode = mgtCode;
    animal->Identifier = key;
    animal->DOB = vb::fromQDate(QDate(1985, 1, 1));
    if (lsidNo)
        animal->LSIDNo = *lsidNo;
    return KeyedCollection<CLivestock>::Add(std::move(animal), key);
}

namespace {

// The text an identity is filed under: trimmed, each character case-folded as the look-up's
// case-blind comparison folds it (a lone surrogate as the replacement character), so that two
// identities the comparison finds equal always share a bucket.
QString identityKey(const QString &identity)
{
    const QString text = identity.trimmed();
    QString key;
    key.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        char32_t c = text.at(i).unicode();
        // Plain ASCII skips the Unicode tables: 'A' (65) plus 32 is 'a' (97), and other ASCII
        // characters pass as they are.
        if (c < 0x80) {
            key.append(QChar(c >= u'A' && c <= u'Z' ? c + 32 : c));
            ++i;
            continue;
        }
        // A surrogate pair is one character and has to be folded as one, so both halves are joined
        // and stepped over together.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            i += 2;
        } else {
            if (QChar::isSurrogate(c))
                c = QChar::ReplacementCharacter;
            ++i;
        }
        const char32_t folded = QChar::toCaseFolded(c);
        // A folded character beyond 16 bits is written back as a pair, as QString stores it.
        if (QChar::requiresSurrogates(folded)) {
            key.append(QChar(QChar::highSurrogate(folded)));
            key.append(QChar(QChar::lowSurrogate(folded)));
        } else {
            key.append(QChar(static_cast<char16_t>(folded)));
        }
    }
    return key;
}

bool sameIdentity(const QString &stored, const QString &wanted)
{
    return stored.trimmed().compare(wanted.trimmed(), Qt::CaseInsensitive) == 0;
}

// An identity unchanged since it was last read: a changed text no longer shares its characters
// with the copy kept then (that copy keeps them alive, so they cannot be reused).
bool unchanged(const QString &now, const QString &seen)
{
    // Compares address and length, never the characters. Equal texts held in separate memory count
    // as changed, which costs the caller a comparison of keys but gives no wrong result.
    return now.constData() == seen.constData() && now.size() == seen.size();
}

// Keeps the slots ascending, since firstWith takes the first match in a bucket as the earliest
// animal: 5 filed into {2, 7} gives {2, 5, 7}. Duplicates are not checked for; the caller files a
// slot only when its key has changed.
void fileSlot(std::vector<std::size_t> &held, std::size_t slot)
{
    held.insert(std::lower_bound(held.begin(), held.end(), slot), slot);
}

// Leaves the list as it is when the slot is not in it.
void unfileSlot(std::vector<std::size_t> &held, std::size_t slot)
{
    const auto at = std::lower_bound(held.begin(), held.end(), slot);
    if (at != held.end() && *at == slot)
        held.erase(at);
}

} // namespace

// Brings the index up to date in a fixed order: start again if the slots were rearranged, then
// refile edited identities, then read the slots added since. It writes to m_identities although it
// is const, so even a look-up changes the collection's state.
const CAnimals::IdentityIndex &CAnimals::identityIndex() const
{
    IdentityIndex &index = m_identities;
    if (!index.ledger)
        index.ledger = std::make_shared<IdentityLedger>(); // a moved-from collection's
    // Buckets hold slot numbers, which mean nothing once the layout differs. Emptying the index
    // also empties `seen`, so the last loop below reads all the slots again.
    if (!index.built || index.layout != slotLayout()) {
        // The ledger is carried over the reset, so animals already filed with it go on marking the
        // one the index reads. Its flag can be cleared, because the fresh reading takes in any
        // pending edits.
        std::shared_ptr<IdentityLedger> ledger = std::move(index.ledger);
        index = IdentityIndex();
        index.ledger = std::move(ledger);
        index.ledger->edited = false;
        index.built = true;
        index.layout = slotLayout();
    }
    const auto textOf = [](const CLivestock &animal, int field) -> const QString & {
        return animal.m_identities.text(static_cast<AnimalIdentities::Field>(field));
    };
    // Identities changed since the last look-up, which their animals' setters marked.
    if (index.ledger->edited) {
        // There is one flag for the whole collection, with no word of which animal changed, so the
        // slots already read are all gone through. Slots not yet read are left to the loop after
        // this one.
        index.ledger->edited = false;
        for (std::size_t slot = 0; slot < index.seen.size(); ++slot) {
            if (!slotLive(slot))
                continue;
            const CLivestock &animal = slotItem(slot);
            for (int f = 0; f < IdentityIndex::kFields; ++f) {
                QString &seen = index.seen[slot][f];
                const QString &now = textOf(animal, f);
                if (unchanged(now, seen))
                    continue;
                // A change of letter case or outer blanks gives the same key, and then the buckets
                // stay untouched.
                const QString before = identityKey(seen), after = identityKey(now);
                // Stored even when the key turns out equal, so that the next scan sees shared
                // characters and skips this text cheaply.
                seen = now;
                if (before == after)
                    continue;
                // Blank identities are not filed in any bucket, so there is nothing to take out
                // for a blank `before` and nothing to put in for a blank `after`.
                if (!before.isEmpty())
                    unfileSlot(index.buckets[f][before], slot);
                if (!after.isEmpty())
                    fileSlot(index.buckets[f][after], slot);
            }
        }
    }
    // Animals added since.
    for (std::size_t slot = index.seen.size(); slot < slotCount(); ++slot) {
        // Added for dead slots too, so that seen[n] always belongs to slot n.
        auto &seen = index.seen.emplace_back();
        if (!slotLive(slot))
            continue;
        CLivestock &animal = slotItem(slot);
        // From here on a setter of this animal marks this ledger; without it later edits would go
        // unnoticed and the look-up would use old text.
        animal.m_identities.fileWith(index.ledger);
        for (int f = 0; f < IdentityIndex::kFields; ++f) {
            seen[f] = textOf(animal, f);
            const QString key = identityKey(seen[f]);
            // A plain append keeps the bucket ascending: slots are read in rising order, and the
            // edits above file only slots lower than these.
            if (!key.isEmpty())
                index.buckets[f][key].push_back(slot);
        }
    }
    return index;
}

// Returns the collection key of the earliest live animal whose given identity matches, or an empty
// string when there is none.
QString CAnimals::firstWith(int field, const QString &wanted) const
{
    const QString key = identityKey(wanted);
    if (key.isEmpty())
        return QString(); // a blank identity matches nothing
    // Asked once and kept for the life of the process; switching the shortcut later has no effect.
    static const bool indexed = dao::shortcutOn("identity-index");
    if (!indexed) { // the long way, for a benchmark: every animal compared
        for (std::size_t slot = 0; slot < slotCount(); ++slot) {
            if (!slotLive(slot))
                continue;
            const QString &stored = slotItem(slot).m_identities.text(static_cast<AnimalIdentities::Field>(field));
            // Both tests are made so that the long way accepts just what the index would: the same
            // bucket key and an equal comparison.
            if (sameIdentity(stored, wanted) && identityKey(stored) == key)
                return slotKey(slot);
        }
        return QString();
    }
    const IdentityIndex &index = identityIndex();
    const auto bucket = index.buckets[field].constFind(key);
    if (bucket == index.buckets[field].constEnd())
        return QString();
    // Ascending slots make the first match the earliest animal. Slots of removed animals may still
    // be listed, hence the check that the slot is live.
    for (const std::size_t slot : *bucket) {
        if (!slotLive(slot))
            continue;
        const CLivestock &animal = slotItem(slot);
        const QString &stored = animal.m_identities.text(static_cast<AnimalIdentities::Field>(field));
        // The bucket only narrows the choice; the comparison has the last word.
        if (sameIdentity(stored, wanted))
            return slotKey(slot);
    }
    return QString();
}

// Ear tag, then EID, then EID2, and the first identity to match anything decides: a tag match on a
// late animal beats an EID match on an early one. The counter `field` relies on this order being
// that of AnimalIdentities::Field. Blank identities match nothing, and the unnamed arguments are
// ignored.
QString CAnimals::GetMainID(const QString &earTag, const QString &eid, const QString &, const vb::Variant &,
                            const QString &eid2) const
{
    int field = 0;
    for (const QString *wanted : {&earTag, &eid, &eid2}) {
        QString found = firstWith(field++, *wanted);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

// The counter is kept between calls, so a number handed out is not offered again even if no animal
// was added for it. With the counter at 3 the first try is INVALID4; if that is a key or an ear
// tag in the list, INVALID5 follows.
QString CAnimals::GetNextInvalidNumber(bool)
{
    QString candidate;
    do
        candidate = QStringLiteral("INVALID%1").arg(++m_lastInvalid);
    while (Exists(candidate) || !GetMainID(candidate, QString()).isEmpty());
    return candidate;
}

// Reads the key as an item number, so " 12 " finds item 12 while "12a", "0" and "-3" find nothing.
// It goes through the list entry by entry, and an item filed under several keys is returned from
// the first one met.
std::shared_ptr<CDeadstock> CDeadstockList::byId(const QString &key) const
{
    if (!AllowMatchOnDSID)
        return nullptr;
    bool numeric = false;
    const qint64 id = key.trimmed().toLongLong(&numeric);
    if (!numeric || id <= 0)
        return nullptr;
    for (auto it = begin(); it != end(); ++it)
        if ((*it).DSIDNo == id)
            return ItemObject(it.key());
    return nullptr;
}

// A real key wins over a number: an item filed as "12" is found before the item whose number is
// 12.
CDeadstock *CDeadstockList::Find(const QString &key) const
{
    if (CDeadstock *item = KeyedCollection<CDeadstock>::Find(key))
        return item;
    return byId(key).get(); // the list holds it
}

// Goes by this class's Find, so an item number counts as existing when matching on numbers is
// allowed.
bool CDeadstockList::Exists(const QString &key) const { return Find(key) != nullptr; }

CDeadstock &CDeadstockList::Item(const QString &key) const
{
    if (CDeadstock *item = Find(key))
        return *item;
    return KeyedCollection<CDeadstock>::Item(key); // raises as for any missing key
}

CDeadstock &CDeadstockList::Create(const QString &key, std::int32_t dsidNo, const QString &dsidType,
                                   const QString &dsDesc)
{
    auto item = std::make_shared<CDeadstock>();
    item->DSIDNo = dsidNo;
    item->DSIDType = dsidType;
    item->DSDesc = dsDesc;
    item->DSIdentifier = key;
    return Add(std::move(item), key);
}

// Files one shared item under up to three keys: its fixed code, its description and, for code V,
// "WEIGHED". Rows come in DSIDNo order and a taken key is passed over, so the lowest number keeps
// a disputed key.
void CDeadstockMain::LoadExistingDeadstock(const QString &family)
{
    dao::Database &db = *g().DBDll;
    dao::Recordset rs = db.openRecordset(
        QStringLiteral("SELECT DSIDNo, DSIDType, DSDesc, DSFixed, DSGroup, DSUseUoM, DSPurchUoM, DSLTypeUse, "
                       "DSAddInfo1, DSCost, DSStkFlag FROM Deadstock ORDER BY DSIDNo"),
        dao::RecordsetType::Snapshot);
    const QString letter = family.left(1).toUpper();
    for (; !rs.eof(); rs.moveNext()) {
        const QString uses = rs.value("DSLTypeUse").isNull() ? QString() : rs.value("DSLTypeUse").toString();
        // An item that names no uses suits any family, and an empty family takes every item. With
        // letter D, uses "BD" stay and "S" is skipped.
        if (!letter.isEmpty() && !uses.isEmpty() && !uses.contains(letter, Qt::CaseInsensitive))
            continue;
        auto item = std::make_shared<CDeadstock>();
        item->DSIDNo = rs.value("DSIDNo").toLong();
        item->DSIDType = rs.value("DSIDType").isNull() ? QString() : rs.value("DSIDType").toString();
        item->DSDesc = rs.value("DSDesc").isNull() ? QString() : rs.value("DSDesc").toString();
        item->DSFixed = rs.value("DSFixed").isNull() ? QString() : rs.value("DSFixed").toString();
        item->DSGroup = rs.value("DSGroup").isNull() ? 0 : rs.value("DSGroup").toLong();
        item->DSUseUoM = rs.value("DSUseUoM").isNull() ? 0 : rs.value("DSUseUoM").toLong();
        item->DSPurchUoM = rs.value("DSPurchUoM").isNull() ? 0 : rs.value("DSPurchUoM").toLong();
        item->DSLTypeUse = uses;
        item->DSAddInfo1 = rs.value("DSAddInfo1").isNull() ? 0 : rs.value("DSAddInfo1").toLong();
        // Kept as read, null included, where the whole-number fields above turn null into 0.
        item->DSCost = rs.value("DSCost");
        item->Stocked = !rs.value("DSStkFlag").isNull() && rs.value("DSStkFlag").toBool();
        // The order matters: the first key that is still free becomes DSIdentifier, so the fixed
        // code goes before the description.
        std::vector<QString> keys;
        if (!item->DSFixed.trimmed().isEmpty())
            keys.push_back(item->DSFixed.trimmed().toUpper());
        if (!item->DSDesc.trimmed().isEmpty())
            keys.push_back(item->DSDesc.trimmed().toUpper());
        if (item->DSFixed == QLatin1String("V"))
            keys.push_back(QStringLiteral("WEIGHED"));
        for (const QString &key : keys) {
            // Asks the base class, as the list's own Exists can match item numbers: a description
            // "12" would look taken merely because item 12 is loaded.
            if (DeadstockList.KeyedCollection<CDeadstock>::Exists(key))
                continue;
            if (item->DSIdentifier.isEmpty())
                item->DSIdentifier = key;
            DeadstockList.Add(item, key);
        }
    }
}

// Appends without looking for duplicates; callers can ask Exists first. The position, counted from
// 1, is the index that Exists reports and Item takes. The returned reference outlasts growth of
// the list, which holds pointers.
CSire &CSires::Create(const QString &earTag, const QString &aiNumber, const QString &pedNo, const QString &name,
                      const QString &dsDesc, const QString &itemType, const QString &hbn, const vb::Date &lastService,
                      std::int32_t lsidNo, const QString &breed, std::int32_t breedJVR, std::int32_t dsidNo)
{
    auto sire = std::make_shared<CSire>();
    sire->EarTag = earTag;
    sire->AINumber = aiNumber;
    sire->PedNo = pedNo;
    sire->Name = name;
    sire->DSDesc = dsDesc;
    sire->ItemType = itemType;
    sire->HBN = hbn;
    sire->LastService = lastService;
    sire->LSIDNo = lsidNo;
    sire->Breed = breed;
    sire->BreedJVR = breedJVR;
    sire->DSIDNo = dsidNo;
    m_sires.push_back(sire);
    return *sire;
}

// Tries the identities in turn and stops at the first kind that matches any sire; later kinds are
// then not looked at. `index` is the first match counted from 1, and `second` is how many more
// matched, not a position: ear-tag matches at 2, 5 and 7 give index 2 and second 2. Both are 0
// when nothing matches.
bool CSires::Exists(const QString &earTag, const QString &aiNumber, const QString &hbn, const QString &name,
                    const QString &dsDesc, const vb::Variant &, const QString &, std::int32_t, std::int32_t &index,
                    std::int32_t &second) const
{
    index = 0;
    second = 0;
    // The wanted text is `b`; when it is blank nothing matches, so sires with an empty field are
    // not taken for one another.
    const auto same = [](const QString &a, const QString &b) {
        return !b.trimmed().isEmpty() && a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
    };
    const std::function<bool(const CSire &)> tests[] = {
        [&](const CSire &s) { return same(s.EarTag, earTag); },
        [&](const CSire &s) { return same(s.AINumber, aiNumber); },
        [&](const CSire &s) { return same(s.HBN, hbn) || same(s.PedNo, hbn); },
        [&](const CSire &s) { return same(s.Name, name) || same(s.DSDesc, dsDesc); },
    };
    for (const auto &test : tests) {
        for (std::size_t i = 0; i < m_sires.size(); ++i) {
            if (!test(*m_sires[i]))
                continue;
            if (index == 0)
                index = static_cast<std::int32_t>(i + 1);
            else
                ++second;
        }
        if (index > 0)
            return true;
    }
    return false;
}

// Counts from 1, as Exists reports: Item(1) is the first sire, and 0 or anything above count()
// raises the subscript error.
CSire &CSires::Item(std::int32_t index) const
{
    if (index < 1 || index > count())
        vb::raiseStandard(vb::err::SubscriptRange);
    return *m_sires[static_cast<std::size_t>(index - 1)];
}

// One policy per day and stock type, where a later one replaces the earlier. The key uses the
// upper-case type, so "dc" and "DC" meet under one key while LSIDType keeps the text as given.
CGrazingPolicy &CGrazingPolicies::Create(const vb::Date &date, std::int32_t daysGrazed, double cowsGrazed,
                                         double cowsInMilk, double percentGrazed, const QString &stockType)
{
    const QString key = DayNumberKey(date) + QLatin1Char('|') + stockType.toUpper();
    // The old policy has to go first, to free its key for the Add below.
    if (Exists(key))
        Remove(key);
    auto policy = std::make_shared<CGrazingPolicy>();
    policy->GPDate = date;
    policy->DaysGrazed = daysGrazed;
    policy->CowsGrazed = cowsGrazed;
    policy->CowsInMilk = cowsInMilk;
    policy->PercentGrazed = percentGrazed;
    policy->LSIDType = stockType;
    return Add(std::move(policy), key);
}

// "uk 12 a" becomes "E|UK12A": case and spaces do not tell tags apart, and the prefix separates
// these keys from bare tags.
QString cImport_Functions::CreateExistingAnimalKey(const QString &earTag) const
{
    QString tag = earTag.toUpper();
    tag.remove(QLatin1Char(' '));
    return QStringLiteral("E|") + tag;
}

// Finds the commonest first eight characters of the file's ear tags, spaces removed; a shorter tag
// counts whole. The result is empty when no animal has a tag.
void cImport_Functions::CalculateUniqueID(const CAnimalsMain &fileAnimals, const CAnimalsMain &, QString &uniqueId) const
{
    QMap<QString, int> marks;
    QString best;
    for (const CLivestock &animal : fileAnimals.Animals) {
        QString tag = animal.EarTag();
        tag.remove(QLatin1Char(' '));
        const QString mark = tag.left(8).toUpper();
        if (mark.isEmpty())
            continue;
        const int count = ++marks[mark];
        // The strict comparison leaves a tie with the mark that reached the count first. For marks
        // A, B, B, A: A leads with 1, B takes over at 2, and A's second only draws level, so B is
        // the answer.
        if (best.isEmpty() || count > marks.value(best))
            best = mark;
    }
    uniqueId = best;
}

// Enters an item that passes the family filter even when neither field is set, so being in the
// table says nothing about sex. Entries already in the table stay unless the same item number is
// read again.
void cImport_Functions::LoadDeadstockSex(const QString &enterprise, QMap<std::int32_t, EventSex> &table) const
{
    // Calvings, drying off, pregnancy diagnoses, mastitis and services are a female's events.
    // Only drying off is sure to fall in a lactation: a calving opens one the herd may not hold
    // yet, and a mastitis case can fall in the dry period.
    static const QString female = QStringLiteral("BDPZ");
    static const QString lactation = QStringLiteral("D");
    dao::Recordset rs = g().DBDll->openRecordset(
        QStringLiteral("SELECT DSIDNo, DSIDType, DSFixed, DSLTypeUse FROM Deadstock ORDER BY DSIDNo"),
        dao::RecordsetType::Snapshot);
    const QString family = enterprise.trimmed().left(1).toUpper();
    for (; !rs.eof(); rs.moveNext()) {
        const QString uses = rs.value("DSLTypeUse").isNull() ? QString() : rs.value("DSLTypeUse").toString();
        if (!family.isEmpty() && !uses.isEmpty() && !uses.contains(family, Qt::CaseInsensitive))
            continue;
        const QString fixed = rs.value("DSFixed").isNull() ? QString() : rs.value("DSFixed").toString().trimmed().toUpper();
        const bool service = !rs.value("DSIDType").isNull() && rs.value("DSIDType").toString().toUpper() == QLatin1String("ZI");
        EventSex sex;
        // The length test is needed because contains also accepts an empty text and runs such as
        // "BD". Type ZI counts as a service whatever its fixed code.
        if (service || (fixed.size() == 1 && female.contains(fixed)))
            sex.sex = QStringLiteral("F");
        if (fixed.size() == 1 && lactation.contains(fixed))
            sex.lactation = QStringLiteral("L");
        table.insert(rs.value("DSIDNo").toLong(), sex);
    }
}

// Files one sire under as many of its three identities as are filled in, each leading to the same
// number and FH text. An identity already in the dictionary keeps its first sire, so the order of
// calls decides who owns a shared name.
void cImport_Functions::UpdateSiresDictionary(SiresDictionary &dicSires, std::int32_t lsid, const QString &fhNo,
                                              const QString &pedNo, const QString &name) const
{
    const QString fh = fhNo.trimmed().toUpper();
    for (const QString &identity : {fh, pedNo.trimmed().toUpper(), name.trimmed().toUpper()})
        if (!identity.isEmpty() && !dicSires.contains(identity))
            dicSires.insert(identity, {lsid, fh});
}

} // namespace veyanimals
