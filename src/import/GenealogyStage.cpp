#include "import/ProgramStages.h"

namespace import {

bool CreateGenealogyRecords(CImportFile &, ImportRunData &)
{
    stageNotBuilt(QStringLiteral("CreateGenealogyRecords"));
}

} // namespace import
