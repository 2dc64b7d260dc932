#include "herd/InvoicePosting.h"

#include "vb/VbError.h"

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
    if (!installed()) {
        const QString name = QString::fromLatin1(member);
        throw vb::VbError(438, name, QStringLiteral("%1 is not available: no implementation is installed").arg(name));
    }
    return *installed();
}

} // namespace herd
