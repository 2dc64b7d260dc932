#include "veyshared/PublicFunctions.h"

#include "dao/Database.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"

namespace vey {

QString PublicFunctions::BreedShortCodeField() const { return QStringLiteral("BrdShortCode"); }

QString PublicFunctions::AgeInMonthsSQL(const QString &birthExpression, const QString &atExpression) const
{
    // Calendar months between the two dates, less one when the day of the month is not reached.
    // Each expression appears once, so that a ? place in it is bound once.
    return QStringLiteral("(SELECT DATEDIFF('m', AgeBirth, AgeAt) - iif(DAY(AgeAt) < DAY(AgeBirth), 1, 0) "
                          "FROM (SELECT %1 AS AgeBirth, %2 AS AgeAt)) AS AgeInMonths")
        .arg(birthExpression, atExpression);
}

std::int32_t PublicFunctions::SheepNumbersToDate(const vb::Variant &, vb::Date &date, std::int32_t &lsid, std::int32_t)
{
    // Arrivals (N "A", M with a purchase or rearing invoice) add their MoveQty, exits (N "S",
    // M with sub-type X, Y or Z) take it away; movements after the date do not count.
    const vb::Variant count = g().DBDll->scalar(
        QStringLiteral("SELECT SUM(iif((Movements.MoveType = 'N' AND Movements.MoveSubType = 'A') "
                       "OR (Movements.MoveType = 'M' AND JETLIKE(Invoice.InvType, '[PR]')), NZ(Movements.MoveQty, 0), "
                       "iif((Movements.MoveType = 'N' AND Movements.MoveSubType = 'S') "
                       "OR (Movements.MoveType = 'M' AND JETLIKE(Movements.MoveSubType, '[XYZ]')), "
                       "-NZ(Movements.MoveQty, 0), 0))) "
                       "FROM Movements LEFT JOIN Invoice ON Movements.MoveInvID = Invoice.InvID "
                       "WHERE Movements.MoveLSID = ? AND DATEVALUE(Movements.MoveDate) <= ?"),
        {lsid, date});
    return count.isNull() ? 0 : count.toLong();
}

void PublicFunctions::Update_Movements_Registration(std::int32_t &moveId, const std::vector<std::vector<vb::Variant>> &update,
                                                    bool second)
{
    static const char *const first[] = {"MoveRegRow", "MoveRegTID", "MoveRegStatus"};
    static const char *const other[] = {"MoveRegRow2", "moveregtid2", "MoveRegStatus2"};
    const char *const *columns = second ? other : first;
    QStringList sets;
    dao::Params params;
    for (std::size_t r = 0; r < update.size() && r < 3; ++r) {
        if (update[r].size() < 2 || !update[r][0].toBool())
            continue;
        sets << QString::fromLatin1(columns[r]) + QStringLiteral(" = ?");
        params.push_back(update[r][1]);
    }
    if (sets.isEmpty())
        return;
    params.push_back(moveId);
    g().DBDll->execute(QStringLiteral("UPDATE Movements SET %1 WHERE MoveID = ?").arg(sets.join(QStringLiteral(", "))),
                       params);
}

void PublicFunctions::UpdateEIDBatch(std::vector<vb::Variant> &batch)
{
    // The batch's own table is kept by the EID reader; here only the link is checked.
    if (batch.size() < 18 || batch[17].isEmpty() || batch[17].isNull())
        throw vb::VbError(vb::err::InvalidCall, QStringLiteral("UpdateEIDBatch"),
                          QStringLiteral("The EID batch line holds no movement."));
}

} // namespace vey
