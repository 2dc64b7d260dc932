#pragma once

#include "analysis/HerdIndicesSources.h"
#include "analysis/VariantTable.h"
#include "vb/Variant.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>

namespace app {
class CShowProgress;
}
namespace veyanimals {
class clsLWRSReports;
class CAniReports;
} // namespace veyanimals

namespace analysis {

// The engine's sources in the program: the herd reports of the animals library (created through
// the class loader, the indices report first), the shared library's parameters and range test,
// and the herd's recording dates, all on the open dataset.
class LibraryHerdIndicesSources : public HerdIndicesSources {
public:
    LibraryHerdIndicesSources();
    ~LibraryHerdIndicesSources() override;

    vb::Variant parameterField(const QString &name, const vb::Variant &defaultValue) override;
    std::vector<std::int32_t> recordingDates(const QString &stockType) override;
    AnimalRecordingData lwrsIndices(const LwrsIndicesRequest &request, std::int32_t &recSlots,
                                    std::int32_t &prevRecs, const ProgressStep &progress) override;
    VariantTable mastitisContribution(const ContributionRequest &request) override;
    double oneInTwelveDryFactor() override;
    double oneInTwelveLactationFactor() override;
    bool isValueInRange(const QString &range, const vb::Variant &value) override;

private:
    std::shared_ptr<veyanimals::clsLWRSReports> m_lwrsReports;
    std::shared_ptr<veyanimals::CAniReports> m_aniReports;
    QString m_rangeAnswersFor;
    QHash<QString, bool> m_rangeAnswers;
    QHash<std::int32_t, bool> m_wholeRangeAnswers; // the same, for whole numbers (their text is their digits)
};

// The herd indices engine on the open dataset (HerdIndicesEngine gives the modes and outputs).
// The four herd tables may be null (omitted); objProgress may be null (no relay).
void CalculateHerdIndices(const QString &strStockType, vb::Date dtmEndDate, vb::Date &dtmStartDate,
                          const QString &strAnimalQuery, VariantTable *varHerdIndices, VariantTable *varMastitisCosts,
                          VariantTable *varHerdRates, VariantTable *varMonthTable, double &dblLactNTIRatio,
                          double &dblDryNTIRatio, vb::Currency curYieldLossPrice, app::CShowProgress *objProgress,
                          std::int16_t intPeriods, VariantTable &varResults, std::int32_t &lngStartSlot,
                          const QString &strLactationRange);

} // namespace analysis
