#pragma once

#include "veyshared/LibraryObject.h"
#include "vb/Variant.h"

#include <QString>
#include <cstdint>

namespace vey {

// The customer routines of the shared library (g.C_customerFunctions), on the open dataset.
class CustomerFunctions : public LibraryObject {
public:
    // A column of the Customers row of that NAID; Null when there is no such customer.
    vb::Variant NA_GetNAField(std::int32_t naid, const QString &column);
    // The sort code of a customer name: its letters and digits, upper-cased, at most ten of
    // them (docs/invoices.md).
    QString CreateSortCode(const QString &name) const;
};

} // namespace vey
