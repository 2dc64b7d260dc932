/*
 * Builds the passport query text and tests an animal's age against thirty months.
 */
#include "veyanimals/CAniReports.h"

#include "vb/DateFunctions.h"

namespace veyanimals {

QString CAniReports::PassportQuery(const QString &restriction, int) const
{
    // The brackets keep an OR inside the restriction from bypassing the conditions before it; an
    // empty restriction becomes 1 = 1 so that they are never empty.
    return QStringLiteral("SELECT Livestock.* FROM Livestock WHERE JETLIKE(Livestock.LSIDType, 'B*') "
                          "AND coalesce(Livestock.LSDeleteInd, '') <> 'R' AND coalesce(Livestock.LSEarTag, '') <> '' "
                          "AND (") +
           (restriction.isEmpty() ? QStringLiteral("1 = 1") : restriction) + QStringLiteral(") ORDER BY Livestock.LSIDNo");
}

bool CAniReports::xTMSEligibleByDate(const vb::Variant &dateOfBirth, vb::Date &, vb::Date &, vb::Date &asAt,
                                     QString &) const
{
    if (dateOfBirth.isNull() || dateOfBirth.isEmpty())
        return false;
    const vb::Date thirtyMonths = vb::DateAdd(QStringLiteral("m"), 30, dateOfBirth.toDate());
    // The day itself no longer counts: born on 15 January 2020, the animal passes on 14 July 2022
    // but not on 15 July.
    return asAt.serial < thirtyMonths.serial;
}

} // namespace veyanimals
