#include "import/ProgramStages.h"

namespace import {

bool CreateJohnesResults(CImportFile &, ImportRunData &)
{
    stageNotBuilt(QStringLiteral("CreateJohnesResults"));
}

} // namespace import
