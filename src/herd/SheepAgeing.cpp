/*
 * Moves a sheep to a new sex class by storing a type "Y" movement, either as a new row or over an
 * existing one. Both entry points first turn away diary types, then hand a small writer to one
 * shared routine. That routine asks for later ageings, opens the transaction, runs the writer,
 * updates LSSex, rebuilds the movement chain and commits. The caller's flag is set after the
 * commit.
 */
#include "herd/SheepAgeing.h"

#include "app/Messages.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "dao/Transaction.h"
#include "herd/MovementChain.h"
#include "herd/RetagMovement.h"
#include "veyshared/Declarations.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

namespace herd {

namespace {

// True means refused, with the message already shown, so the callers turn it into their own False.
bool refuseDiaryType(const QString &stockType, const QString &routine)
{
    vey::ProgramObjects &p = vey::program();
    if (!p.pf->IsAniTypeDiary(stockType))
        return false;
    app::AppMsgBox(QStringLiteral("Cannot Age Diary Type Animals using this function '") + routine + QLatin1Char('\''),
                   vey::mb::Exclamation, p.g->g_strProgName);
    return true;
}

// The recordset must already be in AddNew or Edit mode; update() at the end stores the row. The
// class reached goes to MoveSubType and the one left behind to MoveDocNo, so code that reads
// MoveDocNo has to look at MoveType first.
void writeAgeing(dao::Recordset &rs, std::int32_t lsid, const QString &stockType, const vb::Date &date,
                 std::int32_t operatorId, const QString &newSex, const QString &previousSex, const QString &desc)
{
    rs.setValue(QStringLiteral("MoveLSIDType"), stockType);
    rs.setValue(QStringLiteral("MoveLSID"), lsid);
    rs.setValue(QStringLiteral("MoveType"), QStringLiteral("Y"));
    rs.setValue(QStringLiteral("MoveSubType"), newSex);
    rs.setValue(QStringLiteral("MoveDate"), date);
    rs.setValue(QStringLiteral("MoveOperator"), operatorId);
    rs.setValue(QStringLiteral("MoveRegStatus"), 0);
    rs.setValue(QStringLiteral("MoveRegStatus2"), 0);
    rs.setValue(QStringLiteral("MoveDesc"), desc);
    rs.setValue(QStringLiteral("MoveDocNo"), previousSex);
    rs.update();
}

// The row is written by write(); then the sex and the chain follow, all in one transaction.
template <class Write>
bool recordAgeing(std::int32_t lsid, const vb::Date &date, const QString &newSex, bool &livestockChanged, Write write)
{
    dao::Database &db = *vey::program().g->DBDll;
    // When a later ageing exists, the animal's present class comes from that one, and this row
    // only adds to its history.
    const bool changeSex = !HasLaterMovement(lsid, QStringLiteral("Y"), date);
    dao::Transaction transaction(db);
    write();
    if (changeSex)
        db.execute(QStringLiteral("UPDATE Livestock SET LSSex = ? WHERE LSIDNo = ?"), {newSex, lsid});
    // Has to follow write(), so that the rebuild takes in the row just stored.
    UpdateMovementsNew(lsid, 0, QString());
    transaction.commit();
    if (changeSex)
        livestockChanged = true;
    return true;
}

} // namespace

bool AgeISheep(std::int32_t lsid, const QString &stockType, const vb::Date &date, std::int32_t operatorId,
               const QString &newSex, const QString &previousSex, const QString &desc, bool &livestockChanged)
{
    if (refuseDiaryType(stockType, QStringLiteral("AgeISheep")))
        return false;
    return recordAgeing(lsid, date, newSex, livestockChanged, [&] {
        // The condition is meant to match no row: the recordset is opened for its fields, to give
        // addNew a place to work.
        dao::Recordset rs = vey::program().g->DBDll->openRecordset(QStringLiteral("SELECT * FROM Movements WHERE MoveID = -1"));
        rs.addNew();
        writeAgeing(rs, lsid, stockType, date, operatorId, newSex, previousSex, desc);
        rs.close();
    });
}

bool AmendAgeISheep(dao::Recordset &movement, std::int32_t lsid, const QString &stockType, const vb::Date &date,
                    std::int32_t operatorId, const QString &newSex, const QString &previousSex, const QString &desc,
                    bool &livestockChanged)
{
    if (refuseDiaryType(stockType, QStringLiteral("AmendAgeISheep")))
        return false;
    return recordAgeing(lsid, date, newSex, livestockChanged, [&] {
        // The row the caller stands on is put into Edit mode here, inside the open transaction,
        // because writeAgeing does not do it.
        movement.edit();
        writeAgeing(movement, lsid, stockType, date, operatorId, newSex, previousSex, desc);
    });
}

} // namespace herd
