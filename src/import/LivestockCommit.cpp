#include "import/ProgramStages.h"

namespace import {

bool CreateLivestockRecords(CImportFile &, ImportRunData &)
{
    stageNotBuilt(QStringLiteral("CreateLivestockRecords"));
}

} // namespace import
