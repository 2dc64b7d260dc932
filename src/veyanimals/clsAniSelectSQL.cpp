#include "veyanimals/clsAniSelectSQL.h"

#include "dao/Value.h"
#include "veyanimals/HerdHistory.h"

#include <QStringList>

#include <cmath>

namespace veyanimals {

namespace {

// Movements that bring an animal on to the farm, and those that take it off.
const char *const kEntryCondition = "substr(M.MoveIDType, 1, 1) IN ('B', 'P')";
const char *const kExitCondition = "substr(M.MoveIDType, 1, 1) IN ('X', 'Y', 'Z')";

QString calvingsUpTo(const QString &dateText)
{
    return QStringLiteral("(SELECT Count(*) FROM Usage U INNER JOIN Deadstock D ON U.UseDSID = D.DSIDNo "
                          "WHERE U.UseLSID = Livestock.LSIDNo AND D.DSFixed = 'B' AND U.UseDate <= %1)")
        .arg(dateText);
}

} // namespace

QString clsAniSelectSQL::SQL() const
{
    checkStockType(Selection.LSIDType);
    const QString type = Selection.LSIDType.trimmed().toUpper();
    // Dates enter the text only in the stored form the code itself makes.
    const QString atDate = Selection.DateStatusAt.serial > 0
        ? QLatin1Char('\'') + dao::dateToSql(Selection.DateStatusAt, false) + QLatin1Char('\'')
        : QStringLiteral("date('now')");

    QStringList columns{QStringLiteral("Livestock.LSIDNo"), QStringLiteral("Livestock.LSIDType"),
                        QStringLiteral("Livestock.LSEarTag")};
    if (Returns.DOBDetail)
        columns << QStringLiteral("Livestock.LSDOB");
    if (Returns.SourceData) {
        columns << QStringLiteral("(SELECT Min(M.MoveDate) FROM Movements M WHERE M.MoveLSID = Livestock.LSIDNo AND %1) AS EntryDate").arg(QLatin1String(kEntryCondition));
        columns << QStringLiteral("(SELECT M.MoveIDType FROM Movements M WHERE M.MoveLSID = Livestock.LSIDNo AND %1 ORDER BY M.MoveDate LIMIT 1) AS EntryType").arg(QLatin1String(kEntryCondition));
    }
    if (Returns.DestinationData) {
        columns << QStringLiteral("(SELECT Max(M.MoveDate) FROM Movements M WHERE M.MoveLSID = Livestock.LSIDNo AND %1) AS ExitDate").arg(QLatin1String(kExitCondition));
        columns << QStringLiteral("(SELECT M.MoveIDType FROM Movements M WHERE M.MoveLSID = Livestock.LSIDNo AND %1 ORDER BY M.MoveDate DESC LIMIT 1) AS ExitType").arg(QLatin1String(kExitCondition));
    }
    if (Returns.SaleData)
        columns << QStringLiteral("(SELECT Max(M.MoveDate) FROM Movements M WHERE M.MoveLSID = Livestock.LSIDNo AND substr(M.MoveIDType, 1, 1) = 'Y') AS SaleDate");
    if (Returns.LactNo)
        columns << calvingsUpTo(atDate) + QStringLiteral(" AS LactNo");
    if (Returns.DueDate)
        columns << QStringLiteral("(SELECT date(Max(U.UseDate), '+365 days') FROM Usage U INNER JOIN Deadstock D ON U.UseDSID = D.DSIDNo "
                                  "WHERE U.UseLSID = Livestock.LSIDNo AND D.DSFixed = 'B') AS DueDate");

    QString where = type.size() == 1 ? QStringLiteral("substr(Livestock.LSIDType, 1, 1) = '%1'").arg(type)
                                     : QStringLiteral("Livestock.LSIDType = '%1'").arg(type);
    where += QStringLiteral(" AND (Livestock.LSDeleteInd IS NULL OR Livestock.LSDeleteInd <> 'R')");
    if (Selection.Status == 16) {
        // On the farm at the date: the latest entry on or before it is not followed by an exit
        // before it; an animal without movements counts as on the farm.
        where += QStringLiteral(
                     " AND (NOT EXISTS (SELECT 1 FROM Movements M WHERE M.MoveLSID = Livestock.LSIDNo AND (%1 OR %2))"
                     " OR (EXISTS (SELECT 1 FROM Movements M WHERE M.MoveLSID = Livestock.LSIDNo AND %1 AND M.MoveDate <= %3)"
                     " AND NOT EXISTS (SELECT 1 FROM Movements M WHERE M.MoveLSID = Livestock.LSIDNo AND %2 AND M.MoveDate < %3"
                     " AND M.MoveDate >= (SELECT Max(E.MoveDate) FROM Movements E WHERE E.MoveLSID = Livestock.LSIDNo"
                     " AND substr(E.MoveIDType, 1, 1) IN ('B', 'P') AND E.MoveDate <= %3))))")
                     .arg(QLatin1String(kEntryCondition), QLatin1String(kExitCondition), atDate);
    }
    if (Selection.DairyOnly)
        where += QStringLiteral(" AND ") + calvingsUpTo(atDate) + QStringLiteral(" > 0");
    return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM Livestock WHERE ")
        + where + QStringLiteral(" ORDER BY Livestock.LSIDNo");
}

} // namespace veyanimals
