/*
 * Connects the herd indices engine to the report classes, shared functions and recording dates of
 * the running program. CalculateHerdIndices builds one source object and one engine per call, so
 * the remembered range answers last for a single calculation. The source methods call the
 * libraries and repack what comes back into the vectors and tables the engine works on. The
 * program's shared functions object must be set before a parameter or a range test is asked for.
 */
#include "analysis/HerdIndicesLibrary.h"

#include "analysis/HerdIndices.h"
#include "appcore/CShowProgress.h"
#include "appcore/DLLFunctions.h"
#include "dao/Recordset.h"
#include "dao/Shortcuts.h"
#include "herd/HerdParameters.h"
#include "veyanimals/CAniReports.h"
#include "veyanimals/clsLWRSReports.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"
#include "vb/VbError.h"

namespace analysis {

namespace {

const QString kAnimalsLibrary = QStringLiteral("VeyAnimals.dll");

vey::PublicFunctions &pf()
{
    // Checked on every call, so an unset object surfaces as a VB error instead of a null
    // dereference.
    if (!vey::program().pf)
        vb::raiseObjectNotSet(QString());
    return *vey::program().pf;
}

} // namespace

// The load order follows the order in which the members are declared in the header, not the order
// of this list, so swapping those declarations would swap the loads.
LibraryHerdIndicesSources::LibraryHerdIndicesSources()
    : m_lwrsReports(app::LoadDLLClassAs<veyanimals::clsLWRSReports>(kAnimalsLibrary, QStringLiteral("clsLWRSReports"))),
      m_aniReports(app::LoadDLLClassAs<veyanimals::CAniReports>(kAnimalsLibrary, QStringLiteral("CAniReports")))
{
}

LibraryHerdIndicesSources::~LibraryHerdIndicesSources() = default;

vb::Variant LibraryHerdIndicesSources::parameterField(const QString &name, const vb::Variant &defaultValue)
{
    return pf().GetParameterField(name, true, vb::Variant(), defaultValue);
}

std::vector<std::int32_t> LibraryHerdIndicesSources::recordingDates(const QString &stockType)
{
    dao::Recordset dates;
    dao::Recordset unused;
    herd::GetRecordingDates(stockType, dates, unused, false, false, 0, QString(), QString(), false, true, false);
    std::vector<std::int32_t> codes;
    // The count guards the empty case, which returns an empty vector, and sizes the reservation.
    // The loop itself runs to the end of the recordset, so it doesn't depend on the count being
    // exact.
    if (dates.recordCount() != 0) {
        codes.reserve(static_cast<std::size_t>(dates.recordCount()));
        for (dates.moveFirst(); !dates.eof(); dates.moveNext())
            codes.push_back(dates.value(QStringLiteral("Code")).toLong());
    }
    dates.close();
    return codes;
}

AnimalRecordingData LibraryHerdIndicesSources::lwrsIndices(const LwrsIndicesRequest &request,
                                                           std::int32_t &recSlots, std::int32_t &prevRecs,
                                                           const ProgressStep &)
{
    // The summary's figures stay typed: the engine reads numbers, and the three lactation groups
    // share one summary. Only the "HDSUM" report has one; any other code goes the text way.
    AnimalRecordingData data;
    // Read once per process: switching the shortcut after the first call has no effect until a
    // restart.
    static const bool typed = dao::shortcutOn("typed-summary"); // else "HDSUM" too goes the text way
    if (typed && request.reportCode.compare(QLatin1String("HDSUM"), Qt::CaseInsensitive) == 0) {
        // This path returns without writing recSlots or prevRecs, so the caller's values stand,
        // and the animals list stays empty.
        data.summary = m_lwrsReports->GetHerdSummary(request.stockType, request.animalQuery, request.slotsWanted);
        data.fieldPositions = veyanimals::hdsumFieldIndex();
        return data;
    }
    // Local copies keep the const request untouched whatever the report call does with its
    // arguments.
    vb::Date endDate = request.endDate;
    QString stockType = request.stockType, animalQuery = request.animalQuery, range = request.lactationRange;
    veyanimals::AnimalDictionary animals;
    veyanimals::AnimalFieldIndex fields;
    m_lwrsReports->GetLWRSIndices1(request.reportCode, endDate, stockType, animalQuery, range, request.slotsWanted,
                                   recSlots, prevRecs, animals, fields);
    data.fieldPositions = fields;
    data.animals.reserve(static_cast<std::size_t>(animals.count()));
    for (const std::int32_t key : animals.keys())
        data.animals.push_back(AnimalFieldArray{key, animals.item(key)});
    return data;
}

VariantTable LibraryHerdIndicesSources::mastitisContribution(const ContributionRequest &request)
{
    veyanimals::ContributionTable contribution;
    QString stockType = request.stockType, animalQuery = request.animalQuery, range = request.lactationRange;
    vb::Date endDate = request.endDate;
    std::int16_t periods = request.periods;
    m_aniReports->GetMastitisContribution1(contribution, stockType, endDate, animalQuery, range, true, periods);
    // Rows and columns both count from 1, and a contribution without rows gives a table without
    // rows.
    VariantTable table(contribution.rowCount(), 9);
    for (int row = 1; row <= contribution.rowCount(); ++row) {
        for (int column = 1; column <= 9; ++column)
            table(row, column) = vb::Variant(contribution.value(row, column));
    }
    return table;
}

double LibraryHerdIndicesSources::oneInTwelveDryFactor()
{
    // The clinical rates multiply this by 365 and by column 4 over column 2 of a contribution row,
    // and ask for it only when column 2 is above 0.
    return m_lwrsReports->OneInTwelveDryFactor();
}

double LibraryHerdIndicesSources::oneInTwelveLactationFactor()
{
    // Used like the dry factor, but with column 7 over column 5.
    return m_lwrsReports->OneInTwelveLactationFactor();
}

bool LibraryHerdIndicesSources::isValueInRange(const QString &range, const vb::Variant &value)
{
    // The engine asks this for every animal at every slot, with a handful of distinct values: the
    // answers are kept per range and value text.
    vey::PublicFunctions &functions = pf();
    // Answers are held for one range at a time. A different range empties both maps, since the
    // keys carry only the value; calls alternating between two ranges would gain nothing from
    // them.
    if (range != m_rangeAnswersFor) {
        m_rangeAnswers.clear();
        m_wholeRangeAnswers.clear();
        m_rangeAnswersFor = range;
    }
    // Whole numbers are looked up by number, which spares building their text on a hit. An Integer
    // 3 and a Long 3 share one entry, while a string "3" goes to the text map and is tested
    // separately.
    const bool whole = value.type() == vb::VarType::Integer || value.type() == vb::VarType::Long;
    if (whole) {
        const std::int32_t number = value.toLong();
        const auto known = m_wholeRangeAnswers.constFind(number);
        if (known != m_wholeRangeAnswers.constEnd())
            return *known;
        const bool inRange = functions.IsValueInRange(range, value.toString());
        m_wholeRangeAnswers.insert(number, inRange);
        return inRange;
    }
    const QString text = value.toString();
    const auto known = m_rangeAnswers.constFind(text);
    if (known != m_rangeAnswers.constEnd())
        return *known;
    const bool inRange = functions.IsValueInRange(range, text);
    // Stored only after the test returns, so a test that throws leaves no answer behind.
    m_rangeAnswers.insert(text, inRange);
    return inRange;
}

void CalculateHerdIndices(const QString &strStockType, vb::Date dtmEndDate, vb::Date &dtmStartDate,
                          const QString &strAnimalQuery, VariantTable *varHerdIndices, VariantTable *varMastitisCosts,
                          VariantTable *varHerdRates, VariantTable *varMonthTable, double &dblLactNTIRatio,
                          double &dblDryNTIRatio, vb::Currency curYieldLossPrice, app::CShowProgress *objProgress,
                          std::int16_t intPeriods, VariantTable &varResults, std::int32_t &lngStartSlot,
                          const QString &strLactationRange)
{
    // Stays empty when no progress object is given. Otherwise the lambda holds the bare pointer,
    // so that object must outlive the calculation.
    ProgressStep progress;
    if (objProgress)
        progress = [objProgress] { objProgress->IncrementProgress(1, QString()); };
    // Declared before the engine that is built on it, so it is destroyed after the engine.
    LibraryHerdIndicesSources sources;
    HerdIndicesEngine engine(sources);
    engine.calculate(strStockType, dtmEndDate, dtmStartDate, strAnimalQuery, varHerdIndices, varMastitisCosts,
                     varHerdRates, varMonthTable, dblLactNTIRatio, dblDryNTIRatio, curYieldLossPrice, progress,
                     intPeriods, varResults, lngStartSlot, strLactationRange);
}

} // namespace analysis
