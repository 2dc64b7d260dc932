/*
 * Reads one column, named at run time, from the Livestock row with the given LSIDNo.
 */
#include "veyshared/PublicFunctions.h"

#include "dao/Database.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"

namespace vey {

vb::Variant PublicFunctions::GetLSField(std::int32_t lsid, const QString &column)
{
    dao::Database &db = *g().DBDll;
    // A placeholder cannot bind a column name, so it is checked, then quoted.
    if (!db.fieldExists(QStringLiteral("Livestock"), column))
        throw vb::VbError(3265, QStringLiteral("GetLSField"), QStringLiteral("Item not found in this collection."));
    return db.scalar(QStringLiteral("SELECT %1 FROM Livestock WHERE LSIDNo = ?").arg(dao::quoteIdentifier(column)), {lsid});
}

} // namespace vey
