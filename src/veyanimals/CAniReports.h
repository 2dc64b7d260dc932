#pragma once

#include "veyanimals/HerdReportTypes.h"
#include "veyshared/LibraryObject.h"
#include "dao/Recordset.h"
#include "vb/Dictionary.h"
#include "vb/Variant.h"

#include <QString>
#include <cstdint>

namespace veyanimals {

// Animal reports: the clinical-mastitis contributions per period.
class CAniReports : public vey::LibraryObject {
public:
    // contribution is replaced by rows 1..n, n = periods (or 4 when periods is below 1), row n
    // the quarter ending on endDate, each quarter one step of three months back from the next;
    // columns c1..c9 as docs/udder-health-rules.md defines them, over the animals of the stored
    // query animalQuery in lactationRange. The dataset is g.DBDll.
    void GetMastitisContribution1(ContributionTable &contribution, QString &stockType,
                                  vb::Date &endDate, QString &animalQuery,
                                  QString &lactationRange, bool flag, std::int16_t &periods);

    // Text of a query on the animals that hold a passport (cattle that are no reference animal
    // and have an ear tag), narrowed by restriction, an SQL condition on Livestock whose ? places
    // the caller binds. Mode 4, the one this program asks for, returns Livestock.* ordered by LSIDNo.
    QString PassportQuery(const QString &restriction, int mode) const;
    // Whether the animal can still go into the food chain as of the date: it is under thirty
    // months old then. The status text is left as it is (docs/animal-status.md).
    bool xTMSEligibleByDate(const vb::Variant &dateOfBirth, vb::Date &onFarmTo, vb::Date &localFrom, vb::Date &asAt,
                            QString &status) const;

    // The udder-health code lists of the events file: an in-memory list with the columns Code and
    // FullDescription, and codes filled with upper-cased description -> code. Severities: 0 to 4
    // (unknown, mild, moderate, severe, toxic). Lesions of a family: cattle 0 to 4 (other, digital
    // dermatitis, foul, solar ulcer, white line lesion), sheep 0 and 5 to 8 (claw lesion, foot rot,
    // scald, strawberry foot rot).
    dao::Recordset GetMastitisSeverityRS(vb::Dictionary<> &codes) const;
    dao::Recordset GetLameLesionTypeRS(const QString &family, vb::Dictionary<> &codes) const;
};

} // namespace veyanimals
