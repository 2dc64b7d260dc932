// Mode "P": an animal bought or born comes into the herd, with its missing parents, its invoice
// line, first group move, movement, passport entry and claim; a diary type as a head count.
#include "accounts/InvoiceLines.h"
#include "appcore/DLLFunctions.h"
#include "dao/Recordset.h"
#include "herd/AnimalBatchSteps.h"
#include "herd/AnimalLookup.h"
#include "herd/ClaimAndFosterRecords.h"
#include "herd/LivestockRecords.h"
#include "herd/RunningFeeds.h"
#include "herd/UsageRecords.h"
#include "vb/Conversions.h"
#include "vb/Like.h"
#include "vb/VbError.h"
#include "veyanimals/HerdHelpers.h"
#include "veyshared/CustomerFunctions.h"
#include "veyshared/DAO_ADO_Functions.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramAccess.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

namespace herd::batch {

namespace {

using vey::access::g;
using vey::access::pf;

constexpr const char *kBatchLoadSource = "Animal Batch Load";

QString businessName(std::int32_t naid)
{
    return text(g().C_customerFunctions->NA_GetNAField(naid, QStringLiteral("NABusName")));
}

// The other party's record type marks the home farm ("^") or a holding of its own ("@").
bool fromOwnHolding(std::int32_t naid)
{
    const QString recType = text(g().C_customerFunctions->NA_GetNAField(naid, QStringLiteral("NARecType")));
    // The pattern finds either mark anywhere in the record type, so a type of several characters
    // counts as soon as one of them is "^" or "@".
    return vb::Like(recType, QStringLiteral("*[@^]*"));
}

// Everything the steps of one entry share. It refers to the step, so it must not outlive the
// caller's batch and call, while its batch is a copy that resolveParents may write to.
struct Entry {
    const Step &step;
    AnimalBatchArray batch;       // the call's own copy: the parents' ids are written into it
    std::int32_t holding = 0;     // the farm holding, element 43 when it names one
    MoveDetails details;
    std::optional<std::vector<vb::Variant>> eidBatch;
    // Reads the copy, not step.batch, so parent ids stored by resolveParents are seen by
    // animalRow. An element past the bound reads as Empty, which lets a short batch through where
    // at() would raise error 9.
    vb::Variant el(int element) const { return batch.reaches(element) ? batch.at(element, step.index) : vb::Variant(); }
    QString family() const { return text(el(1)).left(1); }
};

// Completes the stored EID details with this entry's own facts. It must run before the entry
// itself, because diaryEntry passes the result on to its movement. A batch shorter than 44
// elements, or an id that loads nothing, leaves eidBatch unset.
void loadEntryEIDBatch(Entry &entry)
{
    if (!entry.batch.reaches(44))
        return;
    entry.eidBatch = loadEIDBatch(entry.el(44));
    if (!entry.eidBatch)
        return;
    std::vector<vb::Variant> &items = *entry.eidBatch;
    setItem(items, 5, items.size() >= 4 ? items[3] : vb::Variant());
    setItem(items, 6, entry.step.call.invDate);
    setItem(items, 7, QStringLiteral("P"));
    setItem(items, 8, businessName(entry.step.call.sorDestNAID));
    setItem(items, 9, businessName(entry.holding));
    setItem(items, 10, entry.details.transporter);
    setItem(items, 11, entry.details.transReg);
    setItem(items, 12, static_cast<double>(entry.details.transHours));
    setItem(items, 14, entry.family());
    setItem(items, 16, entry.el(15));
    setItem(items, 17, 2);
}

// The document's open lines and payments: the caller's when both are open, else opened afresh
// (into the caller's recordsets when it handed any in).
struct Document {
    dao::Recordset ownLines, ownPayments;
    AnimalBatchCall posting;
};

void openDocument(Document &doc, const AnimalBatchCall &call)
{
    doc.posting = call;
    vey::DAO_ADO_Functions &daoFuncs = *vey::program().DAOFuncs;
    // One open recordset is not enough: unless both are open, both are loaded again, so lines and
    // payments come from the same document.
    const bool open = call.invoices && call.payments && daoFuncs.RSExistsNew(*call.invoices) &&
                      daoFuncs.RSExistsNew(*call.payments);
    if (open)
        return;
    dao::Recordset &lines = call.invoices ? *call.invoices : doc.ownLines;
    dao::Recordset &payments = call.payments ? *call.payments : doc.ownPayments;
    dao::Recordset display;
    accounts::GetInvoiceLines(display, lines, payments, call.invNAID, vb::Variant(call.invDate).toString(), call.invRef,
                              call.invType);
    // These may point at ownLines and ownPayments inside doc, so doc must stay in place, uncopied,
    // until the line is posted.
    doc.posting.invoices = &lines;
    doc.posting.payments = &payments;
}

// Posts the entry's line; returns the number it was given.
std::int32_t postEntryLine(const Entry &entry, std::int32_t lsid, const QString &description, const vb::Variant &quantity)
{
    const AnimalBatchCall &call = entry.step.call;
    vey::ValueArray line =
        invoiceLine(call, {entry.el(30), entry.el(29), entry.el(31), lsid, vb::Variant(), quantity, description});
    line[26] = call.sorDestNAID;
    Document doc;
    openDocument(doc, call);
    postLine(line, doc.posting, nullptr, 51559, kBatchLoadSource);
    return vb::CLng(line[1]);
}

std::int32_t entryOperator(const MoveDetails &details)
{
    return details.operatorId > 0 ? details.operatorId : defaultOperator();
}

void arrive(const Entry &entry, std::int32_t lsid, MovementToAdd &move)
{
    move.operatorId = entryOperator(entry.details);
    arriveOnFarm(lsid, entry.holding, move, entry.step.call);
}

// A diary type is a head count, not single animals: one line with the head as quantity and one
// movement with it as diaryQty cover them all. Parents, group move and claims are left out. The
// line is posted first because the movement carries its number.
std::int32_t diaryEntry(const Entry &entry)
{
    std::int32_t lsid = 0;
    CheckDiaryAniExists(entry.batch, entry.step.index, lsid, true);
    const vb::Variant head = entry.el(16);
    const QString sexDesc = pf().GetSex(text(entry.el(1)), text(entry.el(14)), QStringLiteral("SexDesc"));
    // With 12 head of breed LIM from another farm the text starts "Purch of 12 LIM "; from an own
    // holding it starts "Birth of 12 LIM ". The sex word from DoPlural follows.
    const QString description =
        (fromOwnHolding(entry.step.call.sorDestNAID) ? QStringLiteral("Birth of ") : QStringLiteral("Purch of ")) +
        text(head) + QLatin1Char(' ') + text(entry.el(15)) + QLatin1Char(' ') +
        pf().DoPlural(head.isEmpty() ? 0.0 : vb::CDbl(head), sexDesc, true);
    const std::int32_t invoiceId = postEntryLine(entry, lsid, description, head);

    MovementToAdd move = movementOf(entry.details, entry.step.call);
    move.invoiceId = invoiceId;
    move.desc = text(entry.el(22));
    move.diaryQty = vb::CLng(head);
    move.idMark = text(entry.el(33));
    move.eidBatch = entry.eidBatch;
    arrive(entry, lsid, move);
    return lsid;
}

struct ParentSource {
    int tagElement, idElement;
    QString breed, pedNo, sex;
    bool sire;
};

// Finds the parent by its tag or makes it a reference animal of the animal's own stock type.
void resolveParent(Entry &entry, const ParentSource &parent)
{
    const QString tag = text(entry.el(parent.tagElement));
    // An id already in the batch wins over the tag, and without a tag there is nothing to look up,
    // so the id element stays as it came.
    if (tag.trimmed().isEmpty() || vb::CLng(entry.el(parent.idElement)) > 0)
        return;
    std::int32_t found = 0;
    QString status, realSex, stockType;
    if (GetLSIDNoDetail(tag, found, status, realSex, stockType)) {
        entry.batch.at(parent.idElement, entry.step.index) = found;
        return;
    }
    QString breed = parent.breed;
    // A breed named in the call is used as it stands. Otherwise an animal of breed LIMX gives its
    // sire LIM, while a dam made here gets LIMX unchanged.
    if (breed.isEmpty()) {
        breed = text(entry.el(15));
        // A cross of the breed stands for the breed itself, "DEX" being a breed of its own.
        if (parent.sire && breed.endsWith(QLatin1Char('X')) && breed != QLatin1String("DEX"))
            breed.chop(1);
    }
    LSIDArray row(25);
    row[1] = entry.el(1);
    row[3] = tag;
    if (!parent.pedNo.isEmpty())
        row[6] = parent.pedNo;
    // writeAnimal knows a reference animal by this R and makes it live if it is later bought in
    // under the same tag.
    row[8] = QStringLiteral("R");
    // The new parent gets no parents of its own (9 to 11) and no group (12).
    for (int element = 9; element <= 12; ++element)
        row[element] = 0;
    row[14] = parent.sex;
    row[15] = breed;
    entry.batch.at(parent.idElement, entry.step.index) =
        CreateLSRecord(row, false, nullptr, nullptr, entry.step.call.undoneWhole);
}

void resolveParents(Entry &entry)
{
    const AnimalBatchCall &call = entry.step.call;
    const QString damSex = pf().GetDamSex(entry.family());
    resolveParent(entry, {23, 9, call.damBreed, call.damPedNo, damSex, false});
    resolveParent(entry, {24, 10, call.genDamBreed, call.genDamPedNo, damSex, false});
    // An element 10 still at 0 takes the dam's id: with 57 in element 9 it becomes 57. This comes
    // after both lookups, since either id may just have been filled from a tag.
    if (vb::CLng(entry.el(10)) == 0 && vb::CLng(entry.el(9)) > 0)
        entry.batch.at(10, entry.step.index) = entry.el(9);
    resolveParent(entry, {25, 11, call.sireBreed, call.sirePedNo, pf().GetSireSex(entry.family()), true});
}

// Elements 1 to 22 keep their places, but 23 to 25 of the batch are the parents' tags, so the row
// takes its own 23 to 25 from elements 32, 33 and 36. It must run after resolveParents, or
// elements 9 to 11 would lack the ids found there.
LSIDArray animalRow(const Entry &entry)
{
    LSIDArray row(entry.batch.reaches(45) ? 38 : 25);
    for (int element = 1; element <= 22; ++element)
        row[element] = entry.el(element);
    row[23] = entry.el(32);
    row[24] = entry.el(33);
    row[25] = entry.el(36);
    if (row.reaches(38))
        row[38] = entry.el(45);
    return row;
}

std::shared_ptr<veyanimals::CAniPurchase> purchaseObject(const Entry &entry)
{
    const auto *prepared = entry.step.call.aniPurchases;
    // The prepared map is keyed by upper-cased tag, so the tag must be upper-cased here too, or a
    // prepared object would be missed and another one loaded.
    const QString key = text(entry.el(3)).toUpper();
    if (prepared && prepared->contains(key))
        return prepared->value(key);
    return app::LoadDLLClassAs<veyanimals::CAniPurchase>(QStringLiteral("VeyAnimals.dll"), QStringLiteral("CAniPurchase"));
}

// The animal's row: new, a reference animal made live, or an animal bought back. True for a buy-back.
bool writeAnimal(const Entry &entry, LSIDArray &row, std::int32_t &lsid)
{
    const std::shared_ptr<veyanimals::CAniPurchase> purchase = purchaseObject(entry);
    veyanimals::CEIDHandling *eidChecker = entry.step.call.eidChecker;
    QString status, realSex, stockType;
    if (!GetLSIDNoDetail(text(entry.el(3)), lsid, status, realSex, stockType)) {
        lsid = CreateLSRecord(row, false, purchase.get(), eidChecker, entry.step.call.undoneWhole);
        return false;
    }
    // Going live blanks element 8, whatever the batch held there, and does not use the purchase
    // object. It is no buy-back, so a passport claim can still follow.
    if (status == QLatin1String("R")) {
        row[8] = QString();
        AmendLSRecord(row, lsid, nullptr, eidChecker);
        return false;
    }
    // An animal with either status comes back under its old id. Any other status, a blank one
    // included, ends in error 50560.
    if (status == QLatin1String("Y") || status == QLatin1String("X")) {
        AmendLSRecord(row, lsid, purchase.get(), eidChecker);
        return true;
    }
    throw vb::VbError(50560, QStringLiteral("Animal Batch Purchase"),
                      QStringLiteral("Unable to Create Animal Record - Already on File"));
}

bool sameDay(const vb::Variant &value, const vb::Date &date) { return vb::IsDate(value) && vb::CDate(value).serial == date.serial; }

QString entryDescription(const Entry &entry)
{
    const AnimalBatchCall &call = entry.step.call;
    const bool bornOnMoveDate = sameDay(entry.el(13), call.moveDate);
    // For family B, any own holding as the other party makes it a birth; other families need the
    // very holding the animal enters. In both cases element 13 must match the move date.
    const bool birth = entry.family() == QLatin1String("B") ? bornOnMoveDate && fromOwnHolding(call.sorDestNAID)
                                                            : bornOnMoveDate && call.sorDestNAID == entry.holding;
    // A 20-character tag with Purchase would make 32 characters; cut to Purch it makes 29. Up to
    // 18 characters the full word stays, giving 30 at most.
    QString word = birth ? QStringLiteral("Birth") : QStringLiteral("Purchase");
    const QString tag = text(entry.el(3));
    // The description must fit the line beside a long tag.
    if (word.size() > 5 && tag.size() > 18)
        word = word.left(5);
    return word + QStringLiteral(" of ") + tag;
}

void lastCalving(const Entry &entry, std::int32_t lsid, bool sheep)
{
    UsageRecordArray usage(UsageElement::UseLSSize);
    usage[UsageElement::UseDSIDType] = QStringLiteral("ZZ");
    usage[UsageElement::UseDSID] = pf().GetDSFixedNo(QStringLiteral("B"), entry.family());
    usage[UsageElement::UseLSIDType] = entry.el(1);
    usage[UsageElement::UseLSID] = lsid;
    usage[UsageElement::UseType] = QStringLiteral("U");
    usage[UsageElement::UseDate] = entry.el(27);
    usage[UsageElement::UseID] = entry.el(27);
    usage[UsageElement::UseDesc] = sheep ? QStringLiteral("Last Lambed") : QStringLiteral("Last Calved");
    std::int32_t newId = 0;
    CreateSimpleUsageRecord(usage, UsageWriteOptions{}, newId);
}

void claim(std::int32_t lsid, const QString &subType, const vb::Variant &date, std::int32_t number, const char *description)
{
    if (!CreateBSPSClaim(lsid, subType, vb::CDate(date), 0))
        throw vb::VbError(number, QString::fromLatin1(kBatchLoadSource), QString::fromLatin1(description));
}

// Each step needs what an earlier one produced: parents' ids go into the row, the row gives the
// lsid, the lsid goes on the invoice line and the line's number goes on the movement. An error
// midway leaves the rows already written to the caller's rollback.
std::int32_t individualEntry(Entry &entry)
{
    const AnimalBatchCall &call = entry.step.call;
    const bool sheep = pf().IsAniTypeSheep(text(entry.el(1)));
    resolveParents(entry);
    LSIDArray row = animalRow(entry);
    std::int32_t lsid = 0;
    const bool buyBack = writeAnimal(entry, row, lsid);
    const std::int32_t invoiceId = postEntryLine(entry, lsid, entryDescription(entry), 1);

    MoveDetails details = entry.details;
    if (entry.batch.reaches(38) && !text(entry.el(38)).trimmed().isEmpty())
        details.desc = text(entry.el(38)).trimmed();
    if (entry.batch.reaches(39) && !text(entry.el(39)).trimmed().isEmpty())
        details.idMark = text(entry.el(39)).trimmed();
    if (entry.el(37).type() == vb::VarType::Boolean)
        throw vb::VbError(51561, QString::fromLatin1(kBatchLoadSource), QStringLiteral("CPP12 Flag (Element 37) is Type Boolean!"));
    // Element 12 may hold a list: "4,7" gives group 4.
    addFirstGroupMove(lsid, entry.el(35), firstGroup(entry.el(12)), call.moveDate);

    MovementToAdd move = movementOf(details, call);
    move.invoiceId = invoiceId;
    arrive(entry, lsid, move);

    if (!buyBack && !sheep && call.passport)
        claim(lsid, QStringLiteral("P"), row[13], 51556, "Unable to Create Passport Entry");
    // Nothing here runs unless element 28 is Y. Codes C and L write a usage row, for sheep too;
    // another code becomes the claim's subtype, and for sheep is passed over.
    if (text(entry.el(28)) == QLatin1String("Y")) {
        const QString code = text(entry.el(26));
        if (code == QLatin1String("C") || code == QLatin1String("L"))
            lastCalving(entry, lsid, sheep);
        else if (!sheep)
            claim(lsid, code, entry.el(27), 51557, "Unable to Create Required BSPS Entry");
    }
    return lsid;
}

} // namespace

ModeResult purchaseOrBirth(const Step &step, const MoveDetails &details)
{
    Entry entry{step, step.batch, step.call.holdingNAID, details, std::nullopt};
    // The holding is settled first because loadEntryEIDBatch writes its name into the EID details.
    if (entry.batch.reaches(43))
        entry.holding = holdingOf(entry.el(43), entry.holding);
    loadEntryEIDBatch(entry);
    ModeResult done;
    done.eidBatch = entry.eidBatch;
    done.diary = pf().IsAniTypeDiary(text(entry.el(1)));
    done.lsid = done.diary ? diaryEntry(entry) : individualEntry(entry);
    writeAddedAnimalUsages(step, done.lsid);
    return done;
}

} // namespace herd::batch
