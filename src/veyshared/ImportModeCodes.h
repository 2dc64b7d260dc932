#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>

// The import modes by their codes, below every library that tests a mode (the herd writers and
// the readers as well as the import run).
namespace vey::modes {

// The codes of the modes, by the file or source each reads.
inline constexpr std::int32_t kModeQuarnel1 = 1; // the Quarnel herd file's two variants
inline constexpr std::int32_t kModeQuarnel2 = 2;
inline constexpr std::int32_t kModeJVR = 3;
inline constexpr std::int32_t kModeWestfalia = 4;
inline constexpr std::int32_t kModeBCMS = 5;
inline constexpr std::int32_t kModeNIHerdList = 6;
inline constexpr std::int32_t kModeUniform = 8;
inline constexpr std::int32_t kModeInterherd = 9;
inline constexpr std::int32_t kModeEventsCSV = 10;
inline constexpr std::int32_t kModeEventsFromTreatments = 11;
inline constexpr std::int32_t kModeATL = 12;
inline constexpr std::int32_t kModeDairyMaster = 13;
inline constexpr std::int32_t kModeBreedPlan = 14;
inline constexpr std::int32_t kModeLely = 15;
inline constexpr std::int32_t kModeICBF = 16;
inline constexpr std::int32_t kModeGenericList = 17;
inline constexpr std::int32_t kModeResults = 18;
inline constexpr std::int32_t kModeQuarnel = 20; // checked, then read as variant 1 or 2
inline constexpr std::int32_t kModeCTS = 21;
inline constexpr std::int32_t kModeZarvo = 22;
inline constexpr std::int32_t kModeFabdec = 23;
inline constexpr std::int32_t kModeGrassroots = 24;
inline constexpr std::int32_t kModeGallagherSmartTSI = 25;
inline constexpr std::int32_t kModeTagBucket = 26;
inline constexpr std::int32_t kModeIconixSeries = 27;
inline constexpr std::int32_t kModeMobileBovine = 28; // mobile data: 28 to 33
inline constexpr std::int32_t kModeMobileSheep = 29;
inline constexpr std::int32_t kModeMobileField = 30;
inline constexpr std::int32_t kModeMobile31 = 31;
inline constexpr std::int32_t kModeMobile32 = 32;
inline constexpr std::int32_t kModeMobile33 = 33;
inline constexpr std::int32_t kModeENG = 36;
inline constexpr std::int32_t kModeCrystal = 37;
inline constexpr std::int32_t kModeDelpro = 38;
inline constexpr std::int32_t kModeTruTest3000 = 39;
inline constexpr std::int32_t kModeDigistar = 40;
inline constexpr std::int32_t kModeFullwoodYield = 41;
inline constexpr std::int32_t kModeIceRobotics = 43;
inline constexpr std::int32_t kModeAgrinet = 44;
inline constexpr std::int32_t kModeFamilyDataset = 1001;
inline constexpr std::int32_t kModeEmployeeHours = 1006;

// Groups of modes that the run treats alike.
inline bool modeIn(std::int32_t mode, std::initializer_list<std::int32_t> modes)
{
    return std::find(modes.begin(), modes.end(), mode) != modes.end();
}
// The mobile data of animals (cattle and sheep).
inline bool isMobileAnimalMode(std::int32_t mode) { return mode == kModeMobileBovine || mode == kModeMobileSheep; }
inline bool isQuarnelVariant(std::int32_t mode) { return mode == kModeQuarnel1 || mode == kModeQuarnel2; }
// The registry holding lists.
inline bool isHoldingListMode(std::int32_t mode)
{
    return mode == kModeBCMS || mode == kModeNIHerdList || mode == kModeCTS || mode == kModeZarvo;
}
inline bool isWeighScaleMode(std::int32_t mode)
{
    return mode == kModeGallagherSmartTSI || mode == kModeIconixSeries || mode == kModeTruTest3000;
}

} // namespace vey::modes
