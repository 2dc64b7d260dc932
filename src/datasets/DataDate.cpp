#include "datasets/DataDate.h"

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "dao/Shortcuts.h"
#include "vb/VbError.h"
#include "veyanimals/HerdHistory.h"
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

// The newest event of the stock type whose item is a fixed one other than a weighing, or a
// grazing policy. Most of a herd's events are such, so one pass over the events testing each item
// against the short list of such items beats finding each item's events through its index (the
// `+` keeps the engine from that), and beats a look-up of each event's item row.
QString lastEventQuery()
{
    static const bool scanned = dao::shortcutOn("last-event-scan");
    if (!scanned)
        return QStringLiteral(
            "SELECT Usage.UseDate FROM Usage LEFT JOIN Deadstock ON Usage.UseDSID = Deadstock.DSIDNo "
            "WHERE ((Deadstock.DSFixed <> '' AND Deadstock.DSFixed <> 'V') OR Deadstock.DSIDType = 'ZI') "
            "AND Usage.UseLSIDType = ? ORDER BY Usage.UseDate DESC LIMIT 1");
    return QStringLiteral("SELECT Usage.UseDate FROM Usage WHERE Usage.UseLSIDType = ? AND +Usage.UseDSID IN "
                          "(SELECT DSIDNo FROM Deadstock WHERE (DSFixed <> '' AND DSFixed <> 'V') OR DSIDType = 'ZI') "
                          "ORDER BY Usage.UseDate DESC LIMIT 1");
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
    dao::Recordset rs =
        datasetOr(db).openRecordset(lastEventQuery(), dao::RecordsetType::Snapshot, {stockType});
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
    // The newest recording date alone, read as one value: the whole list of dates is the herd
    // reports' business.
    vey::Declarations &g = *vey::program().g;
    auto &db = g.DBDll;
    if (!db || !db->isOpen())
        vb::raiseObjectNotSet(QStringLiteral("LoadLastRecordingDate"));
    const int latest = veyanimals::loadLatestRecordingDate(*db, g.g_strMainBreedingStockType);
    g.g_dtmLastRecordingDate = vb::Date{static_cast<double>(latest)};
}

void SetDataDate()
{
    vey::Declarations &g = *vey::program().g;
    g.g_strMainBreedingStockType = GetMainBreedingStockType();
    g.g_dtmToday = GetLastEventDate(g.g_strMainBreedingStockType);
    LoadLastRecordingDate();
}

} // namespace datasets
