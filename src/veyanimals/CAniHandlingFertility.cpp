#include "veyanimals/CAniHandling.h"

#include "veyshared/Declarations.h"

namespace veyanimals {

void CAniHandling::GatherFertilityData(const vb::Variant &, std::int32_t, const QString &)
{
    g().ResetFertilityCaches();
}

void CAniHandling::SetLivestockDaysAtRisk(const vb::Variant &, std::int32_t)
{
    g().ResetFertilityCaches();
}

} // namespace veyanimals
