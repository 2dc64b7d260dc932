#include "herd/AnimalFollowUps.h"

#include "app/DLLFunctions.h"
#include "vb/VbError.h"
#include "veyanimals/CAniHandling.h"

namespace herd {

namespace {

[[noreturn]] void missing(const QString &member)
{
    throw vb::VbError(vb::err::InvalidCall, member, member + QStringLiteral(" is not part of this program yet."));
}

std::shared_ptr<AnimalFollowUps> &installed()
{
    static std::shared_ptr<AnimalFollowUps> followUps = std::make_shared<AnimalFollowUps>();
    return followUps;
}

} // namespace

void AnimalFollowUps::GatherFertilityData(std::int32_t, const QString &)
{
    missing(QStringLiteral("CAniHandling.GatherFertilityData"));
}

void AnimalFollowUps::SetLivestockDaysAtRisk(std::int32_t) { missing(QStringLiteral("CAniHandling.SetLivestockDaysAtRisk")); }

void AnimalFollowUps::CalculateAnimalWeights(std::int32_t lsid, const QString &stockType)
{
    auto handling = app::LoadDLLClassAs<veyanimals::CAniHandling>(QStringLiteral("VeyAnimals.dll"),
                                                                  QStringLiteral("CAniHandling"));
    handling->CalculateAnimalWeights(lsid, stockType);
}

void AnimalFollowUps::UpdateRecordings(std::int32_t) { missing(QStringLiteral("CAniFunctions.UpdateRecordings")); }

void setAnimalFollowUps(std::shared_ptr<AnimalFollowUps> followUps)
{
    installed() = followUps ? std::move(followUps) : std::make_shared<AnimalFollowUps>();
}

AnimalFollowUps &animalFollowUps() { return *installed(); }

} // namespace herd
