/*
 * Adds one movement for an animal and brings what depends on it up to date. movementCodeOf turns
 * the status code or the day's letter into a type and sub-type, insertMovement writes the row, and
 * RecordStatusMovement then rebuilds the chain, refreshes the recordings and updates the EID batch
 * where they apply. The row has to be in the dataset before the rebuild, which reads the animal's
 * movements from there. Unless move.undoneWhole is set, these steps share one transaction,
 * committed at the very end.
 */
#include "herd/MovementRecording.h"

#include "appcore/Messages.h"
#include "dao/Database.h"
#include "dao/Transaction.h"
#include "herd/AnimalFollowUps.h"
#include "herd/MovementChain.h"
#include "vb/Conversions.h"
#include "vb/DateFunctions.h"
#include "veyshared/Declarations.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <array>
#include <optional>

namespace herd {

// Case and outer blanks are ignored, so " s" gives M and Y. With no known code, letter C gives M
// and C, while X, Y or Z gives M and W with letterExhausted set, because the chain's rebuild takes
// those three as exits.
MovementCode movementCodeOf(const QString &code, const QString &sequenceLetter)
{
    const QString c = code.trimmed().toUpper();
    if (c == QLatin1String("+") || c == QLatin1String("-"))
        return {QStringLiteral("M"), c};
    if (c == QLatin1String("S") || c == QLatin1String("Y"))
        return {QStringLiteral("M"), QStringLiteral("Y")};
    if (c == QLatin1String("D") || c == QLatin1String("Z"))
        return {QStringLiteral("M"), QStringLiteral("Z")};
    if (c == QLatin1String("X"))
        return {QStringLiteral("M"), QStringLiteral("X")};
    // The letter is settled before A and L are told apart, so the per-day limit can show for them too.
    const bool exhausted = sequenceLetter == QLatin1String("X") || sequenceLetter == QLatin1String("Y") ||
                           sequenceLetter == QLatin1String("Z");
    const QString letter = exhausted ? QStringLiteral("W") : sequenceLetter;
    if (c == QLatin1String("A"))
        return {QStringLiteral("N"), QStringLiteral("A"), exhausted};
    if (c == QLatin1String("L"))
        return {QStringLiteral("N"), QStringLiteral("S"), exhausted};
    return {QStringLiteral("M"), letter, exhausted};
}

namespace {

vb::Date movementDate(const vb::Date &date, const QString &time)
{
    // A blank or unreadable time leaves the date as it is, with any time it already carries.
    // Otherwise only the day is kept from the date: 45000.75 with "06:00" gives 45000.25.
    if (time.isEmpty() || !vb::IsDate(time))
        return date;
    const vb::Date t = vb::CDate(time);
    return vb::Date{vb::DateValue(date).serial + (t.serial - std::floor(t.serial))};
}

std::int32_t insertMovement(dao::Database &db, std::int32_t lsid, const vb::Variant &type, const vb::Date &date,
                            const MovementToAdd &move, const MovementCode &code, bool diaryType)
{
    // The columns written depend on these four only: the statement's text is made once for each.
    const std::size_t shape = (diaryType ? 1U : 0U) | (move.invoiceId > 0 ? 2U : 0U) |
                              (move.twoRegistrations ? 4U : 0U) | (move.qtyTwo ? 8U : 0U);
    // Indexed by shape: a diary row with an invoice is 1 + 2 = 3. A new condition on the columns
    // needs a bit of its own and a larger array, or a kept text would meet a different number of
    // values.
    thread_local std::array<QString, 16> texts;
    QString &sql = texts[shape];
    const bool makeText = sql.isEmpty();
    QStringList columns{QStringLiteral("MoveLSIDType"), QStringLiteral("MoveLSID")};
    dao::Params values{type, lsid};
    const auto add = [&](const char *column, const vb::Variant &value) {
        // Values go in on each call, names only while the text is being made, so both follow the
        // same order of add() calls.
        if (makeText)
            columns << QString::fromLatin1(column);
        values.push_back(value);
    };
    if (diaryType)
        add("MoveSource", move.diarySource);
    add("MoveType", code.type);
    add("MoveSubType", code.subType);
    add("MoveDate", movementDate(date, move.time));
    add("MoveOperator", move.operatorId);
    add("MoveDestination", move.destination);
    add("MoveDocNo", move.docNo);
    add("MoveDesc", move.desc);
    add("MoveIDMark", move.idMark);
    add("MoveTrans", move.trans);
    if (move.invoiceId > 0)
        add("MoveInvID", move.invoiceId);
    // The registration goes in with the row rather than in an update of it straight after.
    add("MoveRegRow", move.regRow);
    add("MoveRegTID", move.regTID);
    add("MoveRegStatus", move.regStatus);
    if (move.twoRegistrations) {
        add("MoveRegRow2", move.regRow2);
        add("moveregtid2", move.regTID2);
        add("MoveRegStatus2", move.regStatus2);
    } else if (diaryType) {
        add("MoveRegStatus2", 0);
    }
    // The diary quantity wins over qtyTwo when both are set.
    if (diaryType)
        add("MoveQty", move.diaryQty);
    else if (move.qtyTwo)
        add("MoveQty", 2);
    add("MoveTransReg", move.transReg);
    add("MoveTransHours", static_cast<double>(move.transHours));
    add("MoveDummy", move.dummy);
    add("MoveLinkRun", move.linkRun);
    add("MoveLinkRun2", move.linkRun2);
    if (makeText)
        sql = QStringLiteral("INSERT INTO Movements (%1) VALUES (%2)")
                  .arg(columns.join(QStringLiteral(", ")),
                       QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    db.execute(sql, values);
    // Read straight after the insert, before the rebuild or the follow-ups can add rows of their
    // own.
    return static_cast<std::int32_t>(db.lastInsertId());
}

} // namespace

bool RecordStatusMovement(std::int32_t lsid, const vb::Variant &stockType, const vb::Date &date,
                          const MovementToAdd &move, const QString &sequenceLetter, bool diaryType)
{
    if (move.destination <= 0 || lsid <= 0)
        return false;
    vey::ProgramObjects &p = vey::program();
    const MovementCode code = movementCodeOf(move.code, sequenceLetter);
    // This only warns: the row is still written, with W for an ordinary move.
    if (code.letterExhausted)
        app::AppMsgBox(QStringLiteral("Max No of Movements per day exceeded for ") +
                           p.pf->NoNull(p.pf->GetLSField(lsid, QStringLiteral("LSEarTag"))) +
                           QStringLiteral(". Please contact Veyro for further details.\r\rMessage from IAS Function"),
                       vey::mb::Critical, p.g->g_strProgName);

    dao::Database &db = *p.g->DBDll;
    std::optional<dao::Transaction> transaction;
    if (!move.undoneWhole)
        transaction.emplace(db);
    const std::int32_t moveId = insertMovement(db, lsid, stockType, date, move, code, diaryType);
    if (!move.chainLeftToCaller)
        UpdateMovementsNew(lsid, 0, QString());
    const QString type = p.pf->NoNull(stockType);
    if (!diaryType && type.startsWith(QLatin1Char('B')) && !move.skipRecordings)
        animalFollowUps().UpdateRecordings(lsid);
    if (move.eidBatch && !move.eidBatch->empty()) {
        std::vector<vb::Variant> batch = *move.eidBatch;
        // Slot 17 takes the new MoveID, so a shorter batch is widened to 18; the caller's own
        // batch is not changed.
        if (batch.size() < 18)
            batch.resize(18);
        batch[17] = moveId;
        p.pf->UpdateEIDBatch(batch);
    }
    // Reached only when the steps above went through; an exception leaves the transaction
    // uncommitted.
    if (transaction)
        transaction->commit();
    return true;
}

} // namespace herd
