#pragma once

// The pre-import checks: the file's animals are cleaned, screened, counted, checked and matched
// to the herd inside the import's transaction, before the commit stages write anything. The
// frame runs fourteen sections over one PreImportCheckRun; each section lives in the file named
// beside it.

#include "dao/Recordset.h"
#include "import/ImportRunData.h"
#include "vb/Variant.h"

#include <QMap>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace import {

class CImportFile;

// The arguments of the checks, in the order the run hands them over.
struct PreImportCheckArgs {
    VariantMap &dicStageOne;
    VariantMap &dicStageTwo;
    std::int32_t &lngTotAnimals;
    std::int32_t &lngTotEvents;
    std::int32_t &lngTotRecordings;
    VariantMap &dicRejectedAnimals;
    std::int32_t &lngTotJohnes;
    QMap<QString, std::int32_t> &dicServiceSires;
    bool blnNewAnimals;
    VariantMap &dicUnmatchedAnimals;
    QMap<std::int32_t, QPair<double, double>> &dicLastWeighing;
    VariantMap &dicWarnings;
    VariantMap &dicRejectedEvents;
    VariantMap &dicAmalgamatedEvents;
    QMap<QString, double> &dicLastEventDates;
    std::int32_t lYQLoadSpeedDflt;
    bool blnFileHasRecordings;
};

// The working values of one run of the checks, shared between its sections.
struct PreImportCheckRun {
    CImportFile &importer;
    PreImportCheckArgs &args;

    // Frame (PreImportChecks.cpp).
    std::int32_t sections = 14;
    std::int32_t counter = 0;
    bool partialLoad = false;        // recordings, treatments or Johne's load (mode 4 treatments counts as full)
    bool reducedEventsLoad = false;  // mode 10 without new animals, or mode 11

    // Groups, units, operators and customers (PreImportChecks.cpp), read by the animal checks
    // and the matching.
    QMap<QString, QString> groups;   // upper-cased enterprise or type + description, or + "DEFAULT" -> SLGNo
    dao::Recordset groupsRS;         // the enterprise's groups; the animal checks add to it
    QMap<QString, QString> units;    // upper-cased UoMCode -> UoMNo
    dao::Recordset unitsRS;          // "SELECT * FROM UoM"; the animal checks add to it
    std::int32_t enterpriseSource = 0;
    std::int32_t notRecordedCustomer = 0;
    QMap<QString, std::int32_t> operators; // upper-cased NABusName -> NAID
    std::int32_t defaultOperator = 0;
    QMap<QString, std::int32_t> customers; // upper-cased NABusName and NAMAFFHold -> NAID

    // File data, import dates and screening (FileDataChecks.cpp), read by the animal checks and
    // the completion.
    std::array<vb::Variant, 13> qualityTallies{};  // 1 to 12 used
    std::array<vb::Variant, 7> qualityResults{};   // 1 to 6 used
    vb::Date today;
    vb::Date start24Months;
    std::array<vb::Date, 5> quarterStarts{};

    // The animal checks (AnimalChecks.cpp, UsageChecks.cpp): the twentieths of the animals whose
    // interim quality results went out, and the counts of quality tallies 10 ("Z") and 11 ("L"):
    // [0] and [1], per quarter 1 to 8 back from today.
    std::int32_t qualitySent = 0;
    std::array<std::array<std::int32_t, 9>, 2> quarterCounts{};
};

// The checks with the run's own arguments. Always True: a failure is raised.
bool PreImportChecks(CImportFile &importer, PreImportCheckArgs &args);

// Sections. Frame and sections 1 to 5 (PreImportChecks.cpp, EartagChecks.cpp).
void CheckEartags(PreImportCheckRun &run);
// Sections 6 to 9 (FileDataChecks.cpp).
void checkFileData(PreImportCheckRun &run);
void calculateImportDates(PreImportCheckRun &run);
void screenAnimals(PreImportCheckRun &run);
void checkEvents(PreImportCheckRun &run);
// Section 10 with the usage and stock-item checks (AnimalChecks.cpp, UsageChecks.cpp).
void checkAnimals(PreImportCheckRun &run);
// Section 11 (AnimalMatching.cpp).
void matchAnimals(PreImportCheckRun &run);
// Section 12 (BirthChecks.cpp).
void checkBirths(PreImportCheckRun &run);
// Sections 13 and 14 (RecordingOrder.cpp).
void sortRecordings(PreImportCheckRun &run);
void completeChecks(PreImportCheckRun &run);

// Period tables of one herd animal: row 0 starts, row 1 ends, one column per period
// (AnimalPeriods.cpp).
using PeriodTable = std::array<std::vector<double>, 2>;
void LoadOnFarmPeriods(PeriodTable &periods, std::int32_t lsid);
void LoadLactationPeriods(PeriodTable &periods, std::int32_t lsid);

} // namespace import
