#include "import/ImportModes.h"

namespace import {

namespace {

struct Row {
    std::int32_t mode;
    const char *tag;
    std::int32_t steps;
};

// The modes with a name or a step count of their own; every other code is "Generic" with none.
constexpr Row kModes[] = {
    {3, "JVR", 11},          {4, "Westfalia", 17},    {5, "BCMS", 4},
    {6, "NI Herd List", 4},  {8, "Uniform", 8},       {9, "Interherd", 15},
    {10, "Events CSV", 8},   {11, "Events from Treatment/Observation", 2},
    {12, "Generic", 5},      {13, "Generic", 7},      {14, "BreedPlan", 2},
    {15, "Lely", 13},        {16, "ICBF", 21},        {17, "Generic", 9},
    {18, "Results", 9},      {20, "Generic", 14},     {21, "CTS", 4},
    {22, "Zarvo", 4},        {23, "Generic", 4},      {24, "Grassroots", 6},
    {25, "Gallagher Smart TSI", 5}, {26, "Generic", 4}, {27, "Iconix Series", 5},
    {28, "Mobile Bovine", -1}, {29, "Mobile Sheep", -1}, {30, "Mobile Field", -1},
    {36, "ENG", 4},          {37, "Crystal", 13},     {38, "Delpro", 7},
    {39, "TruTest 3000", 5}, {40, "Digistar", 8},     {41, "Generic", 4},
    {43, "Ice Robotics", 13}, {44, "Agrinet", 13},    {1001, "Veyro", -1},
};

} // namespace

ImportMode ImportModeOf(std::int32_t mode)
{
    // The generic Quarnel modes share the dialog of file type 7.
    const std::int32_t dialog = (isQuarnelVariant(mode) || mode == kModeQuarnel) ? 7 : mode;
    for (const Row &row : kModes) {
        if (row.mode == mode)
            return {QString::fromUtf8(row.tag), dialog, row.steps};
    }
    return {QStringLiteral("Generic"), dialog, -1};
}

} // namespace import
