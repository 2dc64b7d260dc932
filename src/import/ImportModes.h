#pragma once

#include "veyshared/ImportModeCodes.h"

#include <QString>
#include <cstdint>

namespace import {

// What one import mode is, as the import object and its run see it.
struct ImportMode {
    QString tag;                 // display name ("JVR", "Events CSV", "Generic" ...)
    std::int32_t dialogFileType; // the file type of its open-file dialog
    std::int32_t progressSteps;  // steps of the run's own sections; -1 leaves the count as it is
};

// The mode of a code; a code the table does not name is "Generic" with no steps of its own.
ImportMode ImportModeOf(std::int32_t mode);

// The mode codes by name (kModeJVR ...) and their groups, as the whole program knows them.
using namespace vey::modes;

// A source-list entry of this type stands for the family's dataset files (becomes 1001).
inline constexpr std::int32_t kSourceFamilyDataset = 1000;

} // namespace import
