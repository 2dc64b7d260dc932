// Import mode 11: an event of one item made for every stored treatment of another, unless the
// animal already has that event on the day.
#include "import/ImportRunData.h"
#include "import/ProgramStages.h"
#include "import/TreatmentKeywords.h"

#include "veyanimals/HerdObjects.h"

namespace import {

namespace {

// Walks the herd's stored usages and, for each one of the treatment item, makes an event of the
// other item on the same day. The animal is shared between the herd and the import, so an event
// made here is at once among those the next treatment is tested against. Once the walk is over,
// the treatment keywords are applied to the imported animals' usages. The herd must have been
// loaded with the usages of both items.
QString createdDescription(const QString &treatment, const QString &comment)
{
    if (comment.isEmpty())
        return treatment;
    // A bar parts the two texts only where the treatment has one: Trim and Check give Trim|Check,
    // while an empty treatment gives Check.
    return treatment.trimmed().isEmpty() ? treatment + comment : treatment + QLatin1Char('|') + comment;
}

} // namespace

bool ImportEventsFromTreatments(CImportFile &importer, ImportRunData &run)
{
    run.processedLines = 0;
    importer.UsageFileProcessedLines = 0;
    veyanimals::CAnimals &existing = importer.ExistingAnimals()->Animals;
    veyanimals::CAnimals &imported = importer.ImportAnimals()->Animals;
    for (const QString &key : existing.Keys()) {
        const std::shared_ptr<veyanimals::CLivestock> animal = existing.ItemObject(key);
        veyanimals::KeyedCollection<veyanimals::CUsage> &usages = animal->Usages.Usages;
        if (usages.count() == 0)
            continue;
        const QString identifier = animal->Identifier;
        // The events made below join the collection being walked; they are of another item.
        for (const QString &usageKey : usages.Keys()) {
            const veyanimals::CUsage &treatment = usages.Item(usageKey);
            if (treatment.UseDSID != importer.TreatmentDSID)
                continue;
            // Made only for its key of day and item. Two treatments on one day give one event, as
            // the second finds the event made for the first.
            veyanimals::CUsage probe;
            probe.UseDate = treatment.UseDate;
            probe.UseDSID = importer.EventToCreateDSID;
            if (usages.Exists(probe.UsageKey()))
                continue;
            // An animal joins the import with its first new event, so one that needs none stays
            // out.
            if (!imported.Exists(identifier))
                imported.Add(animal, identifier);
            imported.Item(identifier)
                .Usages.Create(treatment.UseDate, importer.EventToCreateDSID, QString(), importer.EventToCreateUseSubType,
                               0, QString(), createdDescription(treatment.UseDesc, importer.EventToCreateComment));
            ++importer.UsageFileProcessedLines;
        }
    }
    for (veyanimals::CLivestock &animal : imported)
        for (veyanimals::CUsage &usage : animal.Usages.Usages)
            ApplyTreatmentKeywords(importer, usage, usage.UseDesc);
    run.processedLines = importer.UsageFileProcessedLines;
    return true;
}

} // namespace import
