/*
 * Reads single customer fields from the open dataset and derives sort codes, which need only the
 * name and no dataset.
 */
#include "veyshared/CustomerFunctions.h"

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"

namespace vey {

namespace {
constexpr int kSortCodeLength = 10;
}

vb::Variant CustomerFunctions::NA_GetNAField(std::int32_t naid, const QString &column)
{
    const Declarations &globals = g();
    if (!globals.DBDll || !globals.DBDll->isOpen())
        throw vb::VbError(vb::err::ObjectNotSet, QStringLiteral("NA_GetNAField"),
                          QStringLiteral("Object variable or With block variable not set"));
    // A column name cannot be bound as a parameter, so it is quoted into the statement; the NAID
    // is bound.
    dao::Recordset rs = globals.DBDll->openRecordset(
        QStringLiteral("SELECT %1 FROM Customers WHERE NAID = ?").arg(dao::quoteIdentifier(column)),
        dao::RecordsetType::Snapshot, {naid});
    return rs.eof() ? vb::Variant::null() : rs.value(0);
}

QString CustomerFunctions::CreateSortCode(const QString &name) const
{
    QString code;
    // "J. Smith & Sons Ltd" gives "JSMITHSONS": blanks and signs do not count towards the ten, and
    // "Ltd" falls beyond them.
    for (const QChar c : name) {
        if (code.size() == kSortCodeLength)
            break;
        if (c.isLetterOrNumber())
            code += c.toUpper();
    }
    return code;
}

} // namespace vey
