#pragma once

#include "accounts/InvoiceArrays.h"
#include "dao/Recordset.h"

#include <QString>
#include <cstdint>

// Posting one line of a sales or purchase document with its optional payment and analysis row.
namespace accounts {

// Writes the line numbered from CONTROL CFNextInv (held in edit until every row of the line,
// its profit record and stock valuation are written), its payment unless element 21 is "NP"
// or blank, and its analysis row when analysis is given; then checks the document unless
// noInvoiceCheck, raises the schedule flag and recalculates an asset nominal's depreciation.
// Element 1 and newInvID receive the number given. rsPayments may be unset (not open) only
// with noInvoiceCheck and no payment. Every failure undoes the line and ends the program
// through ShowFatalDBError, which unwinds the caller's transaction. undoneWhole: the caller
// rolls its whole transaction back on any failure, so the line takes no savepoint of its own.
bool AddNewInvoiceLine(InvoiceLineArray &line, dao::Recordset &rsInvoice, dao::Recordset &rsPayments,
                       bool suppressMessage, std::int32_t &newInvID, const InvoiceAnalysisArray *analysis,
                       const QString &invPRCreated, bool noInvoiceCheck, const QString &payPRCreated,
                       bool undoneWhole = false);

// Adds or amends the line's InvoiceAn row from five values (IACur1 to IACur4, IASng1); an
// existing row whose new values are all 0 is deleted. A failure undoes only this row and is
// raised again with the source "AOAIAL (" + its source + ")".
bool AOAIAL(std::int32_t invId, const InvoiceAnalysisArray &values);

} // namespace accounts
