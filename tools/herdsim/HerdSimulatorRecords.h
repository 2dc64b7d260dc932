#pragma once

// The herd's own records beyond the milk-recording extract, the ones a farm keeps in its herd
// software and hands over as an events file: lameness cases with their lesions, body-condition
// scores, sub-clinical mastitis found at high cell counts, pregnancy re-checks with the days in
// calf and negative diagnoses, the monthly grazing figures, and the calvings since the last milk
// recording (with their calves). They are drawn after the herd's history from a random stream of
// their own, so that the herd itself stays the same for a given seed.

#include <QString>
#include <cstdint>

namespace dao {
class Database;
}

namespace veyanimals {

struct HerdSimulationSettings;

// Adds the records to a dataset whose herd the simulator has just written (inside its transaction).
void addFarmRecords(dao::Database &db, const HerdSimulationSettings &settings);

// SQL condition on a row of Usage (named by alias) that is true for the events the events file
// carries and the extract does not: a cow's calving after the herd's last milk recording when she
// has calved before, and the farm's own pregnancy diagnoses (a negative one, or one with the days
// in calf). Every other calving and diagnosis is the milk recorder's.
QString eventsFileOnlyCondition(const QString &usage);

// The calf of a calving the events file carries: its ear tag, sex ("F" or "M") and line number.
struct SimulatedCalf {
    QString earTag;
    QString sex;
    QString lineNumber;
};
SimulatedCalf calfOfCalving(std::int32_t calvingUseId);

} // namespace veyanimals
