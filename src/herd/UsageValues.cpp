/*
 * Converts a variant to a date, raising an error for Null, and re-reads a recordset to put it back
 * on its usage row.
 */
#include "herd/UsageValues.h"

#include "dao/Recordset.h"
#include "vb/VbError.h"

namespace herd {

vb::Date DateOf(const vb::Variant &value)
{
    if (value.isNull())
        vb::raiseStandard(vb::err::InvalidNull);
    return vb::CDate(value);
}

void RestoreUsagePosition(dao::Recordset &rs, const vb::Variant &useId)
{
    if (!rs.isOpen())
        return;
    // A closed recordset is left closed; without an id it is only re-read.
    rs.requery();
    if (!useId.isEmpty() && !useId.isNull())
        rs.findFirst(QStringLiteral("UseID = ?"), {useId});
}

} // namespace herd
