// What the dataset already holds of the herd's usages and movements, read once per run; and the
// mode-6 fix of the home farm's country.
#include "import/CImportFile.h"

#include "dao/Database.h"
#include "import/ColumnValues.h"
#include "import/ImportModes.h"
#include "import/ImportRunData.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramAccess.h"
#include "veyshared/ProgramObjects.h"

#include <QRegularExpression>
#include <cmath>

namespace import {

namespace {

using vey::access::db;

// The values a Quarnel line sets are read too: a line is an event the dataset holds only where it
// gives that event's values.
const QString kUsageColumns = QStringLiteral("SELECT UseLSID, UseDSID, UseDate, DSFixed, UseID, UseDesc, UseQtyPerDay, "
                                             "UseSubType, UseAddInfo1, UseDays, UseDSLoc, UseQuarterFL, UseQuarterFR, "
                                             "UseQuarterBL, UseQuarterBR, UseBatchNo "
                                             "FROM Usage LEFT JOIN Deadstock ON Usage.UseDSID = Deadstock.DSIDNo "
                                             "WHERE UseLSIDType LIKE ? ");
const QString kUsageOrder = QStringLiteral("ORDER BY UseLSID, UseDate");
const QString kMovementColumns =
    QStringLiteral("SELECT MoveLSID, MoveDate, MoveIDType, MoveID, MoveDesc, MoveDestination, "
                   "(SELECT NABusName FROM Customers WHERE NAID = MoveDestination) AS MoveDestName "
                   "FROM Movements WHERE MoveLSIDType LIKE ? ");

dao::Recordset snapshot(const QString &sql, const dao::Params &params)
{
    return db().openRecordset(sql, dao::RecordsetType::Snapshot, params);
}

// The events check's stock items as bound integers: a list that is not whole numbers separated
// by commas is refused before it gets near the statement.
QString inList(const QString &list, dao::Params &params)
{
    static const QRegularExpression whole(QStringLiteral("^\\s*-?\\d{1,10}\\s*$"));
    QStringList places;
    for (const QString &item : list.split(QLatin1Char(','))) {
        bool ok = false;
        const std::int32_t id = item.trimmed().toInt(&ok);
        if (!whole.match(item).hasMatch() || !ok)
            throw vb::VbError(vb::err::TypeMismatch, QStringLiteral("ImportFileData"), QStringLiteral("Type mismatch: stock-item list"));
        params.push_back(id);
        places << QStringLiteral("?");
    }
    return places.join(QLatin1Char(','));
}

} // namespace

void CImportFile::LoadExistingRecords(ImportRunData &run)
{
    const std::int32_t mode = m_lngImportType;
    const QString family = Enterprise.left(1) + QLatin1Char('%');
    switch (mode) {
    case kModeEventsCSV:
        if (!run.stockItemList.trimmed().isEmpty()) {
            dao::Params params{family};
            const QString places = inList(run.stockItemList, params);
            run.existingUsages = snapshot(kUsageColumns + QStringLiteral("AND UseDSID IN (") + places +
                                              QStringLiteral(") ") + kUsageOrder,
                                          params);
        }
        break;
    case kModeEventsFromTreatments:
        run.existingUsages = snapshot(kUsageColumns + QStringLiteral("AND (UseDSID = ? OR UseDSID = ?) ") + kUsageOrder,
                                      {family, TreatmentDSID, EventToCreateDSID});
        break;
    case kModeQuarnel1: case kModeQuarnel2: case kModeBCMS: case kModeNIHerdList: case kModeCTS:
    case kModeZarvo: case kModeGallagherSmartTSI: case kModeIconixSeries: case kModeTruTest3000: {
        if (mode == kModeNIHerdList)
            SetHomeCountry(run);
        const bool weighScale = isWeighScaleMode(mode);
        QString filter;
        if (mode == kModeIconixSeries || mode == kModeTruTest3000)
            filter = QStringLiteral("AND DSFixed IN ('V', 'B') ");
        else if (isHoldingListMode(mode))
            filter = QStringLiteral("AND DSFixed = 'B' ");
        dao::Params params{family};
        if (weighScale && ThisDate.serial > 0) {
            filter += QStringLiteral("AND UseDate <= ? ");
            params.push_back(ThisDate);
        }
        run.existingUsages = snapshot(kUsageColumns + filter + kUsageOrder, params);
        if (!weighScale)
            run.existingMovements = snapshot(
                kMovementColumns +
                    (isQuarnelVariant(mode) ? QString() : QStringLiteral("AND MoveIDType LIKE 'B%' ")) +
                    QStringLiteral("ORDER BY MoveLSID, MoveDate"),
                {family});
        break;
    }
    case kModeICBF:
        // The herd's events, so that a line of an event the dataset holds is read again, not
        // stored a second time, and its moves, so that a weight of the day an animal left goes
        // onto the sale or death the dataset holds.
        run.existingUsages = snapshot(kUsageColumns + kUsageOrder, {family});
        run.existingMovements = snapshot(kMovementColumns + QStringLiteral("ORDER BY MoveLSID, MoveDate"), {family});
        break;
    case kModeWestfalia: case kModeInterherd:
        LoadLastEventDates(run);
        break;
    default:
        break;
    }
    if (ParlourLinksLoad && TreatmentsLoad()) {
        const QString onlyFixedH = mode == kModeENG ? QStringLiteral("AND Deadstock.DSFixed = 'H' ") : QString();
        run.existingUsages = snapshot(kUsageColumns + onlyFixedH + kUsageOrder, {family});
    }
    // The herd's calvings in every other mode: a lactation number from the file is counted
    // against them, never against none. The Merge makes up no calving and keeps its own list.
    if (!run.existingUsages && mode != kModeEventsCSV && mode != kModeEventsFromTreatments)
        run.existingUsages = snapshot(kUsageColumns + QStringLiteral("AND DSFixed = 'B' ") + kUsageOrder, {family});
}

void CImportFile::LoadLastEventDates(ImportRunData &run)
{
    dao::Recordset rs = snapshot(
        QStringLiteral("SELECT Usage.UseLSID, "
                       "Max(iif(Usage.UseDSIDType = 'ZI', DATENUM(Usage.UseDate), 0)) AS ZIEventDate, "
                       "Max(iif(Deadstock.DSFixed = 'O', DATENUM(Usage.UseDate), 0)) AS OEventDate "
                       "FROM Usage LEFT JOIN Deadstock ON Usage.UseDSID = Deadstock.DSIDNo "
                       "WHERE Usage.UseType = 'U' AND (Deadstock.DSFixed = 'O' OR Usage.UseDSIDType = 'ZI') "
                       "AND Usage.UseLSIDType LIKE ? AND Usage.UseDate <= ? "
                       "GROUP BY Usage.UseLSID, iif(Usage.UseDSIDType = 'ZI', 'S', Deadstock.DSFixed)"),
        {Enterprise.left(1) + QLatin1Char('%'), vey::program().g->g_dtmToday});
    for (; !rs.eof(); rs.moveNext()) {
        const QString id = QString::number(whole(rs.value("UseLSID")));
        const auto keep = [&run](const QString &key, double day) {
            if (day <= 0)
                return;
            if (!run.lastEventDates)
                run.lastEventDates.emplace();
            run.lastEventDates->insert(key, std::floor(day));
        };
        keep(id + QStringLiteral("|S"), real(rs.value("ZIEventDate")));
        keep(id + QStringLiteral("|O"), real(rs.value("OEventDate")));
    }
    rs.close();
}

void CImportFile::BeginRunTransaction(ImportRunData &run)
{
    if (run.transactionBegun)
        return;
    db().beginTrans();
    run.transactionBegun = true;
}

void CImportFile::SetHomeCountry(ImportRunData &run)
{
    vey::Declarations &g = *vey::program().g;
    if (g.g_strHomeCountry == QLatin1String("I"))
        return;
    const vb::Variant home = db().scalar(
        QStringLiteral("SELECT Min(NAID) FROM Customers WHERE JETLIKE(NARecType, '*^*')"));
    if (home.isNull())
        return;
    BeginRunTransaction(run);
    db().execute(QStringLiteral("UPDATE Customers SET NACountryCode = 'I' WHERE NAID = ?"), {home});
    run.previousCountry = g.g_strHomeCountry;
    g.g_strHomeCountry = QStringLiteral("I");
    RunStage(QStringLiteral("SetETagParameters"), run);
}

void CImportFile::RestoreCountry(ImportRunData &run)
{
    if (!run.previousCountry)
        return;
    vey::program().g->g_strHomeCountry = *run.previousCountry;
    run.previousCountry.reset();
    RunStage(QStringLiteral("SetETagParameters"), run);
}

} // namespace import
