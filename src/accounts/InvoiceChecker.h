#pragma once

#include "dao/Recordset.h"
#include "vb/Variant.h"

#include <QString>

// The consistency check of one invoice document after a line was added to it.
namespace accounts {

// Checks that the lines form one document (4351) and that every payment belongs to one of them
// (4352), both before anything changes; merges payments that are one payment split over rows,
// links each to the first line of the document type, and writes the paid indicator and due
// date to every line. A zero dueDate keeps each line's own. Any failure ends the program
// through ShowFatalDBError, which unwinds the caller's transaction.
void InvoiceChecker(dao::Recordset &rsInvoice, dao::Recordset &rsPayments, const vb::Date &dueDate,
                    const QString &payPRCreated);

// The paid indicator the check gives a document of one line and no payments: "F" when the line
// comes to nothing (net plus VAT), else "N".
QString LoneLineIndicator(const vb::Variant &net, const vb::Variant &vat);

} // namespace accounts
