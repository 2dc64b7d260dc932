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

// On the farm at the date: her entries up to the date and her exits before it, taken a day at a
// time as veyanimals/MovementDay.h orders a day. A day with an entry and a leaving (X, Y) but no
// death ends where it began (she left and came back, or was bought and sold), so her place at the
// date is that of her latest other day: on the farm when it brought her in and took her off
// nowhere. An animal without entries or exits counts as on the farm; one whose every day ended
// where it began was never in.
QString onFarmAt(const QString &atDate)
{
    const QString counted = QStringLiteral("((%1 AND %3.MoveDate <= %2) OR (%4 AND %3.MoveDate < %2))");
    const auto countedBy = [&](const QString &alias) {
        return counted.arg(QString::fromLatin1(kEntryCondition).replace(QStringLiteral("M."), alias + QLatin1Char('.')),
                           atDate, alias,
                           QString::fromLatin1(kExitCondition).replace(QStringLiteral("M."), alias + QLatin1Char('.')));
    };
    const auto onDay = [&](const QString &alias, const QString &types, const QString &day) {
        return QStringLiteral("EXISTS (SELECT 1 FROM Movements %1 WHERE %1.MoveLSID = Livestock.LSIDNo AND %1.MoveDate = %2"
                              " AND substr(%1.MoveIDType, 1, 1) IN (%3) AND %4)")
            .arg(alias, day, types, countedBy(alias));
    };
    const QString entries = QStringLiteral("'B', 'P'"), leavings = QStringLiteral("'X', 'Y'"),
                  exits = QStringLiteral("'X', 'Y', 'Z'"), deaths = QStringLiteral("'Z'");
    // The latest day up to the date that does not end where it began.
    const QString lastDay =
        QStringLiteral("(SELECT Max(L.MoveDate) FROM Movements L WHERE L.MoveLSID = Livestock.LSIDNo AND %1"
                       " AND NOT (%2 AND %3 AND NOT %4))")
            .arg(countedBy(QStringLiteral("L")), onDay(QStringLiteral("LE"), entries, QStringLiteral("L.MoveDate")),
                 onDay(QStringLiteral("LL"), leavings, QStringLiteral("L.MoveDate")),
                 onDay(QStringLiteral("LZ"), deaths, QStringLiteral("L.MoveDate")));
    return QStringLiteral("(NOT EXISTS (SELECT 1 FROM Movements M WHERE M.MoveLSID = Livestock.LSIDNo AND (%1 OR %2))"
                          " OR (%3 AND NOT %4))")
        .arg(QLatin1String(kEntryCondition), QLatin1String(kExitCondition),
             onDay(QStringLiteral("DE"), entries, lastDay), onDay(QStringLiteral("DX"), exits, lastDay));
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
    if (Selection.Status == 16)
        where += QStringLiteral(" AND ") + onFarmAt(atDate);
    if (Selection.DairyOnly)
        where += QStringLiteral(" AND ") + calvingsUpTo(atDate) + QStringLiteral(" > 0");
    return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM Livestock WHERE ")
        + where + QStringLiteral(" ORDER BY Livestock.LSIDNo");
}

} // namespace veyanimals
