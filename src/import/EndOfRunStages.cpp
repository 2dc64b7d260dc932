#include "import/ProgramStages.h"

namespace import {

bool CreateFeedRecordsStage(CImportFile &, ImportRunData &)
{
    stageNotBuilt(QStringLiteral("CreateFeedRecords"));
}

bool EndOfRunReportStage(CImportFile &, ImportRunData &)
{
    stageNotBuilt(QStringLiteral("EndOfRunReport"));
}

} // namespace import
