#include "import/TreatmentKeywords.h"

namespace import {

void ApplyTreatmentKeywords(CImportFile &, veyanimals::CUsage &, const QString &)
{
}

} // namespace import
