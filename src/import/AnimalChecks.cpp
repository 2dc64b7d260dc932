// Checking Animals: each file animal is put into the shape the commit stages expect (identity,
// sex, movements with their customers, parents, group, usages, cull marker), with progress and
// interim data-quality results. Rules: docs/import-checks.md.
#include "import/AnimalCheckParts.h"
#include "import/CImportFile.h"
#include "import/ImportModes.h"
#include "import/readers/ReaderReject.h"

#include "vb/DateFunctions.h"
#include "vb/Format.h"
#include "veyanimals/HerdObjects.h"
#include "veyanimals/MovementsTaken.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramAccess.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <vector>

namespace import {

namespace {

using veyanimals::CLivestock;

using vey::access::pf;
using vey::access::g;

QString familyOf(const CLivestock &animal) { return animal.LSIDType.left(1); }

bool isNumeric(const QString &text)
{
    bool ok = false;
    text.trimmed().toDouble(&ok);
    return ok;
}

bool treatmentsInMode4(const PreImportCheckRun &run)
{
    return run.importer.ImportType() == kModeWestfalia && run.importer.TreatmentsLoad();
}

void cleanIdentity(CLivestock &animal)
{
    if (!isNumeric(animal.PedNo) && pf().FormatEartag(animal.PedNo) == pf().FormatEartag(animal.EarTag()))
        animal.PedNo.clear();
    animal.FHNo = vey::program().pf->FormatFHNo(animal.FHNo);
}

std::int32_t sourceOrDestination(PreImportCheckRun &run, const veyanimals::CMovement &movement)
{
    if (!movement.MoveSorDest.isEmpty())
        return findOrAddCustomer(run.customers, movement.MoveSorDest, movement.MoveSorDestType);
    return movement.MoveType == QLatin1String("B") ? run.enterpriseSource : run.notRecordedCustomer;
}

// A drying off on the day an animal is bought in is not the herd's: it is struck, and the run's
// notes say so. A cow the herd holds as that day begins (she leaves and comes back on it) keeps
// hers.
void dropDryOffsOfPurchaseDay(PreImportCheckRun &run, CLivestock &animal, const vb::Date &bought)
{
    if (veyanimals::OnFarmAsDayBegins(animal.Movements, bought))
        return;
    std::vector<QString> struck;
    for (auto it = animal.Usages.Usages.begin(); it != animal.Usages.Usages.end(); ++it)
        if (it->DSIdentifier == QLatin1String("D") && it->UseDate == bought)
            struck.push_back(it.key());
    for (const QString &key : struck) {
        const veyanimals::CUsage &dryOff = animal.Usages.Usages.Item(key);
        const QString day = vb::formatDate(dryOff.UseDate, QStringLiteral("dd/mm/yyyy"));
        // The event's own line, else the animal's where the reader keeps none for its events.
        const std::int32_t line = dryOff.FileLine != 0 ? dryOff.FileLine : animal.FileLine;
        animal.Usages.Usages.Remove(key);
        readers::ReaderReject note{line, QStringLiteral("animal ") + animal.EarTag() + QStringLiteral(": drying off on ") + day,
                                   QStringLiteral("a drying off on the day the animal is bought in is not kept")};
        veylinks::appendReject(run.data.jvrRejects, note);
    }
}

// Counts the animal's birth and purchase movements, ties every movement to its customers and
// notes the open-ended ones.
int checkMovements(PreImportCheckRun &run, CLivestock &animal, AnimalCheckDates &dates)
{
    int onFarm = 0;
    for (veyanimals::CMovement &movement : animal.Movements.Movements) {
        if (movement.MoveType == QLatin1String("B") || movement.MoveType == QLatin1String("P")) {
            ++onFarm;
            if (movement.MoveType == QLatin1String("P"))
                dropDryOffsOfPurchaseDay(run, animal, movement.MoveDate);
            if (movement.MoveDate.serial > dates.latestActivity.serial)
                dates.latestActivity = movement.MoveDate;
        } else if (dayOf(movement.MoveDate) == kOpenEndedDay && !dates.openEnded.contains(movement.MovementKey())) {
            dates.openEnded << movement.MovementKey();
        }
        if (movement.MoveSorDestNAID == 0) {
            const std::int32_t id = sourceOrDestination(run, movement);
            if (id > 0)
                movement.MoveSorDestNAID = id;
        }
        if (movement.MoveFirstHoldingNAID == 0 && !movement.MoveFirstHolding.isEmpty()) {
            const std::int32_t id = findOrAddCustomer(run.customers, movement.MoveFirstHolding,
                                                      movement.MoveFirstHoldingType);
            if (id > 0)
                movement.MoveFirstHoldingNAID = id;
        }
    }
    return onFarm;
}

// A parent named as unknown stands for the dataset's reference animal of that name; true when
// it was tied to it here.
bool linkParent(CLivestock &parent, const QString &unknownName, std::int32_t referenceId)
{
    parent.setEarTag(parent.EarTag().toUpper());
    if (parent.EarTag() != unknownName || parent.LSIDNo != 0)
        return false;
    parent.setEarTag(QString());
    parent.Identifier.clear();
    parent.LSIDNo = referenceId;
    return true;
}

void checkAnimalRecord(PreImportCheckRun &run, CLivestock &animal, AnimalCheckDates &dates)
{
    const std::int32_t mode = run.importer.ImportType();
    animal.setEarTag(animal.EarTag().toUpper());
    const QString family = familyOf(animal);
    if (!isHoldingListMode(mode) && mode != kModeMobileBovine && mode != kModeMobileSheep && animal.LactNo == 0 &&
        animal.Sex == pf().GetDamSex(family) && animal.MilkRecordings.Recordings.count() == 0 &&
        animal.Calvings.Usages.count() == 0)
        animal.Sex = pf().GetLact0Sex(family);
    const int onFarm = checkMovements(run, animal, dates);
    if (onFarm == 0 && animal.LSDeleteInd.isEmpty())
        animal.Movements.Create(animal.DOB, QStringLiteral("B"), QString());
    // A parent not made yet reads as an empty one, which none of these rules changes: making it
    // here would cost three empty animals for every animal read.
    const auto [sire, geneticDam, surrogateDam] = animal.madeParents();
    if (sire) {
        sire->FHNo = vey::program().pf->FormatFHNo(sire->FHNo);
        if (linkParent(*sire, QStringLiteral("UNKNOWN SIRE"), run.importer.RefSireLSID()))
            sire->FHNo.clear();
    }
    for (CLivestock *dam : {geneticDam, surrogateDam})
        if (dam)
            linkParent(*dam, QStringLiteral("UNKNOWN DAM"), run.importer.RefDamLSID());
}

// The rules of a mode-4 treatments load for a description of digits only: false when the animal
// is to stay without a group, group set when an existing "GROUP n" or "n GROUP" serves.
bool numberedGroupAllowed(PreImportCheckRun &run, CLivestock &animal, const QString &enterprise)
{
    const bool isNew = animal.LSIDNo == 0;
    if (animal.EarTag().trimmed().isEmpty() ||
        (isNew && animal.EarTag().toUpper().startsWith(QLatin1String("INVALID"))))
        return false;
    if (isNew) {
        const vb::Date born = animal.DOBDefault ? vb::DateSerial(1985, 1, 1) : animal.DOB;
        if (vb::DateDiff(QStringLiteral("d"), born, g().g_dtmToday) > 30)
            return false;
    }
    for (const QString &key : {enterprise + QStringLiteral("GROUP ") + animal.LSGroupDesc,
                               enterprise + animal.LSGroupDesc + QStringLiteral(" GROUP")}) {
        if (run.groups.contains(key.toUpper())) {
            animal.LSGroup = run.groups.value(key.toUpper()).toLong();
            return false;
        }
    }
    return isNew || animal.LSGroupDesc.trimmed().toDouble() != 0;
}

void chooseGroup(PreImportCheckRun &run, CLivestock &animal)
{
    const bool inHerdTreatments = treatmentsInMode4(run) && animal.LSIDNo > 0;
    if (animal.LSGroup != 0 || animal.LSDeleteInd == QLatin1String("R") || !(animal.LSIDNo == 0 || inHerdTreatments))
        return;
    const QString enterprise = run.importer.Enterprise.toUpper();
    if (animal.LSGroupDesc.isEmpty()) {
        animal.LSGroup = run.groups.value(enterprise + QStringLiteral("DEFAULT")).toLong();
        return;
    }
    const QString key = (enterprise + animal.LSGroupDesc).toUpper();
    if (run.groups.contains(key)) {
        animal.LSGroup = run.groups.value(key).toLong();
        return;
    }
    if (treatmentsInMode4(run) && vey::program().pf->IsNumbersOnly(animal.LSGroupDesc) && !numberedGroupAllowed(run, animal, enterprise))
        return;
    animal.LSGroup = addGroup(run, animal.LSIDType, enterprise, animal.LSGroupDesc,
                              pf().NoNull(pf().GetSTField(animal.LSIDType, QStringLiteral("STCC"))),
                              pf().NoNull(pf().GetSTField(animal.LSIDType, QStringLiteral("STRevNom"))));
}

// The day of the cull marker; date 0 when none is to be made.
vb::Date cullMarkerDate(const PreImportCheckRun &run, CLivestock &animal, const AnimalCheckDates &dates)
{
    vb::Date marker;
    if (run.importer.ImportType() == kModeInterherd) {
        if (animal.SelectToCullDate.serial < dates.latestFertility.serial)
            return {};
        marker = vb::Date{(dates.latestFertility.serial != 0 ? dates.latestFertility : animal.DOB).serial + 1};
    } else {
        marker = dates.latestFertility.serial != 0 ? vb::Date{dates.latestFertility.serial + 1} : g().g_dtmToday;
    }
    const QString id = QString::number(animal.LSIDNo);
    const double service = run.data.lastEventDates->value(id + QStringLiteral("|S"), 0);
    const auto lastMarker = run.data.lastEventDates->constFind(id + QStringLiteral("|O"));
    if (lastMarker != run.data.lastEventDates->constEnd() && (service == 0 || lastMarker.value() >= service))
        return {};
    return marker;
}

// A cull selection becomes a usage of the file's cull-marker item "O"; a file without that item
// gets no marker.
void markCull(PreImportCheckRun &run, CLivestock &animal, const AnimalCheckDates &dates)
{
    if (!animal.SelectToCull)
        return;
    const vb::Date marker = cullMarkerDate(run, animal, dates);
    const veyanimals::CDeadstock *item = fileItem(run, QStringLiteral("O"));
    if (marker.serial > 0 && item) {
        veyanimals::CUsage probe;
        probe.UseDate = marker;
        probe.UseDSID = item->DSIDNo;
        if (!animal.Usages.Usages.Exists(probe.UsageKey()))
            animal.Usages.Create(marker, item->DSIDNo, item->DSDesc);
    }
    animal.SelectToCull = false;
}

void reportProgress(PreImportCheckRun &run, std::int32_t counter)
{
    CImportFile &importer = run.importer;
    if (importer.ShowProgress()) {
        importer.UpdateProgressDetail(counter, QString());
        return;
    }
    const std::int32_t total = run.data.lngTotAnimals;
    if (total <= 0)
        return;
    emit importer.PreImportCheckUpdated(
        counter, QStringLiteral("Animals %1 of %2 (/s%)").arg(counter).arg(total), ProgressPercent(counter, total));
    const std::int32_t twentieths =
        vb::formatNumber(static_cast<double>(counter) / total * 20, QStringLiteral("#0")).toInt();
    if (twentieths <= run.qualitySent)
        return;
    run.qualitySent = twentieths;
    emit importer.QualityUpdated(importer.ImportAnimals()->Animals.count(), static_cast<float>(twentieths * 5));
    announceQualityResults(run, false);
}

void checkAnimal(PreImportCheckRun &run, CLivestock &animal)
{
    AnimalCheckDates dates;
    const std::int32_t mode = run.importer.ImportType();
    if (mode != kModeMobileField)
        cleanIdentity(animal);
    if (!run.partialLoad && (mode != kModeEventsCSV || animal.LSIDNo == -1)) {
        if (mode != kModeMobileField)
            checkAnimalRecord(run, animal, dates);
        chooseGroup(run, animal);
    }
    if (!run.importer.RecordingsLoad() && !run.importer.JohnesLoad())
        checkUsages(run, animal, dates);
    markCull(run, animal, dates);
}

} // namespace

void checkAnimals(PreImportCheckRun &run)
{
    announceSection(run, QStringLiteral("Checking Animals"));
    CImportFile &importer = run.importer;
    std::int32_t counter = 0;
    for (CLivestock &animal : importer.ImportAnimals()->Animals) {
        if (!(animal.LSIDNo == 0 && animal.LSDeleteInd == QLatin1String("X")))
            checkAnimal(run, animal);
        reportProgress(run, ++counter);
    }
    for (const CLivestock &tank : importer.BulkTankAnimals()->Animals) {
        run.data.lngTotJohnes += tank.JohnesResults.JohnesTests.count();
        run.data.lngTotRecordings += tank.MilkRecordings.Recordings.count();
    }
    const std::int32_t mode = importer.ImportType();
    if (!isWeighScaleMode(mode))
        run.data.dicRejectedAnimals = readers::NoteMap();
    if (!importer.ShowProgress())
        emit importer.PreImportCheck(run.sections, QStringLiteral("Pre-Import Checks"));
}

} // namespace import
