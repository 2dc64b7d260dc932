#pragma once

// Whole Livestock rows as value arrays: loading one (with its breeding values) and writing one
// back as a new or an amended row.

#include "vb/Dictionary.h"
#include "veyshared/ValueArray.h"

#include <cstdint>

namespace veyanimals {
class CAniPurchase;
class CEIDHandling;
} // namespace veyanimals

namespace herd {

// Elements 1 To 39: Livestock columns, the twelve LSAddInfo breeding values at 26 to 37.
using LSIDArray = vey::ValueArray;

// The 39 column names in element order.
const QStringList &LSIDArrayColumns();

// Loads the animal's row into the array and makes a new field index (column name -> element,
// case-sensitive). Breeding values that are Null (no LSAddInfo row included) load as "".
// A missing animal leaves the array alone and the index empty: False when quiet, else error
// 99091 "LSID <n> NOT Found" from "LoadLSIDtoArray".
bool LoadLSIDtoArray(std::int32_t lsid, LSIDArray &array, vb::Dictionary<> &fieldIndex, bool quiet);

// Adds a Livestock row keyed by CONTROL's CFNextStockID and raises that counter; the row and
// the counter step stand or fall together. The caller holds the CONTROL lock. A diary type
// stores only its type, key, "#" tag, sex, breed and additional information. Returns the key.
// Errors come back with source "<3> CreateLSRecord" and the former source and description.
// undoneWhole: the caller rolls its whole transaction back on any failure, and the row and the
// counter step take no savepoint of their own.
std::int32_t CreateLSRecord(const LSIDArray &array, bool blankTagToKey, const veyanimals::CAniPurchase *reportGroup,
                            veyanimals::CEIDHandling *eidChecker, bool undoneWhole = false);

// Rewrites the animal's Livestock row and keeps its LSAddInfo row in step, all or nothing; the
// stored LSAHealthInd is kept. Errors come back with source "<3> AmendLSRecord|" and the former
// source (60451 "Amend Livestock Record" when there is no such row).
bool AmendLSRecord(const LSIDArray &array, std::int32_t lsid, const veyanimals::CAniPurchase *reportGroup,
                   veyanimals::CEIDHandling *eidChecker);

} // namespace herd
