#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace veyanimals {
class CAnimalsMain;
class CLivestock;
} // namespace veyanimals

namespace herd {

// Why the import leaves the file animal out, or empty where it keeps her: it keeps only females
// with at least one calving, never a reference animal ("R"). The female test is
// pf.GetRealSexFromCode of her sex code for the enterprise.
QString WhyImportLeavesOut(const veyanimals::CLivestock &animal, const QString &enterprise);

// Marks every animal the import leaves out (WhyImportLeavesOut) excluded ("X") in place, and tells
// leftOut, where given, of each with why. The mode and the flag have no effect. Always True.
bool ExcludeUncalvedAnimals(std::int16_t mode, veyanimals::CAnimalsMain &animals, const QString &enterprise, bool flag,
                            const std::function<void(const veyanimals::CLivestock &, const QString &)> &leftOut = {});

} // namespace herd
