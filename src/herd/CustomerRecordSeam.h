#pragma once

#include <cstdint>
#include <functional>

namespace dao {
class Recordset;
}

// The customer record writer (saving a started Customers row and returning its NAID, 0 after
// its own message when that fails) as the automatic customer reaches it: the record writers'
// AddNewCustomerRecord, unless a test installs its own.
namespace herd {

using AddNewCustomerRecordFunction = std::function<std::int32_t(dao::Recordset &customers, bool quiet)>;

// Installing replaces the former function (an empty one restores the writer); the return is the former.
AddNewCustomerRecordFunction installAddNewCustomerRecord(AddNewCustomerRecordFunction function);
std::int32_t callAddNewCustomerRecord(dao::Recordset &customers, bool quiet);

} // namespace herd
