// The animals' weights from their weighings.
#include "veyanimals/CAniHandling.h"

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"

namespace veyanimals {

namespace {

// Weighings of the family's animals on or before the date, oldest first, so that the last row
// of each animal is its latest weighing (on one day the row entered last wins).
dao::Recordset openWeighings(dao::Database &db, std::int32_t lsid, const vb::Date &asAt)
{
    // The usages of the weighing items, found through the usage-item index.
    QString sql = QStringLiteral("SELECT U.UseLSID, U.UseQtyPerDay FROM Usage AS U "
                                 "WHERE U.UseDSID IN (SELECT D.DSIDNo FROM Deadstock AS D WHERE D.DSFixed = 'V') "
                                 "AND U.UseLSIDType LIKE 'B%' AND U.UseLSID > 0 "
                                 "AND U.UseDate IS NOT NULL AND substr(U.UseDate, 1, 10) <= ? ");
    dao::Params params{vb::Variant(vb::Date{static_cast<double>(static_cast<long long>(asAt.serial))})};
    if (lsid > 0) {
        sql += QStringLiteral("AND U.UseLSID = ? ");
        params.emplace_back(lsid);
    }
    sql += QStringLiteral("ORDER BY U.UseLSID, U.UseDate, U.UseID");
    return db.openRecordset(sql, dao::RecordsetType::Snapshot, params);
}

} // namespace

void CAniHandling::CalculateAnimalWeights(std::int32_t lsid, const QString &family, const vb::Date &asAt)
{
    if (!family.trimmed().startsWith(QLatin1Char('B'), Qt::CaseInsensitive))
        return;
    vey::Declarations &decl = g();
    if (!decl.DBDll || !decl.DBDll->isOpen())
        vb::raiseObjectNotSet(QStringLiteral("CalculateAnimalWeights"));
    if (!decl.g_dicBovineWeights)
        decl.g_dicBovineWeights = std::make_shared<vb::Dictionary<>>();
    vb::Dictionary<> &weights = *decl.g_dicBovineWeights;
    const vb::Date date = asAt.serial != 0 ? asAt : decl.g_dtmToday;

    if (lsid <= 0)
        weights.removeAll();
    else if (weights.exists(lsid))
        weights.remove(lsid);
    dao::Recordset rs = openWeighings(*decl.DBDll, lsid, date);
    for (; !rs.eof(); rs.moveNext()) {
        const vb::Variant kg = rs.value(1);
        weights.setItem(rs.value(0).toLong(), kg.isNull() ? vb::Variant(0.0) : vb::Variant(kg.toDouble()));
    }
}

} // namespace veyanimals
