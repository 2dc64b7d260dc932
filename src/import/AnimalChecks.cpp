#include "import/PreImportChecks.h"
#include "import/ProgramStages.h"

namespace import {

void checkAnimals(PreImportCheckRun &)
{
    stageNotBuilt(QStringLiteral("checkAnimals"));
}

} // namespace import
