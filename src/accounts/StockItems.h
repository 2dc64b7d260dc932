#pragma once

#include "dao/Recordset.h"
#include "vb/Variant.h"

#include <QString>
#include <cstdint>
#include <vector>

// New units of measure and stock items, keyed from the CONTROL counters.
namespace accounts {

// Adds the unit (its code cut to the UoMCode size, then trimmed) through the open UoM recordset
// with the number CFNextUoMNo, and raises the counter: both are saved or neither. False when it
// failed (a code already there shows "Unit of Measure already exists!", anything else "An Error
// occurred whilst adding your Unit of Measure", unless quiet); newNumber is then not to be used.
bool AddNewUoM(dao::Recordset &units, const QString &code, std::int32_t &newNumber, bool quiet);

// A stock item array: element n at index n - 1; 33 to 40 elements.
using DSItemArray = std::vector<vb::Variant>;
// Seven further values of an item; elements 2 to 8 at indexes 1 to 7.
using DSXRBItemArray = std::vector<vb::Variant>;

// Adds the Deadstock row with DSIDNo = CFNextStockID and raises the counter (both saved or
// neither), then the DSXRB row when a side array is given (an empty one adds none). Returns the
// new DSIDNo. Errors keep their number and text, the source led by "<3> AddNewDSItem|".
std::int32_t AddNewDSItem(const DSItemArray &values, const DSXRBItemArray &side = {});
std::int32_t AddNewDSXRBItem(const DSXRBItemArray &side, std::int32_t dsidNo);

} // namespace accounts
