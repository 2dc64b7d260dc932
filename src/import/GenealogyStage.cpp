#include "import/ProgramStages.h"

namespace import {

// Sires and dams are linked by the events stage; this stage has nothing of its own to write and
// reports no progress.
bool CreateGenealogyRecords(CImportFile &, ImportRunData &)
{
    return true;
}

} // namespace import
