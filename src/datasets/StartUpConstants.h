#pragma once

namespace datasets {

// Program name, version, last-used dataset and PC identifier on g (once, at start-up).
void SetProgramDetails();
// The program-wide constants on g, and the working date from the calendar (once, at start-up).
void SetStartUpConstants();
// This and last year-end from the open dataset and, when setToday, the working date g_dtmToday.
void SetTodayAndYearEnds(bool setToday);

} // namespace datasets
