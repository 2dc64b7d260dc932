#pragma once

// What a reader filed in the herd object model, as lines of text: a test compares two reads of
// one file by them, and a difference names the animal and the record it is in.

#include <QStringList>

namespace veyanimals {
class CAnimals;
class CDeadstockList;
class CGrazingPolicies;
class CHerdDetails;
} // namespace veyanimals

namespace importtest {

// Every animal in filing order with its key, identities, values, parents and records.
QStringList animalsText(const veyanimals::CAnimals &animals);
QStringList herdDetailsText(const veyanimals::CHerdDetails &herd);
QStringList stockItemsText(const veyanimals::CDeadstockList &items);
QStringList grazingText(const veyanimals::CGrazingPolicies &grazing);

} // namespace importtest
