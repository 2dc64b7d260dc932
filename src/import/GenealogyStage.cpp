#include "import/ProgramStages.h"

namespace import {

// This stage has nothing of its own to write and reports no progress: a pedigree list's parent
// links are written with the herd animal they belong to (LivestockCommit.cpp).
bool CreateGenealogyRecords(CImportFile &, ImportRunData &)
{
    return true;
}

} // namespace import
