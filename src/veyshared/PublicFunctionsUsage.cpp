// The members of pf that the usage writers, the birth re-dating and the small record writers
// call on the open dataset.
#include "veyshared/PublicFunctions.h"

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "vb/Conversions.h"
#include "vb/VbError.h"
#include "veyshared/DAO_ADO_Functions.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"

#include <cmath>

namespace vey {

namespace {

// Kept apart from 3265, so that a caller can tell a missing usage row from a column name that does
// not exist.
constexpr long kUsageNotFound = 21100;

// The whole part of a serial is the day and the fraction the time, so 45000.75 becomes 45000. The
// date comparisons below test for equality and need this.
vb::Date dayOf(const vb::Date &date) { return vb::Date{std::floor(date.serial)}; }

// The MoveID of the animal's birth movement; 0 when it has none.
std::int32_t birthMovementOf(dao::Database &db, const vb::Variant &lsid)
{
    // When there are several, the earliest by date and then by MoveID is taken.
    const vb::Variant id = db.scalar(QStringLiteral("SELECT MoveID FROM Movements WHERE MoveLSID = ? AND MoveType = 'B' "
                                                    "ORDER BY MoveDate, MoveID"),
                                     {lsid});
    return id.isNull() ? 0 : id.toLong();
}

} // namespace

void PublicFunctions::LoadDSItem(dao::Recordset &rs, std::int32_t dsid)
{
    rs = programDataset(QStringLiteral("LoadDSItem"))
             .openRecordset(QStringLiteral("SELECT * FROM Deadstock WHERE DSIDNo = ?"), dao::RecordsetType::Snapshot,
                            {dsid});
}

// Takes column names separated by commas and returns the values in the same order, starting at
// element 1: "UseDate, UseValue" gives UseDate in 1 and UseValue in 2. It raises an error, rather
// than returning Nulls, when a column or the row does not exist.
ValueArray PublicFunctions::GetUseField(std::int32_t useId, const QString &columns)
{
    dao::Database &db = programDataset(QStringLiteral("GetUseField"));
    const QStringList names = columns.split(QLatin1Char(','));
    QStringList quoted;
    for (const QString &name : names) {
        // The names become part of the SQL text and cannot be passed as parameters, so each one
        // must be a real column of Usage and is quoted as well.
        if (!db.fieldExists(QStringLiteral("Usage"), name.trimmed()))
            throw vb::VbError(3265, QStringLiteral("GetUseField"), QStringLiteral("Item not found in this collection."));
        quoted << dao::quoteIdentifier(name.trimmed());
    }
    dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT %1 FROM Usage WHERE UseID = ?").arg(quoted.join(u',')),
                                         dao::RecordsetType::Snapshot, {useId});
    if (rs.eof())
        throw vb::VbError(kUsageNotFound, QStringLiteral("GetUseField"),
                          QStringLiteral("Usage Record not found - ") + QString::number(useId));
    ValueArray values(static_cast<int>(names.size()));
    // The array counts from 1 and the recordset columns from 0, hence the shift by one.
    for (int element = 1; element <= values.upperBound(); ++element)
        values[element] = rs.value(element - 1);
    return values;
}

bool PublicFunctions::DoesCalvingRecordExist(std::int32_t lsid, const vb::Date &date)
{
    const vb::Variant calvings = programDataset(QStringLiteral("DoesCalvingRecordExist"))
                                     .scalar(QStringLiteral("SELECT Count(*) FROM Usage INNER JOIN Deadstock ON "
                                                            "Usage.UseDSID = Deadstock.DSIDNo WHERE UseLSID = ? AND "
                                                            "UseDate = ? AND DSFixed = 'B'"),
                                             {lsid, dayOf(date)});
    return calvings.toLong() > 0;
}

// Changes no row, whatever its name says. Mode "D" asks whether the dam has a calving record on
// the old date; mode "B" looks for her offspring born that day and can list them. Any other mode,
// or a dam of 0 or less, gives false. The new date is written separately, by AmendLivestockDoB.
bool PublicFunctions::AmendBirthDate(std::int32_t dam, const vb::Date &oldDate, const QString &mode,
                                     vb::Dictionary<> *offspring, bool /*quiet*/, bool geneticDam)
{
    dao::Database &db = programDataset(QStringLiteral("AmendBirthDate"));
    if (dam <= 0)
        return false;
    if (mode == QLatin1String("D"))
        return DoesCalvingRecordExist(dam, oldDate);
    if (mode != QLatin1String("B"))
        return false;
    const QString damColumn = geneticDam ? QStringLiteral("LSGenDamID") : QStringLiteral("LSDamID");
    dao::Recordset calves = db.openRecordset(
        QStringLiteral("SELECT LSIDNo FROM Livestock WHERE %1 = ? AND LSDOB = ? ORDER BY LSIDNo").arg(damColumn),
        dao::RecordsetType::Snapshot, {dam, dayOf(oldDate)});
    // Returning here leaves the caller's offspring dictionary as it was; it is cleared only once
    // there is something to put in it.
    if (calves.eof())
        return false;
    // A null offspring is allowed and means that the caller only wants the yes or no.
    if (offspring) {
        offspring->removeAll();
        for (; !calves.eof(); calves.moveNext()) {
            const vb::Variant calf = calves.value(0);
            // The key is the animal's LSIDNo and the value the MoveID of its birth movement, or 0
            // when it has none.
            offspring->setItem(calf, birthMovementOf(db, calf));
        }
    }
    return true;
}

// Stores the day without a time, because AmendBirthDate finds offspring by an exact match on LSDOB
// and would miss a row that carries one.
void PublicFunctions::AmendLivestockDoB(std::int32_t lsid, const vb::Date &dob)
{
    programDataset(QStringLiteral("AmendLivestockDoB"))
        .execute(QStringLiteral("UPDATE Livestock SET LSDOB = ? WHERE LSIDNo = ?"), {dayOf(dob), lsid});
}

// Only the first letter decides, in either case; an empty or other type gets the general word.
QString PublicFunctions::GetBRecordText(const QString &stockType) const
{
    const QString family = stockType.trimmed().left(1).toUpper();
    if (family == QLatin1String("B"))
        return QStringLiteral("Calving");
    if (family == QLatin1String("S"))
        return QStringLiteral("Lambing");
    if (family == QLatin1String("G"))
        return QStringLiteral("Kidding");
    if (family == QLatin1String("P"))
        return QStringLiteral("Farrowing");
    return QStringLiteral("Birth");
}

// Makes the foster dam of the latest matching usage row the animal's LSDamID, which is also the
// column that GetMostAncientDam climbs and that AmendBirthDate searches unless geneticDam is set.
// In these rows UseLSSize carries the dam's id. The lsid is not changed, although it is passed by
// reference.
void PublicFunctions::UpdateFosterRecords(std::int32_t &lsid)
{
    dao::Database &db = programDataset(QStringLiteral("UpdateFosterRecords"));
    const vb::Variant fosterDam = db.scalar(
        QStringLiteral("SELECT UseLSSize FROM Usage INNER JOIN Deadstock ON Usage.UseDSID = Deadstock.DSIDNo "
                       "WHERE UseLSID = ? AND DSFixed = 'F' AND UseStatus >= 2 ORDER BY UseDate DESC, UseID DESC"),
        {lsid});
    // Without a usable foster dam the recorded LSDamID stays as it is.
    if (fosterDam.isNull() || vb::CLng(fosterDam) <= 0)
        return;
    db.execute(QStringLiteral("UPDATE Livestock SET LSDamID = ? WHERE LSIDNo = ?"), {vb::CLng(fosterDam), lsid});
}

// The caller passes a recordset with a new row begun and filled in but not yet saved. The answer
// is the NAID of the saved row, or 0 when it was refused and the pending row cancelled.
std::int32_t PublicFunctions::AddNewCustomer(dao::Recordset &rs, bool & /*quiet*/)
{
    dao::Database &db = programDataset(QStringLiteral("AddNewCustomer"));
    const QString name = NoNull(rs.value(QStringLiteral("NABusName"))).trimmed();
    const QString holding = rs.hasField(QStringLiteral("NAMAFFHold")) ? NoNull(rs.value(QStringLiteral("NAMAFFHold"))).trimmed()
                                                                       : QString();
    // A holding number may belong to one customer only, compared without outer blanks. An empty
    // one is not checked, so many customers can be without it.
    const bool holdingTaken =
        !holding.isEmpty() &&
        db.scalar(QStringLiteral("SELECT Count(*) FROM Customers WHERE Trim(NAMAFFHold) = ?"), {holding}).toLong() > 0;
    if (name.isEmpty() || holdingTaken) {
        rs.cancelUpdate();
        return 0;
    }
    // This works on the pending row and so has to come before update.
    program().DAOFuncs->NoNullRecordLine(rs);
    rs.update();
    // In DAO, saving a new row does not make it the current one. Without this move NAID would be
    // read from whichever row was current before.
    rs.setBookmark(rs.lastModified());
    return rs.value(QStringLiteral("NAID")).toLong();
}

} // namespace vey
