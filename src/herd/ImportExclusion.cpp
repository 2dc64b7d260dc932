/*
 * Decides which animals of an import are to be left out of the herd and marks them. The test
 * itself changes nothing and answers with a reason as text; the marking pass runs it over every
 * animal of the set and takes an empty reason as "keep". Marked animals stay in the set.
 */
#include "herd/ImportExclusion.h"

#include "veyanimals/HerdObjects.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

namespace herd {

QString WhyImportLeavesOut(const veyanimals::CLivestock &animal, const QString &enterprise, const FileSexCode *fileCode)
{
    // Tested first, so a reference animal gets this reason even when she is a female that has
    // calved.
    if (animal.LSDeleteInd == QLatin1String("R"))
        return QStringLiteral("the animal is a reference animal of the herd");
    const auto female = [&](const QString &code) {
        return vey::program().pf->GetRealSexFromCode(code, enterprise) == QLatin1String("F");
    };
    const bool calved = animal.Calvings.Usages.count() > 0;
    // The file's female the checks class otherwise has no calving: that is what leaves her out.
    if (!female(animal.Sex) && (calved || !fileCode || !female(fileCode->read)))
        return QStringLiteral("the animal is no female (sex code '%1'), and only females that have calved are loaded")
            .arg(fileCode ? fileCode->typed : animal.Sex.text());
    // Also reached by an animal now classed as no female whose file code reads as female.
    if (!calved)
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
        // Set before the callback runs, so leftOut already sees the animal as excluded.
        animal.LSDeleteInd = QStringLiteral("X");
        if (leftOut)
            leftOut(animal, why);
    }
    return true;
}

} // namespace herd
