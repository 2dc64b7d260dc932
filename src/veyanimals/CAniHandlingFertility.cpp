/*
 * Both event handlers ignore their arguments and run the same helper, which resets the shared
 * fertility caches for the whole herd, whichever animal the event concerned.
 */
#include "veyanimals/CAniHandling.h"

#include "veyshared/Declarations.h"

namespace veyanimals {

namespace {
void dropFertilityCaches(vey::Declarations &g)
{
    // The list holds addresses, so reset acts on the shared members and not on copies. A new cache
    // worked out from fertility events belongs here too, or its readers would keep seeing old
    // data.
    for (auto *cache : {&g.g_dicNotSeenBulling, &g.g_dicNotServed, &g.g_dicReturnList, &g.g_dicDueForPD,
                        &g.g_dicDueToDryByDue, &g.g_dicDueToDryByCalved, &g.g_dicDueToCalve, &g.g_dicCalved,
                        &g.g_dicDue, &g.g_dicAssumedPDPlus, &g.g_dicNotInCalf, &g.g_dicFemaleBovines,
                        &g.g_dicFemaleSheep, &g.g_dicBovinePDConflict, &g.g_dicSheepPDConflict,
                        &g.g_dicFertilityStatus})
        cache->reset();
    g.g_rsFertilityData.reset();
}
} // namespace

void CAniHandling::GatherFertilityData(const vb::Variant &, std::int32_t, const QString &)
{
    dropFertilityCaches(g());
}

void CAniHandling::SetLivestockDaysAtRisk(const vb::Variant &, std::int32_t)
{
    dropFertilityCaches(g());
}

} // namespace veyanimals
