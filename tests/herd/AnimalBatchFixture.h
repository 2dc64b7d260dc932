#pragma once

// The herd dataset with an invoice posting that records the lines it is given.
#include "FeedFixture.h"
#include "herd/AnimalBatch.h"
#include "herd/InvoicePosting.h"

#include <QStringList>
#include <optional>

namespace herdtest {

// Records the lines and gives each the number it expects.
class RecordingInvoicePosting : public herd::InvoicePosting {
public:
    bool AddNewInvoiceLine(vey::ValueArray &line, dao::Recordset *, dao::Recordset *, bool, std::int32_t &newNumber,
                           const vey::ValueArray *analysis, const QString &, bool, const QString &, bool) override
    {
        newNumber = line[1].toLong();
        lines.push_back(line);
        analyses.push_back(analysis ? std::optional<vey::ValueArray>(*analysis) : std::nullopt);
        return accept;
    }
    void AAPRofitRec(std::int32_t, const vey::ValueArray &, const QString &stockType, const QString &, bool,
                     const vb::Variant &, const vb::Variant &) override
    {
        profitRecords << stockType;
    }
    std::vector<vey::ValueArray> lines;
    std::vector<std::optional<vey::ValueArray>> analyses;
    QStringList profitRecords;
    bool accept = true;
};

} // namespace herdtest
