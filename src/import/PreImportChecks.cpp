#include "import/ProgramStages.h"

namespace import {

bool PreImportChecksStage(CImportFile &, ImportRunData &)
{
    stageNotBuilt(QStringLiteral("PreImportChecks"));
}

} // namespace import
