/*
 * Keeps one shared implementation for posting invoice lines and profit records, and lets it be
 * exchanged at run time. Calls go to whatever is installed at that moment; the default forwards
 * them to the accounts functions. Nothing here locks the slot.
 */
#include "herd/InvoicePosting.h"

#include "accounts/InvoiceLinePosting.h"
#include "accounts/ProfitRecords.h"
#include "dao/Recordset.h"

namespace herd {

namespace {

// The accounts' own posting. A recordset the caller did not hand in is passed unopened, which the
// posting accepts only where it needs none.
class AccountsInvoicePosting : public InvoicePosting {
public:
    bool AddNewInvoiceLine(vey::ValueArray &line, dao::Recordset *invoices, dao::Recordset *payments,
                           bool suppressMessage, std::int32_t &newNumber, const vey::ValueArray *analysis,
                           const QString &text1, bool flag, const QString &text2, bool undoneWhole) override
    {
        // The accounts function takes references, so a null pointer needs a real object to stand
        // for it; both objects last only for this call.
        dao::Recordset noInvoices, noPayments;
        return accounts::AddNewInvoiceLine(line, invoices ? *invoices : noInvoices, payments ? *payments : noPayments,
                                           suppressMessage, newNumber, analysis, text1, flag, text2, undoneWhole);
    }
    void AAPRofitRec(std::int32_t id, const vey::ValueArray &line, const QString &stockType,
                     const QString &profitNominal, bool flag, const vb::Variant &costCentre,
                     const vb::Variant &saleValue) override
    {
        accounts::AAPRofitRec(id, line, stockType, profitNominal, flag, costCentre, saleValue);
    }
};

std::shared_ptr<InvoicePosting> &installedPosting()
{
    // Built on first use, so the slot is filled whenever it is first asked for.
    static std::shared_ptr<InvoicePosting> posting = std::make_shared<AccountsInvoicePosting>();
    return posting;
}

} // namespace

std::shared_ptr<InvoicePosting> installInvoicePosting(std::shared_ptr<InvoicePosting> posting)
{
    if (!posting)
        posting = std::make_shared<AccountsInvoicePosting>();
    // After the swap the parameter holds the former implementation, which the caller can keep and
    // install again later.
    std::swap(installedPosting(), posting);
    return posting;
}

InvoicePosting &invoicePosting(const char *)
{
    // The reference shares no ownership: it must not be kept past a later install, which may
    // release the object.
    return *installedPosting();
}

} // namespace herd
