#pragma once

// The pre-import checks: the file's animals are cleaned, screened, counted, checked and matched
// to the herd inside the import's transaction, before the commit stages write anything. The
// frame runs fourteen sections over one PreImportCheckRun; each section lives in the file named
// beside it.

#include "dao/Recordset.h"
#include "import/ImportRunData.h"
#include "vb/Variant.h"
#include "veyanimals/HerdObjects.h"

#include <QMap>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace import {

class CImportFile;

// The working values of one run of the checks, shared between its sections.
struct PreImportCheckRun {
    CImportFile &importer;
    // The run's working values the checks read and fill, by their own names: blnNewAnimals,
    // lngTotAnimals/Events/Recordings/Johnes, dicServiceSires, lastEventDates, lastWeighing (both
    // present while the checks run), blnFileHasRecordings and the report dictionaries.
    ImportRunData &data;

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

    // Quality tallies 10 ("Z" usages) and 11 ("L" usages) per quarter, their starts set by the
    // import dates (FileDataChecks.cpp); the matching's any-match flag, set at its first match and
    // read by the recording order (RecordingOrder.cpp).
    veyanimals::cImport_Functions::QuarterCounts zQuarters{}, lQuarters{};
    bool anyMatch = false;

    PreImportCheckRun(CImportFile &importer, ImportRunData &data) : importer(importer), data(data) {}

    // The animal checks (AnimalChecks.cpp, UsageChecks.cpp): the twentieths of the animals whose
    // interim quality results went out (their "Z" and "L" counts go into zQuarters, lQuarters).
    std::int32_t qualitySent = 0;
};

// The checks over the run's working values; the latest event dates and weighings become empty
// ones where the reader made none. Always True: a failure is raised.
bool PreImportChecks(CImportFile &importer, ImportRunData &data);

// Sections. Frame and sections 1 to 5 (PreImportChecks.cpp, EartagChecks.cpp).
void CheckEartags(PreImportCheckRun &run);
// The work of sections 1, 2 (with the operator list), 3 and 5, unannounced (PreImportChecks.cpp).
void checkReferenceAnimals(PreImportCheckRun &run);
void loadGroups(PreImportCheckRun &run);
void loadOperators(PreImportCheckRun &run);
void loadCustomers(PreImportCheckRun &run);
void checkAnimalSex(PreImportCheckRun &run);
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

// Announces a section: without a progress relay the counter rises by one and
// PreImportCheckUpdated goes out with it; with one nothing moves (PreImportChecks.cpp).
void announceSection(PreImportCheckRun &run, const QString &text);
// CalculateDataQuality of the run's tallies, sent as QualityResultsUpdated: the six results
// joined by "|" (RecordingOrder.cpp).
void announceQualityResults(PreImportCheckRun &run, bool finalCall);
// An ear tag with its separators as blanks and, after a European country prefix, the blanks of a
// long tag squeezed out from the left towards 14 characters (EartagChecks.cpp).
QString NormaliseEartag(const QString &tag);
// Moves the animal's recordings, and further ones of animals merged into it, into the milking
// rows: one row per yield above 0, at 04:50 (Qty1), 12:45 (Qty2) and 23:59 (Qty3) of the
// recording's day (RecordingOrder.cpp).
void SplitIntoMilkings(dao::Recordset &milkings, veyanimals::CLivestock &animal,
                       const std::vector<veyanimals::CRecording> &further);

// Period tables of one herd animal: row 0 starts, row 1 ends, one column per period
// (AnimalPeriods.cpp).
using PeriodTable = std::array<std::vector<double>, 2>;
void LoadOnFarmPeriods(PeriodTable &periods, std::int32_t lsid);
void LoadLactationPeriods(PeriodTable &periods, std::int32_t lsid);

} // namespace import
