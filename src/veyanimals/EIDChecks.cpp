// The check of electronic ids that the livestock writers noted as new or changed.
#include "veyanimals/HerdHelpers.h"

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/PublicFunctions.h"

#include <QMap>

namespace veyanimals {

namespace {

// Any number other than 2 selects the first EID.
QString eidColumn(int which)
{
    return which == 2 ? QStringLiteral("LSEID2") : QStringLiteral("LSEID");
}

// Rows of (EID, LSIDNo, other LSIDNo) where another animal carries the EID of one in scope.
void collectClashes(dao::Database &db, int which, const QString &scope, const vb::Variant &value,
                    QMap<QString, QString> &clashes)
{
    const QString column = QStringLiteral("a.") + eidColumn(which);
    // The EID of the animal in scope is compared with both EID columns of the others, so a first
    // EID that another animal carries as its second is found too. Column and scope are fixed texts
    // put into the SQL, while the value is bound to its one ? place.
    dao::Recordset rs = db.openRecordset(
        QStringLiteral("SELECT %1 AS EID, a.LSIDNo AS Mine, b.LSIDNo AS Other FROM Livestock a "
                       "INNER JOIN Livestock b ON b.LSIDNo <> a.LSIDNo AND (b.LSEID = %1 OR b.LSEID2 = %1) "
                       "WHERE trim(coalesce(%1, '')) <> '' AND %2")
            .arg(column, scope),
        dao::RecordsetType::Snapshot, {value});
    for (; !rs.eof(); rs.moveNext()) {
        const std::int32_t mine = rs.value(QStringLiteral("Mine")).toLong();
        const std::int32_t other = rs.value(QStringLiteral("Other")).toLong();
        const QString eid = rs.value(QStringLiteral("EID")).toString().trimmed();
        // The lower number goes first so that a pair found from both sides gives one entry:
        // animals 12 and 7 give the rows 12/7 and 7/12, and both end in the key "EID|7|12".
        const QString key = eid + QLatin1Char('|') + QString::number(std::min(mine, other)) + QLatin1Char('|') +
                            QString::number(std::max(mine, other));
        clashes.insert(key, QStringLiteral("%1: LSIDNo %2 and %3").arg(eid).arg(std::min(mine, other)).arg(std::max(mine, other)));
    }
    rs.close();
}

} // namespace

// Gathers the clashes of the noted stock types and then of the noted single animals into one map,
// so a clash found by both routes is answered once.
QStringList CEIDHandling::CheckEIDRecords()
{
    if (!g().DBDll || !g().DBDll->isOpen())
        throw vb::VbError(vb::err::ObjectNotSet, QStringLiteral("CheckEIDRecords"),
                          QStringLiteral("Object variable or With block variable not set"));
    dao::Database &db = *g().DBDll;
    QMap<QString, QString> clashes;
    for (const auto &[stockType, which] : m_enterprises) {
        // One letter becomes a pattern for its family, "B" giving "B%"; a longer type is matched
        // as it stands.
        const QString pattern = stockType.trimmed().size() == 1 ? stockType.trimmed() + QLatin1Char('%') : stockType.trimmed();
        collectClashes(db, which, QStringLiteral("a.LSIDType LIKE ?"), pattern, clashes);
    }
    for (const auto &[lsid, which] : m_animals)
        collectClashes(db, which, QStringLiteral("a.LSIDNo = ?"), lsid, clashes);
    // Cleared only after the queries have run: if one of them raises, the notes stay for the next
    // call.
    m_enterprises.clear();
    m_animals.clear();
    // The map yields its values in key order, which puts them in EID order.
    const QStringList found = clashes.values();
    // The check only reports: a log that cannot be written leaves the answer as it is.
    for (const QString &clash : found) {
        try {
            pf().WriteLogFile(1, QStringLiteral("EID held by more than one animal - ") + clash);
        } catch (const vb::VbError &) {
            // After the first failed write the remaining clashes are not logged, but the full list
            // is still returned.
            break;
        }
    }
    return found;
}

} // namespace veyanimals
