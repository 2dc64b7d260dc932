#include "herd/ImportExclusion.h"

#include "veyanimals/HerdObjects.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

namespace herd {

bool ExcludeUncalvedAnimals(std::int16_t, veyanimals::CAnimalsMain &animals, const QString &enterprise, bool)
{
    vey::PublicFunctions &pf = *vey::program().pf;
    for (veyanimals::CLivestock &animal : animals.Animals) {
        const bool keep = animal.LSDeleteInd != QLatin1String("R") && animal.Calvings.Usages.count() > 0 &&
                          pf.GetRealSexFromCode(animal.Sex, enterprise) == QLatin1String("F");
        if (!keep)
            animal.LSDeleteInd = QStringLiteral("X");
    }
    return true;
}

} // namespace herd
