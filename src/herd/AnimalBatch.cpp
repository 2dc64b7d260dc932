/*
 * Adds one animal of a batch to the herd's records as a purchase or birth, an exit or loss, or an
 * appearance. AddAniPurchOrSale unpacks the movement details, binds batch, animal and call into a
 * Step, and passes both to the function for the mode, whose result gives the animal's id and
 * decides which refresh flags are raised on g. The helpers in batch turn loosely typed arrays into
 * checked values, build and post invoice lines, and record movements, groups and usages. A refused
 * invoice line or movement is thrown as a VbError, so the flags are set only when the mode's
 * function returns.
 */
#include "herd/AnimalBatch.h"

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "dao/RowReader.h"
#include "herd/AnimalBatchSteps.h"
#include "herd/ClaimAndFosterRecords.h"
#include "herd/HerdNeighbours.h"
#include "herd/InvoicePosting.h"
#include "herd/UsageRecords.h"
#include "vb/BlankValues.h"
#include "vb/Conversions.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramAccess.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

namespace herd {

// Both numbers count from 1 and are checked separately, because an element past the end would
// otherwise land in the next animal's values.
std::size_t AnimalBatchArray::index(int element, int animal) const
{
    if (element < 1 || element > m_elements || animal < 1 || animal > m_animals)
        vb::raiseStandard(vb::err::SubscriptRange);
    // Values lie animal by animal: with 50 elements each, element 3 of animal 2 is at (2 - 1) * 50
    // + 2 = 52.
    return static_cast<std::size_t>((animal - 1) * m_elements + (element - 1));
}

namespace batch {

namespace {
using vey::access::g;
using vey::access::pf;
} // namespace

QString text(const vb::Variant &value) { return vb::blank::text(value); }

// Empty and null are ruled out first, since VB's IsNumeric accepts Empty and a blank must not
// count as zero.
bool holdsNumber(const vb::Variant &value) { return !value.isEmpty() && !value.isNull() && vb::IsNumeric(value); }

// Missing details, or an array with upper bound 0, give a MoveDetails with its defaults; a shorter
// array fills only the fields it reaches. Elements 4 to 6 are not read.
MoveDetails unpackDetails(const std::optional<vey::ValueArray> &details)
{
    MoveDetails out;
    if (!details || details->upperBound() == 0)
        return out;
    const vey::ValueArray &d = *details;
    // A negative operator number becomes 0; a blank or a text leaves the default.
    if (holdsNumber(d.valueOr(1)))
        out.operatorId = std::max(vb::CLng(d[1]), 0);
    out.transporter = text(d.valueOr(2));
    out.docNo = text(d.valueOr(3));
    // Each later element is read only when the upper bound reaches it, so an array that ends at 8
    // gives desc and idMark but no transReg, transHours or dummy.
    if (d.upperBound() > 6)
        out.desc = text(d[7]);
    if (d.upperBound() > 7)
        out.idMark = text(d[8]);
    if (d.upperBound() > 8)
        out.transReg = text(d[9]);
    if (d.upperBound() > 9 && holdsNumber(d[10]))
        out.transHours = vb::CSng(d[10]);
    if (d.upperBound() > 10 && holdsNumber(d[11]))
        out.dummy = d[11].toBool();
    return out;
}

// The effective user is the operator unless none is set or it is the home holding itself; then the
// first operator by business name is taken, or 0 when there is none.
std::int32_t defaultOperator()
{
    if (g().g_lngEffectiveUserNAID > 0 && g().g_lngEffectiveUserNAID != g().g_lngHomeNAID)
        return g().g_lngEffectiveUserNAID;
    // The first of the operators pf.LoadCustomers lists, read alone: asked for every animal. (No
    // LIMIT: the engine sorts a limited query through a table of its own, which costs more here.)
    dao::RowReader first(*g().DBDll, QStringLiteral("SELECT NAID FROM Customers WHERE instr(NARecType, 'O') > 0 "
                                                    "ORDER BY NABusName, NAID"));
    return first.next() ? vb::CLng(first.value(0)) : 0;
}

vb::Variant currentNominal(const char *column)
{
    const auto &nominal = g().g_rsCurrentNominal;
    // Checked before any column is read, as the recordset may be absent or closed; the error names
    // AddAniPurchOrSale as its source whichever helper asked.
    if (!nominal || !nominal->isOpen())
        throw vb::VbError(vb::err::ObjectNotSet, QStringLiteral("AddAniPurchOrSale"),
                          QStringLiteral("No current nominal account is loaded"));
    return nominal->value(QString::fromLatin1(column));
}

// A nominal given with the call wins, and then no current nominal need be loaded. Otherwise type
// and number are joined: "P" and "40" give "P40".
QString lineNominal(const AnimalBatchCall &call)
{
    if (!call.nominal.isEmpty())
        return call.nominal;
    return text(currentNominal("NomType")) + text(currentNominal("NomNo"));
}

// The positions are a fixed layout that AddNewInvoiceLine receives, so a value moved here changes
// its meaning there. Elements 6, 13, 15 and 16 are left as the array was made.
vey::ValueArray invoiceLine(const AnimalBatchCall &call, const LineValues &values)
{
    vey::ValueArray line(26);
    line[1] = values.invId;
    line[2] = call.invNAID;
    line[3] = call.invDate;
    line[4] = call.invRef;
    line[5] = lineNominal(call);
    line[7] = call.invType;
    line[8] = values.description;
    line[9] = values.net;
    line[10] = values.vat;
    line[11] = call.vatRate;
    line[12] = values.stockId;
    line[14] = values.batchNo;
    line[17] = call.vatClaim;
    line[18] = values.quantity;
    // A zero serial means no due date, so the element stays unset instead of holding a zero date.
    if (call.dueDate.serial != 0)
        line[19] = call.dueDate;
    // Payment items 1 to 6 go to elements 20 to 25, directly after the due date in 19; valueOr
    // covers a payment array with fewer items.
    if (call.payment && call.payment->upperBound() > 0)
        for (int item = 1; item <= 6; ++item)
            line[19 + item] = call.payment->valueOr(item);
    return line;
}

// A refusal becomes an error with the number and source the caller chose, so the failing step can
// be told apart.
void postLine(vey::ValueArray &line, const AnimalBatchCall &call, const vey::ValueArray *analysis,
              std::int32_t refusedNumber, const char *refusedSource)
{
    std::int32_t newNumber = 0;
    if (!invoicePosting("AddNewInvoiceLine")
             .AddNewInvoiceLine(line, call.invoices, call.payments, call.quiet, newNumber, analysis, QString(), false,
                                QString(), call.undoneWhole))
        throw vb::VbError(refusedNumber, QString::fromLatin1(refusedSource),
                          QStringLiteral("Unable to create Invoice Line"));
}

MovementToAdd movementOf(const MoveDetails &details, const AnimalBatchCall &call)
{
    MovementToAdd move;
    move.destination = call.sorDestNAID;
    move.desc = details.desc;
    move.docNo = details.docNo;
    move.operatorId = details.operatorId;
    move.idMark = details.idMark;
    move.trans = details.transporter;
    move.time = call.moveTime;
    move.transReg = details.transReg;
    move.transHours = details.transHours;
    move.dummy = details.dummy;
    return move;
}

// Writes the call's three flags into the caller's move before the update, so a move built by
// movementOf is complete only once it has passed through here. A failure throws the caller's own
// number, source and text.
void recordMovement(std::int32_t animal, std::int32_t source, MovementToAdd &move, const AnimalBatchCall &call,
                    std::int32_t failNumber, const char *failSource, const char *failDescription)
{
    move.skipRecordings = call.noRecordingsUpdate;
    move.undoneWhole = call.undoneWhole;
    move.chainLeftToCaller = call.chainLeftToCaller;
    if (!IndividualAnimalStatusUpdate(animal, call.moveDate, source, move, call.noRecalc))
        throw vb::VbError(failNumber, QString::fromLatin1(failSource), QString::fromLatin1(failDescription));
}

// A blank, a text or zero in the element falls back to the holding given; only another number
// replaces it.
std::int32_t holdingOf(const vb::Variant &element43, std::int32_t holding)
{
    return holdsNumber(element43) && vb::CDbl(element43) != 0 ? vb::CLng(element43) : holding;
}

// A list such as "12,15" gives 12. A single value goes through CLng, which in VB raises an error
// for text that is no number, where Val would give 0.
std::int32_t firstGroup(const vb::Variant &group)
{
    const QString groups = text(group);
    if (groups.contains(QLatin1Char(',')))
        return static_cast<std::int32_t>(vb::Val(groups.section(QLatin1Char(','), 0, 0)));
    return vb::CLng(group);
}

void addFirstGroupMove(std::int32_t lsid, const vb::Variant &start, const vb::Variant &group, const vb::Date &moveDate)
{
    GroupMoveArray move(8);
    move[1] = lsid;
    // A start that is no date falls back to the date of the movement.
    move[2] = vb::IsDate(start) ? vb::Variant(vb::CDate(start)) : vb::Variant(moveDate);
    move[3] = vb::DateSerial(1961, 1, 1);
    move[4] = false;
    move[5] = false;
    move[6] = group;
    move[7] = g().g_lngHomeNAID;
    move[8] = QString();
    QString message;
    groupMoves("AddGroupMove").AddGroupMove(move, nullptr, false, message);
}

// Source 0 is passed and the destination is overwritten with the holding, so the caller's move
// keeps that destination afterwards.
void arriveOnFarm(std::int32_t lsid, std::int32_t holding, MovementToAdd &move, const AnimalBatchCall &call)
{
    move.destination = holding;
    recordMovement(lsid, 0, move, call, 51555, "Animal Batch Load", "Unable to Create Movement on Farm");
}

// A batch number that is blank and a batch without rows both give nullopt, so a result that holds
// a value has at least one row.
std::optional<std::vector<vb::Variant>> loadEIDBatch(const vb::Variant &batchId)
{
    if (!holdsNumber(batchId))
        return std::nullopt;
    std::vector<vb::Variant> details;
    pf().LoadEIDBatchDetailToArray(batchId, details);
    if (details.empty())
        return std::nullopt;
    return details;
}

// Items count from 1, so item must be at least 1. The list grows to reach it: setting item 5 in a
// list of 3 makes it 5 long, with item 4 empty.
void setItem(std::vector<vb::Variant> &details, int item, const vb::Variant &value)
{
    if (details.size() < static_cast<std::size_t>(item))
        details.resize(static_cast<std::size_t>(item));
    details[static_cast<std::size_t>(item - 1)] = value;
}

void writeAddedAnimalUsages(const Step &step, std::int32_t lsid)
{
    const auto &perAnimal = step.call.usages;
    // The usages are listed per animal in batch order, counted from 1 by step.index; an animal
    // beyond the end of the list has none.
    if (step.index < 1 || static_cast<std::size_t>(step.index) > perAnimal.size())
        return;
    for (const std::optional<vey::ValueArray> &prepared : perAnimal[static_cast<std::size_t>(step.index - 1)]) {
        if (!prepared)
            continue;
        // Worked on as a copy, because the animal's id is known only now and the prepared usage in
        // the call must stay as it was.
        UsageRecordArray usage = *prepared;
        usage[UsageElement::UseLSID] = lsid;
        // DSFixed picks the path: "F" goes to the foster writer alone, "C" changes the animal's
        // sex and then stores the usage as well, and other values only store it.
        const QString fixed = text(pf().GetDSField(vb::CLng(usage[UsageElement::UseDSID]), QStringLiteral("DSFixed")));
        if (fixed == QLatin1String("F")) {
            // The foster writer stores the usage itself.
            usage[UsageElement::UseDSLoc] = 0;
            bool unused = false;
            AddFosterRecord(usage, text(step.el(1)), unused);
            continue;
        }
        if (fixed == QLatin1String("C"))
            g().DBDll->execute(QStringLiteral("UPDATE Livestock SET LSSex = 'S' WHERE LSIDNo = ?"), {lsid});
        std::int32_t newId = 0;
        CreateSimpleUsageRecord(usage, UsageWriteOptions{}, newId);
    }
}

} // namespace batch

std::int32_t AddAniPurchOrSale(const AnimalBatchArray &batch, std::int32_t animal, const QString &mode,
                               const AnimalBatchCall &call)
{
    const batch::MoveDetails details = batch::unpackDetails(call.moveDetails);
    const batch::Step step{batch, animal, call};
    batch::ModeResult done;
    // "S" and "L" share one function, which is given the mode to tell them apart. An unknown mode
    // throws before anything has been written.
    if (mode == QLatin1String("P"))
        done = batch::purchaseOrBirth(step, details);
    else if (mode == QLatin1String("S") || mode == QLatin1String("L"))
        done = batch::exitOrLoss(step, mode, details);
    else if (mode == QLatin1String("A"))
        done = batch::appearance(step, details);
    else
        throw vb::VbError(33421, QStringLiteral("AddAniPurchOrSale"), QStringLiteral("Unknown Mode"));

    vey::Declarations &g = *vey::program().g;
    if (done.eidBatch && !done.eidBatch->empty())
        g.g_blnSchUp = true;
    g.g_blnStatsUp = true;
    // The size is tested before at(2), so a shorter parameter list leaves the flag alone. A diary
    // entry reported by the mode's function also keeps this test from raising it.
    if (!done.diary && g.g_vntScheduleParams.size() >= 3 && g.g_vntScheduleParams.at(2))
        g.g_blnSchUp = true;
    return done.lsid;
}

} // namespace herd
