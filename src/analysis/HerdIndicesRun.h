#pragma once

// The working state of one call of the herd indices engine, shared by the files that hold its
// phases. Not part of the engine's interface.

#include "analysis/HerdIndices.h"
#include "analysis/HerdIndicesPeriods.h"

#include "veyanimals/HerdReportTypes.h"
#include "veyanimals/UdderHealthRules.h"

#include <QSet>
#include <array>
#include <string_view>
#include <vector>

namespace veyanimals {
class HerdSummary;
}

namespace analysis::detail {

// Columns of the herd figures, in the order of herdFieldNames().
namespace hf {
enum : int {
    YieldLoss = 1, CMCowMild, CMCowModerate, CMCowSevere, CMCowToxic, CMCowFatal, CMCowUnknown, YldToDate,
    DiMToDate, DiMToDateWithYield, LastFullLactDiM, HdInHerdCount, InMilkAtRecCowCount, InMilkAtRecHeiferCount,
    InMilkCowCount, InMilkHeiferCount, DryCowCount, DryHeiferCount, InCalfReplacements, NTILactInc, NTILactDec,
    NTIDryInc, NTIDryDec, CowYieldTot305, Cows305, HeiferYieldTot305, Heifers305, DaysToFirstServe,
    DaysToFirstServeCows, DaysBetweenServes, DaysBetweenServesCows, TotalServes, TotalServesCows, CI, CICows,
    Pregnant100D, Pregnant100DCows, Empty200D, Empty200DCows, Count = Empty200DCows
};
}

// Columns of the per-slot tallies, in the order of recFieldNames().
namespace rf {
enum : int {
    Month = 1, RecDate, RecTotYield, RecTotTestedYield, RecTotTestedFat, RecTotTestedProtein, RecTotSCC, RecAvSCC,
    LIMI, COLIMI, CODPNEW, CODPUNINF, CODPCUR, CODPNOCU, COCHRON, InMilkCount, InMilk30DCount, SCCOver200Count,
    Calved, Count = Calved
};
}

// The place of each herd-summary field (kHdsumFields order) in the animals' field lists, looked
// up once per call; -1 for a field the lists lack.
class FieldPlaces {
public:
    explicit FieldPlaces(const QHash<QString, int> &positions);
    int operator[](int field) const { return m_places[static_cast<std::size_t>(field)]; }

private:
    std::array<int, veyanimals::kHdsumFields.size()> m_places{};
};

// The position of a herd-summary field in kHdsumFields, for the engine's field constants.
constexpr int summaryField(std::string_view name)
{
    for (std::size_t f = 0; f < veyanimals::kHdsumFields.size(); ++f) {
        if (name == veyanimals::kHdsumFields[f].name)
            return static_cast<int>(f);
    }
    throw "not a herd-summary field"; // a constant that names no field does not compile
}

// One animal's cells with the reading rules of the field texts: cell s of a field of width w is
// the characters w*s+1 to w*s+w. A number read from a cell that holds none raises a type
// mismatch, a field the lists lack raises 9. Typed figures are read as their cells would read.
// Fields are named by their summaryField position.
class AnimalCells {
public:
    AnimalCells(const AnimalFieldArray &animal, const FieldPlaces &places)
        : m_text(&animal), m_key(animal.key), m_places(places)
    {
    }
    // Typed figures of the parts given (veyanimals::SlotPart); a field of another part read works
    // the animal's figures out whole.
    AnimalCells(const veyanimals::HerdSummary &summary, std::size_t animal, const FieldPlaces &places,
                unsigned parts = veyanimals::kSlotAllParts);
    QString text(int field, int slot, int width) const;    // unchanged
    QString trimmed(int field, int slot, int width) const; // blanks (not tabs) removed
    double number(int field, int slot, int width) const;
    std::int32_t whole(int field, int slot, int width) const; // rounded, halves to even
    std::int32_t key() const { return m_key; }

private:
    int position(int field) const;
    // Null outside the typed slots; position is the field's place in kHdsumFields.
    const veyanimals::SlotValues *typedSlot(int slot, int position) const;
    const AnimalFieldArray *m_text = nullptr;
    const veyanimals::HerdSummary *m_summary = nullptr;
    std::size_t m_animal = 0;
    mutable unsigned m_parts = 0;
    mutable std::vector<veyanimals::SlotValues> m_values; // typed figures, slot 1 first
    bool m_typed = false;
    std::int32_t m_key = 0;
    const FieldPlaces &m_places;
};

using CaptureRow = std::array<std::int32_t, 3>;

struct Run {
    struct Outputs {
        VariantTable &herdIndices, &mastitisCosts, &herdRates, &monthTable, &results;
        double &lactNTIRatio, &dryNTIRatio;
        VariantTable &herdFigures, &recTable;
    };
    Run(HerdIndicesSources &sources, ProgressStep progress, const Outputs &outputs)
        : sources(sources), progress(std::move(progress)), herdIndices(outputs.herdIndices), mastitisCosts(outputs.mastitisCosts), herdRates(outputs.herdRates),
          monthTable(outputs.monthTable), results(outputs.results), lactNTIRatio(outputs.lactNTIRatio),
          dryNTIRatio(outputs.dryNTIRatio), herdFigures(outputs.herdFigures), recTable(outputs.recTable)
    {
    }

    HerdIndicesSources &sources;
    ProgressStep progress;

    // The call, as far as the phases read it.
    vb::Date endDate;
    QString lactationRange;
    std::int16_t periods = 0;
    vb::Currency yieldLossPrice;

    // Outputs.
    VariantTable &herdIndices;
    VariantTable &mastitisCosts;
    VariantTable &herdRates;
    VariantTable &monthTable;
    VariantTable &results;
    double &lactNTIRatio;
    double &dryNTIRatio;
    VariantTable &herdFigures; // stage rows of the figure names
    VariantTable &recTable;    // one row per recording slot

    // Working state.
    bool singlePeriod = false;
    std::int16_t slotExtra = 1;
    std::int16_t periodRows = 0;
    std::vector<HerdPeriod> periodTable;
    std::int32_t recSlots = 0;
    std::int32_t srv2PD = 0;
    vb::Currency costFatal, costMild, costSevere;
    AnimalRecordingData animals;
    VariantTable contribution;
    std::int32_t prevRecs = 0;
    std::int32_t captureRows = 0;
    std::vector<CaptureRow> lactNewRows, dryNewRows, dryCureRows, calverInfRows, inMilkRows;
    QSet<QString> calvingsCounted;

    void step() const
    {
        if (progress)
            progress();
    }
    bool inRange(const vb::Variant &lactation) const
    {
        return lactationRange.isEmpty() || sources.isValueInRange(lactationRange, lactation);
    }
    vb::Variant &figure(int stage, int column) { return herdFigures(stage, column); }
    vb::Variant &tally(int slot, int column) { return recTable(slot, column); }

    // Phases kept in their own files.
    void animalLoop();           // per-animal tallies over the slots, with the single-period figures
    void averagingPass();
    void slotPassAndPeriods();   // measures per period, or the single-period rates and trend
    void herdFiguresPhase();     // the herd tables' remaining cells and the two ratios
};

// Comparisons of cells in which an empty value counts as 0 and Null is never above 0.
bool above0(const vb::Variant &value);
double numberOf(const vb::Variant &value);
std::int32_t wholeOf(const vb::Variant &value);

} // namespace analysis::detail
