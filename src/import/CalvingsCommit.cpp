// An animal's calvings, then one "Extra Lactation Calving" for each lactation its number claims
// beyond the calvings the dataset holds for it, dated back a year at a time from its earliest one.
#include "import/ColumnValues.h"
#include "import/EventsCommit.h"
#include "import/ImportModes.h"

#include "dao/Database.h"

#include "appcore/DLLFunctions.h"
#include "vb/DateFunctions.h"

#include <algorithm>

namespace import {

using veyanimals::CLivestock;
using veyanimals::CUsage;

namespace {

// The calving item of the import's item list; the dataset's own calving item when the list
// lacks one.
std::int32_t calvingItem(const EventsRun &events)
{
    const veyanimals::CDeadstockList &list = events.importer.Deadstock()->DeadstockList;
    return list.Exists(QStringLiteral("B")) ? list.Item(QStringLiteral("B")).DSIDNo : events.fixed.calving;
}

void takeEarlier(vb::Date &earliest, const vb::Date &date)
{
    if (earliest.serial == 0 || date.serial < earliest.serial)
        earliest = date;
}

void writeExtraCalving(EventsRun &events, CLivestock &animal, const vb::Date &date)
{
    auto calving = app::LoadDLLClassAs<CUsage>(QStringLiteral("VeyAnimals.dll"), QStringLiteral("CUsage"));
    calving->UseDate = date;
    calving->UseDays = 1;
    calving->UseDesc = QStringLiteral("Extra Lactation Calving");
    calving->UseDSID = calvingItem(events);
    calving->UseDSIDType = QStringLiteral("ZZ");
    calving->UseLSSize = 1;
    calving->UseNAID = events.defaultOperator;
    calving->UseQtyPerDay = 1;
    calving->UseSubType = QString();
    calving->UseType = QStringLiteral("U");
    events.writeEvent(animal, *calving);
}

struct HeldCalvings {
    std::int32_t count = 0;
    vb::Date earliest;
};

// Every calving the dataset holds for the animal once the file's own are written: most modes
// load the herd without its calvings, so the animal's list alone undercounts a herd cow's.
HeldCalvings heldCalvings(std::int32_t lsid)
{
    dao::Recordset rs = eventsDataset().openRecordset(
        QStringLiteral("SELECT Count(*) AS Held, Min(Usage.UseDate) AS Earliest FROM Usage INNER JOIN Deadstock "
                       "ON Usage.UseDSID = Deadstock.DSIDNo WHERE Usage.UseLSID = ? AND Deadstock.DSFixed = 'B'"),
        dao::RecordsetType::Snapshot, {lsid});
    HeldCalvings held;
    if (!rs.eof()) {
        held.count = whole(rs.value("Held"));
        held.earliest = dateOf(rs.value("Earliest"));
    }
    rs.close();
    return held;
}

} // namespace

void CommitCalvings(EventsRun &events, CLivestock &animal)
{
    if (events.importer.RecordingsLoad() && events.mode == kModeLely)
        return;
    vb::Date earliest;
    const std::int32_t item = calvingItem(events);
    for (CUsage &calving : animal.Calvings.Usages) {
        if (calving.UseID == 0) {
            takeEarlier(earliest, calving.UseDate);
            if (calving.UseDSID == 0)
                calving.UseDSID = item;
            events.writeEvent(animal, calving);
        } else if (calving.UpdateFlag == 1) {
            takeEarlier(earliest, calving.UseDate);
            events.writeEvent(animal, calving);
        } else if (calving.UpdateFlag == 2) {
            events.writeEvent(animal, calving);
        }
        events.step();
    }
    std::int32_t calvings = animal.Calvings.Usages.count();
    if (events.importer.ParlourLinksLoad || events.eventsCsv || animal.LSDeleteInd == QLatin1String("R")
        || animal.LactNoEstimated || animal.LactNo <= calvings)
        return;
    if (animal.LSIDNo > 0) {
        const HeldCalvings held = heldCalvings(animal.LSIDNo);
        calvings = std::max(calvings, held.count);
        if (held.earliest.serial != 0)
            takeEarlier(earliest, held.earliest);
        if (animal.LactNo <= calvings)
            return;
    }
    // With no calving to count back from, the dates come from the birth date; an animal without
    // one (none stored, or only a default the file left it) gets no made-up calving.
    if (earliest.serial == 0 && (animal.DOB.serial <= 0 || animal.DOBDefault))
        return;
    if (earliest.serial == 0)
        earliest = vb::DateAdd(QStringLiteral("yyyy"), animal.LactNo + 2, animal.DOB);
    for (std::int32_t lactation = calvings + 1; lactation <= animal.LactNo; ++lactation) {
        vb::Date date = vb::DateAdd(QStringLiteral("yyyy"), -1, earliest);
        if (date.serial < animal.DOB.serial)
            date = vb::DateAdd(QStringLiteral("d"), -1, earliest);
        writeExtraCalving(events, animal, date);
        earliest = date;
        events.step();
    }
}

} // namespace import
