#pragma once

// Small writers of one animal's event rows for the batch transactions: subsidy claims, foster
// events, and new customers for holdings that have none yet.

#include "herd/UsageRules.h"

#include <QString>
#include <cstdint>

namespace dao {
class Recordset;
}

namespace herd {

// Writes a claim row (UseType "S", sub type the claim text's first letter in capitals). A key
// without a Livestock row raises 2003 "Animal not found - n"; no row is then stored. Errors carry
// "<3> CreateBSPSClaim|" before their source.
bool CreateBSPSClaim(std::int32_t lsid, const QString &claimText, const vb::Date &claimDate, std::int32_t customer);

// Creates the foster event and brings the animal's foster dam up to date; a diary-type animal is
// refused with a message (False). The text and flag are accepted for the callers and not used.
bool AddFosterRecord(UsageRecordArray usage, const QString &text, bool &flag);

// Stores the prepared new Customers row; its NAID, or 0 with a message (unless quiet) when the
// customer was not added.
std::int32_t AddNewCustomerRecord(dao::Recordset &customers, bool quiet);

} // namespace herd
