/*
 * Turns an imported stock item into a stock row of the dataset, with the group and units it names
 * and, for a service sire, the bull behind it. CreateDeadstockItem settles group and units first,
 * then sends a service sire through settleServiceSire, which looks for the bull, creates a
 * reference bull when none is found, and may stop the item because an equal one exists. The
 * caller's sires, new tags, sire items and duplicate counter are updated along the way, so the
 * same ones must be passed for the whole run if later items are to find what earlier ones added.
 */
#include "import/StockItemsCommit.h"

#include "accounts/AccountsDataset.h"
#include "accounts/StockItems.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "dao/RowReader.h"
#include "herd/BullList.h"
#include "herd/LivestockRecords.h"
#include "vb/Conversions.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramAccess.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <QRegularExpression>
#include <limits>
#include <optional>

namespace import {

namespace {

// The prefix is both written into new tags and searched for by NextDuplicateSireNumber, so a
// change to it restarts the numbering.
const QString kDuplicateSire = QStringLiteral("DUPLICATESIRE");
const QString kUnknownSire = QStringLiteral("UNKNOWN SIRE");
constexpr int kItemElements = 33;
constexpr int kBullElements = 24;
constexpr int kItemKeyLength = 20;     // a key cut in the first animal search
constexpr int kAnimalKeyLength = 19;   // a key cut in the find-animal routine
constexpr int kTagLength = 20;
constexpr int kNameLength = 40;
constexpr int kUserRefLength = 10;
constexpr int kHerdBookBreeds = 60;    // breed codes from here on are herd-book breeds
constexpr std::int32_t kModeJvr = 3;

vey::ProgramObjects &program() { return vey::program(); }
using vey::access::db;

// The common form for comparing descriptions and for dictionary look-ups; a key stored without
// trimming and upper case would not be found.
QString folded(const QString &text) { return text.trimmed().toUpper(); }

using vey::access::pf;

// A new StockLocGroup row of the item's type and description, numbered from CONTROL.
std::int32_t addGroup(const veyanimals::CDeadstock &item)
{
    dao::Recordset groups;
    pf().LoadLSGroups(groups, item.DSIDType.left(1), vb::Variant(), true);
    dao::Recordset control = accounts::controlRow();
    groups.addNew();
    const std::int32_t number = control.value(QStringLiteral("CFNextSLGNo")).toLong();
    groups.setValue(QStringLiteral("SLGType"), item.DSIDType);
    groups.setValue(QStringLiteral("SLGNo"), number);
    groups.setValue(QStringLiteral("SLGDesc"), item.DSGroupDescription.trimmed());
    groups.setValue(QStringLiteral("SLGNAID"), std::int32_t(0));
    groups.setValue(QStringLiteral("SLGDFalt"), false);
    groups.setValue(QStringLiteral("SLGCC"), QString());
    groups.setValue(QStringLiteral("SLGRevNom"), QString());
    groups.update();
    // The control row holds the next free number: with 12 in it, the new group gets 12 and the row
    // then says 13. Leaving this out would give the next group the same number.
    control.edit();
    control.setValue(QStringLiteral("CFNextSLGNo"), number + 1);
    control.update();
    groups.close();
    return number;
}

// A group number already given is kept. Without a description the type alone decides the group;
// with one, an unknown description (0) leads to a new group row.
void settleGroup(veyanimals::CDeadstock &item)
{
    if (item.DSGroup != 0)
        return;
    if (item.DSGroupDescription.isEmpty()) {
        item.DSGroup = pf().GetSLGID(std::nullopt, item.DSIDType);
        return;
    }
    item.DSGroup = pf().GetSLGID(item.DSGroupDescription, item.DSIDType);
    if (item.DSGroup == 0)
        item.DSGroup = addGroup(item);
}

// The unit of the code, added when UoM lacks it; unit 1 when it cannot be added.
std::int32_t unitOf(dao::Recordset &units, const QString &code)
{
    const std::int32_t known = pf().GetUoMNo(code, 0);
    if (known != 0)
        return known;
    std::int32_t added = 0;
    return accounts::AddNewUoM(units, code, added, true) ? added : 1;
}

// The use unit is settled before the purchase unit, because the purchase unit may be copied from
// it.
void settleUnits(veyanimals::CDeadstock &item)
{
    const bool useWanted = item.DSUseUoM == 0 && !item.DSUseUoMDesc.isEmpty();
    const bool purchaseWanted = item.DSPurchUoM == 0 && !item.DSPurchUoMDesc.isEmpty();
    if (!useWanted && !purchaseWanted)
        return;
    dao::Recordset units = db().openRecordset(QStringLiteral("SELECT * FROM UoM"), dao::RecordsetType::Dynaset);
    if (item.DSUseUoM == 0)
        item.DSUseUoM = useWanted ? unitOf(units, item.DSUseUoMDesc) : 1;
    if (item.DSPurchUoM == 0) {
        // With one unit to look up, the other falls back to unit 1 if it has neither number nor
        // description. Equal descriptions take the use unit's number, so a code new to UoM is not
        // looked up or added a second time.
        if (!purchaseWanted)
            item.DSPurchUoM = 1;
        else if (item.DSPurchUoMDesc != item.DSUseUoMDesc)
            item.DSPurchUoM = unitOf(units, item.DSPurchUoMDesc);
        else
            item.DSPurchUoM = item.DSUseUoM;
    }
    units.close();
}

// A flag column given a text: blank is no value, a number or True/False counts as itself.
vb::Variant flagOf(const QString &text)
{
    const QString value = text.trimmed();
    if (value.isEmpty())
        return {};
    if (vb::IsNumeric(vb::Variant(value)))
        return vb::CDbl(vb::Variant(value)) != 0;
    // Text that is neither a number nor False counts as true: 0 and false give False, while 2 and
    // Yes give True.
    return value.compare(QLatin1String("False"), Qt::CaseInsensitive) != 0;
}

// Where the search for a service sire's bull looks, and what it found on the way.
class BullSearch {
public:
    BullSearch(CImportFile &importer, const SiresDictionary &sires, const CreatedTags &createdTags)
        : m_importer(importer), m_sires(sires), m_createdTags(createdTags)
    {
    }

    // The file's animal under the key (the tag itself, or the key the import files a tag under).
    const veyanimals::CLivestock *fileAnimal(const QString &key) const { return animalIn(m_importer.ImportAnimals(), key); }
    const veyanimals::CLivestock *herdAnimal(const QString &key) const { return animalIn(m_importer.ExistingAnimals(), key); }

    // The created animal under the key cut to length; the key stays cut when it is found.
    std::optional<std::int32_t> createdTag(QString &key, int length) const
    {
        // The cut is undone on a miss, because the searches that follow need the full key. With a
        // length of 20, a key of 25 characters is looked up by its first 20 and returns to 25 when
        // nothing is filed under them.
        const QString saved = key;
        if (key.size() > length)
            key = key.left(length);
        const auto found = m_createdTags.constFind(key);
        if (found != m_createdTags.constEnd())
            return *found;
        key = saved;
        return std::nullopt;
    }

    // The first search: the item's tag, then its description; a file animal the checks
    // excluded is passed over.
    std::int32_t firstSearch(QString &key, const veyanimals::CDeadstock &item) const
    {
        // Runs at most twice: once for the key given and once for the description. In the second
        // round the description equals the key, which ends the loop with 0.
        for (;;) {
            if (const veyanimals::CLivestock *animal = fileAnimal(key); animal && animal->LSDeleteInd != QLatin1String("X"))
                return animal->LSIDNo;
            if (const auto bull = lookBeyondTheFile(key, kItemKeyLength))
                return *bull;
            const QString description = item.DSDesc.toUpper();
            if (item.SireEarTag.isEmpty() || description == key)
                return 0;
            key = description;
        }
    }

    // The find-animal routine: nothing for a blank key.
    std::int32_t findAnimal(QString &key) const
    {
        if (key.trimmed().isEmpty())
            return 0;
        // Unlike the first search, this one accepts a file animal marked X.
        if (const veyanimals::CLivestock *animal = fileAnimal(key))
            return animal->LSIDNo;
        return lookBeyondTheFile(key, kAnimalKeyLength).value_or(0);
    }

private:
    // The sires dictionary, the created animals (key cut to length) and the herd, in that order.
    std::optional<std::int32_t> lookBeyondTheFile(QString &key, int length) const
    {
        // The key goes in as the pedigree name, with no FH number, so a match on the key is enough
        // and the FH number held with the sire is not compared.
        if (const std::int32_t bull = LookupSireInDictionary(m_sires, {}, {}, key, {}); bull != 0)
            return bull;
        if (const auto created = createdTag(key, length))
            return created;
        if (const veyanimals::CLivestock *animal = herdAnimal(key))
            return animal->LSIDNo;
        return std::nullopt;
    }

    const veyanimals::CLivestock *animalIn(const veyanimals::CAnimalsMain *animals, const QString &key) const
    {
        if (!animals || key.isEmpty())
            return nullptr;
        // The key is tried as it stands and then as the key made from a tag, so callers may pass
        // either form. The pointer leads into the collection and is null when neither form is
        // there.
        if (animals->Animals.Exists(key))
            return &animals->Animals.Item(key);
        const QString tagKey = m_importer.ImportFunctions().CreateExistingAnimalKey(key);
        return animals->Animals.Exists(tagKey) ? &animals->Animals.Item(tagKey) : nullptr;
    }

    // References, not copies: a search object must not outlive the call that made it, and it sees
    // sires added to the dictionary by earlier items.
    CImportFile &m_importer;
    const SiresDictionary &m_sires;
    const CreatedTags &m_createdTags;
};

// The bull list as the import holds it (name, breed code, FH number, pedigree number), asked in
// the look-up's own order.
bool mapBreedCode(const CImportFile &importer, herd::BullEntry &details, const veyanimals::CDeadstock &item,
                  QString &sireRef)
{
    const QMap<QString, QStringList> &bulls = importer.SemenBulls();
    const herd::BullFinder find = [&bulls](const QString &key) -> std::optional<herd::BullEntry> {
        const auto found = bulls.constFind(key);
        if (found == bulls.constEnd())
            return std::nullopt;
        // LoadBulls stores the FH number before the pedigree number, while the entry takes the
        // pedigree number first; hence 3 before 2.
        return herd::BullEntry{found->value(0), found->value(1), found->value(3), found->value(2)};
    };
    return herd::FindBull(find, details, item.SireAINumber, item.SireHBN, item.DSDesc, item.DSDesc, item.SireBreed,
                          sireRef, item.SireBreedJVR, QStringLiteral("B"));
}

QString detail(const herd::BullEntry &details, int element) { return details.valueOr(element).toString(); }

// The Livestock row of a new reference bull.
std::int32_t createBull(const herd::BullEntry &details, const QString &earTag, const QString &name,
                        const BreedDictionary &breeds, const QString &enterprise, std::int32_t mode)
{
    const vey::Declarations &g = *program().g;
    const QString breed = detail(details, 2);
    herd::LSIDArray bull(kBullElements);
    bull[1] = enterprise;
    bull[3] = earTag;
    bull[5] = name;
    bull[6] = detail(details, 3);
    bull[8] = QStringLiteral("R");
    for (int element = 9; element <= 12; ++element)
        bull[element] = std::int32_t(0);
    bull[14] = pf().GetSireSex(enterprise.left(1));
    // A breed that is not in the dictionary takes the DEFAULT entry.
    bull[15] = breeds.contains(breed) ? breeds.value(breed) : breeds.value(QStringLiteral("DEFAULT"));
    const vb::Variant breedValue(breed);
    // IsNumeric stands before CDbl so that a breed code of letters is not converted. In the JVR
    // mode with g_blnHUKI set, code 61 is noted as HFSBreed=61, and code 59 is not noted.
    if (!breed.trimmed().isEmpty() && vb::IsNumeric(breedValue) && vb::CDbl(breedValue) >= kHerdBookBreeds &&
        mode == kModeJvr && g.g_blnHUKI)
        bull[22] = QStringLiteral("HFSBreed=") + breed;
    return herd::CreateLSRecord(bull, false, nullptr, nullptr);
}

QString bullName(const herd::BullEntry &details, const veyanimals::CDeadstock &item)
{
    const QString name = detail(details, 1).trimmed();
    // In this setting a bull without a pedigree number is left nameless, and the item's
    // description does not stand in for the name.
    if (program().g->conTrevik > 0)
        return detail(details, 3).trimmed().isEmpty() ? QString() : name;
    return name.isEmpty() ? item.DSDesc.left(kNameLength) : name;
}

// Finds or writes the bull of a service-sire item and fills the item's row values. False when
// the item is settled without a new row (an equal item exists, or there is no bull).
bool settleServiceSire(CImportFile &importer, veyanimals::CDeadstock &item, accounts::DSItemArray &values,
                       SiresDictionary &dicSires, const CreatedTags &dicCreatedTags, const BreedDictionary &dicBreeds,
                       NewSireTags &dicNewSireTags, std::int32_t &lngDuplicateSireNo, const SireItems &dicSireItems,
                       QString &typeUse)
{
    const BullSearch search(importer, dicSires, dicCreatedTags);
    std::int32_t bull = 0;
    QString key = (item.SireEarTag.isEmpty() ? item.DSDesc : item.SireEarTag).toUpper();
    bool searched = false;
    // The placeholder name stands for the run's reference sire, so none of the searches by tag,
    // number or description is made for it.
    if (key == kUnknownSire) {
        bull = importer.RefSireLSID();
        searched = true;
    } else if (const veyanimals::CSiresMain *sires = importer.Sires()) {
        std::int32_t index = 0, second = 0;
        if (sires->Sires.Exists(item.SireEarTag, item.SireAINumber, item.SireHBN, item.DSDesc, item.DSDesc, {},
                                item.SireBreed, item.SireBreedJVR, index, second)) {
            const veyanimals::CSire &known = sires->Sires.Item(index);
            bull = known.LSIDNo;
            // A sire known with both its animal and its stock item needs no new row: the item
            // takes the known number. With the animal alone known, the search is skipped but the
            // stock row is still written.
            if (bull > 0 && known.DSIDNo > 0) {
                item.DSIDNo = known.DSIDNo;
                return false;
            }
            searched = bull != 0;
        }
    }
    if (!searched) {
        bull = search.firstSearch(key, item);
        // The AI number and then the herd-book number are tried until one finds a bull. The key
        // keeps the last value tried, which the later steps use.
        for (const QString *identity : {&item.SireAINumber, &item.SireHBN}) {
            if (bull != 0)
                break;
            key = *identity;
            bull = search.findAnimal(key);
        }
    }

    herd::BullEntry details;
    QString sireRef;
    // mapBreedCode stands first in the condition so that it runs for a bull already found too: it
    // fills the details and the reference that the row values below are taken from.
    if (mapBreedCode(importer, details, item, sireRef) && bull == 0) {
        sireRef = detail(details, 4);
        bull = search.findAnimal(key);
    }
    QString breed = detail(details, 2);
    // The breed chosen here replaces the list's own in the details, and createBull reads it from
    // there.
    details[2] = pf().SelectAnimalBreed(item.SireBreed, item.SireBreedJVR, breed);

    if (bull == 0) {
        const QString wanted = !sireRef.isEmpty()            ? sireRef
                               : !item.SireEarTag.isEmpty() ? item.SireEarTag
                                                             : item.DSDesc.left(kAnimalKeyLength);
        QString tag;
        // A tag not yet used by a new bull of this run gets one more search before a bull is
        // created. A tag already used belongs to a different bull, so this one gets a numbered
        // duplicate tag instead.
        if (!dicNewSireTags.contains(wanted)) {
            tag = wanted;
            key = tag;
            bull = search.findAnimal(key);
        } else {
            // The dataset is asked for a number just once; after that the counter goes up by
            // itself. If the highest stored tag is DUPLICATESIRE7, the first duplicate is 8 and
            // the next 9.
            lngDuplicateSireNo = lngDuplicateSireNo != 0 ? lngDuplicateSireNo + 1 : NextDuplicateSireNumber();
            tag = kDuplicateSire + QString::number(lngDuplicateSireNo);
        }
        if (bull == 0) {
            const QString earTag = pf().HUKIFHNo(sireRef) && lngDuplicateSireNo == 0 ? sireRef : tag.left(kTagLength);
            bull = createBull(details, earTag, bullName(details, item), dicBreeds, importer.Enterprise,
                              importer.ImportType());
            // The wanted tag is remembered, not the duplicate one, so that a third bull wanting it
            // is recognised as well.
            dicNewSireTags.insert(wanted);
        }
    }

    if (bull <= 0)
        return false;
    item.DSAddInfo1 = bull;
    // Files the bull under its reference and key, so that a later item naming the same sire can
    // find it without creating another.
    importer.ImportFunctions().UpdateSiresDictionary(dicSires, bull, sireRef, key);
    if (!detail(details, 1).isEmpty())
        values[5] = detail(details, 1);
    values[4] = pf().HUKIFHNo(sireRef) ? sireRef : item.SireAINumber.trimmed().left(kUserRefLength);

    // Compared after the list's name has replaced the description, because that name is what the
    // row would store. Two spellings that lead to the same listed bull thus share one item.
    const std::int32_t existing = dicSireItems.value(folded(values[5].toString()), 0);
    if (existing > 0) {
        item.DSIDNo = existing;
        return false;
    }
    const veylinks::CImportFileHandling *handling = importer.ImportHandling();
    if (handling && folded(item.DSDesc) == folded(handling->UnknownServiceBull()))
        typeUse.clear();
    return true;
}

bool isServiceSire(const veyanimals::CDeadstock &item)
{
    return item.DSIDType.compare(QLatin1String("ZI"), Qt::CaseInsensitive) == 0;
}

} // namespace

// Tries the surest identity first: the FH number, then an ear tag that is itself an FH number,
// then pedigree number and name. It returns the animal's number, or 0 when nothing matches.
std::int32_t LookupSireInDictionary(const SiresDictionary &dicSires, const QString &strFHNo, const QString &strPedNo,
                                    const QString &strPedName, const QString &strEarTag)
{
    const QString fhNo = folded(strFHNo);
    if (!fhNo.isEmpty() && dicSires.contains(fhNo))
        return dicSires.value(fhNo).first;
    const QString earTag = folded(strEarTag);
    if (!earTag.isEmpty() && pf().HUKIFHNo(strEarTag) && dicSires.contains(earTag))
        return dicSires.value(earTag).first;
    // When an FH number was given, a pedigree match counts just if the sire is held with that same
    // number, so two bulls sharing a name are not mixed up.
    for (const QString &identity : {folded(strPedNo), folded(strPedName)}) {
        const auto found = dicSires.constFind(identity);
        if (!identity.isEmpty() && found != dicSires.constEnd() && (fhNo.isEmpty() || found->second == fhNo))
            return found->first;
    }
    return 0;
}

// Goes through the stored duplicate tags for the highest number and returns the one after it, or 1
// when there is none. DUPLICATESIRE3, DUPLICATESIRE12 and DUPLICATESIRE15A give 13, as the last
// has a letter in its suffix.
std::int32_t NextDuplicateSireNumber()
{
    // Only a suffix of digits alone is a number here, and one whose next number is still a Long.
    qint64 highest = 0;
    dao::RowReader tags(db(), QStringLiteral("SELECT LSEarTag FROM Livestock WHERE LSEarTag LIKE ?"),
                        {kDuplicateSire + QLatin1Char('%')});
    // Needed besides toLongLong, which would also accept a sign.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    while (tags.next()) {
        const QString suffix = tags.value(0).toString().mid(kDuplicateSire.size());
        if (!digits.match(suffix).hasMatch())
            continue;
        bool fits = false;
        const qint64 number = suffix.toLongLong(&fits);
        // A suffix too long for 64 bits fails the conversion, and 2147483647 is passed over
        // because adding 1 would overflow the result.
        if (fits && number < std::numeric_limits<std::int32_t>::max() && number > highest)
            highest = number;
    }
    return static_cast<std::int32_t>(highest + 1);
}

// An item that already has a number is left alone. On return a DSIDNo still 0 means that no row
// was written or matched.
void CreateDeadstockItem(CImportFile &importer, veyanimals::CDeadstock &item, SiresDictionary &dicSires,
                         const CreatedTags &dicCreatedTags, const BreedDictionary &dicBreeds,
                         NewSireTags &dicNewSireTags, std::int32_t &lngDuplicateSireNo, SireItems &dicSireItems,
                         const QString &strEnterprise)
{
    if (item.DSIDNo != 0)
        return;
    QString typeUse = strEnterprise.left(1);
    settleGroup(item);
    settleUnits(item);

    accounts::DSItemArray values(kItemElements);
    values[0] = item.DSIDType;
    // Set before the service sire is settled, which may replace it with the listed name and
    // compares it with the items already held.
    values[5] = item.DSDesc;
    const bool serviceSire = isServiceSire(item);
    if (serviceSire && !settleServiceSire(importer, item, values, dicSires, dicCreatedTags, dicBreeds, dicNewSireTags,
                                          lngDuplicateSireNo, dicSireItems, typeUse))
        return;

    values[2] = item.Stocked;
    values[3] = item.Quantity != 0;
    values[6] = item.DSGroup;
    values[7] = QString();
    values[8] = typeUse;
    values[9] = item.DSUseUoM;
    values[10] = item.DSPurchUoM;
    values[13] = std::int32_t(0);
    values[15] = item.DSCost;
    // Read after the service sire is settled, because that step puts the bull's number here.
    values[20] = item.DSAddInfo1;
    values[27] = flagOf(item.BatchNumber);
    values[28] = pf().GetSTField(item.DSIDType, QStringLiteral("STTradNom"));
    const std::int32_t dsid = accounts::AddNewDSItem(values);
    if (dsid <= 0)
        return;
    item.DSIDNo = dsid;
    const QString description = folded(values[5].toString());
    // The first row for a description keeps the entry, and settleServiceSire gives its number to
    // later sires with the same description. Other item types are not entered.
    if (serviceSire && !dicSireItems.contains(description))
        dicSireItems.insert(description, dsid);
}

} // namespace import
