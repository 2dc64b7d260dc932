// An animal's calvings, then one "Extra Lactation Calving" for each lactation its number claims
// beyond the calvings the dataset holds for it, dated back a year at a time from its earliest one,
// where every one of them can be (import/readers/HerdDates.h).
#include "import/ColumnValues.h"
#include "import/EventsCommit.h"
#include "import/ImportModes.h"
#include "import/readers/HerdDates.h"

#include "dao/Database.h"

#include "appcore/DLLFunctions.h"
#include "vb/DateFunctions.h"
#include "veyshared/Clock.h"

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
    std::vector<vb::Date> dates; // those with a date
};

// Every calving the dataset holds for the animal once the file's own are written: most modes
// load the herd without its calvings, so the animal's list alone undercounts a herd cow's.
HeldCalvings heldCalvings(std::int32_t lsid)
{
    dao::Recordset rs = eventsDataset().openRecordset(
        QStringLiteral("SELECT Usage.UseDate FROM Usage INNER JOIN Deadstock ON Usage.UseDSID = Deadstock.DSIDNo "
                       "WHERE Usage.UseLSID = ? AND Deadstock.DSFixed = 'B'"),
        dao::RecordsetType::Snapshot, {lsid});
    HeldCalvings held;
    for (; !rs.eof(); rs.moveNext()) {
        ++held.count;
        if (const vb::Date date = dateOf(rs.value("UseDate")); date.serial != 0)
            held.dates.push_back(date);
    }
    rs.close();
    return held;
}

// The birth date the animal's age counts from: the file's, else the one the dataset held for a
// herd animal the file gave none.
std::optional<vb::Date> birthOf(EventsRun &events, const CLivestock &animal)
{
    if (const std::optional<vb::Date> known = readers::knownBirthDate(animal.DOB, animal.DOBDefault))
        return known;
    if (!events.importer.ExistingAnimals() || animal.EarTag().isEmpty())
        return std::nullopt;
    const veyanimals::CAnimals &herd = events.importer.ExistingAnimals()->Animals;
    const QString id = herd.GetMainID(animal.EarTag(), QString());
    return id.isEmpty() ? std::nullopt : readers::knownBirthDate(herd.Item(id).DOB);
}

// A lactation number that would need a calving no cow can have makes none: the run's notes say
// which line gave it.
void noteImpossible(EventsRun &events, const CLivestock &animal, const QString &why)
{
    readers::ReaderReject note{animal.FileLine,
                               QStringLiteral("%1, lactation number %2").arg(animal.EarTag()).arg(animal.LactNo),
                               QStringLiteral("no calving is made up: ") + why};
    veylinks::appendReject(events.run.notedLines, note);
}

} // namespace

void CommitCalvings(EventsRun &events, CLivestock &animal)
{
    if (events.importer.RecordingsLoad() && events.mode == kModeLely)
        return;
    std::vector<vb::Date> calved;
    const std::int32_t item = calvingItem(events);
    for (CUsage &calving : animal.Calvings.Usages) {
        if (calving.UseID == 0) {
            calved.push_back(calving.UseDate);
            if (calving.UseDSID == 0)
                calving.UseDSID = item;
            events.writeEvent(animal, calving);
        } else if (calving.UpdateFlag == 1) {
            calved.push_back(calving.UseDate);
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
        calved.insert(calved.end(), held.dates.begin(), held.dates.end());
        if (animal.LactNo <= calvings)
            return;
    }
    // With no calving to count back from, the dates come from the birth date; an animal without
    // one (none stored, only the dataset's "no date", or a default the file left it) gets no
    // made-up calving.
    const readers::MadeUpCalvings made = readers::madeUpCalvings(birthOf(events, animal), animal.LactNo - calvings,
                                                                 calved, vb::fromQDate(vey::clock().today()));
    if (!made.impossible.isEmpty())
        noteImpossible(events, animal, made.impossible);
    for (const vb::Date &date : made.dates) {
        writeExtraCalving(events, animal, date);
        events.step();
    }
}

} // namespace import
