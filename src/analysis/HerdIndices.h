#pragma once

#include "analysis/HerdIndicesSources.h"
#include "analysis/VariantTable.h"
#include "vb/Variant.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

namespace analysis {

// Column numbers of the engine's two name dictionaries: the herd figures (dicHerdFields) and the
// per-slot tallies (dicRecFields). A name's number is its place in the list, counted from 1.
const QStringList &herdFieldNames();
const QStringList &recFieldNames();
int herdFieldColumn(const QString &name); // 0 when the name is not a herd figure
int recFieldColumn(const QString &name);  // 0 when the name is not a slot tally

// The sizes that follow from the recording slot found by the date walk.
struct HerdIndicesSlotLayout {
    std::int32_t slotsWanted = 0;  // asked of the indices report
    std::int32_t recTableRows = 0; // one more slot than asked for
    std::int32_t prevRecs = 0;     // the up to three newest recordings after the start
    std::int32_t captureRows = 0;  // rows of the single-period capture tables
};
HerdIndicesSlotLayout herdIndicesSlotLayout(std::int32_t recSlots, std::int16_t slotExtra);

// The herd indices engine. Multi-period mode (periods 1 or more): the span ending on the end date
// is cut into quarters and varResults receives twenty measures per quarter. Single-period mode
// (periods below 1): the span from the start date to the newest recording fills the herd tables
// and the two ratios; varResults is left as it was. Runtime errors are raised as vb::VbError and
// end the call; outputs written by then stay as they are.
class HerdIndicesEngine {
public:
    explicit HerdIndicesEngine(HerdIndicesSources &sources);
    ~HerdIndicesEngine();

    // The herd tables are optional: a null pointer has the engine fill a temporary instead.
    void calculate(const QString &strStockType, vb::Date dtmEndDate, vb::Date &dtmStartDate,
                   const QString &strAnimalQuery, VariantTable *varHerdIndices, VariantTable *varMastitisCosts,
                   VariantTable *varHerdRates, VariantTable *varMonthTable, double &dblLactNTIRatio,
                   double &dblDryNTIRatio, vb::Currency curYieldLossPrice, const ProgressStep &objProgress,
                   std::int16_t intPeriods, VariantTable &varResults, std::int32_t &lngStartSlot,
                   const QString &strLactationRange);

    // The working tables of the last call, kept for inspection: the per-slot tallies (rows are
    // slots, columns as recFieldNames) and the herd figures (rows are stages, columns as
    // herdFieldNames).
    const VariantTable &recTable() const { return m_recTable; }
    const VariantTable &herdFigures() const { return m_herdFigures; }

private:
    HerdIndicesSources &m_sources;
    VariantTable m_recTable;
    VariantTable m_herdFigures;
};

} // namespace analysis
