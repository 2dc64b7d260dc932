#include "import/PreImportChecks.h"
#include "import/ProgramStages.h"

namespace import {

void matchAnimals(PreImportCheckRun &)
{
    stageNotBuilt(QStringLiteral("matchAnimals"));
}

} // namespace import
