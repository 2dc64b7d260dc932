#pragma once

// The treatment keyword map: words of a treatment's description that name quarters, a mastitis
// severity or a lameness lesion site, applied to the mastitis and lameness events of a file.

#include <QString>

namespace veyanimals {
class CUsage;
}

namespace import {

class CImportFile;

// Sets the quarter flags and the location of a mastitis or lameness usage from the keywords
// found in its description (TreatmentKeywords.cpp).
void ApplyTreatmentKeywords(CImportFile &importer, veyanimals::CUsage &usage, const QString &text);

} // namespace import
