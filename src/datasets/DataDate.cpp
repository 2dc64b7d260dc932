#include "datasets/DataDate.h"

#include "appcore/DLLFunctions.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "vb/VbError.h"
#include "veyanimals/CAniHandling.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"

namespace datasets {

namespace {

dao::Database &datasetOr(dao::Database *db)
{
    if (db)
        return *db;
    auto &open = vey::program().g->DBDll;
    if (!open || !open->isOpen())
        vb::raiseObjectNotSet(QStringLiteral("YQ_Functions_Kestle"));
    return *open;
}

} // namespace

QString GetMainBreedingStockType(dao::Database *db)
{
    dao::Recordset rs = datasetOr(db).openRecordset(
        QStringLiteral("SELECT STType FROM StockTypes WHERE JETLIKE(STType, 'B*') AND NOT STBNoFlag ORDER BY STType"),
        dao::RecordsetType::Snapshot);
    QString result = QStringLiteral("B1");
    if (!rs.eof())
        result = rs.value(0).toString();
    rs.close();
    return result;
}

vb::Date GetLastEventDate(const QString &stockType, dao::Database *db)
{
    dao::Recordset rs = datasetOr(db).openRecordset(
        QStringLiteral("SELECT Usage.UseDate FROM Usage LEFT JOIN Deadstock ON Usage.UseDSID = Deadstock.DSIDNo "
                       "WHERE ((Deadstock.DSFixed <> '' AND Deadstock.DSFixed <> 'V') OR Deadstock.DSIDType = 'ZI') "
                       "AND Usage.UseLSIDType = ? ORDER BY Usage.UseDate DESC LIMIT 1"),
        dao::RecordsetType::Snapshot, {stockType});
    vb::Date result;
    if (!rs.eof()) {
        const vb::Variant date = rs.value(0);
        if (!date.isNull() && date.toDate().serial > 0)
            result = date.toDate();
    }
    rs.close();
    const vb::Date today = vey::program().g->g_dtmToday;
    if (result.serial > today.serial || result.serial == 0)
        result = today;
    return result;
}

void LoadLastRecordingDate()
{
    vey::Declarations &g = *vey::program().g;
    auto handling = app::LoadDLLClassAs<veyanimals::CAniHandling>(QStringLiteral("VeyAnimals.dll"),
                                                                  QStringLiteral("CAniHandling"));
    QString stockType = g.g_strMainBreedingStockType;
    dao::Recordset dates;
    dao::Recordset unused;
    bool no = false, yes = true, no2 = false, no3 = false, no4 = false;
    std::int32_t zero = 0;
    QString empty1, empty2;
    handling->GetRecordingDatesRS1(stockType, dates, unused, no, no2, zero, empty1, empty2, no3, yes, no4);

    g.g_dtmLastRecordingDate = vb::Date{};
    if (dates.isOpen()) {
        if (dates.recordCount() > 0) {
            double latest = 0;
            for (dates.moveFirst(); !dates.eof(); dates.moveNext())
                latest = std::max(latest, dates.value(QStringLiteral("Code")).toDouble());
            g.g_dtmLastRecordingDate = vb::Date{latest};
        }
        dates.close();
    }
}

void SetDataDate()
{
    vey::Declarations &g = *vey::program().g;
    g.g_strMainBreedingStockType = GetMainBreedingStockType();
    g.g_dtmToday = GetLastEventDate(g.g_strMainBreedingStockType);
    LoadLastRecordingDate();
}

} // namespace datasets
