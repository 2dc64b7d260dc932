// Members of pf that the batch animal transactions use.
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "veyshared/Declarations.h"
#include "veyshared/PublicFunctions.h"

namespace vey {

void PublicFunctions::LoadCustomers(dao::Recordset &rs, const QString &recType)
{
    // instr() keeps the letter a plain value: no pattern characters reach a LIKE.
    rs = g().DBDll->openRecordset(QStringLiteral("SELECT * FROM Customers WHERE instr(NARecType, ?) > 0 "
                                                 "ORDER BY NABusName, NAID"),
                                  dao::RecordsetType::Snapshot, {recType.left(1)});
}

} // namespace vey
