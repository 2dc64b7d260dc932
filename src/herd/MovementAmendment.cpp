/*
 * Changes the date of an animal's birth movement by deleting the movement and creating it again
 * from values saved beforehand. The same transaction redates the invoice, the primary group move,
 * the dam's calving record and the weighing of the old day, so a failure undoes them together. The
 * usage rows are found by animal, day and item letter and rewritten through one shared amend call.
 * Loading a movement, alone or with its neighbour, is a separate step for the caller, who hands
 * the open recordset in.
 */
#include "herd/MovementAmendment.h"

#include "appcore/DLLFunctions.h"
#include "appcore/Messages.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "dao/Transaction.h"
#include "herd/AnimalStatus.h"
#include "herd/HerdNeighbours.h"
#include "herd/UsageChanges.h"
#include "herd/UsageValues.h"
#include "vb/Format.h"
#include "vb/VbError.h"
#include "veyanimals/CAniHandling.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramAccess.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

namespace herd {

namespace {

constexpr long kNotFound = 21100;
constexpr long kNoPrimaryMove = 50661;
constexpr long kNotRecreated = 50662;
// Marks a registration status as "leave as stored". A separate value is needed because 0 is a
// status that can be set.
constexpr std::int32_t kKeepStatus = -10;

using vey::access::db;
using vey::access::pf;

QString keptText(const QString &given, const vb::Variant &stored)
{
    // A text that is empty or only spaces keeps the stored one, so a stored text cannot be cleared
    // this way. The given text is trimmed, while the stored one is not trimmed here.
    const QString trimmed = given.trimmed();
    return trimmed.isEmpty() ? TextOf(stored) : trimmed;
}

// The values the movement is created again with, settled before it is deleted.
MovementToAdd carriedValues(const dao::Recordset &movement, const MovementAmendment &o)
{
    MovementToAdd move;
    // Here 0 means "not given" and keeps the stored destination.
    move.destination = o.destination != 0 ? o.destination : WholeOf(movement.value(QStringLiteral("MoveDestination")));
    // Comes from the stored movement and not from the options, so the new movement stays tied to
    // the same invoice that is being redated.
    move.invoiceId = WholeOf(movement.value(QStringLiteral("MoveInvID")));
    move.trans = keptText(o.transfer, movement.value(QStringLiteral("MoveTrans")));
    move.docNo = keptText(o.docNo, movement.value(QStringLiteral("MoveDocNo")));
    move.desc = keptText(o.desc, movement.value(QStringLiteral("MoveDesc")));
    move.regStatus = o.regStatus != kKeepStatus ? o.regStatus : WholeOf(movement.value(QStringLiteral("MoveRegStatus")));
    move.regStatus2 =
        o.regStatus2 != kKeepStatus ? o.regStatus2 : WholeOf(movement.value(QStringLiteral("MoveRegStatus2")));
    // On a reset the row and the ID are simply not copied, and the new movement starts with the
    // defaults of MovementToAdd. The two registrations are reset independently of each other.
    if (!o.resetRegistration) {
        move.regRow = WholeOf(movement.value(QStringLiteral("MoveRegRow")));
        move.regTID = TextOf(movement.value(QStringLiteral("MoveRegTID")));
    }
    if (!o.resetRegistration2) {
        move.regRow2 = WholeOf(movement.value(QStringLiteral("MoveRegRow2")));
        move.regTID2 = TextOf(movement.value(QStringLiteral("moveregtid2")));
    }
    move.twoRegistrations = o.twoRegistrations;
    move.transReg = o.transReg;
    move.transHours = o.transHours;
    move.dummy = o.dummy;
    move.linkRun = o.linkRun;
    move.linkRun2 = o.linkRun2;
    return move;
}

// The animal's primary group move with the new date in place of its own.
std::int32_t primaryGroupMove(std::int32_t animal, const vb::Date &newDate, GroupMoveArray &move)
{
    // Only reads: the changed values go back in the array and the row's key as the result, and
    // AmendGroupMove does the writing later.
    dao::Recordset primary = db().openRecordset(
        QStringLiteral("SELECT * FROM GroupMove WHERE GPMLSID = ? AND GPMPrimary <> 0"), dao::RecordsetType::Snapshot,
        {animal});
    if (primary.eof())
        throw vb::VbError(kNoPrimaryMove, QStringLiteral("Group Move"),
                          QStringLiteral("Unable to Locate Group Move Primary Record"));
    // The values go by position, so the order matters. The second place takes the new date; the
    // remaining ones are copied from the row.
    move = GroupMoveArray{primary.value(QStringLiteral("GPMLSID")), newDate,
                          primary.value(QStringLiteral("GPMLDate")), primary.value(QStringLiteral("GPMPrimary")),
                          primary.value(QStringLiteral("GPMSysDel")), primary.value(QStringLiteral("GPMGroup")),
                          primary.value(QStringLiteral("GPMOperator")), primary.value(QStringLiteral("GPMDesc"))};
    return WholeOf(primary.value(QStringLiteral("GPMID")));
}

void redateInvoice(std::int32_t invoiceId, const vb::Date &newDate)
{
    // A birth has no invoice (MoveInvID 0); a named invoice must be there.
    if (invoiceId <= 0)
        return;
    dao::Recordset invoice = db().openRecordset(QStringLiteral("SELECT * FROM Invoice WHERE InvID = ?"),
                                                dao::RecordsetType::Dynaset, {invoiceId});
    invoice.moveFirst();
    invoice.edit();
    invoice.setValue(QStringLiteral("InvDate"), newDate);
    invoice.update();
}

// The genetic dam's calving record moves if she has one on the old date, else the surrogate's.
void moveDamsCalving(std::int32_t animal, const vb::Date &oldDate, const vb::Date &newDate, bool quiet)
{
    // At most one dam's calving is moved: the surrogate is tried only when the genetic dam gives
    // no match. When neither matches, nothing changes and no error is raised.
    const std::int32_t geneticDam = WholeOf(pf().GetLSField(animal, QStringLiteral("LSGenDamID")));
    if (pf().AmendBirthDate(geneticDam, oldDate, QStringLiteral("D"), nullptr, quiet)) {
        UpdateDamBirthRecord(geneticDam, oldDate, newDate, false, true);
        return;
    }
    const std::int32_t surrogateDam = WholeOf(pf().GetLSField(animal, QStringLiteral("LSDamID")));
    if (pf().AmendBirthDate(surrogateDam, oldDate, QStringLiteral("D"), nullptr, quiet))
        UpdateDamBirthRecord(surrogateDam, oldDate, newDate, false, false);
}

// The Usage row of the animal on the day whose item carries the letter, opened for a writer.
bool openUsageOfLetter(dao::Recordset &rs, std::int32_t animal, const vb::Date &date, const char *letter)
{
    // The join with Deadstock is used only to find the key; the row is then opened from Usage
    // alone for writing. The date is reduced to its day, and with several matches the order puts
    // the lowest UseID first.
    const vb::Variant useId = db().scalar(
        QStringLiteral("SELECT Usage.UseID FROM Usage LEFT JOIN Deadstock ON Usage.UseDSID = Deadstock.DSIDNo "
                       "WHERE Usage.UseLSID = ? AND Deadstock.DSFixed = ? AND Usage.UseDate = ? ORDER BY Usage.UseID"),
        {animal, QString::fromLatin1(letter), vb::Date{DayOf(date)}});
    if (useId.isNull())
        return false;
    rs = db().openRecordset(QStringLiteral("SELECT * FROM Usage WHERE UseID = ?"), dao::RecordsetType::Dynaset, {useId});
    return !rs.eof();
}

UsageRecordArray redated(const dao::Recordset &rs, const vb::Date &newDate)
{
    // Only the copy gets the new date. The recordset still holds the old values, so the amend call
    // receives both the new and the former state.
    UsageRecordArray usage;
    pf().LoadUsageRecordToArray(rs, usage);
    usage[UsageElement::UseDate] = newDate;
    return usage;
}

void moveBirthWeighing(std::int32_t animal, const vb::Date &oldDate, const vb::Date &newDate, bool skipFollowUps,
                       bool &weighingMoved)
{
    dao::Recordset weighing;
    // Looks on the old day, since the weighing has not been moved yet.
    if (openUsageOfLetter(weighing, animal, oldDate, "V")) {
        UsageAmendOptions options;
        options.noWeightCalc = skipFollowUps;
        AmendSimpleUsageRecord(redated(weighing, newDate), weighing, options);
        weighingMoved = true;
        return;
    }
    // Without a weighing to move, the weights are recalculated directly unless follow-ups are
    // skipped. weighingMoved then stays false.
    if (skipFollowUps)
        return;
    auto handling = app::LoadDLLClassAs<veyanimals::CAniHandling>(QStringLiteral("VeyAnimals.dll"),
                                                                  QStringLiteral("CAniHandling"));
    // Only the first letter of the stock type is handed over.
    handling->CalculateAnimalWeights(animal, TextOf(pf().GetLSField(animal, QStringLiteral("LSIDType"))).left(1));
}

} // namespace

bool LoadMovementRecord(dao::Recordset &rs, std::int32_t moveId, const QString &mode)
{
    try {
        // A plain "+" or "-" asks for two adjoining movements: with moveId 41, "+" loads 40 and
        // 41, and "-" loads 41 and 42. A leading "!" asks for the one movement alone. Any other
        // mode also loads one, through the last branch.
        const bool pair = mode == QLatin1String("+") || mode == QLatin1String("-");
        const bool single = mode == QLatin1String("!+") || mode == QLatin1String("!-");
        const std::int32_t neighbour = mode == QLatin1String("+") ? moveId - 1 : moveId + 1;
        rs = pair ? db().openRecordset(QStringLiteral("SELECT * FROM Movements WHERE (MoveID = ? OR MoveID = ?)"),
                                       dao::RecordsetType::Dynaset, {moveId, neighbour})
                  : db().openRecordset(QStringLiteral("SELECT * FROM Movements WHERE MoveID = ?"),
                                       dao::RecordsetType::Dynaset, {moveId});
        if (pair) {
            if (rs.recordCount() != 2)
                throw vb::VbError(kNotFound, QStringLiteral("LoadMovementRecord"),
                                  QStringLiteral("Error Loading Ageing Movements - <> 2 Records Found"));
            rs.moveLast();
            // The query sets no order, so the current row of a pair need not be moveId; a caller
            // that needs one of the two must look for it.
            rs.moveFirst();
        } else if (single) {
            if (rs.recordCount() != 1)
                throw vb::VbError(kNotFound, QStringLiteral("LoadMovementRecord"),
                                  QStringLiteral("Unable to find Movement to Lock To"));
        } else if (rs.eof() || !rs.findFirst(QStringLiteral("MoveID = ?"), {moveId})) {
            // The find also makes the movement the current row.
            throw vb::VbError(kNotFound, QStringLiteral("LoadMovementsRecord"),
                              QStringLiteral("Unable to find Movement to Lock To"));
        }
        return true;
    } catch (const vb::VbError &error) {
        app::ShowFatalDBError(error.number(), QString(), error.source(), error.description());
    }
}

void AmendMovementRecord(dao::Recordset &movement, std::int32_t animal, const vb::Date &newDate,
                         const MovementAmendment &options, bool &weighingMoved)
{
    weighingMoved = false;
    // Saved first because the row is deleted below and its fields can no longer be read then. The
    // old date and the key are kept for the same reason.
    MovementToAdd move = carriedValues(movement, options);
    const vb::Date oldDate = DateOf(movement.value(QStringLiteral("MoveDate")));
    const vb::Variant moveId = movement.value(QStringLiteral("MoveID"));
    // Found before anything changes: without it the movement stays where it is.
    GroupMoveArray groupMove;
    const std::int32_t groupMoveId = primaryGroupMove(animal, newDate, groupMove);

    // Begins only after the lookups, so a missing primary group move raises its error with nothing
    // to undo.
    dao::Transaction together(db());
    try {
        redateInvoice(move.invoiceId, newDate);
        // Goes before the status update that creates the movement again, so the old and the new
        // one do not stand side by side.
        movement.deleteRecord();
        groupMoves("AmendGroupMove").AmendGroupMove(groupMoveId, groupMove, false, true);
        std::int32_t source = 0;
        // A plain false would leave the movement deleted, so it is turned into an error that leads
        // to the rollback below.
        if (!IndividualAnimalStatusUpdate(animal, newDate, source, move, options.skipFollowUps))
            throw vb::VbError(kNotRecreated, QStringLiteral("Create Movement Record"),
                              QStringLiteral("Unable to Re-Create Birth Movement"));
        // Needs the old date, by which the dam's record is found.
        if (!options.skipDam)
            moveDamsCalving(animal, oldDate, newDate, options.quiet);
        moveBirthWeighing(animal, oldDate, newDate, options.skipFollowUps, weighingMoved);
        together.commit();
    } catch (...) {
        // Catches every kind of exception, not only database errors, since the deletion must be
        // undone in any case.
        together.rollback();
        // May already be true when a later step such as the commit fails; after the rollback the
        // weighing is back on its old date.
        weighingMoved = false;
        if (movement.isOpen()) {
            // The rollback restores the row in the table, but the caller's recordset has already
            // deleted it. Reading again and finding the saved key puts the caller back on the
            // movement.
            movement.requery();
            movement.findFirst(QStringLiteral("MoveID = ?"), {moveId});
        }
        throw;
    }
}

void UpdateDamBirthRecord(std::int32_t dam, const vb::Date &oldDate, const vb::Date &newDate, bool quiet,
                          bool geneticDam)
{
    // Compares days only: a change of time within the same day writes nothing and shows no
    // message.
    if (DayOf(oldDate) == DayOf(newDate))
        return;
    dao::Recordset calving;
    // A dam without a calving on the old day is left alone, without message or error.
    if (!openUsageOfLetter(calving, dam, oldDate, "B"))
        return;
    if (!quiet)
        app::AppMsgBox(QStringLiteral("Dam's ") + pf().GetBRecordText(TextOf(calving.value(QStringLiteral("UseLSIDType")))) +
                           QStringLiteral(" record date has been automatically updated to ") +
                           vb::Format(newDate, QStringLiteral("dd/mm/yy")) + QStringLiteral("."),
                       64, vey::program().g->g_strProgName);
    UsageAmendOptions options;
    options.quiet = quiet;
    // Passed on to the amend call, which thereby learns which of the two dams the calving belongs
    // to.
    options.geneticDam = geneticDam;
    AmendSimpleUsageRecord(redated(calving, newDate), calving, options);
}

} // namespace herd
