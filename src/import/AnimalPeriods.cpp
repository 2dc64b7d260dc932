#include "import/PreImportChecks.h"
#include "import/ProgramStages.h"

namespace import {

void LoadOnFarmPeriods(PeriodTable &, std::int32_t)
{
    stageNotBuilt(QStringLiteral("LoadOnFarmPeriods"));
}

void LoadLactationPeriods(PeriodTable &, std::int32_t)
{
    stageNotBuilt(QStringLiteral("LoadLactationPeriods"));
}

} // namespace import
