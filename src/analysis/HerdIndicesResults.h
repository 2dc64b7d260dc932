#pragma once

// The columns of the engine's multi-period results (varResults), one row per quarter. The
// numbered pairs are the rates' denominators and numerators; the writer of the mastitis rates
// CSV reads them by these names.
namespace analysis::result {

inline constexpr int LactationNewInfectionBase = 1;
inline constexpr int LactationNewInfections = 2;
inline constexpr int DryNewInfectionBase = 3;
inline constexpr int DryNewInfections = 4;
inline constexpr int DryCureBase = 5;
inline constexpr int DryCures = 6;
inline constexpr int ChronicBase = 7;
inline constexpr int ChronicInfections = 8;
inline constexpr int HighCountBase = 9;
inline constexpr int HighCounts = 10;
inline constexpr int CowIncidence = 11;        // clinical cases per 100 cows per year, text
inline constexpr int QuarterIncidence = 12;    // quarter cases per 100 cows per year, text
inline constexpr int DryOriginRate = 13;       // text
inline constexpr int LactationOriginRate = 14; // text
inline constexpr int Recordings = 15;
inline constexpr int BulkCellCountSum = 16;
inline constexpr int HasCellCountData = 17; // -1 once a slot counts into the quarter
inline constexpr int HasClinicalData = 18;
inline constexpr int RecordingDates = 19;
inline constexpr int Calvings = 20;
inline constexpr int Count = 20;

} // namespace analysis::result
