#pragma once

// One animal's entry into the herd or exit from it, as one step of a batch. Rules the callers
// leave open: docs/group-moves.md ("Batch animal transactions").

#include "vb/Dictionary.h"
#include "vb/Variant.h"
#include "veyshared/ValueArray.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QMap>

namespace dao {
class Recordset;
}

namespace veyanimals {
class CAniPurchase;
class CEIDHandling;
} // namespace veyanimals

namespace herd {

// The batch: element first, animal second, both from 1. An element past the bound is absent.
class AnimalBatchArray {
public:
    AnimalBatchArray(int elements, int animals)
        : m_elements(elements), m_animals(animals),
          m_values(static_cast<std::size_t>(std::max(elements, 0) * std::max(animals, 0)))
    {
    }
    int elementBound() const { return m_elements; }
    int animalBound() const { return m_animals; }
    int animals() const { return m_animals; }
    bool reaches(int element) const { return element >= 1 && element <= m_elements; }
    // Outside the bounds raises error 9 as the language's arrays do.
    vb::Variant &at(int element, int animal) { return m_values[index(element, animal)]; }
    const vb::Variant &at(int element, int animal) const { return m_values[index(element, animal)]; }

private:
    std::size_t index(int element, int animal) const;
    int m_elements;
    int m_animals;
    std::vector<vb::Variant> m_values;
};

// The call's other arguments, by meaning; defaults are what a caller that leaves them out gets.
struct AnimalBatchCall {
    std::int32_t invNAID = 0;       // InvNAID of the invoice line
    std::int32_t sorDestNAID = 0;   // the movement's other party
    std::int32_t holdingNAID = 0;   // the farm holding
    vb::Date invDate;
    vb::Date moveDate;
    QString invRef;
    QString vatRate;
    std::int32_t vatClaim = 0;
    QString invType;                 // "S" enables the profit record
    dao::Recordset *invoices = nullptr;
    dao::Recordset *payments = nullptr;
    std::optional<vey::ValueArray> payment;      // paid indicator, nominal, date, amount, reference, bank
    vb::Date dueDate;                             // the zero date: none
    std::optional<vey::ValueArray> moveDetails;  // operator, transporter, document ... dummy flag
    QString nominal;                              // empty: the current nominal
    // Element i - 1 for animal i: the usage arrays to write once the animal is added.
    std::vector<std::vector<std::optional<vey::ValueArray>>> usages;
    bool quiet = false;
    QString moveTime;
    bool passport = false;
    bool profitRec = false;
    QString damBreed, damPedNo, genDamBreed, genDamPedNo, sireBreed, sirePedNo;
    bool noRecalc = false;
    bool noRecordingsUpdate = false;
    // The caller undoes the whole call on any failure (an import's one transaction, or a savepoint
    // of its own around the call): the animal rows, invoice lines, movements and sale weights take
    // no savepoint each.
    bool undoneWhole = false;
    // The caller rebuilds the animal's movement chain itself (UpdateMovementsNew), before anything
    // reads the chain's columns: the movements the call adds leave it as it was.
    bool chainLeftToCaller = false;
    // The caller wrote every movement of the animal itself, her arrival first: an individual's exit
    // does not walk her status rows to see that she came on to the farm.
    bool arrivalKnown = false;
    // Arrivals ("P", "A"): the EID check object told the new rows' EIDs (may be null), and the
    // caller's prepared purchase objects by upper-cased ear tag (null: none).
    veyanimals::CEIDHandling *eidChecker = nullptr;
    const QMap<QString, std::shared_ptr<veyanimals::CAniPurchase>> *aniPurchases = nullptr;
};

// Modes "P" (purchase, birth), "S" (exit), "L" (loss of an untagged animal), "A" (appearance
// of one). Returns the LSIDNo added ("P", "A") or 0 ("S", "L"). Takes no lock and opens no
// transaction: errors leave at once and the caller rolls back.
std::int32_t AddAniPurchOrSale(const AnimalBatchArray &batch, std::int32_t animal, const QString &mode,
                               const AnimalBatchCall &call);

} // namespace herd
