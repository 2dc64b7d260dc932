#pragma once

#include <QString>
#include <cstdint>
#include <memory>

namespace herd {

// The herd object library's per-animal follow-ups after a new movement, reached through an
// installed service (tests install recorders). The default is the animals library's own
// CAniHandling and CAniFunctions.
class AnimalFollowUps {
public:
    virtual ~AnimalFollowUps() = default;
    virtual void GatherFertilityData(std::int32_t lsid, const QString &family);
    virtual void SetLivestockDaysAtRisk(std::int32_t lsid);
    virtual void CalculateAnimalWeights(std::int32_t lsid, const QString &stockType);
    virtual void UpdateRecordings(std::int32_t lsid);
};

void setAnimalFollowUps(std::shared_ptr<AnimalFollowUps> followUps);
AnimalFollowUps &animalFollowUps();

} // namespace herd
