/*
 * Builds the mastitis contribution table of a herd. The lactation range and the quarters are fixed
 * first, then the herd history is loaded, and each animal's timeline adds its share to one local
 * table that replaces the caller's at the end.
 */
#include "veyanimals/CAniReports.h"

#include "veyanimals/HerdHistory.h"
#include "veyanimals/UdderHealthRules.h"
#include "veyshared/Declarations.h"
#include "vb/VbError.h"

#include <algorithm>
#include <cmath>

namespace veyanimals {

namespace {

// The animal left the herd for good before the day and neither calved nor had a mastitis event
// from then on: it adds nothing to any period from that day.
bool goneBefore(const AnimalHistory &animal, int day)
{
    const auto fromDay = [day](const auto &item) { return item.date >= day; };
    // Looks only at the last movement, so the movements must be in date order; an animal with none
    // is never gone. Left on day 100 but calved on day 120, it still counts for day 110.
    return !animal.movements.empty() && !animal.movements.back().entry && animal.movements.back().date < day
           && std::none_of(animal.calvings.begin(), animal.calvings.end(), [day](int date) { return date >= day; })
           && std::none_of(animal.mastitis.begin(), animal.mastitis.end(), fromDay);
}

} // namespace

void CAniReports::GetMastitisContribution1(ContributionTable &contribution, QString &stockType,
                                           vb::Date &endDate, QString &animalQuery,
                                           QString &lactationRange, bool flag, std::int16_t &periods)
{
    Q_UNUSED(flag);
    const auto &db = g().DBDll;
    if (!db)
        vb::raiseObjectNotSet(QStringLiteral("CAniReports"));
    const LactationRange range(lactationRange);
    // Zero or a negative number gives 4 rows; 6 gives 6.
    const int rows = periods >= 1 ? periods : 4;
    // The floor drops the time of day: 45000.75 becomes day 45000.
    const auto quarters = quarterPeriods(static_cast<int>(std::floor(endDate.serial)), rows);
    const HerdHistory herd = loadHerdHistory(*db, stockType, animalQuery);
    ContributionTable table(rows);
    // The skip below relies on the front quarter being the earliest one.
    const int firstDay = quarters.empty() ? 0 : quarters.front().first;
    for (const AnimalHistory &animal : herd.animals) {
        if (!quarters.empty() && goneBefore(animal, firstDay))
            continue;
        addContributions(AnimalTimeline(animal), range, quarters, table);
    }
    contribution = std::move(table);
}

} // namespace veyanimals
