#pragma once

#include <QString>
#include <cstdint>

namespace veyanimals {
class CAnimalsMain;
}

namespace herd {

// Keeps only the file animals this program imports: females with at least one calving. Every
// other animal, and every reference animal ("R"), is marked excluded ("X") in place; the female
// test is pf.GetRealSexFromCode of its sex code for the enterprise. The mode and the flag have no
// effect. Always True.
bool ExcludeUncalvedAnimals(std::int16_t mode, veyanimals::CAnimalsMain &animals, const QString &enterprise, bool flag);

} // namespace herd
