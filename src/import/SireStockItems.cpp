#include "import/ProgramStages.h"

namespace import {

bool UpdateSireStockItems(CImportFile &, ImportRunData &)
{
    stageNotBuilt(QStringLiteral("UpdateSireStockItems"));
}

} // namespace import
