#include "import/ProgramStages.h"

namespace import {

bool ImportEventsFromTreatments(CImportFile &, ImportRunData &)
{
    stageNotBuilt(QStringLiteral("ImportEventsFromTreatments"));
}

} // namespace import
