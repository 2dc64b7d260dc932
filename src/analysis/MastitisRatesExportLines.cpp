// The cells and lines of the mastitis rates CSV and the first-case cure rates.
#include "analysis/HerdIndicesResults.h"
#include "analysis/MastitisRatesExport.h"

#include "vb/DateFunctions.h"
#include "vb/Format.h"
#include "vb/VbError.h"

#include <cmath>
#include <limits>

namespace analysis {

namespace {

// Cuts off the time of day, so that a recording made at noon on a quarter's last day still falls
// inside it: serial 45000.5 becomes 45000.
std::int32_t wholeDay(vb::Date date)
{
    return static_cast<std::int32_t>(std::floor(date.serial));
}

// Values 17 and 18 say whether a quarter has any figures; a number other than 0 counts as True
// and an absent value as not True.
bool isTrue(const vb::Variant &value)
{
    if (value.isNull() || value.isEmpty())
        return false;
    return value.toDouble() != 0;
}

// An empty cell means that the quarter has no cell-count data, while "0" means that it has data
// but no recordings to divide by. A sum of 900 over 4 recordings gives 225.
QString sccAverageCell(const VariantTable &results, int q)
{
    if (!isTrue(results(q, result::HasCellCountData)))
        return {};
    const double recordings = results(q, result::Recordings).toDouble();
    if (recordings <= 0)
        return QStringLiteral("0");
    return vb::formatNumber(results(q, result::BulkCellCountSum).toDouble() / recordings, QStringLiteral("###0"));
}

// Keeps the same distinction as the average: empty without data, "0.0" when the base is zero or
// less, which also keeps the division from running on zero. 3 out of 8 gives 37.5.
QString sccPercentageCell(const VariantTable &results, int q, int numerator, int denominator)
{
    if (!isTrue(results(q, result::HasCellCountData)))
        return {};
    const double below = results(q, denominator).toDouble();
    if (below <= 0)
        return QStringLiteral("0.0");
    return vb::formatNumber(results(q, numerator).toDouble() / below * 100, QStringLiteral("###0.0"));
}

// The engine's value is written as its own text; no rounding or scaling is applied here.
QString cmValueCell(const VariantTable &results, int q, int value)
{
    if (!isTrue(results(q, result::HasClinicalData)))
        return {};
    return results(q, value).toString();
}

QString wholeNumber(const vb::Variant &value)
{
    return QString::number(value.toLong());
}

// A label followed by one cell per quarter, the newest (the last) first.
QString dataLine(const QString &label, int quarters, const std::function<QString(int)> &cellOfQuarter)
{
    // The callback receives quarter numbers counted from 1, as VariantTable expects, so callers
    // reading a 0-based list subtract 1. Three quarters give the label, then cells 3, 2 and 1.
    QString line = label;
    for (int q = quarters; q >= 1; --q)
        line += QLatin1Char(',') + cellOfQuarter(q);
    return line;
}

} // namespace

const std::vector<LactationGroup> &lactationGroups()
{
    static const std::vector<LactationGroup> groups = {
        {QStringLiteral(">=1"), QStringLiteral("All Milking Animals")},
        {QStringLiteral("> 1"), QStringLiteral("All Cows")},
        {QStringLiteral("= 1"), QStringLiteral("All Heifers")},
    };
    return groups;
}

// With an end date of 31 May 2024 the newest quarter runs from 1 March to 31 May, because three
// months back is 29 February and the start is the day after. The one before ends on 29 February
// and starts on 1 December 2023. Each start is worked out from the same date as the preceding
// quarter's end, so the quarters meet without gap or overlap.
std::vector<ExportQuarter> exportQuarters(vb::Date endDate, int quarters)
{
    std::vector<ExportQuarter> table(static_cast<std::size_t>(std::max(quarters, 0)));
    for (int k = 0; k < quarters; ++k) {
        // k counts back from the newest quarter, so the table is filled from its last element to
        // leave the oldest first.
        ExportQuarter &quarter = table[static_cast<std::size_t>(quarters - 1 - k)];
        quarter.endDate = vb::DateAdd(QStringLiteral("m"), -3.0 * k, endDate);
        const vb::Date before = vb::DateAdd(QStringLiteral("m"), -3.0 * (k + 1), endDate);
        quarter.startDate = vb::Date{before.serial + 1};
    }
    return table;
}

QString cureRateCell(std::int32_t firstCases, std::int32_t cures)
{
    if (firstCases <= 0)
        return {};
    // The product is formed in 64 bits so that the range check sees its true value; from
    // 21,474,837 cures upwards it no longer fits 32 bits and raises overflow.
    const std::int64_t percent = static_cast<std::int64_t>(cures) * 100;
    if (percent > std::numeric_limits<std::int32_t>::max() || percent < std::numeric_limits<std::int32_t>::min())
        vb::raiseStandard(vb::err::Overflow);
    const double rate = static_cast<double>(percent) / firstCases;
    const double whole = std::floor(rate);
    // 5 cures in 8 cases is 62.5 and gives 63; 1 in 3 is 33.33 and gives 33.
    return QString::number(static_cast<long long>(whole) + (rate - whole >= 0.5 ? 1 : 0));
}

// The counts take their size from m_quarters, not from the parameter, which has been moved from by
// then. This relies on m_quarters being declared before them in the class.
CureRateTally::CureRateTally(std::vector<ExportQuarter> quarters)
    : m_quarters(std::move(quarters)), m_firstCases(m_quarters.size(), 0), m_cures(m_quarters.size(), 0)
{
}

// Adds the recording to every quarter from the one holding its date to the one holding the date 12
// months later. With the four quarters of 2024, 15 May 2024 counts in the second to the fourth,
// and 10 February 2023 counts in the first only, through its 12-month point of 10 February 2024.
// The quarters must be oldest first and adjoining.
void CureRateTally::add(const RecordingCures &recording)
{
    if (m_quarters.empty())
        return;
    const vb::Date recDate = recording.recDate.toDate();
    const std::int32_t day = wholeDay(recDate);
    // This exit and the next drop recordings whose 12 months miss the whole table. The fallbacks
    // further down depend on both: a date found in no quarter can then only lie before the oldest
    // start, and a 12-month point found in none only after the newest end.
    if (day > wholeDay(m_quarters.back().endDate))
        return;
    const std::int32_t day12 = wholeDay(vb::DateAdd(QStringLiteral("m"), 12, recDate));
    if (day12 < wholeDay(m_quarters.front().startDate))
        return;

    // A date before the oldest quarter starts at the oldest; a 12-month point after the end date
    // reaches the newest.
    const int n = static_cast<int>(m_quarters.size());
    int first = -1;
    int last = -1;
    for (int q = 0; q < n && (first < 0 || last < 0); ++q) {
        const std::int32_t start = wholeDay(m_quarters[static_cast<std::size_t>(q)].startDate);
        const std::int32_t end = wholeDay(m_quarters[static_cast<std::size_t>(q)].endDate);
        if (first < 0 && start <= day && day <= end)
            first = q;
        if (last < 0 && start <= day12 && day12 <= end)
            last = q;
    }
    if (first < 0)
        first = 0;
    if (last < 0)
        last = n - 1;

    // Each running count is the 32-bit whole number of its new sum: a count that outgrows 32 bits
    // raises overflow rather than wrapping.
    const double firstCases = recording.firstCases.toDouble();
    // The cured cases include the repeat ones, which are taken out so that the rate covers first
    // cases alone.
    const double cures = recording.cures.toDouble() - recording.repeatCures.toDouble();
    for (int q = first; q <= last; ++q) {
        std::int32_t &quarterCases = m_firstCases[static_cast<std::size_t>(q)];
        std::int32_t &quarterCures = m_cures[static_cast<std::size_t>(q)];
        quarterCases = vb::Variant(quarterCases + firstCases).toLong();
        quarterCures = vb::Variant(quarterCures + cures).toLong();
    }
}

QString CureRateTally::cell(int quarter) const
{
    return cureRateCell(firstCases(quarter), cures(quarter));
}

namespace mastitiscsv {

QString quarterDatesLine(const std::vector<ExportQuarter> &quarters)
{
    return dataLine(QStringLiteral("Quarter Dates:"), static_cast<int>(quarters.size()), [&](int q) {
        return vb::formatDate(quarters[static_cast<std::size_t>(q - 1)].endDate, QStringLiteral("dd/mm/yyyy"));
    });
}

// Unlike the group lines, this one is not blanked by the quarter's data flags.
QString recordingsLine(const VariantTable &results, int quarters)
{
    return dataLine(QStringLiteral("No. Recordings"), quarters, [&](int q) { return wholeNumber(results(q, result::RecordingDates)); });
}

QStringList groupLines(const LactationGroup &group, const VariantTable &results, int quarters,
                       const QStringList &cureCells)
{
    const auto percentage = [&](const char *label, int numerator, int denominator) {
        return dataLine(QString::fromLatin1(label), quarters,
                        [&](int q) { return sccPercentageCell(results, q, numerator, denominator); });
    };
    const auto cmValue = [&](const char *label, int value) {
        return dataLine(QString::fromLatin1(label), quarters, [&](int q) { return cmValueCell(results, q, value); });
    };
    // The order of this list is the order of the lines in the file. A cure cell missing from the
    // list comes out empty, since value() returns a default for an index out of range.
    return {
        group.label + QStringLiteral(" (Lact No. ") + group.range + QLatin1Char(')'),
        QStringLiteral("SCC Parameters"),
        dataLine(QStringLiteral("BMSCC ('000 cells/ml)"), quarters, [&](int q) { return sccAverageCell(results, q); }),
        percentage("% Chronic", result::ChronicInfections, result::ChronicBase),
        percentage("% >200K", result::HighCounts, result::HighCountBase),
        percentage("Lactation New IMI(%)", result::LactationNewInfections, result::LactationNewInfectionBase),
        percentage("Dry Period New IMI(%)", result::DryNewInfections, result::DryNewInfectionBase),
        percentage("'Apparent' Dry Period Cure(%)", result::DryCures, result::DryCureBase),
        QStringLiteral("Clinical Mastitis Parameters"),
        cmValue("Dry Period Origin CM Rate (in 12)", result::DryOriginRate),
        cmValue("Lactating Period Origin CM Rate (in 12)", result::LactationOriginRate),
        cmValue("Qrt CMIR (/100 cows/year)", result::QuarterIncidence),
        cmValue("Cow CMIR (/100 cows/year)", result::CowIncidence),
        dataLine(QStringLiteral("Clinical Mastitis Cure Rate (1st Case)"), quarters,
                 [&](int q) { return cureCells.value(q - 1); }),
    };
}

// The number of columns comes from the counts themselves, so the list needs one entry per exported
// quarter to line up with the other lines.
QString calvedLine(const std::vector<std::int32_t> &counts)
{
    return dataLine(QStringLiteral("No. Calved"), static_cast<int>(counts.size()),
                    [&](int q) { return QString::number(counts[static_cast<std::size_t>(q - 1)]); });
}

} // namespace mastitiscsv

} // namespace analysis
