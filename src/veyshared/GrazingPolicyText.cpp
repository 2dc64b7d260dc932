#include "veyshared/PublicFunctions.h"

namespace vey {

QString PublicFunctions::BuildGrazingPolicyDescription(const QString &stockType, double cowsGrazed,
                                                       std::int32_t daysGrazed, double cowsInMilk) const
{
    // Head counts may be averages over the period, so they keep their decimals.
    return QStringLiteral("%1 Grazing: %2 Grazed %3, %4 In Milk")
        .arg(stockType.trimmed(), DoPlural(cowsGrazed, QStringLiteral("Cow"), false),
             DoPlural(daysGrazed, QStringLiteral("Day"), false), DoPlural(cowsInMilk, QStringLiteral("Cow"), false));
}

} // namespace vey
