/*
 * Carries out one herd indices calculation and supplies what its phases lean on: table sizes,
 * column numbers and access to a report animal's cells. calculate() ties the caller's tables to a
 * Run, walks the recording dates to find the start slot, fetches the indices report, sizes the
 * working tables from the slot that results, and then runs the phases in a fixed order.
 * AnimalCells reads a field at a slot from typed values or from fixed-width text, so the animal
 * loop needs no knowledge of the report's form.
 */
#include "analysis/HerdIndices.h"

#include "analysis/HerdIndicesResults.h"
#include "analysis/HerdIndicesRun.h"
#include "analysis/HerdIndicesValues.h"
#include "vb/Conversions.h"
#include "vb/Strings.h"
#include "vb/VbError.h"
#include "veyanimals/HerdReportTypes.h"
#include "veyanimals/HerdSummary.h"

#include <cmath>
#include <limits>

namespace analysis {

namespace {

[[noreturn]] void subscriptOutOfRange() { throw vb::VbError(vb::err::SubscriptRange, QString(), QStringLiteral("Subscript out of range")); }

vb::Variant integer16(int value) { return vb::Variant(static_cast<std::int16_t>(value)); }

// Assigns new tables, so nothing the caller's tables held before survives. The start values are
// set separately, once the multi-period results have been set up.
void initialiseHerdTables(detail::Run &run)
{
    run.herdIndices = VariantTable(4, 19);
    run.mastitisCosts = VariantTable(2, 7);
    run.monthTable = VariantTable(18, 3);
    run.herdRates = VariantTable(4, 6);
}

void setHerdTableStartValues(detail::Run &run)
{
    // One pass over the longest table's 18 rows serves all four; the guards on r keep the shorter
    // tables, of 4 and 2 rows, within their bounds.
    for (int r = 1; r <= 18; ++r) {
        if (r <= 4) {
            for (int c = 1; c <= 19; ++c) {
                // Columns with decimals start as text, so they already look like formatted
                // figures; the others start as Integer zeros.
                if (c == 1 || c == 7)
                    run.herdIndices(r, c) = vb::Variant("0.0");
                else if (c == 12 || c == 13)
                    run.herdIndices(r, c) = vb::Variant("0.00");
                else
                    run.herdIndices(r, c) = integer16(0);
            }
        }
        if (r <= 2) {
            for (int c = 1; c <= 7; ++c)
                run.mastitisCosts(r, c) = integer16(0);
        }
        run.monthTable(r, 1) = vb::Variant(QString());
        run.monthTable(r, 2) = integer16(0);
        run.monthTable(r, 3) = integer16(0);
        if (r <= 4) {
            for (int c = 1; c <= 6; ++c)
                run.herdRates(r, c) = vb::Variant("0.0");
        }
    }
}

void initialiseResults(detail::Run &run)
{
    run.results = VariantTable(run.periods, result::Count);
    for (int k = 1; k <= run.periods; ++k) {
        for (int m = 1; m <= result::Count; ++m) {
            // The two flags start as Long zeros, unlike the Integer zeros of the other measures.
            // The recording dates come from the period table, which counts from 0 while the
            // results count from 1: period 1 takes periodTable[0].
            if (m == result::HasCellCountData || m == result::HasClinicalData)
                run.results(k, m) = vb::Variant(static_cast<std::int32_t>(0));
            else if (m == result::RecordingDates)
                run.results(k, m) = vb::Variant(run.periodTable[static_cast<std::size_t>(k - 1)].recordingDates);
            else
                run.results(k, m) = integer16(0);
        }
    }
}

// The clinical-mastitis cost figures of stage row 1: unknown cases are costed as mild ones, toxic
// ones as severe ones.
void costBlock(detail::Run &run)
{
    using namespace detail;
    const double yieldLoss = numberOf(run.figure(1, hf::YieldLoss)) * run.yieldLossPrice.toDouble();
    run.mastitisCosts(1, 6) = vb::Variant(values::formatFixed(yieldLoss, 2));
    // Moderate cases are costed as mild ones too: 3 mild, 2 moderate and 1 unknown make 6 cases at
    // costMild.
    const double mild = numberOf(run.figure(1, hf::CMCowMild)) + numberOf(run.figure(1, hf::CMCowModerate))
                        + numberOf(run.figure(1, hf::CMCowUnknown));
    const double severe = numberOf(run.figure(1, hf::CMCowSevere)) + numberOf(run.figure(1, hf::CMCowToxic));
    const double fatal = numberOf(run.figure(1, hf::CMCowFatal));
    const double cost = mild * run.costMild.toDouble() + severe * run.costSevere.toDouble()
                        + fatal * run.costFatal.toDouble();
    run.mastitisCosts(1, 7) = vb::Variant(values::formatFixed(cost, 2));
}

} // namespace

// The order is the column layout of the herd figures: YieldLoss is column 1, CMCowMild column 2. A
// name inserted in the middle moves the columns of those after it, so add new names with the
// column numbers in mind.
const QStringList &herdFieldNames()
{
    static const QStringList names = {
        "YieldLoss", "CMCowMild", "CMCowModerate", "CMCowSevere", "CMCowToxic", "CMCowFatal", "CMCowUnknown",
        "YldToDate", "DiMToDate", "DiMToDateWithYield", "LastFullLactDiM", "HdInHerdCount",
        "InMilkAtRecCowCount", "InMilkAtRecHeiferCount", "InMilkCowCount", "InMilkHeiferCount", "DryCowCount",
        "DryHeiferCount", "InCalfReplacements", "NTILactInc", "NTILactDec", "NTIDryInc", "NTIDryDec",
        "305CowYieldTot", "305Cows", "305HeiferYieldTot", "305Heifers", "DaysToFirstServe",
        "DaysToFirstServeCows", "DaysBetweenServes", "DaysBetweenServesCows", "TotalServes", "TotalServesCows",
        "CI", "CICows", "Pregnant100D", "Pregnant100DCows", "Empty200D", "Empty200DCows"};
    return names;
}

// Order sets the columns here as well: Month is 1, RecDate 2, RecTotYield 3.
const QStringList &recFieldNames()
{
    static const QStringList names = {
        "Month", "RecDate", "RecTotYield", "RecTotTestedYield", "RecTotTestedFat", "RecTotTestedProtein",
        "RecTotSCC", "RecAvSCC", "LIMI", "COLIMI", "CODPNEW", "CODPUNINF", "CODPCUR", "CODPNOCU", "COCHRON",
        "InMilkCount", "InMilk30DCount", "SCCOver200Count", "Calved"};
    return names;
}

int herdFieldColumn(const QString &name)
{
    // indexOf is case-sensitive and gives -1 for an unknown name, which the + 1 turns into 0.
    // Columns count from 1, so 0 cannot be taken for a real one.
    return static_cast<int>(herdFieldNames().indexOf(name)) + 1;
}

int recFieldColumn(const QString &name)
{
    return static_cast<int>(recFieldNames().indexOf(name)) + 1;
}

HerdIndicesSlotLayout herdIndicesSlotLayout(std::int32_t recSlots, std::int16_t slotExtra)
{
    // With recSlots 5 and slotExtra 21: 26 slots wanted, 27 table rows, 3 previous recordings and
    // 4 capture rows. With recSlots 1 there are no previous recordings, yet the capture tables
    // keep one row.
    HerdIndicesSlotLayout layout;
    layout.slotsWanted = recSlots + slotExtra;
    layout.recTableRows = slotExtra + recSlots + 1;
    layout.prevRecs = recSlots <= 3 ? recSlots - 1 : 3;
    layout.captureRows = recSlots - 1 < 1 ? 1 : recSlots - 1;
    return layout;
}

namespace detail {

bool above0(const vb::Variant &value)
{
    // Null is tested first, so it counts as not above zero and never reaches the conversion.
    return !value.isNull() && value.toDouble() > 0;
}

double numberOf(const vb::Variant &value)
{
    return value.toDouble();
}

std::int32_t wholeOf(const vb::Variant &value)
{
    return value.toLong();
}

namespace {

// The cell as the typed figures' field text would hold it.
QString typedCellText(const veyanimals::SlotValues &values, int field, int width)
{
    // Numbers sit at the right of the cell and text at the left, both cut to the width: at width
    // 4, 42 becomes two blanks and 42, while 12345 keeps its first four digits, 1234.
    const veyanimals::HdsumCellValue cell = veyanimals::hdsumShownCell(values, field);
    if (cell.isNumber)
        return QString::number(static_cast<qint64>(cell.number)).rightJustified(width, QLatin1Char(' '), true);
    return cell.text.left(width).leftJustified(width, QLatin1Char(' '));
}

double numberFromCell(QStringView cell)
{
    if (const std::optional<double> value = vb::numberFromText(cell))
        return *value;
    return vb::Variant(cell.toString()).toDouble(); // raises the runtime's type mismatch
}

} // namespace

// Maps each field number, its index in kHdsumFields, to its place in the report. A field the
// report lacks gets -1 and raises nothing here; the error comes only when position() is asked for
// it.
FieldPlaces::FieldPlaces(const QHash<QString, int> &positions)
{
    for (std::size_t f = 0; f < veyanimals::kHdsumFields.size(); ++f)
        m_places[f] = positions.value(QLatin1String(veyanimals::kHdsumFields[f].name), -1);
}

// Loads only the figures named in parts; typedSlot() fetches the others if a read turns out to
// need them.
AnimalCells::AnimalCells(const veyanimals::HerdSummary &summary, std::size_t animal, const FieldPlaces &places,
                         unsigned parts)
    : m_summary(&summary), m_animal(animal), m_parts(parts), m_values(summary.animalValues(animal, parts)),
      m_typed(true), m_key(summary.key(animal)), m_places(places)
{
}

int AnimalCells::position(int field) const
{
    const int place = m_places[field];
    // The upper bound depends on the animal's form: the number of its text fields, or the length
    // of the typed field list.
    const int fieldCount = m_text ? static_cast<int>(m_text->fields.size()) : static_cast<int>(veyanimals::kHdsumFields.size());
    if (place < 0 || place >= fieldCount)
        subscriptOutOfRange();
    return place;
}

// Gives null for an animal held as text and for a slot outside 1 to the number of typed slots;
// callers then fall back on the cell text.
const veyanimals::SlotValues *AnimalCells::typedSlot(int slot, int position) const
{
    if (!m_typed || slot < 1 || slot > static_cast<int>(m_values.size()))
        return nullptr;
    // The field belongs to a part not loaded yet, so all parts are loaded at once and this happens
    // at most once per animal. The reload replaces m_values, so a pointer from an earlier call
    // must not be kept across another read.
    if ((veyanimals::slotPartOf(position) & ~m_parts) != 0) {
        m_values = m_summary->animalValues(m_animal);
        m_parts = veyanimals::kSlotAllParts;
    }
    return &m_values[static_cast<std::size_t>(slot - 1)];
}

QString AnimalCells::text(int field, int slot, int width) const
{
    const int f = position(field);
    if (m_typed) {
        // Typed slots count from 1, so slot 0 has no values and reads as a blank cell.
        if (slot == 0)
            return QString(width, QLatin1Char(' '));
        const veyanimals::SlotValues *values = typedSlot(slot, f);
        return values ? typedCellText(*values, f, width) : QString();
    }
    // Cells lie side by side in the field text, with slot 0 first: at width 10, slot 2 is
    // characters 20 to 29. The width passed must therefore match the field's own.
    return m_text->fields.at(f).mid(width * slot, width);
}

QString AnimalCells::trimmed(int field, int slot, int width) const
{
    const int f = position(field);
    if (const veyanimals::SlotValues *values = typedSlot(slot, f)) {
        // Codes are read for every animal at every slot: straight from the value, no cell made.
        const veyanimals::HdsumCellValue cell = veyanimals::hdsumShownCell(*values, f);
        // The cut to the width comes before the trim, as it does for a cell that is built in full.
        // Numbers and slots without values take the longer way below.
        if (!cell.isNumber)
            return vb::Trim(cell.text.left(width));
    }
    return vb::Trim(text(field, slot, width));
}

double AnimalCells::number(int field, int slot, int width) const
{
    // Read in place: the animal loop reads some millions of cells.
    const int f = position(field);
    if (m_typed) {
        const veyanimals::SlotValues *values = typedSlot(slot, f);
        // The typed number is used as it is when there is one; otherwise the cell is built and
        // parsed.
        double shown = 0;
        if (values && veyanimals::hdsumShownNumber(*values, f, shown))
            return shown;
        return numberFromCell(text(field, slot, width));
    }
    return numberFromCell(QStringView(m_text->fields.at(f)).mid(width * slot, width));
}

std::int32_t AnimalCells::whole(int field, int slot, int width) const
{
    // The range test must precede the cast, because casting a double outside the 32-bit range is
    // undefined. Fractions and values out of range go to the Variant conversion instead.
    const double value = number(field, slot, width);
    // Cells hold whole numbers: those need no rounding.
    if (value == std::floor(value) && value >= std::numeric_limits<std::int32_t>::min()
        && value <= std::numeric_limits<std::int32_t>::max())
        return static_cast<std::int32_t>(value);
    return vb::Variant(value).toLong();
}

} // namespace detail

HerdIndicesEngine::HerdIndicesEngine(HerdIndicesSources &sources) : m_sources(sources) {}

HerdIndicesEngine::~HerdIndicesEngine() = default;

void HerdIndicesEngine::calculate(const QString &strStockType, vb::Date dtmEndDate, vb::Date &dtmStartDate,
                                  const QString &strAnimalQuery, VariantTable *varHerdIndices,
                                  VariantTable *varMastitisCosts, VariantTable *varHerdRates,
                                  VariantTable *varMonthTable, double &dblLactNTIRatio, double &dblDryNTIRatio,
                                  vb::Currency curYieldLossPrice, const ProgressStep &objProgress,
                                  std::int16_t intPeriods, VariantTable &varResults, std::int32_t &lngStartSlot,
                                  const QString &strLactationRange)
{
    // Omitted herd tables are filled all the same, in temporaries dropped on return.
    VariantTable herdIndices, mastitisCosts, herdRates, monthTable;
    // Emptied before the first call that can raise, so that after an early error recTable() and
    // herdFigures() do not show the previous call's tables.
    m_recTable = VariantTable();
    m_herdFigures = VariantTable();
    detail::Run run(m_sources, objProgress,
                    {varHerdIndices ? *varHerdIndices : herdIndices,
                     varMastitisCosts ? *varMastitisCosts : mastitisCosts, varHerdRates ? *varHerdRates : herdRates,
                     varMonthTable ? *varMonthTable : monthTable, varResults, dblLactNTIRatio, dblDryNTIRatio,
                     m_herdFigures, m_recTable});
    run.endDate = dtmEndDate;
    run.lactationRange = strLactationRange;
    run.periods = intPeriods;
    run.yieldLossPrice = curYieldLossPrice;
    using namespace detail;

    // Set-up.
    run.srv2PD = m_sources.parameterField(QStringLiteral("BMSrv2PD"), vb::Variant(static_cast<std::int16_t>(35)))
                     .toLong();
    lngStartSlot = 0;

    // Periods and mode.
    run.singlePeriod = intPeriods < 1;
    // The mode fixes the extra slots asked for beyond the start slot, 21 or 1. The period table
    // stays empty in the single-period mode; otherwise it must exist before the date walk, which
    // takes it.
    if (run.singlePeriod) {
        run.slotExtra = 21;
        run.periodRows = 4;
    } else {
        run.slotExtra = 1;
        run.periodRows = intPeriods;
        run.periodTable = buildHerdPeriods(dtmEndDate, intPeriods, dtmStartDate);
    }

    // Recording-date walk.
    run.recSlots = walkRecordingDates(m_sources.recordingDates(strStockType), run.periodTable, dtmStartDate);
    // Saved before the report call, which can change run.recSlots. The caller therefore gets the
    // walk's answer in both modes.
    lngStartSlot = run.recSlots;

    // Outside calls. The report may move the slot; only the single-period mode keeps its answer.
    LwrsIndicesRequest request{QStringLiteral("HDSUM"), dtmEndDate, strStockType, strAnimalQuery,
                               strLactationRange, herdIndicesSlotLayout(run.recSlots, run.slotExtra).slotsWanted};
    // Needed only as an argument: whatever the report leaves here is not read, as run.prevRecs
    // comes from the layout.
    std::int32_t prevRecsArgument = 0;
    run.animals = m_sources.lwrsIndices(request, run.recSlots, prevRecsArgument, objProgress);
    if (!run.singlePeriod)
        run.recSlots = lngStartSlot;
    run.contribution = m_sources.mastitisContribution(
        ContributionRequest{strStockType, dtmEndDate, strAnimalQuery, strLactationRange, intPeriods});
    run.step();

    // Working tables.
    const HerdIndicesSlotLayout layout = herdIndicesSlotLayout(run.recSlots, run.slotExtra);
    // The layout is worked out anew after the report, since the single-period mode may now have
    // another slot than the one used for the request. Had 5 become 4, the capture tables would
    // have 3 rows instead of 4.
    run.prevRecs = layout.prevRecs;
    initialiseHerdTables(run);
    run.captureRows = layout.captureRows;
    for (auto *rows : {&run.lactNewRows, &run.dryNewRows, &run.dryCureRows, &run.calverInfRows, &run.inMilkRows})
        rows->assign(static_cast<std::size_t>(run.captureRows), CaptureRow{0, 0, 0});
    if (!run.singlePeriod)
        initialiseResults(run);
    setHerdTableStartValues(run);

    // Herd parameters and the named tables.
    run.costFatal = m_sources.parameterField(QStringLiteral("CMCostFatal"), vb::Variant()).toCurrency();
    run.costMild = m_sources.parameterField(QStringLiteral("CMCostMild"), vb::Variant()).toCurrency();
    run.costSevere = m_sources.parameterField(QStringLiteral("CMCostSevere"), vb::Variant()).toCurrency();
    // The run refers to these two members, so sizing them here is what gives the animal loop its
    // tables. The loop takes its slot count from the rows of m_recTable and must not start before
    // this.
    m_herdFigures = VariantTable(4, static_cast<int>(herdFieldNames().size()));
    m_recTable = VariantTable(layout.recTableRows, static_cast<int>(recFieldNames().size()));

    // The order matters: the averages divide totals that are complete only after the last animal,
    // and the cost block reads the stage 1 figures the animal loop has summed.
    run.animalLoop();
    run.averagingPass();
    costBlock(run);
    run.slotPassAndPeriods();
    run.herdFiguresPhase();
}

} // namespace analysis
