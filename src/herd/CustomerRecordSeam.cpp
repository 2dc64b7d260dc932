#include "herd/CustomerRecordSeam.h"

#include "vb/VbError.h"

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
        throw vb::VbError(438, QStringLiteral("AddNewCustomerRecord"),
                          QStringLiteral("AddNewCustomerRecord is not available: no implementation is installed"));
    return installed()(customers, quiet);
}

} // namespace herd
