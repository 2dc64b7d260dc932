#include "import/ProgramStages.h"

namespace import {

bool CreateRecordings(CImportFile &, ImportRunData &)
{
    stageNotBuilt(QStringLiteral("CreateRecordings"));
}

} // namespace import
