#pragma once

#include <QString>
#include <cstdint>

// Turning a business name into a customer.
namespace herd {

// The NAID of the customer of that name (blanks around it ignored, compared as the name would
// be stored), given the record-type letter when amendExisting, or of a new customer of that
// name; 0 when none was found or added. Unless lockHeld, takes the CONTROL lock for the change
// ("Auto Amend Customer", "Auto Add New Customer"); a refused lock gives 0 and writes nothing.
// A failure undoes the change and ends the program through ShowFatalDBError.
std::int32_t AutoAddCustomer(const QString &businessName, const QString &recordType, bool lockHeld,
                             bool amendExisting);

} // namespace herd
