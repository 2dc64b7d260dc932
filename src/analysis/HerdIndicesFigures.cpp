// The herd figures that close a run of the herd indices engine: the two increase-to-decrease
// ratios, the in-calf replacements, 305-day yields, days in milk, milk quality over the slots and
// the fertility figures of the two stage rows.

#include "analysis/HerdIndicesRun.h"
#include "analysis/HerdIndicesValues.h"
#include "vb/VbError.h"

#include <limits>

namespace analysis::detail {

namespace {

// Increases over decreases; with no decrease the increases stand alone, and a lone 1 is shown as
// 1.1 so that it reads as "above one" rather than as a balanced herd.
double increaseRatio(const vb::Variant &increases, const vb::Variant &decreases)
{
    if (numberOf(decreases) != 0)
        return values::roundHalfEven(numberOf(increases) / numberOf(decreases), 2);
    const double ratio = values::roundHalfEven(numberOf(increases), 2);
    return ratio == 1 ? 1.1 : ratio;
}

} // namespace

// A quotient of two figures of a stage row with the format's decimals, written only when the
// divisor is not 0 (above 0 for the counts that say so).
static bool writeQuotient(Run &run, int row, int column, const vb::Variant &numerator, const vb::Variant &divisor,
                          int decimals, bool divisorAbove0, double scale = 1)
{
    const double d = numberOf(divisor);
    if (divisorAbove0 ? !(d > 0) : d == 0)
        return false;
    run.herdIndices(row, column) = vb::Variant(values::formatFixed(numberOf(numerator) / d * scale, decimals));
    return true;
}

static void writeMilkQuality(Run &run, int row, double fat, double protein, double cellCount, double testedYield)
{
    run.herdIndices(row, 12) = vb::Variant(values::formatFixed(fat / testedYield, 2));
    run.herdIndices(row, 13) = vb::Variant(values::formatFixed(protein / testedYield, 2));
    run.herdIndices(row, 14) = vb::Variant(values::formatFixed(cellCount / testedYield, 0));
}

void Run::herdFiguresPhase()
{
    lactNTIRatio = increaseRatio(figure(1, hf::NTILactInc), figure(1, hf::NTILactDec));
    dryNTIRatio = increaseRatio(figure(1, hf::NTIDryInc), figure(1, hf::NTIDryDec));
    step();

    for (int r = 1; r <= 2; ++r)
        mastitisCosts(r, 5) = values::add(figure(r, hf::InCalfReplacements), vb::Variant(static_cast<std::int16_t>(0)));

    for (int r = 1; r <= 2; ++r) {
        writeQuotient(*this, r, 2, figure(r, hf::CowYieldTot305), figure(r, hf::Cows305), 0, true);
        writeQuotient(*this, r, 3, figure(r, hf::HeiferYieldTot305), figure(r, hf::Heifers305), 0, true);
    }
    step();

    for (int r = 1; r <= 2; ++r) {
        const vb::Variant inMilk = values::add(figure(r, hf::InMilkHeiferCount), figure(r, hf::InMilkCowCount));
        writeQuotient(*this, r, 15, figure(r, hf::DiMToDate), inMilk, 0, true);
    }
    for (int r = 1; r <= 2; ++r)
        writeQuotient(*this, r, 4, figure(r, hf::LastFullLactDiM), figure(r, hf::HdInHerdCount), 0, true);
    step();

    // Fat, protein and cell count over tested yield: the newest slot (row 2), the one before it
    // (row 1), the newest three (row 3) and every slot of the span (row 4).
    double accFat = 0, accProtein = 0, accTestedYield = 0;
    std::int32_t accSCC = 0;
    bool thirdSlotDone = false;
    for (int s = 1; s <= recSlots - 1; ++s) {
        const double fat = numberOf(tally(s, rf::RecTotTestedFat));
        const double protein = numberOf(tally(s, rf::RecTotTestedProtein));
        const double cells = numberOf(tally(s, rf::RecTotSCC));
        const double testedYield = numberOf(tally(s, rf::RecTotTestedYield));
        accFat += fat;
        accProtein += protein;
        accSCC = vb::Variant(static_cast<double>(accSCC) + cells).toLong();
        accTestedYield += testedYield;
        if ((s == 1 || s == 2) && testedYield != 0)
            writeMilkQuality(*this, s == 1 ? 2 : 1, fat, protein, cells, testedYield);
        if (s == 3) {
            if (accTestedYield != 0)
                writeMilkQuality(*this, 3, accFat, accProtein, accSCC, accTestedYield);
            thirdSlotDone = true;
        }
        step();
    }
    if (accTestedYield != 0) {
        if (!thirdSlotDone)
            writeMilkQuality(*this, 3, accFat, accProtein, accSCC, accTestedYield);
        writeMilkQuality(*this, 4, accFat, accProtein, accSCC, accTestedYield);
    }
    step();

    for (int r = 1; r <= 2; ++r) {
        writeQuotient(*this, r, 5, figure(r, hf::DaysToFirstServe), figure(r, hf::DaysToFirstServeCows), 0, false);
        writeQuotient(*this, r, 6, figure(r, hf::DaysBetweenServes), figure(r, hf::DaysBetweenServesCows), 0, false);
        writeQuotient(*this, r, 7, figure(r, hf::TotalServes), figure(r, hf::TotalServesCows), 1, false);
        if (writeQuotient(*this, r, 8, figure(r, hf::CI), figure(r, hf::CICows), 0, false))
            herdIndices(r, 9) = vb::Variant(numberOf(herdIndices(r, 8)) - 283);
        writeQuotient(*this, r, 10, figure(r, hf::Pregnant100D), figure(r, hf::Pregnant100DCows), 0, false, 100);
        writeQuotient(*this, r, 11, figure(r, hf::Empty200D), figure(r, hf::Empty200DCows), 0, false, 100);
    }
    step();
}

} // namespace analysis::detail
