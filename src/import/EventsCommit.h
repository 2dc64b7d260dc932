#pragma once

// The events commit: the usages, group moves, grazing policies and calvings an import writes,
// in the order CreateEvents runs them (EventsCommit.cpp, GroupMovesCommit.cpp,
// CalvingsCommit.cpp). Rules: docs/events-commit.md.

#include "dao/Recordset.h"
#include "import/CImportFile.h"
#include "import/ImportRunData.h"
#include "import/StockItemsCommit.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace dao {
class Database;
}

namespace import {

// The stock-item writer the events commit calls for an item the dataset does not hold yet:
// CreateDeadstockItem unless a test installs another. Afterwards the item's DSIDNo holds its
// row's id, or stays 0.
using CreateDeadstockItemCall = std::function<void(
    CImportFile &importer, veyanimals::CDeadstock &item, SiresDictionary &dicSires, const CreatedTags &dicCreatedTags,
    const BreedDictionary &dicBreeds, NewSireTags &dicNewSireTags, std::int32_t &lngDuplicateSireNo,
    SireItems &dicSireItems, const QString &strEnterprise)>;

// Installs the stock-item writer; an empty call puts back CreateDeadstockItem.
void setCreateDeadstockItem(CreateDeadstockItemCall call);

// Keys "<LSIDNo>|<month>|<year>" of every live weight the dataset holds.
void LoadExistingWeighingMonths(QSet<QString> &months);

// One of the two event-filter settings: three comma lists (one-character item identifiers, item
// identifiers, event types), each upper-cased with a "," after it.
struct EventFilter {
    bool active = false;
    QString oneCharItems, items, types;

    // Inactive for an empty setting; cleared (the setting emptied) when it has fewer than three parts.
    static EventFilter read(QString &setting);
    // The event's type is in the third list, or its one-character identifier in the first, or its
    // identifier in the second. An empty code is in no list.
    bool names(const QString &useDSIDType, const QString &dsIdentifier) const;
};

// The start of an animal's last two lactations: its latest calving date before its latest one;
// the zero date when it has fewer than two calving dates.
vb::Date LastTwoLactationsStart(const veyanimals::CLivestock &animal);

// The ids of the fixed event items the commit treats apart; 0 for one not looked up.
struct FixedEventItems {
    std::int32_t calving = 0, foster = 0, implant = 0, sireAnimal = 0, weighing = 0, checked = 0, ageing = 0,
                 retag = 0;
};

// The working values of one run of the events commit.
struct EventsRun {
    EventsRun(CImportFile &importer, ImportRunData &run, const QString &enterprise, bool eventsCsv);

    CImportFile &importer;
    ImportRunData &run;
    QString enterprise;
    bool eventsCsv = false;
    std::int32_t mode = 0;
    FixedEventItems fixed;
    std::int32_t defaultOperator = 0;
    QMap<QString, std::int32_t> defaultGroups; // event type -> default group
    bool weighingsOnly = false;                // mode 15 with recordings: one weighing a month
    QSet<QString> weighingMonths;
    dao::Recordset usage, items;
    NewSireTags newSireTags;
    std::int32_t duplicateSireNo = 0;
    std::int32_t count = 0, total = 0;

    // One step of the progress.
    void step();
    // Creates the stock item when the dataset lacks it; the item list is read again after.
    void createItem(veyanimals::CDeadstock &item);
    // Writes, amends or deletes one event of the animal.
    void writeEvent(veyanimals::CLivestock &animal, veyanimals::CUsage &event);
};

// The group moves of every file animal, with the stock-type changes they bring.
void CommitGroupMoves(EventsRun &events);
// The import's grazing policies as Schedule rows of the grazing-policy group.
void CommitGrazingPolicies(EventsRun &events);
// The animal's calvings, then the extra calvings that complete its lactation number.
void CommitCalvings(EventsRun &events, veyanimals::CLivestock &animal);

dao::Database &eventsDataset();

} // namespace import
