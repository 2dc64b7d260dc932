/*
 * Cuts the time before an end date into quarters and counts recording dates in them.
 * buildHerdPeriods fills the table backwards from the end date, and walkRecordingDates then raises
 * the quarters' counts. The walk needs its dates newest first, because its period index only moves
 * down. Both write the caller's startDate: the first sets it, the second may move it back to a
 * recording date.
 */
#include "analysis/HerdIndicesPeriods.h"

#include "analysis/HerdIndicesValues.h"

namespace analysis {

std::vector<HerdPeriod> buildHerdPeriods(vb::Date endDate, int periods, vb::Date &startDate)
{
    startDate = values::addQuarters(endDate, -periods);
    std::vector<HerdPeriod> table(static_cast<std::size_t>(periods));
    vb::Date working = endDate;
    for (int k = periods; k >= 1; --k) {
        HerdPeriod &period = table[static_cast<std::size_t>(k - 1)];
        period.lastDay = working;
        working = values::addQuarters(working, -1);
        // The day after the previous quarter's end, so neighbours leave no gap: 31 May steps back
        // to 28 February in a common year, which makes the first day 1 March.
        period.firstDay = vb::Date{working.serial + 1};
        period.recordingDates = 0;
    }
    return table;
}

std::int32_t walkRecordingDates(const std::vector<std::int32_t> &dates, std::vector<HerdPeriod> &periods,
                                vb::Date &startDate)
{
    std::int32_t datePos = 1;
    const std::int32_t startDay = values::wholeDay(startDate);
    // Dates come newest first, so each is looked for from the period of the previous one down.
    int period = static_cast<int>(periods.size());
    for (const std::int32_t code : dates) {
        if (code <= startDay) {
            startDate = vb::Date{static_cast<double>(code)};
            return datePos;
        }
        if (!periods.empty()) {
            bool afterEnd = false;
            while (period >= 1) {
                const HerdPeriod &candidate = periods[static_cast<std::size_t>(period - 1)];
                if (code > values::wholeDay(candidate.lastDay)) {
                    // The period index stays put, so an older date can still match this period.
                    afterEnd = true;
                    break;
                }
                if (code >= values::wholeDay(candidate.firstDay))
                    break;
                --period;
            }
            if (period >= 1 && !afterEnd)
                ++periods[static_cast<std::size_t>(period - 1)].recordingDates;
        }
        ++datePos;
    }
    return datePos + 1;
}

} // namespace analysis
