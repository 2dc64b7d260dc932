// Checking Births (events files with new calves): repeated calvings of herd dams are dropped,
// calves are tied to dams that calved in the file, and the dams of the others are named, made
// or the calves left out, as the import's options say. Rules: docs/import-checks.md.
#include "import/AnimalCheckParts.h"
#include "import/CImportFile.h"
#include "import/ImportModes.h"

#include "veyanimals/HerdObjects.h"
#include "veyshared/ProgramAccess.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <vector>

namespace import {

namespace {

using veyanimals::CLivestock;
using veyanimals::CUsage;
using Calvings = QMap<QString, std::int32_t>; // management code "|" day -> the dam's LSIDNo

using vey::access::pf;

QString dayKey(const vb::Date &date) { return veyanimals::DayNumberKey(date); }

// Drops the new calvings of a herd dam that the file repeats or the dataset holds already.
void dropRepeatedCalvings(veyanimals::KeyedCollection<CUsage> &events, const QString &code, std::int32_t lsid,
                          bool calvingsOnly, Calvings &calvings)
{
    std::vector<QString> repeated;
    for (auto it = events.begin(); it != events.end(); ++it) {
        if (it->UseID != 0 || (calvingsOnly && it->DSIdentifier != QLatin1String("B")))
            continue;
        const QString key = code + QLatin1Char('|') + dayKey(it->UseDate);
        if (calvings.contains(key)) {
            repeated.push_back(it.key());
            continue;
        }
        calvings.insert(key, lsid);
        if (pf().DoesCalvingRecordExist(lsid, it->UseDate))
            repeated.push_back(it.key());
    }
    for (const QString &key : repeated)
        events.Remove(key);
}

// The item of the dams' calvings: the file's "B", else "Calved" (cattle) or "Lambed"; 0 for none.
std::int32_t calvingItem(const PreImportCheckRun &run)
{
    const QString name = run.importer.Enterprise.left(1).toUpper() == QLatin1String("B") ? QStringLiteral("Calved")
                                                                                          : QStringLiteral("Lambed");
    for (const QString &key : {QStringLiteral("B"), name})
        if (const veyanimals::CDeadstock *item = fileItem(run, key))
            return item->DSIDNo;
    return 0;
}

// A calving of the dam on the calf's birthday; one calving of an item a day.
void addCalving(CLivestock &dam, const vb::Date &date, std::int32_t item)
{
    CUsage probe;
    probe.UseDate = date;
    probe.UseDSID = item;
    if (item > 0 && !dam.Calvings.Usages.Exists(probe.UsageKey()))
        dam.Calvings.Create(date, item);
}

// Puts the dam of a dam reference into the file's list under damKey: a copy of the herd's
// animal when the herd knows her, else a new dam with a birth movement. A dam the list holds
// under that key already stays as she is.
CLivestock &addDam(PreImportCheckRun &run, const CLivestock &reference, const QString &damKey)
{
    veyanimals::CAnimals &animals = run.importer.ImportAnimals()->Animals;
    if (animals.Exists(damKey))
        return animals.Item(damKey);
    const bool eid2 = run.importer.bLinkEID2;
    const veyanimals::CAnimals &herd = run.importer.ExistingAnimals()->Animals;
    const QString mainId =
        herd.GetMainID(reference.EarTag(), eid2 ? QString() : QString(reference.EID()), {}, {},
                       eid2 ? QString(reference.EID2()) : QString());
    if (!mainId.isEmpty())
        return animals.Add(run.importer.ImportHandling()->CloneExistingAnimal(herd.Item(mainId)), damKey);
    CLivestock &dam = animals.Create(reference.EarTag(), reference.EID(), damKey, {}, {}, false, reference.EID2());
    dam.MgtCode = reference.MgtCode;
    if (vey::program().pf->IsNumbersOnly(dam.MgtCode.trimmed()))
        dam.MROID = dam.MgtCode.trimmed().toInt();
    dam.Sex = pf().GetDamSex(run.importer.Enterprise.left(1));
    dam.DOB = reference.DOB;
    dam.LSIDType = run.importer.Enterprise;
    dam.LSIDNo = -1;
    dam.Movements.Create(dam.DOB, QStringLiteral("B"), QString());
    return dam;
}

struct BirthLookups {
    Calvings calvings;
    QMap<QString, QString> newDams; // calf key -> ear tag given to the dam
    std::int32_t calvingItem = 0;
};

void checkCalf(PreImportCheckRun &run, CLivestock &calf, BirthLookups &lookups)
{
    CLivestock &genetic = calf.GeneticDam();
    CLivestock &surrogate = calf.SurrogateDam();
    const QString calfKey = genetic.Identifier.trimmed().toUpper() + QLatin1Char('|') + dayKey(calf.DOB);
    if (lookups.calvings.contains(calfKey)) {
        const std::int32_t dam = lookups.calvings.value(calfKey);
        genetic.LSIDNo = dam;
        surrogate.LSIDNo = dam;
        if (calf.Breed.isEmpty())
            calf.Breed = pf().NoNull(pf().GetLSField(dam, QStringLiteral("LSBreed")));
        return;
    }
    if (run.importer.ExcludeCalvedNoDam) {
        calf.LSIDNo = 0;
        genetic.Identifier.clear();
        surrogate.Identifier.clear();
        return;
    }
    veyanimals::CAnimals &animals = run.importer.ImportAnimals()->Animals;
    const bool markedGenetic = genetic.LSDeleteInd == QLatin1String("L");
    if (lookups.newDams.contains(calfKey)) {
        genetic.setEarTag(lookups.newDams.value(calfKey));
        if (surrogate.EarTag().isEmpty())
            surrogate.setEarTag(genetic.EarTag());
        if (markedGenetic) {
            // The dam is in the list only when an earlier calf of hers made her.
            if (animals.Exists(genetic.Identifier))
                addCalving(animals.Item(genetic.Identifier), calf.DOB, lookups.calvingItem);
            genetic.LSDeleteInd.clear();
        }
        if (surrogate.LSDeleteInd == QLatin1String("L"))
            surrogate.LSDeleteInd.clear();
        return;
    }
    if (genetic.EarTag().isEmpty())
        genetic.setEarTag(animals.GetNextInvalidNumber(false));
    if (surrogate.EarTag().isEmpty())
        surrogate.setEarTag(genetic.EarTag());
    lookups.newDams.insert(calfKey, genetic.EarTag());
    if (!run.importer.CreateDamFromCalved)
        return;
    if (markedGenetic) {
        addCalving(addDam(run, genetic, genetic.Identifier), calf.DOB, lookups.calvingItem);
        genetic.LSDeleteInd.clear();
    }
    if (surrogate.LSDeleteInd == QLatin1String("L") && !surrogate.Identifier.isEmpty() &&
        surrogate.Identifier != genetic.Identifier) {
        addDam(run, surrogate, surrogate.Identifier);
        surrogate.LSDeleteInd.clear();
    }
}

} // namespace

void checkBirths(PreImportCheckRun &run)
{
    announceSection(run, QStringLiteral("Checking Births"));
    if (run.importer.ImportType() != kModeEventsCSV || !run.data.blnNewAnimals)
        return;
    veyanimals::CAnimals &animals = run.importer.ImportAnimals()->Animals;
    BirthLookups lookups;
    for (CLivestock &animal : animals) {
        if (animal.LSIDNo <= 0)
            continue;
        dropRepeatedCalvings(animal.Usages.Usages, animal.MgtCode, animal.LSIDNo, true, lookups.calvings);
        dropRepeatedCalvings(animal.Calvings.Usages, animal.MgtCode.trimmed().toUpper(), animal.LSIDNo, false,
                             lookups.calvings);
    }
    lookups.calvingItem = calvingItem(run);
    // The calves are those of the file; the dams made for them here are not calves.
    std::vector<QString> calves;
    for (auto it = animals.begin(); it != animals.end(); ++it)
        if (it->LSIDNo == -1)
            calves.push_back(it.key());
    for (const QString &key : calves)
        checkCalf(run, animals.Item(key), lookups);
}

} // namespace import
