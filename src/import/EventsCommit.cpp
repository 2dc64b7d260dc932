// The events commit: the usages an import brings for its animals, with the movements two kinds
// of event stand for, the surrogate dam a foster sets, and the steps of GroupMovesCommit.cpp
// and CalvingsCommit.cpp in their order.
#include "import/EventsCommit.h"

#include "appcore/CShowProgress.h"
#include "dao/Database.h"
#include "dao/QueryDef.h"
#include "herd/ReferenceCodes.h"
#include "herd/RetagMovement.h"
#include "herd/SheepAgeing.h"
#include "herd/UsageChanges.h"
#include "herd/UsageRecords.h"
#include "import/ImportModes.h"
#include "import/ProgramStages.h"
#include "import/readers/ReaderReject.h"
#include "vb/Conversions.h"
#include "vb/DateFunctions.h"
#include "vb/Format.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramAccess.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <QCoreApplication>

namespace import {

using veyanimals::CDeadstock;
using veyanimals::CLivestock;
using veyanimals::CUsage;

namespace {

// Rows the events' recordset holds before it lets the written ones go.
constexpr long kWrittenRowsKept = 500;

// Both the cut in eventArray and the test in noteCutDescription use this length, so a description
// is noted exactly when storing it would shorten it.
constexpr qsizetype kEventDescription = veyanimals::CUsage::kDescriptionLength;

// Holds the installed stock-item writer for the whole program. While it is empty,
// EventsRun::createItem falls back to CreateDeadstockItem.
CreateDeadstockItemCall &deadstockItemWriter()
{
    static CreateDeadstockItemCall call;
    return call;
}

using vey::access::g;
using vey::access::pf;

// In these modes an amended row can keep the operator it already holds, when MaintainNAIDOnAmend
// is set.
bool isAgeingMode(std::int32_t mode) { return isMobileAnimalMode(mode); }

// Percent of the events progress; a total below 1 shows as done.
float eventsPercent(std::int32_t count, std::int32_t total)
{
    return total < 1 ? 100.0f : ProgressPercent(count, total);
}

// The first letter of the enterprise chooses which codes are looked up. An id left at 0 means the
// item plays no part in this run, and since an event without a stock item also has UseDSID 0, a
// comparison with one of these ids must rule out 0 first.
FixedEventItems lookUpFixedItems(const QString &enterprise, std::int32_t mode)
{
    FixedEventItems ids;
    const QString family = enterprise.left(1);
    const auto fixedNo = [&](const char *code) { return pf().GetDSFixedNo(QLatin1String(code), family); };
    if (family == QLatin1String("B") || family == QLatin1String("S")) {
        ids.calving = fixedNo("B");
        ids.foster = fixedNo("F");
        ids.sireAnimal = fixedNo("R");
        ids.weighing = fixedNo("V");
        ids.checked = fixedNo("2");
        if (family == QLatin1String("B"))
            ids.implant = fixedNo("U");
        ids.retag = fixedNo("T");
    }
    // Ageing depends on the import mode alone, not on the family letter. In other modes the id
    // stays 0 and writeEvent never takes its ageing branch.
    if (mode == kModeMobileSheep)
        ids.ageing = fixedNo("Y");
    return ids;
}

// Event type -> the default group of the event stock types the family uses. The inner query
// picks one group over all types, so at most one type gets a group other than 0.
QMap<QString, std::int32_t> loadDefaultGroups(const QString &enterprise)
{
    // The inner query takes the highest-numbered default group below 80. The parameter is a
    // pattern around the family letter: an enterprise starting with B gives *B*, which matches a
    // use type containing B at any position.
    static const QString sql = QStringLiteral(
        "SELECT StockTypes.STType, IIF(SLG.SLGNo IS NULL, 0, SLG.SLGNo) AS DefaultGroup "
        "FROM StockTypes LEFT JOIN ("
        "SELECT StockLocGroup.SLGNo, StockLocGroup.SLGType FROM StockLocGroup "
        "WHERE StockLocGroup.SLGNo < 80 AND StockLocGroup.SLGDFalt "
        "ORDER BY StockLocGroup.SLGNo DESC LIMIT 1) AS SLG ON StockTypes.STType = SLG.SLGType "
        "WHERE StockTypes.STStkFlag AND JETLIKE(StockTypes.STType, 'Z*') AND JETLIKE(StockTypes.STUseType, ?)");
    QMap<QString, std::int32_t> groups;
    dao::Recordset rs = eventsDataset().openRecordset(sql, dao::RecordsetType::Snapshot,
                                                      {QStringLiteral("*%1*").arg(enterprise.left(1))});
    for (; !rs.eof(); rs.moveNext()) {
        const QString type = rs.value(QStringLiteral("STType")).toString();
        if (!groups.contains(type))
            groups.insert(type, rs.value(QStringLiteral("DefaultGroup")).toLong());
    }
    rs.close();
    return groups;
}

// The first operator listed is taken. When the list is empty, the result is 0 if zero operators
// are maintained, else the home operator. writeEvent uses it for events whose UseNAID is 0.
std::int32_t loadDefaultOperator(bool maintainZeroOperator)
{
    std::int32_t none = 0;
    dao::Recordset operators = herd::OpenOperatorList(QStringLiteral("NAID"), none);
    std::int32_t id = maintainZeroOperator ? 0 : g().g_lngHomeNAID;
    if (!operators.eof())
        id = operators.value(QStringLiteral("NAID")).toLong();
    operators.close();
    return id;
}

bool isNumber(const QString &text) { return !text.isEmpty() && vb::IsNumeric(vb::Variant(text)); }

// The LSIDNo of the animal filed under the key among the file's animals, else the dataset's; 0 when none.
std::int32_t animalByKey(const CImportFile &importer, const QString &key)
{
    // The file's animals are searched first, and a match there ends the search even if its LSIDNo
    // is still 0. Either collection may be null.
    for (const veyanimals::CAnimalsMain *animals : {importer.ImportAnimals(), importer.ExistingAnimals()})
        if (animals && animals->Animals.Exists(key))
            return animals->Animals.Item(key).LSIDNo;
    return 0;
}

// A numeric text's value, else the LSIDNo of the animal of that key; 0 when neither.
std::int32_t animalFromText(const CImportFile &importer, const QString &text)
{
    // A numeric text is taken as the id itself, without checking that such an animal exists. Other
    // text is looked up as a key.
    return isNumber(text) ? vb::CLng(vb::Variant(text)) : animalByKey(importer, text);
}

// The text must stay identical in form to the keys LoadExistingWeighingMonths builds, or held
// weighings would not be recognised. Animal 42 on 5 March 2024 gives 42|3|2024, with no leading
// zero.
QString monthKey(std::int32_t lsid, const vb::Date &date)
{
    return QStringLiteral("%1|%2|%3").arg(lsid).arg(vb::Month(date)).arg(vb::Year(date));
}

// What one animal's new events need while they are written.
struct AnimalEvents {
    CLivestock &animal;
    // The dam as it stands at the event being linked: it starts as the animal's known dam, or 0,
    // and moves on with each foster that links.
    std::int32_t currentDam = 0;
    // Stays 0 until a foster has been linked, so an animal without one keeps its Livestock row
    // untouched.
    std::int32_t damToRecord = 0;
    // The zero date when the filter is inactive or the animal has fewer than two calving dates. No
    // event with a later date is then refused for its age.
    vb::Date lastTwoLactations;
};

// Takes one animal at a time: filters its new events, resolves the stock items and animals they
// name, hands them to EventsRun::writeEvent, then records a changed dam and commits the calvings.
// It holds only references, so the run and both filters must outlive it.
class EventsCommit {
public:
    EventsCommit(EventsRun &events, const EventFilter &include, const EventFilter &lastTwo)
        : m_events(events), m_include(include), m_lastTwo(lastTwo)
    {
    }

    void animal(CLivestock &animal)
    {
        AnimalEvents current{animal, 0, 0, vb::Date{}};
        if (m_lastTwo.active)
            current.lastTwoLactations = LastTwoLactationsStart(animal);
        // Calvings the lactation number implies but the file does not list: LactNo 5 with 3
        // calvings gives 2. The max keeps a surplus of calvings from counting negative. The number
        // is needed here so that an animal with no listed events still reaches CommitCalvings.
        const std::int32_t missing =
            animal.LSDeleteInd == QLatin1String("R") ? 0 : std::max(0, animal.LactNo - animal.Calvings.Usages.count());
        // An animal without a positive id has no row for its events to refer to. Leaving here
        // skips the progress steps too; CreateEvents makes up the difference at the end.
        if (animal.LSIDNo <= 0 || animal.Usages.Usages.count() + animal.Calvings.Usages.count() + missing <= 0)
            return;
        // A dam never made has no id; reading it does not make one for every animal of the file.
        const CLivestock *dam = animal.madeParents()[1];
        current.currentDam = dam ? dam->LSIDNo : 0;
        // UseID 0 marks a new event, and only new ones pass through the filters. Held events are
        // written when flagged 1 (amend) or 2 (delete); with another flag they only advance the
        // progress.
        for (CUsage &event : animal.Usages.Usages) {
            if (event.UseID == 0) {
                if (included(current, event))
                    writeNewEvent(current, event);
            } else if (event.UpdateFlag == 1 || event.UpdateFlag == 2) {
                m_events.writeEvent(animal, event);
            }
            m_events.step();
        }
        // Done once after the loop, so that several fosters leave the last foster dam in the
        // record. With fosters to 20 and then 30, the row ends with 30.
        if (current.damToRecord > 0)
            eventsDataset().execute(QStringLiteral("UPDATE Livestock SET LSDamID = ? WHERE LSIDNo = ?"),
                                    {current.damToRecord, animal.LSIDNo});
        CommitCalvings(m_events, animal);
        // Nothing after this point of the run reads an animal's events or calvings (the stages
        // after this one, the reports and the logs read the dataset and the run's counts), and in
        // a large herd they are much of what the run holds: they go once written.
        animal.Usages.Usages = {};
        animal.Calvings.Usages = {};
    }

private:
    // Runs before the event is linked, so it sees the type, identifier and ids just as the reader
    // left them. The month test comes last because it marks the month as used; an event refused by
    // a filter must not use it up.
    bool included(const AnimalEvents &current, const CUsage &event)
    {
        if (m_include.active && !m_include.names(event.UseDSIDType, event.DSIdentifier))
            return false;
        // The date limit applies only to events this filter names; the others pass whatever their
        // date. An event on the limit itself is kept.
        if (m_lastTwo.active && m_lastTwo.names(event.UseDSIDType, event.DSIdentifier)
            && event.UseDate.serial < current.lastTwoLactations.serial)
            return false;
        if (!m_events.weighingsOnly)
            return true;
        // The test for a positive id also covers a weighing item that was not found, whose id is 0
        // and would otherwise equal an event without a stock item.
        if (event.UseDSID <= 0 || event.UseDSID != m_events.fixed.weighing)
            return false;
        // The first weighing of a month wins. If the dataset holds none for May, one on 3 May is
        // accepted and adds the key, and one on 20 May is then refused.
        const QString key = monthKey(current.animal.LSIDNo, event.UseDate);
        if (m_events.weighingMonths.contains(key))
            return false;
        m_events.weighingMonths.insert(key);
        return true;
    }

    // A new event is written once linked to its stock item and the animals it names; one that
    // cannot be is skipped, the run's notes naming its line and why where the reader kept it.
    void writeNewEvent(AnimalEvents &current, CUsage &event)
    {
        // An empty reason means the event is linked. An event that fails with FileLine 0 is
        // dropped without a note, as there is no line to name.
        const QString why = linkNewEvent(current, event);
        if (why.isEmpty()) {
            m_events.writeEvent(current.animal, event);
        } else if (event.FileLine != 0) {
            const QString day = vb::formatDate(event.UseDate, QStringLiteral("dd/mm/yyyy"));
            const QString what = QStringLiteral("animal %1: event '%2' on %3")
                                     .arg(current.animal.EarTag(), event.DSIdentifier.text(), day);
            veylinks::appendReject(m_events.run.notedLines,
                                   {event.FileLine, what, QStringLiteral("the event is not stored: ") + why});
        }
    }

    // Gives a new event its stock item and the animals it names; why it cannot be stored, or
    // empty.
    QString linkNewEvent(AnimalEvents &current, CUsage &event)
    {
        // This comes first for a reason: the fixed ids compared below are 0 when not looked up,
        // and an event without a stock item would match them. Such an event gets its item here and
        // none of the special links.
        if (event.UseDSID <= 0)
            return linkStockItem(event);
        const FixedEventItems &fixed = m_events.fixed;
        if (event.UseDSID == fixed.implant)
            return linkImplant(event);
        if (event.UseDSID == fixed.foster)
            return linkFoster(current, event);
        // For this item UseDSLoc holds the animal id of the bull. An id the reader already set is
        // kept.
        if (event.UseDSID == fixed.sireAnimal && event.UseDSLoc == 0) {
            if (event.ImplantSireName.isEmpty())
                return QStringLiteral("it names no bull");
            event.UseDSLoc = animalFromText(m_events.importer, event.ImplantSireName);
            if (event.UseDSLoc == 0)
                return QStringLiteral("its bull '%1' is not found").arg(event.ImplantSireName);
        }
        return {};
    }

    // The id of the stock item under the code, the item made in the dataset where it is new to
    // it; why there is none, or empty.
    QString stockItemOf(const QString &code, std::int32_t &id)
    {
        veyanimals::CDeadstockList &list = m_events.importer.Deadstock()->DeadstockList;
        if (!list.Exists(code))
            return QStringLiteral("the dataset has no stock item under the code '%1'").arg(code);
        // The item is taken by reference, so the id createItem sets stays in the list. A later
        // event with the same code finds it there and makes no second row.
        CDeadstock &item = list.Item(code);
        m_events.createItem(item);
        id = item.DSIDNo;
        return id != 0 ? QString() : QStringLiteral("the stock item '%1' could not be made").arg(code);
    }

    // Zero means the item is still to be found by its code; a negative id is refused as naming
    // none.
    QString linkStockItem(CUsage &event)
    {
        if (event.UseDSID == 0)
            return stockItemOf(event.DSIdentifier, event.UseDSID);
        return event.UseDSID > 0 ? QString() : QStringLiteral("it names no stock item");
    }

    // For an implant UseDSLoc holds the sire's stock item and UseLSSize the donor dam's animal id.
    // Ids already set by the reader are kept.
    QString linkImplant(CUsage &event)
    {
        if (event.UseDSLoc == 0) {
            if (event.ImplantSireName.isEmpty())
                return QStringLiteral("the implant names no sire");
            // Here ImplantSireName is a stock item code, while the sire and foster links read the
            // same field as an animal's id or key. The item is created if the dataset lacks it.
            if (const QString why = stockItemOf(event.ImplantSireName, event.UseDSLoc); !why.isEmpty())
                return why;
        }
        if (event.UseLSSize == 0) {
            // The donor dam is an animal the livestock stage has just written, named by its tag.
            const QMap<QString, std::int32_t> &created = m_events.run.dicCreatedTags;
            // A donor dam whose tag was not created in this run is replaced by the importer's
            // reference dam, so a missing dam does not stop the implant.
            event.UseLSSize = !event.ImplantDamName.isEmpty() && created.contains(event.ImplantDamName)
                                  ? created.value(event.ImplantDamName)
                                  : m_events.importer.RefDamLSID();
        }
        return {};
    }

    // The previous dam goes to UseDSLoc and the foster dam to UseLSSize; the foster dam then
    // stands as the animal's dam for its later fosters and for its record.
    QString linkFoster(AnimalEvents &current, CUsage &event)
    {
        // With dam 10 and two fosters that name only their foster dams, 20 and then 30, the first
        // event stores 10 and 20, the second 20 and 30. This relies on the events being linked in
        // list order.
        if (event.UseDSLoc == 0) {
            QString previous = event.ImplantSireName;
            if (previous.isEmpty() && current.currentDam != 0)
                previous = QString::number(current.currentDam);
            if (previous.isEmpty())
                return QStringLiteral("the animal has no dam to be fostered from");
            if (isNumber(previous)) {
                event.UseDSLoc = vb::CLng(vb::Variant(previous));
            } else {
                // A previous dam named by an unknown key gives way to the dam known so far; the
                // foster is refused only when that is 0 as well.
                event.UseDSLoc = animalByKey(m_events.importer, previous);
                if (event.UseDSLoc == 0)
                    event.UseDSLoc = current.currentDam;
            }
            if (event.UseDSLoc == 0)
                return QStringLiteral("the dam '%1' it is fostered from is not found").arg(previous);
        } else {
            event.UseDSLoc = current.currentDam;
        }
        if (event.UseLSSize == 0) {
            if (event.ImplantDamName.isEmpty())
                return QStringLiteral("it names no foster dam");
            event.UseLSSize = animalFromText(m_events.importer, event.ImplantDamName);
            if (event.UseLSSize == 0)
                return QStringLiteral("its foster dam '%1' is not found").arg(event.ImplantDamName);
        }
        // Reached only when both dams are known, so a refused foster leaves the dam unchanged for
        // the events after it.
        current.currentDam = vb::CLng(vb::Variant(event.UseLSSize));
        current.damToRecord = current.currentDam;
        return {};
    }

    EventsRun &m_events;
    const EventFilter &m_include;
    const EventFilter &m_lastTwo;
};

// Turns an event into the values of a Usage row, for both new and amended events. The operator is
// passed in because writeEvent has already replaced a missing one by the default.
herd::UsageRecordArray eventArray(const EventsRun &events, const CLivestock &animal, const CUsage &event,
                                  std::int32_t operatorId)
{
    // The checked item keeps its answer in the UseChecked flag instead of the quantity: a
    // UseQtyPerDay of 1 is stored as quantity 0 with the flag true. The test against 0 keeps
    // events from matching an item that was not looked up.
    const bool checkedItem = event.UseDSID == events.fixed.checked && events.fixed.checked != 0;
    herd::UsageRecordArray usage(herd::UsageElement::UseChecked);
    usage[herd::UsageElement::UseDSIDType] = event.UseDSIDType.text();
    usage[herd::UsageElement::UseDSID] = event.UseDSID;
    usage[herd::UsageElement::UseLSIDType] = animal.LSIDType.text();
    usage[herd::UsageElement::UseLSID] = animal.LSIDNo;
    usage[herd::UsageElement::UseType] = event.UseType.text();
    usage[herd::UsageElement::UseSubType] = event.UseSubType.text();
    usage[herd::UsageElement::UseDate] = event.UseDate;
    usage[herd::UsageElement::UseQtyPerDay] = checkedItem ? 0.0 : event.UseQtyPerDay;
    usage[herd::UsageElement::UseDays] = event.UseDays;
    usage[herd::UsageElement::UseDesc] = event.UseDesc.left(kEventDescription);
    usage[herd::UsageElement::UseValue] = event.UseValue;
    usage[herd::UsageElement::UseNAID] = operatorId;
    usage[herd::UsageElement::UseBatchNo] = event.UseBatchNo.text();
    // A location set on the event goes before the default group of its type. Without either, the
    // element is left unset.
    if (event.UseDSLoc != 0)
        usage[herd::UsageElement::UseDSLoc] = event.UseDSLoc;
    else if (events.defaultGroups.contains(event.UseDSIDType))
        usage[herd::UsageElement::UseDSLoc] = events.defaultGroups.value(event.UseDSIDType);
    usage[herd::UsageElement::UseLSSize] = event.UseLSSize;
    usage[herd::UsageElement::UseAddInfo1] = event.UseAddInfo1;
    usage[herd::UsageElement::UseDateEst] = event.estimates().UseDateEst;
    usage[herd::UsageElement::UseQtyPerDayEst] = event.estimates().UseQtyEst;
    usage[herd::UsageElement::UseDaysEst] = event.estimates().UseDaysEst;
    usage[herd::UsageElement::UseSizeEst] = event.estimates().UseSizeEst;
    usage[herd::UsageElement::UseStatus] = event.estimates().UseStatus;
    usage[herd::UsageElement::UseQuarterFL] = event.UseQuarterFL;
    usage[herd::UsageElement::UseQuarterFR] = event.UseQuarterFR;
    usage[herd::UsageElement::UseQuarterBL] = event.UseQuarterBL;
    usage[herd::UsageElement::UseQuarterBR] = event.UseQuarterBR;
    usage[herd::UsageElement::UseChecked] = checkedItem ? event.UseQtyPerDay != 0 : false;
    return usage;
}

// An events file's lesion and comment are the event's description, which the dataset keeps to its
// first characters: the line that gave a longer one is noted with it, as typed.
void noteCutDescription(EventsRun &events, const CLivestock &animal, const CUsage &event)
{
    // A deletion stores no description, so it has nothing to note. A text of exactly the kept
    // length is stored whole and gives no note.
    if (!events.eventsCsv || event.UpdateFlag == 2 || event.UseDesc.size() <= kEventDescription)
        return;
    const auto quoted = [](const QString &text) { return QLatin1Char('"') + text + QLatin1Char('"'); };
    // The note carries the animal's file line, unlike the notes of writeNewEvent, which carry the
    // event's own.
    readers::ReaderReject note{animal.FileLine, quoted(event.UseDesc),
                               QStringLiteral("an event's lesion and comment are stored as their first %1 characters: ")
                                       .arg(kEventDescription) +
                                   quoted(event.UseDesc.left(kEventDescription))};
    veylinks::appendReject(events.run.notedLines, note);
}

} // namespace

dao::Database &eventsDataset()
{
    return vey::programDataset(QStringLiteral("CreateEvents"));
}

void setCreateDeadstockItem(CreateDeadstockItemCall call) { deadstockItemWriter() = std::move(call); }

// Fills the set that EventsCommit::included checks, so that a month already weighed in the dataset
// gets no second weight. Earlier contents are dropped first.
void LoadExistingWeighingMonths(QSet<QString> &months)
{
    months.clear();
    dao::Recordset rs = eventsDataset()
                            .createQueryDef(QString(), QStringLiteral(
                                "SELECT DISTINCT Usage.UseLSID, MONTH(Usage.UseDate) AS WeightMonth, "
                                "YEAR(Usage.UseDate) AS WeightYear FROM Usage "
                                "LEFT JOIN Deadstock ON (Usage.UseDSID = Deadstock.DSIDNo) "
                                "WHERE Deadstock.DSFixed = 'V' AND Usage.UseType = 'U' AND Usage.UseSubType = 'L'"))
                            .openRecordset(dao::RecordsetType::Snapshot);
    // Column order matters: animal, month, year, as in monthKey.
    for (; !rs.eof(); rs.moveNext())
        months.insert(QStringLiteral("%1|%2|%3")
                          .arg(rs.value(0).toLong())
                          .arg(rs.value(1).toLong())
                          .arg(rs.value(2).toLong()));
    rs.close();
}

// A setting of a,b|wt| gives the lists A,B, and WT, and an empty third one. Parts after the third
// are ignored. A setting with fewer than three parts is emptied in the caller's own string, so the
// importer loses it too.
EventFilter EventFilter::read(QString &setting)
{
    EventFilter filter;
    if (setting.isEmpty())
        return filter;
    const QStringList parts = setting.split(QLatin1Char('|'));
    if (parts.size() < 3) {
        setting.clear();
        return filter;
    }
    // The closing comma gives the last code the same ending as the others, which names() relies
    // on. An empty part stays empty.
    const auto list = [](const QString &part) {
        const QString codes = part.trimmed().toUpper();
        return codes.isEmpty() ? codes : codes + QLatin1Char(',');
    };
    filter.active = true;
    filter.oneCharItems = list(parts.at(0));
    filter.items = list(parts.at(1));
    filter.types = list(parts.at(2));
    return filter;
}

// The code is upper-cased like the lists, so case does not matter, and it is searched with its
// comma, so W does not match the start of WT.
bool EventFilter::names(const QString &useDSIDType, const QString &dsIdentifier) const
{
    const auto inList = [](const QString &list, const QString &code) {
        return !code.isEmpty() && list.contains(code.toUpper() + QLatin1Char(','));
    };
    // The first list is consulted only for one-character identifiers, but the second is open to
    // identifiers of any length.
    return inList(types, useDSIDType) || (dsIdentifier.size() == 1 && inList(oneCharItems, dsIdentifier))
           || inList(items, dsIdentifier);
}

// The first pass finds the latest calving date, the second the latest one strictly before it.
// Equal dates therefore count as one calving: serials 100, 200 and 200 give 100.
vb::Date LastTwoLactationsStart(const CLivestock &animal)
{
    double latest = 0;
    for (const CUsage &calving : animal.Calvings.Usages)
        latest = std::max(latest, calving.UseDate.serial);
    double before = 0;
    for (const CUsage &calving : animal.Calvings.Usages)
        if (calving.UseDate.serial < latest)
            before = std::max(before, calving.UseDate.serial);
    return vb::Date{before};
}

// The mode and the event total are read once here. The lookups and the two recordsets are filled
// in by CreateEvents before the first event is written.
EventsRun::EventsRun(CImportFile &importer_, ImportRunData &run_, const QString &enterprise_, bool eventsCsv_)
    : importer(importer_), run(run_), enterprise(enterprise_), eventsCsv(eventsCsv_), mode(importer_.ImportType()),
      total(run_.lngTotEvents)
{
}

void EventsRun::step()
{
    ++count;
    // Progress goes either to the progress object or out as a signal, not both. Processing events
    // here lets other handlers run in the middle of the commit.
    if (app::CShowProgress *relay = importer.ShowProgress()) {
        relay->UpdateProgressDetail(count, QString());
        QCoreApplication::processEvents();
        return;
    }
    emit importer.EventsUpdated(count, eventsPercent(count, total));
}

// Does nothing for an item that already has an id, so callers may call it for every event that
// uses the item.
void EventsRun::createItem(CDeadstock &item)
{
    if (item.DSIDNo != 0)
        return;
    const CreateDeadstockItemCall &installed = deadstockItemWriter();
    // The conditional yields a temporary, which the const reference keeps alive until the method
    // ends.
    const CreateDeadstockItemCall &call = installed ? installed : CreateDeadstockItemCall(CreateDeadstockItem);
    static const BreedDictionary noBreeds;
    call(importer, item, run.dicSires, run.dicCreatedTags, run.breeds ? *run.breeds : noBreeds, newSireTags,
         duplicateSireNo, run.dicServiceSires, enterprise);
    // The item list is a snapshot and would not show the row just created. It may not be open yet,
    // hence the test.
    if (items.isOpen())
        items.requery();
}

// Updates the run's results first, then picks one path: ageing and re-tag events become movements,
// held events are amended or deleted in place, and the rest become new Usage rows. The counts and
// results above the branches therefore include events that end up writing nothing.
void EventsRun::writeEvent(CLivestock &animal, CUsage &event)
{
    ++importer.UsageFileProcessedLines;
    CImportFile::CommitResults &results = importer.Commit();
    if (fixed.calving != 0 && event.UseDSID == fixed.calving) {
        if (mode == kModeEventsCSV)
            ++results.birthCounts[0];
        results.calvingImported = true;
        // Only animals this run created with the value ON are entered, and each one once, however
        // many calvings it has.
        if (!importer.LiveCowIDs.contains(animal.LSIDNo)
            && importer.LivestockCreatedIDs.value(animal.LSIDNo) == QLatin1String("ON"))
            importer.LiveCowIDs.insert(animal.LSIDNo, QString());
    }
    if (event.UseDate.serial > results.lastEventDate.serial)
        results.lastEventDate = event.UseDate;
    // Once set, the flag stays set for the rest of the run.
    if (!results.weightsChanged)
        results.weightsChanged = fixed.weighing != 0 && event.UseDSID == fixed.weighing;
    // From here on 0 means that neither the event nor the default gives an operator.
    std::int32_t operatorId = event.UseNAID == 0 ? defaultOperator : event.UseNAID;
    bool livestockChanged = false;

    if (fixed.ageing != 0 && event.UseDSID == fixed.ageing) {
        if (event.UseID <= 0) {
            herd::AgeISheep(animal.LSIDNo, animal.LSIDType, event.UseDate, operatorId, event.ImplantSireName,
                            event.ImplantDamName, event.UseDesc, livestockChanged);
            return;
        }
        // A held ageing that the file deletes is not rewritten as if it were amended.
        if (event.UpdateFlag != 1)
            return;
        // For a held ageing, UseID is the id of a Movements row and not of a Usage row, so it must
        // not reach the Usage query further down.
        dao::Recordset movement = eventsDataset().openRecordset(
            QStringLiteral("SELECT * FROM Movements WHERE MoveID = ?"), dao::RecordsetType::Dynaset, {event.UseID});
        if (!movement.eof()) {
            // Takes the operator from the movement before it is amended, so the amendment writes
            // the same one back.
            if (importer.MaintainNAIDOnAmend && isAgeingMode(mode))
                operatorId = movement.value(QStringLiteral("MoveOperator")).toLong();
            herd::AmendAgeISheep(movement, animal.LSIDNo, animal.LSIDType, event.UseDate, operatorId,
                                 event.ImplantSireName, event.ImplantDamName, event.UseDesc, livestockChanged);
        }
        movement.close();
        return;
    }
    if (fixed.retag != 0 && event.UseDSID == fixed.retag) {
        // A held re-tag has its movement already: only a new one adds it.
        if (event.UseID == 0)
            herd::AddRetagMovement(animal.LSIDNo, animal.LSIDType, event.UseDate, operatorId, event.ImplantDamName,
                                   event.ImplantSireName, event.UseDesc, livestockChanged, false, QString(), QString(),
                                   QString());
        return;
    }

    herd::UsageRecordArray usage = eventArray(*this, animal, event, operatorId);
    noteCutDescription(*this, animal, event);
    const bool foster = fixed.foster != 0 && event.UseDSID == fixed.foster;
    std::int32_t fosterAnimal = animal.LSIDNo;
    if (event.UseID > 0) {
        // In this kind of load held events stay as the dataset has them; only new ones are
        // written.
        if (importer.ParlourLinksLoad)
            return;
        dao::Recordset held = eventsDataset().openRecordset(QStringLiteral("SELECT * FROM Usage WHERE UseID = ?"),
                                                            dao::RecordsetType::Dynaset, {event.UseID});
        // The row may no longer exist, for instance when it was deleted earlier; there is then
        // nothing to change.
        if (held.eof())
            return;
        if (event.UpdateFlag == 1) {
            // A held event a reader amends in place carries the values it was matched by, not its
            // item's type: the row keeps its own.
            if (event.UseDSIDType.isEmpty())
                usage[herd::UsageElement::UseDSIDType] = held.value(QStringLiteral("UseDSIDType"));
            if (importer.MaintainNAIDOnAmend && isAgeingMode(mode))
                usage[herd::UsageElement::UseNAID] = held.value(QStringLiteral("UseNAID"));
            herd::AmendSimpleUsageRecord(usage, held, herd::ImportEventAmendOptions(event.ForceActualised));
        } else if (event.UpdateFlag == 2) {
            herd::DeleteSimpleUsageRecord(held, herd::ImportEventDeleteOptions());
        }
        held.close();
        // Runs after the row has been amended or deleted, so that it works from the new state of
        // the animal's fosters.
        if (foster)
            pf().UpdateFosterRecords(fosterAnimal);
        return;
    }
    std::int32_t newId = 0;
    // The array is moved and must not be used afterwards. Both recordsets are lent by pointer, so
    // they have to be open by now.
    herd::CreateSimpleUsageRecord(std::move(usage), herd::ImportEventUsageOptions(mode, &this->usage, &items), newId);
    // The recordset keeps every row added through it, and nothing reads them back once written:
    // read afresh (it selects no row), so that a large herd's events are not held twice over.
    if (this->usage.recordCount() >= kWrittenRowsKept)
        this->usage.requery();
    if (foster)
        pf().UpdateFosterRecords(fosterAnimal);
    // Only new events get this far. The map is created at the first one of this type, so an unset
    // map means that none was written.
    if (event.UseDSIDType.compare(QLatin1String("ZI"), Qt::CaseInsensitive) == 0) {
        std::optional<QMap<std::int32_t, bool>> &active = importer.ActiveSiresForCommit();
        if (!active)
            active.emplace();
        // With today at 15 October 2024, an event on or after 15 January 2024 is recent. One
        // recent event is enough: a true entry is never set back to false by an older event.
        const bool recent = event.UseDate.serial >= vb::DateAdd(QStringLiteral("m"), -9, g().g_dtmToday).serial;
        auto entry = active->find(event.UseDSID);
        if (entry == active->end())
            active->insert(event.UseDSID, recent);
        else if (!entry.value())
            entry.value() = recent;
    }
}

// Prepares the run's lookups and recordsets, then writes in a fixed order: group moves, each
// animal's events and calvings, grazing policies. The lookups must come first because linking and
// writing compare events with them.
bool CreateEvents(CImportFile &importer, ImportRunData &run)
{
    const QString enterprise = importer.Enterprise;
    EventsRun events(importer, run, enterprise, importer.ImportType() == kModeEventsCSV);
    if (!run.dicStageOne)
        run.dicStageOne.emplace();

    // Only in this case are the held months loaded; otherwise included() never reads them.
    events.weighingsOnly = importer.RecordingsLoad() && events.mode == kModeLely;
    if (events.weighingsOnly)
        LoadExistingWeighingMonths(events.weighingMonths);
    // The flag is off while the events are written and gets its old value back at the end. A
    // return added in between must restore it too.
    const bool vetActionRequired = g().g_bRunUpdateVetActionRequired;
    g().g_bRunUpdateVetActionRequired = false;
    events.defaultGroups = loadDefaultGroups(enterprise);
    events.fixed = lookUpFixedItems(enterprise, events.mode);
    events.defaultOperator = loadDefaultOperator(importer.MaintainZeroOperator());

    importer.UsageFileProcessedLines = 0;
    importer.Commit().lastEventDate = vb::Date{};
    // The condition selects no row: the recordset serves only to add new ones.
    events.usage = eventsDataset().openRecordset(QStringLiteral("SELECT * FROM Usage WHERE UseID = -1"),
                                                 dao::RecordsetType::Dynaset);
    events.items = eventsDataset().openRecordset(
        QStringLiteral("SELECT DSIDNo, DSFixed, DSDesc, DSStkFlag, DSTradNom, DSCost, DSChkInterval, DSVetChkInterval, "
                       "STAssetNom, STCC FROM Deadstock LEFT JOIN StockTypes ON Deadstock.DSIDType = StockTypes.STType"),
        dao::RecordsetType::Snapshot);
    if (app::CShowProgress *relay = importer.ShowProgress()) {
        relay->StartProgressDetail(QStringLiteral("Creating Events"), 0, events.total);
        QCoreApplication::processEvents();
    } else {
        emit importer.EventsStarted(events.total);
    }

    if (events.mode != kModeMobileField)
        CommitGroupMoves(events);

    // Reading may empty a malformed setting on the importer. Both filters are locals here because
    // EventsCommit refers to them until the last animal is done.
    const EventFilter include = EventFilter::read(importer.IncludeEventOnly);
    const EventFilter lastTwo = EventFilter::read(importer.IncludeLastTwoLactationEventOnly);
    EventsCommit commit(events, include, lastTwo);
    if (veyanimals::CAnimalsMain *animals = importer.ImportAnimals())
        for (CLivestock &animal : animals->Animals)
            commit.animal(animal);

    CommitGrazingPolicies(events);

    // Animals that were passed over take no steps, so the count can end below the total; this
    // brings the progress to its end.
    if (events.count < events.total) {
        if (app::CShowProgress *relay = importer.ShowProgress()) {
            relay->UpdateProgressDetail(events.total, QString());
            QCoreApplication::processEvents();
        } else {
            emit importer.EventsUpdated(events.total, 100.0f);
        }
    }
    g().g_bRunUpdateVetActionRequired = vetActionRequired;
    events.usage.close();
    events.items.close();
    return true;
}

} // namespace import
