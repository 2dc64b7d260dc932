#pragma once

#include "dao/Recordset.h"

#include <QString>
#include <cstdint>

// The lines and payments of one invoice document: the rows of Invoice that share a customer,
// a date and a reference, and the Payments rows of those lines.
namespace accounts {

// Opens the document's lines of the types (letters of "PSORQCD"; empty, "P", "S", "PS" and "SP"
// all mean P and S together) as an updatable dynaset ordered by InvID, their payments as an
// updatable dynaset, and the read-only display of BuildInvoiceLinesSQL. A letter outside the
// set raises 234233 "Invalid Type" before anything is opened. Always True.
bool GetInvoiceLines(dao::Recordset &display, dao::Recordset &lines, dao::Recordset &payments, std::int32_t customer,
                     const QString &date, const QString &reference, const QString &types);

// GetInvoiceLines without the display, for callers that only write lines.
void OpenInvoiceDocument(dao::Recordset &lines, dao::Recordset &payments, std::int32_t customer, const QString &date,
                         const QString &reference, const QString &types);

// The lines and payments of a document that has none yet, for a writer that adds its lines
// to a document of its own: no row is read, as none can match.
void OpenEmptyInvoiceDocument(dao::Recordset &lines, dao::Recordset &payments);

// The display: each line with its payment count and total (TotPay, NoPayments) and, on the line
// that holds the document's largest payment by absolute amount, that payment's reference, date
// and nominal ("Main PayRef", "Main PayDate", "Main PayNom"). Lines another customer sent on
// this one's behalf (InvSorDestID with InvPRCreated 'P') are shown too. InvGross and TotPay
// are sums of money and read back as stored amounts (dao::currencyFromStored).
void BuildInvoiceLinesSQL(dao::Recordset &display, std::int32_t customer, const QString &date,
                          const QString &reference, const QString &types);

} // namespace accounts
