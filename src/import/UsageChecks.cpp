// The usage and stock-item checks of one file animal: service sires, stock-item links with the
// groups and units of new items, twins, operators, the animal's latest activity and fertility
// dates, the data-quality tallies and the re-dating of open-ended movements.
// Rules: docs/import-checks.md.
#include "import/AnimalCheckParts.h"
#include "import/CImportFile.h"
#include "import/ImportModes.h"
#include "import/TreatmentKeywords.h"

#include "accounts/StockItems.h"
#include "vb/DateFunctions.h"
#include "veyanimals/HerdObjects.h"
#include "veyshared/ProgramAccess.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <array>
#include <utility>
#include <vector>

namespace import {

namespace {

using veyanimals::CDeadstock;
using veyanimals::CLivestock;
using veyanimals::CUsage;

using vey::access::pf;

bool isService(const CUsage &usage) { return usage.UseDSIDType == QLatin1String("ZI"); }

// True when the usage is of the file's stock item under the key; a key the list does not hold
// matches no usage.
bool isUsageOf(const PreImportCheckRun &run, const CUsage &usage, const QString &key)
{
    const CDeadstock *item = fileItem(run, key);
    return item && usage.UseDSID == item->DSIDNo;
}

// Moves the date forward, never back. A date not yet set has serial 0, so the first real date
// replaces it.
void raise(vb::Date &latest, const vb::Date &date)
{
    if (date.serial > latest.serial)
        latest = date;
}

void addTally(vb::Variant &tally, std::int32_t by = 1) { tally = vb::Variant(tally.toLong() + by); }

// Quarter i (1 to 8) begins 3 x i months before today, as the import dates' section sets it.
vb::Date quarterStart(const PreImportCheckRun &run, int quarter)
{
    return vb::Date{dayOf(vb::DateAdd(QStringLiteral("m"), -3.0 * quarter, run.today))};
}

// Splits the file's service-sire items in two. One without a DSIDNo gets its AI number put into
// the standard FH format; one with a DSIDNo is entered in dicServiceSires under its trimmed,
// upper-cased description. The first item with a given name keeps the entry, and blank names are
// left out.
void recordServiceSires(PreImportCheckRun &run)
{
    for (CDeadstock &item : run.importer.Deadstock()->DeadstockList) {
        if (item.DSIDType != QLatin1String("ZI"))
            continue;
        if (item.DSIDNo == 0) {
            item.SireAINumber = vey::program().pf->FormatFHNo(item.SireAINumber);
            continue;
        }
        const QString name = item.DSDesc.trimmed().toUpper();
        if (!name.isEmpty() && !run.data.dicServiceSires.contains(name))
            run.data.dicServiceSires.insert(name, item.DSIDNo);
    }
}

// Raises the latest fertility date for a service or a usage of the items "H", "P", "A", "U" or
// "R". It also changes the usage: a "P" with subtype "+" whose description contains "TWIN" becomes
// subtype "T".
void raiseFertility(PreImportCheckRun &run, CUsage &usage, AnimalCheckDates &dates)
{
    bool fertility = isService(usage) || isUsageOf(run, usage, QStringLiteral("H"));
    if (!fertility && isUsageOf(run, usage, QStringLiteral("P"))) {
        if (usage.UseDesc.toUpper().contains(QLatin1String("TWIN")) && usage.UseSubType == QLatin1String("+"))
            usage.UseSubType = QStringLiteral("T");
        fertility = true;
    }
    fertility = fertility || isUsageOf(run, usage, QStringLiteral("A")) || isUsageOf(run, usage, QStringLiteral("U")) ||
                isUsageOf(run, usage, QStringLiteral("R"));
    if (fertility)
        raise(dates.latestFertility, usage.UseDate);
}

// Tries the quarters from the newest back and counts the date in the first that begins before it.
// The comparison is strict: with today at 15 June, quarter 1 begins on 15 March, so 16 March
// counts in quarter 1 and 15 March in quarter 2. A date on or before the start of quarter 8 is not
// counted.
void countQuarter(PreImportCheckRun &run, int table, const vb::Date &date)
{
    for (int quarter = 1; quarter <= 8; ++quarter) {
        if (quarterStart(run, quarter).serial < date.serial) {
            auto &counts = table == 0 ? run.zQuarters : run.lQuarters;
            ++counts[static_cast<size_t>(quarter)][1];
            return;
        }
    }
}

// Counts a usage in the tally of the first of its items that is counted in this mode.
void countUsage(PreImportCheckRun &run, const CUsage &usage)
{
    // Each pair is an item key and its tally number. Numbers 10 and 11 go to the quarter tables
    // instead, as table 0 for "Z" and table 1 for "L".
    static const std::array<std::pair<const char *, int>, 6> counted = {
        {{"H", 5}, {"P", 7}, {"D", 8}, {"1", 12}, {"Z", 10}, {"L", 11}}};
    const bool treatmentsOnly = run.importer.ImportType() == kModeEventsFromTreatments;
    const bool inWindow = usage.UseDate.serial >= run.start24Months.serial;
    for (const auto &[key, element] : counted) {
        const bool quarterly = element == 10 || element == 11;
        if ((treatmentsOnly && !quarterly) || !isUsageOf(run, usage, QLatin1String(key)))
            continue;
        if (quarterly)
            countQuarter(run, element - 10, usage.UseDate);
        else if (inWindow)
            addTally(run.qualityTallies[static_cast<size_t>(element)]);
        // Leaves on the first match even when the date lies outside the window, so a usage is
        // counted once at most and the service tally below sees just the usages that matched no
        // item.
        return;
    }
    if (isService(usage) && inWindow)
        addTally(run.qualityTallies[6]);
}

// Gives a group to an item that has none. Without a group description it takes the entry for the
// type followed by "DEFAULT"; otherwise it looks up type and description together in upper case
// and adds a group when there is no such entry.
void giveItemGroup(PreImportCheckRun &run, CDeadstock &item)
{
    if (item.DSGroup != 0)
        return;
    const QString type = item.DSIDType.toUpper();
    if (item.DSGroupDescription.isEmpty()) {
        item.DSGroup = run.groups.value(type + QStringLiteral("DEFAULT")).toLong();
        return;
    }
    const QString key = (type + item.DSGroupDescription).toUpper();
    if (run.groups.contains(key))
        item.DSGroup = run.groups.value(key).toLong();
    else
        item.DSGroup = addGroup(run, item.DSIDType, type, item.DSGroupDescription, QString(), QString());
}

// Finds the unit by its text, then by the plural of that text, and adds it when both fail. Unit 1
// is the answer for an empty description and for a failed add. The description is a reference, so
// the cut to 6 characters stays on the item.
std::int32_t unitOf(PreImportCheckRun &run, QString &description)
{
    if (description.isEmpty())
        return 1;
    description = description.left(6);
    const QString code = description.toUpper();
    if (run.units.contains(code))
        return run.units.value(code).toLong();
    const QString plural = pf().DoPlural(2, description, true).toUpper();
    if (run.units.contains(plural))
        return run.units.value(plural).toLong();
    std::int32_t number = 0;
    if (!accounts::AddNewUoM(run.unitsRS, description, number, true))
        return 1;
    // Entered at once, so that the next item with the same description finds this unit instead of
    // adding it again.
    run.units.insert(code, QString::number(number));
    return number;
}

void giveItemUnits(PreImportCheckRun &run, CDeadstock &item)
{
    if (item.DSUseUoM == 0)
        item.DSUseUoM = unitOf(run, item.DSUseUoMDesc);
    if (item.DSPurchUoM == 0)
        item.DSPurchUoM = unitOf(run, item.DSPurchUoMDesc);
}

// Keeps an operator already set. A named one is found or added as a customer of type "O", and the
// default serves when no name is given; if neither yields a number above 0, UseNAID stays 0.
void giveOperator(PreImportCheckRun &run, CUsage &usage)
{
    if (usage.UseNAID != 0)
        return;
    const std::int32_t id = usage.UseNAIDDesc.isEmpty()
                                ? run.defaultOperator
                                : findOrAddCustomer(run.operators, usage.UseNAIDDesc, QStringLiteral("O"));
    if (id > 0)
        usage.UseNAID = id;
}

// Takes one usage through its dates, its stock-item link, its tallies and keywords, and its
// operator. The import mode and the treatments flag decide which of these steps run.
void checkUsage(PreImportCheckRun &run, CUsage &usage, AnimalCheckDates &dates)
{
    const std::int32_t mode = run.importer.ImportType();
    const bool treatments = run.importer.TreatmentsLoad();
    raise(dates.latestActivity, usage.UseDate);
    if (mode != kModeMobileField)
        raiseFertility(run, usage, dates);
    if (mode != kModeEventsCSV) {
        if (CDeadstock *item = fileItem(run, usage.DSIdentifier)) {
            if (usage.UseDSID == 0) {
                // An item the dataset does not hold yet needs a group and units before it can be
                // written. Further usages of the same item do no harm, as values other than 0 are
                // kept.
                if (item->DSIDNo == 0 && !treatments) {
                    giveItemGroup(run, *item);
                    giveItemUnits(run, *item);
                }
                // The link must come before the count and the keywords, because both recognise a
                // usage by comparing UseDSID with the item's DSIDNo.
                usage.UseDSID = item->DSIDNo;
            }
            if (mode != kModeMobileSheep && mode != kModeMobileField)
                countUsage(run, usage);
            ApplyTreatmentKeywords(run.importer, usage, usage.UseDesc);
        }
    }
    if (!treatments)
        giveOperator(run, usage);
}

// Counts how many of total quantity, fat, protein and cell count are above 0, giving 0 to 4.
int recordedComponents(const veyanimals::CRecording &recording)
{
    int n = 0;
    for (const double value : {recording.TotQty(), recording.Fat, recording.Protein, recording.CellCount})
        if (value > 0)
            ++n;
    return n;
}

// Copies each open-ended movement to the latest activity date (unless one of its type is there
// already) and drops the open-ended one.
void redateOpenEnded(CLivestock &animal, const AnimalCheckDates &dates)
{
    auto &movements = animal.Movements.Movements;
    for (const QString &key : dates.openEnded) {
        if (!movements.Exists(key))
            continue;
        // Held as a copy, since the movements it comes from are changed by Create and Remove
        // below.
        const veyanimals::CMovement open = movements.Item(key);
        // Movements are keyed by day number followed by type, so this finds one of the same type
        // on the latest activity date.
        if (!movements.Exists(veyanimals::DayNumberKey(dates.latestActivity) + open.MoveType))
            animal.Movements.Create(dates.latestActivity, open.MoveType, open.MoveSorDest, open.MoveSorDestNAID,
                                    open.MoveValue, open.MoveID);
        movements.Remove(key);
    }
}

} // namespace

// Runs the checks in an order that matters: usages and calvings first raise the latest dates, and
// the open-ended movements are moved to the final activity date at the very end.
void checkUsages(PreImportCheckRun &run, CLivestock &animal, AnimalCheckDates &dates)
{
    recordServiceSires(run);
    for (CUsage &usage : animal.Usages.Usages)
        checkUsage(run, usage, dates);
    // A treatments load ends here: its calvings, recordings and movements are left alone, and a
    // missing activity date is not filled from the birth date.
    if (run.importer.TreatmentsLoad())
        return;
    for (CUsage &calving : animal.Calvings.Usages) {
        raise(dates.latestActivity, calving.UseDate);
        raise(dates.latestFertility, calving.UseDate);
        giveOperator(run, calving);
        if (calving.UseDate.serial >= run.start24Months.serial)
            addTally(run.qualityTallies[4]);
    }
    for (const veyanimals::CRecording &recording : animal.MilkRecordings.Recordings) {
        const int n = recordedComponents(recording);
        // A recording counts from two components up and adds their number: fat and protein alone
        // add 2, fat alone adds nothing.
        if (recording.RecordingDate.serial >= run.start24Months.serial && n >= 2)
            addTally(run.qualityTallies[9], n);
    }
    // With no dated usage or calving, the birth date stands in, so the movements below have a date
    // to go to. The latest fertility date gets no such substitute.
    if (dates.latestActivity.serial == 0)
        dates.latestActivity = animal.DOB;
    redateOpenEnded(animal, dates);
}

} // namespace import
