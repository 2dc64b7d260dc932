/*
 * Routes the adding of a customer through one replaceable function, shared by the whole program,
 * and falls back to AddNewCustomerRecord while none is installed.
 */
#include "herd/CustomerRecordSeam.h"

#include "herd/ClaimAndFosterRecords.h"

#include <QString>
#include <utility>

namespace herd {

namespace {
AddNewCustomerRecordFunction &installedCustomerRecord()
{
    static AddNewCustomerRecordFunction function;
    return function;
}
} // namespace

AddNewCustomerRecordFunction installAddNewCustomerRecord(AddNewCustomerRecordFunction function)
{
    // After the swap the parameter holds the former function.
    std::swap(installedCustomerRecord(), function);
    return function;
}

std::int32_t callAddNewCustomerRecord(dao::Recordset &customers, bool quiet)
{
    if (!installedCustomerRecord())
        return AddNewCustomerRecord(customers, quiet);
    return installedCustomerRecord()(customers, quiet);
}

} // namespace herd
