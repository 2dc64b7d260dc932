#pragma once

#include "veyanimals/HerdReportTypes.h"
#include "veyshared/LibraryObject.h"
#include "vb/Variant.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace veyanimals {

class HerdSummary;

// One recording date's sums over the rows of the per-recording clinical-mastitis table.
struct RecordingCaseSums {
    int dateLong = 0;
    std::int64_t cowCases = 0, repeatCases = 0, cures = 0, repeatCures = 0;
};

// Herd reports over the milk recordings of a stock type: the per-animal herd summary ("HDSUM")
// and the per-recording clinical-mastitis table ("HPMA"). The rules behind every figure are in
// docs/udder-health-rules.md.
class clsLWRSReports : public vey::LibraryObject {
public:
    // reportCode "HDSUM": fills animals and fields with every animal of the stored query
    // animalQuery (all its animals; the caller applies the lactation range per slot), cells 0 to
    // slotsWanted + 1 of each field. recSlots and prevRecs are left as they are.
    // reportCode "HPMA": writes TempLWRSTableName() + g.g_strPCID (dropped and made anew) with
    // one row per animal, recording slot 0..slotsWanted and lactation: DateLong, Month,
    // LSIDNo, LactationNo, CMCowCase, CMCowCaseR, CMCure, CMRCure; rows of animals whose
    // lactation is outside lactationRange are left out. animals and fields are not touched.
    // Any other code raises 5. The dataset is g.DBDll.
    void GetLWRSIndices1(const QString &reportCode, vb::Date &endDate, QString &stockType,
                         QString &animalQuery, QString &lactationRange, std::int32_t slotsWanted,
                         std::int32_t &recSlots, std::int32_t &prevRecs, AnimalDictionary &animals,
                         AnimalFieldIndex &fields);
    // "HDSUM" with typed values: cells 1 to slotsWanted + 1 of every animal of the stored query,
    // shared while the dataset is unchanged. The field arrays above are made from it.
    std::shared_ptr<const HerdSummary> GetHerdSummary(const QString &stockType, const QString &animalQuery,
                                                      std::int32_t slotsWanted);
    // The export's "HPMA" call; flag is set False.
    void GetLWRSIndices1(const QString &reportCode, vb::Date &endDate, QString &stockType,
                         QString &animalQuery, QString &lactationRange, std::int32_t slotsWanted,
                         bool &flag);

    // The "HPMA" rows summed per recording date (Month above 0), oldest first, without the table:
    // for a caller that only needs the sums.
    std::vector<RecordingCaseSums> GetRecordingCaseSums(const vb::Date &endDate, const QString &stockType,
                                                        const QString &animalQuery, const QString &lactationRange,
                                                        std::int32_t slotsWanted);

    // 365 x factor x (c4 / c2) and 365 x factor x (c7 / c5) give rates "in 12".
    double OneInTwelveDryFactor() const;
    double OneInTwelveLactationFactor() const;

    // Name of the per-recording table, before the PC identifier.
    QString TempLWRSTableName() const { return QStringLiteral("TEMP_LWRS_HPMA_"); }
};

} // namespace veyanimals
