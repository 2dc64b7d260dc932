#include "herd/ImportExclusion.h"

#include "veyanimals/HerdObjects.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

namespace herd {

QString WhyImportLeavesOut(const veyanimals::CLivestock &animal, const QString &enterprise)
{
    if (animal.LSDeleteInd == QLatin1String("R"))
        return QStringLiteral("the animal is a reference animal of the herd");
    if (vey::program().pf->GetRealSexFromCode(animal.Sex, enterprise) != QLatin1String("F"))
        return QStringLiteral("the animal is no female (sex code '%1'), and only females that have calved are loaded")
            .arg(animal.Sex);
    if (animal.Calvings.Usages.count() == 0)
        return QStringLiteral("the animal has no calving, and only females that have calved are loaded");
    return {};
}

bool ExcludeUncalvedAnimals(std::int16_t, veyanimals::CAnimalsMain &animals, const QString &enterprise, bool,
                            const std::function<void(const veyanimals::CLivestock &, const QString &)> &leftOut)
{
    for (veyanimals::CLivestock &animal : animals.Animals) {
        const QString why = WhyImportLeavesOut(animal, enterprise);
        if (why.isEmpty())
            continue;
        animal.LSDeleteInd = QStringLiteral("X");
        if (leftOut)
            leftOut(animal, why);
    }
    return true;
}

} // namespace herd
