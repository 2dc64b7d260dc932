#pragma once

#include <cstdint>
#include <functional>

namespace dao {
class Recordset;
}

// The customer record writer (saving a started Customers row and returning its NAID, 0 after
// its own message when that fails) belongs with the record writers; the automatic customer
// reaches it through this installed function. Until one is installed a call raises error 438
// naming AddNewCustomerRecord.
namespace herd {

using AddNewCustomerRecordFunction = std::function<std::int32_t(dao::Recordset &customers, bool quiet)>;

// Installing replaces the former function (an empty one uninstalls); the return is the former.
AddNewCustomerRecordFunction installAddNewCustomerRecord(AddNewCustomerRecordFunction function);
std::int32_t callAddNewCustomerRecord(dao::Recordset &customers, bool quiet);

} // namespace herd
