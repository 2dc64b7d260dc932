#include "veyanimals/HerdSummary.h"

#include "veyanimals/HerdHistory.h"

namespace veyanimals {

namespace {

struct KeptSummary {
    std::uint64_t reading = 0;
    QString key;
    std::shared_ptr<const HerdSummary> summary;
};

thread_local KeptSummary keptSummary;

} // namespace

std::shared_ptr<const HerdSummary> loadHerdSummary(dao::Database &db, const QString &stockType,
                                                   const QString &animalQuery, int lastSlot)
{
    const HerdHistory herd = loadHerdHistory(db, stockType, animalQuery);
    const QString key = stockType.trimmed() + QLatin1Char('|') + animalQuery.trimmed() + QLatin1Char('|')
                        + QString::number(lastSlot);
    if (herd.keptReading != 0 && keptSummary.reading == herd.keptReading && keptSummary.key == key)
        return keptSummary.summary;

    auto summary = std::make_shared<HerdSummary>();
    summary->lastSlot = lastSlot;
    summary->animals.reserve(herd.animals.size());
    for (const AnimalHistory &animal : herd.animals)
        summary->animals.push_back({animal.id, hdsumSlotValues(AnimalTimeline(animal), herd, lastSlot)});
    keptSummary = KeptSummary{};
    if (herd.keptReading != 0)
        keptSummary = KeptSummary{herd.keptReading, key, summary};
    return summary;
}

} // namespace veyanimals
