// Made-up identities for the parents a file names without a usable tag: a prefix no ear tag
// carries, and a running number the reader counts up.
#include "veyanimals/HerdObjects.h"

namespace veyanimals {

QString cImport_Functions::SetBlankSire(std::int32_t, std::int32_t &number, QString &prefix, bool sire) const
{
    number = 1;
    prefix = sire ? QStringLiteral("UNKSIRE") : QStringLiteral("UNKDAM");
    return prefix + QString::number(number);
}

QString cImport_Functions::SetBlankSire(std::int32_t importType) const
{
    std::int32_t number = 0;
    QString prefix;
    return SetBlankSire(importType, number, prefix);
}

} // namespace veyanimals
