/*
 * Writes an ear-tag change as a movement and passes the tag on to the animal's Livestock row when
 * no later re-tag exists. The question about later movements is settled first; then the insert,
 * the link to the EID batch and the Livestock update run in one transaction. The caller's flag is
 * touched after the commit.
 */
#include "herd/RetagMovement.h"

#include "dao/Database.h"
#include "dao/Transaction.h"
#include "vb/Conversions.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

namespace herd {

bool HasLaterMovement(std::int32_t lsid, const QString &moveType, const vb::Date &date)
{
    // One row is enough, as only its existence counts; a Null answer means there is none. A re-tag
    // on the same date is not later, so the one entered last still changes the tag.
    return !vey::program()
                .g->DBDll
                ->scalar(QStringLiteral("SELECT MoveID FROM Movements WHERE MoveLSID = ? AND MoveType = ? AND MoveDate > ? "
                                        "LIMIT 1"),
                         {lsid, moveType, date})
                .isNull();
}

bool AddRetagMovement(std::int32_t lsid, const QString &stockType, const vb::Date &date, std::int32_t operatorId,
                      const QString &newEarTag, const QString &docNo, const QString &desc, bool &livestockChanged,
                      bool movementOnly, const QString &previousMovement, const QString &quantity,
                      const QString &idMark, std::optional<std::vector<vb::Variant>> eidBatch)
{
    vey::ProgramObjects &p = vey::program();
    dao::Database &db = *p.g->DBDll;
    const bool changeTag = !movementOnly && !HasLaterMovement(lsid, QStringLiteral("R"), date);

    QStringList columns{QStringLiteral("MoveLSIDType"), QStringLiteral("MoveLSID"), QStringLiteral("MoveType"),
                        QStringLiteral("MoveSubType"), QStringLiteral("MoveDate"), QStringLiteral("MoveOperator"),
                        QStringLiteral("MoveRegStatus"), QStringLiteral("MoveRegStatus2"), QStringLiteral("MoveDesc"),
                        QStringLiteral("MoveDestination"), QStringLiteral("MoveDocNo"), QStringLiteral("MoveInvID"),
                        QStringLiteral("MoveQty"), QStringLiteral("MoveTrans"), QStringLiteral("MoveIDMark")};
    // The values must keep the order of the column list, because the placeholders are made from
    // the number of columns alone. A quantity of "12" is stored as 12, a blank or "abc" as 0.
    dao::Params values{stockType, lsid, QStringLiteral("R"), QString(), date, operatorId, 2, 2, desc, 0, docNo, 0,
                       vb::IsNumeric(quantity) && !quantity.trimmed().isEmpty() ? vb::Variant(vb::Val(quantity)) : vb::Variant(0),
                       newEarTag, idMark};
    // Column and value are added together to keep the two lists in step; without a numeric text
    // the column stays out of the INSERT.
    if (!previousMovement.trimmed().isEmpty() && vb::IsNumeric(previousMovement)) {
        columns << QStringLiteral("MovePrevID");
        values.push_back(vb::Val(previousMovement));
    }

    dao::Transaction transaction(db);
    db.execute(QStringLiteral("INSERT INTO Movements (%1) VALUES (%2)")
                   .arg(columns.join(QStringLiteral(", ")), QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
               values);
    // Taken before UpdateEIDBatch runs, since a further insert on the connection could replace the
    // last id.
    const auto moveId = static_cast<std::int32_t>(db.lastInsertId());
    if (eidBatch && !eidBatch->empty()) {
        // The movement id belongs in element 17, so a shorter batch is grown to 18 elements first.
        if (eidBatch->size() < 18)
            eidBatch->resize(18);
        (*eidBatch)[17] = moveId;
        p.pf->UpdateEIDBatch(*eidBatch);
    }
    if (changeTag)
        db.execute(QStringLiteral("UPDATE Livestock SET LSEarTag = ? WHERE LSIDNo = ?"), {newEarTag, lsid});
    transaction.commit();
    // Set after the commit, so a failed write does not report a changed animal.
    if (changeTag)
        livestockChanged = true;
    return true;
}

} // namespace herd
