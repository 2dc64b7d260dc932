#include "veyanimals/CAniReports.h"

#include "veyanimals/HerdHistory.h"
#include "veyanimals/UdderHealthRules.h"
#include "veyshared/Declarations.h"
#include "vb/VbError.h"

#include <cmath>

namespace veyanimals {

void CAniReports::GetMastitisContribution1(ContributionTable &contribution, QString &stockType,
                                           vb::Date &endDate, QString &animalQuery,
                                           QString &lactationRange, bool flag, std::int16_t &periods)
{
    Q_UNUSED(flag);
    const auto &db = g().DBDll;
    if (!db)
        vb::raiseObjectNotSet(QStringLiteral("CAniReports"));
    const LactationRange range(lactationRange);
    const int rows = periods >= 1 ? periods : 4;
    const auto quarters = quarterPeriods(static_cast<int>(std::floor(endDate.serial)), rows);
    const HerdHistory herd = loadHerdHistory(*db, stockType, animalQuery);
    ContributionTable table(rows);
    for (const AnimalHistory &animal : herd.animals)
        addContributions(AnimalTimeline(animal), range, quarters, table);
    contribution = std::move(table);
}

} // namespace veyanimals
