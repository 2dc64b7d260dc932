#include "import/ProgramStages.h"

namespace import {

bool CommitSequence(CImportFile &, ImportRunData &)
{
    stageNotBuilt(QStringLiteral("CommitSequence"));
}

} // namespace import
