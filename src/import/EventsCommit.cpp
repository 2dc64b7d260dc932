#include "import/ProgramStages.h"

namespace import {

bool CreateEvents(CImportFile &, ImportRunData &)
{
    stageNotBuilt(QStringLiteral("CreateEvents"));
}

} // namespace import
