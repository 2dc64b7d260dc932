#pragma once

#include "vb/Variant.h"

#include <cstdint>
#include <vector>

namespace analysis {

// One quarter of the multi-period mode: its last and first day and the number of the herd's
// recording dates that fall in it.
struct HerdPeriod {
    vb::Date lastDay;
    vb::Date firstDay;
    std::int16_t recordingDates = 0;
};

// The quarters ending on the end date, earliest first. Each period's end is one quarter step back
// from the next period's end, so a day shortened by a short month carries on into the earlier
// periods; the start date is the end date moved back by all the quarters in one step.
std::vector<HerdPeriod> buildHerdPeriods(vb::Date endDate, int periods, vb::Date &startDate);

// Walks the recording dates (day numbers, newest first) into slots. Returns the slot of the newest
// date on or before the start date, which then moves to that date; when no date qualifies, the
// number of dates plus 2. With periods, each date after the start date counts in the period that
// holds it (none when it lies after the last period).
std::int32_t walkRecordingDates(const std::vector<std::int32_t> &dates, std::vector<HerdPeriod> &periods,
                                vb::Date &startDate);

} // namespace analysis
