/*
 * Passes follow-up work for one animal on to the animals library, through one shared, replaceable
 * service object. Callers fetch it with animalFollowUps() and call its virtual methods; the
 * default ones obtain the library object anew on each call and keep no state of their own.
 */
#include "herd/AnimalFollowUps.h"

#include "appcore/DLLFunctions.h"
#include "vb/VbError.h"
#include "veyanimals/CAniHandling.h"
#include "veyanimals/HerdHelpers.h"

namespace herd {

namespace {

std::shared_ptr<veyanimals::CAniHandling> aniHandling()
{
    return app::LoadDLLClassAs<veyanimals::CAniHandling>(QStringLiteral("VeyAnimals.dll"), QStringLiteral("CAniHandling"));
}

std::shared_ptr<AnimalFollowUps> &installedFollowUps()
{
    static std::shared_ptr<AnimalFollowUps> followUps = std::make_shared<AnimalFollowUps>();
    return followUps;
}

} // namespace

void AnimalFollowUps::GatherFertilityData(std::int32_t lsid, const QString &family)
{
    aniHandling()->GatherFertilityData(vb::Variant(), lsid, family);
}

void AnimalFollowUps::SetLivestockDaysAtRisk(std::int32_t lsid) { aniHandling()->SetLivestockDaysAtRisk(vb::Variant(), lsid); }

void AnimalFollowUps::CalculateAnimalWeights(std::int32_t lsid, const QString &stockType)
{
    aniHandling()->CalculateAnimalWeights(lsid, stockType);
}

void AnimalFollowUps::UpdateRecordings(std::int32_t lsid) { veyanimals::CAniFunctions().UpdateRecordings(lsid); }

void setAnimalFollowUps(std::shared_ptr<AnimalFollowUps> followUps)
{
    // Null puts a fresh default back, so animalFollowUps() has an object to dereference.
    // References taken from it earlier dangle once the replaced object loses its last owner.
    installedFollowUps() = followUps ? std::move(followUps) : std::make_shared<AnimalFollowUps>();
}

AnimalFollowUps &animalFollowUps() { return *installedFollowUps(); }

} // namespace herd
