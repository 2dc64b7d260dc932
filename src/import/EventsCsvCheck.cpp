#include "import/ProgramStages.h"

namespace import {

bool ValidUsageImportFile(CImportFile &, ImportRunData &)
{
    stageNotBuilt(QStringLiteral("ValidUsageImportFile"));
}

} // namespace import
