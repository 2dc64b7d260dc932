#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace veyanimals {
class CAnimalsMain;
class CLivestock;
} // namespace veyanimals

namespace herd {

// An animal's sex code as its file gave it, before the checks class the animal by what its
// records show (a heifer without a calving or a service may be classed a male): as typed, and as
// the reader read it for the enterprise.
struct FileSexCode {
    QString typed;
    QString read;
};

// Why the import leaves the file animal out, or empty where it keeps her: it keeps only females
// with at least one calving, never a reference animal ("R"). The female test is
// pf.GetRealSexFromCode of her sex code for the enterprise. Where the file's own code is given,
// the note names it as typed, and an animal read as a female is left out for having no calving.
QString WhyImportLeavesOut(const veyanimals::CLivestock &animal, const QString &enterprise,
                           const FileSexCode *fileCode = nullptr);

// Marks every animal the import leaves out (WhyImportLeavesOut) excluded ("X") in place, and tells
// leftOut, where given, of each with why. The mode and the flag have no effect. Always True.
bool ExcludeUncalvedAnimals(std::int16_t mode, veyanimals::CAnimalsMain &animals, const QString &enterprise, bool flag,
                            const std::function<void(const veyanimals::CLivestock &, const QString &)> &leftOut = {});

} // namespace herd
