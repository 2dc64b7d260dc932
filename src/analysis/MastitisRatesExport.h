#pragma once

// The mastitis rates CSV, the program's product: for a number of quarters ending on a chosen date
// and for three lactation groups, the herd's cell-count and clinical-mastitis measures, the
// first-case cure rates and the calvings, one measure per line and one quarter per column, the
// newest quarter first.

#include "analysis/VariantTable.h"
#include "vb/Variant.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

namespace analysis {

// A label whose caption shows the export's progress; an empty function stands for no label.
using ProgressCaption = std::function<void(const QString &)>;

// Writes the CSV file (replacing one that exists) from the open dataset for the stock type's
// animals. True once the three groups are written and the file put in place whole. On any failure
// "Export failed......" with the error is shown and the result is False; the dataset and a file of
// that name are left as they were, and no part-written file is left in its place.
bool ExportMastitisRatesCSV(vb::Date &dtmEndDate, QString &strStockType, QString &strFileName,
                            std::int16_t intQuarters, const ProgressCaption &lblStep = {},
                            const ProgressCaption &lblGroup = {});

// ---- The pieces of the export, each usable on its own ------------------------------------------

struct LactationGroup {
    QString range; // condition on the lactation number: ">=1", "> 1", "= 1"
    QString label;
};
// The three groups in the order they are written.
const std::vector<LactationGroup> &lactationGroups();

// One quarter of the export, compared as whole days.
struct ExportQuarter {
    vb::Date endDate;
    vb::Date startDate;
};
// The quarters ending on the end date, oldest first. Every quarter's bounds are worked out from
// the end date itself (3, 6, 9... months back, the day clamped to a shorter month), so a short
// month shortens only the quarter that ends in it.
std::vector<ExportQuarter> exportQuarters(vb::Date endDate, int quarters);

// One recording date of the per-recording clinical-mastitis table, summed over its animals.
struct RecordingCures {
    vb::Variant recDate;       // day number
    vb::Variant firstCases;    // first cow cases starting in the recording's days
    vb::Variant cures;         // cured cases
    vb::Variant repeatCures;   // of those, cured repeat cases
};

// First cases and their cures per quarter. A quarter collects the recording dates from twelve
// months before its start up to its end: a case needs time to show whether it was cured.
class CureRateTally {
public:
    explicit CureRateTally(std::vector<ExportQuarter> quarters);
    void add(const RecordingCures &recording);
    std::int32_t firstCases(int quarter) const { return m_firstCases.at(static_cast<std::size_t>(quarter)); }
    std::int32_t cures(int quarter) const { return m_cures.at(static_cast<std::size_t>(quarter)); }
    // The quarter's cure-rate cell (quarter 0 the oldest).
    QString cell(int quarter) const;

private:
    std::vector<ExportQuarter> m_quarters;
    std::vector<std::int32_t> m_firstCases;
    std::vector<std::int32_t> m_cures;
};

// Cures per 100 first cases as a whole number, halves rounded up; empty without first cases.
QString cureRateCell(std::int32_t firstCases, std::int32_t cures);

// The lines of the file, without their CR LF. results are the indices engine's (quarter 1 the
// oldest, values 1 to 19); cure cells and calving counts run oldest first.
namespace mastitiscsv {
QString quarterDatesLine(const std::vector<ExportQuarter> &quarters);
QString recordingsLine(const VariantTable &results, int quarters);
// The group's heading, cell-count and clinical-mastitis lines and its cure-rate line.
QStringList groupLines(const LactationGroup &group, const VariantTable &results, int quarters,
                       const QStringList &cureCells);
QString calvedLine(const std::vector<std::int32_t> &counts);
} // namespace mastitiscsv

} // namespace analysis
