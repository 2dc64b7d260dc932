// Sections 13 and 14 of the pre-import checks: the parlour-link modes' recordings regrouped
// by milking time, the final data quality and the completion. Rules: docs/import-checks.md.
#include "import/ImportModes.h"
#include "import/PreImportChecks.h"

#include "dao/Recordset.h"
#include "import/CImportFile.h"
#include "veyshared/DAO_ADO_Functions.h"
#include "veyshared/ProgramObjects.h"

#include <QMap>
#include <QStringList>
#include <vector>

namespace import {

namespace {

// Pairs a yield field with its time as a part of a day, so one loop can serve all three: 12:45 is
// 765 of 1440 minutes, or 0.53125. The last time, 1439 of 1440, still falls on the same day.
struct MilkingTime {
    double veyanimals::CRecording::*yield;
    double dayFraction;
};

// 04:50, 12:45 and 23:59.
const std::array<MilkingTime, 3> kMilkingTimes = {{{&veyanimals::CRecording::Qty1, (4 * 60 + 50) / 1440.0},
                                                   {&veyanimals::CRecording::Qty2, (12 * 60 + 45) / 1440.0},
                                                   {&veyanimals::CRecording::Qty3, (23 * 60 + 59) / 1440.0}}};

// A herd animal's file animals merged into the first of them.
struct MergedAnimal {
    // Points into the importer's animal list and owns nothing; it is valid only while that animal
    // stays in the list.
    veyanimals::CLivestock *first = nullptr;
    std::vector<veyanimals::CRecording> recordings; // the others' recordings, split with the first's
};

// Serves events and calvings alike, since both are held as usages. Animals are merged in list
// order, so where several hold the same key the earliest one's entry wins.
void copyUsages(veyanimals::CUsages &from, veyanimals::CUsages &to)
{
    for (const veyanimals::CUsage &u : from.Usages) {
        // One event of an item on a day: the first animal's stays.
        if (to.Usages.Exists(u.UsageKey()))
            continue;
        to.Create(u.UseDate, u.UseDSID, u.DSIdentifier, u.UseSubType, u.UseID, u.UseDSIDType, u.UseDesc,
                  u.UseQtyPerDay, u.UseAddInfo1, u.UseBatchNo, u.UseQuarterBL, u.UseQuarterBR, u.UseQuarterFL,
                  u.UseQuarterFR, u.UseDays, u.UseValue, u.UseNAID, u.UseNAIDDesc, u.UseDSLoc, u.ImplantSireName,
                  u.UseLSSize, u.ImplantDamName);
    }
}

// File animals tied to one herd animal become one: the first keeps the others' events and
// calvings (and their recordings, for the split); the others leave the file.
std::vector<MergedAnimal> mergeAnimals(veyanimals::CAnimals &animals)
{
    // For file animals with LSIDNo 7, 0 and 7, the first makes an entry, the second is passed
    // over, and the third gives its recordings, events and calvings to that entry and is removed.
    // Two animals stay in the file.
    std::vector<MergedAnimal> merged;
    QMap<std::int32_t, std::size_t> byHerdAnimal;
    QStringList removed;
    for (auto it = animals.begin(); it != animals.end(); ++it) {
        veyanimals::CLivestock &animal = *it;
        // Animals not tied to a herd animal stay in the file but get no entry, so their recordings
        // are not regrouped.
        if (animal.LSIDNo <= 0)
            continue;
        if (!byHerdAnimal.contains(animal.LSIDNo)) {
            // The position is stored rather than a pointer, because the vector may move its
            // entries as it grows.
            byHerdAnimal.insert(animal.LSIDNo, merged.size());
            merged.push_back({&animal, {}});
            continue;
        }
        MergedAnimal &target = merged[byHerdAnimal.value(animal.LSIDNo)];
        for (const veyanimals::CRecording &recording : animal.MilkRecordings.Recordings)
            target.recordings.push_back(recording);
        copyUsages(animal.Usages, target.first->Usages);
        copyUsages(animal.Calvings, target.first->Calvings);
        removed << it.key();
    }
    // Removal waits until the loop is over, so the list does not change under its iterator, and by
    // then everything worth keeping has been copied.
    for (const QString &key : removed)
        animals.Remove(key);
    return merged;
}

// Yields of 12.5, 0 and 9 give two rows, at 04:50 and 23:59; a zero or negative yield gives none.
void addMilkings(dao::Recordset &milkings, const veyanimals::CLivestock &animal,
                 const veyanimals::CRecording &recording)
{
    for (const MilkingTime &time : kMilkingTimes) {
        const double yield = recording.*time.yield;
        if (yield <= 0)
            continue;
        milkings.addNew();
        milkings.setValue("LineNo", animal.MgtCode);
        // Adds the time to the day's serial, so the recording date must carry no time of its own:
        // 45000 with Qty2 becomes 45000.53125.
        milkings.setValue("RecDate", vb::Date{recording.RecordingDate.serial + time.dayFraction});
        milkings.setValue("Milk", yield);
        milkings.setValue("AnimalID", animal.Identifier.text());
        milkings.update();
    }
}

} // namespace

void SplitIntoMilkings(dao::Recordset &milkings, veyanimals::CLivestock &animal,
                       const std::vector<veyanimals::CRecording> &further)
{
    auto &recordings = animal.MilkRecordings.Recordings;
    for (auto it = recordings.begin(); it != recordings.end(); ++it) {
        addMilkings(milkings, animal, *it);
        recordings.Remove(it.key());
    }
    // Recordings of merged animals are written under the first animal's code and identifier, the
    // only ones sortRecordings can find again.
    for (const veyanimals::CRecording &recording : further)
        addMilkings(milkings, animal, recording);
}

// Takes the recordings apart into single milkings, lets SetParlourMilkRecordingDetails group them
// by RecordingsPerDay, and builds new recordings on the animals from the result.
void sortRecordings(PreImportCheckRun &run)
{
    // Announced before the mode is tested, so the section count runs on in modes that have nothing
    // to sort.
    announceSection(run, QStringLiteral("Sorting Recordings"));
    CImportFile &importer = run.importer;
    const std::int32_t mode = importer.ImportType();
    // Without any match no file animal is tied to a herd animal, and there would be nothing to
    // merge.
    if ((mode != kModeDairyMaster && mode != kModeFabdec) || !run.anyMatch)
        return;

    std::vector<MergedAnimal> merged = mergeAnimals(importer.ImportAnimals()->Animals);
    veyanimals::cImport_Functions &functions = importer.ImportFunctions();
    dao::Recordset recordings, milkings, extra;
    std::int32_t modeArgument = mode;
    functions.CreateParlourMilkImportRecordsets(modeArgument, recordings, milkings, extra, true);
    QMap<QString, veyanimals::CLivestock *> byIdentifier;
    for (MergedAnimal &animal : merged) {
        SplitIntoMilkings(milkings, *animal.first, animal.recordings);
        // Links the rows back to their animals. The key must equal the AnimalID written by
        // addMilkings.
        byIdentifier.insert(animal.first->Identifier, animal.first);
    }
    functions.SetParlourMilkRecordingDetails(milkings, recordings, extra, importer.RecordingsPerDay);
    if (!vey::program().DAOFuncs->ADORecordsExistNew(recordings))
        return;
    for (recordings.moveFirst(); !recordings.eof(); recordings.moveNext()) {
        // An identifier not in the map gives a null pointer, and its row is passed over.
        veyanimals::CLivestock *animal = byIdentifier.value(recordings.value("AnimalID").toString());
        if (!animal)
            continue;
        animal->MilkRecordings.Create(recordings.value("RecDate").toDate(), recordings.value("Rec1").toDouble(),
                                      recordings.value("Rec2").toDouble(), recordings.value("Rec3").toDouble(),
                                      recordings.value("Fat").toDouble(), recordings.value("Lactose").toDouble(),
                                      recordings.value("Protein").toDouble(), recordings.value("CellBScan").toDouble());
    }
}

void announceQualityResults(PreImportCheckRun &run, bool finalCall)
{
    run.importer.ImportFunctions().CalculateDataQuality(run.qualityTallies, run.zQuarters, run.lQuarters,
                                                        run.qualityResults);
    QStringList results;
    // Starts at 1 because entry 0 is unused; the text always has six parts and five bars, even
    // where a result is empty.
    for (std::size_t i = 1; i < run.qualityResults.size(); ++i)
        results << run.qualityResults[i].toString();
    emit run.importer.QualityResultsUpdated(vb::Variant(results.join(QLatin1Char('|'))), finalCall);
}

// Must run last, as it closes the recordsets and empties the lookups the earlier sections read.
// The count it sends is taken after the merging, so animals merged away are no longer in it.
void completeChecks(PreImportCheckRun &run)
{
    emit run.importer.QualityUpdated(run.importer.ImportAnimals()->Animals.count(), 100.0f);
    announceQualityResults(run, true);
    announceSection(run, QStringLiteral("Pre-Import Check Complete"));
    for (dao::Recordset *rs : {&run.groupsRS, &run.unitsRS})
        if (rs->isOpen())
            rs->close();
    run.groups.clear();
    run.units.clear();
    run.operators.clear();
    run.customers.clear();
}

} // namespace import
