#pragma once

// The single Livestock row of a diary type, sex and breed, and the end of an animal's running
// group feeds when it leaves the herd, calves or is dried off.

#include "vb/DateFunctions.h"

#include <cstdint>

namespace herd {

class AnimalBatchArray;

// The row of the animal's type, sex and breed (elements 1, 14, 15): True with its LSIDNo in
// lsid. Missing and create: made from elements 1 to 22 through CreateLSRecord. Two or more rows
// raise 33221 before anything is written; missing without create leaves lsid alone.
bool CheckDiaryAniExists(const AnimalBatchArray &batch, std::int32_t animal, std::int32_t &lsid, bool create);

// Feeds that start on or after the date are deleted; earlier ones are cut to end the day before.
// startedByDate True (calving, drying-off) takes only feeds running on the date with marker 0 or
// 1; False (sale, death) takes every feed with marker 0 or whose last day is on or after the date.
void EndRunningFeeds(std::int32_t animal, const vb::Date &date, bool startedByDate);

} // namespace herd
