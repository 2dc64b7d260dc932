#pragma once

#include "veyshared/ValueArray.h"

// The exchange forms of one invoice line: a 1-based array of 26 values (the line with its
// optional payment) and the five values of its analysis row.
namespace accounts {

using InvoiceLineArray = vey::ValueArray;
using InvoiceAnalysisArray = vey::ValueArray;

// Elements of an InvoiceLineArray.
namespace inv {
constexpr int InvID = 1, InvNAID = 2, InvDate = 3, InvRef = 4, InvNom = 5, InvCC = 6, InvType = 7, InvDesc = 8,
              InvNet = 9, InvVAT = 10, InvVATRate = 11, InvStkID = 12, InvLoc = 13, InvBatchNo = 14,
              InvOFDate = 15, InvExpDate = 16, InvVatClaim = 17, InvQty = 18, InvDueDate = 19, InvPaidInd = 20,
              PayNom = 21, PayDate = 22, PayAmnt = 23, PayRef = 24, PayBRec = 25, InvSorDestID = 26;
constexpr int Size = 26;
} // namespace inv

} // namespace accounts
