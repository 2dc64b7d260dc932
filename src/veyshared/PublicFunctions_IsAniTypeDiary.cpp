#include "veyshared/PublicFunctions.h"

#include "dao/Database.h"
#include "veyshared/Declarations.h"

namespace vey {

// Cattle are always recorded one by one. Of the other animal families, a stock type whose
// StockTypes row does not ask for individual numbers (STBNoFlag) is kept as head counts.
bool PublicFunctions::IsAniTypeDiary(const QString &stockType)
{
    if (stockType.isEmpty() || stockType.startsWith(QLatin1Char('B'), Qt::CaseInsensitive))
        return false;
    const QString letters = QString(g().g_cnstValidAniLSTypes).remove(QLatin1Char(','));
    if (!letters.contains(stockType.left(1), Qt::CaseInsensitive))
        return false;
    const vb::Variant flag = g().DBDll->scalar(QStringLiteral("SELECT STBNoFlag FROM StockTypes WHERE STType = ?"),
                                              {stockType});
    return !flag.isNull() && !flag.toBool();
}

} // namespace vey
