#include "import/PreImportChecks.h"
#include "import/ProgramStages.h"

namespace import {

void checkBirths(PreImportCheckRun &)
{
    stageNotBuilt(QStringLiteral("checkBirths"));
}

} // namespace import
