// Units of measure of the open dataset.
#include "veyshared/PublicFunctions.h"

#include "dao/Database.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"

namespace vey {

// An unknown code gives 0, and a code found twice gives the lowest UoMNo. Blanks are trimmed from
// the argument but not from the stored codes. The second argument has no effect.
std::int32_t PublicFunctions::GetUoMNo(const QString &code, std::int32_t)
{
    const Declarations &declarations = g();
    if (!declarations.DBDll || !declarations.DBDll->isOpen())
        throw vb::VbError(vb::err::ObjectNotSet, QStringLiteral("GetUoMNo"), QStringLiteral("Object variable or With block variable not set"));
    const vb::Variant number = declarations.DBDll->scalar(
        QStringLiteral("SELECT UoMNo FROM UoM WHERE UoMCode = ? ORDER BY UoMNo"), {code.trimmed()});
    return number.isNull() ? 0 : number.toLong();
}

} // namespace vey
