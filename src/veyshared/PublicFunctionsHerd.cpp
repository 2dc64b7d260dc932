// The members of pf that read single herd records of the open dataset.
#include "veyshared/PublicFunctions.h"

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/UsageElements.h"

#include <QSet>

namespace vey {

namespace {

// One column of the row whose key column holds the key; Null when there is no such row. The
// column name is quoted, so whatever it holds it stays a name.
vb::Variant fieldOf(dao::Database &db, const QString &table, const QString &keyColumn, const vb::Variant &key,
                    const QString &column)
{
    dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                             .arg(dao::quoteIdentifier(column), table, keyColumn),
                                         dao::RecordsetType::Snapshot, {key});
    return rs.eof() ? vb::Variant::null() : rs.value(0);
}

// Element order of a usage array; "" marks the elements the writers do not read, which carry
// the row's id and accounts columns here so that a loaded row loses nothing.
const char *const kUsageColumns[] = {
    "UseDSIDType", "UseDSID",     "UseLSIDType", "UseLSID",      "UseType",        "UseSubType",
    "UseDate",     "UseID",       "UseQtyPerDay", "UseDays",     "UseDesc",        "UseValue",
    "UseNAID",     "UseBatchNo",  "UseTradNom",  "UseAssetNom",  "UseNegCC",       "UseNegAsset",
    "UseCCNo",     "UseNegTrad",  "UseDSLoc",    "UseLSSize",    "UseTrans",       "UseIDMark",
    "UseSeasonNo", "UseAddInfo1", "UseAvValue",  "UseDateEst",   "UseQtyPerDayEst", "UseDaysEst",
    "UseSizeEst",  "UseStatus",   "UseQuarterFL", "UseQuarterFR", "UseQuarterBL",  "UseQuarterBR",
    "UseChecked",  "UseLink"};
static_assert(std::size(kUsageColumns) == UsageElement::kCount, "one column per element of a usage row");

} // namespace

vb::Variant PublicFunctions::GetLSField(std::int32_t lsid, const QString &column)
{
    return fieldOf(programDataset(QStringLiteral("GetLSField")), QStringLiteral("Livestock"), QStringLiteral("LSIDNo"), lsid, column);
}

vb::Variant PublicFunctions::GetDSField(std::int32_t dsid, const QString &column)
{
    return fieldOf(programDataset(QStringLiteral("GetDSField")), QStringLiteral("Deadstock"), QStringLiteral("DSIDNo"), dsid, column);
}

vb::Variant PublicFunctions::GetInvField(std::int32_t invId, const QString &column)
{
    return fieldOf(programDataset(QStringLiteral("GetInvField")), QStringLiteral("Invoice"), QStringLiteral("InvID"), invId, column);
}

std::int32_t PublicFunctions::GetMostAncientDam(std::int32_t lsid)
{
    dao::Database &db = programDataset(QStringLiteral("GetMostAncientDam"));
    QSet<std::int32_t> met{lsid};
    std::int32_t current = lsid;
    for (;;) {
        const vb::Variant dam = fieldOf(db, QStringLiteral("Livestock"), QStringLiteral("LSIDNo"), current,
                                        QStringLiteral("LSDamID"));
        const std::int32_t damId = dam.isNull() ? 0 : dam.toLong();
        if (damId <= 0 || met.contains(damId) ||
            fieldOf(db, QStringLiteral("Livestock"), QStringLiteral("LSIDNo"), damId, QStringLiteral("LSIDNo")).isNull())
            return current;
        met.insert(damId);
        current = damId;
    }
}

vb::Variant PublicFunctions::GetSLGField(std::int32_t group, const QString &stockType, const QString &column,
                                         bool byNumberOnly)
{
    dao::Database &db = programDataset(QStringLiteral("GetSLGField"));
    QString sql = QStringLiteral("SELECT %1 FROM StockLocGroup WHERE SLGNo = ?").arg(dao::quoteIdentifier(column));
    dao::Params params{group};
    if (!byNumberOnly && !stockType.isEmpty()) {
        sql += QStringLiteral(" AND SLGType = ?");
        params.push_back(stockType);
    }
    dao::Recordset rs = db.openRecordset(sql, dao::RecordsetType::Snapshot, params);
    if (rs.eof() || rs.value(0).isNull())
        return QString();
    return rs.value(0);
}

void PublicFunctions::LoadStockTypes(dao::Recordset &rs, const QString &keyColumn, const QString &value)
{
    rs = programDataset(QStringLiteral("LoadStockTypes"))
             .openRecordset(QStringLiteral("SELECT * FROM StockTypes WHERE %1 = ?").arg(dao::quoteIdentifier(keyColumn)),
                            dao::RecordsetType::Snapshot, {value});
}

void PublicFunctions::LoadUsageRecordToArray(const dao::Recordset &rs, ValueArray &usage) const
{
    constexpr int count = static_cast<int>(std::size(kUsageColumns));
    ValueArray loaded(count);
    for (int element = 1; element <= count; ++element) {
        const QString column = QString::fromLatin1(kUsageColumns[element - 1]);
        if (rs.hasField(column))
            loaded[element] = rs.value(column);
    }
    usage = loaded;
}

// Cattle are always recorded one by one. Of the other animal families, a stock type whose StockTypes
// row does not ask for individual numbers (STBNoFlag, which also picks the types whose movement
// chains are rebuilt animal by animal) is held as head counts.
bool PublicFunctions::IsAniTypeDiary(const QString &stockType) const
{
    if (stockType.isEmpty() || stockType.startsWith(QLatin1Char('B'), Qt::CaseInsensitive))
        return false;
    const auto &g = vey::program().g;
    if (!g || !g->DBDll || !g->DBDll->isOpen())
        return false;
    const QString letters = QString(g->g_cnstValidAniLSTypes).remove(QLatin1Char(','));
    if (!letters.contains(stockType.left(1), Qt::CaseInsensitive))
        return false;
    const vb::Variant flag =
        g->DBDll->scalar(QStringLiteral("SELECT STBNoFlag FROM StockTypes WHERE STType = ?"), {stockType});
    return !flag.isNull() && !flag.toBool();
}

int PublicFunctions::GetFeedMarkerElement() const
{
    return UsageElement::UseIDMark; // written by both the creation and the amendment of usage rows
}

} // namespace vey
