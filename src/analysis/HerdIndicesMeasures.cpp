// The pass over the recording slots and the loop over the periods. In the multi-period mode they
// fill the measures of each quarter; in the single-period mode the recording rates, the cell-count
// trend and the clinical rates of the herd tables.

#include "analysis/HerdIndicesResults.h"
#include "analysis/HerdIndicesRun.h"
#include "analysis/HerdIndicesValues.h"
#include "vb/VbError.h"

#include <limits>
#include <optional>

namespace analysis::detail {

namespace {

std::int32_t checkedSum(std::int64_t sum)
{
    if (sum < std::numeric_limits<std::int32_t>::min() || sum > std::numeric_limits<std::int32_t>::max())
        throw vb::VbError(vb::err::Overflow, QString(), QStringLiteral("Overflow"));
    return static_cast<std::int32_t>(sum);
}

vb::Variant rateText(double numerator, double denominator)
{
    return vb::Variant(values::formatFixed(numerator / denominator * 100, 1));
}

// The slot's bulk-milk cell count as the trend shows it, read back as a whole number.
std::int32_t shownCellCount(const vb::Variant &average)
{
    return vb::Variant(values::formatFixed(numberOf(average), 0)).toLong();
}

struct SlotRates {
    std::int32_t numerator[6];
    std::int32_t denominator[6];
};

SlotRates slotRates(Run &run, int s)
{
    auto v = [&](int column) { return wholeOf(run.tally(s, column)); };
    auto sum = [&](int a, int b) { return wholeOf(values::add(run.tally(s, a), run.tally(s, b))); };
    return SlotRates{{v(rf::COLIMI), v(rf::CODPNEW), v(rf::CODPCUR), sum(rf::CODPNEW, rf::CODPNOCU), v(rf::COCHRON),
                      v(rf::SCCOver200Count)},
                     {v(rf::LIMI), sum(rf::CODPNEW, rf::CODPUNINF), sum(rf::CODPCUR, rf::CODPNOCU),
                      v(rf::InMilk30DCount), v(rf::InMilkCount), v(rf::InMilkCount)}};
}

} // namespace

// The six rates of one slot into one column of the herd rates; rates 5 and 6 share their
// denominator, which is tested once.
static void writeSlotRates(Run &run, int s, int column)
{
    const SlotRates rates = slotRates(run, s);
    for (int r = 0; r < 4; ++r) {
        if (rates.denominator[r] != 0)
            run.herdRates(column, r + 1) = rateText(rates.numerator[r], rates.denominator[r]);
    }
    if (rates.denominator[4] != 0) {
        run.herdRates(column, 5) = rateText(rates.numerator[4], rates.denominator[4]);
        run.herdRates(column, 6) = rateText(rates.numerator[5], rates.denominator[5]);
    }
}

// The six rates added up over capture rows 1 to the given row into one column of the herd rates.
static void writeCapturedRates(Run &run, std::int32_t lastRow, int column)
{
    const std::vector<CaptureRow> *tables[] = {&run.lactNewRows, &run.dryNewRows, &run.dryCureRows,
                                               &run.calverInfRows, &run.inMilkRows};
    std::int32_t inMilkDenominator = 0;
    for (int r = 0; r < 5; ++r) {
        std::int32_t denominator = 0;
        std::int32_t numerator = 0;
        for (std::int32_t p = 1; p <= lastRow; ++p) {
            const CaptureRow &row = (*tables[r])[static_cast<std::size_t>(p - 1)];
            denominator = checkedSum(static_cast<std::int64_t>(denominator) + row[0]);
            numerator = checkedSum(static_cast<std::int64_t>(numerator) + row[1]);
        }
        if (denominator != 0)
            run.herdRates(column, r + 1) = rateText(numerator, denominator);
        if (r == 4)
            inMilkDenominator = denominator;
    }
    std::int32_t highCounts = 0;
    for (std::int32_t p = 1; p <= lastRow; ++p)
        highCounts = checkedSum(static_cast<std::int64_t>(highCounts) + run.inMilkRows[static_cast<std::size_t>(p - 1)][2]);
    if (inMilkDenominator != 0)
        run.herdRates(column, 6) = rateText(highCounts, inMilkDenominator);
}

static void captureSlot(Run &run, int s, std::int32_t p)
{
    auto v = [&](int column) { return wholeOf(run.tally(s, column)); };
    auto sum = [&](int a, int b) { return wholeOf(values::add(run.tally(s, a), run.tally(s, b))); };
    const auto row = static_cast<std::size_t>(p - 1);
    run.lactNewRows[row] = {v(rf::LIMI), v(rf::COLIMI), 0};
    run.dryNewRows[row] = {sum(rf::CODPNEW, rf::CODPUNINF), v(rf::CODPNEW), 0};
    run.dryCureRows[row] = {sum(rf::CODPCUR, rf::CODPNOCU), v(rf::CODPCUR), 0};
    run.calverInfRows[row] = {v(rf::InMilk30DCount), sum(rf::CODPNEW, rf::CODPNOCU), 0};
    run.inMilkRows[row] = {v(rf::InMilkCount), v(rf::COCHRON), v(rf::SCCOver200Count)};
}

// Adds one recording slot to the measures of period k.
static void addSlotToPeriod(Run &run, int s, int k)
{
    VariantTable &results = run.results;
    auto add = [&](int m, const vb::Variant &amount) { values::addTo(results(k, m), amount); };
    add(result::LactationNewInfectionBase, run.tally(s, rf::LIMI));
    add(result::LactationNewInfections, run.tally(s, rf::COLIMI));
    add(result::DryNewInfectionBase, values::add(run.tally(s, rf::CODPNEW), run.tally(s, rf::CODPUNINF)));
    add(result::DryNewInfections, run.tally(s, rf::CODPNEW));
    add(result::DryCureBase, values::add(run.tally(s, rf::CODPCUR), run.tally(s, rf::CODPNOCU)));
    add(result::DryCures, run.tally(s, rf::CODPCUR));
    add(result::ChronicBase, run.tally(s, rf::InMilkCount));
    add(result::ChronicInfections, run.tally(s, rf::COCHRON));
    add(result::HighCountBase, run.tally(s, rf::InMilkCount));
    add(result::HighCounts, run.tally(s, rf::SCCOver200Count));
    add(result::Recordings, vb::Variant(static_cast<std::int16_t>(1)));
    add(result::BulkCellCountSum, values::whole(shownCellCount(run.tally(s, rf::RecAvSCC))));
    results(k, result::HasCellCountData) = vb::Variant(static_cast<std::int32_t>(-1));
    if (run.tally(s, rf::Calved).isNumeric())
        add(result::Calvings, run.tally(s, rf::Calved));
}

static void addSlotToItsPeriod(Run &run, int s)
{
    const std::int32_t date = wholeOf(run.tally(s, rf::RecDate));
    for (std::size_t k = 0; k < run.periodTable.size(); ++k) {
        const HerdPeriod &period = run.periodTable[k];
        if (values::wholeDay(period.firstDay) <= date && date <= values::wholeDay(period.lastDay)) {
            addSlotToPeriod(run, s, static_cast<int>(k) + 1);
            return;
        }
    }
}

// Column j of the trend: the recording date, the mean of the three newest bulk-milk counts up to
// it (always over three, seeds of 0 included) and its own count.
static void writeTrend(Run &run, int s, std::int32_t p, std::int32_t window[3], std::int32_t shown)
{
    if (p == 18) {
        window[2] = shown;
    } else {
        window[0] = window[1];
        window[1] = window[2];
        window[2] = shown;
    }
    const int j = static_cast<int>(19 - p);
    run.monthTable(j, 1) = vb::Variant(values::dayMonthYear(wholeOf(run.tally(s, rf::RecDate))));
    const std::int32_t total = checkedSum(static_cast<std::int64_t>(window[0]) + window[1] + window[2]);
    run.monthTable(j, 2) = vb::Variant(values::formatFixed(total / 3.0, 0));
    run.monthTable(j, 3) = vb::Variant(values::formatFixed(numberOf(run.tally(s, rf::RecAvSCC)), 0));
}

static void singlePeriodSlot(Run &run, int s, std::int32_t p, bool secondPass, std::int32_t window[3])
{
    const std::int32_t shown = shownCellCount(run.tally(s, rf::RecAvSCC));
    if (p == 20) {
        window[0] = shown;
        return;
    }
    if (p == 19) {
        window[1] = shown;
        return;
    }
    if (p < run.recSlots)
        captureSlot(run, s, p);
    if (p == 1) {
        if (secondPass) {
            writeSlotRates(run, s, 4);
        } else {
            writeSlotRates(run, s, 1);
            writeCapturedRates(run, run.prevRecs, 2);
            writeCapturedRates(run, run.recSlots - 1, 3);
        }
    }
    // A slot before the first position (only when the report left no slot at all) has no column.
    if (p >= 1 && p <= 18 && !secondPass)
        writeTrend(run, s, p, window, shown);
}

// The four clinical rates of contribution row k, each formed only when its divisor is above 0:
// the cow and quarter incidences per 100 cows a year and the two "in 12" origin rates.
struct ClinicalRates {
    std::optional<QString> cowIncidence, quarterIncidence, dryOrigin, lactationOrigin;
};

static ClinicalRates clinicalRatesOf(Run &run, int k)
{
    auto c = [&](int column) -> const vb::Variant & { return run.contribution(k, column); };
    ClinicalRates rates;
    if (above0(c(1))) {
        const double yearsAtRisk = numberOf(c(1)) / 365;
        rates.cowIncidence = values::formatFixed(100 * numberOf(c(8)) / yearsAtRisk, 0);
        rates.quarterIncidence = values::formatFixed(100 * numberOf(c(9)) / yearsAtRisk, 0);
    }
    if (above0(c(2)))
        rates.dryOrigin =
            values::formatFixed(365 * run.sources.oneInTwelveDryFactor() * (numberOf(c(4)) / numberOf(c(2))), 2);
    if (above0(c(5)))
        rates.lactationOrigin = values::formatFixed(
            365 * run.sources.oneInTwelveLactationFactor() * (numberOf(c(7)) / numberOf(c(5))), 2);
    return rates;
}

static void clinicalRates(Run &run)
{
    const vb::Variant zero(static_cast<std::int16_t>(0));
    const vb::Variant yes(static_cast<std::int32_t>(-1));
    for (int k = 1; k <= run.periodRows; ++k) {
        const ClinicalRates rates = clinicalRatesOf(run, k);
        const std::optional<QString> *cells[] = {&rates.cowIncidence, &rates.quarterIncidence, &rates.dryOrigin,
                                                 &rates.lactationOrigin};
        if (run.singlePeriod) {
            // A rate without its divisor leaves the herd table's cell as it was.
            for (int i = 0; i < 4; ++i) {
                if (*cells[i])
                    run.herdIndices(k, 16 + i) = vb::Variant(**cells[i]);
            }
            continue;
        }
        for (int i = 0; i < 4; ++i)
            run.results(k, result::CowIncidence + i) = *cells[i] ? vb::Variant(**cells[i]) : zero;
        if (rates.cowIncidence || rates.dryOrigin || rates.lactationOrigin)
            run.results(k, result::HasClinicalData) = yes;
    }
}

void Run::slotPassAndPeriods()
{
    bool secondPass = false;
    for (;;) {
        std::int32_t window[3] = {0, 0, 0};
        if (singlePeriod) {
            for (std::int32_t p = 1; p <= recSlots - 1; ++p) {
                for (auto *rows : {&lactNewRows, &dryNewRows, &dryCureRows, &calverInfRows, &inMilkRows})
                    (*rows)[static_cast<std::size_t>(p - 1)] = CaptureRow{0, 0, 0};
            }
        }
        for (int s = recTable.rows(); s >= 1; --s) {
            const bool takesPart =
                above0(tally(s, rf::RecDate)) && s != recSlots && (!secondPass || s > recSlots);
            if (takesPart) {
                // The compact position closes the gap the start slot leaves.
                const std::int32_t p = secondPass ? s - recSlots : (s < recSlots ? s : s - 1);
                if (!singlePeriod) {
                    if (p < recSlots)
                        addSlotToItsPeriod(*this, s);
                } else {
                    singlePeriodSlot(*this, s, p, secondPass, window);
                }
            }
            step();
        }
        if (secondPass || !singlePeriod)
            break;
        secondPass = true;
    }

    clinicalRates(*this);

    for (int r = 1; r <= 2; ++r) {
        const double daysWithYield = numberOf(figure(r, hf::DiMToDateWithYield));
        if (daysWithYield != 0)
            herdIndices(r, 1) = vb::Variant(values::formatFixed(numberOf(figure(r, hf::YldToDate)) / daysWithYield, 1));
    }
    step();
    for (int r = 1; r <= 2; ++r) {
        mastitisCosts(r, 1) = figure(r, hf::InMilkAtRecHeiferCount);
        mastitisCosts(r, 2) = figure(r, hf::InMilkAtRecCowCount);
        mastitisCosts(r, 3) = figure(r, hf::DryHeiferCount);
        mastitisCosts(r, 4) = figure(r, hf::DryCowCount);
    }
    step();
}

} // namespace analysis::detail
