#include "herd/InvoicePosting.h"

#include "herd/HerdNeighbours.h"

namespace herd {

namespace {
std::shared_ptr<InvoicePosting> &installed()
{
    static std::shared_ptr<InvoicePosting> posting;
    return posting;
}
} // namespace

std::shared_ptr<InvoicePosting> installInvoicePosting(std::shared_ptr<InvoicePosting> posting)
{
    std::swap(installed(), posting);
    return posting;
}

InvoicePosting &invoicePosting(const char *member)
{
    if (!installed())
        raiseNotInstalled(member);
    return *installed();
}

} // namespace herd
