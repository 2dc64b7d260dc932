// Members of pf that the batch animal transactions use.
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "veyshared/Declarations.h"
#include "veyshared/PublicFunctions.h"

namespace vey {

// Only the first letter of recType is searched for, anywhere in NARecType, so a customer holding
// several letters is found under each of them. The caller's rs is replaced by the new snapshot.
void PublicFunctions::LoadCustomers(dao::Recordset &rs, const QString &recType)
{
    // instr() keeps the letter a plain value: no pattern characters reach a LIKE.
    rs = g().DBDll->openRecordset(QStringLiteral("SELECT * FROM Customers WHERE instr(NARecType, ?) > 0 "
                                                 "ORDER BY NABusName, NAID"),
                                  dao::RecordsetType::Snapshot, {recType.left(1)});
}

// Leading blanks and case don't matter: " sx" counts as sheep, an empty type does not.
bool PublicFunctions::IsAniTypeSheep(const QString &stockType) const
{
    return stockType.trimmed().startsWith(QLatin1Char('S'), Qt::CaseInsensitive);
}

QString PublicFunctions::GetSex(const QString &stockType, const QString &sexCode, const QString &column)
{
    // The column can't be bound as a value, so it is quoted as an identifier; the family letter
    // and sex code are bound.
    dao::Recordset rs = g().DBDll->openRecordset(
        QStringLiteral("SELECT %1 FROM Sex WHERE SexAT = ? AND Sex = ?").arg(dao::quoteIdentifier(column)),
        dao::RecordsetType::Snapshot, {stockType.trimmed().left(1).toUpper(), sexCode});
    return rs.eof() ? QString() : NoNull(rs.value(0));
}

void PublicFunctions::LoadEIDBatchDetailToArray(const vb::Variant &batchId, std::vector<vb::Variant> &details) const
{
    // UpdateEIDBatch needs 18 entries and reads the last, index 17; it stays empty here, so that
    // check throws until a caller fills it.
    details.assign(18, vb::Variant());
    details[0] = batchId;
}

} // namespace vey
