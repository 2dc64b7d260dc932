#include "herd/CustomerRecordSeam.h"

#include "herd/ClaimAndFosterRecords.h"

#include <QString>
#include <utility>

namespace herd {

namespace {
AddNewCustomerRecordFunction &installed()
{
    static AddNewCustomerRecordFunction function;
    return function;
}
} // namespace

AddNewCustomerRecordFunction installAddNewCustomerRecord(AddNewCustomerRecordFunction function)
{
    std::swap(installed(), function);
    return function;
}

std::int32_t callAddNewCustomerRecord(dao::Recordset &customers, bool quiet)
{
    if (!installed())
        return AddNewCustomerRecord(customers, quiet);
    return installed()(customers, quiet);
}

} // namespace herd
