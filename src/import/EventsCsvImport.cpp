#include "import/ProgramStages.h"

namespace import {

bool ImportEventsCSVData(CImportFile &, ImportRunData &)
{
    stageNotBuilt(QStringLiteral("ImportEventsCSVData"));
}

} // namespace import
