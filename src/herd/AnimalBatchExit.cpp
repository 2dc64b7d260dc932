// Modes "S" (an exit with its invoice line) and "L" (the loss of an untagged animal).
#include "herd/AnimalBatchSteps.h"
#include "herd/InvoicePosting.h"
#include "herd/ReferenceCodes.h"
#include "herd/RunningFeeds.h"
#include "herd/UsageRecords.h"
#include "vb/Conversions.h"
#include "vb/VbError.h"
#include "veyshared/CustomerFunctions.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramAccess.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

namespace herd::batch {

namespace {

using vey::access::pf;

constexpr const char *kBatchSaleSource = "Animal Batch Sale";

// Without a nominal in the call this falls back on the current one, and currentNominal raises
// error 91 when none is loaded.
QString profitStockType(const AnimalBatchCall &call)
{
    if (!call.nominal.isEmpty())
        return text(pf().GetNominalField(call.nominal, QStringLiteral("NomStkType")));
    return text(currentNominal("NomStkType"));
}

// Each word keeps its trailing space, since individualExit appends "of " and element 11: kind X
// gives "Cull of " and then that text. A kind not listed reads as Exit.
QString exitWord(const QString &kind)
{
    if (kind == QLatin1String("X"))
        return QStringLiteral("Cull ");
    if (kind == QLatin1String("Z"))
        return QStringLiteral("Death ");
    if (kind == QLatin1String("Y"))
        return QStringLiteral("Sale ");
    return QStringLiteral("Exit ");
}

// An exit numbers its elements differently from an entry: net, VAT and invoice id are 5, 10 and 9
// here but 29, 31 and 30 there, and element 1 is the animal's id, not its type.
vey::ValueArray exitLine(const Step &exit, const QString &description, const vb::Variant &quantity)
{
    return invoiceLine(exit.call, {exit.el(9), exit.el(5), exit.el(10), exit.el(1), exit.el(7), quantity, description});
}

void leaveFarm(std::int32_t animal, std::int32_t source, MovementToAdd &move, const AnimalBatchCall &call)
{
    recordMovement(animal, source, move, call, 50555, kBatchSaleSource, "Unable to Create Movement off Farm");
}

// item: the fixed weight item's DSIDNo.
void saleWeight(const Step &exit, std::int32_t animal, std::int32_t item, const QString &subType,
                const vb::Variant &weight, const QString &description, std::int32_t operatorId)
{
    UsageRecordArray usage(UsageElement::UseLSSize);
    usage[UsageElement::UseDSIDType] = QStringLiteral("ZZ");
    usage[UsageElement::UseDSID] = item;
    usage[UsageElement::UseLSIDType] = currentNominal("NomStkType");
    usage[UsageElement::UseLSID] = animal;
    usage[UsageElement::UseType] = QStringLiteral("U");
    usage[UsageElement::UseSubType] = subType;
    usage[UsageElement::UseDate] = exit.call.moveDate;
    usage[UsageElement::UseID] = exit.call.moveDate;
    usage[UsageElement::UseQtyPerDay] = weight;
    usage[UsageElement::UseDesc] = description;
    usage[UsageElement::UseNAID] = operatorId;
    usage[UsageElement::UseBatchNo] = exit.el(6);
    UsageWriteOptions options;
    options.noWeightCalc = exit.call.noRecalc;
    options.undoneWhole = exit.call.undoneWhole;
    std::int32_t newId = 0;
    CreateSimpleUsageRecord(usage, options, newId);
}

// The batch's EID details as the sale completes them (element 27, from 27 elements on).
std::optional<std::vector<vb::Variant>> saleEIDBatch(const Step &exit, std::int32_t animal, const MoveDetails &details)
{
    if (exit.batch.elementBound() <= 26)
        return std::nullopt;
    std::optional<std::vector<vb::Variant>> eid = loadEIDBatch(exit.el(27));
    if (!eid)
        return eid;
    vey::CustomerFunctions &customers = *vey::program().g->C_customerFunctions;
    std::vector<vb::Variant> &items = *eid;
    setItem(items, 5, items.size() >= 4 ? items[3] : vb::Variant());
    setItem(items, 6, exit.call.moveDate);
    setItem(items, 7, QStringLiteral("S"));
    // The parties swap places against an entry: item 8 is the holding left, from element 17, and
    // item 9 the other party.
    setItem(items, 8, customers.NA_GetNAField(vb::CLng(exit.el(17)), QStringLiteral("NABusName")));
    setItem(items, 9, customers.NA_GetNAField(exit.call.sorDestNAID, QStringLiteral("NABusName")));
    setItem(items, 10, details.transporter);
    setItem(items, 11, details.transReg);
    setItem(items, 12, details.transHours);
    // Type and breed come from the animal's record, because element 1 of an exit is its id.
    setItem(items, 14, text(pf().GetLSField(animal, QStringLiteral("LSIDType"))).left(1));
    setItem(items, 16, pf().GetLSField(animal, QStringLiteral("LSBreed")));
    setItem(items, 17, 2);
    return eid;
}

// Takes a head count off a diary type. The line is posted first so that the movement can carry its
// number, and the EID details are completed before the movement takes them. A loss is refused
// before anything is written.
ModeResult diaryExit(const Step &exit, std::int32_t animal, const QString &mode, const MoveDetails &details)
{
    if (mode == QLatin1String("L"))
        throw vb::VbError(324443, QStringLiteral("AAP_Or_S"), QStringLiteral("Can't Lose Diary Types!"));
    ModeResult done;
    done.diary = true;
    const QString kind = text(exit.el(2));
    const QString description = (kind == QLatin1String("Z") ? QStringLiteral("Death of ") : QStringLiteral("Sale of ")) +
                                text(exit.el(4)) + QLatin1Char(' ') + text(exit.el(11));
    vey::ValueArray line = exitLine(exit, description, exit.el(4));
    vey::ValueArray analysis(5);
    // Elements 13 to 16 become analysis values 1 to 4, and element 3 becomes value 5. Anything
    // empty or not a number is sent as 0.
    for (int i = 0; i < 4; ++i)
        analysis[1 + i] = holdsNumber(exit.el(13 + i)) ? exit.el(13 + i) : vb::Variant(0);
    analysis[5] = holdsNumber(exit.el(3)) ? exit.el(3) : vb::Variant(0);
    postLine(line, exit.call, &analysis, 50559, kBatchSaleSource);
    done.eidBatch = saleEIDBatch(exit, animal, details);

    MovementToAdd move = movementOf(details, exit.call);
    move.code = kind;
    move.invoiceId = vb::CLng(line[1]);
    move.desc = text(exit.el(7));
    move.diaryQty = vb::CLng(exit.el(4));
    move.idMark = text(exit.el(6));
    move.eidBatch = done.eidBatch;
    // A diary exit leaves from the holding in element 17, while an individual one leaves from the
    // call's holding.
    leaveFarm(animal, vb::CLng(exit.el(17)), move, exit.call);

    // The invoice type alone decides here; profitRec is asked only for individual animals.
    if (exit.call.invType == QLatin1String("S"))
        invoicePosting("AAPRofitRec")
            .AAPRofitRec(0, line, profitStockType(exit.call), text(exit.el(18)), true, exit.el(20), exit.el(19));
    return done;
}

// Serves both modes: a loss has no invoice line and no profit record, but its movement, any
// weights and the end of its running feeds are handled as for a sale. The details come by value
// because the animal's own texts may replace the call's.
void individualExit(const Step &exit, std::int32_t animal, const QString &mode, MoveDetails details)
{
    const bool sale = mode == QLatin1String("S");
    vey::ValueArray line;
    if (sale) {
        line = exitLine(exit, exitWord(text(exit.el(2))) + QStringLiteral("of ") + text(exit.el(11)), 1);
        postLine(line, exit.call, nullptr, 50559, kBatchSaleSource);
    }
    if (exit.batch.elementBound() > 24 && !text(exit.el(25)).trimmed().isEmpty())
        details.desc = text(exit.el(25));
    if (exit.batch.elementBound() > 25 && !text(exit.el(26)).trimmed().isEmpty())
        details.idMark = text(exit.el(26));
    // In a sale the line is already posted here, so this error counts on the caller's rollback to
    // remove it.
    if (exit.el(24).type() == vb::VarType::Boolean)
        throw vb::VbError(51561, QString::fromLatin1(kBatchSaleSource), QStringLiteral("CPP12 Flag (Element 24) is Type Boolean!"));

    MovementToAdd move = movementOf(details, exit.call);
    move.code = sale ? text(exit.el(2)) : QStringLiteral("L");
    move.invoiceId = sale ? vb::CLng(line[1]) : 0;
    const vb::Variant marker = exit.el(8);
    // True for an Empty element 8 or one that is 0; any other number, or text that is no number,
    // gives false.
    move.qtyTwo = marker.isEmpty() || (holdsNumber(marker) && marker.toDouble() == 0);
    // With no source the status engine adds the movement without walking the animal's rows.
    leaveFarm(animal, exit.call.arrivalKnown ? 0 : exit.call.holdingNAID, move, exit.call);

    if (sale && exit.call.invType == QLatin1String("S") && exit.call.profitRec)
        invoicePosting("AAPRofitRec")
            .AAPRofitRec(0, line, profitStockType(exit.call), text(exit.el(18)), true, exit.el(20), vb::Variant());
    // Either weight may be missing: 640 in element 3 with element 4 empty writes one L row, and
    // with neither there is no lookup.
    const bool liveWeight = holdsNumber(exit.el(3));
    const bool deadWeight = holdsNumber(exit.el(4));
    if (liveWeight || deadWeight) {
        // Both weights of one exit are rows of the one fixed weight item: it is looked up once.
        const std::int32_t item = LookUpDSFixed(QStringLiteral("V"));
        if (liveWeight)
            saleWeight(exit, animal, item, QStringLiteral("L"), exit.el(3), QStringLiteral("Sale LWt"),
                       details.operatorId);
        if (deadWeight)
            saleWeight(exit, animal, item, QStringLiteral("D"), exit.el(4), QStringLiteral("Sale DWt"),
                       details.operatorId);
    }
    EndRunningFeeds(animal, exit.call.moveDate, false);
}

} // namespace

// The animal's stored type decides between a head count and an individual exit. Both leave lsid at
// 0; only the diary path sets the diary flag and may hand back EID details.
ModeResult exitOrLoss(const Step &exit, const QString &mode, MoveDetails details)
{
    const std::int32_t animal = vb::CLng(exit.el(1));
    // The common part already read the other items; the exit takes the operator as it stands.
    const AnimalBatchCall &call = exit.call;
    // When details are given, value 1 is taken even if it is 0; an entry would replace such a 0 by
    // the default operator.
    if (call.moveDetails && call.moveDetails->upperBound() > 0)
        details.operatorId = vb::CLng(call.moveDetails->valueOr(1));
    else
        details.operatorId = defaultOperator();
    if (pf().IsAniTypeDiary(text(pf().GetLSField(animal, QStringLiteral("LSIDType")))))
        return diaryExit(exit, animal, mode, details);
    individualExit(exit, animal, mode, details);
    return {};
}

} // namespace herd::batch
