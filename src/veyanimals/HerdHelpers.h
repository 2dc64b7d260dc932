#pragma once

// Small classes of the animals library that the herd-record writers hand in or create.

#include "veyshared/LibraryObject.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <set>
#include <utility>

namespace veyanimals {

// The animals' milk recordings.
class CAniFunctions : public vey::LibraryObject {
public:
    // Recordings are matched to lactations by date when they are read, so nothing is stored per
    // lactation; the program-wide recordings-by-enterprise set is dropped so the next reader
    // loads it with the new calving or movement.
    void UpdateRecordings(std::int32_t lsid);
};

// Notes which animals or stock types got a new or changed first (1) or second (2) EID, for a
// later check of the EIDs by the same object.
class CEIDHandling : public vey::LibraryObject {
public:
    void AddEnterpriseToCheck(const QString &stockType, int which) { m_enterprises.insert({stockType.toUpper(), which}); }
    void AddSpecificLSIDToCheck(std::int32_t lsid, int which) { m_animals.insert({lsid, which}); }

    const std::set<std::pair<QString, int>> &EnterprisesToCheck() const { return m_enterprises; }
    const std::set<std::pair<std::int32_t, int>> &AnimalsToCheck() const { return m_animals; }

    // The check of the EIDs noted (EIDChecks.cpp): each noted animal's EID, or each EID of the
    // noted stock types (one letter: the whole family), that another Livestock row also carries
    // as its first or second EID is a clash. Clashes are written to the program log and
    // answered ("<EID>: LSIDNo <a> and <b>", in EID order); nothing is changed, and the notes are
    // cleared.
    QStringList CheckEIDRecords();

private:
    std::set<std::pair<QString, int>> m_enterprises;
    std::set<std::pair<std::int32_t, int>> m_animals;
};

// A batch purchase; the livestock writers read only its report group.
class CAniPurchase : public vey::LibraryObject {
public:
    QString LSRptGroup;
};

} // namespace veyanimals
