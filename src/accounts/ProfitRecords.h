#pragma once

#include "accounts/InvoiceArrays.h"
#include "vb/Variant.h"

#include <QString>
#include <cstdint>

// Profit records: one Usage row of type "P" per stocked invoice line, and the profit or loss of
// an animal's or field's sale against the purchase that brought it in.
namespace accounts {

// Adds (rowId 0) or amends (rowId = its UseID) the profit record of a saved invoice line, then
// values an animal's or field's sale. An absent or empty cost centre (Empty, "" or 0) writes
// none; an Empty sale value is no sale value. Errors 44301 to 44303 and database errors reach
// the caller; rows saved before them stay until the caller's transaction rolls back.
void AAPRofitRec(std::int32_t rowId, InvoiceLineArray line, const QString &stockType, const QString &profitNominal,
                 bool recalculate, const vb::Variant &costCentre = {}, const vb::Variant &saleValue = {});

// Values the sale of an animal or field: a given sale against its latest purchase, or (sale 0)
// the first sale after the given purchase. force writes the value into a closed year too.
// Raises 22423 without either id and 22424 when a needed purchase is missing.
void ULSProfit(std::int32_t saleId, std::int32_t purchaseId, bool force);

} // namespace accounts
