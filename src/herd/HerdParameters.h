#pragma once

#include <QString>
#include <cstdint>

namespace dao {
class Recordset;
}

namespace herd {

// The milk-recording dates of a stock type from the animals library: the first recordset gets one
// field "Code" (day numbers, newest first); the second is handed back as the library leaves it.
// The flags, number and texts are passed on as given.
void GetRecordingDates(const QString &stockType, dao::Recordset &first, dao::Recordset &second, bool flag1,
                       bool flag2, std::int32_t number, const QString &text1, const QString &text2, bool flag3,
                       bool flag4, bool flag5);

// The age band (0 to 14) of an age in whole months; every band includes both its bounds.
std::int32_t MonthsToBand(std::int32_t months);

// The dataset parameter BMHdForValidRec: once set (not 0) it is answered as it stands; while 0
// it becomes 15% of the dairy animals of the stock type on the farm at the working date (an
// empty type counts as "B"), rounded half to even and at least 10 (2 for demonstration data).
std::int32_t SetHerdMinimumForValidRecord(const QString &stockType);

// Cattle or no stock type given: g.g_dicBovineWeights becomes a new dictionary of the cattle's
// weights at the working date. Any other stock type leaves it as it is.
void LoadBovineWeights(const QString &stockType);

} // namespace herd
