#pragma once

// Invoice line posting and profit records as the batch animal transactions reach them: an
// installed implementation, so that tests can watch the lines. The default is the accounts' own
// posting.

#include "veyshared/ValueArray.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace dao {
class Recordset;
}

namespace herd {

class InvoicePosting {
public:
    virtual ~InvoicePosting() = default;
    // Posts the line (26 values); element 1 then holds the number it was given, as newNumber
    // does. analysis (five values) may be null. True when the line was written. undoneWhole: the
    // caller rolls its whole transaction back on any failure, and the line takes no savepoint.
    virtual bool AddNewInvoiceLine(vey::ValueArray &line, dao::Recordset *invoices, dao::Recordset *payments,
                                   bool suppressMessage, std::int32_t &newNumber, const vey::ValueArray *analysis,
                                   const QString &text1, bool flag, const QString &text2, bool undoneWhole) = 0;
    // The profit record of a sold animal or of a diary-type sale (saleValue Empty for an animal).
    virtual void AAPRofitRec(std::int32_t id, const vey::ValueArray &line, const QString &stockType,
                             const QString &profitNominal, bool flag, const vb::Variant &costCentre,
                             const vb::Variant &saleValue) = 0;
};

// Installing replaces the former implementation (nullptr restores the accounts' own); the
// return is the former.
std::shared_ptr<InvoicePosting> installInvoicePosting(std::shared_ptr<InvoicePosting> posting);
// The installed posting; the member named is the one about to be called.
InvoicePosting &invoicePosting(const char *member);

} // namespace herd
