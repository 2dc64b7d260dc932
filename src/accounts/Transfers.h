#pragma once

#include "vb/Variant.h"

#include <QString>
#include <cstdint>
#include <vector>

// Transfers between nominal accounts: pairs of Invoice rows numbered from CONTROL CFNextInv.
namespace accounts {

// Element n at index n - 1: 1 proposed number (the number given on return), 2 not read, 3 date,
// 4 reference, 5 from nominal, 6 from payment reference, 7 to nominal, 8 to payment reference,
// 9 description, 10 amount.
using TransferArray = std::vector<vb::Variant>;

struct TransferIds {
    std::int32_t invId = 0;
    std::int32_t fromPayId = 0; // kept when the from half has no payment
    std::int32_t toPayId = 0;
};

// Writes the from ("F", n) and to ("T", n + 1) halves with their bank or cash payments and raises
// CFNextInv by 2, all or nothing. Unless autoDep, then recalculates the depreciation of asset
// nominals it touched. A failure returns False in quiet mode and otherwise ends the program
// through ShowFatalDBError; either way nothing of the pair stays.
bool AddNewTransfer(TransferArray &transfer, bool reconciled, bool quiet, TransferIds &ids,
                    const QString &prCreated, bool autoDep);

} // namespace accounts
