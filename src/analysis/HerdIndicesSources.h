#pragma once

#include "analysis/VariantTable.h"
#include "vb/Variant.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace veyanimals {
class HerdSummary;
}

namespace analysis {

// One step of the caller's progress relay (IncrementProgress with the step 1 and no description).
// An empty function stands for "no relay".
using ProgressStep = std::function<void()>;

// One animal of the lactation group as the herd reports library hands it over: its number and its
// field texts, each a run of fixed-width cells, one per recording slot, cell 0 first.
struct AnimalFieldArray {
    std::int32_t key = 0;
    QStringList fields;
};

// The per-animal recording data of the "HDSUM" report: the animals in the library's key order and
// the position of each field name in every animal's field list (0-based). The library hands its
// figures over typed, in summary (animals then stays empty; the positions are those of
// veyanimals::kHdsumFields); hand-made figures come as field texts.
struct AnimalRecordingData {
    std::vector<AnimalFieldArray> animals;
    QHash<QString, int> fieldPositions;
    std::shared_ptr<const veyanimals::HerdSummary> summary;
};

// What the engine asks of the indices report; the arguments the engine passes as fixed True/False
// or omitted are the library's concern and do not appear here.
struct LwrsIndicesRequest {
    QString reportCode;         // "HDSUM"
    vb::Date endDate;
    QString stockType;
    QString animalQuery;        // name of the saved animal selection
    QString lactationRange;     // ">=1", "> 1", "= 1" or empty for every lactation
    std::int32_t slotsWanted = 0;
};

struct ContributionRequest {
    QString stockType;
    vb::Date endDate;
    QString animalQuery;
    QString lactationRange;
    std::int16_t periods = 0;
};

// Everything the engine reads from outside itself: herd parameters, the recording dates, the two
// reports of the animals library, its two "one in twelve" factors and the range test of the
// shared library. The program's implementation goes to the open dataset through the libraries;
// tests feed hand-made figures.
class HerdIndicesSources {
public:
    virtual ~HerdIndicesSources() = default;

    // The herd parameter, or the default when the herd has none of its own.
    virtual vb::Variant parameterField(const QString &name, const vb::Variant &defaultValue) = 0;

    // The herd's recording dates for the stock type as day numbers, newest first.
    virtual std::vector<std::int32_t> recordingDates(const QString &stockType) = 0;

    // The per-animal data; recSlots and prevRecs are passed in and may be changed by the report.
    virtual AnimalRecordingData lwrsIndices(const LwrsIndicesRequest &request, std::int32_t &recSlots,
                                            std::int32_t &prevRecs, const ProgressStep &progress) = 0;

    // The clinical-mastitis contribution rows (1 to the period rows, columns 1 to 9).
    virtual VariantTable mastitisContribution(const ContributionRequest &request) = 0;

    virtual double oneInTwelveDryFactor() = 0;
    virtual double oneInTwelveLactationFactor() = 0;

    // True when the value (a number, or a lactation-number text) lies within the range text.
    virtual bool isValueInRange(const QString &range, const vb::Variant &value) = 0;
};

} // namespace analysis
