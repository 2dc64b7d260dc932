// The livestock stage of the commit: matched animals amended, reference parents written, new
// animals entered through their first entry movement (and exited again through a later exit) by
// the batch routine, new groups added.
#include "import/ImportModes.h"
#include "import/ProgramStages.h"

#include "accounts/InvoiceLines.h"
#include "appcore/DLLFunctions.h"
#include "appcore/Messages.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "herd/AnimalBatchRoutine.h"
#include "herd/BullList.h"
#include "herd/LivestockRecords.h"
#include "herd/MovementAmendment.h"
#include "herd/MovementChain.h"
#include "import/ImportRunData.h"
#include "vb/BlankValues.h"
#include "vb/Conversions.h"
#include "vb/DateFunctions.h"
#include "vb/Like.h"
#include "vb/VbError.h"
#include "veyanimals/HerdHelpers.h"
#include "veyanimals/MovementDay.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramAccess.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace import {

namespace {

constexpr std::int32_t kAlreadyOnFile = 50560;
constexpr std::int32_t kNoUnknownDestination = 14414;
constexpr int kEntryElements = 45;
constexpr int kExitElements = 26;
constexpr int kReferenceElements = 24;

using vey::access::g;
using vey::access::pf;
using vey::access::db;


QString family(const QString &type) { return type.left(1); }

vb::Date defaultBirthDate() { return vb::DateSerial(1985, 1, 1); }

vb::Date birthDateOf(const veyanimals::CLivestock &animal)
{
    return animal.DOBDefault ? defaultBirthDate() : animal.DOB;
}

// pedigree name, breed text, pedigree number, FH number
using AnimalIdentity = std::array<QString, 4>;

// The stage's working values for one run.
struct LivestockStage {
    LivestockStage(CImportFile &importer, ImportRunData &run) : importer(importer), run(run) {}
    CImportFile &importer;
    ImportRunData &run;
    QString enterprise;
    std::int32_t mode = 0;
    std::int32_t total = 0;
    std::shared_ptr<veyanimals::CEIDHandling> eidChecker;
    std::int32_t defaultGroup = 0;
    std::int32_t stockCustomer = 0;
    std::int32_t notRecorded = 0;
    QMap<QString, std::int32_t> typeGroups, typeCustomers; // modes 28, 29
    QString nominalType;                                     // modes 28, 29: the type whose nominal is loaded
    QMap<QString, QString> sexDesc;
    herd::BullList bulls;
    // A pedigree list's parents: identity (upper case) -> LSIDNo, and the herd by pedigree number.
    QHash<QString, std::int32_t> listedParents;
    std::optional<QHash<QString, std::int32_t>> herdPedNos;
};

// The bull list as the look-up takes it: name, breed code, pedigree number, FH number under each
// bull's FH number, pedigree number with its breed, and name.
herd::BullList bullList(const QMap<QString, QStringList> &semenBulls)
{
    herd::BullList bulls;
    for (auto bull = semenBulls.cbegin(); bull != semenBulls.cend(); ++bull) {
        const QStringList &entry = bull.value(); // name, breed code, FH number, pedigree number
        const herd::BullEntry value{entry.value(0), entry.value(1), entry.value(3), entry.value(2)};
        QStringList keys{bull.key()};
        if (!entry.value(3).isEmpty())
            keys << entry.value(3).toUpper() + QLatin1Char('|') + entry.value(1);
        for (const QString &key : keys)
            if (!bulls.exists(key))
                bulls.add(key, value);
    }
    return bulls;
}

// The SLGNo of the type's default group (its first group when none is the default).
std::int32_t defaultGroupOf(const QString &type)
{
    dao::Recordset groups;
    pf().LoadLSGroups(groups, type);
    if (!groups.eof() && !groups.findFirst(QStringLiteral("SLGDFalt <> 0")))
        groups.moveFirst();
    const std::int32_t group = groups.value(QStringLiteral("SLGNo")).toLong();
    groups.close();
    return group;
}

// The stock type's customer, the source of its births; none (0) when the dataset lacks the type.
std::int32_t customerOf(const QString &type)
{
    const vb::Variant customer = pf().GetSTField(type, QStringLiteral("STNAID"));
    return customer.isNull() || customer.isEmpty() ? 0 : customer.toLong();
}

void loadNominal(const QString &type)
{
    pf().LoadCurrentNominal(g().g_rsCurrentNominal, pf().NoNull(pf().GetSTField(type, QStringLiteral("STAssetNom"))));
}

void setUp(LivestockStage &stage)
{
    stage.eidChecker = app::LoadDLLClassAs<veyanimals::CEIDHandling>(QStringLiteral("VeyAnimals.dll"),
                                                                      QStringLiteral("CEIDHandling"));
    if (!(stage.importer.TreatmentsLoad() && stage.mode == kModeWestfalia)) {
        stage.run.dicSires.clear();
        stage.run.dicCreatedTags.clear();
    }
    stage.run.dicNotCreated.clear();
    if (isMobileAnimalMode(stage.mode)) {
        for (const veyanimals::CLivestock &animal : stage.importer.ImportAnimals()->Animals) {
            const QString type = animal.LSIDType.toUpper();
            if (!stage.typeGroups.contains(type))
                stage.typeGroups.insert(type, defaultGroupOf(type));
            if (!stage.typeCustomers.contains(type))
                stage.typeCustomers.insert(type, customerOf(type));
        }
    } else {
        stage.defaultGroup = defaultGroupOf(stage.enterprise);
        stage.stockCustomer = customerOf(stage.enterprise);
        loadNominal(stage.enterprise);
    }
    bool create = true;
    stage.notRecorded = pf().GetNOTRECORDEDNAID(create);
    if (stage.notRecorded == 0)
        app::ShowFatalDBError(kNoUnknownDestination, QString(), QStringLiteral("CreateLivestockRecords"),
                              QStringLiteral("Unable to generate Unknown Destination ID"));
    pf().LoadLivestockSexDesc(stage.sexDesc);
    stage.bulls = bullList(stage.importer.SemenBulls());
}

void reportStart(LivestockStage &stage)
{
    if (stage.importer.ShowProgress())
        stage.importer.StartProgressDetail(QStringLiteral("Creating Livestock Records"), 0, stage.total);
    else
        emit stage.importer.AnimalsStarted(stage.total);
}

void reportStep(LivestockStage &stage, std::int32_t count)
{
    if (stage.importer.ShowProgress()) {
        stage.importer.UpdateProgressDetail(count, QString());
        return;
    }
    // A stage with nothing to count is complete.
    emit stage.importer.AnimalsUpdated(count, stage.total > 0 ? ProgressPercent(count, stage.total) : 100.0f);
}

// --- Amending a matched animal -------------------------------------------------------------------

using vb::blank::text;

// The dataset's breed for the file's breed text, else for its JVR breed code; empty when neither.
QString mappedBreed(const ImportRunData &run, const veyanimals::CLivestock &animal)
{
    if (!run.breeds)
        return QString();
    if (run.breeds->contains(animal.Breed))
        return run.breeds->value(animal.Breed);
    const QString jvr = QString::number(animal.BreedJVR);
    if (animal.BreedJVR != 0 && run.breeds->contains(jvr))
        return run.breeds->value(jvr);
    return QString();
}

std::int32_t listedParentId(LivestockStage &stage, veyanimals::CLivestock &parent);

// The links a pedigree list gives a herd animal where it had none or a placeholder: each link the
// reader set carries the parent's identity and no id yet.
void linkListedParents(LivestockStage &stage, veyanimals::CLivestock &animal,
                       const std::function<void(const char *, std::int32_t)> &link)
{
    const auto [sire, geneticDam, surrogateDam] = animal.madeParents();
    const std::pair<veyanimals::CLivestock *, const char *> links[] = {
        {sire, "LSSireID"}, {geneticDam, "LSGenDamID"}, {surrogateDam, "LSDamID"}};
    for (const auto &[parent, column] : links) {
        if (!parent || parent->LSIDNo != 0 || parent->EarTag().trimmed().isEmpty())
            continue;
        if (const std::int32_t id = listedParentId(stage, *parent); id > 0)
            link(column, id);
    }
}

void amendAnimal(LivestockStage &stage, veyanimals::CLivestock &animal)
{
    herd::LSIDArray row;
    vb::Dictionary<> index;
    herd::LoadLSIDtoArray(animal.LSIDNo, row, index, false);
    bool changed = false;
    bool birthDateChanged = false;
    const auto set = [&](const char *column, const vb::Variant &value) {
        row[static_cast<int>(index.item(QString::fromLatin1(column)).toLong())] = value;
        changed = true;
    };
    const auto storedValue = [&](const char *column) {
        return row[static_cast<int>(index.item(QString::fromLatin1(column)).toLong())];
    };
    const auto stored = [&](const char *column) { return text(storedValue(column)); };
    const auto setText = [&](const char *column, const QString &value) {
        if (!value.isEmpty() && value != stored(column))
            set(column, value);
    };
    setText("LSEID", animal.EID());
    setText("LSEID2", animal.EID2());
    if (!isWeighScaleMode(stage.mode)) {
        setText("LSMgtCode", animal.MgtCode);
        if (animal.PedigreeRegistered) {
            setText("LSName", animal.PedName);
            setText("LSPedNo", animal.PedNo);
        }
        const vb::Variant storedBirth = storedValue("LSDOB");
        const bool noBirth = storedBirth.isNull() || storedBirth.isEmpty();
        // An animal copied from the herd without a birth date carries the zero date: no date to
        // write (it would read as 30/12/1899).
        const bool birthGiven = animal.DOB.serial != 0;
        if (!animal.DOBDefault && birthGiven && (noBirth || !(vb::DateValue(vb::CDate(storedBirth)) == animal.DOB))) {
            set("LSDOB", animal.DOB);
            birthDateChanged = true;
        }
        const QString breed = mappedBreed(stage.run, animal);
        if (!breed.isEmpty() && breed != stored("LSBreed"))
            set("LSBreed", breed);
        setText("LSSex", animal.Sex);
        setText("LSColour", animal.Colour);
        if (stage.mode == kModeWestfalia && stage.importer.TreatmentsLoad() && animal.LSGroup > 0 &&
            QString::number(animal.LSGroup) != stored("LSGroup"))
            set("LSGroup", animal.LSGroup);
    }
    if (stage.mode == kModeGrassroots)
        linkListedParents(stage, animal, [&](const char *column, std::int32_t id) {
            if (QString::number(id) != stored(column))
                set(column, id);
        });
    if (changed)
        herd::AmendLSRecord(row, animal.LSIDNo, nullptr, stage.eidChecker.get());
    if (!birthDateChanged)
        return;
    for (const veyanimals::CMovement &move : animal.Movements.Movements) {
        if (move.MoveType != QLatin1String("B") || move.MoveID <= 0)
            continue;
        dao::Recordset birth = db().openRecordset(QStringLiteral("SELECT * FROM Movements WHERE MoveID = ?"),
                                                  dao::RecordsetType::Dynaset, {move.MoveID});
        if (!birth.eof()) {
            herd::MovementAmendment keep;
            keep.quiet = true;
            bool weighingMoved = false;
            herd::AmendMovementRecord(birth, animal.LSIDNo, animal.DOB, keep, weighingMoved);
            stage.importer.Commit().weightsChanged = true;
        }
        birth.close();
        break;
    }
}

// --- Writing a new or reference animal -----------------------------------------------------------

AnimalIdentity identityOf(LivestockStage &stage, veyanimals::CLivestock &animal)
{
    AnimalIdentity identity{animal.PedName, animal.Breed, animal.PedNo, animal.FHNo};
    if (pf().GetSireSex(family(stage.enterprise)) != animal.Sex)
        return identity;
    herd::BullEntry entry;
    QString matched;
    if (!herd::FindBull(stage.bulls, entry, animal.FHNo, animal.PedNo, animal.EarTag(), animal.PedName, animal.Breed,
                        matched, animal.BreedJVR, QStringLiteral("B"))) {
        identity = {text(entry.valueOr(1)), text(entry.valueOr(2)), text(entry.valueOr(3)), text(entry.valueOr(4))};
        return identity;
    }
    identity = {text(entry.valueOr(1)), text(entry.valueOr(2)), text(entry.valueOr(3)), text(entry.valueOr(4))};
    const QString &fhNo = identity[3];
    if (!fhNo.isEmpty() && vb::Like(animal.EarTag(), QStringLiteral("INVALID*"))) {
        if (stage.run.dicCreatedTags.contains(fhNo))
            animal.LSIDNo = stage.run.dicCreatedTags.value(fhNo);
        else if (stage.importer.ExistingAnimals()->Animals.Exists(fhNo))
            animal.LSIDNo = stage.importer.ExistingAnimals()->Animals.Item(fhNo).LSIDNo;
        else if (stage.importer.ImportAnimals()->Animals.Exists(fhNo))
            animal.LSIDNo = stage.importer.ImportAnimals()->Animals.Item(fhNo).LSIDNo;
    }
    pf().SelectAnimalBreed(animal.Breed, animal.BreedJVR, identity[1]);
    animal.PedigreeRegistered = true;
    return identity;
}

void recordSire(LivestockStage &stage, const veyanimals::CLivestock &animal)
{
    if (pf().GetSireSex(family(animal.LSIDType)) == animal.Sex)
        stage.importer.ImportFunctions().UpdateSiresDictionary(stage.run.dicSires, animal.LSIDNo, animal.FHNo,
                                                               animal.PedNo, animal.PedName);
}

QString breedOf(const LivestockStage &stage, const QString &identityBreed, bool newAnimal)
{
    const auto &breeds = stage.run.breeds;
    if (breeds && breeds->contains(identityBreed))
        return breeds->value(identityBreed);
    if (isHoldingListMode(stage.mode))
        return identityBreed;
    if (newAnimal && stage.mode == kModeMobileBovine && identityBreed == QLatin1String("???"))
        return identityBreed;
    if (!breeds)
        throw vb::VbError(vb::err::ObjectNotSet, QStringLiteral("CreateLivestockRecords"),
                          QStringLiteral("Object variable or With block variable not set"));
    return breeds->value(QStringLiteral("DEFAULT"));
}

void writeReferenceAnimal(LivestockStage &stage, veyanimals::CLivestock &animal, const AnimalIdentity &identity)
{
    herd::LSIDArray row(kReferenceElements);
    row[1] = animal.LSIDType.text();
    row[3] = animal.EarTag();
    row[5] = animal.PedigreeRegistered ? identity[0] : QString();
    row[6] = animal.PedigreeRegistered ? identity[2] : QString();
    row[8] = QStringLiteral("R");
    row[9] = 0;
    row[10] = 0;
    row[11] = 0;
    row[12] = 0;
    row[13] = birthDateOf(animal);
    row[14] = animal.Sex.text();
    row[15] = breedOf(stage, identity[1], false);
    row[22] = (stage.importer.ImportTag() + QStringLiteral(" Load Ref Animal")).left(35);
    const std::int32_t lsid = herd::CreateLSRecord(row, false, nullptr, nullptr);
    if (lsid <= 0)
        return;
    animal.LSIDNo = lsid;
    stage.run.dicCreatedTags.insert(animal.EarTag(), lsid);
    recordSire(stage, animal);
}

// The herd animal a listed parent's identity names: its tag, else its pedigree number.
std::int32_t herdParentId(LivestockStage &stage, const veyanimals::CLivestock &parent)
{
    const veyanimals::CAnimals &herd = stage.importer.ExistingAnimals()->Animals;
    if (const QString id = herd.GetMainID(parent.EarTag(), QString()); !id.isEmpty())
        return herd.Item(id).LSIDNo;
    if (!stage.herdPedNos) {
        stage.herdPedNos.emplace();
        for (const veyanimals::CLivestock &animal : herd)
            if (const QString number = animal.PedNo.trimmed().toUpper(); !number.isEmpty())
                stage.herdPedNos->insert(number, animal.LSIDNo); // the last of a number stands
    }
    const QString number = parent.PedNo.trimmed().toUpper();
    return number.isEmpty() ? 0 : stage.herdPedNos->value(number, 0);
}

// The id of a parent a pedigree list names: the herd's animal, else a reference animal made for
// it (once for every line that names it) with the list's number, name and date of birth.
std::int32_t listedParentId(LivestockStage &stage, veyanimals::CLivestock &parent)
{
    const QString identity = parent.EarTag().trimmed().toUpper();
    if (const auto made = stage.listedParents.constFind(identity); made != stage.listedParents.constEnd())
        return *made;
    std::int32_t lsid = herdParentId(stage, parent);
    if (lsid == 0) {
        const std::shared_ptr<veyanimals::CLivestock> reference = parent.Clone();
        reference->LSIDType = stage.enterprise;
        reference->LSDeleteInd = QStringLiteral("R");
        reference->PedigreeRegistered = true;
        writeReferenceAnimal(stage, *reference, {reference->PedName, reference->Breed, reference->PedNo, reference->FHNo});
        lsid = reference->LSIDNo;
        // A link the list gives is stored or the run fails: never dropped in silence.
        if (lsid <= 0)
            throw vb::VbError(vb::err::InvalidCall, QStringLiteral("CreateLivestockRecords"),
                              QStringLiteral("The parent %1 of the pedigree list could not be stored").arg(identity));
    }
    stage.listedParents.insert(identity, lsid);
    return lsid;
}

// The group a new animal goes to: the one its description names (added when the dataset lacks
// it), else the default group.
std::int32_t groupOf(LivestockStage &stage, veyanimals::CLivestock &animal)
{
    if (animal.LSGroup == 0 && !animal.LSGroupDesc.isEmpty()) {
        // Looked up as it is stored (trimmed), so blanks around a description add no second group.
        animal.LSGroup = pf().GetSLGID(animal.LSGroupDesc.trimmed(), animal.LSIDType);
        if (animal.LSGroup == 0) {
            const std::int32_t next = db().scalar(QStringLiteral("SELECT CFNextSLGNo FROM CONTROL")).toLong();
            dao::Recordset groups;
            pf().LoadLSGroups(groups, family(animal.LSIDType), vb::Variant(), true);
            groups.addNew();
            groups.setValue(QStringLiteral("SLGType"), animal.LSIDType.text());
            groups.setValue(QStringLiteral("SLGNo"), next);
            groups.setValue(QStringLiteral("SLGDesc"), animal.LSGroupDesc.trimmed());
            groups.setValue(QStringLiteral("SLGNAID"), 0);
            groups.setValue(QStringLiteral("SLGDFalt"), false);
            groups.setValue(QStringLiteral("SLGCC"), pf().GetSTField(animal.LSIDType, QStringLiteral("STCC")));
            groups.setValue(QStringLiteral("SLGRevNom"), pf().GetSTField(animal.LSIDType, QStringLiteral("STRevNom")));
            groups.update();
            groups.close();
            db().execute(QStringLiteral("UPDATE CONTROL SET CFNextSLGNo = ?"), {next + 1});
            if (g().g_rsControl && g().g_rsControl->isOpen())
                g().g_rsControl->requery();
            animal.LSGroup = next;
        }
    } else if (animal.LSGroup == 0) {
        animal.LSGroup = isMobileAnimalMode(stage.mode) ? stage.typeGroups.value(animal.LSIDType.toUpper())
                                                      : stage.defaultGroup;
    }
    return animal.LSGroup;
}

QString commentOf(const LivestockStage &stage, const veyanimals::CLivestock &animal)
{
    if (stage.mode == kModeEventsCSV)
        return QString();
    const QString letter = family(stage.enterprise);
    const QString key = (letter + animal.Sex).toUpper();
    const QString sex = stage.sexDesc.contains(key) ? stage.sexDesc.value(key) : pf().GetDamSex(letter);
    QString comment = stage.importer.ImportTag() + QStringLiteral(" Load ") + sex;
    bool numeric = false;
    const long breed = animal.Breed.trimmed().toLong(&numeric);
    if (stage.mode == kModeJVR && numeric && g().g_blnHUKI && breed >= 60)
        comment = QStringLiteral("HFSBreed=") + animal.Breed;
    return comment;
}

herd::AnimalBatchArray entryRow(LivestockStage &stage, veyanimals::CLivestock &animal, const AnimalIdentity &identity)
{
    herd::AnimalBatchArray row(kEntryElements, 1);
    const auto put = [&](int element, const vb::Variant &value) { row.at(element, 1) = value; };
    put(1, animal.LSIDType.text());
    put(3, animal.EarTag());
    put(4, animal.MgtCode);
    put(5, animal.PedigreeRegistered ? identity[0] : QString());
    put(6, animal.PedigreeRegistered ? identity[2] : QString());
    put(7, animal.EID());
    put(45, animal.EID2());
    put(9, stage.importer.RefDamLSID());
    put(11, stage.importer.RefSireLSID());
    put(12, groupOf(stage, animal));
    put(13, birthDateOf(animal));
    put(14, animal.Sex.text());
    put(15, breedOf(stage, identity[1], true));
    put(16, 1);
    put(17, animal.LSDepRate);
    put(22, (commentOf(stage, animal) + QLatin1Char(' ') + animal.LSComment).trimmed().left(35));
    put(33, animal.Colour.text());
    return row;
}

// The batch routine's call for one entry ("P") or exit ("S") of one animal.
herd::AnimalBatchCall batchCall(std::int32_t customer, std::int32_t stockCustomer, const vb::Date &date, bool entry,
                                bool claim, dao::Recordset &lines, dao::Recordset &payments)
{
    herd::AnimalBatchCall call;
    call.invNAID = customer;
    call.sorDestNAID = customer;
    call.holdingNAID = stockCustomer;
    call.invDate = date;
    call.moveDate = date;
    call.invRef = QString::number(g().g_lngNextACCHash);
    call.vatRate = QStringLiteral("VO");
    call.vatClaim = -2;
    call.invType = entry ? QStringLiteral("R") : QStringLiteral("D");
    call.invoices = &lines;
    call.payments = &payments;
    call.quiet = true;
    call.passport = claim;
    call.profitRec = true;
    call.noRecalc = true;
    call.noRecordingsUpdate = true;
    // An entry is undone by its own savepoint (tryEntry), an exit by the run's one transaction.
    call.undoneWhole = true;
    // The movement walk rebuilds the animal's chain once a stay of hers ends (rebuildChain).
    call.chainLeftToCaller = true;
    return call;
}

struct InvoiceDocument {
    dao::Recordset lines, payments;
};

// One attempt of the batch purchase, in a savepoint of its own: an animal already on file is a
// failed attempt (0), like an answer of 0; every other error leaves the stage.
std::int32_t tryEntry(const herd::AnimalBatchArray &row, const herd::AnimalBatchCall &call)
{
    db().beginTrans();
    try {
        const std::int32_t lsid = herd::RunAnimalBatch(row, 1, QStringLiteral("P"), call);
        db().commitTrans();
        return lsid;
    } catch (const vb::VbError &error) {
        db().rollback();
        if (error.number() == kAlreadyOnFile)
            return 0;
        throw;
    } catch (...) {
        db().rollback();
        throw;
    }
}

// Returns the new LSIDNo, 0 when the entry was given up.
std::int32_t writeEntry(LivestockStage &stage, veyanimals::CLivestock &animal, herd::AnimalBatchArray &row,
                        const veyanimals::CMovement &move, std::int32_t stockCustomer)
{
    const bool birth = move.MoveType == QLatin1String("B");
    const std::int32_t source = move.MoveSorDestNAID > 0 ? move.MoveSorDestNAID
                                : birth                  ? stockCustomer
                                                         : stage.notRecorded;
    InvoiceDocument document;
    accounts::OpenEmptyInvoiceDocument(document.lines, document.payments);
    pf().GetNextACCHash();
    row.at(29, 1) = move.MoveValue;
    row.at(30, 1) = g().g_lngNextACCHash;
    row.at(34, 1) = source;
    row.at(35, 1) = move.MoveDate;
    const bool notified = birth ? animal.PassportApplication : animal.MovementNotification;
    row.at(37, 1) = static_cast<std::int32_t>(notified ? 0 : 8);
    row.at(38, 1) = move.MoveDesc;
    row.at(43, 1) = move.MoveFirstHoldingNAID;
    const herd::AnimalBatchCall call = batchCall(source, stockCustomer, move.MoveDate, true,
                                                 !animal.PassportApplication, document.lines, document.payments);
    std::int32_t lsid = tryEntry(row, call);
    if (lsid == 0) {
        row.at(3, 1) = stage.importer.ImportAnimals()->Animals.GetNextInvalidNumber(false);
        lsid = tryEntry(row, call);
    }
    if (lsid == 0) {
        // A second animal given up under the same tag leaves the first one's details.
        if (!stage.run.dicNotCreated.contains(animal.EarTag()))
            stage.run.dicNotCreated.insert(animal.EarTag(), {animal.Sex, animal.EarTag(), animal.MgtCode,
                                                           animal.PedigreeRegistered ? animal.PedName.text() : QString()});
        return 0;
    }
    stage.importer.LivestockCreatedIDs.insert(lsid, QStringLiteral("ON"));
    stage.importer.Commit().weightsChanged = true;
    animal.LSIDNo = lsid;
    stage.run.dicCreatedTags.insert(animal.EarTag(), lsid);
    recordSire(stage, animal);
    if (stage.mode == kModeEventsCSV && animal.Sex != pf().GetDamSex(family(stage.enterprise)))
        ++stage.importer.Commit().birthCounts[1];
    return lsid;
}

// arrivalKnown: every movement of the animal is one of this walk's.
void writeExit(LivestockStage &stage, const veyanimals::CLivestock &animal, const veyanimals::CMovement &move,
               std::int32_t stockCustomer, bool arrivalKnown)
{
    const std::int32_t destination = move.MoveSorDestNAID > 0 ? move.MoveSorDestNAID : stage.notRecorded;
    InvoiceDocument document;
    accounts::OpenEmptyInvoiceDocument(document.lines, document.payments);
    herd::AnimalBatchArray row(kExitElements, 1);
    const auto put = [&](int element, const vb::Variant &value) { row.at(element, 1) = value; };
    put(1, animal.LSIDNo);
    put(2, move.MoveType);
    put(3, move.MoveLiveWeight);
    put(4, move.MoveDeadWeight);
    put(5, move.MoveValue);
    put(6, move.MoveGrade);
    pf().GetNextACCHash();
    put(9, g().g_lngNextACCHash);
    put(10, 0);
    put(11, animal.EarTag());
    put(12, 1);
    put(22, destination);
    put(23, move.MoveDate);
    put(24, static_cast<std::int32_t>(8));
    put(25, move.MoveDesc);
    herd::AnimalBatchCall call =
        batchCall(destination, stockCustomer, move.MoveDate, false, true, document.lines, document.payments);
    call.arrivalKnown = arrivalKnown;
    herd::RunAnimalBatch(row, 1, QStringLiteral("S"), call);
    stage.importer.Commit().weightsChanged = true;
    if (stage.importer.LivestockCreatedIDs.contains(animal.LSIDNo))
        stage.importer.LivestockCreatedIDs.insert(animal.LSIDNo, QStringLiteral("OFF"));
}

bool isEntry(const QString &type) { return type.size() == 1 && veyanimals::IsEntryType(type.front()); }
bool isExit(const QString &type)
{
    return type == QLatin1String("X") || type == QLatin1String("Y") || type == QLatin1String("Z");
}

// The animal's movement chain, rebuilt once one stay of hers ends (her exit, or her last movement)
// rather than after each of its movements: her entry and exit read none of the chain's columns,
// so the rows come out as a rebuild after each gives them. An entry after an exit (she is bought
// back) finds the earlier stay's chain and group moves closed, as the other writers leave them.
void rebuildChain(std::int32_t lsid) { herd::UpdateMovementsNew(lsid, 0, QString()); }

// The index past the last of keys (in key order) from at that falls on the day of keys[at].
qsizetype endOfDay(const QStringList &keys, qsizetype at, const veyanimals::CMovements &movements)
{
    const auto dayOf = [&](qsizetype i) { return std::floor(movements.Movements.Item(keys.at(i)).MoveDate.serial); };
    const double day = dayOf(at);
    qsizetype end = at + 1;
    while (end < keys.size() && dayOf(end) == day)
        ++end;
    return end;
}

// The animal's new movements day by day in the order MovementDay.h gives (on one day her entries
// before her exits, unless she starts it on the farm and leaves and comes back).
void walkMovements(LivestockStage &stage, veyanimals::CLivestock &animal, herd::AnimalBatchArray &row)
{
    QStringList keys;
    for (const veyanimals::CMovement &move : animal.Movements.Movements)
        if (move.MoveID == 0)
            keys << move.MovementKey();
    if (keys.isEmpty())
        return;
    // By day as a number: as text a day of fewer digits (before 1927) would sort after a later one.
    const auto dayOf = [&](const QString &key) { return std::floor(animal.Movements.Movements.Item(key).MoveDate.serial); };
    std::stable_sort(keys.begin(), keys.end(), [&](const QString &a, const QString &b) {
        return dayOf(a) != dayOf(b) ? dayOf(a) < dayOf(b) : a < b;
    });
    const std::int32_t stockCustomer = isMobileAnimalMode(stage.mode)
                                           ? stage.typeCustomers.value(animal.LSIDType.toUpper())
                                           : stage.stockCustomer;
    const auto typeOf = [&](const QString &key) {
        const QString &type = animal.Movements.Movements.Item(key).MoveType;
        return type.size() == 1 ? type.front() : QChar();
    };
    bool onFarm = false;
    bool written = false; // the animal has a Livestock row of this walk's entry
    // Every movement of the animal is one of this walk's, the first an arrival: false for an
    // animal on file bought back, whose earlier movements her exit's status walk checks.
    std::optional<bool> onlyOurs;
    for (qsizetype at = 0; at < keys.size();) {
        const qsizetype end = endOfDay(keys, at, animal.Movements);
        veyanimals::OrderMovementDay(keys.begin() + at, keys.begin() + end, onFarm, typeOf);
        for (; at < end; ++at) {
            const veyanimals::CMovement &move = animal.Movements.Movements.Item(keys.at(at));
            if (isEntry(move.MoveType) && !onFarm) {
                written = writeEntry(stage, animal, row, move, stockCustomer) > 0;
                if (written && !onlyOurs)
                    onlyOurs = db().scalar(QStringLiteral("SELECT Count(*) FROM Movements WHERE MoveLSID = ?"),
                                           {animal.LSIDNo})
                                   .toLong() == 1;
                onFarm = true;
            } else if (isExit(move.MoveType) && onFarm) {
                // An entry that was given up wrote no animal, so there is nothing to sell.
                if (written) {
                    writeExit(stage, animal, move, stockCustomer, onlyOurs.value_or(false));
                    rebuildChain(animal.LSIDNo);
                }
                onFarm = false;
            }
        }
    }
    if (onFarm && written)
        rebuildChain(animal.LSIDNo);
}

void writeNewAnimal(LivestockStage &stage, veyanimals::CLivestock &animal, const AnimalIdentity &identity)
{
    if (stage.mode == kModeWestfalia && stage.importer.TreatmentsLoad()) {
        const double age = g().g_dtmToday.serial - birthDateOf(animal).serial;
        if (animal.EarTag().trimmed().isEmpty() || vb::Like(animal.EarTag().toUpper(), QStringLiteral("INVALID*")) ||
            age > 30)
            return;
    }
    herd::AnimalBatchArray row = entryRow(stage, animal, identity);
    walkMovements(stage, animal, row);
}

bool takes(const LivestockStage &stage, const veyanimals::CLivestock &animal)
{
    if (animal.LSIDType == stage.enterprise)
        return true;
    return isMobileAnimalMode(stage.mode) && vb::Like(animal.LSIDType, family(stage.enterprise) + QLatin1Char('*'));
}

void commitAnimal(LivestockStage &stage, veyanimals::CLivestock &animal)
{
    if (!takes(stage, animal))
        return;
    // Excluded by the checks (ExcludeUncalvedAnimals and the file-data screening): neither
    // written nor amended.
    if (animal.LSDeleteInd == QLatin1String("X"))
        return;
    if (animal.LSIDNo > 0) {
        if (stage.mode != kModeEventsCSV)
            amendAnimal(stage, animal);
        return;
    }
    if (stage.mode == kModeEventsCSV && animal.LSIDNo != -1)
        return;
    if (isMobileAnimalMode(stage.mode) && animal.LSIDType != stage.nominalType) {
        loadNominal(animal.LSIDType);
        stage.nominalType = animal.LSIDType;
    }
    const AnimalIdentity identity = identityOf(stage, animal);
    if (animal.LSDeleteInd == QLatin1String("R"))
        writeReferenceAnimal(stage, animal, identity);
    else
        writeNewAnimal(stage, animal, identity);
}

} // namespace

bool CreateLivestockRecords(CImportFile &importer, ImportRunData &run)
{
    LivestockStage stage{importer, run};
    stage.enterprise = importer.Enterprise;
    stage.mode = importer.ImportType();
    stage.total = run.lngTotAnimals;
    setUp(stage);
    reportStart(stage);
    std::int32_t count = 0;
    for (veyanimals::CLivestock &animal : importer.ImportAnimals()->Animals) {
        commitAnimal(stage, animal);
        reportStep(stage, ++count);
    }
    stage.eidChecker->CheckEIDRecords();
    return true;
}

} // namespace import
